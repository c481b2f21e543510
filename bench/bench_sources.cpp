// The sources panel of the reference page on a large project: the source
// that the most records cite is shown (its picture, parts and the five lists
// of what cites it) and painted. Prints source_panel_ms (bar 60 ms) and
// exits non-zero when it is over its bar.
// Usage: bench_sources [PROJECT.kldb]  (without one, a project of 100,000
// persons is generated into a temporary folder first).
#include "BenchStart.h"
#include "BenchProject.h"
#include "BenchMainWindow.h"
#include "BenchReport.h"

#include "database/PersonEvents.h"
#include "database/TdmMain.h"
#include "mainwindow/TfmMain.h"
#include "mainwindow/pages/SourcesPanel.h"
#include "platform/core/Paths.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/ui/Application.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFrame>
#include <QTableView>
#include <QTemporaryDir>

#include <cstdio>

using namespace kl;

int main(int argc, char** argv)
{
    bench::startLikeTheProgram("bench_sources");
    QTemporaryDir tmp;
    qputenv("KINLOOM_DATA_DIR", tmp.path().toUtf8());
    ui::Application app(argc, argv);
    const QString master = bench::workingMaster(tmp);
    if (master.isEmpty())
        return 1;
    const QString project = bench::projectToMeasure(argc, argv, tmp);
    TdmMain dm;
    dmMain = &dm;
    TdmMain::connectTo(dm.ADOConnectionM, master);
    TdmMain::connectTo(dm.ADOConnection, project);
    LoadDictionaries();
    // The panel lives in the main window's reference page; here it stands on a frame of its own.
    auto* w = new TfmMain;

    const int sourId = dm.ADOConnection
                           .scalar(QStringLiteral("SELECT SOUR_ID FROM (SELECT SOUR_ID FROM PERS_SOUR UNION ALL SELECT SOUR_ID FROM "
                                                  "FAM_SOUR UNION ALL SELECT SOUR_ID FROM PERS_EVEN_SOUR UNION ALL SELECT SOUR_ID FROM "
                                                  "DOC_SOUR UNION ALL SELECT SOUR_ID FROM PLACE_SOUR) GROUP BY SOUR_ID "
                                                  "ORDER BY COUNT(*) DESC LIMIT 1"))
                           .toInt();
    QFrame host;
    host.resize(1400, 360);
    auto* panel = new SourcesPanel(*w, &host);
    host.show();
    QApplication::processEvents();

    QElapsedTimer t;
    t.start();
    panel->showSource(sourId);
    host.repaint();
    const double ms = t.nsecsElapsed() / 1e6;
    int cited = 0;
    for (db::Query* q : {dm.qrySourPers, dm.qrySourFam, dm.qrySourEven, dm.qrySourDoc, dm.qrySourPlace})
        cited += q->recordCount();
    std::printf("source %d cited %d times; %d rows in the persons grid\n", sourId, cited, panel->grdSourPers->model()->rowCount());

    bench::Figures figures;
    figures.add("source_panel_ms", ms, 60);
    delete panel;
    bench::closeDeclining(w); // the window deletes itself on close
    dmMain = nullptr;
    return cited > 0 ? figures.exitCode() : 3;
}
