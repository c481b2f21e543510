// The chart's interactive web page on a large project. A connected family
// group of 5,000 persons is appended to the 100,000-person project (whose
// persons carry photos as the generator gives them); the group founder's
// full-tree chart (kind 3) is built and exported with a page for every person
// of the chart (html_export_persons):
//   html_export_s: the export, from the chart's page to the last person page
//   (bar 7 s);
//   html_export_peak_mb: the process's peak memory by then (bar 340 MB);
//   template_preview_ms: then, in the template settings on template 76, a
//   change of the card width until the preview shows the redrawn page (the
//   median of five; the 300 ms pause that gathers a user's quick changes
//   before a redraw is not counted) (bar 95 ms).
// Usage: bench_chart_html_export [PROJECT.kldb [FOLDER]]  (without a project,
// one of 100,000 persons is generated into a temporary folder first; with a
// folder, the export is written there and kept, to compare two builds' output).
#include "BenchMainWindow.h"
#include "BenchProject.h"
#include "BenchReport.h"
#include "BenchCharts.h"
#include "BenchStart.h"

#include "charts/engine/ChartContext.h"
#include "charts/engine/PedigreeChart.h"
#include "charts/engine/TemplateRow.h"
#include "charts/export/HtmlExport.h"
#include "charts/templates/ShowTreeSetup.h"
#include "charts/templates/TfmTreeSetup.h"
#include "common/MainState.h"
#include "database/TdmMain.h"
#include "database/tools/ProjectGenerator.h"
#include "mainwindow/ProjectDates.h"
#include "platform/db/Connection.h"
#include "platform/web/BrowserView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSpinBox>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace kl;
using namespace kl::charts;

int main(int argc, char** argv)
{
    bench::startLikeTheProgram("bench_chart_html_export", 1800);
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString project = bench::projectToMeasure(argc, argv, dir);
    const int founder = bench::appendChartGroup(project);

    // The open project, as the chart window exports it.
    TdmMain dm;
    dmMain = &dm;
    TdmMain::connectTo(dm.ADOConnection, project);
    LoadProjectDateSettings(dm.ADOConnection, mainState());
    db::Connection master;
    master.open(QDir(bench::programFolder()).filePath(QStringLiteral("KL.kldb")), db::Connection::Mode::ReadOnly);

    TTabData tab = bench::fullTreeTab(founder, dir.filePath(QStringLiteral("tab1")));
    ChartContext ctx;
    ctx.project = &dm.ADOConnection;
    ctx.master = &master;
    ctx.tab = &tab;
    ctx.cardFields = loadCardFields(master);
    PedigreeChart chart(ctx);
    chart.LoadBranches();
    chart.BuildPedigree(76, founder, true);
    chart.RenderPedigree(76);

    // The body as the page holds it (no browser: the written page's own body).
    const QString all = chart.PageLines.join(QStringLiteral("\r\n"));
    const qsizetype from = all.indexOf(QLatin1String("<body"));
    const qsizetype to = all.lastIndexOf(QLatin1String("</body>"));
    InteractiveHtmlJob job;
    const QString exportFolder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : dir.filePath(QStringLiteral("export"));
    QDir().mkpath(exportFolder);
    job.fileName = QDir(exportFolder).filePath(QStringLiteral("family.html"));
    job.pageLines = chart.PageLines;
    job.bodyHtml = from >= 0 && to > from ? all.mid(from, to + 7 - from) : QString();
    job.imagesDir = QDir(tab.Folder).filePath(QStringLiteral("images"));
    job.packageFile = chartPackageFile(bench::programFolder(), QStringLiteral("EN"));
    job.screenClass = QStringLiteral("MEDIUM");
    job.project = &dm.ADOConnection;
    int pages = 0;
    job.progress = [&pages](int done, int) {
        pages = done;
        return true;
    };

    bench::Figures figures;
    QElapsedTimer t;
    t.start();
    try {
        exportInteractiveHtml(job);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "export failed: %s\n", e.what());
        return 1;
    }
    figures.note("html_export_persons", pages + 1);
    figures.add("html_export_s", t.elapsed() / 1000.0, 7);
    figures.add("html_export_peak_mb", bench::peakRssMb(), 340);

    // The template settings on the same project: a change to the redrawn preview shown.
    const QString masterCopy = bench::workingMaster(dir);
    if (masterCopy.isEmpty())
        return 1;
    TdmMain::connectTo(dm.ADOConnectionM, masterCopy);
    int lineStyle = 0, vShift = 6, radius = 10;
    TreeSetupHost host;
    host.tab = &tab;
    host.lineStyle = &lineStyle;
    host.vShift = &vShift;
    host.radius = &radius;
    host.chartW = 800;
    host.chartH = 600;
    tab.TreeType = 0;
    TfmTreeSetup setup(host, 1, 0);
    setup.load(76, -1, TBackData());
    setup.show();
    auto waitReady = [&setup](int redraws) {
        QElapsedTimer wait;
        wait.start();
        while ((setup.previewRedraws() < redraws || !setup.previewReady()) && wait.elapsed() < 30000)
            QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        return setup.previewRedraws() >= redraws && setup.previewReady();
    };
    if (!waitReady(1)) {
        std::fprintf(stderr, "the template preview never loaded\n");
        return 1;
    }
    std::vector<double> previews;
    for (int i = 0; i < 5; ++i) {
        const int before = setup.previewRedraws();
        QElapsedTimer change;
        change.start();
        setup.edCardWidth->setValue(setup.edCardWidth->value() + 10);
        setup.RedrawCardPreview();
        if (!waitReady(before + 1)) {
            std::fprintf(stderr, "the template preview did not load again\n");
            return 1;
        }
        previews.push_back(static_cast<double>(change.elapsed()));
        // Let the pause after the change run out (its redraw too) before the next one.
        QElapsedTimer pause;
        pause.start();
        while (pause.elapsed() < 400)
            QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        waitReady(setup.previewRedraws());
    }
    std::sort(previews.begin(), previews.end());
    figures.add("template_preview_ms", previews[previews.size() / 2], 95);
    dmMain = nullptr;
    return figures.exitCode();
}
