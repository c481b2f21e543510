#include "database/projects/ProjectDelete.h"

#include "common/strings/UIStrings.h"
#include "common/utils/FolderUtils.h"
#include "database/projects/KeptFiles.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/core/Error.h"
#include "platform/core/FolderFile.h"
#include "platform/text/Format.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <filesystem>
#include <optional>

namespace kl {

namespace {

namespace fs = std::filesystem;

QString resolve(const QString& path, bool example, const QString& programDir)
{
    QString p = path;
    p.replace(u'\\', u'/');
    if (p.isEmpty())
        return {};
    if (example && QFileInfo(p).isRelative())
        return programDir + p;
    return p;
}

// Removes the empty folders below `folder` and the folder itself when
// nothing else is left; links are never followed. The entries left come back.
QStringList removeEmptyFolders(const QString& folder)
{
    std::error_code ec;
    const fs::path root(folder.toStdU16String());
    std::vector<fs::path> folders;
    QStringList left;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_directory(ec) && !it->is_symlink(ec))
            folders.push_back(it->path());
        else
            left << QString::fromStdU16String(it->path().u16string());
    }
    std::sort(folders.begin(), folders.end(), [](const fs::path& a, const fs::path& b) {
        return a.native().size() > b.native().size();
    });
    for (const fs::path& f : folders)
        fs::remove(f, ec); // only an empty one goes
    fs::remove(root, ec);
    return left;
}

} // namespace

ProjectDeleteResult deleteProjectFiles(db::Connection& master, int projectId, const QString& programDir,
                                       QStringList* keptOut)
{
    if (keptOut)
        keptOut->clear();
    QString fileName, docPath;
    bool example = false;
    {
        db::Statement st(master, QStringLiteral("SELECT FILE_NAME, DOC_PATH, IS_EXAMPLE FROM PROJ WHERE PROJ_ID = ?"));
        st.bind(1, projectId);
        if (!st.step())
            return ProjectDeleteResult::NoRow;
        fileName = resolve(st.text(0), st.int64(2) != 0, programDir);
        docPath = resolve(st.text(1), st.int64(2) != 0, programDir);
        example = st.int64(2) != 0;
    }
    Q_UNUSED(example);
    const QFileInfo dbInfo(fileName);
    const bool dbExists = !fileName.isEmpty() && dbInfo.exists() && dbInfo.isFile();
    if (dbExists) {
        // The documents folder, as written: never one that is a link or lies
        // behind one between the project file and it, nor "/" or the home folder.
        QString folder;
        if (!docPath.isEmpty() && QFileInfo(docPath).isAbsolute()) {
            const QString clean = QDir::cleanPath(docPath);
            if (QFileInfo(clean).isDir() && checkFolderWay(clean, dbInfo.absolutePath()) == FileRefusal::None)
                folder = clean;
        }
        if (folder == QStringLiteral("/")
            || QFileInfo(folder).canonicalFilePath() == QFileInfo(QDir::homePath()).canonicalFilePath())
            folder.clear();
        // Every check that can fail runs before anything is deleted.
        QStringList docFiles;
        std::optional<ProjectFileRule> rule;
        {
            db::Connection project;
            project.open(fileName, db::Connection::Mode::ReadOnly, db::Connection::Journal::Keep);
            if (project.tableExists(QStringLiteral("DOC"))) {
                db::Statement st(project, QStringLiteral("SELECT FILE_PATH, FILE_PATH_BACK FROM DOC"));
                while (st.step())
                    for (int column : {0, 1})
                        if (!st.isNull(column) && !st.text(column).isEmpty())
                            docFiles << st.text(column);
            }
            rule.emplace(project, keptFiles(master, projectId));
        }
        QStringList left;
        for (QString f : docFiles) {
            f.replace(u'\\', u'/');
            if (!folder.isEmpty() && QFileInfo(f).isAbsolute())
                rule->remove(f, folder); // a file that cannot be removed is left, silently
        }
        if (!folder.isEmpty()) {
            if (rule->recorded()) {
                // Whatever the project did not bring keeps the folder.
                left = removeEmptyFolders(folder);
            } else if (getFolderSize(folder).size == 0) {
                std::error_code ec;
                fs::remove_all(fs::path(folder.toStdU16String()), ec);
                if (ec || QFileInfo::exists(folder))
                    throw Error(text::Format(GetUIString(sWarnDelProject1), {folder}));
            }
        }
        if (keptOut)
            *keptOut = left;
        for (const QString& suffix : {QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")})
            QFile::remove(fileName + suffix);
        if (!QFile::remove(fileName))
            throw Error(QStringLiteral("The project file cannot be deleted: %1").arg(QDir::toNativeSeparators(fileName)));
    }
    master.exec(QStringLiteral("DELETE FROM PROJ WHERE PROJ_ID = ?"), {{{}, projectId}});
    forgetKeptFiles(master, projectId);
    return ProjectDeleteResult::Deleted;
}

} // namespace kl
