#include "database/projects/ProjectDelete.h"

#include "common/strings/UIStrings.h"
#include "common/utils/FolderUtils.h"
#include "database/projects/KeptFiles.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/core/Error.h"
#include "platform/text/Format.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>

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

bool insideFolder(const QString& file, const QString& canonicalFolder)
{
    if (canonicalFolder.isEmpty())
        return false;
    const QFileInfo info(file);
    if (info.isRelative())
        return false;
    // The file's own folder, canonical, so "a/../../x" and links to folders do not escape.
    const QString dir = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (dir.isEmpty())
        return false;
    return dir == canonicalFolder || dir.startsWith(canonicalFolder + QLatin1Char('/'));
}

} // namespace

ProjectDeleteResult deleteProjectFiles(db::Connection& master, int projectId, const QString& programDir)
{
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
        // Every check that can fail runs before anything is deleted.
        QStringList docFiles;
        {
            db::Connection project;
            project.open(fileName, db::Connection::Mode::ReadOnly, db::Connection::Journal::Keep);
            if (project.tableExists(QStringLiteral("DOC"))) {
                db::Statement st(project, QStringLiteral("SELECT FILE_PATH FROM DOC"));
                while (st.step())
                    if (!st.isNull(0))
                        docFiles << st.text(0);
            }
        }
        QString folder;
        const QFileInfo docInfo(docPath);
        if (!docPath.isEmpty() && docInfo.isDir() && !docInfo.isSymLink() && docInfo.isAbsolute())
            folder = docInfo.canonicalFilePath();
        if (folder == QStringLiteral("/") || folder == QFileInfo(QDir::homePath()).canonicalFilePath())
            folder.clear();
        // Files the folder held before the project was registered there are the user's own.
        const QSet<QString> kept = keptFiles(master, projectId);
        for (QString f : docFiles) {
            f.replace(u'\\', u'/');
            if (kept.contains(QFileInfo(f).fileName()) && QFileInfo(QFileInfo(f).absolutePath()).canonicalFilePath() == folder)
                continue;
            if (insideFolder(f, folder)) {
                const QFileInfo fi(f);
                if (fi.isFile() || fi.isSymLink())
                    QFile::remove(f); // a file that cannot be removed is left, silently
            }
        }
        if (!folder.isEmpty()) {
            const FolderSize size = getFolderSize(folder);
            if (size.size == 0) {
                std::error_code ec;
                fs::remove_all(fs::path(folder.toStdU16String()), ec);
                if (ec || QFileInfo::exists(folder))
                    throw Error(text::Format(GetUIString(sWarnDelProject1), {folder}));
            }
        }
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
