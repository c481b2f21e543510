#pragma once

#include <QList>

namespace kl {

namespace db {
class Connection;
class Query;
}

// The image viewer over the pictures among `docIds` (other documents are left
// out), starting at `currentDocId`, or at the first picture when that is not
// one of them; with `slideShow` the slide show runs from the start. True when
// a document's notes were changed in the viewer. Nothing is shown when there
// is no picture.
bool ShowPreviewImages(db::Connection& project, const QList<int>& docIds, int currentDocId, bool slideShow);
// The same on the open project.
bool ShowPreviewImages(const QList<int>& docIds, int currentDocId, bool slideShow);

// The viewer over the rows of an open documents query (the main window's
// documents list), starting at its current document. When notes were changed
// the query is refreshed on the same document afterwards.
bool ShowPreviewImagesQuery(db::Connection& project, db::Query& documents, bool slideShow);

} // namespace kl
