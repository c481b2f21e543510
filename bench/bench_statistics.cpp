// The backstage statistics of a large project: the five general figures and
// the first frequency table (sex), as "Статистика" computes them.
// Prints "statistics_ms=<n> (bar 890)" and exits non-zero over the bar.
// Usage: bench_statistics [PROJECT.kldb]  (without one, a project of 100,000
// persons is generated into a temporary folder first).
#include "BenchReport.h"
#include "BenchStart.h"
#include "BenchProject.h"
#include "database/statistics/PersStatistics.h"
#include "database/tools/ProjectGenerator.h"
#include "platform/db/Connection.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

using namespace kl;

int main(int argc, char** argv)
{
    kl::bench::startLikeTheProgram("bench_statistics");
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString project = bench::projectToMeasure(argc, argv, dir);
    db::Connection c;
    c.open(project);
    QElapsedTimer t;
    t.start();
    const auto rows = personStatistics(c, QDate::currentDate().year());
    const auto fields = statisticsFields(c);
    const auto values = fields.empty() ? std::vector<StatValue>{} : frequencyTable(c, fields.front());
    // The surname table groups the most distinct values.
    std::vector<StatValue> surnames;
    for (const StatField& f : fields)
        if (f.fieldName == QStringLiteral("SURN"))
            surnames = frequencyTable(c, f);
    const qint64 ms = t.elapsed();
    std::printf("persons %s, %zu sexes, %zu surnames\n", qPrintable(rows.front().total.toString()), values.size(),
                surnames.size());
    bench::Figures figures;
    figures.add("statistics_ms", static_cast<double>(ms), 890);
    return figures.exitCode();
}
