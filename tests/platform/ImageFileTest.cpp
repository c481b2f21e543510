#include "platform/image/ImageFile.h"
#include "support/TempDir.h"
#include "support/TestPictures.h"

#include <QFile>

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

bool isRed(QRgb c) { return qRed(c) > 200 && qBlue(c) < 80; }

} // namespace

TEST(ImageFile, ExifOrientationTurnsThePictureUpright)
{
    // where the red corner ends up for each orientation, as the camera meant it
    struct {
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
    const QByteArray cases[] = {
        jpegWithOrientation(img, 6, 0xFFFFFF00), // IFD offset far outside the block
        jpegWithOrientation(img, 6, 3),          // IFD inside the header
        encoded(img, "jpeg").left(2) + QByteArray("\xFF\xE1\x00\x08" "Exif\0\0", 10) + encoded(img, "jpeg").mid(2),
    };
    for (const QByteArray& data : cases) {
        EXPECT_EQ(image::readExifOrientation(data), 1);
        EXPECT_EQ(image::loadData(data).angle, 0);
    }
    EXPECT_EQ(image::readExifOrientation(encoded(img, "bmp")), 1);
}

TEST(ImageFile, FitSizeKeepsProportionsAndRoundsHalfToEven)
{
    struct {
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
    EXPECT_EQ(image::fitSize({4, 7}, {2, 10}), QSize(2, 4));
}

TEST(ImageFile, JpegIs24BitWithAlphaComposedOverWhite)
{
    QImage argb(8, 8, QImage::Format_ARGB32);
    argb.fill(Qt::transparent);
    argb.setPixel(0, 0, qRgba(0, 0, 0, 255));
    const QByteArray jpeg = image::encodeJpeg(argb, 90);
    ASSERT_FALSE(jpeg.isEmpty());
    EXPECT_EQ(image::detectFormat(jpeg), image::Format::Jpeg);
    const QImage back = image::decode(jpeg);
    ASSERT_EQ(back.size(), QSize(8, 8));
    EXPECT_FALSE(back.hasAlphaChannel());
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
    EXPECT_FALSE(image::saveJpeg(noise, dir.file(QStringLiteral("no/such/folder/a.jpg")), 80));
}

TEST(ImageFile, ScaledAndRotated)
{
    const QImage img = marked();
    const QImage nearest = image::scaled(img, {4, 2}, false);
    EXPECT_EQ(nearest.size(), QSize(4, 2));
    EXPECT_TRUE(isRed(nearest.pixel(0, 0)));
    EXPECT_FALSE(isRed(nearest.pixel(1, 0)));
    EXPECT_TRUE(image::scaled(img, {0, 4}).isNull());
    EXPECT_EQ(image::rotated(img, 45).size(), img.size());
    EXPECT_EQ(image::rotated(img, 270).size(), QSize(20, 40));
}
