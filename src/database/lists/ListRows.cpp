/*
 * Splits a large list into its keys, read in sorted order, and its rows, fetched by key in
 * batches. The sorting functions choose by column: ORDER BY in SQL, a sort in memory for dates and
 * ages, or a plain key read that is put in order here. The key vectors they return can be given to
 * ListRows::fetch, whose rows come back in the positions of their keys. A field that is not
 * recognised gives ascending key order, whatever direction was asked for.
 */
#include "database/lists/ListRows.h"

#include "database/DmDatasets.h"
#include "database/datasets/DateSort.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"

#include <QHash>

#include <algorithm>
#include <functional>
#include <limits>
#include <numeric>

namespace kl {

// The three texts go into the statement as they stand. fetch reads the key from column 0, so
// `select` must begin with the key column.
ListRows::ListRows(db::Connection& connection, QString select, QString from, QString key)
    : connection_(connection), select_(std::move(select)), from_(std::move(from)), key_(std::move(key))
{
}

ListRows::~ListRows() = default;

std::vector<std::vector<QVariant>> ListRows::fetch(const std::vector<int>& keys)
{
    // A key with no row leaves an empty vector at its position, so callers must check before
    // reading columns.
    std::vector<std::vector<QVariant>> out(keys.size());
    // Prepared on the first call and kept; the fixed number of placeholders lets one statement
    // serve full and short batches alike.
    if (!batch_) {
        QStringList marks;
        for (int i = 0; i < kBatch; ++i)
            marks << QStringLiteral("?");
        batch_ = std::make_unique<db::Statement>(connection_, QStringLiteral("SELECT ") + select_ + QStringLiteral(" FROM ")
                                                                  + from_ + QStringLiteral(" WHERE ") + key_
                                                                  + QStringLiteral(" IN (") + marks.join(QLatin1Char(','))
                                                                  + QLatin1Char(')'));
    }
    // Rows arrive in whatever order the database finds them, so this maps a key back to its
    // position in the result. Pass distinct keys, since one position is held for each.
    QHash<int, size_t> where;
    for (size_t i = 0; i < keys.size(); ++i)
        where.insert(keys[i], i);
    for (size_t start = 0; start < keys.size(); start += kBatch) {
        batch_->reset();
        for (int i = 0; i < kBatch; ++i) {
            const size_t k = start + static_cast<size_t>(i);
            // A short last batch is filled up with its own first key, which IN ignores as a
            // repeat. Were kBatch 4, keys 7, 8, 9, 10, 11 would bind 7 to 10 and then 11 four
            // times.
            batch_->bind(i + 1, k < keys.size() ? keys[k] : keys[start]);
        }
        const int n = batch_->columnCount();
        while (batch_->step()) {
            const int key = static_cast<int>(batch_->int64(0));
            auto it = where.find(key);
            if (it == where.end())
                continue;
            std::vector<QVariant>& row = out[it.value()];
            row.reserve(static_cast<size_t>(n));
            for (int c = 0; c < n; ++c)
                row.push_back(batch_->value(c));
        }
    }
    batch_->reset();
    return out;
}

std::vector<int> readKeys(db::Connection& connection, const QString& sql)
{
    std::vector<int> keys;
    db::Statement st(connection, sql);
    while (st.step())
        keys.push_back(static_cast<int>(st.int64(0)));
    return keys;
}

namespace {

// Keys with their DATE_IDs, sorted by date.
std::vector<int> byDate(db::Connection& c, const QString& sql, bool descending)
{
    std::vector<int> keys;
    std::vector<QVariant> dates;
    // Both callers select the key and then the DATE_ID, ordered by key, so dates[i] belongs to
    // keys[i] and equal dates go into the sort in key order.
    db::Statement st(c, sql);
    while (st.step()) {
        keys.push_back(static_cast<int>(st.int64(0)));
        dates.push_back(st.value(1));
    }
    datasets::sortKeysByDate(keys, dates, descending);
    return keys;
}

// Keys by a computed integer value (null first), ties by key.
std::vector<int> byValue(std::vector<int> keys, const std::vector<QVariant>& values, bool descending)
{
    std::vector<size_t> order(keys.size());
    std::iota(order.begin(), order.end(), size_t{0});
    auto less = [&](size_t a, size_t b) {
        const QVariant& x = values[a];
        const QVariant& y = values[b];
        if (x.isNull() != y.isNull())
            return x.isNull();
        if (!x.isNull() && x.toLongLong() != y.toLongLong())
            return x.toLongLong() < y.toLongLong();
        return keys[a] < keys[b];
    };
    // Descending swaps the operands, which turns the whole order round, nulls and ties included.
    // Keys 1, 2, 3 with values null, 40, 40 give 1, 2, 3 ascending and 3, 2, 1 descending.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return descending ? less(b, a) : less(a, b); });
    std::vector<int> out;
    out.reserve(keys.size());
    for (size_t i : order)
        out.push_back(keys[i]);
    return out;
}

// Goes after the sort expression only; the key that follows as tie-breaker stays ascending in both
// directions.
QString dir(bool descending)
{
    return descending ? QStringLiteral(" DESC") : QString();
}

// Every key of a table in key order. Read without ORDER BY, SQLite takes the
// keys from its smallest index instead of walking the table's own pages (all
// columns, pictures' first bytes included), several times less to read on a
// large project; the keys are then sorted here.
// The keys are a table's own (distinct): where they lie close together they
// are put in order by marking each in a table of the range, in one pass
// instead of a sort. The list is sized from the bounds first, so that it
// does not grow (and copy) a step at a time.
std::vector<int> keysInOrder(db::Connection& c, const QString& table, const QString& key, bool descending)
{
    qint64 low = 0, high = -1;
    {
        // Each bound a query of its own, so that each is one step down the key.
        db::Statement st(c, QStringLiteral("SELECT (SELECT MIN(%1) FROM %2), (SELECT MAX(%1) FROM %2)").arg(key, table));
        if (st.step() && !st.isNull(0)) {
            low = st.int64(0);
            high = st.int64(1);
        }
    }
    constexpr qint64 kMaxRange = qint64(1) << 26;
    // Limits the marking table to 2^26 entries and keeps the keys written back within int. An
    // empty table leaves high below low and so is not narrow.
    const bool narrow = high >= low && high - low < kMaxRange && low >= std::numeric_limits<int>::min()
                        && high <= std::numeric_limits<int>::max();
    std::vector<int> keys;
    {
        db::Statement st(c, QStringLiteral("SELECT ") + key + QStringLiteral(" FROM ") + table);
        if (narrow)
            keys.reserve(static_cast<size_t>(high - low + 1));
        while (st.step())
            keys.push_back(static_cast<int>(st.int64(0)));
    }
    const qint64 range = high - low + 1;
    // Marking is used only where the keys are dense enough: 1000 keys allow a range of 8 * 1000 +
    // 4096 = 12096. The bounds came from an earlier query, so each key is checked against them
    // before it serves as an index.
    if (narrow && range <= 8 * qint64(keys.size()) + 4096
        && std::all_of(keys.begin(), keys.end(), [&](int k) { return k >= low && k <= high; })) {
        std::vector<bool> seen(static_cast<size_t>(range));
        bool repeated = false;
        for (int k : keys) {
            // `mark` is a proxy into the bit vector, not a bool, so setting it changes `seen`; the
            // old value has to be read first.
            auto mark = seen[static_cast<size_t>(k - low)];
            repeated = repeated || mark;
            mark = true;
        }
        // A key twice (a table not keyed by it) takes the sort, which keeps both.
        if (!repeated) {
            size_t at = 0;
            // With no key repeated there are as many marks as keys, so `keys` is refilled exactly.
            // For 9, 5, 7 (low 5, high 9) descending tests entries 4 down to 0 and writes 9, 7, 5.
            for (qint64 i = 0; i < range; ++i)
                if (seen[static_cast<size_t>(descending ? range - 1 - i : i)])
                    keys[at++] = static_cast<int>(descending ? high - i : low + i);
            return keys;
        }
    }
    if (descending)
        std::sort(keys.begin(), keys.end(), std::greater<int>());
    else
        std::sort(keys.begin(), keys.end());
    return keys;
}

} // namespace

std::vector<int> personKeysSorted(db::Connection& c, const QString& field, bool descending)
{
    // Only names of existing PERS columns get past this test into the SQL below; AGE and the
    // parents' names are computed inside it.
    if (field.isEmpty() || !c.columnExists(QStringLiteral("PERS"), field)) {
        if (field == QStringLiteral("AGE")) {
            std::vector<int> keys;
            std::vector<QVariant> ages;
            db::Statement st(c, QStringLiteral("SELECT PERS_ID, IS_LIFE, BIRTH_DATE_ID FROM PERS"));
            while (st.step()) {
                keys.push_back(static_cast<int>(st.int64(0)));
                // Without a birth date the age is null, which byValue puts before the known ages
                // when ascending.
                ages.push_back(st.isNull(2) ? QVariant() : DmDatasets::personAge(st.int64(1) != 0, static_cast<int>(st.int64(2))));
            }
            return byValue(std::move(keys), ages, descending);
        }
        if (field == QStringLiteral("FATHER_NAME") || field == QStringLiteral("MOTHER_NAME")) {
            const QString partner = field == QStringLiteral("FATHER_NAME") ? QStringLiteral("F.PERS1_ID")
                                                                           : QStringLiteral("F.PERS2_ID");
            // The name comes from one parental family, the one with the lowest TYPE_ID and then
            // FAM_ID. The inner join on the partner passes over a family lacking that parent, so
            // the next one can supply the name.
            return readKeys(c, QStringLiteral("SELECT P.PERS_ID FROM PERS AS P ORDER BY (SELECT X.DISPLAY_NAME FROM CHILD AS C "
                                              "INNER JOIN FAM AS F ON F.FAM_ID = C.FAM_ID INNER JOIN PERS AS X ON "
                                              "X.PERS_ID = ")
                                   + partner
                               + QStringLiteral(" WHERE C.PERS_ID = P.PERS_ID ORDER BY C.TYPE_ID, C.FAM_ID LIMIT 1) "
                                                "COLLATE NOCASE_U")
                                   + dir(descending) + QStringLiteral(", P.PERS_ID"));
        }
        return keysInOrder(c, QStringLiteral("PERS"), QStringLiteral("PERS_ID"), descending && field == QStringLiteral("PERS_ID"));
    }
    const QString q = db::quoteIdent(field);
    // The column holds the id of a date, and ordering by that number would not follow the dates
    // themselves.
    if (field.endsWith(QStringLiteral("DATE_ID"), Qt::CaseInsensitive))
        return byDate(c, QStringLiteral("SELECT PERS_ID, ") + q + QStringLiteral(" FROM PERS ORDER BY PERS_ID"), descending);
    if (field.compare(QStringLiteral("PERS_ID"), Qt::CaseInsensitive) == 0)
        return keysInOrder(c, QStringLiteral("PERS"), QStringLiteral("PERS_ID"), descending);
    return readKeys(c, QStringLiteral("SELECT PERS_ID FROM PERS ORDER BY ") + q + dir(descending)
                           + QStringLiteral(", PERS_ID"));
}

std::vector<int> familyKeysSorted(db::Connection& c, const QString& field, bool descending)
{
    const QString from = QStringLiteral(
        " FROM (FAM AS F LEFT OUTER JOIN PERS AS P1 ON F.PERS1_ID = P1.PERS_ID) LEFT OUTER JOIN PERS AS P2 ON "
        "F.PERS2_ID = P2.PERS_ID");
    struct Col {
        const char* field;
        const char* expr;
        bool date;
    };
    // Maps grid fields to SQL expressions, so only text from this table goes into the query;
    // `date` marks the columns sorted through byDate.
    static const Col cols[] = {
        {"FAM_ID", "F.FAM_ID", false},           {"DISPLAY_NAME1", "P1.DISPLAY_NAME", false},
        {"DISPLAY_NAME2", "P2.DISPLAY_NAME", false}, {"DATE_ID1", "P1.BIRTH_DATE_ID", true},
        {"DATE_ID2", "P2.BIRTH_DATE_ID", true},  {"DATE_START_ID", "F.DATE_START_ID", true},
        {"DATE_RAZ_ID", "F.DATE_RAZ_ID", true},  {"TYPE_ID", "F.TYPE_ID", false},
        {"IS_RAZVOD", "F.IS_RAZVOD", false},     {"FAVORITE", "F.FAVORITE", false},
        {"RESN", "F.RESN", false},
        {"NOTES", "F.NOTES", false},             {"CREATE_DATE", "F.CREATE_DATE", false},
        {"MODIFY_DATE", "F.MODIFY_DATE", false},
    };
    for (const Col& col : cols) {
        if (field != QLatin1String(col.field))
            continue;
        const QString e = QString::fromLatin1(col.expr);
        if (col.date)
            return byDate(c, QStringLiteral("SELECT F.FAM_ID, ") + e + from + QStringLiteral(" ORDER BY F.FAM_ID"), descending);
        // The key itself needs no join: leaving the loop hands it to keysInOrder.
        if (field == QStringLiteral("FAM_ID"))
            break;
        const QString collate = field.startsWith(QStringLiteral("DISPLAY_NAME")) ? QStringLiteral(" COLLATE NOCASE_U") : QString();
        return readKeys(c, QStringLiteral("SELECT F.FAM_ID") + from + QStringLiteral(" ORDER BY ") + e + collate + dir(descending)
                               + QStringLiteral(", F.FAM_ID"));
    }
    return keysInOrder(c, QStringLiteral("FAM"), QStringLiteral("FAM_ID"), descending && field == QStringLiteral("FAM_ID"));
}

} // namespace kl
