/*
 * Packs a project into a ZIP archive and, when the project is closed, offers to do so.
 * offerArchiveAtClose compares the day stored in the project's CONFIG table with today, asks,
 * calls MakeArchiveCopy on Yes and then stores today. MakeArchiveCopy takes the file paths from
 * the master connection and hands the project connection to the writer, so both must be open.
 * While the writer runs, its callback moves the progress dialog and tells it whether the user has
 * cancelled.
 */
#include "mainwindow/backstage/ArchiveCopy.h"

#include "common/dates/DateClock.h"
#include "common/report/ShowTrace.h"
#include "common/strings/UIStrings.h"
#include "common/utils/FolderUtils.h"
#include "common/utils/ValueText.h"
#include "database/TdmMain.h"
#include "database/archive/ProjectArchive.h"
#include "mainwindow/TfmMain.h"
#include "platform/core/Paths.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/text/Format.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/TaskDialog.h"
#include "platform/ui/WaitCursor.h"

#include <QFileInfo>
#include <QProgressDialog>
#include <QRegularExpression>

namespace kl {

QDate storedArchiveDay(db::Connection& project)
{
    const QDate fallback(1980, 1, 1);
    QStringList values;
    db::Statement st(project, QStringLiteral("SELECT PARAM_VALUE FROM CONFIG WHERE PARAM_NAME = ?"));
    st.bind(1, QStringLiteral("MODIFY_DATE"));
    // All rows are read because duplicates count as no date, just like a missing row; 1980 then
    // lies before today, so the close makes its offer.
    while (st.step())
        values << st.text(0);
    if (values.size() != 1)
        return fallback;
    // "yyyy-MM-dd", optionally followed by a time.
    const QString v = values.front().trimmed();
    const QDate d = QDate::fromString(v.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        return fallback;
    // "2024-03-05 14:30" leaves "14:30", which matches, and a bare date leaves an empty rest,
    // which matches too. "2024-03-05T14:30" leaves "T14:30" and falls back.
    const QString rest = v.mid(10).trimmed();
    static const QRegularExpression time(QStringLiteral("^([0-9]{1,2}:[0-9]{2}(:[0-9]{2})?)?$"));
    if (!time.match(rest).hasMatch())
        return fallback;
    return d;
}

void storeArchiveDay(db::Connection& project, const QDate& day)
{
    const QString text = day.toString(QStringLiteral("yyyy-MM-dd"));
    // CONFIG is unique on PARAM_NAME in our projects; older files may not say so.
    if (project.exec(QStringLiteral("UPDATE CONFIG SET PARAM_VALUE = ? WHERE PARAM_NAME = ?"),
                     {{{}, text}, {{}, QStringLiteral("MODIFY_DATE")}}) == 0)
        project.exec(QStringLiteral("INSERT INTO CONFIG (PARAM_NAME, PARAM_VALUE) VALUES (?, ?)"),
                     {{{}, QStringLiteral("MODIFY_DATE")}, {{}, text}});
}

void MakeArchiveCopy(TfmMain& window, int projectId)
{
    if (!dmMain || !dmMain->ADOConnectionM.isOpen() || !dmMain->ADOConnection.isOpen())
        return;
    QString target = ui::dialogs().saveFileName(&window, GetUIString(sSaveZipAs), QString(),
                                                GetUIString(sFileZipFilter), QStringLiteral("zip"));
    if (target.isEmpty())
        return;
    // "tree" becomes "tree.zip", while "tree.bak" keeps its own ending.
    if (QFileInfo(target).suffix().isEmpty())
        target += QStringLiteral(".zip");
    try {
        const auto files = projectFiles(dmMain->ADOConnectionM, projectId, programDir());
        if (!files)
            return;
        const QFileInfo dbInfo(files->database);
        // A missing database counts as -1, so without documents the sum stays below the limit.
        const qint64 dbSize = dbInfo.isFile() ? dbInfo.size() : -1;
        FolderSize folder;
        if (!files->documents.isEmpty() && QFileInfo(files->documents).isDir())
            folder = getFolderSize(files->documents);
        if (dbSize + folder.size > kArchiveWarnBytes) {
            ui::Task task;
            task.caption = GetUIString(sInfo);
            task.title = GetUIString(sNewRepo);
            task.text = GetUIString(sWarnCreateArch);
            task.buttons = static_cast<int>(ui::Button::Ok);
            task.icon = ui::Icon::Information;
            task.cancellable = true;
            task.expandCaption = GetUIString(sMore);
            QString more = QStringLiteral("Папок - %1\nФайлов - %2\n%3 - %4")
                               .arg(folder.folders)
                               .arg(folder.files)
                               .arg(GetUIString(sSize), FileSizeText(folder.size));
            more.replace(QRegularExpression(QStringLiteral(" {2,}")), QStringLiteral(" "));
            task.expandedText = more;
            // The answer is not looked at: the dialog informs, and the work goes on however it is
            // closed.
            ui::taskDialog(task, &window);
        }
        ui::WaitScope wait;
        QProgressDialog progress(GetUIString(sMakeZip), GetUIString(sCancel), 0, 1000, &window);
        progress.setObjectName(QStringLiteral("pdArchive"));
        progress.setWindowModality(Qt::WindowModal);
        progress.setMinimumDuration(1000);
        // Without these two settings the dialog would reset and hide itself on reaching 1000,
        // before the writer has returned.
        progress.setAutoClose(false);
        progress.setAutoReset(false);
        writeProjectArchive(dmMain->ADOConnection, files->database, files->documents, target,
                            [&progress](qint64 done, qint64 total) {
                                // Progress runs in thousandths: 512 of 2048 gives 250. For a
                                // window-modal dialog setValue also processes events, which lets a
                                // click on Cancel show up in the next line.
                                progress.setValue(total > 0 ? int(done * 1000 / total) : 0);
                                return !progress.wasCanceled();
                            });
    } catch (const std::exception& e) {
        ShowTrace(e);
    }
}

void offerArchiveAtClose(TfmMain& window)
{
    if (!window.settings.ConfirmArch || window.fProjectID <= 0 || !dmMain || !dmMain->ADOConnection.isOpen())
        return;
    db::Connection& project = dmMain->ADOConnection;
    const QDate stored = storedArchiveDay(project);
    const QDate today = dateClockToday();
    // A second close on the same day asks nothing, nor does a stored day that lies ahead of today.
    if (today > stored) {
        ui::Task task;
        task.caption = GetUIString(sConfirmation);
        task.title = GetUIString(sMakeZip);
        task.text = GetUIString(sMakeZipConfirm);
        task.buttons = ui::Button::Yes | ui::Button::No;
        task.icon = ui::Icon::Warning;
        task.cancellable = true;
        task.verificationText = GetUIString(sNoAsk);
        task.footerText = GetUIString(sMakeZipInfo);
        task.buttonTexts = {{ui::Button::Yes, GetUIString(sYes)}, {ui::Button::No, GetUIString(sNo)}};
        bool noAsk = false;
        const ui::Button answer = ui::taskDialog(task, &window, &noAsk);
        // The tick counts whichever button was pressed, No included.
        window.settings.ConfirmArch = !noAsk;
        if (answer == ui::Button::Yes)
            MakeArchiveCopy(window, window.fProjectID);
    }
    // Runs after No and after a cancelled archive as well, so the next question comes on a later
    // day at the earliest. An archive written above still holds the previous day.
    storeArchiveDay(project, today);
}

} // namespace kl
