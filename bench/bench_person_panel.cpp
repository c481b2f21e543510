// Moving through the persons grid of a large project in the real main window:
// each Down press makes the next person current and rebuilds the person
// panel, relatives tree, menus, photo and history. Prints the average and
// the slowest rebuild over 1,000 presses (bar 20 ms each), then sorts the
// grid by birth date and prints the time of the sort (bar 190 ms).
// Usage: bench_person_panel [--persons N] [PROJECT.kldb]
#include "BenchStart.h"
#include "BenchReport.h"
#include "BenchMainWindow.h"
#include "BenchProject.h"

#include "database/TdmMain.h"
#include "database/tools/ProjectGenerator.h"
#include "mainwindow/PersonsModel.h"
#include "mainwindow/TfmMain.h"
#include "platform/core/Paths.h"
#include "platform/db/Connection.h"
#include "platform/settings/Registry.h"
#include "platform/ui/Application.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace kl;

int main(int argc, char** argv)
{
    bench::startLikeTheProgram("bench_person_panel");
    QTemporaryDir tmp;
    qputenv("KINLOOM_DATA_DIR", tmp.path().toUtf8());
    ui::Application app(argc, argv);
    const bench::ProjectArguments arguments = bench::projectArguments();
    gen::ProjectGenOptions options = arguments.options;
    QString project = arguments.project;
    if (options.persons < 1) {
        std::fprintf(stderr, "Usage: bench_person_panel [--persons N] [PROJECT.kldb]\n");
        return 2;
    }
    bench::settingsOfAnEarlierRun(tmp);
    const QString bin = bench::programFolder() + QLatin1Char('/');
    const QString master = bench::workingMaster(tmp);
    if (master.isEmpty())
        return 1;
    if (project.isEmpty()) {
        project = tmp.filePath(QStringLiteral("large.kldb"));
        std::printf("generating %d persons...\n", options.persons);
        std::fflush(stdout);
        gen::generateProject(bin + QStringLiteral("KL_RU.kldb"), project, options);
    }
    TdmMain dm;
    dmMain = &dm;
    TdmMain::connectTo(dm.ADOConnectionM, master);
    bench::registerProject(dm, 1, project);
    auto* w = new TfmMain;
    w->resize(1600, 1000);
    w->show();
    while (!w->startupDone())
        QApplication::processEvents();
    w->openFromRecent(1);
    QApplication::processEvents();
    QTableView* grid = w->grdPers;
    grid->setFocus();
    grid->setCurrentIndex(w->persModel->index(0, 2));
    QApplication::processEvents();

    double total = 0, worst = 0;
    const int presses = std::min(1000, w->persModel->rowCount() - 1);
    for (int i = 0; i < presses; ++i) {
        QElapsedTimer t;
        t.start();
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(grid, &down);
        grid->viewport()->repaint();
        const double ms = t.nsecsElapsed() / 1e6;
        total += ms;
        worst = std::max(worst, ms);
    }
    const bool moved = grid->currentIndex().row() == presses;
    std::printf("rows %d; current row after the presses %d%s\n", w->persModel->rowCount(), grid->currentIndex().row(),
                moved ? "" : " (NOT MOVED)");
    std::printf("person panel rebuild: worst %.2f ms\n", worst);

    QElapsedTimer t;
    t.start();
    grid->sortByColumn(w->persModel->columnOfField(QStringLiteral("BIRTH_DATE_ID")), Qt::AscendingOrder);
    grid->viewport()->repaint();
    const double sortMs = t.nsecsElapsed() / 1e6;

    bench::Figures figures;
    figures.add("person_panel_rebuild_avg_ms", presses ? total / presses : 0.0, 20);
    figures.add("birth_date_sort_ms", sortMs, 190);
    bench::closeDeclining(w); // the window deletes itself on close
    dmMain = nullptr;
    return moved ? figures.exitCode() : 3;
}
