#include "mainwindow/TfmMain.h"

#include "common/strings/UIStrings.h"
#include "database/documents/DocumentFiles.h"

#include <QProgressDialog>

namespace kl {

void TfmMain::AddDocumentFiles(const QStringList& files, int albumId, QStringList* result)
{
    // The dialog is modal: while it shows, the user can only cancel; it
    // appears once the work has taken a second.
    QProgressDialog progress(this);
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(1000);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setCancelButtonText(GetUIString(LocRes::sCancel));
    progress.setRange(0, static_cast<int>(files.size()));
    const QList<int> ids = kl::AddDocumentFiles(files, albumId, [&progress](int done, int total) {
        progress.setMaximum(total);
        progress.setValue(done);
        return !progress.wasCanceled();
    });
    if (result)
        for (int id : ids)
            result->append(QString::number(id));
}

} // namespace kl
