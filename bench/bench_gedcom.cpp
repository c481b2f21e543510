// GEDCOM export of a large project: all persons, private rows included, media
// off, written by the export's writer and then checked by the strict GEDCOM
// check of the tests. Prints, one a line,
//   individuals=<count>, file_mb=<m>, check=ok, gedcom_export_ms=<n> (bar 2000)
//   and gedcom_export_cpu_ms=<n>,
// and exits non-zero when the time is over the bar or the check fails. The
// export reads its lookups and writes its person and family records on one
// thread per processor (at most 8): its processor time, of every thread,
// says what it costs when the machine is busy and the wall time does not.
// Usage: bench_gedcom [PROJECT.kldb]  (without one, a project of 100,000
// persons is generated into a temporary folder first, seed 1).
// KL_BENCH_GEDCOM_VERSION=7.0 writes GEDCOM 7.0 (checked by the tests' 7.0
// check instead); KL_BENCH_GEDCOM_OUT names the file written, and a name
// ending in ".gdz" writes a GEDZIP package, whose "gedcom.ged" is checked.
#include "BenchReport.h"
#include "BenchStart.h"
#include "BenchProject.h"
#include "database/tools/ProjectGenerator.h"
#include "exchange/export/ExportGedcom.h"
#include "platform/db/Connection.h"
#include "exchange/export/ExportGedzip.h"
#include "platform/zip/ZipArchive.h"
#include "support/Gedcom7Check.h"
#include "support/GedcomCheck.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>

using namespace kl;

int main(int argc, char** argv)
{
    kl::bench::startLikeTheProgram("bench_gedcom");
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    gen::ProjectGenOptions options;
    options.seed = 1;
    const QString project = bench::projectToMeasure(argc, argv, dir, options);
    const QString target = qEnvironmentVariableIsSet("KL_BENCH_GEDCOM_OUT") ? qEnvironmentVariable("KL_BENCH_GEDCOM_OUT")
                                                                             : dir.filePath(QStringLiteral("large.ged"));

    db::Connection c;
    c.open(project, db::Connection::Mode::ReadOnly);
    exchange::ExportOptions o;
    o.target = target;
    o.includePrivate = true;
    o.includeMedia = false;
    o.version = QStringLiteral("1.16.0.0");
    o.languageName = QStringLiteral("Русский");
    o.now = QDateTime::currentDateTime();
    const QString version = qEnvironmentVariable("KL_BENCH_GEDCOM_VERSION", QStringLiteral("5.5.1"));
    if (version != QLatin1String("5.5.1") && version != QLatin1String("7.0")) {
        std::printf("KL_BENCH_GEDCOM_VERSION must be 5.5.1 or 7.0\n");
        return 2;
    }
    o.gedcom7 = version == QLatin1String("7.0");
    QElapsedTimer timer;
    timer.start();
    const std::clock_t cpuStart = std::clock();
    if (!exchange::ExportGedcom(c, o)) {
        std::printf("the export wrote nothing\n");
        return 2;
    }
    const qint64 ms = timer.elapsed();
    const double cpuMs = 1000.0 * static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;

    QByteArray bytes;
    if (exchange::isGedzipTarget(target)) {
        bytes = zip::readEntry(target, QStringLiteral("gedcom.ged"));
    } else {
        QFile f(target);
        f.open(QIODevice::ReadOnly);
        bytes = f.readAll();
    }
    const QStringList faults = o.gedcom7 ? test::gedcom7Check(bytes) : test::gedcomCheck(bytes);
    const int individuals = static_cast<int>(bytes.count(" INDI\r\n"));
    std::printf("version=%s%s\n", version.toUtf8().constData(), exchange::isGedzipTarget(target) ? " (GEDZIP)" : "");
    // 1.6-1.9 s at low load once; 3.8 s when each record's id was hashed
    // afresh and each citation's note split by a pattern made for it; 2.5 s
    // on one thread before the records were written in parallel.
    constexpr qint64 kBar = 2000;
    bench::Figures figures;
    figures.note("individuals", individuals);
    figures.note("file_mb", bytes.size() / 1048576.0);
    std::printf("check=%s\n", faults.isEmpty() ? "ok" : "failed");
    // The bar is the 5.5.1 file's; a 7.0 file or a package is written
    // through it and then turned, and has a figure of its own, no bar yet.
    if (o.gedcom7 || exchange::isGedzipTarget(target))
        figures.note("gedcom_export_ms", static_cast<double>(ms));
    else
        figures.add("gedcom_export_ms", static_cast<double>(ms), kBar);
    figures.note("gedcom_export_cpu_ms", cpuMs);
    for (int i = 0; i < faults.size() && i < 10; ++i)
        std::printf("  %s\n", faults.at(i).toUtf8().constData());
    return figures.over() || !faults.isEmpty() ? 1 : 0;
}
