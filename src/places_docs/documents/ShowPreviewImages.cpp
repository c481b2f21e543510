/*
 * Opens the modal picture viewer on a set of documents and returns whether it reported a change.
 * The images come from a list of document ids or from an open query, and both ways end in
 * runViewer, which returns false without a window when there are none.
 */
#include "places_docs/documents/ShowPreviewImages.h"

#include "database/TdmMain.h"
#include "database/documents/PreviewImages.h"
#include "places_docs/documents/TfmPreviewImage.h"
#include "platform/db/Query.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/WaitCursor.h"

#include <QApplication>

namespace kl {

namespace {

bool runViewer(db::Connection& project, QList<TImageData> images, int currentDocId, bool slideShow)
{
    if (images.isEmpty())
        return false;
    // An id that is not among the images starts the viewer at the first one.
    int start = 0;
    for (int i = 0; i < images.size(); ++i) {
        if (images[i].docId == currentDocId) {
            start = i;
            break;
        }
    }
    TfmPreviewImage viewer(project, std::move(images), start, QApplication::activeWindow());
    viewer.bnSlideShow->setChecked(slideShow);
    ui::execModal(viewer);
    return viewer.changed();
}

} // namespace

bool ShowPreviewImages(db::Connection& project, const QList<int>& docIds, int currentDocId, bool slideShow)
{
    QList<TImageData> images;
    {
        const ui::WaitScope wait;
        images = readPreviewImages(project, docIds);
    }
    return runViewer(project, std::move(images), currentDocId, slideShow);
}

bool ShowPreviewImages(const QList<int>& docIds, int currentDocId, bool slideShow)
{
    if (!dmMain)
        return false;
    return ShowPreviewImages(dmMain->ADOConnection, docIds, currentDocId, slideShow);
}

bool ShowPreviewImagesQuery(db::Connection& project, db::Query& documents, bool slideShow)
{
    if (!documents.isActive() || documents.isEmpty())
        return false;
    // Read before the query is passed to readPreviewImages, so it is the row the caller stood on.
    const int current = documents.fieldByName(QStringLiteral("DOC_ID")).asInteger();
    const bool changed = runViewer(project, readPreviewImages(documents), current, slideShow);
    if (changed) {
        // UpdateNavCounts is used only when the project is dmMain's own connection; any other
        // query is just reopened by DOC_ID.
        if (dmMain && &dmMain->ADOConnection == &project)
            dmMain->UpdateNavCounts(&documents, QStringLiteral("DOC_ID"));
        else
            documents.reopen(QStringLiteral("DOC_ID"));
    }
    return changed;
}

} // namespace kl
