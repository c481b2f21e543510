// The import as a user runs it: the main window's Import command, the wizard's
// pages and run, and the imported project opened in the window, against the
// import routine alone on the same file (the 100,000-person generated project
// exported as GEDCOM, or a .ged named on the command line). Figures:
//   gedcom_import_ms          the import routine alone (no bar of its own here)
//   window_import_ms          from the command to the opened project's first
//                             rows painted (bar 1.3 x the first)
//   window_import_peak_mb     the peak resident memory from the command on
//                             (bar 400; the window's own memory before the
//                             command is printed as window_rss_before_mb)
//   window_rss_after_mb       resident memory with the project opened (bar 400,
//                             as the wizard's)
#include "BenchGedcom.h"
#include "BenchMainWindow.h"
#include "BenchReport.h"
#include "BenchStart.h"
#include "common/MainState.h"
#include "database/TdmMain.h"
#include "exchange/import/ImportJob.h"
#include "exchange/ui/TfmImportNew.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/PersonsModel.h"
#include "mainwindow/TfmMain.h"
#include "platform/core/Paths.h"
#include "platform/ui/Application.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>

#include <cstdio>

using namespace kl;

namespace {

constexpr double kWindowFactor = 1.3;
constexpr double kPeakBarMb = 400;

} // namespace

int main(int argc, char** argv)
{
    bench::startLikeTheProgram("bench_import_window");
    QTemporaryDir tmp;
    qputenv("KINLOOM_DATA_DIR", tmp.path().toUtf8());
    ui::Application app(argc, argv);
    bench::settingsOfAnEarlierRun(tmp);
    const QString bin = bench::programFolder() + QLatin1Char('/');
    const QString master = bench::workingMaster(tmp);
    if (master.isEmpty())
        return 1;

    const QString ged = bench::gedcomToImport(app.arguments(), tmp.path());

    // The import routine alone, into a project of its own; only the project
    // the window imports stays registered.
    const qint64 plainMs = bench::timePlainImport(ged, master, bin, tmp.path());
    if (plainMs < 0)
        return 1;
    {
        db::Connection m;
        m.open(master);
        m.exec(QStringLiteral("DELETE FROM PROJ"));
    }

    const QString projects = tmp.filePath(QStringLiteral("projects"));
    QDir().mkpath(projects);
    TdmMain dm;
    dmMain = &dm;
    TdmMain::connectTo(dm.ADOConnectionM, master);
    dm.ADOConnectionM.exec(QStringLiteral("INSERT OR REPLACE INTO CONFIG (PARAM_NAME, PARAM_VALUE) VALUES ('PROJ_PATH', ?)"),
                           {{{}, projects}});
    // The wizard as the Import command shows it, its pages gone through as a
    // user does: the file, a new project of the proposed name, Load.
    bool reachedFinish = false;
    mainHooks().showImport = [&](QWidget* parent) {
        ImportEnv env;
        env.master = &dmMain->ADOConnectionM;
        env.templateDir = programDir();
        env.localeId = 1033;
        env.openProjectId = mainState().fProjectID;
        TfmImportNew wizard(env, parent);
        wizard.start();
        wizard.show();
        wizard.edFileName->setText(ged);
        MainHooks::ImportOutcome out{-1, false};
        if (!wizard.goNext() || !wizard.goNext() || wizard.currentId() != TfmImportNew::wcpReadyToLoad)
            return out;
        wizard.goNext();
        wizard.waitForRun();
        QCoreApplication::processEvents();
        reachedFinish = wizard.currentId() == TfmImportNew::wcpFinish && wizard.TargetProjectID > 0;
        wizard.cbOpenProject->setChecked(true);
        out = {wizard.TargetProjectID > 0 ? wizard.TargetProjectID : -1, wizard.cbOpenProject->isChecked()};
        wizard.close();
        return out;
    };

    auto* w = new TfmMain;
    w->resize(1600, 1000);
    w->show();
    while (!w->startupDone())
        QApplication::processEvents();
    QApplication::processEvents();

    const double before = bench::currentRssMb();
    const bool peakFromHere = bench::resetPeakRss();
    QElapsedTimer t;
    t.start();
    w->bnImportClick();
    QApplication::processEvents();
    w->repaint();
    const qint64 windowMs = t.elapsed();
    const double peak = bench::peakRssMb();
    const double after = bench::currentRssMb();
    const int rows = w->persModel->rowCount();
    std::printf("persons listed=%d, finish page reached=%s%s\n", rows, reachedFinish ? "yes" : "NO",
                peakFromHere ? "" : "; peak includes the plain import");
    bench::Figures figures;
    figures.note("gedcom_import_ms", static_cast<double>(plainMs));
    figures.add("window_import_ms", static_cast<double>(windowMs), kWindowFactor * static_cast<double>(plainMs));
    figures.note("window_rss_before_mb", before);
    figures.add("window_import_peak_mb", peak, kPeakBarMb);
    figures.add("window_rss_after_mb", after, kPeakBarMb);
    std::fflush(stdout);
    bench::closeDeclining(w);
    mainHooks().showImport = nullptr;
    dmMain = nullptr;
    return reachedFinish && rows > 0 ? figures.exitCode() : 3;
}
