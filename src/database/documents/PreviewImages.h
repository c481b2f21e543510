#pragma once

#include "common/ui/DocumentFrames.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

namespace kl::db {
class Connection;
class Dataset;
}

namespace kl {

// One picture of the image viewer: a document's fields as the viewer shows
// them. The stored thumbnail is not held here: it is read when needed.
struct TImageData {
    int docId = 0;
    QString filePath;     // FILE_PATH as stored
    QString fileExt;      // FILE_EXT
    QString filePathBack; // FILE_PATH_BACK
    QString title;        // DOC_NAME
    QString dateText;     // DATE_STR
    QString placeName;    // PLACE_NAME
    QString notes;        // NOTES; replaced when edited in the viewer
    int rotate = 0;       // ROTATE: 0, 90, 180 or 270
    // Everything but the id and extension is read (see readPreviewDetails).
    bool detailsRead = false;
    bool marksLoaded = false;
    QList<TFotoRect> frames; // every link of the document, read when first shown
};

// True for the extensions the viewer shows (compared in upper case): PNG,
// BMP, JPG, JPEG, GIF, TIF, TIFF, ICO, EMF, WMF.
bool isPreviewPictureExt(const QString& ext);

// A document's extension as a written copy carries it: lower case, letters
// and digits only, at most ten (anything else, or nothing, gives "bin"), so
// that a stored extension never names another folder.
QString copyExtension(const QString& fileExt);

// The picture documents among `docIds`, in that order; other documents and
// ids without a row are left out. Reads each document's id and extension
// only: readPreviewDetails reads the rest of a picture about to be shown.
QList<TImageData> readPreviewImages(db::Connection& project, const QList<int>& docIds);
// Reads the file paths, name, date text, place name, turn and notes of one
// listed picture unless they were read.
void readPreviewDetails(db::Connection& project, TImageData& image);
// The same over the rows of an open documents dataset (in its visible order),
// which offers DOC_ID, FILE_PATH, FILE_EXT, FILE_PATH_BACK, DOC_NAME,
// DATE_STR, PLACE_NAME, NOTES and ROTATE.
QList<TImageData> readPreviewImages(const db::Dataset& documents);

// The stored thumbnail (DOC.IMAGE_FOTO) of a document; empty when none.
QByteArray readDocThumbnail(db::Connection& project, int docId);
// The event type of a person event; 0 when there is no such event.
int eventTypeOfEvent(db::Connection& project, int persEvenId);

// The name of the temporary file that stands for a document's picture:
// "DOC" + "yymmdd-hhnnss" + "_" + DOC_ID + ".jpg" (the id keeps two
// documents written within one second apart).
QString previewTempFileName(int docId, const QDateTime& when);

} // namespace kl
