#include "database/documents/DeleteDoc.h"

#include "common/report/ShowTrace.h"
#include "database/TdmMain.h"
#include "common/MainState.h"
#include "platform/core/Error.h"
#include "platform/db/Connection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kl {

bool isInsideFolder(const QString& path, const QString& folder)
{
    const QString file = QFileInfo(path).canonicalFilePath();
    const QString dir = QFileInfo(folder).canonicalFilePath();
    if (file.isEmpty() || dir.isEmpty() || !QFileInfo(dir).isDir())
        return false;
    return file.startsWith(dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/'));
}

void deleteDocument(db::Connection& project, int docId, const QString& docFolder)
{
    db::Transaction t(project);
    const QString path = project.scalar(QStringLiteral("SELECT FILE_PATH FROM DOC WHERE DOC_ID = ?"), {{{}, docId}})
                             .toString();
    for (const char* table : {"PERS_FACT_DOC", "PERS_DOC", "FAM_DOC", "PERS_EVEN_DOC", "PLACE_DOC", "BATTLE_DOC",
                              "DOC_SOUR", "DOC_HIST", "DOC"})
        project.exec(QStringLiteral("DELETE FROM %1 WHERE DOC_ID = ?").arg(QString::fromLatin1(table)),
                     {{{}, docId}});
    if (!path.isEmpty()) {
        // Checked when the file goes, not now: the rows may still roll back.
        project.afterCommit([path, docFolder] {
            if (isInsideFolder(path, docFolder) && QFileInfo(path).isFile())
                QFile::remove(path);
        });
    }
    t.commit();
}

bool DeleteDoc(int docId)
{
    StartWait();
    try {
        deleteDocument(dmMain->ADOConnection, docId, mainState().fProjectDocPath);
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
