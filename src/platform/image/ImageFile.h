#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace kl::image {

// The picture formats the program decodes. Anything else (TIFF, icons,
// metafiles, SVG) is not handed to a decoder at all.
enum class Format { Unknown, Jpeg, Png, Bmp, Gif };

// The format by the first bytes of the data, whatever the file name says.
Format detectFormat(const QByteArray& head);

// Files larger than this are not read as pictures.
inline constexpr qint64 kMaxPictureFileBytes = 256LL * 1024 * 1024;

// A decoded picture and the turn applied to stand it upright.
struct LoadedImage {
    QImage image;      // null when the file could not be read or decoded
    int orientation = 1; // the EXIF orientation found (1 when none)
    int angle = 0;       // 0, 90, 180 or 270 degrees clockwise, already applied when upright was asked
};

// The EXIF orientation tag (1..8) of JPEG or PNG data; 1 when there is none or
// the block cannot be read.
int readExifOrientation(const QByteArray& data);
int readExifOrientation(const QString& path);

// Decodes JPEG, PNG, BMP or GIF data (the first frame of a GIF) as stored,
// without any turn; a null image for other or damaged data.
QImage decode(const QByteArray& data);
// Reads and decodes a file; with `upright` the picture is turned by its EXIF
// orientation (3: 180, 6: 90, 8: 270 degrees clockwise).
LoadedImage load(const QString& path, bool upright = true);
LoadedImage loadData(const QByteArray& data, bool upright = true);

// Turns a picture clockwise by 0, 90, 180 or 270 degrees (other angles: unchanged).
QImage rotated(const QImage& image, int angle);
// The largest size of `source`'s proportions that fits into `box`, each side
// rounded half to even and at least 1; a source inside the box keeps its size
// unless `enlarge` is set.
QSize fitSize(QSize source, QSize box, bool enlarge = false);
// Scales to exactly `size`: smooth (bilinear) or nearest neighbour.
QImage scaled(const QImage& image, QSize size, bool smooth = true);

// 24-bit RGB copy with any transparency composed over white.
QImage toRgb24OverWhite(const QImage& image);
// JPEG bytes at a quality of 0..100 (clamped), from the 24-bit copy; empty on failure.
QByteArray encodeJpeg(const QImage& image, int quality);
// Writes encodeJpeg's bytes to a file; false when the picture or the file cannot be written.
bool saveJpeg(const QImage& image, const QString& path, int quality);

} // namespace kl::image
