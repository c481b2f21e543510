// The chart window on a large project. A connected family group of 5,000
// persons is appended to the 100,000-person project; for its founder's full
// tree (kind 3) the benchmark prints:
//   1. chart_window_open_ms: the window made, the chart built and written,
//      until its page has loaded in the browser (bar 3000 ms);
//   2. drag_save_ms: storing the drag session with every card moved (bar 50 ms);
//   3. drag_edit_off_ms: edit mode off until the page is rewritten: offsets
//      read, session stored, every connector moved, the body written (bar 1500 ms);
//   4. svg_export_ms: the SVG export of the chart (bar 2000 ms);
//   5. jpeg_export_ms: a JPEG of the whole chart as its SVG export draws it, at
//      the setting's factor 1, held to the format's limits once the user has
//      taken the smaller picture (bar 10000 ms);
//   6. png_export_peak_mb: the most memory the program and its browser-engine
//      processes held together while the PNG of the whole chart was written
//      (bar 500 MB), what it took on top of what they held before it
//      (png_export_added_mb), and png_export_ms. An export that has not ended after
//      ten minutes prints the peak so far and how far it got, and the
//      benchmark ends over its bar.
//   7. pdf_export_ms, pdf_size_mb and pdf_peak_mb: Print, its preview (A4
//      portrait at 100 %, empty pages left out) and Save as PDF of the whole
//      chart: the PDF's writing time (bar 60000 ms), its size (bar 20 MB) and
//      the most memory the program and its engine processes held from the
//      print command to the PDF's end (bar 500 MB); beside the size, the
//      pictures the PDF stores (pdf_pictures, as poppler's pdfimages lists
//      them: each portrait and stock silhouette once) and draws (pdf_pictures_drawn).
//   8. butterfly_open_ms: the butterfly (kind 5) of a couple whose
//      ancestries are two generated royal-shaped trees of 44 generations
//      (some 1,200 cards): the window made until the page has drawn a frame
//      with the couple's cards in view (bar 5000 ms); beside it the
//      drawing's height (butterfly_height_px).
// Usage: bench_chart_window [PROJECT.kldb]  (without one, a project of 100,000
// persons is generated into a temporary folder first).
#include "BenchMainWindow.h"
#include "BenchProject.h"
#include "BenchReport.h"
#include "BenchStart.h"
#include "ProcessTreeMemory.h"
#include "charts/export/TfmPrintPreview.h"
#include "charts/window/ChartPage.h"
#include "charts/window/DragStore.h"
#include "charts/window/TfmTree.h"
#include "common/MainState.h"
#include "common/dates/DateCache.h"
#include "common/utils/OutputFolder.h"
#include "database/TdmMain.h"
#include "database/dates/DateCacheSync.h"
#include "database/tools/ProjectGenerator.h"
#include "platform/ui/TaskDialog.h"
#include "support/RoyalTree.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImageReader>
#include <QProcess>
#include <QProgressBar>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

using namespace kl;
using namespace kl::charts;

namespace {

// The longest the PNG export of the whole chart may take before the benchmark gives up.
constexpr int kPngMinutes = 10;

bool pumpUntil(const std::function<bool()>& done, int ms = 120000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// The pictures of a PDF as poppler lists them: how many it draws and how
// many it stores (objects), masks left out; -1 when pdfimages cannot say.
std::pair<int, int> pdfPictures(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    if (!p.waitForFinished(600000) || p.exitCode() != 0)
        return {-1, -1};
    const QStringList rows = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    int drawn = 0;
    QSet<QString> objects;
    for (const QString& row : rows.mid(2)) {
        const QStringList c = row.simplified().split(QLatin1Char(' '));
        if (c.size() < 12 || c[2] == QLatin1String("smask"))
            continue;
        ++drawn;
        objects << c[10];
    }
    return {drawn, static_cast<int>(objects.size())};
}

// Whether the page shows the whole card of each person, once it has drawn a
// frame: asked again until it does or `ms` have passed.
bool cardsInView(TfmTree& window, const QList<int>& persons, int ms)
{
    QStringList ids;
    for (const int p : persons)
        ids << QStringLiteral("'PERS_%1'").arg(p);
    const QString script = QStringLiteral(
        "(function (ids) { if (window.__klFrame !== 2) { if (window.__klFrame !== 1) { window.__klFrame = 1;"
        " requestAnimationFrame(function () { requestAnimationFrame(function () { window.__klFrame = 2; }); }); }"
        " return false; }"
        " var a = document.getElementsByTagName('a'), seen = 0;"
        " for (var i = 0; i < a.length; ++i) {"
        "  if (ids.indexOf(a[i].getAttribute('xlink:href') || a[i].getAttribute('href')) < 0) continue;"
        "  var r = a[i].getBoundingClientRect();"
        "  if (r.width > 0 && r.left >= 0 && r.top >= 0 && r.right <= window.innerWidth && r.bottom <= window.innerHeight) ++seen; }"
        " return seen >= ids.length; })([%1])").arg(ids.join(QLatin1Char(',')));
    bool inView = false;
    return pumpUntil([&] {
        if (!window.current() || !window.current()->pageLoaded || window.current()->placedSerial != window.current()->loadSerial)
            return false;
        bool answered = false;
        window.current()->page->run(script, [&](const QVariant& v) {
            inView = v.toBool();
            answered = true;
        });
        pumpUntil([&] { return answered; }, ms);
        return inView;
    }, ms);
}

} // namespace

int main(int argc, char** argv)
{
    kl::bench::startLikeTheProgram("bench_chart_window");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    bench::settingsOfAnEarlierRun(dir);
    const QString project = bench::projectToMeasure(argc, argv, dir);
    gen::ProjectGenOptions group;
    group.persons = 5000;
    group.seed = 5;
    const int founder = static_cast<int>(gen::appendFamilyGroup(project, group));
    const QString masterFile = bench::workingMaster(dir);
    if (masterFile.isEmpty())
        return 2;
    TdmMain dm;
    dmMain = &dm;
    TdmMain::connectTo(dm.ADOConnection, project);
    TdmMain::connectTo(dm.ADOConnectionM, masterFile);
    auto dates = std::make_shared<DateCache>();
    LoadDateCache(dm.ADOConnection, *dates);
    mainState().fDateCache = dates;
    mainState().ConfirmAfterExport = false;
    bench::Figures figures;

    QElapsedTimer t;
    t.start();
    auto window = std::make_unique<TfmTree>();
    window->resize(1600, 1000);
    window->show();
    if (!window->start(founder, 3)) {
        std::fprintf(stderr, "The chart window made no tab.\n");
        return 3;
    }
    std::fprintf(stderr, "chart built and written after %.0f ms\n", t.nsecsElapsed() / 1e6);
    if (!pumpUntil([&] { return window->current() && window->current()->pageLoaded; })) {
        std::fprintf(stderr, "The chart page did not load within two minutes.\n");
        return 3;
    }
    figures.add("chart_window_open_ms", t.nsecsElapsed() / 1e6, 3000);
    ChartTab& tab = *window->current();
    figures.note("cards", static_cast<double>(tab.pedigree->tables().dxPers.size()));

    // Every card moved.
    for (PersNode& n : tab.pedigree->tables().dxPers) {
        n.OFFSET_X = 10;
        n.OFFSET_Y = -10;
    }
    t.restart();
    SaveDragSession(dm.ADOConnection, tab.data, tab.pedigree->tables(),
                    {tab.ctx.templ.CARD_WIDTH, tab.ctx.templ.CARD_HEIGHT, tab.ctx.templ.CARD_OFFSET});
    figures.add("drag_save_ms", t.nsecsElapsed() / 1e6, 50);

    // Edit mode on and every card dragged, drawn before the user turns edit mode off.
    window->bnEditModeClick(true);
    bool moved = false;
    window->current()->page->run(QStringLiteral(
        "document.querySelectorAll('g.g_node').forEach(function (g) { g.setAttribute('offsetx', '20');"
        " g.setAttribute('offsety', '10'); g.setAttribute('transform', 'translate(20 10)'); }); 1"),
        [&moved](const QVariant&) { moved = true; });
    pumpUntil([&] { return moved; });
    pumpUntil([] { return false; }, 300);
    bool stored = false;
    t.restart();
    window->bnEditMode->setChecked(false);
    window->bnEditModeClick(false, [&stored] { stored = true; });
    if (!pumpUntil([&] { return stored; })) {
        std::fprintf(stderr, "Edit mode off did not end.\n");
        return 3;
    }
    figures.add("drag_edit_off_ms", t.nsecsElapsed() / 1e6, 1500);

    bool done = false, ok = false;
    t.restart();
    window->exportSvg(dir.filePath(QStringLiteral("chart.svg")), [&](bool success, const QString&) {
        ok = success;
        done = true;
    });
    pumpUntil([&] { return done; });
    if (!ok)
        std::fprintf(stderr, "The SVG export failed.\n");
    figures.add("svg_export_ms", t.nsecsElapsed() / 1e6, 2000);

    // The whole chart at factor 1.
    Registry reg;
    reg.openKey(QStringLiteral("SOFTWARE\\KL\\fmSetup"), true);
    reg.writeInteger(QStringLiteral("ScaleImage"), 2);
    reg.sync();
    // A chart wider than a JPEG may be is asked about first: the user takes the smaller picture.
    ui::ScriptedTaskDialogs answers;
    answers.answer(0);
    done = ok = false;
    t.restart();
    window->exportBitmap(3, dir.filePath(QStringLiteral("chart.jpg")), [&](bool success, const QString& why) {
        ok = success;
        done = true;
        if (!success)
            std::fprintf(stderr, "The JPEG export failed: %s\n", qPrintable(why));
    });
    pumpUntil([&] { return done; });
    figures.add("jpeg_export_ms", t.nsecsElapsed() / 1e6, 10000);
    const QSize jpeg = QImageReader(dir.filePath(QStringLiteral("chart.jpg"))).size();
    figures.note("jpeg_width", jpeg.width());
    figures.note("jpeg_height", jpeg.height());

    // The PNG holds the whole chart at factor 1.
    bench::ProcessTreeMemory memory;
    const qint64 before = bench::ProcessTreeMemory::currentMb();
    figures.note("memory_before_png_mb", static_cast<double>(before));
    memory.start();
    done = ok = false;
    t.restart();
    // The export runs in loops of its own, inside which no outer wait can
    // end: a deadline inside them prints the figure measured so far and how
    // far the export got, and ends the benchmark over its bar.
    QProgressBar* progress = window->findChild<QProgressBar*>(QStringLiteral("pbMain"));
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [&] {
        std::fprintf(stderr, "The PNG export did not end within %d minutes.\n", kPngMinutes);
        figures.add("png_export_peak_mb", static_cast<double>(memory.stop()), 500);
        figures.note("png_export_percent_done", progress ? progress->value() : -1);
        figures.add("png_export_ms", t.nsecsElapsed() / 1e6, kPngMinutes * 60000.0);
        std::fflush(stdout);
        dir.remove();
        std::_Exit(1);
    });
    deadline.start(kPngMinutes * 60000);
    window->exportBitmap(4, dir.filePath(QStringLiteral("chart.png")), [&](bool success, const QString& why) {
        ok = success;
        done = true;
        if (!success)
            std::fprintf(stderr, "The PNG export failed: %s\n", qPrintable(why));
    });
    pumpUntil([&] { return done; }, kPngMinutes * 60000);
    deadline.stop();
    const qint64 peak = memory.stop();
    figures.add("png_export_peak_mb", static_cast<double>(peak), 500);
    // What the export itself took on top of the program and the window.
    figures.note("png_export_added_mb", static_cast<double>(peak - before));
    figures.note("png_export_ms", t.nsecsElapsed() / 1e6);
    const QSize png = QImageReader(dir.filePath(QStringLiteral("chart.png"))).size();
    figures.note("png_width", png.width());
    figures.note("png_height", png.height());
    QFile::remove(dir.filePath(QStringLiteral("chart.png")));
    if (!ok)
        return 1;

    // Print, the preview and its PDF.
    bench::ProcessTreeMemory printMemory;
    printMemory.start();
    PrintSource print;
    bool got = false;
    window->printSource([&](PrintSource s, const QString& why) {
        print = std::move(s);
        got = true;
        if (!print.vector)
            std::fprintf(stderr, "The print could not be made: %s\n", qPrintable(why));
    });
    pumpUntil([&] { return got; });
    if (!print.vector)
        return 1;
    {
        TfmPrintPreview preview;
        preview.open(print);
        figures.note("pdf_pages", preview.PageCount - preview.LeftOutCount);
        figures.note("pdf_pages_left_out", preview.LeftOutCount);
        const QString pdf = dir.filePath(QStringLiteral("chart.pdf"));
        QString why;
        t.restart();
        ok = preview.SaveToPdf(pdf, &why);
        figures.add("pdf_export_ms", t.nsecsElapsed() / 1e6, 60000);
        if (!ok)
            std::fprintf(stderr, "The PDF export failed: %s\n", qPrintable(why));
        figures.add("pdf_size_mb", QFileInfo(pdf).size() / 1048576.0, 20);
        const auto [drawn, stored] = pdfPictures(pdf);
        figures.note("pdf_pictures", stored);
        figures.note("pdf_pictures_drawn", drawn);
        // A chart of cards holds at least the stock silhouettes of both sexes.
        if (stored < 2) {
            std::fprintf(stderr, "The PDF holds %d pictures: its cards' portraits are missing.\n", stored);
            ok = false;
        }
        preview.close();
    }
    print = PrintSource();
    figures.add("pdf_peak_mb", static_cast<double>(printMemory.stop()), 500);
    window.reset();

    // The largest butterfly: two deep ancestries of heavy pedigree collapse.
    const test::RoyalTree his = test::appendRoyalTree(dm.ADOConnection, test::RoyalTreeShape{44, 4, 11});
    const test::RoyalTree hers = test::appendRoyalTree(dm.ADOConnection, test::RoyalTreeShape{44, 4, 12});
    dm.ADOConnection.exec(QStringLiteral("UPDATE PERS SET SEX = 'M' WHERE PERS_ID = ?"), {{{}, his.root}});
    dm.ADOConnection.exec(QStringLiteral("UPDATE PERS SET SEX = 'F' WHERE PERS_ID = ?"), {{{}, hers.root}});
    dm.ADOConnection.exec(QStringLiteral("INSERT INTO FAM (PERS1_ID, PERS2_ID, TYPE_ID, IS_RAZVOD) VALUES (?, ?, 1, 0)"),
                          {{{}, his.root}, {{}, hers.root}});
    t.restart();
    window = std::make_unique<TfmTree>();
    window->resize(1600, 1000);
    window->show();
    if (!window->start(his.root, 5)) {
        std::fprintf(stderr, "The chart window made no butterfly.\n");
        return 3;
    }
    const bool inView = cardsInView(*window, {his.root, hers.root}, 300000);
    figures.add("butterfly_open_ms", t.nsecsElapsed() / 1e6, 5000);
    if (!inView) {
        std::fprintf(stderr, "The butterfly's couple was not in view within five minutes.\n");
        ok = false;
    }
    figures.note("butterfly_height_px", window->current()->data.CanvasHeight);
    window.reset();
    removeOutputRunFolder();
    dmMain = nullptr;
    return ok ? figures.exitCode() : 1;
}
