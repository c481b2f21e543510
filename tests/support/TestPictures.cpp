/*
 * Makes test pictures in memory and hands them back as bytes or a QImage. The raster ones are
 * painted with QPainter and, where bytes are wanted, encoded by one shared helper; orientation
 * tags are either spliced in by hand or written by exiv2. The two metafile builders write their
 * records number by number in little-endian order, and their headers carry sizes and counts that
 * must agree with the records that follow.
 */
#include "support/TestPictures.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QtEndian>

// exiv2 0.27 still hands out std::auto_ptr.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

namespace kl::test {

// Empty when Qt can't write the format, so a caller can tell failure from a picture.
QByteArray encodedPicture(const QImage& image, const char* format, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter w(&buffer, format);
    w.setQuality(quality);
    if (!w.write(image))
        return {};
    return bytes;
}

QByteArray cardPortrait(QColor coat)
{
    QImage img(240, 320, QImage::Format_RGB32);
    img.fill(QColor(0xe8, 0xe0, 0xd0));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0xf0, 0xc8, 0xa0));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPoint(120, 120), 55, 70);
    p.setBrush(coat);
    // The coat runs to y = 350 on a picture 320 high, so its lower rounded corners are cut off and
    // it reaches the bottom edge.
    p.drawRoundedRect(40, 210, 160, 140, 40, 40);
    // Painting has to be finished before the image is encoded.
    p.end();
    return encodedPicture(img, "JPG", 90);
}

QImage studioPhoto(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient bg(0, 0, 0, size.height());
    bg.setColorAt(0, QColor(0x8a, 0x9b, 0xae));
    bg.setColorAt(1, QColor(0x3c, 0x46, 0x52));
    p.fillRect(image.rect(), bg);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = size.width(), h = size.height();
    p.setBrush(QColor(0x2b, 0x2f, 0x36));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(w * 0.18, h * 0.58, w * 0.64, h * 0.6));
    QRadialGradient face(w * 0.5, h * 0.38, w * 0.22);
    face.setColorAt(0, QColor(0xf1, 0xd1, 0xb5));
    face.setColorAt(1, QColor(0xc8, 0x9c, 0x7c));
    p.setBrush(face);
    p.drawEllipse(QRectF(w * 0.32, h * 0.2, w * 0.36, h * 0.36));
    p.setBrush(QColor(0x4a, 0x36, 0x28));
    // Angles are in sixteenths of a degree: from 0 through 180 * 16 is the upper half of the
    // ellipse, the hair.
    p.drawChord(QRectF(w * 0.31, h * 0.17, w * 0.38, h * 0.24), 0, 180 * 16);
    return image;
}

QByteArray exifOrientationBlock(quint16 orientation, quint32 ifdOffset)
{
    auto le16 = [](QByteArray& out, quint16 v) {
        char b[2];
        qToLittleEndian<quint16>(v, b);
        out.append(b, 2);
    };
    auto le32 = [](QByteArray& out, quint32 v) {
        char b[4];
        qToLittleEndian<quint32>(v, b);
        out.append(b, 4);
    };
    // The length is given because the literal holds a zero byte that belongs to the signature.
    QByteArray tiff("II*\0", 4);
    // The signature and this field take 8 bytes, so 8 points at the entry count right after them.
    // Another value moves only the pointer; the entry stays where it is.
    le32(tiff, ifdOffset);
    le16(tiff, 1);      // one entry
    le16(tiff, 0x0112); // Orientation
    le16(tiff, 3);      // SHORT
    le32(tiff, 1);      // one value
    le16(tiff, orientation);
    // A SHORT fills half of the entry's four-byte value field; this pads the rest.
    le16(tiff, 0);
    le32(tiff, 0); // no next IFD
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray seg("\xFF\xE1", 2);
    char len[2];
    // Segment lengths are big-endian, unlike the TIFF part, and count their own two bytes but not
    // the marker: a payload of 32 gives 34.
    qToBigEndian<quint16>(static_cast<quint16>(payload.size() + 2), len);
    seg.append(len, 2);
    return seg + payload;
}

QByteArray jpegWithOrientation(const QImage& image, quint16 orientation, quint32 ifdOffset)
{
    const QByteArray jpeg = encodedPicture(image, "jpeg");
    // The first two bytes are the start marker; the block goes ahead of the segments Qt wrote.
    return jpeg.left(2) + exifOrientationBlock(orientation, ifdOffset) + jpeg.mid(2);
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // The flush makes an error that buffering would hide count as a failure too.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size() && f.flush();
}

QByteArray withExif(const QByteArray& picture, int orientation, const QByteArray& dateTime)
{
    try {
        Exiv2::Image::AutoPtr img = Exiv2::ImageFactory::open(
            reinterpret_cast<const Exiv2::byte*>(picture.constData()), static_cast<long>(picture.size()));
        // Read first, so that tags already in the picture are kept when the metadata is written
        // back.
        img->readMetadata();
        Exiv2::ExifData& exif = img->exifData();
        if (orientation > 0)
            exif["Exif.Image.Orientation"] = static_cast<uint16_t>(orientation);
        if (!dateTime.isEmpty())
            exif["Exif.Image.DateTime"] = std::string(dateTime.constData());
        img->writeMetadata();
        Exiv2::BasicIo& io = img->io();
        // The read begins at the current position, so go back to the start to get the whole
        // picture.
        io.seek(0, Exiv2::BasicIo::beg);
        const Exiv2::DataBuf buf = io.read(static_cast<long>(io.size()));
        return QByteArray(reinterpret_cast<const char*>(buf.pData_), static_cast<qsizetype>(buf.size_));
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace kl::test

#pragma GCC diagnostic pop

namespace kl::test {

namespace {

void put16(QByteArray& d, int v)
{
    const quint16 x = qToLittleEndian(static_cast<quint16>(v));
    d.append(reinterpret_cast<const char*>(&x), 2);
}

// Takes 64 bits so that an unsigned value above the int range, such as the placeable key, arrives
// unchanged; the low 32 bits are written.
void put32(QByteArray& d, qint64 v)
{
    const quint32 x = qToLittleEndian(static_cast<quint32>(v));
    d.append(reinterpret_cast<const char*>(&x), 4);
}

} // namespace

// The header states the total bytes and the record count, so both formulas must follow any change
// to the records. Two lines give 88 + 16 + 32 + 20 = 156 bytes and 5 records: header, move, two
// lines, end.
QByteArray emfLines(int lines)
{
    QByteArray d;
    const auto w32 = [&d](quint32 v) {
        for (int i = 0; i < 4; ++i)
            d.append(char((v >> (8 * i)) & 0xFF));
    };
    for (quint32 v : {1u, 88u, 0u, 0u, 1000u, 1000u, 0u, 0u, 26000u, 26000u, 0x464D4520u, 0x10000u,
                      quint32(88 + 16 + 16 * lines + 20), quint32(lines + 3), 1u, 0u, 0u, 0u, 1024u, 768u, 270u, 203u})
        w32(v);
    for (quint32 v : {27u, 16u, 0u, 0u}) // MoveToEx
        w32(v);
    for (int i = 0; i < lines; ++i) // LineTo
        for (quint32 v : {54u, 16u, quint32((i * 7) % 1000), quint32((i * 13) % 1000)})
            w32(v);
    for (quint32 v : {14u, 20u, 0u, 16u, 20u}) // EOF
        w32(v);
    return d;
}

QByteArray jpegOf(Qt::GlobalColor colour)
{
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(colour);
    return encodedPicture(img, "jpeg");
}

QByteArray placeableWmf(int width, int height, const std::vector<MetafileRect>& rects)
{
    QByteArray head;
    put32(head, 0x9AC6CDD7);
    for (int v : {0, 0, 0, width, height, 1440})
        put16(head, v);
    put32(head, 0);
    // The checksum is the XOR of the ten words before it, so it is computed once they are all in
    // place.
    quint16 sum = 0;
    for (int i = 0; i < 10; ++i)
        sum ^= qFromLittleEndian<quint16>(head.constData() + 2 * i);
    put16(head, sum);
    QByteArray r;
    // The size counts 16-bit words including three for size and function, so two arguments make 5.
    // Arguments go in reverse order, the last one first: height before width, bottom before left.
    auto record = [&r](int words, int function, std::initializer_list<int> args) {
        put32(r, words);
        put16(r, function);
        for (int a : args)
            put16(r, a);
    };
    record(5, 0x020B, {0, 0});           // SetWindowOrg
    record(5, 0x020C, {height, width});  // SetWindowExt
    for (const MetafileRect& m : rects) {
        // CreateBrushIndirect (solid, COLORREF 0x00BBGGRR), select it, draw, delete it.
        put32(r, 7);
        put16(r, 0x02FC);
        put16(r, 0);
        // Red is the low byte: 0xFF8000 is stored as 0x000080FF.
        put32(r, m.fill.red() | (m.fill.green() << 8) | (m.fill.blue() << 16));
        put16(r, 0);
        // Each brush is deleted before the next is made, so it gets slot 0 again and the header's
        // single object is enough.
        record(4, 0x012D, {0});
        const QRect& q = m.rect;
        // QRect's right and bottom are the last pixels inside, hence the + 1: a 30 x 40 rectangle
        // at (10, 20) is written as 60, 40, 20, 10.
        record(7, 0x041B, {q.bottom() + 1, q.right() + 1, q.top(), q.left()});
        record(4, 0x01F0, {0});
    }
    record(3, 0, {});
    QByteArray meta;
    put16(meta, 1);
    put16(meta, 9);
    put16(meta, 0x0300);
    // Size in words of this 18-byte header and the records, without the placeable header. One
    // rectangle makes 70 bytes of records, so 44.
    put32(meta, (18 + r.size()) / 2);
    put16(meta, 1);
    // The longest record in words, that of the brush and the rectangle.
    put32(meta, 7);
    put16(meta, 0);
    return head + meta + r;
}

} // namespace kl::test
