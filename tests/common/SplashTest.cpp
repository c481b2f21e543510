/*
 * Tests the splash screen, the skins and the about box, with pixel checks on the image the about
 * box shows. They need a running QApplication, because they create windows and change the
 * application's palette. Splash and palette are shared by the whole program, so the tests that
 * alter them hide the splash or put the palette back. The about tests mostly compose a small
 * artificial picture whose transparent areas are known, then probe single points of the result.
 */
#include "common/strings/UIStrings.h"
#include "common/ui/SkinLibrary.h"
#include "common/ui/SplashScreen.h"
#include "common/ui/TfmAbout.h"
#include "common/utils/ResUnit.h"
#include "platform/core/Error.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QStyle>

#include <gtest/gtest.h>

using namespace kl;

namespace {

TEST(SplashTest, PictureFollowsTheSystemLanguage)
{
    // Russian and Ukrainian share one picture; other ids, here 1033, 1031 and 0 for none, get the
    // general one.
    const struct {
        int localeId;
        const char* picture;
    } cases[] = {{1049, ":/splash/KLSplRu.png"}, {1058, ":/splash/KLSplRu.png"}, {1033, ":/splash/KLSpl.png"},
                 {1031, ":/splash/KLSpl.png"}, {0, ":/splash/KLSpl.png"}};
    for (const auto& c : cases) {
        EXPECT_EQ(splashPicture(c.localeId), QLatin1String(c.picture)) << c.localeId;
        // A right path is not enough: a picture missing from the program's resources would load as
        // a null pixmap.
        EXPECT_FALSE(QPixmap(splashPicture(c.localeId)).isNull()) << c.localeId;
    }
}

TEST(SplashTest, ShowsAndHides)
{
    // An ASSERT, since hiding proves nothing if the splash never came up.
    ASSERT_TRUE(ShowSplashScreen());
    EXPECT_TRUE(isSplashShown());
    HideSplashScreen();
    EXPECT_FALSE(isSplashShown());
    HideSplashScreen(); // a second hide is harmless
}

TEST(SplashTest, MissingPictureMeansNoSplash)
{
    // The failure must arrive as a false return value and not as an exception, so both are checked
    // around the same call.
    EXPECT_NO_THROW(EXPECT_FALSE(showSplashPicture(QStringLiteral(":/splash/missing.png"))));
    EXPECT_FALSE(isSplashShown());
}

TEST(SkinTest, EveryStoredNameIsASkinAndCaseDoesNotMatter)
{
    const QStringList names = SkinLibrary::names();
    ASSERT_EQ(names.size(), 7);
    // The order of the list counts: the default skin comes first.
    EXPECT_EQ(names.first(), SkinLibrary::kDefaultSkin);
    EXPECT_TRUE(InitSkinLibrary());
    // Gathers one window colour per skin. Equal colours collapse in a set, so its size matches the
    // number of names only if all of them differ.
    QSet<QRgb> windows;
    for (const QString& n : names) {
        EXPECT_TRUE(SkinLibrary::contains(n.toLower())) << n.toStdString();
        const QPalette p = SkinLibrary::palette(n.toLower());
        EXPECT_EQ(p.color(QPalette::Window), SkinLibrary::palette(n).color(QPalette::Window));
        // Text in the colour of its own background could not be read.
        EXPECT_NE(p.color(QPalette::Text), p.color(QPalette::Base)) << n.toStdString();
        windows.insert(p.color(QPalette::Window).rgb());
    }
    EXPECT_EQ(windows.size(), names.size()); // no two skins look alike
}

TEST(SkinTest, LoadingSetsTheLookAndAnUnknownNameRaises)
{
    // Kept for two uses: to show that a refused name changed nothing, and to put the palette back
    // at the end for the tests that follow.
    const QPalette before = QApplication::palette();
    EXPECT_THROW(LoadSkinFromLibrary(QStringLiteral("UserSkin")), Error);
    EXPECT_EQ(QApplication::palette(), before);

    LoadSkinFromLibrary(QStringLiteral("office2010black"));
    EXPECT_EQ(QApplication::style()->name().toLower(), QStringLiteral("fusion"));
    EXPECT_EQ(QApplication::palette().color(QPalette::Window),
              SkinLibrary::palette(QStringLiteral("OFFICE2010BLACK")).color(QPalette::Window));
    QApplication::setPalette(before);
}

// A picture with known alpha regions: opaque, half transparent, and fully
// transparent squares inside the white panel.
QImage testPicture()
{
    // ARGB32 stores colour and alpha independently, so a pixel with alpha 0 still carries its blue
    // or green. If composing ignored the alpha, that colour or the white panel would show up in
    // the result.
    QImage img(590, 309, QImage::Format_ARGB32);
    img.fill(qRgba(200, 10, 10, 255));
    for (int y = 60; y < 80; ++y)
        for (int x = 100; x < 120; ++x)
            img.setPixel(x, y, qRgba(0, 0, 255, 0)); // transparent, under the white panel
    for (int y = 60; y < 80; ++y)
        for (int x = 125; x < 145; ++x)
            img.setPixel(x, y, qRgba(0, 0, 255, 128));
    // A second transparent square, in the lower left corner, tests transparency away from the
    // points where white is expected.
    for (int y = 280; y < 300; ++y)
        for (int x = 10; x < 30; ++x)
            img.setPixel(x, y, qRgba(0, 255, 0, 0));
    return img;
}

TEST(AboutTest, ImageHasThePicturesSizeAndAlpha)
{
    const QImage out = composeAboutImage(testPicture(), QStringLiteral("1.16.0.0"));
    EXPECT_EQ(out.size(), QSize(590, 309));
    // Premultiplied means each colour value is already scaled by the alpha. Full white at alpha
    // 128 is therefore stored as 255 * 128 / 255 = 128 in every channel.
    EXPECT_EQ(out.format(), QImage::Format_ARGB32_Premultiplied);

    // Transparent in the picture: invisible, though the white panel covers it.
    EXPECT_EQ(out.pixel(110, 70), qRgba(0, 0, 0, 0));
    EXPECT_EQ(out.pixel(20, 290), qRgba(0, 0, 0, 0));
    // Opaque under the panel: white; outside it: the picture.
    EXPECT_EQ(out.pixel(35, 55), qRgba(255, 255, 255, 255));
    // This point and the next pin the panel's lower right corner: 149 is still inside, 150 is not.
    EXPECT_EQ(out.pixel(149, 149), qRgba(255, 255, 255, 255));
    EXPECT_EQ(out.pixel(150, 150), qRgba(200, 10, 10, 255));
    EXPECT_EQ(out.pixel(29, 100), qRgba(200, 10, 10, 255));
    // Half transparent under the panel: white premultiplied by 128/255.
    EXPECT_EQ(out.pixel(130, 70), qRgba(128, 128, 128, 128));
}

TEST(AboutTest, VersionTextIsDrawnInGrayFromItsCell)
{
    const QImage out = composeAboutImage(testPicture(), QStringLiteral("1.16.0.0"));
    // Font and text are rebuilt here as the image is expected to use them, to measure the cell the
    // text should fill.
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(16);
    const QString text = GetUIString(sVersion) + QStringLiteral(": 1.16.0.0");
    const QSize cell = QFontMetrics(font).size(Qt::TextSingleLine, text);
    int gray = 0;
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            const QRgb p = out.pixel(x, y);
            // Picks out the drawn text: white is not below 200, the picture's red is not gray, and
            // half-transparent pixels fail the alpha test. Very light edge pixels of the letters
            // are passed over as well.
            const bool ink = qAlpha(p) == 255 && qRed(p) == qGreen(p) && qGreen(p) == qBlue(p) && qRed(p) < 200;
            if (!ink)
                continue;
            ++gray;
            EXPECT_TRUE(QRect(QPoint(40, 90), cell).contains(x, y)) << x << "," << y;
        }
    // Otherwise an image without any text would pass, having no ink outside the cell.
    EXPECT_GT(gray, 20);
}

TEST(AboutTest, ProgramPictureKeepsItsTransparency)
{
    // Read separately from the resources, as the reference for the box built below without
    // arguments.
    const QImage picture = QImage::fromData(ResourceBytes(QStringLiteral("img")), "PNG")
                               .convertToFormat(QImage::Format_ARGB32);
    TfmAbout box;
    const QImage& out = box.image();
    ASSERT_EQ(out.size(), QSize(590, 309));
    EXPECT_EQ(box.size(), QSize(590, 309));
    // Only alpha is compared, as panel and text change the colours. ASSERT stops at the first
    // difference; the image has 590 * 309 = 182,310 pixels.
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            ASSERT_EQ(qAlpha(out.pixel(x, y)), qAlpha(picture.pixel(x, y))) << x << "," << y;
}

TEST(AboutTest, BoxIsFramelessTranslucentAndClosesOnClick)
{
    TfmAbout box(testPicture(), QStringLiteral("1.16.0.0"));
    EXPECT_EQ(box.objectName(), QStringLiteral("fmAbout"));
    EXPECT_TRUE(box.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(box.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(box.size(), QSize(590, 309));
    box.show();
    // The spy has to be connected before the click, because sendEvent() delivers at once and the
    // signal is over when it returns.
    QSignalSpy accepted(&box, &QDialog::accepted);
    QMouseEvent click(QEvent::MouseButtonPress, QPointF(300, 200), QPointF(300, 200), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&box, &click);
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_FALSE(box.isVisible());
}

} // namespace
