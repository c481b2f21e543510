#include "platform/image/ImageFile.h"
#include "platform/image/Metafile.h"

#include "platform/text/Numbers.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QLoggingCategory>
#include <QPainter>
#include <QTransform>

#include <memory>

// exiv2 0.27 still hands out std::auto_ptr.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

namespace kl::image {

namespace {

Q_LOGGING_CATEGORY(lcImage, "kl.image")

// "2010:03:05 14:30:00" with optional sub-seconds ("25" is 0.25 s).
QDateTime exifDateTime(const std::string& text, const std::string& subSeconds)
{
    const QString s = QString::fromStdString(text).trimmed();
    QDateTime dt = QDateTime::fromString(s.left(19), QStringLiteral("yyyy:MM:dd HH:mm:ss"));
    if (!dt.isValid() || dt.date().year() < 1)
        return {};
    const QString sub = QString::fromStdString(subSeconds).trimmed();
    bool ok = false;
    if (!sub.isEmpty() && sub.size() <= 9 && sub.toInt(&ok) >= 0 && ok)
        dt = dt.addMSecs(static_cast<qint64>(QString(QStringLiteral("0.") + sub).toDouble() * 1000));
    return dt;
}

ExifInfo exifOf(const QByteArray& data)
{
    // exiv2 is told to keep quiet: a damaged block is an ordinary case here.
    // Its XMP parser is set up once, here, before threads may read pictures:
    // exiv2 would otherwise set it up lazily, which is not thread-safe.
    static const bool muted = [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize();
        return true;
    }();
    Q_UNUSED(muted);
    ExifInfo info;
    try {
        // Opened from memory, never from a path: a path-like name must not make
        // exiv2 reach the network or another file.
        Exiv2::Image::AutoPtr img = Exiv2::ImageFactory::open(
            reinterpret_cast<const Exiv2::byte*>(data.constData()), static_cast<long>(data.size()));
        if (!img.get())
            return info;
        img->readMetadata();
        Exiv2::ExifData& exif = img->exifData();
        const auto orientation = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
        if (orientation != exif.end() && orientation->count() >= 1) {
            const long v = orientation->toLong(0);
            info.orientation = v >= 1 && v <= 8 ? static_cast<int>(v) : 1;
        }
        const auto date = exif.findKey(Exiv2::ExifKey("Exif.Image.DateTime"));
        if (date != exif.end() && date->count() >= 1) {
            const auto sub = exif.findKey(Exiv2::ExifKey("Exif.Photo.SubSecTime"));
            info.dateTime = exifDateTime(date->toString(), sub != exif.end() ? sub->toString() : std::string());
        }
    } catch (const std::exception& e) {
        qCDebug(lcImage) << "EXIF block not read:" << e.what();
        return {};
    } catch (...) {
        return {};
    }
    return info;
}

int angleOf(int orientation)
{
    switch (orientation) {
    case 3: return 180;
    case 6: return 90;
    case 8: return 270;
    default: return 0;
    }
}

} // namespace

QByteArray readPictureFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    if (f.size() > kMaxPictureFileBytes)
        return {};
    return f.read(kMaxPictureFileBytes);
}

namespace {

const char* qtFormat(Format f)
{
    switch (f) {
    case Format::Jpeg: return "jpeg";
    case Format::Png: return "png";
    case Format::Bmp: return "bmp";
    case Format::Gif: return "gif";
    case Format::Tiff: return "tiff";
    default: return nullptr;
    }
}

} // namespace

#pragma GCC diagnostic pop

Format detectFormat(const QByteArray& head)
{
    if (head.startsWith("\xFF\xD8\xFF"))
        return Format::Jpeg;
    if (head.startsWith("\x89PNG\r\n\x1A\n"))
        return Format::Png;
    if (head.startsWith("GIF87a") || head.startsWith("GIF89a"))
        return Format::Gif;
    if (head.size() >= 14 && head.startsWith("BM"))
        return Format::Bmp;
    if (head.startsWith(QByteArray("II*\0", 4)) || head.startsWith(QByteArray("MM\0*", 4)))
        return Format::Tiff;
    return Format::Unknown;
}

void raiseAllocationLimit()
{
    if (QImageReader::allocationLimit() != kImageAllocationLimitMB)
        QImageReader::setAllocationLimit(kImageAllocationLimitMB);
}

ExifInfo readExif(const QByteArray& data)
{
    const Format f = detectFormat(data.left(16));
    if (f != Format::Jpeg && f != Format::Png && f != Format::Tiff)
        return {};
    return exifOf(data);
}

ExifInfo readExif(const QString& path)
{
    return readExif(readPictureFile(path));
}

QDateTime readExifDateTime(const QString& path)
{
    return readExif(path).dateTime;
}

int readExifOrientation(const QByteArray& data)
{
    return readExif(data).orientation;
}

int readExifOrientation(const QString& path)
{
    return readExifOrientation(readPictureFile(path));
}

namespace {

// A reader over the data in its detected format only (never guessing from
// the content or a name); null when the format is not one of ours.
std::unique_ptr<QImageReader> readerFor(QBuffer& buffer, const QByteArray& data)
{
    static const bool limited = [] {
        raiseAllocationLimit();
        return true;
    }();
    Q_UNUSED(limited);
    const char* format = qtFormat(detectFormat(data.left(16)));
    if (!format)
        return nullptr;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    auto reader = std::make_unique<QImageReader>(&buffer, format);
    reader->setDecideFormatFromContent(false);
    // The turn is ours, from the EXIF block; the reader must not turn as well.
    reader->setAutoTransform(false);
    return reader;
}

} // namespace

QImage decode(const QByteArray& data)
{
    QBuffer buffer;
    const auto reader = readerFor(buffer, data);
    if (!reader)
        return metafileKind(data.left(64)) != MetafileKind::None ? decodeMetafile(data) : QImage();
    QImage image;
    if (!reader->read(&image)) {
        qCDebug(lcImage) << "picture not decoded:" << reader->errorString();
        return {};
    }
    return image;
}

QSize storedSize(const QByteArray& data)
{
    QBuffer buffer;
    const auto reader = readerFor(buffer, data);
    if (!reader)
        return metafileSize(data);
    const QSize size = reader->size();
    return size.isValid() && !size.isEmpty() ? size : QSize();
}

QImage decodeScaled(const QByteArray& data, QSize size)
{
    if (size.isEmpty())
        return {};
    QBuffer buffer;
    const auto reader = readerFor(buffer, data);
    if (!reader) {
        if (metafileKind(data.left(64)) == MetafileKind::None)
            return {};
        const QImage drawn = decodeMetafile(data, size);
        return drawn.isNull() || drawn.size() == size ? drawn : drawn.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    reader->setScaledSize(size);
    QImage image;
    if (!reader->read(&image)) {
        qCDebug(lcImage) << "picture not decoded:" << reader->errorString();
        return {};
    }
    // A reader that ignored the size (or stopped short) is scaled here.
    if (image.size() != size)
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

LoadedImage loadData(const QByteArray& data, bool upright)
{
    LoadedImage result;
    result.image = decode(data);
    if (result.image.isNull())
        return result;
    result.orientation = readExif(data).orientation;
    result.angle = angleOf(result.orientation);
    if (upright && result.angle != 0)
        result.image = rotated(result.image, result.angle);
    return result;
}

LoadedImage load(const QString& path, bool upright)
{
    return loadData(readPictureFile(path), upright);
}

QImage rotated(const QImage& image, int angle)
{
    if (image.isNull() || (angle != 90 && angle != 180 && angle != 270))
        return image;
    // Qt's y axis points down, so a positive angle turns clockwise on screen.
    return image.transformed(QTransform().rotate(angle));
}

QSize fitSize(QSize source, QSize box, bool enlarge)
{
    if (source.width() <= 0 || source.height() <= 0 || box.width() <= 0 || box.height() <= 0)
        return {};
    if (!enlarge && source.width() <= box.width() && source.height() <= box.height())
        return source;
    const double k = std::min(static_cast<double>(box.width()) / source.width(),
                              static_cast<double>(box.height()) / source.height());
    const int w = static_cast<int>(text::roundHalfEven(source.width() * k));
    const int h = static_cast<int>(text::roundHalfEven(source.height() * k));
    return {std::clamp(w, 1, box.width()), std::clamp(h, 1, box.height())};
}

QImage scaled(const QImage& image, QSize size, bool smooth)
{
    if (image.isNull() || size.isEmpty())
        return {};
    return image.scaled(size, Qt::IgnoreAspectRatio, smooth ? Qt::SmoothTransformation : Qt::FastTransformation);
}

QImage toRgb24OverWhite(const QImage& image)
{
    if (image.isNull())
        return {};
    if (!image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_RGB888);
    QImage out(image.size(), QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter p(&out);
    p.drawImage(0, 0, image);
    p.end();
    return out.convertToFormat(QImage::Format_RGB888);
}

QByteArray encodeJpeg(const QImage& image, int quality)
{
    const QImage rgb = toRgb24OverWhite(image);
    if (rgb.isNull())
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(std::clamp(quality, 0, 100));
    if (!writer.write(rgb))
        return {};
    return bytes;
}

bool saveJpeg(const QImage& image, const QString& path, int quality)
{
    const QByteArray bytes = encodeJpeg(image, quality);
    if (bytes.isEmpty())
        return false;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(bytes) == bytes.size() && f.flush();
}

} // namespace kl::image
