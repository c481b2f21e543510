#include "database/documents/DeleteDoc.h"

#include "common/report/ShowTrace.h"
#include "database/TdmMain.h"
#include "database/projects/KeptFiles.h"
#include "database/schema/GedcomLines.h"
#include "common/MainState.h"
#include "platform/core/Error.h"
#include "platform/core/FolderFile.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <memory>

namespace kl {

bool isInsideFolder(const QString& path, const QString& folder)
{
    const QString file = QFileInfo(path).canonicalFilePath();
    const QString dir = QFileInfo(folder).canonicalFilePath();
    if (file.isEmpty() || dir.isEmpty() || !QFileInfo(dir).isDir())
        return false;
    return file.startsWith(dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/'));
}

bool isDocumentsFolderPath(const QString& path, const QString& docFolder)
{
    if (path.isEmpty() || docFolder.isEmpty() || !QDir::isAbsolutePath(path))
        return false;
    // A path that climbs is refused whatever it resolves to: a stored path
    // is outside input.
    if (QDir::fromNativeSeparators(path).split(QLatin1Char('/')).contains(QStringLiteral("..")))
        return false;
    const QFileInfo entry(path);
    const QString name = entry.fileName();
    if (name.isEmpty() || name == QStringLiteral(".") || entry.isSymLink() || entry.isDir())
        return false;
    const QString parent = QFileInfo(entry.absolutePath()).canonicalFilePath();
    const QString folder = QFileInfo(docFolder).canonicalFilePath();
    return !parent.isEmpty() && parent == folder && QFileInfo(folder).isDir();
}

void deleteDocument(db::Connection& project, int docId, const QString& docFolder, const QSet<QString>& kept)
{
    db::Transaction t(project);
    QStringList files;
    {
        db::Statement q(project, QStringLiteral("SELECT FILE_PATH, FILE_PATH_BACK FROM DOC WHERE DOC_ID = ?"));
        q.bind(1, docId);
        if (q.step()) {
            for (int column : {0, 1})
                if (!q.text(column).isEmpty())
                    files << q.text(column);
        }
    }
    // Text comments (DOC_TXT) go too: nothing reaches them once the DOC row is gone.
    for (const char* table : {"PERS_FACT_DOC", "PERS_DOC", "FAM_DOC", "PERS_EVEN_DOC", "PLACE_DOC", "BATTLE_DOC",
                              "DOC_TXT", "DOC_SOUR", "DOC_HIST", "DOC"})
        project.exec(QStringLiteral("DELETE FROM %1 WHERE DOC_ID = ?").arg(QString::fromLatin1(table)),
                     {{{}, docId}});
    deleteGedcomLines(project, "OBJE", docId);
    // A file another document still names stays (an import copies a file
    // that several records name only once).
    files.erase(std::remove_if(files.begin(), files.end(),
                               [&](const QString& path) {
                                   return project
                                              .scalar(QStringLiteral("SELECT COUNT(*) FROM DOC WHERE FILE_PATH = ? OR "
                                                                     "FILE_PATH_BACK = ?"),
                                                      {{{}, path}, {{}, path}})
                                              .toInt()
                                          > 0;
                               }),
                files.end());
    if (!files.isEmpty()) {
        // The record is read now, with the rows; the files go after the
        // outermost commit (the rows may still roll back), and only those the
        // project put there unchanged.
        auto rule = std::make_shared<ProjectFileRule>(project, kept);
        // Nothing goes from a documents folder behind a link below the project file's folder.
        const bool behindLink = checkFolderWay(docFolder, QFileInfo(project.path()).absolutePath()) == FileRefusal::Link;
        for (const QString& path : std::as_const(files))
            forgetOwnedFile(project, QFileInfo(path).fileName());
        project.afterCommit([files, docFolder, rule, behindLink] {
            for (const QString& path : files)
                if (!behindLink && isDocumentsFolderPath(path, docFolder))
                    rule->remove(path, docFolder);
        });
    }
    t.commit();
}

void deleteOpenProjectDocument(int docId)
{
    const QSet<QString> kept =
        dmMain->ADOConnectionM.isOpen() ? keptFiles(dmMain->ADOConnectionM, mainState().fProjectID) : QSet<QString>();
    deleteDocument(dmMain->ADOConnection, docId, mainState().fProjectDocPath, kept);
}

bool DeleteDoc(int docId)
{
    StartWait();
    try {
        deleteOpenProjectDocument(docId);
        StopWait();
        return true;
    } catch (const ReportedError&) {
        StopWait();
        return false;
    } catch (const std::exception& e) {
        StopWait();
        ShowTrace(e);
        return false;
    }
}

} // namespace kl
