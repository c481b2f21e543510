// Moving through the persons grid of a large project in the real main window:
// each Down press makes the next person current and rebuilds the person
// panel, relatives tree, menus, photo and history. Prints the average and
// the slowest rebuild over 1,000 presses (bar 20 ms each), then sorts the
// grid by birth date and prints the time of the sort (bar 500 ms).
// Usage: bench_person_panel [--persons N] [PROJECT.kldb]
#include "BenchReport.h"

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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir tmp;
    qputenv("KINLOOM_DATA_DIR", tmp.path().toUtf8());
    ui::Application app(argc, argv);
    gen::ProjectGenOptions options;
    QString project;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--persons") && i + 1 < args.size())
            options.persons = args[++i].toInt();
        else
            project = args[i];
    }
    if (options.persons < 1) {
        std::fprintf(stderr, "Usage: bench_person_panel [--persons N] [PROJECT.kldb]\n");
        return 2;
    }
    // Settings of its own, as of an earlier run: a machine without any would
    // start with the new-project wizard and wait there.
    Registry::setFileName(tmp.filePath(QStringLiteral("registry.ini")));
    {
        Registry reg;
        reg.openKey(QStringLiteral("SOFTWARE\\KL\\fmMain"), true);
        reg.writeInteger(QStringLiteral("WindowState"), 0);
    }
    const QString bin = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../bin")) + QLatin1Char('/');
    setProgramDir(bin);
    const QString master = tmp.filePath(QStringLiteral("KL.kldb"));
    if (!QFile::copy(bin + QStringLiteral("KL.kldb"), master)) {
        std::fprintf(stderr, "Build the databases first (KL.kldb in %s)\n", qPrintable(bin));
        return 1;
    }
    QFile::setPermissions(master, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (project.isEmpty()) {
        project = tmp.filePath(QStringLiteral("large.kldb"));
        std::printf("generating %d persons...\n", options.persons);
        std::fflush(stdout);
        gen::generateProject(bin + QStringLiteral("KL_RU.kldb"), project, options);
    }
    TdmMain dm;
    dmMain = &dm;
    TdmMain::connectTo(dm.ADOConnectionM, master);
    dm.ADOConnectionM.exec(QStringLiteral("INSERT INTO PROJ (PROJ_ID, PROJ_NAME, FILE_NAME, DOC_PATH, NOTES, LANG_ID, "
                                          "IS_EXAMPLE, GROUP_ID, PERS_COUNT, CREATE_DATE) VALUES (1, 'Large', ?, '', "
                                          "'', 1, 0, 0, 0, '2024-01-01T00:00:00')"),
                           {{{}, project}});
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
    std::printf("person_panel_rebuild_avg_ms=%.2f max_ms=%.2f (bar 20)\n", presses ? total / presses : 0.0, worst);

    QElapsedTimer t;
    t.start();
    grid->sortByColumn(w->persModel->columnOfField(QStringLiteral("BIRTH_DATE_ID")), Qt::AscendingOrder);
    grid->viewport()->repaint();
    const double sortMs = t.nsecsElapsed() / 1e6;

    bench::Figures figures;
    figures.add("person_panel_rebuild_avg_ms", presses ? total / presses : 0.0, 20);
    figures.add("birth_date_sort_ms", sortMs, 500);
    w->close();
    QApplication::processEvents();
    dmMain = nullptr;
    return moved ? figures.exitCode() : 3;
}
