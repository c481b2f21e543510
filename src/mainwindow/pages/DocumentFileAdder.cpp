#include "mainwindow/pages/DocumentFileAdder.h"

#include "common/MainState.h"
#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
#include "database/documents/DocumentFiles.h"
#include "platform/db/Connection.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/WaitCursor.h"

#include <QApplication>
#include <QFileInfo>
#include <QProgressDialog>

#include <exception>

namespace kl {

QList<int> addDocumentFilesWithLinks(QWidget* parent, const QStringList& files, int albumId,
                                     const std::function<void(int docId)>& link)
{
    QList<int> ids;
    if (files.isEmpty() || !dmMain)
        return ids;
    const DocumentFolder folder{mainState().fProjectDocPath, mainState().JpegQuality};
    QProgressDialog progress(GetUIString(sSelectFiles), GetUIString(sCancel), 0, static_cast<int>(files.size()), parent);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(1000);
    progress.setAutoClose(false);
    ui::WaitScope wait;
    db::Transaction tr(dmMain->ADOConnection);
    try {
        for (int i = 0; i < files.size(); ++i) {
            if (progress.wasCanceled())
                break;
            progress.setValue(i);
            progress.setLabelText(QFileInfo(files[i]).fileName());
            const QList<int> one = AddDocumentFiles(dmMain->ADOConnection, folder, QStringList{files[i]}, albumId);
            for (int id : one) {
                if (link)
                    link(id);
                ids << id;
            }
        }
        tr.commit();
    } catch (const std::exception& e) {
        tr.rollback();
        progress.cancel();
        ui::messageBox(QString::fromUtf8(e.what()), GetUIString(sError), static_cast<int>(ui::Button::Ok),
                       ui::Icon::Error, ui::Button::None, parent);
        return {};
    }
    progress.setValue(static_cast<int>(files.size()));
    return ids;
}

} // namespace kl
