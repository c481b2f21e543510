// Importing a large GEDCOM file: the 100,000-person generated project written
// by the GEDCOM export (made by a process of its own), or a .ged named on the
// command line, goes into a new project, geocoding off. Prints the figures (the time and the peak resident
// memory of the import) and exits non-zero over a bar.
// KL_BENCH_KEEP_GED=<path> keeps the exported file for later runs,
// KL_BENCH_KEEP_PROJECT=<path> the imported project.
//
//   bench_gedcom_import --gramps [FILE.ged]
// measures instead the file (else the generated 20,000-person project's
// export) imported by the program, three times, and by Debian's gramps once,
// in the same run: the program's median against Gramps' time, with a bar of
// 30 times Gramps' speed.
#include "BenchGedcom.h"
#include "BenchGramps.h"
#include "BenchMainWindow.h"
#include "BenchReport.h"
#include "BenchStart.h"
#include "exchange/import/ImportJob.h"
#include "platform/core/Paths.h"
#include "platform/db/Connection.h"
#include "platform/settings/Registry.h"
#include "platform/ui/Application.h"

#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace kl;

namespace {

constexpr qint64 kBarMs = 6000;
// The peak resident memory of the import (from just before it starts).
constexpr double kPeakBarMb = 300;

int tableCount(const QString& file, const char* table)
{
    db::Connection c;
    c.open(file, db::Connection::Mode::ReadOnly);
    return c.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + QString::fromLatin1(table)).toInt();
}

// The program's import of `ged` against Gramps' import of it.
int compareWithGramps(const QString& ged, const QString& master, const QString& bin, const QString& folder)
{
    if (!bench::grampsInstalled()) {
        std::printf("gramps is not installed: no comparison\n");
        return 0;
    }
    bench::printLoad();
    std::vector<qint64> ours;
    std::vector<double> cpu;
    for (int i = 0; i < 3; ++i) {
        const double cpuBefore = bench::processCpuMs();
        const qint64 ms = bench::timePlainImport(ged, master, bin, folder, QStringLiteral("Plain%1").arg(i + 1));
        if (ms < 0)
            return 1;
        ours.push_back(ms);
        cpu.push_back(bench::processCpuMs() - cpuBefore);
        std::printf("import %d: %lld ms, processor %.0f ms\n", i + 1, static_cast<long long>(ms), cpu.back());
    }
    std::sort(ours.begin(), ours.end());
    std::sort(cpu.begin(), cpu.end());
    bench::printLoad();
    const double gramps = bench::grampsImportSeconds(QDir(folder).filePath(QStringLiteral("gramps_home")), ged);
    bench::printLoad();
    if (gramps < 0)
        return 1;
    bench::Figures figures;
    figures.note("gedcom_import_median_ms", static_cast<double>(ours[1]));
    figures.note("gedcom_import_cpu_median_ms", cpu[1]);
    figures.note("gramps_import_ms", gramps * 1000);
    figures.addAtLeast("import_speed_of_gramps", gramps * 1000 / static_cast<double>(std::max<qint64>(1, ours[1])), 30);
    return figures.exitCode();
}

} // namespace

int main(int argc, char** argv)
{
    bench::startLikeTheProgram("bench_gedcom_import");
    QTemporaryDir tmp;
    qputenv("KINLOOM_DATA_DIR", tmp.path().toUtf8());
    ui::Application app(argc, argv);
    Registry::setFileName(tmp.filePath(QStringLiteral("registry.ini")));
    const QString bin = bench::programFolder() + QLatin1Char('/');
    const QString master = bench::workingMaster(tmp);
    if (master.isEmpty())
        return 1;

    QString ged;
    QString source;
    QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == QLatin1String("--make-file")) {
        bench::exportLargeGedcom(args[2], QDir(args[2]).filePath(QStringLiteral("large.kldb")));
        return 0;
    }
    if (args.size() > 1 && args[1] == QLatin1String("--gramps")) {
        args.removeAt(1);
        ged = args.size() > 1 ? args[1]
                              : bench::exportLargeGedcom(tmp.path(), tmp.filePath(QStringLiteral("tree.kldb")), 20000);
        return compareWithGramps(ged, master, bin, tmp.path());
    }
    if (args.size() > 1) {
        ged = args[1];
    } else {
        // Made by a process of its own: the allocator keeps some of what the
        // generation and export freed (about 100 MB), which would count in
        // the import's peak and which the program opening a file never holds.
        source = tmp.filePath(QStringLiteral("large.kldb"));
        ged = tmp.filePath(QStringLiteral("large.ged"));
        QProcess maker;
        maker.setProcessChannelMode(QProcess::ForwardedChannels);
        maker.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--make-file"), tmp.path()});
        if (!maker.waitForFinished(-1) || maker.exitStatus() != QProcess::NormalExit || maker.exitCode() != 0
            || !QFile::exists(ged)) {
            std::fprintf(stderr, "the file to import was not made\n");
            return 1;
        }
        const QString keep = qEnvironmentVariable("KL_BENCH_KEEP_GED");
        if (!keep.isEmpty())
            QFile::copy(ged, keep);
    }

    gedcom::ImportOptions io;
    io.fileName = ged;
    io.masterPath = master;
    io.templateDir = bin;
    io.details.name = QStringLiteral("Imported");
    io.details.file = tmp.filePath(QStringLiteral("imported.kldb"));
    io.details.folder = tmp.filePath(QStringLiteral("imported_files"));
    io.details.langId = 1;
    QElapsedTimer t;
    int lastStage = -1;
    io.progress = [&](const gedcom::ImportProgress& p) {
        if (p.stage != lastStage) {
            lastStage = p.stage;
            std::printf("stage %d at %lld ms, peak so far %.0f MB\n", static_cast<int>(p.stage), static_cast<long long>(t.elapsed()),
                        bench::peakRssMb());
        }
    };
    // What the generation and export used does not count.
    const bool peakFromHere = bench::resetPeakRss();
    const double cpuBefore = bench::processCpuMs();
    t.start();
    const gedcom::ImportResult r = gedcom::runGedcomImport(io);
    const qint64 ms = t.elapsed();
    const double cpuMs = bench::processCpuMs() - cpuBefore;
    const double peak = bench::peakRssMb();
    if (!r.ok) {
        std::fprintf(stderr, "import failed: %s\n", qPrintable(r.error));
        return 1;
    }
    const QString keepProject = qEnvironmentVariable("KL_BENCH_KEEP_PROJECT");
    if (!keepProject.isEmpty())
        QFile::copy(io.details.file, keepProject);
    const int individuals = tableCount(io.details.file, "PERS");
    // The row counts that GEDCOM carries whole.
    int diffs = 0;
    if (!source.isEmpty())
        for (const char* table : {"PERS", "FAM", "CHILD", "SOUR"})
            diffs += tableCount(source, table) != tableCount(io.details.file, table) ? 1 : 0;
    std::printf("individuals=%d individuals_per_s=%lld listed=%lld roundtrip_diffs=%d\n", individuals,
                static_cast<long long>(ms > 0 ? individuals * 1000LL / ms : individuals), static_cast<long long>(r.lines.size()),
                diffs);
    bench::Figures figures;
    figures.add("gedcom_import_ms", static_cast<double>(ms), static_cast<double>(kBarMs));
    // All threads' processor time: what the import costs where no core is free.
    figures.note("gedcom_import_cpu_ms", cpuMs);
    // Without a reset the peak may be the generation's: shown only when it is the import's.
    if (peakFromHere || source.isEmpty())
        figures.add("gedcom_import_peak_mb", peak, kPeakBarMb);
    return !figures.over() && diffs == 0 ? 0 : 2;
}
