// Data-layer figures: opening a large query (a photo on every tenth row, not
// read at open), locating by key, bulk inserts without pictures.
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include "BenchStart.h"
#include "BenchBars.h"

using namespace kl::db;

namespace {

// Measures the data layer on a temporary database with one wide table: inserting 100,000 rows in a
// transaction, opening a query over them all, and finding rows by key. The Db helper creates the
// table and fills it on request; the insert benchmark starts from an empty one and times the fill
// itself. The main function sets a bar for each figure.
constexpr int kRows = 100000;

QString createTable()
{
    return QStringLiteral(
        "CREATE TABLE T (ID INTEGER PRIMARY KEY AUTOINCREMENT, C1 TEXT, C2 TEXT, C3 TEXT, C4 INTEGER, C5 INTEGER, "
        "C6 INTEGER, C7 REAL, C8 TEXT, C9 TEXT, C10 INTEGER, C11 INTEGER, C12 TEXT, C13 TEXT, C14 INTEGER, "
        "C15 REAL, C16 TEXT, C17 INTEGER, C18 TEXT, C19 INTEGER, PHOTO BLOB)");
}

// Prepares one command and changes only three parameters per row, all inside a single transaction.
// With photos on, rows 0, 10, 20 and so on get a 20,000-byte blob, about 200 MB for 100,000 rows;
// the others get NULL.
void fill(Connection& c, int rows, bool photos)
{
    Transaction t(c);
    Command cmd(&c);
    cmd.setCommandText(QStringLiteral(
        "INSERT INTO T (C1, C2, C3, C4, C5, C6, C7, C8, C9, C10, C11, C12, C13, C14, C15, C16, C17, C18, C19, PHOTO) "
        "VALUES (:A, 'Иван', 'Петрович', :N, 1, 2, 3.5, 'M', 'note', 5, 6, 'x', 'y', 7, 8.25, 'z', 9, 'w', 10, :P)"));
    const QByteArray photo(20000, 'p');
    for (int i = 0; i < rows; ++i) {
        cmd.setParam(QStringLiteral("A"), QStringLiteral("Фамилия%1").arg(i));
        cmd.setParam(QStringLiteral("N"), i);
        cmd.setParam(QStringLiteral("P"), photos && i % 10 == 0 ? QVariant(photo) : QVariant());
        cmd.execute();
    }
    t.commit();
}

// With rows at 0 the table is created but left empty. The folder is declared first so that it
// outlives the connection to the file inside it.
struct Db {
    QTemporaryDir dir;
    Connection c;
    Db(int rows)
    {
        c.open(dir.filePath(QStringLiteral("b.db")), Connection::Mode::Create);
        c.exec(createTable());
        if (rows)
            fill(c, rows, true);
    }
};

void BM_Insert100kInOneTransaction(benchmark::State& state)
{
    for (auto _ : state) {
        // Each round needs a new empty table; creating the database and its table is kept out of
        // the timing.
        state.PauseTiming();
        Db db(0);
        state.ResumeTiming();
        fill(db.c, kRows, false);
    }
}
BENCHMARK(BM_Insert100kInOneTransaction)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OpenQuery100kRows20Columns(benchmark::State& state)
{
    Db db(kRows);
    Query q(&db.c);
    q.setSql(QStringLiteral("SELECT * FROM T"));
    for (auto _ : state) {
        // Closing first makes each round open the query anew instead of finding it already open.
        q.close();
        q.open();
        benchmark::DoNotOptimize(q.recordCount());
    }
}
BENCHMARK(BM_OpenQuery100kRows20Columns)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LocateByKey(benchmark::State& state)
{
    Db db(kRows);
    Query q(&db.c);
    q.setSql(QStringLiteral("SELECT ID, C1 FROM T"));
    q.open();
    // Done before the loop, so that the one-time cost of the index does not count towards the
    // lookups.
    q.locate(QStringLiteral("ID"), 1); // builds the index
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(q.locate(QStringLiteral("ID"), (i++ * 7919) % kRows + 1));
    }
}
BENCHMARK(BM_LocateByKey)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    kl::bench::startLikeTheProgram("bench_db");
    QCoreApplication app(argc, argv);
    // Each bar is in the unit its benchmark was registered with: milliseconds for the first two,
    // microseconds for the lookup, where 0.6 means 600 ns.
    return kl::bench::runWithBars(argc, argv,
                                  {{"BM_Insert100kInOneTransaction", {"insert_100k_ms", 670}},
                                   {"BM_OpenQuery100kRows20Columns", {"open_query_100k_ms", 350}},
                                   {"BM_LocateByKey", {"locate_by_key_us", 0.6}}});
}
