#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

namespace kl::db {
class Connection;
}

namespace kl {

// The size of a document's thumbnail for a picture standing upright at
// `upright`: a picture wider or higher than 400 pixels becomes 400 wide when
// wider than high, else 600 high, the other side by integer division
// (truncating, at least 1) - so 500 x 500 becomes 600 x 600; a smaller
// picture keeps its size.
QSize documentThumbnailSize(QSize upright);
// The import's rule: a picture wider than 400 or higher than 600 pixels
// becomes 400 wide when wider than high, else 600 high (integer division);
// any other keeps its size - so 300 x 500 stays 300 x 500.
QSize importThumbnailSize(QSize upright);

// Which of the two size rules a thumbnail follows.
enum class ThumbnailRule { Editor, Import };

// A picture read for a document: its thumbnail and what its EXIF block says.
struct DocumentPicture {
    QByteArray jpeg;    // the thumbnail as JPEG; empty when the data is no picture that decodes
    int angle = 0;      // the EXIF turn applied to the thumbnail (DOC.ROTATE): 0, 90, 180 or 270
    QDateTime exifDate; // the EXIF DateTime (tag 306); null when there is none
};

// The one thumbnail routine of documents: decodes the picture scaled to the
// thumbnail's size before the turn (a large photo never decodes at full size),
// turns it upright by its EXIF orientation and encodes it as 24-bit JPEG at
// `quality`.
DocumentPicture readDocumentPicture(const QByteArray& data, int quality, ThumbnailRule rule = ThumbnailRule::Editor);

// Stores the thumbnail of `file` as DOC.IMAGE_FOTO of `docId` on `project`,
// with its turn in ROTATE; false (and nothing written) when the file gives no
// picture.
bool SetDocumentThumbnail(db::Connection& project, const QString& file, qint64 docId, int quality,
                          ThumbnailRule rule = ThumbnailRule::Editor);

// The square thumbnails of published documents (chart export, web site).
inline constexpr int kSquareThumbEdge = 340;
// Where a picture of `size` sits inside the 340 x 340 square: the longer side
// 340, the other in proportion rounded half to even, centred (offset
// truncated); an empty size covers the whole square.
QRect squareThumbRect(QSize size);
// The picture drawn into a white 340 x 340 square at squareThumbRect.
QImage squareThumbnail(const QImage& picture);
// Writes the square thumbnail of a picture file (turned upright by its EXIF
// orientation) to `targetFile` as 24-bit JPEG at `quality`, replacing it.
// Raises, writing nothing, when the picture cannot be read or the file
// cannot be written.
void PictureToJpegThumb(const QString& targetFile, const QString& pictureFile, int quality);
// The same at the JPEG quality setting.
void PictureToJpegThumb(const QString& targetFile, const QString& pictureFile);
// Writes a white 340 x 340 square with the 48 x 48 icon of the file type of
// extension `ext` (without the dot) at (146, 146) to `targetFile` as JPEG of
// quality 100; a type without an icon leaves the square blank. Raises when
// the file cannot be written.
void IconToJpeg(const QString& targetFile, const QString& ext);

} // namespace kl
