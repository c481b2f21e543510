/*
 * Checks how pictures are recognised, decoded, turned upright, scaled and written, and how damaged
 * or absurd data is turned down. Most tests start from one small picture with a red corner, encode
 * it in memory, and find out from the place of the red corner or from the size what was done to
 * it. Headers that claim sizes their data cannot fill are built byte by byte by helpers, as no
 * encoder would write them. Failure shows as a null image, empty bytes, an invalid date or
 * orientation 1.
 */
#include "platform/image/ImageFile.h"
#include "support/TempDir.h"
#include "support/TestPictures.h"

#include <QFile>
#include <QImageReader>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace kl;

namespace {

// 40 x 20 pixels: a red square at the top left, the rest blue (large enough
// for JPEG's colour subsampling to keep the square red).
QImage marked()
{
    QImage img(40, 20, QImage::Format_RGB32);
    img.fill(Qt::blue);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            img.setPixel(x, y, qRgb(255, 0, 0));
    return img;
}

QByteArray encoded(const QImage& img, const char* format, int quality = 100)
{
    return test::encodedPicture(img, format, quality);
}

using test::jpegWithOrientation;

// The margins allow for JPEG losses. Green is not looked at, so this tells red from blue or white,
// but not from yellow.
bool isRed(QRgb c) { return qRed(c) > 200 && qBlue(c) < 80; }

} // namespace

TEST(ImageFile, ExifOrientationTurnsThePictureUpright)
{
    // where the red corner ends up for each orientation, as the camera meant it
    struct {
        // A quarter turn clockwise moves (x, y) to (height - 1 - y, x), so for orientation 6 the
        // point (5, 5) lands on (19 - 5, 5) = (14, 5). A half turn gives (39 - 5, 19 - 5) = (34,
        // 14), and three quarters give (5, 39 - 5) = (5, 34). The mirrored orientation 2 and the
        // undefined 99 count as no turn.
        quint16 orientation;
        int angle;
        QSize size;
        QPoint red;
    } cases[] = {
        {1, 0, {40, 20}, {5, 5}},   {6, 90, {20, 40}, {14, 5}},  {3, 180, {40, 20}, {34, 14}},
        {8, 270, {20, 40}, {5, 34}}, {2, 0, {40, 20}, {5, 5}},   {99, 0, {40, 20}, {5, 5}},
    };
    test::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.orientation);
        const QString path = dir.file(QStringLiteral("o%1.jpg").arg(c.orientation));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(jpegWithOrientation(marked(), c.orientation));
        f.close();
        const image::LoadedImage up = image::load(path);
        ASSERT_FALSE(up.image.isNull());
        EXPECT_EQ(up.angle, c.angle);
        EXPECT_EQ(up.image.size(), c.size);
        EXPECT_TRUE(isRed(up.image.pixel(c.red)));
        // With false the pixels stay as stored, yet the angle is still reported, so a caller can
        // do the turning itself.
        const image::LoadedImage asStored = image::load(path, false);
        EXPECT_EQ(asStored.image.size(), QSize(40, 20));
        EXPECT_EQ(asStored.angle, c.angle);
    }
}

TEST(ImageFile, DecodesOnlyTheFourFormatsByContent)
{
    test::TempDir dir;
    const QImage img = marked();
    struct {
        // Samples with zero bytes inside are given their length; without it QByteArray would end
        // them at the first zero.
        QByteArray data;
        bool decodes;
    } cases[] = {
        {encoded(img, "png"), true},
        {encoded(img, "bmp"), true},
        {encoded(img, "jpeg"), true},
        {QByteArray("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00"
                    "!\xf9\x04\x01\x00\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
                    43),
         true},
        {encoded(img, "ico"), false},                      // a format Qt reads but the program does not
        {QByteArray("II*\0\x08\0\0\0", 8), false},         // TIFF header
        {QByteArray("<svg xmlns='http://www.w3.org/2000/svg'/>"), false},
        {QByteArray(), false},
        {encoded(img, "png").left(40), false},             // truncated
        {QByteArray("\xFF\xD8\xFF\xE0garbage", 11), false}, // JPEG start, then nothing sensible
        {QByteArray("BM") + QByteArray(60, '\xff'), false}, // bitmap header with absurd fields
    };
    int i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(i++);
        EXPECT_EQ(!image::decode(c.data).isNull(), c.decodes);
        // All samples are named .png whatever they hold, so a loader going by the name would fail
        // here. The trace has already raised i, so the first file is f1.png.
        const QString path = dir.file(QStringLiteral("f%1.png").arg(i));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.data);
        f.close();
        EXPECT_EQ(!image::load(path).image.isNull(), c.decodes);
    }
    EXPECT_TRUE(image::load(dir.file(QStringLiteral("missing.jpg"))).image.isNull());
}

TEST(ImageFile, DamagedExifBlocksReadAsNoOrientation)
{
    const QImage img = marked();
    // The third case is a block of length 8: two bytes for the length itself and six for the Exif
    // mark, which leaves nothing for the TIFF header that should follow. It goes in right after
    // the two-byte start marker.
    const QByteArray cases[] = {
        jpegWithOrientation(img, 6, 0xFFFFFF00), // IFD offset far outside the block
        jpegWithOrientation(img, 6, 3),          // IFD inside the header
        encoded(img, "jpeg").left(2) + QByteArray("\xFF\xE1\x00\x08" "Exif\0\0", 10) + encoded(img, "jpeg").mid(2),
    };
    for (const QByteArray& data : cases) {
        // Orientation 1 means upright, so a block that cannot be read leaves the picture as it is
        // instead of failing the load.
        EXPECT_EQ(image::readExifOrientation(data), 1);
        EXPECT_EQ(image::loadData(data).angle, 0);
    }
    EXPECT_EQ(image::readExifOrientation(encoded(img, "bmp")), 1);
}

TEST(ImageFile, FitSizeKeepsProportionsAndRoundsHalfToEven)
{
    struct {
        // The tighter side sets the scale: 4000 x 3000 in a box of 600 is scaled by 0.15, giving
        // 600 x 450. Without enlarge the scale stops at 1, so 100 x 50 stays as it is. A side
        // never rounds down to 0, but an empty source gives an invalid size.
        QSize source, box;
        bool enlarge;
        QSize expected;
    } cases[] = {
        {{4000, 3000}, {600, 600}, false, {600, 450}},
        {{3000, 4000}, {600, 600}, false, {450, 600}},
        {{100, 50}, {600, 600}, false, {100, 50}},
        {{100, 50}, {600, 600}, true, {600, 300}},
        {{5, 3}, {2, 2}, false, {2, 1}}, // 1.2 -> 1
        {{3, 1}, {2, 2}, false, {2, 1}}, // 0.67 -> 1
        {{7, 1}, {2, 2}, false, {2, 1}}, // 0.29 -> at least 1
        {{0, 10}, {2, 2}, false, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(image::fitSize(c.source, c.box, c.enlarge), c.expected) << c.source.width() << "x" << c.source.height();
    // halves go to the even neighbour: 2.5 -> 2, 3.5 -> 4
    EXPECT_EQ(image::fitSize({4, 5}, {2, 10}), QSize(2, 2));
    // Both halves are needed: rounding up would turn 2.5 into 3, and cutting off would turn 3.5
    // into 3.
    EXPECT_EQ(image::fitSize({4, 7}, {2, 10}), QSize(2, 4));
}

TEST(ImageFile, JpegIs24BitWithAlphaComposedOverWhite)
{
    QImage argb(8, 8, QImage::Format_ARGB32);
    // Qt::transparent has black colour channels, so dropping the alpha without composing over
    // white would leave the picture black.
    argb.fill(Qt::transparent);
    argb.setPixel(0, 0, qRgba(0, 0, 0, 255));
    const QByteArray jpeg = image::encodeJpeg(argb, 90);
    ASSERT_FALSE(jpeg.isEmpty());
    EXPECT_EQ(image::detectFormat(jpeg), image::Format::Jpeg);
    const QImage back = image::decode(jpeg);
    ASSERT_EQ(back.size(), QSize(8, 8));
    EXPECT_FALSE(back.hasAlphaChannel());
    // The limit is 240 and not 255 because the black pixel shares the 8 x 8 JPEG block and may
    // disturb its neighbours a little.
    EXPECT_GT(qRed(back.pixel(7, 7)), 240);
    EXPECT_GT(qGreen(back.pixel(7, 7)), 240);

    // the quality reaches the encoder: a photo-like picture shrinks at a low quality
    QImage noise(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            noise.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * y) % 256, (x ^ y) * 4 % 256));
    EXPECT_LT(image::encodeJpeg(noise, 10).size(), image::encodeJpeg(noise, 95).size());
    EXPECT_TRUE(image::encodeJpeg(QImage(), 80).isEmpty());

    test::TempDir dir;
    EXPECT_TRUE(image::saveJpeg(noise, dir.file(QStringLiteral("a.jpg")), 80));
    // Missing folders are not created; the save reports failure.
    EXPECT_FALSE(image::saveJpeg(noise, dir.file(QStringLiteral("no/such/folder/a.jpg")), 80));
}

TEST(ImageFile, ScaledAndRotated)
{
    const QImage img = marked();
    // Each target pixel stands for 10 x 10 source pixels, so (0, 0) falls wholly in the red square
    // and (1, 0) wholly beside it.
    const QImage nearest = image::scaled(img, {4, 2}, false);
    EXPECT_EQ(nearest.size(), QSize(4, 2));
    EXPECT_TRUE(isRed(nearest.pixel(0, 0)));
    EXPECT_FALSE(isRed(nearest.pixel(1, 0)));
    EXPECT_TRUE(image::scaled(img, {0, 4}).isNull());
    // Only the size is checked: 45 is no quarter turn, and a free rotation would have needed a
    // larger picture.
    EXPECT_EQ(image::rotated(img, 45).size(), img.size());
    EXPECT_EQ(image::rotated(img, 270).size(), QSize(20, 40));
}

namespace {

// The CRC-32 that PNG chunks carry, worked out bit by bit from the lowest bit up. A decoder may
// drop a header with a wrong sum before it looks at the size, and the size is what the tests are
// after.
quint32 crc32(const QByteArray& data)
{
    quint32 c = 0xFFFFFFFFu;
    for (char ch : data) {
        // Without the cast a byte above 0x7F could be sign-extended where char is signed, and
        // would change the upper bits of the sum.
        c ^= static_cast<quint8>(ch);
        for (int k = 0; k < 8; ++k)
            c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return c ^ 0xFFFFFFFFu;
}

// A PNG whose (well-formed) header claims `w` x `h` pixels, followed by
// nothing sensible.
QByteArray pngClaiming(quint32 w, quint32 h)
{
    // The type is kept together with the data because the sum covers both, but not the length
    // field. The 17 bytes are 4 of type and 13 of data, hence the 13 written below.
    QByteArray ihdr("IHDR", 4);
    char be[4];
    qToBigEndian<quint32>(w, be);
    ihdr.append(be, 4);
    qToBigEndian<quint32>(h, be);
    ihdr.append(be, 4);
    ihdr.append("\x08\x02\x00\x00\x00", 5); // 8-bit RGB
    QByteArray out("\x89PNG\r\n\x1A\n", 8);
    qToBigEndian<quint32>(13, be);
    out.append(be, 4);
    out.append(ihdr);
    qToBigEndian<quint32>(crc32(ihdr), be);
    out.append(be, 4);
    return out + QByteArray(64, '\x01');
}

// A 24-bit bitmap whose header claims `w` x `h` pixels over a few bytes.
QByteArray bmpClaiming(qint32 w, qint32 h)
{
    QByteArray out("BM", 2);
    auto le32 = [&out](quint32 v) {
        char b[4];
        qToLittleEndian<quint32>(v, b);
        out.append(b, 4);
    };
    auto le16 = [&out](quint16 v) {
        char b[2];
        qToLittleEndian<quint16>(v, b);
        out.append(b, 2);
    };
    // The file size is 54 bytes of headers plus the 100 bytes added at the end; the pixels start
    // at 54, after a file header of 14 bytes and an info header of 40.
    le32(154);
    le32(0);
    le32(54);
    le32(40);
    // The cast keeps the bit pattern, so -5 is stored as 0xFFFFFFFB and reads back as -5.
    le32(static_cast<quint32>(w));
    le32(static_cast<quint32>(h));
    le16(1);
    le16(24);
    for (int i = 0; i < 6; ++i)
        le32(0);
    return out + QByteArray(100, '\x7F');
}

// A baseline JPEG frame header claiming `w` x `h` pixels, then garbage.
QByteArray jpegClaiming(quint16 w, quint16 h)
{
    // The frame length 0x11 is 17: two bytes for itself, one for the precision, four for the sizes
    // and ten for the three components. JPEG stores the height before the width.
    QByteArray out("\xFF\xD8\xFF\xC0\x00\x11\x08", 7);
    char be[2];
    qToBigEndian<quint16>(h, be);
    out.append(be, 2);
    qToBigEndian<quint16>(w, be);
    out.append(be, 2);
    out.append("\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 10);
    return out + QByteArray(64, '\x55');
}

} // namespace

TEST(ImageFile, ExifDateTimeIsTag306WithItsSubSeconds)
{
    const QByteArray jpeg = encoded(marked(), "jpeg");
    struct {
        const char* written;
        QDateTime expected;
    } cases[] = {
        {"2010:03:05 14:30:00", QDateTime(QDate(2010, 3, 5), QTime(14, 30))},
        {"1999:12:31 23:59:59", QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59))},
        {"0000:00:00 00:00:00", {}}, // cameras without a clock
        {"2010:13:45 10:00:00", {}},
        {"yesterday", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        // Orientation 6 goes in with each date, to show that an unreadable date does not cost the
        // orientation.
        const QByteArray data = test::withExif(jpeg, 6, c.written);
        ASSERT_FALSE(data.isEmpty());
        const image::ExifInfo info = image::readExif(data);
        EXPECT_EQ(info.dateTime, c.expected);
        EXPECT_EQ(info.orientation, 6);
    }
    // damaged blocks and pictures without EXIF read as nothing
    EXPECT_FALSE(image::readExif(jpegWithOrientation(marked(), 6, 0xFFFFFF00)).dateTime.isValid());
    EXPECT_FALSE(image::readExif(encoded(marked(), "png")).dateTime.isValid());
    // The block claims 0x7FFF bytes where the whole data has 16, so its length cannot be taken at
    // its word.
    EXPECT_FALSE(image::readExif(QByteArray("\xFF\xD8\xFF\xE1\x7F\xFF" "Exif\0\0II*\0", 16)).dateTime.isValid());
    test::TempDir dir;
    const QString path = dir.file(QStringLiteral("dated.jpg"));
    ASSERT_TRUE(test::writeBytes(path, test::withExif(jpeg, 1, "2010:03:05 14:30:00")));
    EXPECT_EQ(image::readExifDateTime(path).date(), QDate(2010, 3, 5));
    EXPECT_FALSE(image::readExifDateTime(dir.file(QStringLiteral("missing.jpg"))).isValid());
}

TEST(ImageFile, TiffDecodesAndCarriesItsOrientation)
{
    const QByteArray tiff = encoded(marked(), "tiff");
    ASSERT_EQ(image::detectFormat(tiff), image::Format::Tiff);
    EXPECT_EQ(image::decode(tiff).size(), QSize(40, 20));
    EXPECT_EQ(image::storedSize(tiff), QSize(40, 20));
    // Orientation 8 is three quarter turns clockwise, so 40 x 20 comes out as 20 x 40.
    const QByteArray turned = test::withExif(tiff, 8, "2001:02:03 04:05:06");
    ASSERT_FALSE(turned.isEmpty());
    const image::LoadedImage up = image::loadData(turned);
    EXPECT_EQ(up.angle, 270);
    EXPECT_EQ(up.image.size(), QSize(20, 40));
    EXPECT_EQ(image::readExif(turned).dateTime.date(), QDate(2001, 2, 3));
}

TEST(ImageFile, ScaledDecodingGivesTheExactSizeAsStored)
{
    QImage big(4000, 3000, QImage::Format_RGB32);
    big.fill(Qt::blue);
    for (int y = 0; y < 1500; ++y)
        for (int x = 0; x < 2000; ++x)
            big.setPixel(x, y, qRgb(255, 0, 0));
    // Orientation 6 is added to show that scaled decoding ignores it: a turned picture would have
    // its red quarter at the top right, and the point checked below would be blue.
    const QByteArray jpeg = test::withExif(encoded(big, "jpeg", 80), 6, {});
    EXPECT_EQ(image::storedSize(jpeg), QSize(4000, 3000)); // not turned
    for (const QSize& size : {QSize(600, 450), QSize(7, 5), QSize(5000, 100)}) {
        const QImage img = image::decodeScaled(jpeg, size);
        ASSERT_EQ(img.size(), size);
        // The red quarter covers half of each side, so the point at a quarter of each side lies
        // inside it however the picture is stretched; for 7 x 5 that is (1, 1).
        EXPECT_TRUE(isRed(img.pixel(size.width() / 4, size.height() / 4)));
    }
    EXPECT_EQ(image::decodeScaled(encoded(marked(), "png"), {80, 10}).size(), QSize(80, 10));
    EXPECT_TRUE(image::decodeScaled(jpeg, {0, 10}).isNull());
    EXPECT_TRUE(image::decodeScaled(QByteArray("nothing"), {10, 10}).isNull());
}

TEST(ImageFile, HostilePicturesGiveNoImageAndNoHugeAllocation)
{
    // Qt's limit holds for the whole process, so it is set first and the claims below are met
    // under the program's own limit.
    image::raiseAllocationLimit();
    EXPECT_EQ(QImageReader::allocationLimit(), image::kImageAllocationLimitMB);
    const QByteArray jpeg = encoded(marked(), "jpeg");
    struct {
        const char* what;
        // At four bytes a pixel, 100000 x 100000 would take 40 GB. The EXIF block claims 0xFFF0
        // bytes in data of 20.
        QByteArray data;
    } cases[] = {
        {"PNG claiming 100000 x 100000", pngClaiming(100000, 100000)},
        {"PNG claiming 0 x 0", pngClaiming(0, 0)},
        {"bitmap claiming 100000 x 100000", bmpClaiming(100000, 100000)},
        {"bitmap claiming a negative width", bmpClaiming(-5, 10)},
        {"JPEG claiming 65000 x 65000", jpegClaiming(65000, 65000)},
        {"JPEG cut after its header", jpeg.left(200)},
        {"JPEG start, then garbage", QByteArray("\xFF\xD8\xFF\xE0garbage", 11)},
        {"TIFF header only", QByteArray("II*\0\x08\0\0\0", 8)},
        {"TIFF with an IFD beyond the end", QByteArray("MM\0*\x7F\xFF\xFF\xF0", 8) + QByteArray(32, '\0')},
        {"EXIF block claiming more than there is",
         QByteArray("\xFF\xD8\xFF\xE1\xFF\xF0" "Exif\0\0II*\0\x08\0\0\0", 20)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(image::decode(c.data).isNull());
        EXPECT_TRUE(image::decodeScaled(c.data, {60, 40}).isNull());
        EXPECT_TRUE(image::loadData(c.data).image.isNull());
        const image::ExifInfo exif = image::readExif(c.data);
        EXPECT_EQ(exif.orientation, 1);
        EXPECT_FALSE(exif.dateTime.isValid());
    }
}
