#include "database/archive/ProjectArchive.h"

#include "platform/core/Error.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace kl {

std::optional<ProjectFiles> projectFiles(db::Connection& master, int projectId, const QString& programDir)
{
    db::Statement row(master, QStringLiteral("SELECT IS_EXAMPLE, FILE_NAME, DOC_PATH FROM PROJ WHERE PROJ_ID = ?"));
    row.bind(1, projectId);
    if (!row.step())
        return std::nullopt;
    const bool example = row.int64(0) != 0;
    QString dir = programDir;
    if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    ProjectFiles files;
    files.database = example ? dir + row.text(1) : row.text(1);
    files.documents = example ? dir + row.text(2) : row.text(2);
    return files;
}

void writeProjectArchive(db::Connection& connection, const QString& databaseName, const QString& documentsFolder,
                         const QString& target, const zip::Progress& progress)
{
    QTemporaryDir temp;
    if (!temp.isValid())
        throw Error(QStringLiteral("A temporary folder cannot be created"));
    const QString name = QFileInfo(databaseName).fileName();
    if (name.isEmpty())
        throw Error(QStringLiteral("The project database has no file name"));
    const QString copy = temp.filePath(name);
    connection.exec(QStringLiteral("VACUUM INTO ?"), {{{}, copy}});

    std::vector<zip::Entry> entries;
    entries.push_back({name, copy});
    QString folder = QDir::cleanPath(documentsFolder);
    if (!documentsFolder.trimmed().isEmpty() && QFileInfo(folder).isDir()) {
        const QString prefix = QFileInfo(folder).fileName() + QLatin1Char('/');
        for (zip::Entry& e : zip::folderEntries(folder, prefix))
            entries.push_back(std::move(e));
    }
    zip::createZip(target, entries, progress);
}

} // namespace kl
