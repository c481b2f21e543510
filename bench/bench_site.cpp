// The web site of a large project as the site tab builds it with its
// defaults: every page and the full tree, no per-person charts.
//
//   bench_site [project.kldb]
//
// Without a project, the generator's 50,000-person project (a photo on every
// tenth person) is made in a temporary folder. With KL_BENCH_KEEP set the
// folder (and the site in it) is kept and named, to compare two builds.
#include "BenchMainWindow.h"
#include "BenchProject.h"
#include "BenchReport.h"

#include "platform/core/Paths.h"
#include "platform/db/Connection.h"
#include "site/core/GenerateSite.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    dir.setAutoRemove(qEnvironmentVariableIsEmpty("KL_BENCH_KEEP"));
    kl::gen::ProjectGenOptions generated;
    generated.persons = 50000;
    const QString projectFile = kl::bench::projectToMeasure(argc, argv, dir, generated);

    // Opened as the site tab's worker opens them: its own connections, one thread.
    using kl::db::Connection;
    Connection project, master;
    project.open(projectFile, Connection::Mode::ReadWrite, Connection::Journal::Keep, Connection::Threads::OneThread);
    master.open(QDir(kl::bench::programFolder()).filePath(QStringLiteral("KL.kldb")), Connection::Mode::ReadOnly,
                Connection::Journal::Keep, Connection::Threads::OneThread);

    kl::site::SiteOptions opt;
    opt.TemplateFile = QDir(kl::bench::programFolder()).filePath(QStringLiteral("TEMPLATES/site_1_RU.zip"));
    opt.SiteName = QStringLiteral("Bench site");
    opt.buildFolder = dir.filePath(QStringLiteral("site"));
    opt.texts = kl::site::SiteTexts::current();
    opt.Slides = kl::site::defaultSlides(opt.texts.sGenMainPage, QStringLiteral("Persons"), opt.texts.sGraph3,
                                         QStringLiteral("Families"));
    opt.ChartTemplateId = master.scalar(QStringLiteral("SELECT MIN(TEMPL_ID) FROM TEMPL")).toInt();
    opt.projectLang = QStringLiteral("RU");

    kl::bench::Figures figures;
    QElapsedTimer timer;
    timer.start();
    kl::site::SiteResult result;
    try {
        result = kl::site::GenerateSite(project, master, opt);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "site build failed: %s\n", e.what());
        return 1;
    }
    figures.note("site_persons", result.persons);
    figures.note("site_documents", result.documents);
    if (!dir.autoRemove())
        std::printf("site folder: %s\n", qPrintable(result.siteFolder));
    figures.add("site_build_s", timer.elapsed() / 1000.0, 120);
    figures.add("site_peak_rss_mb", kl::bench::peakRssMb(), 1024);
    return figures.exitCode();
}
