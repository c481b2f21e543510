#pragma once

#include <QByteArray>
#include <QColor>
#include <QRect>
#include <QSize>

#include <vector>
#include <QImage>
#include <QString>

namespace kl::test {

// Bytes of a picture in a Qt-written format ("jpeg", "png", "bmp", "ico").
QByteArray encodedPicture(const QImage& image, const char* format, int quality = 100);
// A JPEG portrait of 240 x 320 pixels for a card: a face over a coat of the colour.
QByteArray cardPortrait(QColor coat);
// A drawn stand-in for a photo: a figure against a studio background.
QImage studioPhoto(QSize size);
// An EXIF APP1 block holding only the orientation tag, as cameras write it
// (little-endian TIFF header, one IFD entry of type SHORT); `ifdOffset` other
// than 8 makes a damaged block.
QByteArray exifOrientationBlock(quint16 orientation, quint32 ifdOffset = 8);
// A JPEG of `image` carrying that block right after its start marker.
QByteArray jpegWithOrientation(const QImage& image, quint16 orientation, quint32 ifdOffset = 8);
// A placeable Windows metafile of a `width` x `height` window (1440 units to
// the inch) drawing each rectangle filled with its colour, in order.
struct MetafileRect {
    QRect rect;
    QColor fill;
};
QByteArray placeableWmf(int width, int height, const std::vector<MetafileRect>& rects);
// An EMF of `lines` line records zigzagging over a 1000 x 1000 frame: many
// records make a drawing the metafile decoder refuses within its limits.
QByteArray emfLines(int lines);
// A small JPEG of one colour.
QByteArray jpegOf(Qt::GlobalColor colour);
// Writes bytes to a file (creating its folder); false on failure.
bool writeBytes(const QString& path, const QByteArray& bytes);

} // namespace kl::test

namespace kl::test {

// A JPEG or TIFF `picture` with an EXIF block written by exiv2: the
// orientation (none when 0) and the DateTime tag (tag 306) as given (none
// when empty). Empty when exiv2 refuses the picture.
QByteArray withExif(const QByteArray& picture, int orientation, const QByteArray& dateTime);

} // namespace kl::test
