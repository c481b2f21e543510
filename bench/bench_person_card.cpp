// The person card of a large project: one person of the generated
// 100,000-person project is given 200 events (with citations and pictured
// documents) and 50 pictured documents; the card is built with every section
// shown (events grouped, event pictures on). Prints the build time (bar
// 20 ms), then the time from ShowPreview to the first successful load of the
// page offscreen (bar 500 ms), then the Word export of the card of the
// project's most connected person through LibreOffice (bar 2800 ms, the
// first export of a run: LibreOffice makes its profile then).
// Usage: bench_person_card [PROJECT.kldb]
#include "BenchStart.h"
#include "BenchProject.h"
#include "BenchReport.h"

#include "common/MainState.h"
#include "common/dates/DateCache.h"
#include "database/TdmMain.h"
#include "database/dates/DateCacheSync.h"
#include "platform/core/Paths.h"
#include "platform/db/Connection.h"
#include "platform/settings/Registry.h"
#include "platform/ui/Application.h"
#include "platform/ui/ModalRunner.h"
#include "platform/web/BrowserView.h"
#include "reports/builders/person/PersonCard.h"
#include "reports/preview/OfficeExport.h"
#include "reports/preview/TfmPreview.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QEventLoop>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

using namespace kl;

namespace {

// Encodes a flat single-colour image into a memory buffer, so the bytes can be bound straight to
// the IMAGE_FOTO column without an image file on disk.
QByteArray picture(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(140, 170, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 80);
    return bytes;
}

// 200 events (every tenth with a picture document), citations, 50 pictured documents.
void enrich(db::Connection& c, int persId)
{
    // Groups the 791 inserts below (1 source, 600 for events, 40 for event pictures, 150 for
    // documents) so that they are committed together at the end.
    db::Transaction t(c);
    const QByteArray thumb = picture(160, 120);
    c.exec(QStringLiteral("INSERT INTO SOUR (SOUR_NAME, MEDIA_TYPE) VALUES ('Parish register', '0')"));
    const qint64 sour = c.lastInsertId();
    for (int i = 0; i < 200; ++i) {
        // The year is stored twice, as a number in Y1 and as text in DATE_STR. It runs from 1900
        // to 1979 and repeats: events 0, 80 and 160 all fall in 1900.
        c.exec(QStringLiteral("INSERT INTO DATES (STYLE_ID, TYPE_ID, TYPE_D1, D1, M1, Y1, TYPE_D2, D2, M2, Y2, DATE_STR) "
                              "VALUES (0, 1, 1, 1, 1, ?, 1, -1, -1, -1, ?)"),
               {{{}, 1900 + i % 80}, {{}, QString::number(1900 + i % 80)}});
        // Each id is read right after its insert, because the next insert replaces the last id.
        const qint64 date = c.lastInsertId();
        // Four event types take turns, 50 events each. Pictures go to even i only, so they land on
        // types 94 (i = 0, 20) and 23 (i = 10, 30).
        const int type = i % 4 == 0 ? 94 : i % 4 == 1 ? 46 : i % 4 == 2 ? 23 : 74;
        c.exec(QStringLiteral("INSERT INTO PERS_EVEN (EVEN_TYPE_ID, PERS_ID, DATE_ID, PLACE_ID, NOTES) VALUES (?, ?, ?, 1, "
                              "'A note of the event')"),
               {{{}, type}, {{}, persId}, {{}, date}});
        const qint64 ev = c.lastInsertId();
        c.exec(QStringLiteral("INSERT INTO PERS_EVEN_SOUR (PERS_EVEN_ID, SOUR_ID, PAGE) VALUES (?, ?, 'p. 12')"),
               {{{}, ev}, {{}, sour}});
        if (i % 10 == 0) {
            c.exec(QStringLiteral("INSERT INTO DOC (ALBUM_ID, DOC_NAME, FILE_NAME, FILE_EXT, IMAGE_FOTO) VALUES "
                                  "(1, 'Event picture', 'e.jpg', 'jpg', ?)"),
                   {{{}, thumb}});
            // The last id is still that of the DOC row here, since the parameters are built before
            // this insert runs.
            c.exec(QStringLiteral("INSERT INTO PERS_EVEN_DOC (PERS_EVEN_ID, DOC_ID) VALUES (?, ?)"),
                   {{{}, ev}, {{}, c.lastInsertId()}});
        }
    }
    for (int i = 0; i < 50; ++i) {
        c.exec(QStringLiteral("INSERT INTO DOC (ALBUM_ID, DOC_NAME, FILE_NAME, FILE_EXT, IMAGE_FOTO) VALUES "
                              "(1, 'Document', 'd.jpg', 'jpg', ?)"),
               {{{}, thumb}});
        // Kept in a variable because two link rows need it, and the first of them changes the last
        // id.
        const qint64 doc = c.lastInsertId();
        c.exec(QStringLiteral("INSERT INTO PERS_DOC (PERS_ID, DOC_ID) VALUES (?, ?)"), {{{}, persId}, {{}, doc}});
        c.exec(QStringLiteral("INSERT INTO DOC_SOUR (DOC_ID, SOUR_ID, PAGE) VALUES (?, ?, 'p. 3')"),
               {{{}, doc}, {{}, sour}});
    }
    t.commit();
}

} // namespace

int main(int argc, char** argv)
{
    kl::bench::startLikeTheProgram("bench_person_card");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QTemporaryDir tmp;
    qputenv("KINLOOM_DATA_DIR", tmp.path().toUtf8());
    // Qt reads this attribute when the application object is built, so it has to be set before
    // app; Qt WebEngine relies on the shared contexts.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    ui::Application app(argc, argv);
    Registry::setFileName(tmp.filePath(QStringLiteral("registry.ini")));
    const QString project = bench::projectToMeasure(argc, argv, tmp);
    const QString master = tmp.filePath(QStringLiteral("KL.kldb"));
    // The master database is opened from a copy in the temporary folder, which leaves the one in
    // the program folder unchanged.
    QFile::copy(QDir(bench::programFolder()).filePath(QStringLiteral("KL.kldb")), master);

    TdmMain dm;
    dmMain = &dm;
    TdmMain::connectTo(dm.ADOConnection, project);
    TdmMain::connectTo(dm.ADOConnectionM, master);
    const int persId = dm.ADOConnection.scalar(QStringLiteral("SELECT MIN(PERS_ID) FROM PERS")).toInt();
    enrich(dm.ADOConnection, persId);
    auto cache = std::make_shared<DateCache>();
    // Loaded after enrich(), so that the 200 dates just inserted are there to be read.
    LoadDateCache(dm.ADOConnection, *cache);
    mainState().fDateCache = cache;

    bench::Figures figures;
    {
        TfmPreview preview;
        preview.EventShowDoc = true;
        ReportContext ctx = preview.reportContext();
        ctx.tempDir = tmp.filePath(QStringLiteral("out/"));
        QDir().mkpath(ctx.tempDir);
        ReportRequest request;
        request.code = QStringLiteral("PERS");
        request.recordId = persId;
        request.sections = QStringLiteral("HEAD_1;NOTE_1;FAM_1;FACT_1;NAME_1;DOCS_1;EVEN_2;SOUR_1");
        ReportSections sections;
        CreatePersReport(ctx, request, sections); // warm the caches once
        QElapsedTimer t;
        t.start();
        // Same request as the unmeasured build above, so the figure is that of a repeated build,
        // in whole milliseconds.
        CreatePersReport(ctx, request, sections);
        figures.add("person_card_ms", static_cast<double>(t.elapsed()), 20);

        // The person with the most events, families, children and documents.
        const int connected = dm.ADOConnection
                                  .scalar(QStringLiteral(
                                      "SELECT ID FROM (SELECT PERS_ID AS ID FROM PERS_EVEN UNION ALL SELECT PERS1_ID FROM "
                                      "FAM UNION ALL SELECT PERS2_ID FROM FAM UNION ALL SELECT PERS_ID FROM CHILD UNION ALL "
                                      "SELECT PERS_ID FROM PERS_DOC) WHERE ID IS NOT NULL GROUP BY ID "
                                      "ORDER BY COUNT(*) DESC, ID LIMIT 1"))
                                  .toInt();
        // The query counts one row per event, family, child link and document, and the lowest ID
        // wins a tie. The person from enrich() has at least 250 such rows. The sections stay as
        // set above.
        request.recordId = connected;
        const QString card = CreatePersReport(ctx, request, sections);
        OfficePage page;
        page.title = QStringLiteral("Карточка персоны");
        page.programName = QStringLiteral("Kinloom");
        page.pageWord = QStringLiteral("Page ");
        page.ofWord = QStringLiteral(" of ");
        OfficeConversion word;
        // An empty text means success, so the starting value must not be empty: it stands until
        // the finished handler replaces it.
        QString error = QStringLiteral("not finished");
        QEventLoop loop;
        QObject::connect(&word, &OfficeConversion::finished, &loop, [&](const QString&, const QString& e) {
            error = e;
            loop.quit();
        });
        t.start();
        word.start(OfficeKind::Word, card, tmp.filePath(QStringLiteral("card.doc")), page, 60000);
        // The result arrives by signal, so a nested loop handles events until the handler quits
        // it; the time covers start() up to that point.
        loop.exec();
        const qint64 wordMs = t.elapsed();
        if (!error.isEmpty())
            std::printf("word export failed: %s\n", qPrintable(error));
        std::printf("word_export_person=%d (%lld bytes of report)\n", connected,
                    static_cast<long long>(QFileInfo(card).size()));
        // A failed export is entered as 1e9 ms, far over the bar, so it can't pass for a fast one.
        figures.add("word_export_ms", error.isEmpty() ? static_cast<double>(wordMs) : 1e9, 2800);
    }

    // From ShowPreview to the first successful load of the page, the first
    // time (the browser engine starts) and again.
    qint64 openMs[2] = {-1, -1};
    ui::ScriptedModals modals;
    QElapsedTimer t;
    for (int run = 0; run < 2; ++run) {
        // The handler is queued before ShowPreview, which brings up the dialog it acts on. It
        // captures run by value and the rest by reference, and the cast needs that dialog to be a
        // TfmPreview.
        modals.push([&, run](QDialog& d) {
            auto& p = static_cast<TfmPreview&>(d);
            p.show();
            // A page that has already loaded would not signal again, and the wait would then last
            // the full 30 seconds.
            if (!p.WebBrowser->isLoaded()) {
                QEventLoop loop;
                QObject::connect(p.WebBrowser, &web::BrowserView::pageLoaded, &loop, &QEventLoop::quit);
                // Ends the wait if no load succeeds; about 30,000 ms is then recorded, well over
                // the bar of 500. With the loop as context, the timer can't fire after the loop is
                // gone.
                QTimer::singleShot(30000, &loop, &QEventLoop::quit);
                loop.exec();
            }
            openMs[run] = t.elapsed();
            return int(QDialog::Rejected);
        });
        t.start();
        ShowPreview(QStringLiteral("PERS"), persId, QString());
    }
    // The first open starts the browser engine: no bar of its own.
    figures.note("preview_first_open_ms", static_cast<double>(openMs[0]));
    // Only the second run has a bar. A value still at -1 means the handler never recorded a time,
    // and it becomes 1e9 so that it counts as over.
    figures.add("preview_open_ms", static_cast<double>(openMs[1] < 0 ? 1e9 : openMs[1]), 500);
    // The shared state and the global pointer are cleared while dm still exists, so neither refers
    // to this run's objects after main returns.
    mainState().fDateCache.reset();
    dmMain = nullptr;
    return figures.exitCode();
}
