/*
 * Turns encoded picture bytes into JPEG thumbnails, either for the DOC row or as square files on
 * disk. Both paths read the stored size and the EXIF orientation first, work out the target size
 * for the upright picture, and then decode straight to that size and turn the result. Sizes
 * therefore switch between stored and upright orientation, and mixing them up would distort
 * pictures turned by a quarter. A picture that cannot be read gives an empty result on the
 * database path and an error on the file path.
 */
#include "database/documents/DocumentThumbnail.h"

#include "common/MainState.h"
#include "common/strings/UIStrings.h"
#include "common/utils/ShellIconUtils.h"
#include "platform/core/FolderFile.h"
#include "platform/core/Error.h"
#include "platform/db/Connection.h"
#include "platform/image/ImageFile.h"
#include "platform/text/Format.h"

#include <QDir>
#include <QPainter>
#include <QSaveFile>

#include <cmath>

namespace kl {

namespace {

// The swap is its own inverse, so the same call turns a stored size into an upright one and back.
QSize transposedIfTurned(QSize size, int angle)
{
    return angle == 90 || angle == 270 ? size.transposed() : size;
}

// The picture decoded at `uprightSize` (the size it has once turned) and
// turned upright; null when it does not decode.
QImage decodeUpright(const QByteArray& data, QSize uprightSize, int angle)
{
    // Scaling comes before turning, so the size is swapped back for the decoder: an upright 450 x
    // 600 at 90 degrees is decoded as 600 x 450.
    return image::rotated(image::decodeScaled(data, transposedIfTurned(uprightSize, angle)), angle);
}

void writeFileOrRaise(const QString& path, const QByteArray& bytes)
{
    // Written whole or not at all: a failed write leaves the old file.
    QSaveFile f(path);
    // Empty bytes count as a failure too, so that an empty file does not replace a good one.
    // QSaveFile puts the new content in place at commit.
    if (bytes.isEmpty() || !f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw Error(QStringLiteral("Cannot create file %1").arg(QDir::toNativeSeparators(path)));
}

} // namespace

QSize documentThumbnailSize(QSize upright)
{
    const int w = upright.width();
    const int h = upright.height();
    if (w <= 0 || h <= 0)
        return {};
    // Beyond this box a wide picture becomes 400 wide and a tall or square one 600 high: 800 x 600
    // gives 400 x 300, 600 x 800 gives 450 x 600. The height limit here is 400, so 300 x 500
    // becomes 360 x 600, while importThumbnailSize keeps it as it is.
    if (w <= 400 && h <= 400)
        return upright;
    // 64-bit products: a header may claim sizes whose product overflows an int.
    if (w > h)
        return {400, static_cast<int>(std::max<qint64>(1, qint64(h) * 400 / w))};
    return {static_cast<int>(std::max<qint64>(1, qint64(w) * 600 / h)), 600};
}

QSize importThumbnailSize(QSize upright)
{
    const int w = upright.width();
    const int h = upright.height();
    if (w <= 0 || h <= 0)
        return {};
    if (w <= 400 && h <= 600)
        return upright;
    // The lower bound of 1 keeps very flat pictures from vanishing: 10000 x 10 would otherwise get
    // a height of 0.
    if (h < w)
        return {400, static_cast<int>(std::max<qint64>(1, qint64(h) * 400 / w))};
    return {static_cast<int>(std::max<qint64>(1, qint64(w) * 600 / h)), 600};
}

DocumentPicture readDocumentPicture(const QByteArray& data, int quality, ThumbnailRule rule)
{
    DocumentPicture out;
    // An unreadable header ends the work here with an empty `jpeg`, which SetDocumentThumbnail
    // takes as failure.
    const QSize stored = image::storedSize(data);
    if (!stored.isValid())
        return out;
    const image::ExifInfo exif = image::readExif(data);
    out.angle = ExifOrientationToAngle(exif.orientation);
    out.exifDate = exif.dateTime;
    // The size rules depend on which side is longer, so they need the upright size: a stored 4000
    // x 3000 turned by 90 degrees counts as 3000 x 4000 and gives 450 x 600.
    const QSize upright = transposedIfTurned(stored, out.angle);
    const QSize thumb = rule == ThumbnailRule::Import ? importThumbnailSize(upright) : documentThumbnailSize(upright);
    out.jpeg = image::encodeJpeg(decodeUpright(data, thumb, out.angle), quality);
    return out;
}

bool SetDocumentThumbnail(db::Connection& project, const QString& file, qint64 docId, int quality, ThumbnailRule rule)
{
    // The file a row names is read as a plain file, never through a link.
    const DocumentPicture picture =
        readDocumentPicture(readInsideFolder(file, QString(), image::kMaxPictureFileBytes), quality, rule);
    // Without a new thumbnail the row keeps its old IMAGE_FOTO and ROTATE. The two are written
    // together because the angle describes how that thumbnail was turned.
    if (picture.jpeg.isEmpty())
        return false;
    project.exec(QStringLiteral("UPDATE DOC SET IMAGE_FOTO = ?, ROTATE = ? WHERE DOC_ID = ?"),
                 {{{}, picture.jpeg}, {{}, picture.angle}, {{}, docId}});
    return true;
}

QRect squareThumbRect(QSize size)
{
    constexpr int edge = kSquareThumbEdge;
    if (size.width() <= 0 || size.height() <= 0)
        return {0, 0, edge, edge};
    // The longer side fills the edge and the shorter one is scaled and centred: a 400 x 200
    // picture takes the full width, half the height, and starts a quarter of the way down.
    if (size.width() > size.height()) {
        const int h = static_cast<int>(std::nearbyint(double(size.height()) / size.width() * edge));
        return {0, (edge - h) / 2, edge, h};
    }
    const int w = static_cast<int>(std::nearbyint(double(size.width()) / size.height() * edge));
    return {(edge - w) / 2, 0, w, edge};
}

QImage squareThumbnail(const QImage& picture)
{
    QImage square(kSquareThumbEdge, kSquareThumbEdge, QImage::Format_RGB32);
    // The white ground shows in the margins and through transparent parts; for a null picture it
    // is the whole result, which IconToJpeg draws on.
    square.fill(Qt::white);
    if (!picture.isNull()) {
        QPainter p(&square);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(squareThumbRect(picture.size()), picture);
    }
    return square;
}

void PictureToJpegThumb(const QString& targetFile, const QString& pictureFile, int quality)
{
    const QByteArray data = image::readPictureFile(pictureFile);
    const QSize stored = image::storedSize(data);
    QImage picture;
    if (stored.isValid()) {
        const int angle = ExifOrientationToAngle(image::readExif(data).orientation);
        // Decoding at the size the picture will have in the square spares holding a large photo in
        // memory at full resolution afterwards.
        const QRect place = squareThumbRect(transposedIfTurned(stored, angle));
        picture = decodeUpright(data, place.size(), angle);
    }
    // A bad header and a failed decode both end here, before anything is written, so an existing
    // target file stays.
    if (picture.isNull())
        throw Error(text::Format(GetUIString(LocRes::sPictureUnreadable), {QDir::toNativeSeparators(pictureFile)}));
    writeFileOrRaise(targetFile, image::encodeJpeg(squareThumbnail(picture), quality));
}

void PictureToJpegThumb(const QString& targetFile, const QString& pictureFile)
{
    PictureToJpegThumb(targetFile, pictureFile, mainState().JpegQuality);
}

void IconToJpeg(const QString& targetFile, const QString& ext)
{
    QImage square = squareThumbnail({});
    const QIcon icon = GetExtraLargeShellIcon(QStringLiteral("*.") + ext);
    // Without an icon the plain white square is still written, so the caller gets a file either
    // way.
    if (!icon.isNull()) {
        QPainter p(&square);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // The offset is fixed: 146 + 48 + 146 = 340 centres the icon in a square of 340, so it
        // must change along with kSquareThumbEdge.
        p.drawPixmap(QRect(146, 146, 48, 48), icon.pixmap(QSize(48, 48)));
    }
    writeFileOrRaise(targetFile, image::encodeJpeg(square, 100));
}

} // namespace kl
