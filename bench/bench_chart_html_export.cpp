// The chart's interactive web page on a large project. A connected family
// group of 5,000 persons is appended to the 100,000-person project (whose
// persons carry photos as the generator gives them); the group founder's
// full-tree chart (kind 3) is built and exported with a page for every person
// of the project:
//   html_export_s: the export, from the chart's page to the last person page
//   (bar 30 s);
//   html_export_peak_mb: the process's peak memory by then (bar 1000 MB).
// Usage: bench_chart_html_export [PROJECT.kldb]  (without one, a project of
// 100,000 persons is generated into a temporary folder first).
#include "BenchMainWindow.h"
#include "BenchProject.h"
#include "BenchReport.h"
#include "BenchCharts.h"
#include "BenchStart.h"

#include "charts/engine/ChartContext.h"
#include "charts/engine/PedigreeChart.h"
#include "charts/engine/TemplateRow.h"
#include "charts/export/HtmlExport.h"
#include "common/MainState.h"
#include "database/TdmMain.h"
#include "database/tools/ProjectGenerator.h"
#include "mainwindow/ProjectDates.h"
#include "platform/db/Connection.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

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
    QDir().mkpath(dir.filePath(QStringLiteral("export")));
    job.fileName = dir.filePath(QStringLiteral("export/family.html"));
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
    figures.add("html_export_s", t.elapsed() / 1000.0, 30);
    figures.add("html_export_peak_mb", bench::peakRssMb(), 1000);
    dmMain = nullptr;
    return figures.exitCode();
}
