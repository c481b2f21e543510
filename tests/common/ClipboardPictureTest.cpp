#include "common/utils/ClipboardPicture.h"

#include "support/OpenWatch.h"
#include "support/TempDir.h"
#include "support/TestPictures.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include <gtest/gtest.h>

using namespace kl;

TEST(ClipboardPicture, PicturesCountTextDoesNot)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(Qt::red);
    clipboard->setImage(img);
    EXPECT_TRUE(ClipboardHasPicture());
    EXPECT_FALSE(ClipboardHasPicture(true)); // icon fields never paste
    clipboard->setText(QStringLiteral("text"));
    EXPECT_FALSE(ClipboardHasPicture());

    struct {
        const char* format;
        bool picture;
    } cases[] = {{"image/png", true}, {"image/jpeg", true}, {"image/gif", true}, {"image/bmp", true},
                 {"image/svg+xml", false}, {"text/html", false}, {"text/uri-list", false}};
    for (const auto& c : cases) {
        QMimeData data;
        data.setData(QString::fromLatin1(c.format), QByteArray("x"));
        EXPECT_EQ(MimeHasPicture(&data), c.picture) << c.format;
    }
    EXPECT_FALSE(MimeHasPicture(nullptr));
}

using test::OpenWatch;

// Bytes another program offers under a declared format are read only as that
// format: an SVG that names a private picture, offered as PNG, as SVG or as
// anything else, reads no file and gives no picture; a picture declared as
// another format gives none either.
TEST(ClipboardPicture, OtherProgramsBytesAreReadOnlyAsTheirDeclaredFormatNeverAsSvg)
{
    kl::test::TempDir dir;
    const QString privatePicture = dir.file(QStringLiteral("private.png"));
    QImage secret(8, 8, QImage::Format_RGB32);
    secret.fill(Qt::green);
    ASSERT_TRUE(secret.save(privatePicture, "PNG"));
    const QByteArray svg = "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
                           "width='8' height='8'><image xlink:href='"
        + QFile::encodeName(privatePicture) + "' width='8' height='8'/></svg>";
    const QByteArray png = kl::test::encodedPicture(secret, "png");

    // The watch sees a decoder that follows the SVG's link (what a reader
    // guessing the format from the bytes does).
    {
        OpenWatch watch(privatePicture);
        ASSERT_TRUE(watch.valid());
        EXPECT_FALSE(QImage::fromData(svg).isNull());
        ASSERT_TRUE(watch.opened());
    }

    const struct {
        const char* name;
        std::vector<std::pair<const char*, QByteArray>> offered;
        QSize picture; // the size read, or empty: none
    } cases[] = {
        {"SVG as PNG", {{"image/png", svg}}, {}},
        {"SVG with an XML head as PNG", {{"image/png", "<?xml version='1.0'?>\n" + svg}}, {}},
        {"SVG as SVG", {{"image/svg+xml", svg}}, {}},
        {"SVG as JPEG, BMP and GIF", {{"image/jpeg", svg}, {"image/bmp", "BM" + svg}, {"image/gif", "GIF89a" + svg}}, {}},
        {"SVG as Qt's own image format", {{"application/x-qt-image", svg}}, {}},
        {"SVG as PNG beside an SVG", {{"image/svg+xml", svg}, {"image/png", svg}}, {}},
        {"a PNG as JPEG", {{"image/jpeg", png}}, {}},
        {"SVG as PNG, then a real PNG as GIF", {{"image/png", svg}, {"image/gif", png}}, {}},
        {"a PNG as PNG", {{"image/png", png}}, QSize(8, 8)},
        {"a PNG as BMP beside a PNG as PNG", {{"image/bmp", png}, {"image/png", png}}, QSize(8, 8)},
    };
    QClipboard* clipboard = QGuiApplication::clipboard();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpenWatch watch(privatePicture);
        ASSERT_TRUE(watch.valid());
        auto* data = new QMimeData;
        for (const auto& [format, bytes] : c.offered)
            data->setData(QString::fromLatin1(format), bytes);
        clipboard->setMimeData(data);
        const QImage read = clipboardPicture();
        EXPECT_EQ(read.isNull() ? QSize() : read.size(), c.picture);
        EXPECT_FALSE(watch.opened());
    }
    clipboard->clear();
}
