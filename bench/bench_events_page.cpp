// The events page of the real main window on large projects.
// On the first project (default: 100,000 persons generated) it prints
//   events_first_rows_ms  from choosing the events group until the grid has
//                         painted its first rows (bar 240 ms),
//   events_date_sort_ms   sorting every event by its date (bar 580 ms),
//   event_panel_avg_ms / max_ms  the event panel's rebuild over 1,000 Down
//                         presses in the events grid (bar 14 ms for the
//                         average, 20 ms for the slowest).
// On the second (default: 300,000 persons generated) it visits every page of
// the window in turn and back to the persons page, and prints
//   pages_peak_rss_mb     the peak resident memory from just before the
//                         project opened (bar 290 MB),
//   pages_max_visit_ms    the longest time one page change kept the window
//                         busy (bar 1000 ms).
// Usage: bench_events_page [--persons N] [--pages-persons M] [PROJECT.kldb [PAGES_PROJECT.kldb]]
// (--pages-persons 0 skips the page walk).
#include "BenchStart.h"
#include "BenchReport.h"
#include "BenchMainWindow.h"

#include "database/TdmMain.h"
#include "database/tools/ProjectGenerator.h"
#include "mainwindow/TfmMain.h"
#include "mainwindow/pages/EventsModel.h"
#include "mainwindow/pages/EventsPage.h"
#include "platform/core/Paths.h"
#include "platform/db/Connection.h"
#include "platform/settings/Registry.h"
#include "platform/ui/Application.h"
#include "platform/ui/SideBar.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

using namespace kl;

namespace {


double msSince(const QElapsedTimer& t)
{
    return t.nsecsElapsed() / 1e6;
}

QString generated(const QString& bin, const QTemporaryDir& tmp, const QString& name, int persons)
{
    const QString project = tmp.filePath(name);
    gen::ProjectGenOptions options;
    options.persons = persons;
    std::printf("generating %d persons...\n", persons);
    std::fflush(stdout);
    const gen::ProjectGenStats s = gen::generateProject(bin + QStringLiteral("KL_RU.kldb"), project, options);
    std::printf("generated %lld persons, %lld events in %.1f s\n", s.persons, s.events, s.seconds);
    std::fflush(stdout);
    return project;
}

// A main window on the project registered as PROJ_ID `id`.
TfmMain* openWindow(int id)
{
    auto* w = new TfmMain;
    w->resize(1600, 1000);
    w->show();
    while (!w->startupDone())
        QApplication::processEvents();
    w->openFromRecent(id);
    QApplication::processEvents();
    return w;
}

} // namespace

int main(int argc, char** argv)
{
    bench::startLikeTheProgram("bench_events_page");
    QTemporaryDir tmp;
    qputenv("KINLOOM_DATA_DIR", tmp.path().toUtf8());
    ui::Application app(argc, argv);
    int persons = 100000, pagesPersons = 300000;
    QStringList projects;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--persons") && i + 1 < args.size())
            persons = args[++i].toInt();
        else if (args[i] == QLatin1String("--pages-persons") && i + 1 < args.size())
            pagesPersons = args[++i].toInt();
        else
            projects << args[i];
    }
    if (persons < 1 || pagesPersons < 0) {
        std::fprintf(stderr, "Usage: bench_events_page [--persons N] [--pages-persons M] [PROJECT.kldb [PAGES_PROJECT.kldb]]\n");
        return 2;
    }
    bench::settingsOfAnEarlierRun(tmp);
    const QString bin = bench::programFolder() + QLatin1Char('/');
    const QString master = bench::workingMaster(tmp);
    if (master.isEmpty())
        return 1;
    const QString first = projects.value(0).isEmpty() ? generated(bin, tmp, QStringLiteral("events.kldb"), persons) : projects[0];

    TdmMain dm;
    dmMain = &dm;
    TdmMain::connectTo(dm.ADOConnectionM, master);
    bench::registerProject(dm, 1, first);
    bench::Figures figures;
    bool moved = true;
    TfmMain* window = nullptr;
    {
        TfmMain* w = openWindow(1);
        EventsPage* page = w->evenPage;
        QElapsedTimer t;
        t.start();
        w->dxNavBar->setActiveGroup(TfmMain::grpEven);
        page->grdEven->viewport()->repaint();
        const double firstRows = msSince(t);
        const int rows = page->model()->rowCount();
        std::printf("%d events listed, %d rows fetched\n", rows, page->model()->fetchedCount());

        t.restart();
        page->grdEven->sortByColumn(page->model()->columnOfField(QStringLiteral("DATE_ID")), Qt::AscendingOrder);
        page->grdEven->viewport()->repaint();
        const double sortMs = msSince(t);

        // Down presses from the middle of the list, where the dates are.
        QTableView* grid = page->grdEven;
        grid->setFocus();
        const int start = rows / 2;
        grid->setCurrentIndex(page->model()->index(start, 1));
        QApplication::processEvents();
        const int builds = page->panelBuilds();
        double total = 0, worst = 0;
        const int presses = std::min(1000, rows - start - 1);
        for (int i = 0; i < presses; ++i) {
            QElapsedTimer p;
            p.start();
            QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
            QApplication::sendEvent(grid, &down);
            grid->viewport()->repaint();
            const double ms = msSince(p);
            total += ms;
            worst = std::max(worst, ms);
            if (ms > 20)
                std::printf("  press %d: %.1f ms\n", i, ms);
        }
        moved = grid->currentIndex().row() == start + presses && page->panelBuilds() - builds == presses;
        std::printf("current row after the presses %d of %d, panels built %d%s\n", grid->currentIndex().row(),
                    start + presses, page->panelBuilds() - builds, moved ? "" : " (NOT MOVED)");
        const double avg = presses ? total / presses : 0.0;
        figures.add("events_first_rows_ms", firstRows, 240);
        figures.add("events_date_sort_ms", sortMs, 580);
        figures.add("event_panel_avg_ms", avg, 14);
        figures.add("event_panel_max_ms", worst, 20);
        window = w;
    }

    if (pagesPersons > 0 || projects.size() > 1) {
        const QString second = projects.size() > 1 ? projects[1]
                                                   : generated(bin, tmp, QStringLiteral("pages.kldb"), pagesPersons);
        bench::registerProject(dm, 2, second);
        // The first project closes as the second opens in the same window.
        TfmMain* w = window;
        w->dxNavBar->setActiveGroup(TfmMain::grpPers);
        QApplication::processEvents();
        const bool peakFromHere = bench::resetPeakRss();
        w->openFromRecent(2);
        QApplication::processEvents();
        double slowest = 0;
        QString slowestPage;
        auto visit = [&](const QString& name, const std::function<void()>& go) {
            QElapsedTimer t;
            t.start();
            go();
            QApplication::processEvents();
            w->repaint();
            const double ms = msSince(t);
            std::printf("  %s: %.0f ms, %.0f MB peak\n", qPrintable(name), ms, bench::peakRssMb());
            std::fflush(stdout);
            if (ms > slowest) {
                slowest = ms;
                slowestPage = name;
            }
        };
        for (int g : {TfmMain::grpFam, TfmMain::grpEven, TfmMain::grpDoc, TfmMain::grpTodo})
            visit(w->dxNavBar->groupName(g), [&] { w->dxNavBar->setActiveGroup(g); });
        visit(QStringLiteral("references"), [&] { w->dxNavBar->setActiveGroup(TfmMain::grpRefer); });
        for (int k = 0; k < 9; ++k)
            visit(QStringLiteral("reference %1").arg(k), [&] { w->dxNavBarItemSOURClick(k); });
        visit(w->dxNavBar->groupName(TfmMain::grpPers), [&] { w->dxNavBar->setActiveGroup(TfmMain::grpPers); });
        std::printf("slowest page: %s%s\n", qPrintable(slowestPage), peakFromHere ? "" : "; peak includes the generation");
        figures.add("pages_peak_rss_mb", bench::peakRssMb(), 290);
        figures.add("pages_max_visit_ms", slowest, 1000);
    }
    // The figures are out; the close declines the archive copy it may offer.
    std::fflush(stdout);
    if (window)
        bench::closeDeclining(window);
    dmMain = nullptr;
    return moved ? figures.exitCode() : 3;
}
