// Date figures: rewriting every date text of a large project, and reading and
// composing typed dates.
#include "common/dates/DateCache.h"
#include "common/dates/DateParse.h"
#include "common/dates/DateText.h"
#include "common/dates/DateWords.h"
#include "common/dates/TDateStruct.h"
#include "database/dates/DateCacheSync.h"
#include "database/dates/RebuildDateStrings.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include "BenchStart.h"
#include "BenchBars.h"

using namespace kl;

namespace {

// Times three kinds of date work with Google Benchmark: rewriting the stored texts of a
// 300,000-row DATES table, loading that table into a DateCache, and parsing typed dates and
// composing them back to text. The two table benchmarks each build their own temporary database
// before their timed loop, while the third works in memory only. The main function passes the
// figure name and bar of each benchmark to runWithBars.
constexpr int kDates = 300000;

// A project's DATES table with a mix of the kinds a real project holds.
struct DatesDb {
    // Declared before the connection, so that it is destroyed after it: the folder is removed only
    // once the connection object is gone.
    QTemporaryDir dir;
    db::Connection c;
    DatesDb()
    {
        c.open(dir.filePath(QStringLiteral("dates.kldb")), db::Connection::Mode::Create);
        c.exec(QStringLiteral("CREATE TABLE DATES (DATE_ID INTEGER PRIMARY KEY AUTOINCREMENT, STYLE_ID INTEGER, "
                              "TYPE_ID INTEGER, TYPE_D1 INTEGER, D1 INTEGER, M1 INTEGER, Y1 INTEGER, TYPE_D2 INTEGER, "
                              "D2 INTEGER, M2 INTEGER, Y2 INTEGER, DATE_STR TEXT)"));
        // One transaction around all the inserts spares SQLite a commit for each row.
        db::Transaction t(c);
        auto st = c.prepare(QStringLiteral("INSERT INTO DATES (STYLE_ID, TYPE_ID, TYPE_D1, D1, M1, Y1, TYPE_D2, D2, "
                                           "M2, Y2, DATE_STR) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'x')"));
        for (int i = 0; i < kDates; ++i) {
            // Every tenth row is of kind 2 and has a second year; every 25th has -1 for its first
            // day, month and year. Row 27 gives day 28, month 4, year 1727; row 50 is both, with
            // no first date and 1850 as the second year. Days stop at 28, so they exist in every
            // month.
            const int kind = i % 10 == 0 ? 2 : 1;
            const bool freeText = i % 25 == 0;
            const int v[] = {i % 20 == 0 ? 1 : 0,
                             kind,
                             1 + i % 6,
                             freeText ? -1 : 1 + i % 28,
                             freeText ? -1 : 1 + i % 12,
                             freeText ? -1 : 1700 + i % 300,
                             kind == 2 ? 1 : -1,
                             -1,
                             -1,
                             kind == 2 ? 1800 + i % 200 : -1};
            for (int k = 0; k < 10; ++k)
                st->bind(k + 1, v[k]);
            st->execute();
        }
        t.commit();
    }
};

void BM_RebuildDateStrings300k(benchmark::State& state)
{
    DatesDb db;
    const DateWords words;
    int round = 0;
    for (auto _ : state) {
        // Alternate the format so that every round rewrites the texts.
        rebuildDateStrings(db.c, round % 2 == 0 ? 0 : 4, round % 3, round % 2, words);
        ++round;
    }
    state.SetItemsProcessed(state.iterations() * kDates);
}
BENCHMARK(BM_RebuildDateStrings300k)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LoadDateCache300k(benchmark::State& state)
{
    DatesDb db;
    // One cache serves all rounds, so from the second on the load starts from a cache that was
    // already loaded.
    DateCache cache;
    for (auto _ : state)
        LoadDateCache(db.c, cache);
    state.SetItemsProcessed(state.iterations() * kDates);
}
BENCHMARK(BM_LoadDateCache300k)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ParseAndCompose(benchmark::State& state)
{
    const QString texts[] = {QStringLiteral("12.05.1900"), QStringLiteral("1900"), QStringLiteral("1900-1910"),
                             QStringLiteral("12.05.1900 JC"), QString::fromUtf8("около весны 1900"),
                             QStringLiteral("5 3 1850")};
    const DateWords words;
    TDateStruct rec;
    std::size_t i = 0;
    qsizetype total = 0;
    for (auto _ : state) {
        // Cycles through the six texts, so the figure is an average over the mix and not the cost
        // of one form.
        rec.TypedText = texts[i++ % std::size(texts)];
        ParseDateText(rec, 0);
        const QString text = dateRecordToText(rec, 0, 0, words);
        total += text.size();
    }
    // Using the summed lengths keeps the compiler from dropping the composed texts as unused.
    benchmark::DoNotOptimize(total);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseAndCompose);

} // namespace

int main(int argc, char** argv)
{
    kl::bench::startLikeTheProgram("bench_dates");
    QCoreApplication app(argc, argv);
    // The keys must match the registered benchmark names. The third benchmark sets no unit, so its
    // bar of 1000 is in nanoseconds, the library's default.
    return kl::bench::runWithBars(argc, argv,
                                  {{"BM_RebuildDateStrings300k", {"rebuild_date_strings_300k_ms", 1600}},
                                   {"BM_LoadDateCache300k", {"load_date_cache_300k_ms", 260}},
                                   {"BM_ParseAndCompose", {"parse_and_compose_ns", 1000}}});
}
