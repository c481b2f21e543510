/*
 * Resolves a project's paths from its master row and packs the project into a zip. Packing first
 * takes a database snapshot in a temporary folder, then gathers the document files named by DOC
 * rows together with their sub-folders, sorts those entries and hands the whole list to createZip.
 * The database entry stays first because only the entries after it are sorted.
 */
#include "database/archive/ProjectArchive.h"

#include "platform/core/Error.h"
#include "platform/core/FolderFile.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <map>
#include <set>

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
    // Must outlive createZip below, which reads the snapshot from it; the folder is deleted when
    // this object goes out of scope.
    QTemporaryDir temp;
    if (!temp.isValid())
        throw Error(QStringLiteral("A temporary folder cannot be created"));
    const QString name = QFileInfo(databaseName).fileName();
    if (name.isEmpty())
        throw Error(QStringLiteral("The project database has no file name"));
    const QString copy = temp.filePath(name);
    // SQLite refuses VACUUM while this connection has an open transaction, so the caller must have
    // finished its own. The fresh folder ensures the target file doesn't exist yet.
    connection.exec(QStringLiteral("VACUUM INTO ?"), {{{}, copy}});

    std::vector<zip::Entry> entries;
    entries.push_back({name, copy});
    // Only the files the rows name, each read inside the folder without a
    // link: never the whole folder, which may hold anything of the user's.
    const QString folder = QDir::cleanPath(documentsFolder);
    // Nor through a link on the way from the project file's folder.
    if (!documentsFolder.trimmed().isEmpty() && QFileInfo(folder).isDir()
        && checkFolderWay(folder, QFileInfo(connection.path()).absolutePath()) == FileRefusal::None) {
        const QString prefix = QFileInfo(folder).fileName() + QLatin1Char('/');
        std::set<QString> folders{prefix};
        std::map<QString, QString> files; // entry name -> file
        db::Statement st(connection, QStringLiteral("SELECT FILE_PATH, FILE_PATH_BACK FROM DOC"));
        while (st.step()) {
            for (int column : {0, 1}) {
                const QString path = QDir::cleanPath(st.text(column));
                // The added slash keeps out siblings that share the start of the name: for
                // /p/docs, the file /p/docs2/x is skipped.
                if (path.isEmpty() || !path.startsWith(folder + QLatin1Char('/')))
                    continue;
                // Only the four reasons below drop a file; one refused for any other reason stays
                // in the list.
                const FileRefusal why = checkInsideFolder(path, folder);
                if (why == FileRefusal::Missing || why == FileRefusal::Link || why == FileRefusal::Outside
                    || why == FileRefusal::NotRegular)
                    continue; // left out: gone, or not the project's to pack
                const QString rel = path.mid(folder.size() + 1);
                // Adds each folder on the way: "a/b/c.jpg" in docs cuts after "a/" and "a/b/",
                // giving "docs/a/" and "docs/a/b/".
                for (qsizetype cut = rel.indexOf(QLatin1Char('/')); cut > 0; cut = rel.indexOf(QLatin1Char('/'), cut + 1))
                    folders.insert(prefix + rel.left(cut + 1));
                // Several rows may name the same file; the map keeps one entry for it.
                files.emplace(prefix + rel, path);
            }
        }
        std::vector<zip::Entry> below;
        for (const QString& f : folders)
            below.push_back({f, QString()});
        for (const auto& [entry, path] : files)
            below.push_back({entry, path, folder});
        // Byte order of the UTF-8 names, as archive tools list them.
        std::sort(below.begin(), below.end(),
                  [](const zip::Entry& a, const zip::Entry& b) { return a.name.toUtf8() < b.name.toUtf8(); });
        for (zip::Entry& e : below)
            entries.push_back(std::move(e));
    }
    zip::createZip(target, entries, progress);
}

} // namespace kl
