// The cards' pictures taken apart from the rest of their drawing, as the
// chart's PDF draws them from one drawing for the whole file: every card's
// pictures land where the card has them, clipped as the card clips them,
// while what places them is no larger than it needs to be (the renderer
// holds every element of that drawing while the whole PDF is written).
#include "charts/export/PartPictures.h"
#include "platform/image/SvgRaster.h"
#include "support/TestPictures.h"

#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>

using kl::charts::PartPictures;

namespace {

QString pngData(QRgb colour)
{
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(colour);
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(kl::test::encodedPicture(img, "PNG").toBase64());
}

QByteArray drawing(const QString& inner)
{
    return (QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\""
                           " width=\"300\" height=\"100\" viewBox=\"0 0 300 100\">")
            + inner + QStringLiteral("</svg>"))
        .toUtf8();
}

QImage drawn(const QByteArray& svg)
{
    QString why;
    const QImage img = kl::image::drawSvg(svg, QSize(300, 100), &why);
    EXPECT_FALSE(img.isNull()) << why.toStdString();
    return img.convertToFormat(QImage::Format_ARGB32);
}

int count(const QString& text, const QString& pattern) { return static_cast<int>(text.count(QRegularExpression(pattern))); }

} // namespace

// Each case's parts drawn whole and drawn apart (what is not a picture, then
// the definitions and each part's pictures) give the same pixels; the clips
// alike are defined once, those that differ (in shape or in the rule their
// group hands down) each their own, and a card's pictures take no more
// elements than they need.
TEST(PartPictures, PicturesDrawnWhereAndAsTheCardsDrawThem)
{
    const QString red = pngData(0xFFC80000), blue = pngData(0xFF0000C8);
    // A stock card: its clip beside its picture, its text box holding no picture.
    const auto stock = [&](int x, const char* clip, const QString& href, const char* group = "") {
        return QStringLiteral("<g class=\"node\" id=\"N%1\"%2 transform=\"translate(%1 10)\"><clipPath id=\"c%1\">%3</clipPath>"
                              "<image x=\"0\" y=\"0\" width=\"40\" height=\"40\" preserveAspectRatio=\"none\" xlink:href=\"%4\""
                              " transform=\"translate(2,3)\" clip-path=\"url(#c%1)\"/>"
                              "<svg x=\"45\" y=\"0\" width=\"20\" height=\"20\" viewBox=\"0 0 20 20\"><text x=\"2\" y=\"10\">A</text></svg></g>")
            .arg(x)
            .arg(QLatin1String(group), QLatin1String(clip), href);
    };
    const char* square = "<rect width=\"30\" height=\"20\"/>";
    const char* narrow = "<rect width=\"10\" height=\"35\"/>";
    // Two squares, one within the other: a hole under the even-odd rule.
    const char* ring = "<path d=\"M0 0 H40 V40 H0 Z M10 10 H30 V30 H10 Z\"/>";
    // A photo card: its clip in definitions after the picture, inside the group that moves it.
    const auto photo = [&](int x, const QString& href) {
        return QStringLiteral("<g class=\"node\" id=\"N%1\" transform=\"translate(%1 5)\"><g transform=\"translate(30,10)\">"
                              "<image x=\"0\" y=\"0\" width=\"50\" height=\"50\" preserveAspectRatio=\"none\" xlink:href=\"%2\""
                              " clip-path=\"url(#p%1)\"/><defs>\n <clipPath id=\"p%1\"> <rect id=\"_S_\" x=\"5\" y=\"0\" ry=\"0\""
                              " width=\"30\" height=\"40\"/> </clipPath>\n</defs></g><rect width=\"80\" height=\"80\" fill=\"none\"/></g>")
            .arg(x)
            .arg(href);
    };
    struct Case {
        const char* name;
        QStringList parts;
        int clips;       // clips among the definitions
        int tagsPerPart; // the most tags one part's pictures take; 0: not told
    } cases[] = {
        {"stock cards alike share one clip", {stock(10, square, red), stock(110, square, blue), stock(210, square, red)}, 1, 2},
        {"clips of other shapes stay apart", {stock(10, square, red), stock(110, narrow, red)}, 2, 2},
        {"a rule handed down keeps its clip apart", {stock(10, ring, red, " clip-rule=\"evenodd\""), stock(110, ring, red)}, 2, 2},
        {"photos clipped from their cards' definitions share one clip", {photo(20, blue), photo(150, red)}, 1, 3},
        {"a clip defined in a group that draws nothing else",
         {QStringLiteral("<g id=\"N1\"><g><defs><clipPath id=\"k\"><circle cx=\"40\" cy=\"40\" r=\"25\"/></clipPath></defs>"
                         "<text>none</text></g><g transform=\"translate(10 5)\"><image width=\"80\" height=\"80\""
                         " preserveAspectRatio=\"none\" xlink:href=\"%1\" clip-path=\"url('#k')\"/></g></g>")
              .arg(red)},
         1,
         0},
        {"pictures in a nested drawing and a link, beside other definitions kept whole",
         {QStringLiteral("<g id=\"N1\"><svg x=\"100\" y=\"10\" width=\"60\" height=\"60\" viewBox=\"0 0 30 30\"><a href=\"#x\">"
                         "<image x=\"5\" y=\"5\" width=\"20\" height=\"20\" xlink:href=\"%1\" clip-path=\"url(#m)\"/></a>"
                         "<defs><clipPath id=\"m\"><rect width=\"15\" height=\"30\"/></clipPath><linearGradient id=\"g\"/></defs>"
                         "</svg><image x=\"200\" y=\"20\" width=\"30\" height=\"30\" xlink:href=\"%2\"/></g>")
              .arg(blue, red)},
         0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PartPictures pictures;
        QString placed;
        for (int i = 0; i < c.parts.size(); ++i) {
            const QString own = pictures.picturesOf(c.parts[i], QStringLiteral("P%1").arg(i));
            ASSERT_FALSE(own.isEmpty());
            EXPECT_EQ(count(own, QStringLiteral("\\sid=\"P%1\"").arg(i)), 1) << own.toStdString();
            if (c.tagsPerPart > 0) {
                EXPECT_LE(count(own, QStringLiteral("<[A-Za-z]")), c.tagsPerPart) << own.toStdString();
            }
            placed += own;
        }
        EXPECT_EQ(count(pictures.definitions(), QStringLiteral("<clipPath\\b")), c.clips) << pictures.definitions().toStdString();
        QString bare;
        for (const QString& part : c.parts)
            bare += PartPictures::withoutPictures(part);
        const QImage whole = drawn(drawing(c.parts.join(QString())));
        const QImage apart = drawn(drawing(bare + QStringLiteral("<defs>") + pictures.definitions() + QStringLiteral("</defs>") + placed));
        ASSERT_EQ(whole.size(), apart.size());
        int differ = 0;
        for (int y = 0; y < whole.height(); ++y)
            for (int x = 0; x < whole.width(); ++x)
                differ += whole.pixel(x, y) != apart.pixel(x, y);
        EXPECT_EQ(differ, 0) << placed.toStdString() << "\n" << pictures.definitions().toStdString();
        EXPECT_NE(whole, drawn(drawing(bare))) << "the pictures are drawn";
    }
}

// Several names of one picture (photos of several persons saved as the same
// file) share one definition; pictures that differ, or one shown at another
// size, each have their own. A part without pictures places none.
TEST(PartPictures, OneDefinitionPerPictureAndSize)
{
    const QHash<QString, QString> same{{QStringLiteral("a.jpg"), QStringLiteral("one")},
                                       {QStringLiteral("b.jpg"), QStringLiteral("one")},
                                       {QStringLiteral("c.jpg"), QStringLiteral("two")}};
    const auto part = [](const char* href, int width) {
        return QStringLiteral("<g><image width=\"%1\" height=\"80\" xlink:href=\"%2\"/></g>").arg(width).arg(QLatin1String(href));
    };
    const struct {
        const char* name;
        QStringList parts;
        int definitions;
    } cases[] = {
        {"two names of one picture", {part("a.jpg", 60), part("b.jpg", 60)}, 1},
        {"two pictures", {part("a.jpg", 60), part("c.jpg", 60)}, 2},
        {"one picture at two sizes", {part("a.jpg", 60), part("b.jpg", 50)}, 2},
        {"pictures nobody can tell apart by more than their names", {part("a.jpg", 60), part("d.jpg", 60), part("e.jpg", 60)}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PartPictures pictures([&same](const QString& href) { return same.value(href); });
        for (int i = 0; i < c.parts.size(); ++i)
            EXPECT_FALSE(pictures.picturesOf(c.parts[i], QStringLiteral("P%1").arg(i)).isEmpty());
        EXPECT_EQ(count(pictures.definitions(), QStringLiteral("<image\\b")), c.definitions) << pictures.definitions().toStdString();
    }
    PartPictures pictures;
    EXPECT_TRUE(
        pictures.picturesOf(QStringLiteral("<g id=\"x\"><rect width=\"5\" height=\"5\"/><g></g></g>"), QStringLiteral("P")).isEmpty());
}
