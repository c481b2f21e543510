// Print and PDF of a chart of many pages, drawn without a browser: the PDF
// read back with poppler holds the chart's texts on its pages and each
// picture once; a failure or a stop leaves no file; pages that hold no card
// and no line are left out of the preview's print and counted.
#include "ChartFixture.h"

#include "charts/export/ChartPdf.h"
#include "charts/export/DrawingRaster.h"
#include "charts/export/TfmPrintPreview.h"
#include "charts/window/ChartPage.h"
#include "charts/window/TfmTree.h"
#include "common/MainState.h"
#include "common/strings/FormatText.h"
#include "common/strings/UIStrings.h"
#include "common/utils/OutputFolder.h"
#include "common/utils/WorkRecord.h"
#include "database/projects/InterruptedWork.h"
#include "database/TdmMain.h"
#include "platform/settings/Registry.h"
#include "support/CollapseTree.h"
#include "support/KillChild.h"
#include "support/RoyalTree.h"
#include "support/TempDir.h"
#include "support/TestPictures.h"
#include "support/Wait.h"
#include "support/web/WebStandIn.h"

#include <QAction>
#include <QDir>
#include <QImageReader>
#include <QLabel>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace kl;
using namespace kl::charts;

namespace kl::test {

namespace {

QString runTool(const QString& tool, const QStringList& args)
{
    QProcess p;
    p.start(tool, args);
    EXPECT_TRUE(p.waitForFinished(120000)) << tool.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << tool.toStdString() << ": " << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

int pdfPages(const QString& pdf)
{
    static const QRegularExpression pages(QStringLiteral("Pages:\\s+(\\d+)"));
    return pages.match(runTool(QStringLiteral("pdfinfo"), {pdf})).captured(1).toInt();
}

// A photo of its own for a person: a face on a coat, 180 x 240 pixels.
QByteArray photo(int n)
{
    QImage img(180, 240, QImage::Format_RGB32);
    img.fill(QColor(0xe8, 0xe8, 0xf0));
    QPainter p(&img);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xf0, 0xc8, 0xa0));
    p.drawEllipse(QPoint(90, 90), 45, 60);
    p.setBrush(QColor::fromHsv((n * 47) % 360, 160, 140));
    p.drawRoundedRect(20, 160, 140, 80, 30, 30);
    p.end();
    return encodedPicture(img, "JPG", 90);
}

// Each of the `pages` pages of a PDF, drawn by poppler into `dir`, shows ink.
void expectInkOnEveryPage(const QString& pdf, int pages, const TempDir& dir)
{
    runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("20"), QStringLiteral("-png"), pdf, dir.file(QStringLiteral("p"))});
    const QFileInfoList pictures = QDir(dir.path()).entryInfoList({QStringLiteral("p*.png")}, QDir::Files, QDir::Name);
    ASSERT_EQ(pictures.size(), pages);
    for (const QFileInfo& f : pictures) {
        const QImage page = QImage(f.filePath()).convertToFormat(QImage::Format_RGB32);
        int ink = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                ink += qGray(page.pixel(x, y)) < 200;
        EXPECT_GT(ink, 0) << f.fileName().toStdString();
    }
}

// The pages of a PDF, drawn by poppler into `dir` under `prefix`, that show
// not one pixel other than white, by number from 1.
std::vector<int> blankPages(const QString& pdf, const TempDir& dir, const QString& prefix)
{
    runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("24"), QStringLiteral("-png"), pdf, dir.file(prefix)});
    std::vector<int> blank;
    const QFileInfoList pictures = QDir(dir.path()).entryInfoList({prefix + QStringLiteral("*.png")}, QDir::Files, QDir::Name);
    for (qsizetype i = 0; i < pictures.size(); ++i) {
        const QImage page = QImage(pictures[i].filePath()).convertToFormat(QImage::Format_RGB32);
        bool ink = false;
        for (int y = 0; y < page.height() && !ink; ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(page.constScanLine(y));
            ink = std::any_of(row, row + page.width(), [](QRgb c) { return (c & 0xFFFFFF) != 0xFFFFFF; });
        }
        if (!ink)
            blank.push_back(static_cast<int>(i) + 1);
    }
    return blank;
}

// The preview stretched over a window of its own and shown: it must draw more
// than a few colours; its picture goes to build/screenshots/ as `screenshot`.
void expectPreviewShown(TfmPrintPreview& preview, const QString& screenshot)
{
    preview.resize(1400, 900);
    preview.bnStretchView->trigger();
    preview.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&preview));
    const QImage shot = preview.grab().toImage();
    QSet<QRgb> colours;
    for (int y = 0; y < shot.height(); y += 7)
        for (int x = 0; x < shot.width(); x += 7)
            colours << shot.pixel(x, y);
    EXPECT_GT(colours.size(), 8) << "the preview is drawn";
    const QString shots = binDir() + QStringLiteral("../screenshots/");
    QDir().mkpath(shots);
    EXPECT_TRUE(shot.save(shots + screenshot));
}

} // namespace

// A complete pedigree of seven levels (127 cards), every seventh person with
// a photo and the others with the stock portraits, in the chart window.
class ChartPrintTest : public ChartTest {
public:
    // The pedigree's levels; a chart of 500 cards or more is written folded.
    virtual int levels() const { return 7; }
    // The tree the chart shows, and its root.
    virtual int makeTree() { return pedigree(levels()); }
    // The chart kind the window opens.
    virtual int kind() const { return 0; }
    // Settings of the chart window, once the tree is there.
    virtual void beforeWindow() {}
    void SetUp() override
    {
        ChartTest::SetUp();
        WebStandIn::install();
        TdmMain::connectTo(dm->ADOConnectionM, master.path());
        Registry().deleteKey(QStringLiteral("SOFTWARE\\KL\\fmTree"));
        Registry().deleteKey(QStringLiteral("SOFTWARE\\KL\\fmPrintPreview"));
        mainState().ConfirmAfterExport = false;
        root = makeTree();
        beforeWindow();
        int n = 0;
        for (const QString& id : column(QStringLiteral("PERS_ID"), QStringLiteral("PERS")))
            if (n++ % 7 == 0)
                exec(QStringLiteral("UPDATE PERS SET IMAGE_FOTO = ? WHERE PERS_ID = ?"), {{{}, photo(n)}, {{}, id.toInt()}});
        window = std::make_unique<TfmTree>();
        EXPECT_TRUE(window->start(root, kind()));
        window->resize(1400, 900);
        window->show();
        EXPECT_TRUE(pumpUntil([this] { return window->current() && window->current()->pageLoaded; }, 120000));
        bool done = false;
        window->printSource([&](PrintSource s, const QString& error) {
            source = std::move(s);
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
            done = true;
        });
        EXPECT_TRUE(pumpUntil([&] { return done; }, 120000));
    }
    void TearDown() override
    {
        window.reset();
        removeOutputRunFolder();
        ChartTest::TearDown();
    }
    // One column of a query's rows, as texts.
    QStringList column(const QString& column, const QString& from)
    {
        return scalar(QStringLiteral("SELECT group_concat(%1, '|') FROM %2").arg(column, from))
            .toString()
            .split(QLatin1Char('|'), Qt::SkipEmptyParts);
    }

    // The print preview at full scale on A5 landscape leaves out the pages
    // that hold nothing, and only those; the PDF's pages each hold ink.
    void expectEmptyPagesLeftOut(const QString& screenshot);
    // The pictures the chart's cards show in the PDF `pdf`, read back with
    // poppler: every photo and every stock portrait the drawing uses, each
    // stored at its own size, once however many cards, pages and runs of
    // pages show it.
    void expectEachPictureOnce(const QString& pdf)
    {
        QSet<QString> sizes;
        const QString images = QDir(window->current()->data.Folder).filePath(QStringLiteral("images"));
        for (const QFileInfo& f : QDir(images).entryInfoList(QDir::Files)) {
            const QSize s = QImageReader(f.filePath()).size();
            sizes << QStringLiteral("%1x%2").arg(s.width()).arg(s.height());
        }
        const int photos = static_cast<int>(QDir(images).entryList({QStringLiteral("pers_*.jpg")}, QDir::Files).size());
        // The stock portraits the cards use, each defined once in the drawing.
        static const QRegularExpression stock(QStringLiteral("<pattern id=\"pic_(\\w+)\""));
        QSet<QString> used;
        for (auto it = stock.globalMatch(window->current()->pedigree->PageLines.join(QLatin1Char('\n'))); it.hasNext();)
            used << it.next().captured(1);
        QSet<QString> objects;
        int drawn = 0;
        const QStringList rows =
            runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString& row : rows.mid(2)) {
            const QStringList c = row.simplified().split(QLatin1Char(' '));
            ASSERT_GE(c.size(), 12) << row.toStdString();
            if (c[2] == QLatin1String("smask"))
                continue;
            ++drawn;
            objects << c[10];
            EXPECT_TRUE(sizes.contains(c[3] + QLatin1Char('x') + c[4])) << "a picture at its own size: " << row.toStdString();
        }
        EXPECT_GE(photos, 19);
        EXPECT_GE(used.size(), 2) << "the cards without a photo show stock portraits";
        EXPECT_GE(drawn, photos + used.size());
        EXPECT_EQ(objects.size(), photos + used.size()) << rows.join(QLatin1Char('\n')).toStdString();
    }

    int root = 0;
    std::unique_ptr<TfmTree> window;
    PrintSource source;
};

// The PDF of every page: as many pages as the preview prints, each with the
// chart's texts on it (its cards' names readable), the persons' names all
// there; each picture stored once at its own size however many cards show it.
TEST_F(ChartPrintTest, PdfHoldsTextOnEveryPageAndEachPictureOnce)
{
    ASSERT_TRUE(source.vector);
    TfmPrintPreview preview;
    ASSERT_TRUE(preview.open(source));
    preview.setPrintScale(50);
    ASSERT_GE(preview.PageCount - preview.LeftOutCount, 3) << "a chart of several pages";
    TempDir dir;
    const QString pdf = dir.file(QStringLiteral("chart.pdf"));
    QString error;
    ASSERT_TRUE(preview.SaveToPdf(pdf, &error)) << error.toStdString();
    const int pages = pdfPages(pdf);
    EXPECT_EQ(pages, preview.PageCount - preview.LeftOutCount);
    for (int n = 1; n <= pages; ++n)
        EXPECT_FALSE(runTool(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(n), QStringLiteral("-l"),
                                                        QString::number(n), pdf, QStringLiteral("-")})
                         .simplified()
                         .isEmpty())
            << "page " << n << " has text";
    const QString text = runTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).simplified();
    for (const QString& name : column(QStringLiteral("GIVN || ' ' || SURN"), QStringLiteral("PERS")))
        for (const QString& word : name.split(QLatin1Char(' ')))
            EXPECT_TRUE(text.contains(word)) << word.toStdString();

    expectEachPictureOnce(pdf);
}

// A PDF drawn in many runs of pages (each from a drawing of its own) still
// stores each photo and stock portrait once, and every page shows what the
// drawing shows there: each page's picture from the PDF against the same area
// drawn by the renderer, pixel by pixel, and the same pages drawn in one run.
TEST_F(ChartPrintTest, PdfOfManyRunsStoresEachPictureOnceAndDrawsItOnEveryCard)
{
    TempDir dir;
    const QString svg = dir.file(QStringLiteral("chart.svg"));
    bool exported = false, finished = false;
    window->exportSvg(svg, [&](bool ok, const QString&) {
        exported = ok;
        finished = true;
    });
    ASSERT_TRUE(pumpUntil([&] { return finished; }, kConversionWaitMs));
    ASSERT_TRUE(exported);
    QFile file(svg);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    DrawingRaster raster;
    QString why;
    ASSERT_TRUE(raster.load(QString::fromUtf8(file.readAll()), dir.path(), &why)) << why.toStdString();
    // The drawing at full size on A5 landscape (a pixel is 0.75 points), as
    // the preview lays out its pages: a grid of pages over the whole drawing.
    const QSize size = raster.drawingSize();
    PdfPages pages;
    pages.layout = QPageLayout(QPageSize(QPageSize::A5), QPageLayout::Landscape, QMarginsF());
    const QSizeF area = pages.layout.fullRect(QPageLayout::Point).size() / 0.75;
    for (double y = 0; y < size.height(); y += area.height())
        for (double x = 0; x < size.width(); x += area.width())
            pages.areas.push_back(QRectF(QPointF(x, y), area));
    ASSERT_GE(pages.areas.size(), 6u) << "a chart of many pages";
    const QString oneRun = dir.file(QStringLiteral("one.pdf")), manyRuns = dir.file(QStringLiteral("many.pdf"));
    ASSERT_TRUE(writeChartPdf(raster, pages, oneRun, {}, &why)) << why.toStdString();
    pages.runChars = 20000;
    ASSERT_TRUE(writeChartPdf(raster, pages, manyRuns, {}, &why)) << why.toStdString();
    expectEachPictureOnce(manyRuns);
    const auto drawnPictures = [](const QString& pdf) {
        return runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}).count(QLatin1String(" image "));
    };
    EXPECT_EQ(drawnPictures(manyRuns), drawnPictures(oneRun)) << "every card's picture drawn, on every page it reaches";

    // Each page as the renderer draws its area, and as the one-run file has
    // it: the same page, and the photos' faces (their skin colour) where the
    // renderer draws them, as many as it draws.
    const auto faces = [](const QImage& img) {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QRgb p = img.pixel(x, y);
                n += std::abs(qRed(p) - 0xf0) + std::abs(qGreen(p) - 0xc8) + std::abs(qBlue(p) - 0xa0) < 24;
            }
        return n;
    };
    int facePages = 0;
    for (int n = 1; n <= static_cast<int>(pages.areas.size()); ++n) {
        const QRectF& a = pages.areas[n - 1];
        const QSize pixels(600, static_cast<int>(std::lround(600 * a.height() / a.width())));
        const auto page = [&](const QString& pdf) {
            const QString prefix = dir.file(QStringLiteral("p%1").arg(n));
            runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-f"), QString::number(n), QStringLiteral("-l"), QString::number(n),
                                                 QStringLiteral("-singlefile"), QStringLiteral("-png"), QStringLiteral("-scale-to-x"),
                                                 QString::number(pixels.width()), QStringLiteral("-scale-to-y"),
                                                 QString::number(pixels.height()), pdf, prefix});
            return QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
        };
        const double k = pixels.width() / a.width();
        const QImage drawn = raster.drawPixels(QRect(QPoint(std::lround(a.x() * k), std::lround(a.y() * k)), pixels), k, &why);
        ASSERT_FALSE(drawn.isNull()) << why.toStdString();
        const QImage many = page(manyRuns), one = page(oneRun);
        ASSERT_EQ(many.size(), pixels);
        ASSERT_EQ(one.size(), pixels);
        int differ = 0;
        for (int y = 0; y < pixels.height(); ++y)
            for (int x = 0; x < pixels.width(); ++x)
                differ += many.pixel(x, y) != one.pixel(x, y);
        EXPECT_LT(differ, pixels.width() * pixels.height() / 1000) << "page " << n << " drawn alike in one run and in many";
        const int expected = faces(drawn), got = faces(many);
        facePages += expected > 50;
        EXPECT_GE(got, expected * 4 / 5) << "page " << n << ": the photos on its cards";
        EXPECT_LE(got, expected * 5 / 4 + 10) << "page " << n << ": no photo where the renderer draws none";
    }
    EXPECT_GE(facePages, 2);
}

// A chart of 511 cards, written with folded cards: its PDF holds the photos
// and stock portraits as the small chart's does, at 100 % over many pages.
class ChartPrintFoldedTest : public ChartPrintTest {
public:
    int levels() const override { return 9; }
};

TEST_F(ChartPrintFoldedTest, PdfOfAFoldedChartHoldsEveryPictureOnce)
{
    ASSERT_TRUE(source.vector);
    ASSERT_FALSE(window->current()->pedigree->FoldedCards.isEmpty()) << "the chart is written folded";
    TfmPrintPreview preview;
    ASSERT_TRUE(preview.open(source));
    ASSERT_GE(preview.PageCount - preview.LeftOutCount, 10) << "a chart of many pages";
    TempDir dir;
    const QString pdf = dir.file(QStringLiteral("chart.pdf"));
    QString error;
    ASSERT_TRUE(preview.SaveToPdf(pdf, &error)) << error.toStdString();
    EXPECT_EQ(pdfPages(pdf), preview.PageCount - preview.LeftOutCount);
    expectEachPictureOnce(pdf);
}

namespace {

// Four A4 pages of the chart's first row, side by side.
std::vector<QRect> firstFourPages()
{
    std::vector<QRect> areas;
    for (int i = 0; i < 4; ++i)
        areas.emplace_back(i * 1588, 0, 1588, 2246);
    return areas;
}

} // namespace

// A PDF that cannot be written, or that the user stops, leaves no file, and
// a file of that name stays as it was.
TEST_F(ChartPrintTest, FailureOrStopLeavesNoFile)
{
    ASSERT_TRUE(source.vector);
    const QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF());
    const std::vector<QRect> areas = firstFourPages();
    TempDir dir;
    QString error;
    const QString lost = dir.file(QStringLiteral("gone/chart.pdf"));
    EXPECT_FALSE(source.vector(areas, {}, true, layout, lost, {}, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(lost));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());

    const QString kept = dir.file(QStringLiteral("chart.pdf"));
    ASSERT_TRUE(writeBytes(kept, "an earlier file"));
    int seen = 0;
    error = QStringLiteral("unchanged");
    EXPECT_FALSE(source.vector(areas, {1, 2, 3, 4}, true, layout, kept,
                               [&seen](int done, int total) {
                                   EXPECT_EQ(total, 4);
                                   seen = done;
                                   return done < 2;
                               },
                               &error));
    EXPECT_EQ(seen, 2);
    EXPECT_TRUE(error.isEmpty()) << "a stop is no failure: " << error.toStdString();
    QFile f(kept);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("an earlier file"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1) << "no temporary left";
}

// A PDF save killed between its pages (SIGKILL in a child of the test)
// leaves no file and no temporary beside it, an earlier file of that name
// keeps its bytes, and the next start says once that the file was not saved.
TEST_F(ChartPrintTest, KilledSaveLeavesNoFileAndIsToldOnce)
{
    ASSERT_TRUE(source.vector);
    const QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF());
    const std::vector<QRect> areas = firstFourPages();
    if (!killPoint().isEmpty()) {
        source.vector(areas, {1, 2, 3, 4}, true, layout, killFolder() + QStringLiteral("/chart.pdf"),
                      [](int done, int) {
                          if (done == 2)
                              dieAt(QStringLiteral("pages"));
                          return true;
                      },
                      nullptr);
        ADD_FAILURE() << "the save ended";
        return;
    }
    TempDir dir;
    const QString kept = dir.file(QStringLiteral("chart.pdf"));
    ASSERT_TRUE(writeBytes(kept, "an earlier file"));
    runKilledChild(QStringLiteral("pages"), dir.path());
    if (HasFatalFailure())
        return;
    EXPECT_EQ(entriesUnder(dir.path()), QStringList{QStringLiteral("chart.pdf")});
    QFile f(kept);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("an earlier file"));
    EXPECT_EQ(recoverInterruptedWork(master),
              QStringList{QStringLiteral("The PDF file %1 was not saved: its writing was interrupted.").arg(kept)});
    EXPECT_TRUE(recoverInterruptedWork(master).isEmpty()) << "told twice";
    EXPECT_TRUE(entriesUnder(workNotesFolder()).isEmpty());
}


void ChartPrintTest::expectEmptyPagesLeftOut(const QString& screenshot)
{
    ASSERT_TRUE(source.blank);
    TfmPrintPreview preview;
    ASSERT_TRUE(preview.open(source));
    preview.bnA5->trigger();
    preview.bnLang->trigger();
    ASSERT_TRUE(preview.bnSkipEmpty->isChecked());
    const int left = preview.LeftOutCount;
    ASSERT_GT(left, 0) << "a pedigree at full scale has empty pages";
    ASSERT_LT(left, preview.PageCount);
    EXPECT_TRUE(preview.bnInfo->text().endsWith(QStringLiteral("%1 empty pages left out").arg(left)))
        << preview.bnInfo->text().toStdString();
    const PrintGrid grid = computePrintGrid(source.size, preview.layout());
    for (int n = 1; n <= preview.PageCount; ++n) {
        const QRect area = grid.page(n);
        const QImage page = source.draw(area, area.size() / 8);
        ASSERT_FALSE(page.isNull());
        int dark = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                dark += qGray(page.pixel(x, y)) < 150;
        if (preview.leftOut(n)) {
            EXPECT_EQ(dark, 0) << "page " << n << " left out is blank";
        }
    }
    expectPreviewShown(preview, screenshot);

    // The PDF has the pages printed, each with ink.
    TempDir dir;
    const QString pdf = dir.file(QStringLiteral("kept.pdf"));
    QString error;
    ASSERT_TRUE(preview.SaveToPdf(pdf, &error)) << error.toStdString();
    const int pages = pdfPages(pdf);
    EXPECT_EQ(pages, preview.PageCount - left);
    expectInkOnEveryPage(pdf, pages, dir);

    preview.bnSkipEmpty->trigger();
    EXPECT_EQ(preview.LeftOutCount, 0);
    EXPECT_FALSE(preview.bnInfo->text().contains(QLatin1Char(';')));
    preview.close();
}

namespace {

// A drawing cut into `cols` by `rows` pages of 1000 by 700 drawing pixels,
// printed on A5 landscape without the pages that hold nothing: the numbers
// (from 1, row by row) of the pages kept, once the PDF was found to hold
// exactly those pages, each with ink. Empty when the drawing or the PDF failed.
std::vector<int> printedPages(const QString& svg, int cols, int rows)
{
    TempDir dir;
    DrawingRaster raster;
    QString why;
    if (!raster.load(svg, dir.path(), &why)) {
        ADD_FAILURE() << "the drawing did not load: " << why.toStdString();
        return {};
    }
    PdfPages pages;
    pages.layout = QPageLayout(QPageSize(QPageSize::A5), QPageLayout::Landscape, QMarginsF());
    std::vector<int> kept;
    for (int n = 0; n < cols * rows; ++n) {
        const QRectF area((n % cols) * 1000, (n / cols) * 700, 1000, 700);
        if (raster.holdsParts(area)) {
            kept.push_back(n + 1);
            pages.areas.push_back(area);
        }
    }
    const QString pdf = dir.file(QStringLiteral("pages.pdf"));
    if (!writeChartPdf(raster, pages, pdf, {}, &why)) {
        ADD_FAILURE() << "the PDF was not written: " << why.toStdString();
        return {};
    }
    const int printed = pdfPages(pdf);
    EXPECT_EQ(printed, static_cast<int>(pages.areas.size()));
    if (printed == static_cast<int>(pages.areas.size()))
        expectInkOnEveryPage(pdf, printed, dir);
    return kept;
}

} // namespace

// Two cards at opposite corners of a drawing of three by three pages, joined
// by a line that turns two corners: the pages only the line's rectangle
// spans hold nothing and are left out; every page the PDF has shows ink.
TEST(ChartPrintPages, PagesThatALineOnlySpansAreLeftOut)
{
    const QString svg = QStringLiteral(
        "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"3000\" height=\"2100\" viewBox=\"0 0 3000 2100\">\n"
        "<style>.lineTree { fill: none; stroke: #000000; stroke-width: 3; } .cardM { fill: #8080c0; stroke: #000000; }</style>\n"
        "<g id=\"areaRect\" transform=\"translate(0,0)\">\n"
        "<rect x=\"100\" y=\"100\" width=\"200\" height=\"80\" class=\"cardM\"/>\n"
        "<rect x=\"2700\" y=\"1900\" width=\"200\" height=\"80\" class=\"cardM\"/>\n"
        "<path d=\"M 200 180 V 1050 H 2800 V 1900\" class=\"lineTree\"/>\n"
        "</g>\n</svg>\n");
    // Top left and bottom right: a card and the line; the middle row: the line across.
    EXPECT_EQ(printedPages(svg, 3, 3), (std::vector<int>{1, 4, 5, 6, 9}));
}

// A chart's title over the middle page of three, above the cards: its page
// prints although no card or line reaches it; the empty page does not.
TEST(ChartPrintPages, APageShowingOnlyTheTitlePrints)
{
    const QString svg = QStringLiteral(
        "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"3000\" height=\"700\" viewBox=\"0 0 3000 700\">\n"
        "<style>.textTitle { fill: #000000; font-family: Arial; font-size: 36pt; font-weight: bold; }"
        " .cardM { fill: #8080c0; stroke: #000000; }</style>\n"
        "<defs><text id=\"unused\" x=\"2500\" y=\"300\" class=\"textTitle\">Not drawn</text></defs>\n"
        "<text text-anchor=\"middle\" x=\"1500\" y=\"76\" class=\"textTitle\">Houses</text>\n"
        "<g id=\"areaRect\" transform=\"translate(0,0)\">\n"
        "<rect x=\"100\" y=\"400\" width=\"200\" height=\"80\" class=\"cardM\"/>\n"
        "</g>\n</svg>\n");
    EXPECT_EQ(printedPages(svg, 3, 1), (std::vector<int>{1, 2}));
}

// The full tree of a dense tree (cousins marrying through twenty
// generations, many paths to each founder, as a royal house has): its long
// lines between far rows cross many pages whose area holds no card, and
// only the pages with something drawn on them are printed.
class ChartPrintDenseTest : public ChartPrintTest {
public:
    int makeTree() override
    {
        CollapseTreeShape shape;
        shape.generations = 22;
        shape.familiesPerGeneration = 5;
        shape.seed = 89;
        tree = appendCollapseTree(conn(), shape);
        return tree.root;
    }
    int kind() const override { return 3; }
    CollapseTree tree;
};

TEST_F(ChartPrintDenseTest, EmptyPagesAreLeftOutOfTheDenseFullTree)
{
    ASSERT_GT(tree.rootPaths, 1000);
    expectEmptyPagesLeftOut(QStringLiteral("chart-print-dense-empty-pages.png"));
}

// At full scale on small paper many pages of a pedigree hold no card and no
// line: the preview leaves them out, says how many, shows them crossed out,
// and prints the rest; each page left out is blank, each page printed holds
// ink. Asked not to, it leaves none out.
TEST_F(ChartPrintTest, EmptyPagesAreLeftOutAndCounted)
{
    expectEmptyPagesLeftOut(QStringLiteral("chart-print-empty-pages.png"));
}

// A royal house's tree (forty-four generations of cousins marrying, long
// names) with the statistics of the chart and of every row beside it, in
// the chart kinds whose pages are cut differently: the pedigree, the full
// tree and the butterfly, whose cards are shown by reference. Saved as PDF
// on small paper at full scale, in either orientation, without the frame
// that would ink every page: the file has as many pages as the preview says
// it prints, none of them blank, and every page it leaves out is blank.
class ChartPrintRoyalTest : public ChartPrintTest, public ::testing::WithParamInterface<std::pair<int, bool>> {
public:
    int makeTree() override { return appendRoyalTree(conn(), RoyalTreeShape{44, 4, 11}).root; }
    int kind() const override { return GetParam().first; }
    void beforeWindow() override
    {
        Registry reg;
        reg.openKey(QStringLiteral("SOFTWARE\\KL\\fmTree"), true);
        reg.writeBool(QStringLiteral("ShowStatC"), true);
        reg.writeBool(QStringLiteral("ShowStatL"), true);
        reg.sync();
    }
};

TEST_P(ChartPrintRoyalTest, NoPagePrintedBlankAndNoPageWithInkLeftOut)
{
    ASSERT_TRUE(source.vector);
    const bool landscape = GetParam().second;
    TfmPrintPreview preview;
    ASSERT_TRUE(preview.open(source));
    preview.bnA5->trigger();
    (landscape ? preview.bnLang : preview.bnPortrait)->trigger();
    preview.bnShowLine->setChecked(false);
    ASSERT_TRUE(preview.bnSkipEmpty->isChecked());
    const int left = preview.LeftOutCount, printed = preview.PageCount - left;
    ASSERT_GT(printed, 20) << "a chart of many pages";
    TempDir dir;
    const QString pdf = dir.file(QStringLiteral("chart.pdf"));
    QString error;
    ASSERT_TRUE(preview.SaveToPdf(pdf, &error)) << error.toStdString();
    EXPECT_EQ(pdfPages(pdf), printed) << "as many pages as the preview prints";
    const std::vector<int> blank = blankPages(pdf, dir, QStringLiteral("kept"));
    EXPECT_TRUE(blank.empty()) << blank.size() << " blank pages printed, the first " << (blank.empty() ? 0 : blank.front());

    expectPreviewShown(preview, QStringLiteral("chart-print-royal-kind%1.png").arg(kind()));

    preview.close();
    // The pages left out, drawn as the print draws them, show nothing.
    if (left == 0)
        return;
    const PrintGrid grid = computePrintGrid(source.size, preview.layout());
    std::vector<QRect> areas;
    for (int n = 1; n <= preview.PageCount; ++n)
        if (preview.leftOut(n))
            areas.push_back(grid.page(n));
    const QString rest = dir.file(QStringLiteral("left.pdf"));
    const QPageLayout paper(QPageSize(QPageSize::A5), landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF());
    ASSERT_TRUE(source.vector(areas, {}, false, paper, rest, {}, &error)) << error.toStdString();
    EXPECT_EQ(blankPages(rest, dir, QStringLiteral("left")).size(), areas.size()) << "a page left out shows ink";
}

// Kind and orientation: each printed blank pages before, for its own reason.
INSTANTIATE_TEST_SUITE_P(Kinds, ChartPrintRoyalTest,
                         ::testing::Values(std::pair{0, false}, std::pair{3, true}, std::pair{5, false}));

} // namespace kl::test
