// The place card of a large project: a place of the generated 100,000-person
// project is given a subtree of 5,000 places holding 20,000 dated events with
// one citation each; the card is built with its default sections. Prints the
// build time (bar 560 ms).
// Usage: bench_place_card [PROJECT.kldb]
#include "BenchStart.h"
#include "BenchProject.h"
#include "BenchReport.h"

#include "common/MainState.h"
#include "common/dates/DateCache.h"
#include "database/TdmMain.h"
#include "database/dates/DateCacheSync.h"
#include "platform/db/Connection.h"
#include "platform/settings/Registry.h"
#include "platform/ui/Application.h"
#include "reports/builders/ReportKinds.h"
#include "reports/builders/cards/Cards.h"
#include "reports/preview/TfmPreview.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

using namespace kl;

namespace {

// A root place with 50 regions of 99 places each (5,000 places in all) and
// 20,000 dated events spread over them, each cited once. Returns the root.
int enrich(db::Connection& c)
{
    // One transaction covers all 65,001 inserts: the source, 5,000 places, and a date, an event
    // and a citation for each of 20,000 events. Without it each insert would be committed on its
    // own.
    db::Transaction t(c);
    // Every event goes to this one person, the lowest key, so the load lies on the place and not
    // on many persons.
    const int persId = c.scalar(QStringLiteral("SELECT MIN(PERS_ID) FROM PERS")).toInt();
    c.exec(QStringLiteral("INSERT INTO SOUR (SOUR_NAME, MEDIA_TYPE) VALUES ('Census returns', '0')"));
    const qint64 sour = c.lastInsertId();
    c.exec(QStringLiteral("INSERT INTO PLACE (PARENT_ID, SHORT_NAME, LONG_NAME, GOOGLE_NAME) VALUES (NULL, 'Province', "
                          "'Province', 'Province')"));
    const qint64 root = c.lastInsertId();
    // The root is the first entry, so it receives events like its descendants.
    std::vector<qint64> places = {root};
    for (int r = 0; r < 50; ++r) {
        c.exec(QStringLiteral("INSERT INTO PLACE (PARENT_ID, SHORT_NAME, LONG_NAME, GOOGLE_NAME) VALUES (?, ?, ?, ?)"),
               {{{}, root}, {{}, QStringLiteral("Region %1").arg(r)}, {{}, QStringLiteral("Region %1").arg(r)},
                {{}, QStringLiteral("Province, Region %1").arg(r)}});
        const qint64 region = c.lastInsertId();
        places.push_back(region);
        // The size check trims only the last region: 49 full regions and the root make 4,901
        // places, the 50th region makes 4,902, and 98 villages then reach 5,000.
        for (int v = 0; v < 99 && places.size() < 5000; ++v) {
            c.exec(QStringLiteral("INSERT INTO PLACE (PARENT_ID, SHORT_NAME, LONG_NAME, GOOGLE_NAME) VALUES (?, ?, ?, ?)"),
                   {{{}, region}, {{}, QStringLiteral("Village %1").arg(v)}, {{}, QStringLiteral("Village %1").arg(v)},
                    {{}, QStringLiteral("Province, Region %1, Village %2").arg(r).arg(v)}});
            places.push_back(c.lastInsertId());
        }
    }
    for (int i = 0; i < 20000; ++i) {
        // Years run from 1800 to 1999 and repeat. As 5,000 is a multiple of 200, the four events
        // of a place share a year: entry 7 gets events 7, 5007, 10007 and 15007, all dated 1807.
        const int year = 1800 + i % 200;
        c.exec(QStringLiteral("INSERT INTO DATES (STYLE_ID, TYPE_ID, TYPE_D1, D1, M1, Y1, TYPE_D2, D2, M2, Y2, DATE_STR) "
                              "VALUES (0, 1, 1, 1, 1, ?, 1, -1, -1, -1, ?)"),
               {{{}, year}, {{}, QString::number(year)}});
        // The key is taken before the event insert below, which replaces the last inserted key.
        const qint64 date = c.lastInsertId();
        c.exec(QStringLiteral("INSERT INTO PERS_EVEN (EVEN_TYPE_ID, PERS_ID, DATE_ID, PLACE_ID, NOTES) VALUES (74, ?, ?, ?, "
                              "'Counted with the household')"),
               {{{}, persId}, {{}, date}, {{}, places[static_cast<std::size_t>(i) % places.size()]}});
        // The key read here is that of the event just inserted; the argument is evaluated before
        // this insert runs.
        c.exec(QStringLiteral("INSERT INTO PERS_EVEN_SOUR (PERS_EVEN_ID, SOUR_ID, PAGE) VALUES (?, ?, 'p. 12')"),
               {{{}, c.lastInsertId()}, {{}, sour}});
    }
    t.commit();
    return static_cast<int>(root);
}

} // namespace

int main(int argc, char** argv)
{
    kl::bench::startLikeTheProgram("bench_place_card");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Declared ahead of the application and the data module, so the folder is removed only after
    // both are destroyed.
    QTemporaryDir tmp;
    qputenv("KINLOOM_DATA_DIR", tmp.path().toUtf8());
    // Qt requires this attribute to be set before the application object is constructed.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    ui::Application app(argc, argv);
    Registry::setFileName(tmp.filePath(QStringLiteral("registry.ini")));
    const QString project = bench::projectToMeasure(argc, argv, tmp);
    const QString master = tmp.filePath(QStringLiteral("KL.kldb"));
    QFile::copy(QDir(bench::programFolder()).filePath(QStringLiteral("KL.kldb")), master);

    TdmMain dm;
    dmMain = &dm;
    TdmMain::connectTo(dm.ADOConnection, project);
    TdmMain::connectTo(dm.ADOConnectionM, master);
    const int root = enrich(dm.ADOConnection);
    auto cache = std::make_shared<DateCache>();
    // Loaded after the places and events are added, so that the cache takes in the 20,000 new
    // dates, and before the timer starts.
    LoadDateCache(dm.ADOConnection, *cache);
    mainState().fDateCache = cache;

    bench::Figures figures;
    {
        // The preview is never shown; it supplies the report context. The enclosing block destroys
        // it while the date cache and the global data module pointer are still set.
        TfmPreview preview;
        ReportContext ctx = preview.reportContext();
        ctx.tempDir = tmp.filePath(QStringLiteral("out/"));
        QDir().mkpath(ctx.tempDir);
        ReportRequest request;
        request.code = QStringLiteral("PLACE");
        request.recordId = root;
        request.sections = defaultReportSections(request.code);
        ReportSections sections;
        QElapsedTimer t;
        // Started once the context, request and sections exist, so the figure covers the card's
        // build alone.
        t.start();
        CreatePlaceReport(ctx, request, sections);
        figures.add("place_card_ms", static_cast<double>(t.elapsed()), 560);
        // Counted after the timer was read, so this walk adds nothing to the build time.
        figures.note("place_card_subtree", static_cast<double>(GetPlaceSubtreeIds(dm.ADOConnection, root).size()));
    }
    mainState().fDateCache.reset();
    // The pointer refers to a local object and is cleared before that object is destroyed.
    dmMain = nullptr;
    return figures.exitCode();
}
