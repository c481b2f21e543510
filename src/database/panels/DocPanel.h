#pragma once

#include "common/ui/DocumentFrames.h"

#include <QImage>
#include <QList>
#include <QString>

namespace kl {

class TdmMain;
namespace db {
class Dataset;
}

// What the documents page shows for its current document.
struct DocPreview {
    int docId = -1;
    QString header;       // "<type> - <name>"
    bool picture = false; // a picture type: view, stretch, normal and zoom apply
    bool fileExists = false;
    bool iconOnly = false; // the file type's 48 x 48 icon stands for the document
    QImage image;          // the picture as shown (turned by ROTATE), the thumbnail, the icon; null: none
    QSize fullSize;        // the turned picture's whole size, in the pixels of its frames (image may be smaller)
    QString filePath;
    int rotate = 0;
    bool hasBack = false; // FILE_PATH_BACK is set: the side tabs show
    QImage back;          // the back side when its file could be read
    QList<TFotoRect> frames; // the marked areas (SEL_DOC set)
    // A metafile: `image` is its type's icon until the view draws the file
    // away from the window (readPreviewPicture on a worker), once.
    bool drawLater = false;
    QSize bound;           // the bound to draw it at
};

// Picture extensions the viewer shows (compared in upper case).
bool isViewerPictureExt(const QString& ext);

// The type filter of the documents list: "2, 3, 4, 5, 6, 7, 8, 9" for all
// kinds, "1" when none is chosen.
QString docTypeFilterText(bool photos, bool videoAudio, bool documents);
// The document list's kind condition for a list of kinds: documents of an
// extension no kind knows (no FILE_EXT row, or one still "Automatic") count
// as documents (kind 5), so that no document drops out of every list.
QString docTypeCondition(const QString& kinds);

// The current document of qryDoc changed: when it is not the one shown
// (qryDocSour's DOC_ID; null it to force), its citations, linked objects
// (dxDocObj) and frames are rebuilt and the preview is sent to the main view.
// Returns false when the document was already shown.
bool dsDocDataChange(TdmMain& dm);
// Builds the preview of qryDoc's current row without touching any dataset
// (dsDocDataChange's picture, frames and flags). A picture file is decoded
// scaled to fit `bound` (a camera photo never takes its whole size in memory
// for a small view); an empty bound decodes it whole.
DocPreview ReadDocPreview(TdmMain& dm, QSize bound = QSize());
// Whether an extension names a metafile (EMF, WMF), whose drawing may take
// up to the decoder's time limit.
bool isMetafileExt(const QString& ext);
// Whether a document is a metafile, to be drawn away from the window's
// thread: by its extension, or by the first bytes of its file (a metafile
// named as a photo is one all the same). `path` is read only from inside the
// project's documents folder.
bool isMetafileDoc(const QString& ext, const QString& path);
// A picture file as the preview shows it: turned clockwise by `rotate` and
// decoded to fit `bound` (never enlarged; empty: whole). `fullSize` receives
// the turned whole size. Null when the file cannot be read as a picture.
QImage readPreviewPicture(const QString& path, int rotate, QSize bound, QSize* fullSize = nullptr);

// The album `albumId` and every album below it, from the loaded album rows
// (ALBUM_ID, PARENT_ID), parents before their children, comma-separated.
QString albumIdList(const db::Dataset& albums, int albumId);

// The focused album changed: when it is not the album shown
// (mainState().fShownAlbumID), qryDoc is reopened on that album and those
// below it with the main view's type filter, and the main view refills its
// gallery. Returns false when the album was already shown.
bool dsAlbumDataChange(TdmMain& dm, int albumId);

} // namespace kl
