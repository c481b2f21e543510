/*
 * Runs the import's SQL on the target connection, either at once or from a queue that is later
 * written many rows to a statement. Direct calls first wait for the lane, so this thread and a
 * lane job do not use the connection and the statement caches together. Queued rows gather until
 * they are written on the calling thread or moved into a job that also writes history and commits.
 * History is copied by key range from the tables themselves, so the starting keys must be read
 * before the run's first row, and a batch's rows written before its history.
 */
#include "exchange/import/ImportRows.h"

#include "exchange/import/GedcomParser.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"

#include <QDateTime>
#include <QScopeGuard>

#include <cstring>

namespace kl::gedcom {

ImportRows::ImportRows(db::Connection& conn) : conn_(conn)
{
    // One time for the whole run, in the form of the now() function; digits
    // and separators only, so it can stand in the SQL text.
    nowLiteral_ = QLatin1Char('\'') + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                  + QLatin1Char('\'');
}

ImportRows::~ImportRows() = default;

namespace {

// The same text: compared where a look-up by a text's address found one.
bool sameText(const QString& a, const QString& b)
{
    return a.size() == b.size() && std::memcmp(a.constData(), b.constData(), size_t(a.size()) * sizeof(QChar)) == 0;
}

} // namespace


db::Statement& ImportRows::st(const QString& sql)
{
    lane_.wait();
    return statementFor(sql);
}

// Does not wait for the lane, so that jobs can call it too. The reference is to the cached
// statement itself: asking for the same text again resets it, so a caller must have finished
// reading its result by then.
db::Statement& ImportRows::statementFor(const QString& sql)
{
    const auto fast = byAddress_.constFind(sql.constData());
    if (fast != byAddress_.constEnd() && sameText(fast->first, sql)) {
        db::Statement& s = *fast->second;
        s.reset();
        return s;
    }
    auto it = statements_.find(sql);
    // The map's key keeps now() as given; only the prepared text gets the run's time, so a cached
    // statement writes the same time for every row.
    if (it == statements_.end())
        it = statements_.insert(sql, std::make_shared<db::Statement>(conn_, QString(sql).replace(QLatin1String("now()"), nowLiteral_)));
    // The stored QString shares the buffer of sql, so a heap text stays alive at this address
    // while the entry does.
    byAddress_.insert(sql.constData(), {sql, *it});
    db::Statement& s = **it;
    s.reset();
    return s;
}

qint64 ImportRows::insert(const QString& sql, std::initializer_list<QVariant> values)
{
    db::Statement& s = st(sql);
    int i = 1;
    for (const QVariant& v : values)
        s.bind(i++, v);
    s.execute();
    // Read before another insert on this connection replaces it.
    return db().lastInsertId();
}

void ImportRows::exec(const QString& sql, std::initializer_list<QVariant> values)
{
    db::Statement& s = st(sql);
    int i = 1;
    for (const QVariant& v : values)
        s.bind(i++, v);
    s.execute();
}

namespace {

struct HistoryTable {
    const char* table;
    const char* key;
    const char* history;
};
// The order here is the index order of historyDone_, so the two must stay in step.
constexpr HistoryTable kHistoryTables[] = {
    {"PERS", "PERS_ID", "PERS_HIST"}, {"PERS_EVEN", "PERS_EVEN_ID", "PERS_EVEN_HIST"}, {"PERS_FACT", "PERS_FACT_ID", "PERS_FACT_HIST"}};

// The statements of each history table: its rows after a key, the last key.
const std::array<std::pair<QString, QString>, 3>& historySql()
{
    static const std::array<std::pair<QString, QString>, 3> sql = [] {
        std::array<std::pair<QString, QString>, 3> out;
        for (size_t i = 0; i < out.size(); ++i) {
            const HistoryTable& t = kHistoryTables[i];
            const QString key = QString::fromLatin1(t.key);
            const QString table = QString::fromLatin1(t.table);
            out[i].first = QStringLiteral("INSERT INTO %1 (%2, ACTION_ID, ACTION_DATE) SELECT %2, 0, now() FROM %3 WHERE %2 > ? "
                                          "ORDER BY %2")
                               .arg(QString::fromLatin1(t.history), key, table);
            // An empty table gives 0, which is below the first key SQLite gives by itself.
            out[i].second = QStringLiteral("SELECT COALESCE(MAX(%1), 0) FROM %2").arg(key, table);
        }
        return out;
    }();
    return sql;
}

} // namespace

// Calls with the same text must pass the same number of values: the first call fixes the column
// count by which writeRows cuts the flat list into rows.
ImportRows::PendingRow ImportRows::insertLater(const QString& sql, std::initializer_list<db::BoundValue> values)
{
    size_t table = 0;
    const auto known = pendingBySql_.constFind(sql.constData());
    if (known != pendingBySql_.constEnd() && sameText(pending_[known.value()].one, sql)) {
        table = known.value();
    } else {
        const auto byText = pendingByText_.constFind(sql);
        if (byText != pendingByText_.constEnd()) {
            table = byText.value();
        } else {
            PendingRows rows;
            rows.one = sql;
            rows.columns = static_cast<int>(values.size());
            // For "INSERT INTO T (A, B) VALUES (?, ?)" this is "(?, ?)"; two rows then end in
            // "VALUES (?, ?), (?, ?)".
            const QString tuple = sql.mid(sql.lastIndexOf(QLatin1String("VALUES ")) + 7);
            for (const size_t count : {100, 64, 32, 16, 8, 4, 2}) {
                QString many = sql;
                for (size_t i = 1; i < count; ++i)
                    many += QStringLiteral(", ") + tuple;
                rows.many.emplace_back(count, std::move(many));
            }
            pending_.push_back(std::move(rows));
            table = pending_.size() - 1;
            pendingByText_.insert(sql, table);
        }
        // The table's own text (a literal's) is found by its address from
        // now on; a text made afresh for each row is not kept by it.
        if (pending_[table].one.constData() == sql.constData())
            pendingBySql_.insert(sql.constData(), table);
    }
    std::vector<db::BoundValue>& v = pending_[table].values;
    // An index and not a pointer, so it still holds when the list grows; it ends when the rows are
    // taken or dropped.
    const PendingRow row{table, v.size()};
    v.insert(v.end(), values.begin(), values.end());
    return row;
}

// sqlite_sequence remembers the highest key of an AUTOINCREMENT table even after its row is
// deleted. With 120 there and 100 as the highest key present, the answer is 121; with neither, it
// is 1.
qint64 ImportRows::firstFreeKey(const char* table, const char* key)
{
    return db().scalar(QStringLiteral("SELECT MAX(COALESCE((SELECT seq FROM sqlite_sequence WHERE name = '%1'), 0), "
                                    "COALESCE((SELECT MAX(%2) FROM %1), 0)) + 1")
                         .arg(QLatin1String(table), QLatin1String(key)))
        .toLongLong();
}

qint64 ImportRows::newKey(Key table)
{
    qint64& next = nextKey_[static_cast<size_t>(table)];
    // Read from the database once, then counted in memory: rows still waiting are not in the
    // table, and a second read would give their keys again. kTables follows the order of Key.
    if (next == 0) {
        static const char* const kTables[][2] = {
            {"DATES", "DATE_ID"}, {"PERS", "PERS_ID"}, {"PERS_EVEN", "PERS_EVEN_ID"}, {"FAM", "FAM_ID"}};
        const auto& [name, key] = kTables[static_cast<size_t>(table)];
        next = firstFreeKey(name, key);
    }
    return next++;
}

std::vector<ImportRows::PendingRows> ImportRows::takePending()
{
    std::vector<PendingRows> out;
    for (PendingRows& rows : pending_) {
        if (rows.values.empty())
            continue;
        PendingRows taken;
        taken.one = rows.one;
        taken.many = rows.many;
        taken.columns = rows.columns;
        // Only the values leave. The entry and its texts stay in pending_, so the indexes in
        // pendingByText_ and pendingBySql_ remain right.
        taken.values.swap(rows.values);
        // The next batch's rows are about as many: room for them at once.
        rows.values.reserve(taken.values.size());
        out.push_back(std::move(taken));
    }
    // These point into the values just taken out.
    pendingFamilies_.clear();
    return out;
}

namespace {

// The rows' values are bound where they lie and let go before they are freed.
void writeRowsWith(db::Statement& s, const db::BoundValue* values, size_t count)
{
    // Runs when execute throws as well: the cached statement outlives the values it borrowed.
    const auto unbind = qScopeGuard([&s] { s.clearBindings(); });
    for (size_t i = 0; i < count; ++i)
        s.bindBorrowed(static_cast<int>(i) + 1, values[i]);
    s.execute();
}

} // namespace

void ImportRows::writeRows(std::vector<PendingRows>& tables)
{
    for (PendingRows& rows : tables) {
        const auto columns = static_cast<size_t>(rows.columns);
        const size_t count = columns > 0 ? rows.values.size() / columns : 0;
        size_t next = 0;
        // Largest first: 250 rows go as 100, 100, 32, 16 and 2. After the pairs at most one row is
        // left for the single-row statement.
        for (const auto& [many, sql] : rows.many)
            for (; count - next >= many; next += many)
                writeRowsWith(statementFor(sql), &rows.values[next * columns], many * columns);
        for (; next < count; ++next)
            writeRowsWith(statementFor(rows.one), &rows.values[next * columns], columns);
        rows.values.clear();
    }
}

void ImportRows::writePending()
{
    std::vector<PendingRows> tables = takePending();
    lane_.wait();
    writeRows(tables);
}

void ImportRows::dropPending()
{
    for (PendingRows& rows : pending_)
        rows.values.clear();
    pendingFamilies_.clear();
}

// With 40 done and 45 now the highest key, rows 41 to 45 are copied and 45 is remembered.
void ImportRows::writeHistory()
{
    for (size_t i = 0; i < historyDone_.size(); ++i) {
        db::Statement& last = statementFor(historySql()[i].second);
        const qint64 key = last.step() ? last.int64(0) : 0;
        // Ends the read before the insert starts.
        last.reset();
        if (key <= historyDone_[i])
            continue;
        db::Statement& copy = statementFor(historySql()[i].first);
        copy.bind(1, historyDone_[i]);
        copy.execute();
        historyDone_[i] = key;
    }
}

// Without this the marks would stay 0, and rows that were in the tables before the run would get
// history rows again.
void ImportRows::startHistory()
{
    for (size_t i = 0; i < historyDone_.size(); ++i) {
        db::Statement& last = st(historySql()[i].second);
        historyDone_[i] = last.step() ? last.int64(0) : 0;
        last.reset();
    }
}

void ImportRows::finishBatchOnLane()
{
    std::vector<PendingRows> tables = takePending();
    // One batch on the lane at a time: the rows waiting stay one batch's.
    lane_.wait();
    // The job owns the moved rows, so this thread can queue the next batch in pending_ meanwhile.
    lane_.post([this, tables = std::move(tables)]() mutable {
        try {
            writeRows(tables);
            writeHistory();
            conn_.commitTrans();
        } catch (const std::exception& e) {
            // Rows and history are undone together before the error is passed on.
            conn_.rollbackTrans();
            throw WrittenTooEarly(messageOf(e));
        }
    });
}

} // namespace kl::gedcom
