// The chart window's print picture and PNG export on a real tree: the GEDCOM
// file named by KL_EXAMPLE_GED (Gramps' example tree), imported afresh. The
// test is skipped where no such file is named.
#include "ChartFixture.h"
#include "ChartPageEval.h"
#include "PictureStats.h"

#include "charts/export/PageGrabber.h"
#include "charts/export/PrintGrid.h"
#include "charts/export/TfmPrintPreview.h"
#include "charts/window/ChartPage.h"
#include "charts/window/TfmTree.h"
#include "common/MainState.h"
#include "common/utils/OutputFolder.h"
#include "support/ExampleTree.h"
#include "platform/settings/Registry.h"
#include "support/SyncTestClient.h"
#include "support/web/WebStandIn.h"

#include <QCoreApplication>
#include <QDir>
#include <QImageReader>
#include <QTest>

using namespace kl;
using namespace kl::charts;

namespace kl::test {

// Takes one real family tree through the chart window from import to output: the imported file and
// the master database are connected, a person is looked up by name, and the window loads that
// person's chart. The same window then supplies the print picture and the PNG file. Both are
// judged by their shares of dark and inked pixels, not against stored images, so the test depends
// on the tree being large but not on exact drawing. Screenshots are saved along the way for
// viewing by eye.
class ExampleTreeChartTest : public ChartTest {};

TEST_F(ExampleTreeChartTest, WarnersChartPrintsAndExportsWhole)
{
    const QString ged = exampleTreeGedcom();
    if (ged.isEmpty())
        FAIL() << "KL_EXAMPLE_GED names no GEDCOM file";
    const gedcom::ImportOptions o = exampleTreeImport(ged, master.path(), binDir(), tempDir->path());
    const gedcom::ImportResult imported = gedcom::runGedcomImport(o);
    ASSERT_TRUE(imported.ok) << imported.error.toStdString();
    TdmMain::connectTo(dm->ADOConnection, o.details.file);
    TdmMain::connectTo(dm->ADOConnectionM, master.path());
    WebStandIn::install();
    Registry().deleteKey(QStringLiteral("SOFTWARE\\KL\\fmTree"));
    // A query that finds nobody converts to 0, which the assertion below stops before a window is
    // started on it.
    const int warren =
        scalar(QStringLiteral("SELECT PERS_ID FROM PERS WHERE SURN = 'Warner' AND DISPLAY_NAME LIKE '%Warren W.%'")).toInt();
    ASSERT_GT(warren, 0);

    auto window = std::make_unique<TfmTree>();
    ASSERT_TRUE(window->start(warren, 0));
    window->resize(1600, 1000);
    window->show();
    // The current page is tested before its flag because it can still be null while events are
    // being pumped.
    ASSERT_TRUE(pumpUntil([&] { return window->current() && window->current()->pageLoaded; }, 60000));
    const QString shots = binDir() + QStringLiteral("../screenshots/");
    QDir().mkpath(shots);
    const QImage shot = windowShowingChart(*window);
    EXPECT_TRUE(hasContent(shot));
    EXPECT_TRUE(shot.save(shots + QStringLiteral("chart-example-window.png")));
    const int cards = static_cast<int>(window->current()->pedigree->tables().dxPers.size());
    EXPECT_GT(cards, 100);

    // The print picture: every page its part of the chart, none dark.
    PrintSource source;
    // The print source arrives through a callback, so the flag tells the pumping loop when the
    // source has been filled.
    bool done = false;
    window->printSource([&](PrintSource s, const QString&) {
        source = std::move(s);
        done = true;
    });
    ASSERT_TRUE(pumpUntil([&] { return done; }, 120000));
    ASSERT_TRUE(source.draw);
    TfmPrintPreview preview;
    ASSERT_TRUE(preview.open(source));
    preview.resize(1400, 900);
    preview.bnStretchView->trigger();
    preview.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&preview));
    EXPECT_TRUE(preview.grab().save(shots + QStringLiteral("chart-example-print-preview.png")));
    EXPECT_GT(preview.PageCount, 4);
    // Uses the preview's own layout, so the pages checked below are divided as the preview divides
    // them.
    const PrintGrid grid = computePrintGrid(source.size, preview.layout());
    int inked = 0;
    for (int n = 1; n <= grid.pageCount(); ++n) {
        // Pages count from 1 and are drawn at an eighth of their size: 800 by 1200 becomes 100 by
        // 150.
        const QImage page = source.draw(grid.page(n), grid.page(n).size() / 8);
        ASSERT_FALSE(page.isNull()) << n;
        const auto [dark, ink] = darkAndInk(page);
        EXPECT_LT(dark, 0.25) << "page " << n;
        inked += ink > 0.001;
    }
    // Blank pages are allowed, since a chart need not fill its rectangle. The division is whole:
    // of 10 pages, at least 4 need ink.
    EXPECT_GT(inked, grid.pageCount() / 3);
    preview.close();

    // The PNG: the whole drawing on white.
    const QString png = QDir(tempDir->path()).filePath(QStringLiteral("warner.png"));
    const ExportEnd end = exportPicture(*window, 4, png, 120000);
    ASSERT_TRUE(end.ended);
    ASSERT_TRUE(end.ok) << end.error.toStdString();
    const QImage picture(png);
    ASSERT_FALSE(picture.isNull());
    // Only ever shrinks: a width of 9000 becomes 2400, while 1800 stays.
    const QImage small = picture.scaledToWidth(std::min(picture.width(), 2400), Qt::SmoothTransformation);
    EXPECT_TRUE(small.save(shots + QStringLiteral("chart-example-png-export.png")));
    const auto [dark, ink] = darkAndInk(small.convertToFormat(QImage::Format_RGB32));
    EXPECT_LT(dark, 0.1);
    EXPECT_GT(ink, 0.01);
    // Cards at the left and the right ends alike.
    const auto inkOf = [&](int from, int to) {
        // Counts pixels with a grey value below 200 in columns from "from" up to but not including
        // "to".
        int n = 0;
        for (int y = 0; y < small.height(); ++y)
            for (int x = from; x < to; ++x)
                n += qGray(small.pixel(x, y)) < 200;
        return n;
    };
    // The outer fifths: at width 2400, columns 0 to 479 and 1920 to 2399. A picture cut short at
    // one side would leave one empty.
    EXPECT_GT(inkOf(0, small.width() / 5), 0);
    EXPECT_GT(inkOf(small.width() * 4 / 5, small.width()), 0);
    // The window goes first, so it no longer exists when the output folder is removed.
    window.reset();
    removeOutputRunFolder();
}

} // namespace kl::test
