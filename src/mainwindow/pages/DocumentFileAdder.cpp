/*
 * Runs the main window's import and the caller's link step for each new document as one unit, and
 * turns an exception into a message and an empty result.
 */
#include "mainwindow/pages/DocumentFileAdder.h"

#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
#include "mainwindow/TfmMain.h"
#include "platform/db/Connection.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/WaitCursor.h"

#include <exception>

namespace kl {

QList<int> addDocumentFilesWithLinks(TfmMain& main, const QStringList& files, int albumId,
                                     const std::function<void(int docId)>& link)
{
    QList<int> ids;
    if (files.isEmpty() || !dmMain)
        return ids;
    QString failure;
    {
        // This block ends the wait cursor and the transaction before the message box opens.
        ui::WaitScope wait;
        db::Transaction tr(dmMain->ADOConnection);
        try {
            QStringList added;
            main.AddDocumentFiles(files, albumId, &added);
            for (const QString& id : added) {
                if (link)
                    link(id.toInt());
                ids << id.toInt();
            }
            tr.commit();
        } catch (const std::exception& e) {
            tr.rollback();
            // Ids gathered before the error belong to rows just rolled back, so none may reach the
            // caller.
            ids.clear();
            failure = QString::fromUtf8(e.what());
        }
    }
    if (!failure.isEmpty())
        ui::messageBox(failure, GetUIString(sError), static_cast<int>(ui::Button::Ok), ui::Icon::Error,
                       ui::Button::None, &main);
    return ids;
}

} // namespace kl
