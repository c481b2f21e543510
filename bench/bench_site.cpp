// The web site of a large project as the site tab builds it with its
// defaults (every page and the full tree, no per-person charts), the site of
// a tree of 5,000 persons with the same defaults beside Gramps' narrated web
// site of the same tree, and its site with every chart of every person: its
// size on disk is mostly the chart pages. Last, the site with every chart of
// the tests' collapse-heavy tree (cousins marrying through twelve
// generations, hundreds of paths from a person to one founder, as a royal
// house has): its time and its size, which grow with its persons, not with
// the paths, measured against the same tree of six generations.
//
//   bench_site [--gramps | --collapse] [project.kldb]
//
// Without a project, the generator's 50,000-person project (a photo on every
// tenth person) is made in a temporary folder; the 5,000-person tree is always
// generated. --gramps measures only the 5,000-person site against Gramps,
// --collapse only the collapse-heavy tree's sites.
// Gramps (Debian's `gramps`, when installed) gets the tree as the program's
// GEDCOM export writes it; only its report is timed, not its import. Each
// build prints how long its stages took. With KL_BENCH_KEEP set the folder
// (and the sites in it) is kept and named, to compare two builds.
#include "BenchGramps.h"
#include "BenchMainWindow.h"
#include "BenchProject.h"
#include "BenchReport.h"

#include "exchange/export/ExportGedcom.h"
#include "platform/core/Paths.h"
#include "platform/db/Connection.h"
#include "site/core/GenerateSite.h"
#include "support/CollapseTree.h"

#include <QApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

namespace {

using kl::db::Connection;

// The options of the site tab's defaults, the site built under `buildFolder`.
kl::site::SiteOptions siteOptions(Connection& master, const QString& buildFolder)
{
    kl::site::SiteOptions opt;
    opt.TemplateFile = QDir(kl::bench::programFolder()).filePath(QStringLiteral("TEMPLATES/site_1_RU.zip"));
    opt.SiteName = QStringLiteral("Bench site");
    opt.buildFolder = buildFolder;
    opt.texts = kl::site::SiteTexts::current();
    opt.Slides = kl::site::defaultSlides(opt.texts.sGenMainPage, QStringLiteral("Persons"), opt.texts.sGraph3,
                                         QStringLiteral("Families"));
    opt.ChartTemplateId = master.scalar(QStringLiteral("SELECT MIN(TEMPL_ID) FROM TEMPL")).toInt();
    opt.projectLang = QStringLiteral("RU");
    return opt;
}

// Builds the site, opened as the site tab's worker opens its connections: its
// own connections, one thread. False (and a message) when the build fails.
bool buildSite(const QString& projectFile, const QString& buildFolder, const QString& treeKinds,
               kl::site::SiteResult& result)
{
    Connection project, master;
    project.open(projectFile, Connection::Mode::ReadWrite, Connection::Journal::Keep, Connection::Threads::OneThread);
    master.open(QDir(kl::bench::programFolder()).filePath(QStringLiteral("KL.kldb")), Connection::Mode::ReadOnly,
                Connection::Journal::Keep, Connection::Threads::OneThread);
    kl::site::SiteOptions opt = siteOptions(master, buildFolder);
    opt.TreeKinds = treeKinds;
    try {
        result = kl::site::GenerateSite(project, master, opt);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "site build failed: %s\n", e.what());
        return false;
    }
    std::printf("stages (ms):");
    for (const auto& [stage, ms] : result.stageMs)
        std::printf(" %s %lld,", qPrintable(stage), static_cast<long long>(ms));
    std::printf("\n");
    std::fflush(stdout);
    return true;
}

// Gramps' narrated web site of the tree in `gedcom`, built in `folder`: its
// seconds (the report only), or a negative number when it could not be built.
double grampsSiteSeconds(const QString& gedcom, const QString& folder)
{
    const QString home = QDir(folder).filePath(QStringLiteral("gramps_home"));
    if (kl::bench::grampsImportSeconds(home, gedcom) < 0)
        return -1;
    const QString target = QDir(folder).filePath(QStringLiteral("gramps_site"));
    return kl::bench::runGramps(home, {QStringLiteral("--open=Bench"), QStringLiteral("--action=report"),
                                       QStringLiteral("--options=name=navwebpage,target=") + target});
}

// The 5,000-person tree's site with the defaults, and Gramps' narrated web
// site of the same tree when gramps is installed: their ratio has a bar of
// 1.5 times Gramps' speed.
bool compareWithGramps(const QString& treeFile, const QString& folder, kl::bench::Figures& figures)
{
    kl::bench::printLoad();
    QElapsedTimer timer;
    timer.start();
    kl::site::SiteResult result;
    if (!buildSite(treeFile, QDir(folder).filePath(QStringLiteral("site_defaults")), QStringLiteral("0000"), result))
        return false;
    const double ours = timer.elapsed() / 1000.0;
    figures.note("tree_site_persons", result.persons);
    figures.add("tree_site_build_s", ours, 3.5);
    if (!kl::bench::grampsInstalled()) {
        std::printf("gramps is not installed: no comparison\n");
        return true;
    }
    const QString gedcom = QDir(folder).filePath(QStringLiteral("tree.ged"));
    {
        kl::db::Connection c;
        c.open(treeFile, kl::db::Connection::Mode::ReadOnly);
        kl::exchange::ExportOptions o;
        o.target = gedcom;
        o.includePrivate = true;
        o.includeMedia = false;
        o.version = QStringLiteral("1.16.0.0");
        o.now = QDateTime::currentDateTime();
        kl::exchange::ExportGedcom(c, o);
    }
    kl::bench::printLoad();
    const double gramps = grampsSiteSeconds(gedcom, folder);
    if (gramps <= 0)
        return false;
    kl::bench::printLoad();
    figures.note("gramps_site_s", gramps);
    // How many times Gramps' speed: at least 1.5.
    figures.addAtLeast("site_speed_of_gramps", gramps / ours, 1.5);
    return true;
}

qint64 folderBytes(const QString& folder)
{
    qint64 bytes = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        bytes += it.fileInfo().size();
    }
    return bytes;
}

// The site with every chart of a collapse-heavy tree of `generations`
// generations: its persons, seconds and megabytes; false when it fails.
bool collapseSite(int generations, bool removeAfter, int& persons, double& seconds, double& mb)
{
    QTemporaryDir collapseDir;
    collapseDir.setAutoRemove(removeAfter);
    const QString collapseFile = collapseDir.filePath(QStringLiteral("collapse.kldb"));
    // A fresh project from the language template, holding only the tree.
    if (!QFile::copy(QDir(kl::bench::programFolder()).filePath(QStringLiteral("KL_RU.kldb")), collapseFile)
        || !QFile::setPermissions(collapseFile, QFile::ReadOwner | QFile::WriteOwner)) {
        std::fprintf(stderr, "The collapse tree's project could not be made.\n");
        return false;
    }
    kl::test::CollapseTree tree;
    {
        Connection conn;
        conn.open(collapseFile, Connection::Mode::ReadWrite);
        kl::test::CollapseTreeShape shape;
        shape.generations = generations;
        shape.familiesPerGeneration = 36;
        shape.seed = 67;
        tree = kl::test::appendCollapseTree(conn, shape);
    }
    std::printf("collapse tree of %d generations: %d persons, %lld paths from the root to the founders\n", generations,
                tree.persons, static_cast<long long>(tree.rootPaths));
    kl::bench::printLoad();
    QElapsedTimer timer;
    timer.start();
    kl::site::SiteResult result;
    if (!buildSite(collapseFile, collapseDir.filePath(QStringLiteral("site")), QStringLiteral("1111"), result))
        return false;
    seconds = timer.elapsed() / 1000.0;
    persons = tree.persons;
    mb = folderBytes(result.siteFolder) / 1e6;
    if (!removeAfter)
        std::printf("collapse site folder: %s\n", qPrintable(result.siteFolder));
    return true;
}

// Every chart of the collapse-heavy tree (a page per chart kind and person),
// and of the same tree with twice its generations: a site that grows with
// its persons keeps its size per person, one whose pages hold a share of the
// tree grows it with the tree.
bool collapseFigures(bool removeAfter, kl::bench::Figures& figures)
{
    int persons = 0, twicePersons = 0;
    double seconds = 0, twiceSeconds = 0, mb = 0, twiceMb = 0;
    if (!collapseSite(12, removeAfter, persons, seconds, mb) || !collapseSite(24, removeAfter, twicePersons, twiceSeconds, twiceMb))
        return false;
    figures.note("site_collapse_persons", persons);
    figures.add("site_collapse_build_s", seconds, 60);
    figures.add("site_collapse_size_mb", mb, 130);
    const double perPerson = mb * 1000 / std::max(1, persons);
    const double twicePerPerson = twiceMb * 1000 / std::max(1, twicePersons);
    figures.add("site_collapse_kb_per_person", perPerson, 100);
    figures.note("site_collapse_24_persons", twicePersons);
    figures.add("site_collapse_24_build_s", twiceSeconds, 95);
    figures.note("site_collapse_24_kb_per_person", twicePerPerson);
    // Twice the generations: the size per person stays (1.0) rather than
    // growing with the tree.
    figures.add("site_collapse_growth", twicePerPerson / std::max(perPerson, 1e-9), 1.2);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    dir.setAutoRemove(qEnvironmentVariableIsEmpty("KL_BENCH_KEEP"));
    const bool grampsOnly = argc > 1 && QLatin1String(argv[1]) == QLatin1String("--gramps");
    const bool collapseOnly = argc > 1 && QLatin1String(argv[1]) == QLatin1String("--collapse");
    if (grampsOnly || collapseOnly) {
        --argc;
        ++argv;
    }
    kl::bench::Figures figures;
    if (collapseOnly) {
        if (!collapseFigures(dir.autoRemove(), figures))
            return 1;
        return figures.exitCode();
    }
    kl::gen::ProjectGenOptions generated;
    if (grampsOnly) {
        generated.persons = 5000;
        const QString treeFile = dir.filePath(QStringLiteral("tree.kldb"));
        std::printf("generating %d persons...\n", generated.persons);
        std::fflush(stdout);
        kl::gen::generateProject(QDir(kl::bench::programFolder()).filePath(QStringLiteral("KL_RU.kldb")), treeFile,
                                 generated);
        if (!compareWithGramps(treeFile, dir.path(), figures))
            return 1;
        return figures.exitCode();
    }
    generated.persons = 50000;
    const QString projectFile = kl::bench::projectToMeasure(argc, argv, dir, generated);

    QElapsedTimer timer;
    timer.start();
    kl::site::SiteResult result;
    if (!buildSite(projectFile, dir.filePath(QStringLiteral("site")), QStringLiteral("0000"), result))
        return 1;
    figures.note("site_persons", result.persons);
    figures.note("site_documents", result.documents);
    if (!dir.autoRemove())
        std::printf("site folder: %s\n", qPrintable(result.siteFolder));
    figures.add("site_build_s", timer.elapsed() / 1000.0, 35);
    figures.add("site_peak_rss_mb", kl::bench::peakRssMb(), 1024);

    // Every chart kind of every person, and the full tree.
    QTemporaryDir chartsDir;
    chartsDir.setAutoRemove(dir.autoRemove());
    generated.persons = 5000;
    const QString treeFile = chartsDir.filePath(QStringLiteral("tree.kldb"));
    std::printf("generating %d persons...\n", generated.persons);
    std::fflush(stdout);
    kl::gen::generateProject(QDir(kl::bench::programFolder()).filePath(QStringLiteral("KL_RU.kldb")), treeFile, generated);
    if (!compareWithGramps(treeFile, chartsDir.path(), figures))
        return 1;
    timer.restart();
    if (!buildSite(treeFile, chartsDir.filePath(QStringLiteral("site")), QStringLiteral("1111"), result))
        return 1;
    const double seconds = timer.elapsed() / 1000.0;
    figures.note("site_chart_persons", result.persons);
    figures.note("site_chart_pages", result.chartPages);
    if (!chartsDir.autoRemove())
        std::printf("chart site folder: %s\n", qPrintable(result.siteFolder));
    figures.add("site_charts_build_s", seconds, 90);
    // Each card's and sector's shared markup once per site: 1,266 MB when
    // every page held all of it.
    figures.add("site_size_mb", folderBytes(result.siteFolder) / 1e6, 385);

    if (!collapseFigures(dir.autoRemove(), figures))
        return 1;
    return figures.exitCode();
}
