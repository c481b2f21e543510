// The chart window's rules that need no window: fitting a page, zoom and
// canvas calls, page links, settings, the background and print arithmetic.
#include "charts/export/ChartExport.h"
#include "charts/export/PrintGrid.h"
#include "charts/window/Background.h"
#include "charts/window/ChartSettings.h"
#include "charts/window/PageFit.h"
#include "charts/window/PageLink.h"
#include "platform/settings/Registry.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

using namespace kl;
using namespace kl::charts;

namespace {

// Checks the arithmetic behind the chart window by worked numbers: the tests fill plain structs,
// call free functions and compare the returned script call, size or text, and often the fields
// written back into the struct. canvas() makes the usual start, a tab whose canvas and chart share
// one size at a given zoom. Rules with several cases are looped over as a table of inputs and
// expected values, and the text streamed into a check names the failing row. Tests pass nothing to
// one another, but the settings test uses a stored key and so deletes it before the writes it
// counts; the file tests work in temporary folders.
TTabData canvas(int w, int h, int scale)
{
    TTabData t;
    t.CanvasWidth = t.ChartWidth = w;
    t.CanvasHeight = t.ChartHeight = h;
    t.Scale = scale;
    return t;
}

} // namespace

// The functions return the page's script call as text and also change the tab they are given. Both
// are compared, since a correct call with stale tab fields would leave later zooming and cropping
// with wrong sizes.
TEST(ChartPageFit, ScriptCallsOfLoadZoomAndCanvas)
{
    // A narrow chart is centred in the browser.
    {
        TTabData t = canvas(600, 300, 100);
        PageFitInput in;
        in.view = QSize(1000, 700);
        in.titleHeight = 40;
        const PageFitResult r = fitLoadedPage(t, in);
        ASSERT_EQ(r.calls.size(), 1) << "zoom 100 calls no setScale";
        // The view gives up 20 px each way, 1000 x 700 to 980 x 680, and the chart is centred in
        // what is left: (980 - 600) / 2 = 190.
        EXPECT_EQ(r.calls[0], QStringLiteral("setNewArea(980, 680, 190)"));
        EXPECT_EQ(t.CanvasWidth, 980);
        EXPECT_EQ(t.CenterShiftX, 190);
        // Unlike the sideways shift this one is not halved: it is the full height left under the
        // title and the chart, 680 - 300 - 40 = 340.
        EXPECT_EQ(t.CenterShiftY, 680 - 300 - 40);
    }
    // A stored session canvas over a wider chart, at 50 %.
    {
        TTabData t = canvas(1200, 800, 50);
        t.SessionID = 3;
        t.SessionCanvasW = 1500;
        t.SessionCanvasH = 900;
        PageFitInput in;
        in.view = QSize(1000, 700);
        const PageFitResult r = fitLoadedPage(t, in);
        ASSERT_EQ(r.calls.size(), 1);
        // The first pair is the stored canvas at the tab's zoom, 1500 x 900 at 50 % giving 750 x
        // 450. The rest is in unscaled units: the canvas is 300 wider and 100 higher than the 1200
        // x 800 chart, and half of each, 150 and 50, becomes the negative origin that keeps the
        // chart in the middle.
        EXPECT_EQ(r.calls[0], QStringLiteral("setCanvasSize(750, 450, \"-150 -50 1500 900\", 300, 100, 1500, 900)"));
        EXPECT_EQ(t.CanvasWidth, 1500);
        EXPECT_EQ(r.sizeW, 1500);
    }
    // The first load scrolls to the root's card centre at the tab's zoom.
    {
        TTabData t = canvas(3000, 2000, 50);
        PageFitInput in;
        in.view = QSize(1000, 600);
        in.firstLoad = in.rootFound = true;
        in.rootX = 2000;
        in.rootY = 1000;
        in.cardWidth = 130;
        in.cardHeight = 80;
        const PageFitResult r = fitLoadedPage(t, in);
        EXPECT_TRUE(r.scrollSet);
        EXPECT_EQ(r.scrollX, 532); // (2000 + 65) * 0.5 - 500 = 532.5, halves to even
        // The same sum downwards, with half the card's height and half the view's: (1000 + 40) *
        // 0.5 - 300 = 220.
        EXPECT_EQ(r.scrollY, 220);
    }

    // One row of applyScale: percent is the zoom asked for, where 0 means the zoom that shows the
    // whole chart, and zoom is the one expected back.
    struct Zoom {
        int w, h, percent;
        QSize view;
        int zoom;
        QString call;
    };
    // A view of 1020 x 620 leaves 1000 x 600, and the tighter side decides the fit: 2000 x 1000
    // gives the smaller of 50 % and 60 %, 500 x 800 the smaller of 200 % and 75 %. The fitted rows
    // pass the full 1000 x 600 to the page, although 2000 x 1000 at 50 % is just 500 high. A given
    // percentage scales the chart past the view: 1200 x 800 at 150 % is 1800 x 1200.
    const Zoom zooms[] = {
        {2000, 1000, 0, QSize(1020, 620), 50, QStringLiteral("setScale(1000, 600)")},
        {500, 800, 0, QSize(1020, 620), 75, QStringLiteral("setScale(1000, 600)")},
        {1200, 800, 150, QSize(1020, 620), 150, QStringLiteral("setScale(1800, 1200)")},
        {0, 0, 0, QSize(1020, 620), 100, QStringLiteral("setScale(1000, 600)")}, // an empty canvas divides by nothing
    };
    for (const Zoom& z : zooms) {
        TTabData t = canvas(z.w, z.h, 100);
        // Starts at a value no row expects, so a zoom that is not written back fails the check.
        int zoom = -1;
        EXPECT_EQ(applyScale(t, z.percent, z.view, &zoom), z.call) << z.w << "x" << z.h;
        EXPECT_EQ(zoom, z.zoom) << z.w << "x" << z.h;
        // The tab keeps the zoom that was worked out, not the 0 that asked for it.
        EXPECT_EQ(t.Scale, z.zoom);
    }
    // A picture drawn under the chart is what the zoom applies to.
    TTabData pictured = canvas(400, 300, 100);
    pictured.Back.Enabled = true;
    pictured.Back.ImageStyle = 1;
    pictured.Back.WidthB = 1200;
    pictured.Back.HeightB = 900;
    // At 100 % the size sent is the picture's 1200 x 900; the chart's own 400 x 300 would be
    // smaller than the view.
    EXPECT_EQ(applyScale(pictured, 100, QSize(1000, 800)), QStringLiteral("setScale(1200, 900)"));

    TTabData typed = canvas(1200, 800, 100);
    // The origin and the margins equal those of the stored canvas at 50 % above, because they do
    // not depend on the zoom; at 100 % the first pair is simply the typed size.
    EXPECT_EQ(canvasSizeCall(typed, 1500, 900),
              QStringLiteral("setCanvasSize(1500, 900, \"-150 -50 1500 900\", 300, 100, 1500, 900)"));
    // The call also records the typed size in the tab as its session canvas, the same fields
    // fitLoadedPage took its canvas from above.
    EXPECT_TRUE(typed.CanvasSizeSet);
    EXPECT_EQ(typed.SessionCanvasW, 1500);

    EXPECT_EQ(arbitraryZoomCaption(QStringLiteral("Arbitrary"), 130, true), QStringLiteral("Arbitrary (130%)..."));
    EXPECT_EQ(arbitraryZoomCaption(QStringLiteral("Arbitrary"), 100, false), QStringLiteral("Arbitrary..."));
}

TEST(ChartPageFit, PageLinks)
{
    // The id is compared in every row, so a link that is not a person's must come back with 0 and
    // not with a half-read number.
    struct Case {
        const char* url;
        PageLink::Action action;
        int id;
    };
    // A person link needs a positive whole number after PERS_, so "x", nothing at all and -4 are
    // cancelled. Of the other addresses the chart's own page, output_1.html, may load, while
    // index.html in the same folder and a web address may not. The last row shows that a bare name
    // without scheme or folder is read as well.
    const Case cases[] = {
        {"file:///tmp/run/tab1/PERS_25", PageLink::Person, 25},
        {"file:///tmp/run/tab1/PERS_x", PageLink::Cancel, 0},
        {"file:///tmp/run/tab1/PERS_", PageLink::Cancel, 0},
        {"file:///tmp/run/tab1/PERS_-4", PageLink::Cancel, 0},
        {"file:///tmp/run/tab1/FAM_7", PageLink::Cancel, 0},
        {"file:///tmp/run/tab1/output_1.html", PageLink::Proceed, 0},
        {"file:///tmp/run/tab1/index.html", PageLink::Cancel, 0},
        {"https://example.com/", PageLink::Cancel, 0},
        {"PERS_12", PageLink::Person, 12},
    };
    for (const Case& c : cases) {
        const PageLink link = classifyPageLink(QUrl(QString::fromLatin1(c.url)));
        EXPECT_EQ(link.action, c.action) << c.url;
        EXPECT_EQ(link.persId, c.id) << c.url;
    }
}

TEST(ChartWindowSettingsTest, ReadsDefaultsForValuesOutOfRangeAndWritesPerKind)
{
    const QString key = QStringLiteral("SOFTWARE\\KL\\fmTree");
    Registry reg;
    // Values left from an earlier run would hide a wrong default, so the key starts empty.
    reg.deleteKey(key);
    reg.openKey(key, true);
    reg.writeInteger(QStringLiteral("Scale"), -5);
    reg.writeInteger(QStringLiteral("OrderType"), 7);
    reg.writeInteger(QStringLiteral("ChildOrder"), 9);
    reg.writeInteger(QStringLiteral("VShift"), -3);
    // readChartSettings is not handed reg, so the values are synced before it is called.
    reg.sync();
    ChartWindowSettings s = readChartSettings(nullptr, 0);
    EXPECT_EQ(s.options.Scale, 100);
    // A value out of range falls back to its own default, not to the nearest limit: 7 becomes 1
    // here, and 9 becomes 2 for ChildOrder.
    EXPECT_EQ(s.options.OrderType, 1);
    EXPECT_EQ(s.options.ChildOrder, 2);
    EXPECT_EQ(s.VShift, 6);
    // ShowEmpty was not stored at all, which reads as true.
    EXPECT_TRUE(s.options.ShowEmpty);

    reg.writeInteger(QStringLiteral("OrderType"), 0);
    reg.sync();
    EXPECT_EQ(readChartSettings(nullptr, 0).options.OrderType, 1) << "a stored 0 reads as 1";

    // Closing on a fan tab writes only its template and the zoom.
    reg.deleteKey(key);
    TTabData fan;
    // Kind 4 is the fan, whose template is stored under a name of its own, TemplID_T4, so closing
    // a fan leaves the card charts' TemplID as it was.
    fan.TreeType = 4;
    fan.TemplID = 3;
    fan.Scale = 75;
    writeChartSettings(fan, s, false);
    Registry after;
    after.openKey(key, false);
    QStringList names = after.getValueNames();
    // Sorted first, so that the comparison does not depend on the order in which the names are
    // listed.
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Scale"), QStringLiteral("TemplID_T4")}));
    // Kind 0 writes the nineteen values, zoom 0 in whole-chart mode.
    after.deleteKey(key);
    TTabData pedigree;
    pedigree.Scale = 80;
    writeChartSettings(pedigree, s, true);
    Registry again;
    again.openKey(key, false);
    EXPECT_EQ(again.getValueNames().size(), 19);
    // The tab stands at 80, but whole-chart mode stores 0. The default of -1 tells a stored 0 from
    // a value that is missing.
    EXPECT_EQ(again.readInteger(QStringLiteral("Scale"), -1), 0);

    // The argument is not the factor itself: 0 gives 0.5 and 11 gives 10. Past that, 12 gives 3
    // again, the same as 4.
    EXPECT_EQ(ScaleImageFactor(4), 3);
    EXPECT_EQ(ScaleImageFactor(12), 3);
    EXPECT_EQ(ScaleImageFactor(0), 0.5);
    EXPECT_EQ(ScaleImageFactor(11), 10);
}

TEST(ChartBackground, PlacementArithmetic)
{
    // No stored placement: an upright chart on a larger picture.
    TBackData b;
    b.ImageStyle = 1;
    placeOnBackground(b, QSize(1000, 700), 400, 300, 112, std::nullopt);
    // The numbers add up as 300 + 112 + 40 = 452 for the height. The width keeps the picture's
    // shape, 1000 * 452 / 700 = 645.7, rounded to 646, and the scale of 64.57 % is rounded to 65.
    EXPECT_EQ(b.HeightB, 452);
    EXPECT_EQ(b.WidthB, 646);
    EXPECT_EQ(b.ScaleB, 65);
    // Sideways the chart is centred, (646 - 400) / 2 = 123. Downwards it stands 20 above the lower
    // edge: 452 - 300 - 20 = 132.
    EXPECT_EQ(b.XG, 123);
    EXPECT_EQ(b.YG, 132);
    EXPECT_EQ(b.ImageStyle, 1);
    // A picture no larger than the chart repeats.
    TBackData small;
    small.ImageStyle = 1;
    placeOnBackground(small, QSize(300, 200), 400, 300, 0, std::nullopt);
    EXPECT_EQ(small.ImageStyle, 0);

    struct Mode {
        int chartW, chartH, imgW, imgH;
        int widthB, heightB, scaleB, xg, yg;
    };
    // The picture takes the chart's height, and its width follows from its shape. At 900 high,
    // 1000 x 500 grows to 180 % and 1800 wide, so the chart starts at (1800 - 600) / 2 = 600. The
    // tall 1000 x 2000 shrinks to 450 wide, narrower than the chart, and the offset turns
    // negative: (450 - 600) / 2 = -75.
    const Mode modes[] = {
        {600, 900, 1000, 500, 1800, 900, 180, 600, 0},
        {600, 900, 1000, 2000, 450, 900, 45, -75, 0},
        {800, 400, 1000, 500, 800, 400, 80, 0, 0},
    };
    for (const Mode& m : modes) {
        TBackData d;
        d.ChartW = m.chartW;
        d.ChartH = m.chartH;
        d.ImageW = m.imgW;
        d.ImageH = m.imgH;
        backModeChanged(d, 1);
        EXPECT_EQ(d.WidthB, m.widthB) << m.imgW << "x" << m.imgH;
        EXPECT_EQ(d.HeightB, m.heightB);
        EXPECT_EQ(d.ScaleB, m.scaleB);
        EXPECT_EQ(d.XG, m.xg);
        EXPECT_EQ(d.YG, m.yg);
    }
    TBackData corner;
    corner.ChartW = 400;
    corner.ChartH = 300;
    corner.WidthB = 1000;
    corner.HeightB = 800;
    corner.WidthG = 400;
    corner.HeightG = 300;
    // Position 8 is the lower right corner: the offsets are what the chart leaves free, 1000 - 400
    // and 800 - 300.
    PlaceChart(corner, 8);
    EXPECT_EQ(corner.XG, 600);
    EXPECT_EQ(corner.YG, 500);
    EXPECT_EQ(corner.WidthG, 400);
    TBackData centre;
    centre.ChartW = 1200;
    centre.ChartH = 600;
    centre.WidthB = 1000;
    centre.HeightB = 800;
    centre.WidthG = 1200;
    centre.HeightG = 600;
    // Position 4 is the middle. A chart wider than the picture is first shrunk to fit, 1200 to
    // 1000, and its height with it, 600 to 500, which leaves (800 - 500) / 2 = 150 above it. The
    // size comes from the exact ratio and not from the rounded 83 %, which would give 996.
    PlaceChart(centre, 4);
    EXPECT_EQ(centre.WidthG, 1000);
    EXPECT_EQ(centre.HeightG, 500);
    EXPECT_EQ(centre.ScaleG, 83);
    EXPECT_EQ(centre.XG, 0);
    EXPECT_EQ(centre.YG, 150);
}

TEST(ChartBackground, BadPictureNamesAndFilesDrawNoPicture)
{
    test::TempDir dir;
    const QString bgr = dir.path() + QStringLiteral("/BGR");
    QDir().mkpath(bgr);
    QImage good(20, 10, QImage::Format_RGB32);
    good.fill(Qt::red);
    ASSERT_TRUE(good.save(bgr + QStringLiteral("/good.png")));
    // Opening for writing is enough to create the file, which stays at zero bytes.
    QFile(bgr + QStringLiteral("/empty.png")).open(QIODevice::WriteOnly);
    QFile bad(bgr + QStringLiteral("/bad.png"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a picture at all");
    // Closed here so that the bytes are on disk before the picture is read below.
    bad.close();
    QImage outside(20, 10, QImage::Format_RGB32);
    outside.fill(Qt::blue);
    // A real picture, as is a/b.png below: those names must be refused for pointing out of the
    // folder or into a subfolder, not because nothing there could be loaded.
    ASSERT_TRUE(outside.save(dir.path() + QStringLiteral("/x.png")));
    QDir().mkpath(bgr + QStringLiteral("/a"));
    ASSERT_TRUE(outside.save(bgr + QStringLiteral("/a/b.png")));

    struct Case {
        const char* name;
        bool drawn;
    };
    const Case cases[] = {{"good.png", true},  {"../x.png", false},  {"a/b.png", false},  {"a\\b.png", false},
                          {"missing.png", false}, {"empty.png", false}, {"bad.png", false}, {"", false}};
    for (const Case& c : cases) {
        const QString file = backgroundFile(bgr, QString::fromLatin1(c.name));
        // The name goes through both functions, so either may refuse it; what counts is that a
        // refused name ends as an empty size, which draws nothing.
        EXPECT_EQ(!pictureSize(file).isEmpty(), c.drawn) << c.name;
    }
}

TEST(ChartPrintGrid, PagesOfPaperSizesAndScales)
{
    // step is the right edge of the first page, measured in pixels of the bitmap and not of the
    // paper.
    struct Case {
        int paper;
        bool landscape;
        int scale;
        QSize bitmap;
        int rows, cols;
        int step;
    };
    // A smaller print scale puts more of the bitmap on a page: 1588 px at 100 % become 1588 / 0.5
    // = 3176 at 50 %, so the 2000 px wide chart needs one column in place of two.
    const Case cases[] = {
        {2, false, 100, QSize(2000, 3000), 2, 2, 1588},
        {2, false, 50, QSize(2000, 3000), 1, 1, 3176},
        {3, true, 15, QSize(30000, 1000), 1, 2, 21160},
        {2, false, 0, QSize(2000, 3000), 1, 1, 31760},   // held at 5 %
        {2, false, 500, QSize(2000, 3000), 2, 2, 1588},  // held at 100 %
    };
    for (const Case& c : cases) {
        PrintLayout l;
        l.paperSize = c.paper;
        l.landscape = c.landscape;
        l.scale = c.scale;
        const PrintGrid g = computePrintGrid(c.bitmap, l);
        EXPECT_EQ(g.rows, c.rows) << c.paper << " " << c.scale;
        EXPECT_EQ(g.cols, c.cols) << c.paper << " " << c.scale;
        // xs holds page edges, so even a single column has two; the check stops the test before
        // xs[1] is read out of range.
        ASSERT_GE(g.xs.size(), 2u);
        EXPECT_EQ(g.xs[1], c.step) << c.paper << " " << c.scale;
    }
}

// A last row or column that would carry only a thin strip of the chart is
// saved by printing a little smaller; a strip of a fifth of a page or more stays.
TEST(ChartPrintGrid, NoRowOrColumnOfNearEmptyPages)
{
    // fitted tells whether the print had to be made smaller than 100 % to get rid of a thin strip.
    struct Case {
        QSize bitmap;
        double factor;
        int rows, cols;
        bool fitted;
    };
    // In the first row 1200 - 1123 = 77 px would spill into a second row, under a fifth of a page
    // (224.6). Printing at 1123 / 1200 = 93.6 % keeps one row and widens a page to 794 * 1200 /
    // 1123 = 848.4 px, so 187340 px take 221 columns. In the last row factor 2 doubles what a page
    // holds to 1588 px, and the 412 px left over are well past a fifth.
    const Case cases[] = {
        {QSize(187340, 1200), 1, 1, 221, true}, // a full tree 1,200 px high on A4 portrait: 1,123 px a page
        {QSize(1600, 2000), 1, 2, 2, true},     // a column of 12 px
        {QSize(794 * 2 + 200, 1123), 1, 1, 3, false}, // a fifth of 794 is 158.8: 200 stays a column
        {QSize(2000, 3000), 2, 2, 2, false},
    };
    for (const Case& c : cases) {
        PrintLayout l;
        l.factor = c.factor;
        const PrintGrid g = computePrintGrid(c.bitmap, l);
        EXPECT_EQ(g.rows, c.rows) << c.bitmap.width();
        EXPECT_EQ(g.cols, c.cols) << c.bitmap.width();
        EXPECT_EQ(g.scale < 100, c.fitted) << c.bitmap.width();
        // The pages cover the chart, and the last ones carry a fifth of a page at least.
        EXPECT_GE(g.xs.back(), c.bitmap.width());
        EXPECT_GE(g.ys.back(), c.bitmap.height());
        EXPECT_GE((c.bitmap.width() - g.xs[g.cols - 1]) * 5, g.xs[1] - g.xs[0]) << c.bitmap.width();
        // With a single row there is no leftover strip to judge: a low chart may fill less than a
        // fifth of its page.
        if (g.rows > 1) {
            EXPECT_GE((c.bitmap.height() - g.ys[g.rows - 1]) * 5, g.ys[1]) << c.bitmap.width();
        }
    }
}

TEST(ChartExportRules, CropsFactorsAndSizeGuard)
{
    // The kinds passed below are 3 for JPEG, 4 for PNG and 5 for BMP.
    TTabData t = canvas(1000, 800, 100);
    struct Case {
        double factor;
        QSize size;
    };
    const Case cases[] = {{3, QSize(3000, 2400)}, {2, QSize(2000, 1600)}, {1, QSize(1000, 800)}};
    for (const Case& c : cases)
        EXPECT_EQ(exportCrop(t, c.factor, 3, 0).size(), c.size) << c.factor;
    // A centred chart loses its added margins.
    TTabData centred = canvas(980, 600, 100);
    centred.CenterShiftX = 190;
    // The shift was added on both sides, so the crop starts at 190 and is 980 - 2 * 190 = 600
    // wide.
    EXPECT_EQ(exportCrop(centred, 1, 4, 0), QRect(190, 0, 600, 600));
    // Past 65,535 px a side a JPEG takes the largest factor that fits.
    const double f = fittingFactor(10, 20000, 1000, 3);
    // Checked from both sides: 65535 / 20000 is about 3.277, and a factor that merely fitted, such
    // as 3, would fail the lower bound.
    EXPECT_LE(20000 * f, 65535);
    EXPECT_GT(20000 * f, 65000);
    // A PNG is written strip by strip: it holds the chart whole at any size.
    EXPECT_EQ(fittingFactor(10, 20000, 20000, 4), 10);
    // 3000 x 2400 is within the limit, so the factor asked for comes back unchanged.
    EXPECT_EQ(fittingFactor(3, 1000, 800, 3), 3);

    // The factor of a drawn page: JPEG and PNG past 10,000 px wide at 1, BMP at the setting's.
    struct Drawn {
        int kind;
        QSize size;
        double factor;
    };
    // The limit is on the width alone and starts above 10,000: 10000 keeps factor 3 and 10001
    // drops to 1, while a PNG 10001 px high keeps 3.
    const Drawn drawn[] = {
        {3, QSize(10000, 800), 3}, {3, QSize(10001, 800), 1}, {4, QSize(10001, 800), 1},
        {5, QSize(10001, 800), 3}, {4, QSize(1000, 10001), 3}, {3, QSize(30000, 800), 1},
    };
    for (const Drawn& c : drawn)
        EXPECT_EQ(exportFactor(3, c.size, c.kind), c.factor) << c.kind << ' ' << c.size.width() << 'x' << c.size.height();
}

TEST(ChartExportRules, StandaloneSvgDropsPersonLinksAndRelinksPictures)
{
    // The root carries an onload handler that must be gone from the result, while its namespaces
    // and id must stay; rootOut below is the same tag without the handler.
    const QString head = QStringLiteral(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
        "xmlns:v=\"http://schemas.microsoft.com/visio/2003/SVGExtensions/\" id=\"svg2\" onload=\"makeDraggable(evt)\">");
    struct Case {
        const char* name;
        QString body;
        QString expected; // what the body becomes
    };
    const Case cases[] = {
        {"a person link goes, its content stays",
         QStringLiteral("<g><a xlink:href=\"PERS_12\" xlink:title=\"Open menu\"><text>A &amp; B &lt;b&gt;</text></a></g>"),
         QStringLiteral("<g><text>A &amp; B &lt;b&gt;</text></g>")},
        {"other links stay",
         QStringLiteral("<a xlink:href=\"https://example.org/\"><text>x</text></a>"),
         QStringLiteral("<a xlink:href=\"https://example.org/\"><text>x</text></a>")},
        {"pictures of both separators, two on a line, in a pattern too",
         QStringLiteral("<image xlink:href=\"images\\pers_1.jpg\"/><image href=\"images/men.png\"/>\n"
                        "<defs><pattern id=\"pic_men\"><image xlink:href=\"images\\men.png\"/></pattern></defs>"),
         QStringLiteral("<image xlink:href=\"a.svg_images/pers_1.jpg\"/><image href=\"a.svg_images/men.png\"/>\n"
                        "<defs><pattern id=\"pic_men\"><image xlink:href=\"a.svg_images/men.png\"/></pattern></defs>")},
        {"links outside the picture folder stay",
         QStringLiteral("<use xlink:href=\"#rect_M\"/><image xlink:href=\"imagesX.png\"/>"),
         QStringLiteral("<use xlink:href=\"#rect_M\"/><image xlink:href=\"imagesX.png\"/>")},
        {"style sheets and Visio markup stay",
         QStringLiteral("<style><![CDATA[.a > b { fill: red; }]]></style><g v:groupContext=\"shape\"><v:newlineChar/></g>"),
         QStringLiteral("<style><![CDATA[.a > b { fill: red; }]]></style><g v:groupContext=\"shape\"><v:newlineChar/></g>")},
        {"an onload inside the drawing is not the page's",
         QStringLiteral("<image onload=\"f()\"/>"), QStringLiteral("<image onload=\"f()\"/>")},
        {"names of any script", QString::fromUtf8("<text>\xD0\x90\xD0\xBD\xD0\xBD\xD0\xB0 \xF0\x9F\x8C\xB3 &amp;</text>"),
         QString::fromUtf8("<text>\xD0\x90\xD0\xBD\xD0\xBD\xD0\xB0 \xF0\x9F\x8C\xB3 &amp;</text>")},
    };
    const QString rootOut = QStringLiteral(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
        "xmlns:v=\"http://schemas.microsoft.com/visio/2003/SVGExtensions/\" id=\"svg2\">");
    for (const Case& c : cases) {
        QString error;
        // The target's file name decides the new picture links: /x/a.svg turns images/ into
        // a.svg_images/, relative to the drawing, so the two can be moved together.
        const QString out = standaloneSvg(head + c.body + QStringLiteral("</svg>"), QStringLiteral("/x/a.svg"), &error);
        EXPECT_EQ(out, rootOut + c.expected + QStringLiteral("</svg>")) << c.name << ' ' << error.toStdString();
        // A chart's drawing runs to megabytes, read a stretch at a time:
        // nothing changes where a stretch ends inside a name, a pair of
        // surrogates or a style sheet.
        QString body, expected;
        // Repeats the body until it passes 200,000 characters. The 0 to 6 spaces added after each
        // copy shift the next one, so the places where reading stops fall on different parts of
        // the body.
        for (int i = 0; i < 200000 / c.body.size() + 1; ++i) {
            body += c.body + QString(i % 7, QLatin1Char(' '));
            expected += c.expected + QString(i % 7, QLatin1Char(' '));
        }
        const QString repeated = standaloneSvg(head + body + QStringLiteral("</svg>"), QStringLiteral("/x/a.svg"), &error);
        // Compared as a plain truth value, so a mismatch prints the case's name and the error
        // rather than two very long texts.
        EXPECT_TRUE(repeated == rootOut + expected + QStringLiteral("</svg>")) << c.name << " repeated " << error.toStdString();
    }

    // Text that is not a drawing fails with the reason, and writes nothing.
    for (const QString& bad : {QString(), QStringLiteral("<svg><g></svg>"), QStringLiteral("<svg>&nope;</svg>"),
                               QStringLiteral("<svg><a xlink:href=\"PERS_1\"></a></svg>")}) {
        QString error;
        // The four texts fail for different reasons: nothing to read, a g element left open, an
        // entity that is not declared, and an xlink prefix the root does not declare.
        EXPECT_TRUE(standaloneSvg(bad, QStringLiteral("a.svg"), &error).isEmpty()) << bad.toStdString();
        EXPECT_FALSE(error.isEmpty()) << bad.toStdString();
    }
}

// The export's picture folder gets a copy of every picture of the tab, over
// pictures of an earlier export and in place of links planted there (the
// file a link names keeps its bytes); a picture that is a link is not copied.
TEST(ChartExportRules, SvgExportCopiesThePicturesThroughNoLink)
{
    test::TempDir tmp;
    const QString images = tmp.file(QStringLiteral("tab/images")), file = tmp.file(QStringLiteral("out/a.svg"));
    // The export's picture folder exists beforehand, as after an earlier export, so that old files
    // and a link can be put in it.
    ASSERT_TRUE(QDir().mkpath(images) && QDir().mkpath(file + QStringLiteral("_images")));
    auto write = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    };
    auto read = [](const QString& path) {
        QFile f(path);
        // A marker in place of empty bytes, so a file that cannot be opened is not taken for an
        // empty one.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    };
    ASSERT_TRUE(write(images + QStringLiteral("/pers_1.jpg"), "photo one"));
    ASSERT_TRUE(write(images + QStringLiteral("/men.png"), "stock"));
    ASSERT_TRUE(write(tmp.file(QStringLiteral("secret.txt")), "secret"));
    // A link among the tab's pictures: following it would carry the text of a file outside the
    // folder into the export.
    ASSERT_TRUE(QFile::link(tmp.file(QStringLiteral("secret.txt")), images + QStringLiteral("/linked.png")));
    // A link where a copy has to go: writing through it would overwrite secret.txt, so the link
    // itself must be replaced.
    ASSERT_TRUE(QFile::link(tmp.file(QStringLiteral("secret.txt")), file + QStringLiteral("_images/pers_1.jpg")));
    ASSERT_TRUE(write(file + QStringLiteral("_images/men.png"), "an earlier export's"));
    // The second run goes over the files the first one wrote, which must work just as well as
    // replacing the link.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        QString error;
        ASSERT_TRUE(writeSvgExport(file, QStringLiteral("<svg/>"), images, &error)) << error.toStdString();
        EXPECT_EQ(read(file + QStringLiteral("_images/pers_1.jpg")), QByteArray("photo one"));
        // Reading alone cannot tell: had the copy gone through the link, the path would still give
        // "photo one".
        EXPECT_FALSE(QFileInfo(file + QStringLiteral("_images/pers_1.jpg")).isSymLink());
        EXPECT_EQ(read(file + QStringLiteral("_images/men.png")), QByteArray("stock"));
        EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral("_images/linked.png")));
        EXPECT_EQ(read(tmp.file(QStringLiteral("secret.txt"))), QByteArray("secret"));
        EXPECT_TRUE(read(file).contains("<svg/>"));
    }
}
