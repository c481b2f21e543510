// Chart pictures of any size: the strip writer of the three formats, the
// factor rules of the formats' limits, and a chart of a thousand cards drawn
// through the chart window: memory held to one strip, the view left as it
// was, a JPEG past its side limit asked about first.
#include "ChartFixture.h"
#include "support/AsTheProgram.h"
#include "ChartPageEval.h"

#include "charts/export/ChartExport.h"
#include "charts/export/ChartPicture.h"
#include "charts/export/DrawingRaster.h"
#include "charts/export/PageGrabber.h"
#include "charts/export/PictureFile.h"
#include "charts/window/ChartPage.h"
#include "charts/window/TfmTree.h"
#include "common/MainState.h"
#include "common/strings/UIStrings.h"
#include "common/utils/OutputFolder.h"
#include "database/TdmMain.h"
#include "platform/settings/Registry.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/TaskDialog.h"
#include "support/ScopedEnv.h"
#include "support/web/WebStandIn.h"
#include "support/Wait.h"
#include "sync/ProcessMemory.h"

#include <QApplication>
#include <QBuffer>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

using namespace kl;
using namespace kl::charts;

namespace kl::test {

namespace {

// Bands of colour with a diagonal line: every row and column differs.
QImage pattern(QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            img.setPixel(x, y, qRgb((x * 7) % 256, (y * 5) % 256, x == y ? 0 : 200));
    return img;
}

} // namespace

// Each format written in strips reads back as the picture it was given
// (JPEG within its loss); odd widths test the BMP's row padding.
TEST(ChartPictureFile, StripsReadBackAsOnePicture)
{
    TempDir dir;
    const QSize size(301, 257);
    const QImage whole = pattern(size);
    struct Case {
        int kind;
        const char* name;
        int tolerance;
    };
    const Case cases[] = {{3, "a.jpg", 24}, {4, "a.png", 0}, {5, "a.bmp", 0}};
    for (const Case& c : cases) {
        const QString file = dir.path() + QLatin1Char('/') + QLatin1String(c.name);
        PictureFile out;
        QString error;
        ASSERT_TRUE(out.open(file, c.kind, size, &error)) << c.name << error.toStdString();
        for (int y = 0; y < size.height(); y += 64)
            ASSERT_TRUE(out.write(whole.copy(0, y, size.width(), std::min(64, size.height() - y)), &error)) << c.name;
        EXPECT_FALSE(QFile::exists(file)) << "nothing at the name before the end";
        ASSERT_TRUE(out.commit(&error)) << c.name << error.toStdString();
        const QImage back = QImage(file).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(back.size(), size) << c.name;
        int worst = 0;
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                const QRgb a = whole.pixel(x, y), b = back.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                  std::abs(qBlue(a) - qBlue(b))});
            }
        EXPECT_LE(worst, c.tolerance) << c.name;
    }
}

// A picture that cannot be finished leaves no file and says why.
TEST(ChartPictureFile, FailuresLeaveNoFile)
{
    TempDir dir;
    const QString file = dir.path() + QStringLiteral("/b.png");
    QString error;
    {
        PictureFile out;
        EXPECT_FALSE(out.open(dir.path() + QStringLiteral("/b.jpg"), 3, QSize(65501, 10), &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(out.open(dir.path() + QStringLiteral("/none/b.png"), 4, QSize(10, 10), &error));
    }
    {
        PictureFile out;
        ASSERT_TRUE(out.open(file, 4, QSize(20, 10), &error));
        EXPECT_FALSE(out.write(pattern(QSize(19, 5)), &error)) << "rows narrower than the picture";
        error.clear();
        ASSERT_TRUE(out.open(file, 4, QSize(20, 10), &error));
        ASSERT_TRUE(out.write(pattern(QSize(20, 5)), &error));
        EXPECT_FALSE(out.write(pattern(QSize(20, 6)), &error)) << "more rows than the picture";
        error.clear();
        EXPECT_FALSE(out.commit(&error)) << "half a picture";
        EXPECT_FALSE(error.isEmpty());
    }
    {
        PictureFile out;
        ASSERT_TRUE(out.open(file, 5, QSize(20, 10), &error));
        ASSERT_TRUE(out.write(pattern(QSize(20, 4)), &error));
    }
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty()) << "no temporary file is left either";
}

// The factors of the formats' limits: JPEG 65,535 px a side, BMP a file
// under 4 GiB, PNG any size; a JPEG or PNG wider than 10,000 px at 1.
TEST(ChartPictureFile, FactorsHeldToTheFormatsLimits)
{
    struct Case {
        double factor;
        QSize drawn;
        int kind;
        double wanted, fitting;
    };
    const Case cases[] = {
        {1, QSize(100000, 1300), 3, 1, 0.655},   {1, QSize(100000, 1300), 4, 1, 1},
        {3, QSize(1000, 800), 3, 3, 3},           {3, QSize(10001, 800), 3, 1, 1},
        {3, QSize(10001, 800), 5, 3, 3},          {10, QSize(20000, 20000), 5, 10, 1.8257},
        {1, QSize(8523237, 1200), 3, 1, 0.0076}, {1, QSize(8523237, 1200), 4, 1, 1},
    };
    for (const Case& c : cases) {
        const double wanted = wantedFactor(c.factor, c.drawn, c.kind);
        EXPECT_EQ(wanted, c.wanted) << c.kind << ' ' << c.drawn.width();
        const double f = fittingFactor(wanted, c.drawn.width(), c.drawn.height(), c.kind);
        EXPECT_NEAR(f, c.fitting, 0.0001) << c.kind << ' ' << c.drawn.width();
        const QSize picture(qRound(c.drawn.width() * f), qRound(c.drawn.height() * f));
        EXPECT_TRUE(PictureFile::fits(c.kind, picture)) << c.kind << ' ' << c.drawn.width();
        EXPECT_EQ(exportFactor(c.factor, c.drawn, c.kind), f);
    }
    EXPECT_FALSE(PictureFile::fits(3, QSize(65501, 1)));
    EXPECT_TRUE(PictureFile::fits(3, QSize(65500, 65500)));
    EXPECT_FALSE(PictureFile::fits(5, QSize(40000, 40000)));
    // A strip of any width stays within its memory.
    for (int width : {1, 1000, 65535, 800000, 10000000})
        EXPECT_LE(qint64(pictureStripRows(width)) * width * 4, std::max<qint64>(kPictureStripBytes, 4LL * width)) << width;
}

// A drawing in the chart page's shape, wider than many blocks of the small
// tile the tests set: a background and a row across everything, cards (one
// across a block's edge), their texts in nested drawings, a connector and a
// slanted line across every block.
QString wideDrawing()
{
    QString parts;
    for (int i = 0; i < 12; ++i) {
        const int x = 40 + i * 245;
        parts += QStringLiteral("<g class=\"g_node\" transform=\"translate(20 10)\">"
                                "<rect x=\"%1\" y=\"40\" width=\"234\" height=\"80\" rx=\"6\" fill=\"#E0F0FF\" stroke=\"#808080\"/>"
                                "<svg x=\"%1\" y=\"40\" width=\"234\" height=\"80\" viewBox=\"%1 40 234 80\">"
                                "<text font-size=\"14\" fill=\"#000\"><tspan x=\"%2\" y=\"70\" text-anchor=\"middle\">Card number %3</tspan>"
                                "</text></svg></g>\n")
                     .arg(x)
                     .arg(x + 117)
                     .arg(i);
    }
    parts += QStringLiteral("<g class=\"g_node\"><rect x=\"400\" y=\"170\" width=\"234\" height=\"80\" fill=\"#FFD7E1\"/>"
                            "<text x=\"517\" y=\"215\" font-size=\"16\" text-anchor=\"middle\">Across the edge</text></g>\n"
                            "<rect x=\"0\" y=\"150\" width=\"3000\" height=\"10\" fill=\"#c0e0c0\"/>\n"
                            "<path d=\"M 50 280 H 2950 V 290\" stroke=\"#000\" stroke-width=\"2\" fill=\"none\"/>\n"
                            "<path d=\"M 0 135 L 3000 165\" stroke=\"#a00000\" stroke-width=\"3\"/>\n"
                            "<circle cx=\"1536\" cy=\"280\" r=\"6\" fill=\"#808080\"/>\n");
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"3000\" height=\"300\" viewBox=\"0 0 3000 300\" id=\"svg2\">\n"
                          "<style>text { font-family: sans-serif; }</style>\n"
                          "<rect x=\"0\" y=\"0\" width=\"3000\" height=\"300\" fill=\"#f8f8f0\"/>\n"
                          "<g id=\"areaRect\" transform=\"translate(0,0)\">\n")
        + parts + QStringLiteral("</g>\n</svg>\n");
}

// Draws `svg` through the picture writer into `file`; the progress seen.
bool writeWide(const QString& svg, const QString& folder, double factor, int kind, const QString& file, QString* error,
               const std::function<bool(int, int)>& progress = {})
{
    DrawingRaster raster;
    if (!raster.load(svg, folder, error))
        return false;
    return writeChartPicture(raster, factor, kind, file, progress, error);
}

class ChartPictureCut : public ::testing::Test {
public:
    void SetUp() override { PageGrabber::setTileSide(256); }
    void TearDown() override
    {
        PageGrabber::setTileSide(0);
        DrawingRaster::setWholeDrawing(false);
    }
};

// The picture drawn in blocks from the parts near each block is the picture
// drawn from the whole drawing, and the one drawn in a single tile, within
// the browser's smoothing: no card lost, no seam at the blocks' edges.
TEST_F(ChartPictureCut, BlocksOfPartsMakeTheWholePicture)
{
    TempDir dir;
    const QString svg = wideDrawing();
    const double factor = 2;
    QString error;
    std::vector<std::pair<int, int>> steps;
    ASSERT_TRUE(writeWide(svg, dir.path(), factor, 4, dir.file(QStringLiteral("cut.png")), &error,
                          [&](int done, int total) {
                              steps.emplace_back(done, total);
                              return true;
                          }))
        << error.toStdString();
    DrawingRaster::setWholeDrawing(true);
    ASSERT_TRUE(writeWide(svg, dir.path(), factor, 4, dir.file(QStringLiteral("whole.png")), &error)) << error.toStdString();
    PageGrabber::setTileSide(0);
    QImage single;
    {
        DrawingRaster raster;
        ASSERT_TRUE(raster.load(svg, dir.path(), &error));
        single = raster.drawPixels(QRect(QPoint(0, 0), raster.pictureSize(factor)), factor, &error);
    }
    const QImage cut = QImage(dir.file(QStringLiteral("cut.png"))).convertToFormat(QImage::Format_RGB32);
    const QImage whole = QImage(dir.file(QStringLiteral("whole.png"))).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(cut.size(), QSize(6000, 600));
    ASSERT_EQ(whole.size(), cut.size());
    ASSERT_EQ(single.size(), cut.size()) << error.toStdString();
    const QString shots = binDir() + QStringLiteral("../screenshots");
    QDir().mkpath(shots);
    EXPECT_TRUE(cut.save(QDir(shots).filePath(QStringLiteral("chart-picture-blocks.png"))));

    // The browser's raster tiles are not drawn bit for bit alike from run to
    // run (a tile may come from a raster a frame older), so pictures are
    // compared within its smoothing: a lost part differs by far more.
    const qint64 pixels = qint64(cut.width()) * cut.height();
    const auto offPixels = [&](const QImage& other, int tolerance, qint64* atEdges) {
        qint64 off = 0;
        for (int y = 0; y < cut.height(); ++y)
            for (int x = 0; x < cut.width(); ++x)
                if (std::abs(qGray(cut.pixel(x, y)) - qGray(other.pixel(x, y))) > tolerance) {
                    ++off;
                    if (atEdges && (x % 256 == 0 || x % 256 == 255))
                        ++*atEdges;
                }
        return off;
    };
    // Against the whole drawing drawn in the same blocks: nothing beyond a
    // raster's tremor.
    EXPECT_LT(offPixels(whole, 48, nullptr) * 10000, pixels);
    EXPECT_LT(offPixels(whole, 0, nullptr) * 1000, pixels);
    // Against the single tile: nothing differs beyond smoothing, at a
    // block's edge least of all.
    qint64 atEdges = 0;
    EXPECT_LT(offPixels(single, 48, &atEdges) * 1000, pixels);
    EXPECT_EQ(atEdges, 0);
    // Every card drawn, the one across an edge whole on both sides.
    for (int i = 0; i < 12; ++i) {
        const QPoint inCard((60 + i * 245 + 10) * 2, 60 * 2);
        EXPECT_EQ(cut.pixel(inCard) & 0xFFFFFF, 0xE0F0FFu) << i;
    }
    for (int x : {410, 500, 511, 512, 513, 620})
        EXPECT_EQ(cut.pixel(x * 2, 175 * 2) & 0xFFFFFF, 0xFFD7E1u) << x;
    int dark = 0;
    for (int x = 400 * 2; x < 634 * 2; ++x)
        for (int y = 200 * 2; y < 230 * 2; ++y)
            dark += qGray(cut.pixel(x, y)) < 90;
    EXPECT_GT(dark, 100) << "the text across the edge";
    // The connector from end to end, in every block.
    for (int x = 60; x < 2940; x += 128)
        EXPECT_LT(qGray(cut.pixel(x * 2, 280 * 2)), 90) << x;
    // The progress rose to its total.
    ASSERT_FALSE(steps.empty());
    EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));
    EXPECT_EQ(steps.back(), std::make_pair(600, 600));
}

// Each format through the blocks reads back as the PNG does (JPEG within its loss).
TEST_F(ChartPictureCut, EveryFormatFromTheBlocks)
{
    TempDir dir;
    const QString svg = wideDrawing();
    QString error;
    ASSERT_TRUE(writeWide(svg, dir.path(), 1, 4, dir.file(QStringLiteral("a.png")), &error)) << error.toStdString();
    const QImage png = QImage(dir.file(QStringLiteral("a.png"))).convertToFormat(QImage::Format_RGB32);
    struct Case {
        int kind;
        const char* name;
        int tolerance;
    };
    for (const Case& c : {Case{5, "a.bmp", 0}, Case{3, "a.jpg", 24}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeWide(svg, dir.path(), 1, c.kind, dir.file(QLatin1String(c.name)), &error)) << error.toStdString();
        const QImage back = QImage(dir.file(QLatin1String(c.name))).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(back.size(), png.size());
        qint64 off = 0;
        for (int y = 0; y < png.height(); ++y)
            for (int x = 0; x < png.width(); ++x)
                off += std::abs(qGray(png.pixel(x, y)) - qGray(back.pixel(x, y))) > c.tolerance;
        EXPECT_LT(off * 200, qint64(png.width()) * png.height());
    }
}

// A stop asked for half-way, blocks damaged before they are put together,
// and a temporary folder that cannot be made: no file at the name, no
// temporary left, a reason for each failure and none for the stop.
TEST_F(ChartPictureCut, StopsAndFailuresLeaveNothing)
{
    TempDir out, temporaries;
    const test::ScopedEnv tmp({{"TMPDIR", QFile::encodeName(temporaries.path())}});
    const QString svg = wideDrawing();
    const QString file = out.file(QStringLiteral("c.png"));
    const auto blockFiles = [&] {
        QStringList found;
        QDirIterator it(temporaries.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            found << it.next();
        return found;
    };
    struct Case {
        const char* name;
        std::function<bool(int, int)> progress;
        bool reason;
    };
    bool damaged = false;
    const Case cases[] = {
        {"stopped while drawing", [](int done, int total) { return done < total / 3; }, false},
        {"stopped while putting together", [](int done, int total) { return done < total * 12 / 13 + 5; }, false},
        // Before the last block is drawn, the others are cut after their headers.
        {"blocks cut short",
         [&](int done, int total) {
             if (done >= total * 11 / 13 && !damaged)
                 for (const QString& f : blockFiles())
                     damaged = QFile::resize(f, 100) || damaged;
             return true;
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString error = QStringLiteral("unset");
        EXPECT_FALSE(writeWide(svg, out.path(), 1, 4, file, &error, c.progress));
        EXPECT_EQ(error.isEmpty(), !c.reason) << error.toStdString();
        EXPECT_FALSE(QFile::exists(file));
        EXPECT_TRUE(QDir(out.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty());
        EXPECT_TRUE(QDir(temporaries.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    }
    EXPECT_TRUE(damaged);
    // The file's folder taken away while the blocks are put together: the
    // file cannot be ended.
    const QString folder = out.file(QStringLiteral("sub"));
    ASSERT_TRUE(QDir().mkpath(folder));
    QString error;
    EXPECT_FALSE(writeWide(svg, out.path(), 1, 4, folder + QStringLiteral("/c.png"), &error, [&](int done, int total) {
        if (done > total * 12 / 13)
            QDir(folder).removeRecursively();
        return true;
    }));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/c.png")));
    EXPECT_TRUE(QDir(temporaries.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

// Cards as the chart page writes them: texts whose middle stands on their
// line, bold and italic lines, a clipped picture, a nested drawing, dashed
// and plain connectors.
QString cardsDrawing()
{
    QString parts;
    const char* const names[] = {"Warner", "Gibbs", "Curtis", "Garner"};
    for (int i = 0; i < 4; ++i) {
        const int x = 20 + i * 250;
        parts += QStringLiteral("<g class=\"g_node\" transform=\"translate(%1 30)\">"
                                "<rect x=\"0\" y=\"0\" width=\"234\" height=\"82\" rx=\"6\" class=\"%2\"/>"
                                "<g clip-path=\"url(#clip%3)\"><image xlink:href=\"images/photo.png\" x=\"1\" y=\"1\" width=\"60\" height=\"80\""
                                " preserveAspectRatio=\"xMidYMid meet\"/></g>"
                                "<defs><clipPath id=\"clip%3\"><rect x=\"1\" y=\"1\" width=\"60\" height=\"80\"/></clipPath></defs>"
                                "<svg x=\"62\" y=\"0\" width=\"172\" height=\"82\" viewBox=\"62 0 172 82\"><text class=\"textCard\">"
                                "<tspan x=\"148\" y=\"14\"><tspan font-weight=\"bold\">%4</tspan></tspan>"
                                "<tspan x=\"148\" y=\"30\">Margaret Ann</tspan>"
                                "<tspan x=\"148\" y=\"46\"><tspan font-style=\"italic\">about 1460 - 1502</tspan></tspan>"
                                "<tspan x=\"148\" y=\"62\">Deming, NM, USA</tspan></text></svg></g>\n")
                     .arg(x)
                     .arg(i % 2 ? QStringLiteral("cardF") : QStringLiteral("cardM"))
                     .arg(i)
                     .arg(QLatin1String(names[i]));
    }
    parts += QStringLiteral("<path d=\"M 137 112 V 140 H 887 V 112\" class=\"lineTree\"/>\n"
                            "<path d=\"M 387 112 V 150 H 637 V 112\" class=\"lineTreeAdop\"/>\n");
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\""
                          " width=\"1020\" height=\"170\" viewBox=\"0 0 1020 170\" id=\"svg2\">\n"
                          "<style type=\"text/css\"><![CDATA[\n"
                          ".textCard { fill: #000000; font-family: sans-serif; font-size: 9pt; }\n"
                          ".lineTree { fill: none; stroke:#808080; stroke-width:2; }\n"
                          ".lineTreeAdop { fill: none; stroke:#808080; stroke-width:2; stroke-dasharray:2,2; }\n"
                          ".cardM { fill: #E0F0FF; stroke:#808080; stroke-width:1; }\n"
                          ".cardF { fill: #FFD7E1; stroke:#808080; stroke-width:1; }\n"
                          "tspan { text-anchor:middle; dominant-baseline: middle; }\n"
                          "]]></style>\n"
                          "<g id=\"areaRect\" transform=\"translate(0,0)\">\n")
        + parts + QStringLiteral("</g>\n</svg>\n");
}

// A picture of one colour, written into `folder` as `name`.
void writePicture(const QString& folder, const QString& name, QRgb colour)
{
    QImage img(30, 40, QImage::Format_RGB32);
    img.fill(colour);
    ASSERT_TRUE(img.save(QDir(folder).filePath(name), "PNG")) << name.toStdString();
}

// The rows of a picture's part that hold ink (darker than the cards).
std::pair<double, int> inkRows(const QImage& img, const QRect& part)
{
    double sum = 0;
    int n = 0;
    for (int y = part.top(); y <= part.bottom(); ++y)
        for (int x = part.left(); x <= part.right(); ++x)
            if (qGray(img.pixel(x, y)) < 110) {
                sum += y;
                ++n;
            }
    return {n ? sum / n : -1, n};
}

// The picture drawn in this process is the browser's picture of the same
// drawing: every card, its colour and picture in place, and each text line
// where the browser puts it (its middle on the line), within a pixel.
TEST_F(ChartPictureCut, DrawnWhereTheBrowserDrawsIt)
{
    TempDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("images")));
    writePicture(dir.file(QStringLiteral("images")), QStringLiteral("photo.png"), qRgb(20, 140, 60));
    const QString svg = cardsDrawing();
    const double factor = 2;
    PageGrabber::setTileSide(0);
    QString error;
    QImage browser, ours;
    {
        PageGrabber grabber;
        ASSERT_TRUE(grabber.load(svg, dir.path(), &error)) << error.toStdString();
        browser = grabber.draw(QRectF(0, 0, 1020, 170), factor, &error);
    }
    {
        DrawingRaster raster;
        ASSERT_TRUE(raster.load(svg, dir.path(), &error)) << error.toStdString();
        ours = raster.drawPixels(QRect(QPoint(0, 0), raster.pictureSize(factor)), factor, &error);
    }
    ASSERT_EQ(browser.size(), QSize(2040, 340)) << error.toStdString();
    ASSERT_EQ(ours.size(), browser.size()) << error.toStdString();
    const QString shots = binDir() + QStringLiteral("../screenshots");
    QDir().mkpath(shots);
    QImage both(ours.width(), ours.height() * 2, QImage::Format_RGB32);
    {
        QPainter p(&both);
        p.drawImage(0, 0, browser);
        p.drawImage(0, ours.height(), ours);
    }
    EXPECT_TRUE(both.save(QDir(shots).filePath(QStringLiteral("chart-picture-browser-and-ours.png"))));

    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const int x = (20 + i * 250) * 2;
        const QRgb fill = i % 2 ? 0xFFD7E1u : 0xE0F0FFu;
        EXPECT_EQ(ours.pixel(x + 200, 60 + 150) & 0xFFFFFF, fill);
        EXPECT_EQ(browser.pixel(x + 200, 60 + 150) & 0xFFFFFF, fill);
        // The picture inside the card, clipped to it.
        EXPECT_EQ(ours.pixel(x + 60, 60 + 80) & 0xFFFFFF, 0x148C3Cu);
        // Each of the four lines: its ink centred where the browser centres it.
        for (int line = 0; line < 4; ++line) {
            const QRect band(x + 130, 60 + (14 + line * 16 - 8) * 2, 330, 16 * 2);
            const auto [browserY, browserInk] = inkRows(browser, band);
            const auto [ourY, ourInk] = inkRows(ours, band);
            ASSERT_GT(browserInk, 20) << line;
            ASSERT_GT(ourInk, 20) << line;
            EXPECT_NEAR(ourY, browserY, 2.0) << "line " << line;
            EXPECT_NEAR(ourInk, browserInk, browserInk * 0.35) << "line " << line;
        }
    }
    // The connectors, plain and dashed.
    EXPECT_LT(qGray(ours.pixel(500, 280)), 160);
    int dashes = 0;
    for (int x = 800; x < 1250; ++x)
        dashes += (qGray(ours.pixel(x, 300)) < 160) != (qGray(ours.pixel(x + 1, 300)) < 160);
    EXPECT_GT(dashes, 40) << "a dashed line";
    // Beyond the texts' smoothing the two pictures are one.
    qint64 off = 0;
    for (int y = 0; y < ours.height(); ++y)
        for (int x = 0; x < ours.width(); ++x)
            off += std::abs(qGray(ours.pixel(x, y)) - qGray(browser.pixel(x, y))) > 48;
    EXPECT_LT(off * 50, qint64(ours.width()) * ours.height());
}

// A drawing names its pictures; only a plain picture file inside the chart's
// folder is drawn: nothing through a link, above the folder, at an absolute
// path or an address. A drawing the renderer cannot read is a failure with a
// reason, and no file.
TEST_F(ChartPictureCut, OnlyPicturesOfTheFolderAreDrawn)
{
    TempDir outside, dir;
    const QString folder = dir.file(QStringLiteral("chart"));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/images")));
    writePicture(folder + QStringLiteral("/images"), QStringLiteral("own.png"), qRgb(0, 200, 0));
    writePicture(outside.path(), QStringLiteral("far.png"), qRgb(250, 0, 0));
    writePicture(dir.path(), QStringLiteral("above.png"), qRgb(250, 0, 0));
    ASSERT_TRUE(QFile::link(outside.file(QStringLiteral("far.png")), folder + QStringLiteral("/images/link.png")));
    {
        // Larger than any card shows a picture: drawn from a smaller copy.
        QImage huge(6000, 9000, QImage::Format_RGB32);
        huge.fill(qRgb(0, 0, 200));
        ASSERT_TRUE(huge.save(folder + QStringLiteral("/images/huge.jpg"), "JPEG", 95));
    }
    struct Case {
        const char* name;
        QString href;
        QRgb seen;
    };
    const Case cases[] = {
        {"the folder's own", QStringLiteral("images/own.png"), 0x00C800u},
        {"percent-encoded", QStringLiteral("images/%6Fwn.png"), 0x00C800u},
        {"a link to a file outside", QStringLiteral("images/link.png"), 0xFFFFFFu},
        {"above the folder", QStringLiteral("../above.png"), 0xFFFFFFu},
        {"an absolute path", outside.file(QStringLiteral("far.png")), 0xFFFFFFu},
        {"a file address", QUrl::fromLocalFile(outside.file(QStringLiteral("far.png"))).toString(), 0xFFFFFFu},
        {"a web address", QStringLiteral("http://127.0.0.1:9/far.png"), 0xFFFFFFu},
        {"no picture at all", QStringLiteral("images/none.png"), 0xFFFFFFu},
        {"a picture larger than any card shows", QStringLiteral("images/huge.jpg"), 0x0000C8u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString svg = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\""
                                           " width=\"100\" height=\"100\" viewBox=\"0 0 100 100\"><g id=\"areaRect\">"
                                           "<image xlink:href=\"%1\" x=\"0\" y=\"0\" width=\"100\" height=\"100\""
                                           " preserveAspectRatio=\"none\"/></g></svg>")
                                .arg(c.href.toHtmlEscaped());
        DrawingRaster raster;
        QString error;
        ASSERT_TRUE(raster.load(svg, folder, &error)) << error.toStdString();
        const QImage img = raster.drawPixels(QRect(0, 0, 100, 100), 1, &error);
        ASSERT_FALSE(img.isNull()) << error.toStdString();
        // Within a JPEG's loss.
        const QRgb seen = img.pixel(50, 50);
        EXPECT_LE(std::max({std::abs(qRed(seen) - qRed(c.seen)), std::abs(qGreen(seen) - qGreen(c.seen)),
                            std::abs(qBlue(seen) - qBlue(c.seen))}),
                  8)
            << std::hex << (seen & 0xFFFFFF);
    }

    // A chart's background picture is drawn at its own size: one of 3,000 px
    // keeps every column.
    {
        QImage stripes(3000, 40, QImage::Format_RGB32);
        for (int x = 0; x < stripes.width(); ++x)
            for (int y = 0; y < stripes.height(); ++y)
                stripes.setPixel(x, y, x % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
        ASSERT_TRUE(stripes.save(folder + QStringLiteral("/images/back.png"), "PNG"));
        const QString svg = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\""
                                           " width=\"3000\" height=\"40\" viewBox=\"0 0 3000 40\">"
                                           "<image id=\"img_elm\" xlink:href=\"images/back.png\" x=\"0\" y=\"0\" width=\"3000\""
                                           " height=\"40\" preserveAspectRatio=\"none\"/><g id=\"areaRect\"></g></svg>");
        DrawingRaster raster;
        QString error;
        ASSERT_TRUE(raster.load(svg, folder, &error)) << error.toStdString();
        const QImage img = raster.drawPixels(QRect(2000, 10, 40, 20), 1, &error);
        ASSERT_FALSE(img.isNull()) << error.toStdString();
        for (int x = 0; x < img.width(); ++x)
            EXPECT_EQ(qGray(img.pixel(x, 10)) > 128, x % 2 == 1) << x;
    }

    struct Bad {
        const char* name;
        QString svg;
    };
    const QString head = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\" viewBox=\"0 0 100 100\">");
    QString laughs = QStringLiteral("<?xml version=\"1.0\"?><!DOCTYPE svg [<!ENTITY a \"aaaaaaaaaa\">");
    for (int i = 1; i < 10; ++i)
        laughs += QStringLiteral("<!ENTITY %1 \"&%2;&%2;&%2;&%2;&%2;&%2;&%2;&%2;&%2;&%2;\">")
                      .arg(QChar(QLatin1Char('a' + i)))
                      .arg(QChar(QLatin1Char('a' + i - 1)));
    laughs += QStringLiteral("]>") + head + QStringLiteral("<text x=\"0\" y=\"50\">&j;</text></svg>");
    QString deep = head;
    for (int i = 0; i < 100000; ++i)
        deep += QStringLiteral("<g>");
    const Bad bad[] = {
        {"a tag never ended", head + QStringLiteral("<g id=\"areaRect\"><rect x=\"1")},
        {"tags crossed", head + QStringLiteral("<g><text></g></text></svg>")},
        {"entities that grow a billionfold", laughs},
        {"groups a hundred thousand deep", deep + QStringLiteral("<rect width=\"9\" height=\"9\"/>")},
    };
    TempDir out;
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.name);
        DrawingRaster raster;
        QString error;
        const QString file = out.file(QStringLiteral("bad.png"));
        EXPECT_FALSE(raster.load(b.svg, folder, &error) && writeChartPicture(raster, 1, 4, file, {}, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(QFile::exists(file));
    }
}

// The renderer decodes no byte of a project's file: every picture it is
// given is a PNG the program's own decoder and encoder made of the file,
// whatever the file's format, and a file the program's decoder refuses is
// not drawn, even where the renderer's decoder would draw it.
TEST_F(ChartPictureCut, RendererGetsOnlyPicturesTheProgramDecoded)
{
    TempDir dir;
    const QString folder = dir.file(QStringLiteral("chart"));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/images")));
    const QByteArray stranger = "KL-STRANGER-PAYLOAD-0123456789";
    const auto encode = [](QRgb colour, const char* format) {
        QImage img(30, 40, QImage::Format_RGB32);
        img.fill(colour);
        QByteArray bytes;
        QBuffer out(&bytes);
        out.open(QIODevice::WriteOnly);
        img.save(&out, format, 95);
        return bytes;
    };
    QByteArray png = encode(qRgb(0, 200, 0), "PNG");
    // A private chunk before the end and bytes after it: a stranger's
    // payload that only the file's own bytes would carry.
    const QByteArray body = "klXx" + stranger;
    quint32 crc = 0xFFFFFFFFu;
    for (char ch : body) {
        crc ^= static_cast<quint8>(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    crc ^= 0xFFFFFFFFu;
    QByteArray chunk = QByteArray("\0\0\0", 3) + char(stranger.size()) + body;
    for (int shift = 24; shift >= 0; shift -= 8)
        chunk += char((crc >> shift) & 0xFF);
    QByteArray withPayload = png;
    withPayload.insert(png.indexOf("IDAT") - 4, chunk);
    withPayload += stranger;
    struct Case {
        const char* name;
        QByteArray bytes;
        QRgb seen;
    };
    const Case cases[] = {
        {"a PNG carrying a payload", withPayload, 0x00C800u},
        {"a JPEG", encode(qRgb(0, 0, 200), "JPEG"), 0x0000C8u},
        {"a BMP", encode(qRgb(200, 0, 0), "BMP"), 0xC80000u},
        {"a PNG cut short", png.left(png.size() / 2), 0xFFFFFFu},
        {"a drawing named as a picture",
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"9\" height=\"9\"><rect width=\"9\" height=\"9\" fill=\"red\"/></svg>",
         0xFFFFFFu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile file(folder + QStringLiteral("/images/pers_1.jpg"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.bytes);
        file.close();
        const QString svg = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\""
                                           " width=\"100\" height=\"100\" viewBox=\"0 0 100 100\"><g id=\"areaRect\">"
                                           "<image xlink:href=\"images/pers_1.jpg\" x=\"0\" y=\"0\" width=\"100\" height=\"100\""
                                           " preserveAspectRatio=\"none\"/></g></svg>");
        DrawingRaster raster;
        QString error;
        ASSERT_TRUE(raster.load(svg, folder, &error)) << error.toStdString();
        // What the renderer is given: PNG data only, none of it the file's own.
        const QString tile = raster.tileDrawing(QRectF(0, 0, 100, 100), QSize(100, 100));
        static const QRegularExpression data(QStringLiteral("data:([^;,\"]*);base64,([^\"]*)"));
        int pictures = 0;
        for (auto it = data.globalMatch(tile); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            ++pictures;
            EXPECT_EQ(m.captured(1), QStringLiteral("image/png"));
            const QByteArray given = QByteArray::fromBase64(m.captured(2).toLatin1());
            EXPECT_NE(given, c.bytes);
            EXPECT_FALSE(given.contains(stranger));
        }
        EXPECT_EQ(pictures, c.seen == 0xFFFFFFu ? 0 : 1);
        const QImage img = raster.drawPixels(QRect(0, 0, 100, 100), 1, &error);
        ASSERT_FALSE(img.isNull()) << error.toStdString();
        const QRgb seen = img.pixel(50, 50);
        EXPECT_LE(std::max({std::abs(qRed(seen) - qRed(c.seen)), std::abs(qGreen(seen) - qGreen(c.seen)),
                            std::abs(qBlue(seen) - qBlue(c.seen))}),
                  8)
            << std::hex << (seen & 0xFFFFFF);
    }
}

// A complete pedigree of ten generations (1,023 cards, far wider than a
// JPEG may be) in the chart window with its real browser.
class LargeChartPictureTest : public ChartTest {
public:
    void SetUp() override
    {
        ChartTest::SetUp();
        WebStandIn::install();
        TdmMain::connectTo(dm->ADOConnectionM, master.path());
        Registry().deleteKey(QStringLiteral("SOFTWARE\\KL\\fmTree"));
        mainState().ConfirmAfterExport = false;
        root = pedigree(10);
    }
    void TearDown() override
    {
        window.reset();
        removeOutputRunFolder();
        ChartTest::TearDown();
    }
    TfmTree& open()
    {
        window = std::make_unique<TfmTree>();
        EXPECT_TRUE(window->start(root, 0));
        window->resize(1400, 900);
        window->show();
        EXPECT_TRUE(pumpUntil([this] { return window->current() && window->current()->pageLoaded; }, 120000));
        return *window;
    }
    QVariant eval(const QString& script) { return evalInChart(*window, script); }
    QSize drawing()
    {
        const QStringList box = eval(QStringLiteral("document.getElementById('svg2').getAttribute('viewBox')"))
                                    .toString()
                                    .split(QLatin1Char(' '));
        return box.size() == 4 ? QSize(box[2].toInt(), box[3].toInt()) : QSize();
    }
    // Where the view stands: the zoom and the scroll place.
    QString viewPlace()
    {
        return QStringLiteral("%1 %2").arg(window->current()->data.Scale).arg(eval(QStringLiteral("window.scrollX + ',' + window.scrollY")).toString());
    }
    // Folded cards inside the view (none once the view has drawn its cards).
    int foldedInView()
    {
        return eval(QStringLiteral("(function () { var n = 0; document.querySelectorAll('g[data-card]').forEach(function (g) {"
                                   " var r = g.getBoundingClientRect(); if (r.right > 0 && r.bottom > 0 && r.left < innerWidth"
                                   " && r.top < innerHeight) n++; }); return n; })()"))
            .toInt();
    }
    QString screenshotPath(const char* name)
    {
        const QString folder = binDir() + QStringLiteral("../screenshots");
        QDir().mkpath(folder);
        return folder + QLatin1Char('/') + QString::fromLatin1(name);
    }

    int root = 0;
    std::unique_ptr<TfmTree> window;
};

// The PNG of the whole chart through the command: the program's memory stays
// under 500 MB while it is drawn strip by strip, the picture holds cards and
// their texts from end to end, and the view keeps its zoom and place with its
// cards drawn.
TEST_F(LargeChartPictureTest, PngOfAThousandCardsInBoundedMemoryLeavesTheViewAsItWas)
{
    // A memory bound is the user's: checked in a process started as the program.
    if (ranAsTheProgram())
        return;
    TfmTree& w = open();
    ASSERT_GE(w.current()->pedigree->tables().dxPers.size(), 1000u);
    const QSize drawn = drawing();
    ASSERT_GT(drawn.width(), 65535) << "the chart is wider than a JPEG may be";
    w.bnSc250Click(15);
    eval(QStringLiteral("window.scrollTo(document.body.scrollWidth / 3, 40); 1"));
    ASSERT_TRUE(pumpUntil([&] { return foldedInView() == 0; }));
    const QString before = viewPlace();

    TempDir out;
    const QString png = out.path() + QStringLiteral("/chart.png");
    ui::ScriptedDialogs dialogs;
    dialogs.answer(png, 3);
    PeakWatch memory;
    memory.start();
    w.bnExportImageClick();
    ASSERT_TRUE(pumpUntil(
        [&] {
            memory.sample();
            return !w.busy();
        },
        300000));
    const qint64 peak = std::max(peakMb(), residentMb());
    EXPECT_LT(peak, 500) << "growth " << memory.growthMb() << " MB";
    std::fprintf(stderr, "PNG of %d x %d: peak %lld MB, growth %lld MB\n", drawn.width(), drawn.height(),
                 static_cast<long long>(peak), static_cast<long long>(memory.growthMb()));
    EXPECT_TRUE(dialogs.asked().size() == 1u) << "no error was shown";

    // The view as it was, its cards drawn.
    EXPECT_EQ(viewPlace(), before);
    EXPECT_TRUE(pumpUntil([&] { return foldedInView() == 0; }));

    // The whole drawing at factor 1; cards in every part, with their texts
    // (read whole here, after the program's part: more than a reader allows).
    const int limit = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(0);
    const QImage picture = QImageReader(png).read();
    QImageReader::setAllocationLimit(limit);
    ASSERT_EQ(picture.size(), drawn);
    const int parts = 12;
    int inked = 0, texted = 0;
    for (int i = 0; i < parts; ++i) {
        const int x0 = drawn.width() * i / parts, x1 = std::min(x0 + 4000, drawn.width());
        qint64 ink = 0, dark = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = x0; x < x1; ++x) {
                const int g = qGray(picture.pixel(x, y));
                ink += g < 245;
                dark += g < 90;
            }
        inked += ink > 2000;
        texted += dark > 200;
        if (i == parts / 2) {
            EXPECT_TRUE(picture.copy(x0, 0, 1600, picture.height()).save(screenshotPath("chart-large-png-part.png")));
        }
    }
    EXPECT_EQ(inked, parts);
    EXPECT_EQ(texted, parts);
}

// A JPEG wider than 65,535 px at 100 %: the question comes before anything
// is written, names the formats that hold the chart whole, and each answer
// does what it says.
TEST_F(LargeChartPictureTest, JpegPastItsSideLimitAsksFirst)
{
    TfmTree& w = open();
    const QSize drawn = drawing();
    ASSERT_GT(drawn.width(), 65535);
    TempDir out;
    const QString jpg = out.path() + QStringLiteral("/chart.jpg");
    auto exportJpeg = [&]() {
        const ExportEnd end = exportPicture(w, 3, jpg, 300000);
        EXPECT_TRUE(end.ended);
        return std::make_pair(end.ok, end.error);
    };

    // The real question, looked at, then closed without a choice: nothing written.
    QString title, text;
    QStringList radios;
    bool seen = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || seen)
            return;
        seen = true;
        modal->adjustSize();
        EXPECT_TRUE(modal->grab().save(screenshotPath("chart-picture-too-large.png")));
        title = modal->windowTitle();
        for (const QLabel* l : modal->findChildren<QLabel*>())
            text += l->text() + QLatin1Char('\n');
        for (const QRadioButton* r : modal->findChildren<QRadioButton*>())
            radios << r->text();
        modal->close();
    });
    watch.start(100);
    const auto [closedOk, closedError] = exportJpeg();
    watch.stop();
    ASSERT_TRUE(seen);
    EXPECT_FALSE(closedOk);
    EXPECT_TRUE(closedError.isEmpty());
    EXPECT_FALSE(QFile::exists(jpg));
    EXPECT_TRUE(text.contains(GetUIString(LocRes::sPictureTooLarge).left(10))) << text.toStdString();
    ASSERT_EQ(radios.size(), 4) << radios.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(radios[1].contains(QLatin1String("PNG")));
    EXPECT_TRUE(radios[2].contains(QLatin1String("SVG")));
    EXPECT_TRUE(radios[3].contains(QLatin1String("PDF")));
    EXPECT_TRUE(text.contains(QLatin1String("PNG")) && text.contains(QLatin1String("SVG")) && text.contains(QLatin1String("PDF")));

    // Smaller: the largest JPEG the format holds.
    {
        ui::ScriptedTaskDialogs tasks;
        tasks.answer(0);
        const auto [ok, error] = exportJpeg();
        ASSERT_TRUE(ok) << error.toStdString();
        ASSERT_EQ(tasks.asked().size(), 1u);
        const QSize size = QImageReader(jpg).size();
        EXPECT_LE(size.width(), 65500);
        EXPECT_GT(size.width(), 65000);
        EXPECT_NEAR(double(size.height()) / size.width(), double(drawn.height()) / drawn.width(), 0.001);
    }
    // PNG instead: the save dialog proposes the same name as a PNG, and the whole chart is written.
    {
        ui::ScriptedTaskDialogs tasks;
        ui::ScriptedDialogs dialogs;
        const QString png = out.path() + QStringLiteral("/whole.png");
        tasks.answer(1);
        dialogs.answer(png);
        const auto [ok, error] = exportJpeg();
        EXPECT_FALSE(ok);
        EXPECT_TRUE(error.isEmpty());
        ASSERT_TRUE(pumpUntil([&] { return dialogs.asked().size() == 1u && !w.busy(); }, 300000));
        EXPECT_TRUE(dialogs.asked().front().text.endsWith(QLatin1String("chart.png")));
        EXPECT_TRUE(dialogs.asked().front().filter.contains(QLatin1String("*.png")));
        EXPECT_EQ(QImageReader(png).size(), drawn);
    }
}

} // namespace kl::test
