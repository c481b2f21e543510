#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QSize>
#include <QString>

// The reading, decoding and encoding routines here may run on worker
// threads (each call on its own data).
namespace kl::image {

// The picture formats the program decodes. Anything else (icons, metafiles,
// SVG) is not handed to a decoder at all.
enum class Format { Unknown, Jpeg, Png, Bmp, Gif, Tiff };

// The format by the first bytes of the data, whatever the file name says.
Format detectFormat(const QByteArray& head);

// Files larger than this are not read as pictures.
inline constexpr qint64 kMaxPictureFileBytes = 256LL * 1024 * 1024;

// The memory one decoded picture may take, in megabytes. Qt refuses larger
// pictures (a header claiming 60,000 x 60,000 pixels is refused, not
// allocated); the limit is above Qt's own 256 MB so that large scans decode.
inline constexpr int kImageAllocationLimitMB = 1024;
// Sets Qt's allocation limit for every image reader of the process to
// kImageAllocationLimitMB. The program calls it once at start; the decoders
// here make sure of it as well.
void raiseAllocationLimit();

// What a picture's EXIF block says.
struct ExifInfo {
    int orientation = 1; // tag 274: 1..8, 1 when missing or not readable
    QDateTime dateTime;  // tag 306 (DateTime) with its sub-seconds; null when missing or not a date
};
// The EXIF block of JPEG, PNG or TIFF data; the defaults when there is none
// or it cannot be read.
ExifInfo readExif(const QByteArray& data);
ExifInfo readExif(const QString& path);
// Tag 306 alone: null when missing, unreadable or not a date ("0000:00:00 00:00:00").
QDateTime readExifDateTime(const QString& path);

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

// Decodes JPEG, PNG, BMP, GIF, TIFF (first frame) or WMF and EMF data as
// stored, without any turn; a null image for other or damaged data.
QImage decode(const QByteArray& data);
// The stored (unturned) size read from the picture's header alone; invalid
// for data decode() would refuse by its format.
QSize storedSize(const QByteArray& data);
// Decodes scaled to exactly `size` (a JPEG is scaled while it is decoded, so
// a large photo never takes its full size in memory); without a turn. Null
// for damaged data or an empty size.
QImage decodeScaled(const QByteArray& data, QSize size);
// The file's bytes when it is not larger than kMaxPictureFileBytes; empty otherwise.
QByteArray readPictureFile(const QString& path);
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
