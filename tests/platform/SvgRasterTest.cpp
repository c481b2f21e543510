// The chart picture renderer draws only what a chart draws: a drawing with
// anything that could make one tile take unbounded time, read a file or load
// an address is refused before the renderer sees it.
#include "platform/image/RenderDeadline.h"
#include "platform/image/SvgPdf.h"
#include "platform/image/SvgRaster.h"
#include "support/Wait.h"
#include "support/TempDir.h"
#include "support/TestPictures.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

using namespace kl;

namespace {

const char* const kHead = "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\""
                          " width=\"200\" height=\"100\" viewBox=\"0 0 200 100\">";

QByteArray drawing(const QByteArray& inner) { return QByteArray(kHead) + inner + "</svg>"; }

QByteArray pngData(QRgb colour)
{
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(colour);
    return "data:image/png;base64," + test::encodedPicture(img, "PNG").toBase64();
}

QByteArray jpegData(QRgb colour)
{
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(colour);
    return "data:image/jpeg;base64," + test::encodedPicture(img, "JPEG").toBase64();
}

} // namespace

// A card as the chart writer draws it (shadow filter, clipped picture, a
// pattern, a symbol used, styled texts, a link) is drawn.
TEST(SvgRaster, DrawsWhatAChartDraws)
{
    const QByteArray card = drawing(
        "<style type=\"text/css\"><![CDATA[ .cardM { fill: #E0F0FF; stroke:#808080; } "
        "tspan { text-anchor:middle; dominant-baseline: middle; } .lineTree { fill:none; stroke:#000; } ]]></style>"
        "<defs><filter id=\"f3\" x=\"0\" y=\"0\" width=\"200%\" height=\"200%\">"
        "<feOffset result=\"offOut\" in=\"SourceAlpha\" dx=\"3\" dy=\"3\"/>"
        "<feGaussianBlur result=\"blurOut\" in=\"offOut\" stdDeviation=\"10\"/>"
        "<feBlend in=\"SourceGraphic\" in2=\"blurOut\" mode=\"normal\"/></filter>"
        "<pattern id=\"pic\" patternUnits=\"userSpaceOnUse\" width=\"20\" height=\"20\"><image xlink:href=\""
        + pngData(qRgb(0, 200, 0))
        + "\" x=\"0\" y=\"0\" width=\"20\" height=\"20\"/></pattern>"
          "<symbol id=\"rect_M\"><rect width=\"100\" height=\"60\" rx=\"6\" class=\"cardM\"/></symbol></defs>"
          "<g class=\"g_node\" data-card=\"1\" offsetx=\"0\"><use xlink:href=\"#rect_M\" x=\"10\" y=\"10\" filter=\"url(#f3)\"/>"
          "<rect x=\"15\" y=\"15\" width=\"20\" height=\"20\" fill=\"url(#pic)\"/>"
          "<a xlink:href=\"PERS_1\" xlink:title=\"x\"><text class=\"textCard\"><tspan x=\"70\" y=\"40\">Name</tspan></text></a>"
          "</g><path d=\"M 60 70 V 95\" class=\"lineTree\"/>");
    QString error;
    const QImage img = image::drawSvg(card, QSize(200, 100), &error);
    ASSERT_FALSE(img.isNull()) << error.toStdString();
    EXPECT_EQ(img.pixel(25, 25) & 0xFFFFFF, 0x00C800u) << "the pattern's picture";
    EXPECT_EQ(img.pixel(90, 20) & 0xFFFFFF, 0xE0F0FFu) << "the card";
}

// An editor's notes in name spaces of their own and the chart's dashed lines
// (on a long line, as a wide chart has) are drawn.
TEST(SvgRaster, DrawsEditorsNotesAndChartDashes)
{
    const QByteArray svg = drawing(
        "<metadata><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description/></rdf:RDF></metadata>"
        "<sodipodi:namedview xmlns:sodipodi=\"http://sodipodi.sourceforge.net/DTD/sodipodi-0.dtd\" pagecolor=\"#fff\"/>"
        "<style><![CDATA[ .lineTree { fill: none; stroke: #000; stroke-width: 2; stroke-dasharray: 8,8; } ]]></style>"
        "<path d=\"M0 50 H100000\" class=\"lineTree\"/>");
    QString error;
    const QImage img = image::drawSvg(svg, QSize(200, 100), &error);
    ASSERT_FALSE(img.isNull()) << error.toStdString();
    EXPECT_EQ(img.pixel(4, 50) & 0xFFFFFF, 0u) << "a dash";
    EXPECT_EQ(img.pixel(12, 50) & 0xFFFFFF, 0xFFFFFFu) << "a gap";
}

// Each drawing holds one thing a chart never draws; each is refused with a
// reason that names it, and nothing is drawn.
TEST(SvgRaster, RefusesWhatAChartNeverDraws)
{
    QByteArray deep;
    for (int i = 0; i < 300; ++i)
        deep += "<g>";
    for (int i = 0; i < 300; ++i)
        deep += "</g>";
    // Each use draws ten of the level below: 10^9 rectangles at the top.
    QByteArray uses = "<defs><rect id=\"u0\" width=\"1\" height=\"1\"/>";
    for (int level = 1; level <= 9; ++level) {
        uses += "<g id=\"u" + QByteArray::number(level) + "\">";
        for (int i = 0; i < 10; ++i)
            uses += "<use xlink:href=\"#u" + QByteArray::number(level - 1) + "\"/>";
        uses += "</g>";
    }
    uses += "</defs><use xlink:href=\"#u9\"/>";
    struct Case {
        const char* name;
        QByteArray svg;
        const char* named; // what the reason names
    };
    const Case cases[] = {
        {"noise of 100,000 octaves",
         drawing("<filter id=\"n\"><feTurbulence baseFrequency=\"0.9\" numOctaves=\"100000\"/></filter>"
                 "<rect width=\"200\" height=\"100\" filter=\"url(#n)\"/>"),
         "feTurbulence"},
        {"a convolution of a huge kernel",
         drawing("<filter id=\"c\"><feConvolveMatrix order=\"3000\" kernelMatrix=\"1\"/></filter>"
                 "<rect width=\"200\" height=\"100\" filter=\"url(#c)\"/>"),
         "feConvolveMatrix"},
        {"a morphology of a huge radius",
         drawing("<filter id=\"m\"><feMorphology radius=\"100000\"/></filter><rect width=\"9\" height=\"9\" filter=\"url(#m)\"/>"),
         "feMorphology"},
        {"a filter picture from a file",
         drawing("<filter id=\"i\"><feImage xlink:href=\"file:///etc/passwd\"/></filter><rect width=\"9\" height=\"9\" filter=\"url(#i)\"/>"),
         "feImage"},
        {"a blur far wider than a shadow",
         drawing("<filter id=\"b\"><feGaussianBlur stdDeviation=\"1e9\"/></filter><rect width=\"9\" height=\"9\" filter=\"url(#b)\"/>"),
         "blur"},
        {"an effect attribute of its own",
         drawing("<filter id=\"r\" filterRes=\"100000\"><feOffset dx=\"1\"/></filter>"), "filterRes"},
        {"a blur in the style sheet",
         drawing("<style>rect { filter: blur(9999px); }</style><rect width=\"9\" height=\"9\"/>"), "filter"},
        {"a drop shadow in a style attribute",
         drawing("<rect width=\"9\" height=\"9\" style=\"filter:drop-shadow(0 0 999px red)\"/>"), "filter"},
        {"a property spelled with an escape",
         drawing("<style>rect { fil\\74 er: blur(9999px); }</style><rect width=\"9\" height=\"9\"/>"), "escapes"},
        {"a style sheet imported", drawing("<style>@import url(/etc/passwd);</style>"), "imports"},
        {"a style sheet by instruction",
         "<?xml-stylesheet href=\"file:///etc/passwd\"?>" + drawing("<rect width=\"9\" height=\"9\"/>"), "xml-stylesheet"},
        {"a fill from a file", drawing("<rect width=\"9\" height=\"9\" fill=\"url(file:///tmp/x.svg#p)\"/>"), "file:///tmp"},
        {"a mask", drawing("<mask id=\"k\"><rect width=\"9\" height=\"9\"/></mask><rect width=\"9\" height=\"9\" mask=\"url(#k)\"/>"),
         "mask"},
        {"a marker on every point",
         drawing("<path d=\"M0 0 L 1 1 L 2 2\" marker-mid=\"url(#k)\"/>"), "marker-mid"},
        {"foreign content", drawing("<foreignObject width=\"9\" height=\"9\"><div xmlns=\"http://www.w3.org/1999/xhtml\">x</div></foreignObject>"),
         "foreignObject"},
        {"a script", drawing("<script>while (1) {}</script>"), "script"},
        {"a picture as JPEG", drawing("<image xlink:href=\"" + jpegData(qRgb(0, 0, 200)) + "\" width=\"9\" height=\"9\"/>"),
         "data:image/jpeg"},
        {"a picture from a file", drawing("<image xlink:href=\"file:///etc/passwd\" width=\"9\" height=\"9\"/>"), "file:///etc"},
        {"a picture from the web", drawing("<image href=\"http://127.0.0.1:9/x.png\" width=\"9\" height=\"9\"/>"), "http://"},
        {"a use of another file", drawing("<use xlink:href=\"other.svg#a\"/>"), "other.svg"},
        {"a text along another file's path",
         drawing("<text><textPath xlink:href=\"other.svg#p\">x</textPath></text>"), "other.svg"},
        {"groups 300 deep", drawing(deep), "deep"},
        {"uses that draw a billion shapes", drawing(uses), "references that draw"},
        {"uses that loop", drawing("<g id=\"a\"><use xlink:href=\"#b\"/></g><g id=\"b\"><use xlink:href=\"#a\"/></g>"), "loop"},
        // The renderer reads elements by name in any name space, and style
        // text with its CDATA sections and comments folded.
        {"a drawing without SVG's name space",
         "<svg width=\"200\" height=\"100\"><filter id=\"n\"><feTurbulence baseFrequency=\"0.9\" numOctaves=\"100000\"/>"
         "</filter><rect width=\"200\" height=\"100\" filter=\"url(#n)\"/></svg>",
         "root"},
        {"a page holding a drawing",
         "<html xmlns=\"http://www.w3.org/1999/xhtml\">" + drawing("<rect width=\"9\" height=\"9\"/>") + "</html>", "root"},
        {"noise inside a group of no name space",
         drawing("<g xmlns=\"\"><filter id=\"n\"><feTurbulence baseFrequency=\"0.9\" numOctaves=\"100000\"/></filter>"
                 "<rect width=\"200\" height=\"100\" filter=\"url(#n)\"/></g>"),
         "feTurbulence"},
        {"noise of another name space",
         drawing("<filter id=\"n\"><x:feTurbulence xmlns:x=\"urn:x\" baseFrequency=\"0.9\" numOctaves=\"100000\"/></filter>"
                 "<rect width=\"200\" height=\"100\" filter=\"url(#n)\"/>"),
         "feTurbulence"},
        {"a blur split by a CDATA section",
         drawing("<style>rect { fil<![CDATA[ter: blur(]]>100px); }</style><rect width=\"9\" height=\"9\"/>"), "filter"},
        {"a blur split by a comment",
         drawing("<style>rect { fil<!-- -->ter: blur(100px); }</style><rect width=\"9\" height=\"9\"/>"), "filter"},
        {"a blur behind a style comment",
         drawing("<style>rect { filter/* */: blur(100px); }</style><rect width=\"9\" height=\"9\"/>"), "filter"},
        {"a blur after a filter reference",
         drawing("<rect width=\"9\" height=\"9\" style=\"filter: url(#f) blur(100px)\"/>"), "filter"},
        {"a style sheet of no name space",
         drawing("<style xmlns=\"\">rect { filter: blur(100px); }</style><rect width=\"9\" height=\"9\"/>"), "filter"},
        {"a long path dashed every 0.2",
         drawing("<path d=\"M0 50 H10000000\" stroke=\"black\" stroke-dasharray=\"0.1,0.1\"/>"), "dashes"},
        {"a long path dashed by the style sheet",
         drawing("<style>path { stroke-dasharray: 0.1 }</style><path d=\"M0 50 h10000000\" stroke=\"black\"/>"), "dashes"},
        {"a long line dashed through uses",
         drawing("<defs><line id=\"l\" x2=\"100000\" stroke=\"black\"/><g id=\"g\">" + QByteArray("<use xlink:href=\"#l\"/>").repeated(100)
                 + "</g></defs><g style=\"stroke-dasharray:0.2\">" + QByteArray("<use xlink:href=\"#g\"/>").repeated(100) + "</g>"),
         "dashes"},
        {"dashes in a unit of the font",
         drawing("<path d=\"M0 50 H100\" stroke=\"black\" stroke-dasharray=\"0.00001em\"/>"), "dash pattern"},
        {"a path length that shrinks the dashes",
         drawing("<path d=\"M0 50 H100\" stroke=\"black\" stroke-dasharray=\"5\" pathLength=\"1e9\"/>"), "pathLength"},
        {"a filter of a thousand blurs",
         drawing("<filter id=\"b\">" + QByteArray("<feGaussianBlur stdDeviation=\"100\"/>").repeated(1000)
                 + "</filter><rect width=\"200\" height=\"100\" filter=\"url(#b)\"/>"),
         "effects"},
        // Dashes counted along the outlines their patterns reach, however
        // the pattern and the length are spelled.
        {"a long path dashed by its class",
         drawing("<style>.x { stroke-dasharray: 0.2 }</style><path class=\"x\" d=\"M0 50 H10000000\" stroke=\"black\"/>"),
         "dashes"},
        {"a long path dashed by its group's class, the rule after it",
         drawing("<g class=\"a x\"><path d=\"M0 50 H10000000\" stroke=\"black\"/></g><style>.x { stroke-dasharray: 0.2 }</style>"),
         "dashes"},
        {"smooth curves that swing out to a mirrored point",
         drawing("<path d=\"M0 0 Q100000 0 0 1" + QByteArray(" t0 1").repeated(2000) + "\" stroke=\"black\" stroke-dasharray=\"0.2\"/>"),
         "dashes"},
        {"an arc of a huge radius",
         drawing("<path d=\"M0 0 A5000000 5000000 0 1 1 1 0\" stroke=\"black\" stroke-dasharray=\"0.2\"/>"), "dashes"},
        {"a rectangle as wide as a huge view",
         drawing("<svg viewBox=\"0 0 10000000 10\"><rect width=\"100%\" height=\"1\" stroke=\"black\" "
                 "stroke-dasharray=\"0.2\"/></svg>"),
         "dashes"},
        {"a polyline far longer than its points' count",
         drawing("<polyline points=\"0,0 10000000,0 0,1\" stroke=\"black\" stroke-dasharray=\"0.2\"/>"), "dashes"},
        {"dashed text of a huge font",
         drawing("<text y=\"50\" font-size=\"1000000\" stroke=\"black\" stroke-dasharray=\"0.2\">AAAA</text>"), "dashes"},
        {"dashed text grown by relative sizes",
         drawing("<g style=\"font-size:1000%\"><g style=\"font-size:1000%\"><g font-size=\"1000%\">"
                 "<text y=\"50\" stroke=\"black\" style=\"stroke-dasharray:0.2\">AAAAAAAAAA</text></g></g></g>"),
         "dashes"},
        {"a stroke that ignores its transform",
         drawing("<g transform=\"scale(100000)\"><path d=\"M0 0 H100\" stroke=\"black\" stroke-dasharray=\"0.2\" "
                 "vector-effect=\"non-scaling-stroke\"/></g>"),
         "vector-effect"},
        {"a stroke that ignores its transform by style",
         drawing("<style>path { vector-effect: non-scaling-stroke }</style><path d=\"M0 0 H100\"/>"), "vector-effect"},
        {"declared entities",
         "<?xml version=\"1.0\"?><!DOCTYPE svg [<!ENTITY a \"aaaa\">]>" + drawing("<text>&a;</text>"), "entities"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        EXPECT_TRUE(image::drawSvg(c.svg, QSize(200, 100), &error).isNull());
        EXPECT_TRUE(error.contains(QLatin1String(c.named))) << error.toStdString();
    }
}

// A chart far wider than a screen, every line and card frame dashed by its
// class, its lines written in coordinates far from the start and its cards
// drawn through references, passes: only the outlines the patterns reach
// count, at their real lengths.
TEST(SvgRaster, AcceptsAWideChartDashedThroughout)
{
    QByteArray inner = "<style><![CDATA[ .lineTree { fill: none; stroke: #000; stroke-dasharray: 2,2; } "
                       ".cardM { fill: #E0F0FF; stroke: #808080; stroke-dasharray: 1,1; } "
                       ".textCard { font-size: 10pt; } ]]></style>"
                       "<defs><symbol id=\"frame_M\"><rect width=\"200\" height=\"100\" rx=\"6\" class=\"cardM\"/></symbol>"
                       "<g id=\"rect_M\"><use xlink:href=\"#frame_M\"/></g></defs>";
    for (int i = 0; i < 3000; ++i) {
        const QByteArray x = QByteArray::number(i * 260), y = QByteArray::number(40 + (i % 7) * 400);
        inner += "<g class=\"g_node\"><use xlink:href=\"#rect_M\" x=\"" + x + "\" y=\"" + y + "\"/><text class=\"textCard\">"
                 "<tspan x=\"" + x + "\" y=\"" + y + "\">Anna Maria Warner 1801-1877</tspan></text></g>"
                 "<path class=\"lineTree\" d=\"M " + x + " " + y + " V " + QByteArray::number(y.toInt() + 300) + " H "
                 + QByteArray::number(i * 260 + 260) + "\"/>";
    }
    const QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                           "width=\"780000\" height=\"3200\" viewBox=\"0 0 780000 3200\">" + inner + "</svg>";
    QString why;
    EXPECT_TRUE(image::checkDrawing(svg, &why)) << why.toStdString();
    const QImage img = image::drawSvg(svg, QSize(7800, 32), &why);
    EXPECT_FALSE(img.isNull()) << why.toStdString();
}

namespace {

// A drawing the check lets through that still takes a while: a shadow's
// blur over a large picture.
QByteArray slowDrawing()
{
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1000\" height=\"1000\" viewBox=\"0 0 1000 1000\">"
           "<filter id=\"f\"><feGaussianBlur stdDeviation=\"50\"/></filter>"
           "<rect width=\"1000\" height=\"1000\" fill=\"red\" filter=\"url(#f)\"/></svg>";
}

// Sets the renderer's limit for a test and puts it back, after the works
// given up have ended.
struct RenderLimit {
    std::chrono::milliseconds before = image::renderLimit();
    explicit RenderLimit(std::chrono::milliseconds limit) { image::setRenderLimit(limit); }
    ~RenderLimit()
    {
        image::setRenderLimit(before);
        EXPECT_TRUE(QTest::qWaitFor([] { return image::abandonedRenders() == 0; }, test::kWaitMs));
    }
};

} // namespace

// A drawing past the renderer's time limit is given up, as a picture and as
// a PDF page: the call returns with the reason while the drawing still
// runs, the document is not finished as if whole, and drawing goes on once
// the drawings given up end.
TEST(SvgRaster, ADrawingPastItsTimeIsGivenUp)
{
    QString why;
    {
        RenderLimit limit{std::chrono::milliseconds(0)};
        EXPECT_TRUE(image::drawSvg(slowDrawing(), QSize(1000, 1000), &why).isNull());
        EXPECT_TRUE(why.contains(QLatin1String("longer"))) << why.toStdString();

        QBuffer out;
        out.open(QIODevice::WriteOnly);
        image::SvgPdf pdf;
        ASSERT_TRUE(pdf.begin(&out, QSizeF(595, 842), &why)) << why.toStdString();
        const int n = pdf.load(slowDrawing(), &why);
        ASSERT_GE(n, 0) << why.toStdString();
        why.clear();
        EXPECT_FALSE(pdf.draw(n, QByteArray(), QRectF(0, 0, 100, 100), &why));
        EXPECT_TRUE(why.contains(QLatin1String("longer"))) << why.toStdString();
        EXPECT_FALSE(pdf.draw(n, QByteArray(), QRectF(0, 0, 100, 100), &why)) << "the page is the given-up drawing's";
        EXPECT_FALSE(pdf.endPage(&why));
        EXPECT_FALSE(pdf.finish(&why));
    }
    const QImage img = image::drawSvg(drawing("<rect width=\"200\" height=\"100\" fill=\"#00c800\"/>"), QSize(20, 10), &why);
    ASSERT_FALSE(img.isNull()) << why.toStdString();
    EXPECT_EQ(img.pixel(5, 5) & 0xFFFFFF, 0x00C800u);
}

namespace {

// The drawing helpers this process started that still run.
int drawingHelpersRunning()
{
    int n = 0;
    const QString self = QString::number(QCoreApplication::applicationPid());
    for (const QFileInfo& proc : QDir(QStringLiteral("/proc")).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(proc.filePath() + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state parent ..."
        const QString line = QString::fromUtf8(stat.readAll());
        const QStringList after = line.mid(line.lastIndexOf(QLatin1Char(')')) + 2).split(QLatin1Char(' '));
        if (line.contains(QLatin1String("(kl_drawing)")) && after.size() > 1 && after[1] == self && after[0] != QLatin1String("Z"))
            ++n;
    }
    return n;
}

QImage smallDrawing(QString* why)
{
    return image::drawSvg(drawing("<rect width=\"200\" height=\"100\" fill=\"#00c800\"/>"), QSize(50, 50), why);
}

} // namespace

// Drawings of only what a chart draws that would still paint for minutes:
// each is refused before it is drawn, and a small drawing right after each
// is drawn.
TEST(SvgRaster, DrawingsThatWouldPaintForMinutesAreRefused)
{
    const RenderLimit limit{std::chrono::seconds(20)};
    QByteArray blurs16 = "<filter id=\"f\">";
    for (int i = 0; i < 16; ++i)
        blurs16 += "<feGaussianBlur stdDeviation=\"40\"/>";
    blurs16 += "</filter>";
    QByteArray stops = "<linearGradient id=\"g\">";
    for (int i = 0; i < 400000; ++i)
        stops += "<stop offset=\"" + QByteArray::number(i / 400000.0) + "\" stop-color=\"#" + (i % 2 ? "fff" : "000") + "\"/>";
    stops += "</linearGradient>";
    const QByteArray text = "<text x=\"0\" y=\"100\" font-size=\"1500\">" + QByteArray("W").repeated(15000) + "</text>";
    struct Case {
        const char* name;
        QByteArray svg;
        const char* named; // what the reason names
    };
    const Case cases[] = {
        {"3,000 rectangles with 16 blurs each",
         drawing(blurs16 + QByteArray("<rect width=\"200\" height=\"100\" filter=\"url(#f)\"/>").repeated(3000)), "filter"},
        {"a pattern of 100 blurred rectangles filling 300",
         drawing("<filter id=\"b\"><feGaussianBlur stdDeviation=\"40\"/></filter>"
                 "<pattern id=\"p\" patternUnits=\"userSpaceOnUse\" width=\"200\" height=\"100\">"
                 + QByteArray("<rect width=\"200\" height=\"100\" fill=\"red\" filter=\"url(#b)\"/>").repeated(100) + "</pattern>"
                 + QByteArray("<rect width=\"200\" height=\"100\" fill=\"url(#p)\"/>").repeated(300)),
         "filter"},
        {"15,000 glyphs of 1,500 pixels", drawing(text), "glyphs"},
        {"15,000 glyphs grown by a transform",
         drawing("<g transform=\"matrix(30 0 0 30 0 0)\"><text y=\"3\" font-size=\"50\">" + QByteArray("W").repeated(15000)
                 + "</text></g>"),
         "glyphs"},
        {"a 300,000-segment path stroked 3,000 wide",
         drawing("<path d=\"M0 0" + QByteArray(" L200 100 L0 0").repeated(150000) + "\" fill=\"none\" stroke=\"black\" "
                 "stroke-width=\"3000\"/>"),
         "stroked"},
        {"a path stroked wide by its class",
         drawing("<style>.w { stroke-width: 3000px }</style><path class=\"w\" d=\"M0 0" + QByteArray(" L200 100 L0 0").repeated(150000)
                 + "\" fill=\"none\" stroke=\"black\"/>"),
         "stroked"},
        {"a gradient of 400,000 stops", drawing(stops + "<rect width=\"200\" height=\"100\" fill=\"url(#g)\"/>"), "stops"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString why;
        EXPECT_FALSE(image::checkDrawing(c.svg, &why));
        EXPECT_TRUE(why.contains(QLatin1String(c.named))) << why.toStdString();
        EXPECT_TRUE(image::drawSvg(c.svg, QSize(200, 100), &why).isNull());
        const QImage after = smallDrawing(&why);
        ASSERT_FALSE(after.isNull()) << why.toStdString();
        EXPECT_EQ(after.pixel(25, 25) & 0xFFFFFF, 0x00C800u);
    }
}

// A drawing given up at its deadline stops there: however many are given
// up, none still runs (only helpers that wait for the next drawing do) and
// the next drawing is drawn at once.
TEST(SvgRaster, ADrawingGivenUpStopsAndKeepsNothingWaiting)
{
    QByteArray slow = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"2000\" height=\"2000\" viewBox=\"0 0 2000 2000\">"
                      "<filter id=\"f\"><feGaussianBlur stdDeviation=\"50\"/></filter>";
    slow += QByteArray("<rect width=\"2000\" height=\"2000\" fill=\"red\" filter=\"url(#f)\"/>").repeated(100) + "</svg>";
    QString why;
    ASSERT_TRUE(image::checkDrawing(slow, &why)) << why.toStdString();
    {
        const RenderLimit limit{std::chrono::milliseconds(0)};
        for (int i = 0; i < 2 * image::kMaxAbandonedRenders + 1; ++i) {
            EXPECT_TRUE(image::drawSvg(slow, QSize(2000, 2000), &why).isNull());
            EXPECT_TRUE(why.contains(QLatin1String("longer"))) << why.toStdString();
            // Only the helpers kept for the next drawings run.
            EXPECT_EQ(drawingHelpersRunning(), image::idleDrawingHelpers());
        }
        image::setRenderLimit(limit.before);
        const QImage after = smallDrawing(&why);
        ASSERT_FALSE(after.isNull()) << why.toStdString();
        EXPECT_EQ(after.pixel(25, 25) & 0xFFFFFF, 0x00C800u);
    }
}

// Several elements of two drawings drawn on one page in one call land in
// the order given, each over the ones before; a drawing not loaded draws
// nothing and says why.
TEST(SvgPdf, LayersOfSeveralDrawingsDrawInTheirOrder)
{
    const test::TempDir dir;
    const QString file = dir.file(QStringLiteral("layers.pdf"));
    QString why;
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        image::SvgPdf pdf;
        ASSERT_TRUE(pdf.begin(&out, QSizeF(200, 100), &why)) << why.toStdString();
        const int a = pdf.load(drawing("<rect id=\"red\" width=\"120\" height=\"100\" fill=\"#c80000\"/>"
                                       "<rect id=\"blue\" x=\"120\" width=\"80\" height=\"100\" fill=\"#0000c8\"/>"),
                               &why);
        const int b = pdf.load(drawing("<rect id=\"green\" x=\"60\" width=\"100\" height=\"100\" fill=\"#00c800\"/>"), &why);
        ASSERT_GE(a, 0) << why.toStdString();
        ASSERT_GE(b, 0) << why.toStdString();
        EXPECT_FALSE(pdf.drawLayers({{a, "red"}, {b + 1, "green"}}, QRectF(0, 0, 200, 100), &why));
        EXPECT_FALSE(why.isEmpty());
        ASSERT_TRUE(pdf.drawLayers({{a, "red"}, {b, "green"}, {a, "blue"}}, QRectF(0, 0, 200, 100), &why)) << why.toStdString();
        ASSERT_TRUE(pdf.endPage(&why)) << why.toStdString();
        ASSERT_TRUE(pdf.finish(&why)) << why.toStdString();
    }
    QProcess p;
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"), QStringLiteral("-singlefile"),
                                         file, dir.file(QStringLiteral("page"))});
    ASSERT_TRUE(p.waitForFinished(120000));
    const QImage page(dir.file(QStringLiteral("page.png")));
    ASSERT_EQ(page.size(), QSize(200, 100));
    const struct {
        int x;
        QRgb colour;
    } cases[] = {{30, 0xC80000}, {90, 0x00C800}, {140, 0x0000C8}, {180, 0x0000C8}};
    for (const auto& c : cases)
        EXPECT_EQ(page.pixel(c.x, 50) & 0xFFFFFF, c.colour) << "x " << c.x;
}
