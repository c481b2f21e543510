// The registers and project reports on the generated 100,000-person project:
// the descendants of a founder with at least 50,000 descendants (bar 5 s), the
// register of all persons (bar 6 s, peak memory bar 500 MB), the family book
// (bar 10 s) and the statistics (bar 1.3 s); then the register of a generated
// 50,000-person project built on the preview's worker and loaded in its page,
// with the longest pause of the window's thread seen by a 10 ms timer (bar
// 40 ms) and the time until its first page has loaded (bar 6.8 s; the
// preview shows a long report a page at a time). The browser engine is
// started first by an earlier preview, as after the first preview of a
// session; the pause of that start is printed apart.
// Usage: bench_reports [PROJECT.kldb]  (the project is copied, never changed)
#include "BenchStart.h"
#include "BenchMainWindow.h"
#include "BenchProject.h"
#include "BenchReport.h"

#include "common/MainState.h"
#include "common/dates/DateCache.h"
#include "database/TdmMain.h"
#include "database/dates/DateCacheSync.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/settings/Registry.h"
#include "platform/ui/Application.h"
#include "platform/web/BrowserView.h"
#include "reports/builders/ReportContext.h"
#include "reports/builders/ReportKinds.h"
#include "reports/preview/TfmPreview.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>

using namespace kl;

namespace {

// Natural child links under the project's first person until at least
// `wanted` persons descend from it: each person of the chain gets a family
// with three children taken from the project's other persons.
int addBranchingFamilies(db::Connection& c, int wanted)
{
    std::vector<std::pair<int, QString>> persons;
    {
        auto st = c.prepare(QStringLiteral("SELECT PERS_ID, SEX FROM PERS WHERE SEX IN ('M', 'F') ORDER BY PERS_ID"));
        while (st->step())
            persons.emplace_back(static_cast<int>(st->int64(0)), st->text(1));
    }
    db::Transaction t(c);
    for (std::size_t parent = 0; 3 * parent + 3 < persons.size() && 3 * parent < static_cast<std::size_t>(wanted); ++parent) {
        const bool man = persons[parent].second == QLatin1String("M");
        c.exec(man ? QStringLiteral("INSERT INTO FAM (PERS1_ID, TYPE_ID, IS_RAZVOD) VALUES (?, 1, 0)")
                   : QStringLiteral("INSERT INTO FAM (PERS2_ID, TYPE_ID, IS_RAZVOD) VALUES (?, 1, 0)"),
               {{{}, persons[parent].first}});
        const qint64 fam = c.lastInsertId();
        for (std::size_t k = 1; k <= 3; ++k)
            c.exec(QStringLiteral("INSERT INTO CHILD (FAM_ID, PERS_ID, TYPE_ID) VALUES (?, ?, 1)"),
                   {{{}, fam}, {{}, persons[3 * parent + k].first}});
    }
    t.commit();
    return persons.empty() ? 0 : persons.front().first;
}

QString readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

int main(int argc, char** argv)
{
    bench::startLikeTheProgram("bench_reports");
    QTemporaryDir tmp;
    qputenv("KINLOOM_DATA_DIR", tmp.path().toUtf8());
    // The preview's report files go where the benchmark removes them.
    qputenv("TMPDIR", tmp.path().toUtf8());
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    ui::Application app(argc, argv);
    Registry::setFileName(tmp.filePath(QStringLiteral("registry.ini")));
    const QString given = bench::projectToMeasure(argc, argv, tmp);
    const QString project = tmp.filePath(QStringLiteral("measured.kldb"));
    if (!QFile::copy(given, project)) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(given));
        return 2;
    }
    const QString master = tmp.filePath(QStringLiteral("KL.kldb"));
    QFile::copy(QDir(bench::programFolder()).filePath(QStringLiteral("KL.kldb")), master);

    bench::Figures figures;
    {
        db::Connection c;
        c.open(project);
        const int founder = addBranchingFamilies(c, 50000);
        ReportContext ctx;
        ctx.project = &c;
        ctx.tempDir = tmp.filePath(QStringLiteral("out/"));
        QDir().mkpath(ctx.tempDir);
        auto build = [&](const char* code, int id, const QString& sex, double& ms) {
            ReportRequest r;
            r.code = QString::fromLatin1(code);
            r.recordId = id;
            r.sex = sex;
            r.sections = defaultReportSections(r.code);
            ReportSections sections;
            QElapsedTimer t;
            t.start();
            const QString path = findReportKind(r.code)->builder(ctx, r, sections);
            ms = static_cast<double>(t.elapsed());
            return path;
        };
        double ms = 0;
        const QString sex = c.scalar(QStringLiteral("SELECT SEX FROM PERS WHERE PERS_ID = ?"), {{{}, founder}}).toString();
        const QString descendants = readAll(build("PERS2", founder, sex, ms));
        figures.add("report_descendants_ms", ms, 5000);
        figures.note("report_descendants_persons", static_cast<double>(descendants.count(QStringLiteral("<a id=\"")) - 1));
        bench::resetPeakRss();
        build("PERS3", -1, QString(), ms);
        figures.add("report_register_ms", ms, 6000);
        figures.add("report_register_peak_rss_mb", bench::peakRssMb(), 500);
        build("PERS_BOOK", -1, QString(), ms);
        figures.add("report_family_book_ms", ms, 10000);
        build("STAT", -1, QString(), ms);
        figures.add("report_statistics_ms", ms, 1300);
    }

    // The register of 50,000 persons in the preview: built on its worker, loaded in its page.
    const QString half = tmp.filePath(QStringLiteral("half.kldb"));
    gen::ProjectGenOptions options;
    options.persons = 50000;
    gen::generateProject(QDir(bench::programFolder()).filePath(QStringLiteral("KL_RU.kldb")), half, options);
    TdmMain dm;
    dmMain = &dm;
    TdmMain::connectTo(dm.ADOConnection, half);
    TdmMain::connectTo(dm.ADOConnectionM, master);
    // The longest pause of the window's thread from now until `done` is true.
    auto longestPause = [](const std::function<bool()>& done, qint64& elapsed) {
        QElapsedTimer clock, gap;
        qint64 stall = 0;
        QTimer tick;
        tick.setInterval(10);
        QEventLoop loop;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            stall = std::max(stall, gap.restart());
            if (done() || clock.elapsed() > 300000)
                loop.quit();
        });
        clock.start();
        gap.start();
        tick.start();
        loop.exec();
        elapsed = clock.elapsed();
        return stall;
    };
    {
        // An earlier preview starts the browser engine; its window goes and its browser stays.
        TfmPreview earlier;
        earlier.resize(1600, 1000);
        earlier.show();
        QElapsedTimer quiet;
        quiet.start();
        qint64 ms = 0;
        const qint64 start = longestPause([&] { return quiet.elapsed() > 3000; }, ms);
        figures.note("preview_engine_start_stall_ms", static_cast<double>(start));
    }
    {
        TfmPreview preview;
        preview.ReportCode = QStringLiteral("PERS3");
        preview.dxMemDataSec->open();
        preview.resize(1600, 1000);
        preview.show();
        QElapsedTimer clock, gap;
        qint64 stall = 0;
        QTimer tick;
        tick.setInterval(10);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            stall = std::max(stall, gap.restart());
        });
        QEventLoop loop;
        QObject::connect(preview.WebBrowser, &web::BrowserView::pageLoaded, &loop, &QEventLoop::quit);
        QTimer::singleShot(300000, &loop, &QEventLoop::quit);
        // The first tick comes from the loop: the time before it is not a pause.
        QTimer::singleShot(0, [&] {
            clock.start();
            gap.start();
            tick.start();
            preview.BuildReport();
        });
        loop.exec();
        const qint64 loaded = clock.elapsed();
        tick.stop();
        figures.add("preview_max_stall_ms", static_cast<double>(stall), 40);
        figures.add("preview_load_ms", preview.WebBrowser->isLoaded() ? static_cast<double>(loaded) : 1e9, 6800);
        figures.note("preview_pages", static_cast<double>(preview.ReportPages.size()));
    }
    dmMain = nullptr;
    return figures.exitCode();
}
