// Opening a large project as a user does: from OpenProject until the persons
// grid has painted its first rows, on the project make_project writes
// (families, events, dates of every kind, a photo on every tenth person).
// Prints open_to_first_rows_ms (bar 300 ms up to 100,000 persons, 400 ms
// above) and peak_rss_mb, the peak resident memory of the process from just
// before the open (bar 250 MB up to 100,000 persons, 150 MB above).
// Usage: bench_open [--persons N[,M...]] [--lang ru|en] [PROJECT.kldb...]
// Without a project, one of each size (default 100,000 and 300,000) is
// generated first. Several projects or sizes are measured one after another,
// each in a process of its own, so that one open does not warm the next.
#include "BenchStart.h"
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
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

using namespace kl;

namespace {

// Runs this program once per project or size and passes its figures on; the
// exit status is the worst of the runs.
int measureEach(const QStringList& runs, const QString& lang)
{
    int status = 0;
    for (const QString& run : runs) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        QStringList args{QStringLiteral("--lang"), lang};
        if (run.startsWith(QLatin1String("--persons=")))
            args << QStringLiteral("--persons") << run.mid(10);
        else
            args << run;
        child.start(QCoreApplication::applicationFilePath(), args);
        child.waitForFinished(-1);
        const int code = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : 5;
        status = std::max(status, code);
    }
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    bench::startLikeTheProgram("bench_open", 1800);
    QTemporaryDir tmp;
    qputenv("KINLOOM_DATA_DIR", tmp.path().toUtf8());
    ui::Application app(argc, argv);
    gen::ProjectGenOptions options;
    QStringList projects;
    QList<int> sizes;
    bool sizesOk = true;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--persons") && i + 1 < args.size()) {
            for (const QString& n : args[++i].split(QLatin1Char(','))) {
                sizes << n.toInt();
                sizesOk = sizesOk && sizes.back() >= 1;
            }
        } else if (args[i] == QLatin1String("--lang") && i + 1 < args.size()) {
            options.lang = args[++i];
        } else {
            projects << args[i];
        }
    }
    if (!sizesOk || (options.lang != QLatin1String("ru") && options.lang != QLatin1String("en"))) {
        std::fprintf(stderr, "Usage: bench_open [--persons N[,M...]] [--lang ru|en] [PROJECT.kldb...]\n");
        return 2;
    }
    if (projects.isEmpty() && sizes.isEmpty())
        sizes = {100000, 300000};
    if (projects.size() + sizes.size() > 1) {
        QStringList runs = projects;
        for (int n : sizes)
            runs << QStringLiteral("--persons=%1").arg(n);
        return measureEach(runs, options.lang);
    }
    QString project = projects.value(0);
    if (!sizes.isEmpty())
        options.persons = sizes.front();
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
    const bool large = persons > 100000;
    bench::Figures figures;
    figures.add("open_to_first_rows_ms", ms, large ? 400 : 300);
    figures.add("peak_rss_mb", bench::peakRssMb(), large ? 150 : 250);
    bench::closeDeclining(w); // the window deletes itself on close
    dmMain = nullptr;
    return figures.exitCode();
}
