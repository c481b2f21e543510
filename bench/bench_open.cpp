// Opening a large project as a user does: from OpenProject until the persons
// grid has painted its first rows, on the project make_project writes
// (families, events, dates of every kind, a photo on every tenth person).
// Prints open_to_first_rows_ms (bar 1000 ms up to 100,000 persons, 3000 ms
// up to 300,000) and peak_rss_mb, the peak resident memory of the process
// from just before the open (bar 300 MB per 100,000 persons).
// Usage: bench_open [--persons N] [--lang ru|en] [PROJECT.kldb]
// (without a project, one of N persons, default 100,000, is generated first).
#include "BenchReport.h"
#include "BenchMainWindow.h"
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
#include <QHeaderView>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

using namespace kl;

namespace {


} // namespace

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
        else if (args[i] == QLatin1String("--lang") && i + 1 < args.size())
            options.lang = args[++i];
        else
            project = args[i];
    }
    if (options.persons < 1 || (options.lang != QLatin1String("ru") && options.lang != QLatin1String("en"))) {
        std::fprintf(stderr, "Usage: bench_open [--persons N] [--lang ru|en] [PROJECT.kldb]\n");
        return 2;
    }
    Registry::setFileName(tmp.filePath(QStringLiteral("registry.ini")));
    // The benchmarks live in build/bench, the program folder is build/bin.
    const QString bin = bench::programFolder() + QLatin1Char('/');
    const QString master = bench::workingMaster(tmp);
    if (master.isEmpty())
        return 1;
    if (project.isEmpty()) {
        project = tmp.filePath(QStringLiteral("large.kldb"));
        const QString templ = bin + (options.lang == QLatin1String("en") ? QStringLiteral("KL_EN.kldb")
                                                                         : QStringLiteral("KL_RU.kldb"));
        std::printf("generating %d persons...\n", options.persons);
        std::fflush(stdout);
        const gen::ProjectGenStats s = gen::generateProject(templ, project, options);
        std::printf("generated %lld persons, %lld families, %lld events, %lld dates, %lld photos in %.1f s\n",
                    s.persons, s.families, s.events, s.dates, s.photos, s.seconds);
    }
    int persons = 0;
    {
        db::Connection c;
        c.open(project);
        persons = c.scalar(QStringLiteral("SELECT COUNT(*) FROM PERS")).toInt();
    }

    TdmMain dm;
    dmMain = &dm;
    TdmMain::connectTo(dm.ADOConnectionM, master);
    const int langId = options.lang == QLatin1String("en") ? 2 : 1;
    bench::registerProject(dm, 1, project, QString(), langId, persons);
    {
        // The photo column stands among the first columns, so painted rows show their photos.
        Registry reg;
        reg.openKey(QStringLiteral("SOFTWARE\\KL\\fmMain\\grdPersTableViewV2_1\\IMAGE_FOTO"), true);
        reg.writeInteger(QStringLiteral("Index"), 3);
        reg.writeInteger(QStringLiteral("Width"), 60);
        reg.writeBool(QStringLiteral("Visible"), true);
    }
    auto* w = new TfmMain;
    w->resize(1600, 1000);
    w->show();
    while (!w->startupDone())
        QApplication::processEvents();

    const bool peakFromHere = bench::resetPeakRss();
    QElapsedTimer t;
    t.start();
    w->openFromRecent(1);
    w->grdPers->viewport()->repaint();
    const double ms = t.nsecsElapsed() / 1e6;
    std::printf("%d persons; rows fetched %d of %d, photos decoded %d%s\n", persons, w->persModel->fetchedCount(),
                w->persModel->totalCount(), w->persModel->photosDecoded(),
                peakFromHere ? "" : "; peak memory includes the generation");
    const double scale = std::max(1.0, persons / 100000.0);
    bench::Figures figures;
    figures.add("open_to_first_rows_ms", ms, persons <= 100000 ? 1000 : 3000);
    figures.add("peak_rss_mb", bench::peakRssMb(), 300 * scale);
    bench::closeDeclining(w); // the window deletes itself on close
    dmMain = nullptr;
    return figures.exitCode();
}
