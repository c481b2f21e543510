#include "database/events/EventList.h"

#include "database/datasets/DatasetTexts.h"
#include "database/datasets/DateSort.h"
#include "database/lists/ListRows.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"

#include <QScopeGuard>
#include <QStringList>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <deque>
#include <exception>
#include <limits>
#include <thread>
#include <memory>

namespace kl {

namespace {

struct Col {
    const char* field;
    const char* expr;
    bool text;
};

// The stored columns of a row: what the grid shows and the panel needs.
const Col kCols[] = {
    {"PERS_EVEN_ID", "PE.PERS_EVEN_ID", false},
    {"EVEN_TYPE_NAME", "ET.EVEN_TYPE_NAME", true},
    {"DISPLAY_NAME", "P.DISPLAY_NAME", true},
    {"DISPLAY_NAME2", "P2.DISPLAY_NAME", true},
    {"DATE_ID", "PE.DATE_ID", false},
    {"PLACE_NAME", nullptr, true},
    {"NOTES", "PE.NOTES", true},
    {"EVEN_TYPE_ID", "PE.EVEN_TYPE_ID", false},
    {"PERS_ID", "PE.PERS_ID", false},
    {"PERS_ID2", "PE.PERS_ID2", false},
    {"HAS_FOTO", "typeof(PE.IMAGE_FOTO) = 'blob'", false},
    {"BIRTH_DATE_ID", "P.BIRTH_DATE_ID", false},
    {"CREATE_DATE", "PE.CREATE_DATE", false},
    {"MODIFY_DATE", "PE.MODIFY_DATE", false},
    {"DATE_STR", "D.DATE_STR", true},
};

QString expr(const Col& c)
{
    return c.expr ? QString::fromLatin1(c.expr) : datasets::placeNameExpr(QStringLiteral("PL"));
}

// The events the list holds: those of a known type, as the row fetch joins them.
const QString kTyped =
    QStringLiteral("PERS_EVEN AS PE INNER JOIN EVEN_TYPE AS ET ON PE.EVEN_TYPE_ID = ET.EVEN_TYPE_ID");

QString typeWhere(const std::optional<std::vector<int>>& types)
{
    if (!types)
        return QString();
    QStringList ids;
    for (int id : *types)
        ids << QString::number(id);
    if (ids.isEmpty())
        ids << QStringLiteral("-1");
    return QStringLiteral(" WHERE PE.EVEN_TYPE_ID IN (") + ids.join(QLatin1Char(',')) + QLatin1Char(')');
}

// A date order built for a type filter and a direction.
struct DateOrder {
    bool valid = true;
    quint64 generation = 0;
    qint64 version = 0;
    std::optional<std::vector<int>> types;
    bool descending = false;
    std::vector<int> keys;
};

// The last two orders built on a connection (a direction and its reverse).
struct DateOrders {
    std::deque<std::shared_ptr<DateOrder>> list;
};

DateOrders& dateOrders(db::Connection& c)
{
    static const QString key = QStringLiteral("eventDateOrders");
    std::shared_ptr<void> held = c.attachment(key);
    if (!held) {
        held = std::make_shared<DateOrders>();
        c.setAttachment(key, held);
    }
    return *static_cast<DateOrders*>(held.get());
}

// Changes when another connection commits to the file.
qint64 dataVersion(db::Connection& c)
{
    return c.scalar(QStringLiteral("PRAGMA data_version")).toLongLong();
}

// Dates by ascending key with their sort keys.
struct DatedRows {
    std::vector<qint64> ids;
    std::vector<datasets::DateSortKey> keys;
    std::exception_ptr failure;
};

// The dates whose keys lie in [from, to], in key order.
void readDates(db::Connection& c, qint64 from, qint64 to, DatedRows& out)
{
    db::Statement st(c, QStringLiteral("SELECT DATE_ID, STYLE_ID, TYPE_ID, D1, M1, Y1, D2, M2, Y2 FROM DATES "
                                       "WHERE DATE_ID BETWEEN ? AND ? ORDER BY DATE_ID"));
    st.bind(1, from);
    st.bind(2, to);
    sqlite3_stmt* h = st.handle();
    const db::BulkRead lock(st);
    const auto v = [h](int i) { return static_cast<int>(sqlite3_column_int64(h, i)); };
    while (st.step()) {
        out.ids.push_back(sqlite3_column_int64(h, 0));
        // The qualifiers play no part in the order: read as -1.
        out.keys.push_back(datasets::dateSortKey(datasets::DateParts{v(0), v(1), v(2), -1, v(3), v(4), v(5), -1, v(6), v(7), v(8)}));
    }
}

// The listed events' keys and the sort keys of their dates. The dates' parts
// are read with them, not through the date cache (which would load every date
// of the project with its text). Every event of a known type (the page without
// a type filter) is read from the index on its date and matched with the dates
// table read in the same order: two narrow passes instead of a lookup per
// event. Keys come in no particular order.
void readDateSortKeys(db::Connection& c, const QString& where, std::vector<int>& keys,
                      std::vector<datasets::DateSortKey>& dates)
{
    // The qualifiers play no part in the order: read as -1.
    static const QString parts = QStringLiteral("D.DATE_ID, D.STYLE_ID, D.TYPE_ID, D.D1, D.M1, D.Y1, D.D2, D.M2, D.Y2");
    // The parts from column `at` on.
    const auto partsAt = [](sqlite3_stmt* h, int at) {
        const auto v = [h, at](int i) { return static_cast<int>(sqlite3_column_int64(h, at + i)); };
        return datasets::DateParts{v(0), v(1), v(2), -1, v(3), v(4), v(5), -1, v(6), v(7), v(8)};
    };
    if (!where.isEmpty()) {
        db::Statement st(c, QStringLiteral("SELECT PE.PERS_EVEN_ID, ") + parts + QStringLiteral(" FROM ") + kTyped
                                + QStringLiteral(" LEFT OUTER JOIN DATES AS D ON PE.DATE_ID = D.DATE_ID") + where);
        sqlite3_stmt* h = st.handle();
        const db::BulkRead lock(st);
        while (st.step()) {
            keys.push_back(static_cast<int>(sqlite3_column_int64(h, 0)));
            const bool dated = sqlite3_column_type(h, 1) != SQLITE_NULL && sqlite3_column_int64(h, 1) > 0;
            dates.push_back(dated ? datasets::dateSortKey(partsAt(h, 1)) : datasets::DateSortKey{});
        }
        return;
    }
    // Events of a type the project lacks are not listed (the rows join the type).
    std::vector<qint64> unlisted;
    {
        db::Statement st(c, QStringLiteral("SELECT PERS_EVEN_ID FROM PERS_EVEN WHERE EVEN_TYPE_ID IS NULL OR EVEN_TYPE_ID "
                                           "NOT IN (SELECT EVEN_TYPE_ID FROM EVEN_TYPE)"));
        while (st.step())
            unlisted.push_back(st.int64(0));
        std::sort(unlisted.begin(), unlisted.end());
    }
    // The dates are read while the events are: by two workers on connections
    // of their own, each a half of the keys, when nothing uncommitted on this
    // connection could differ from what they read.
    const QVariant top = c.scalar(QStringLiteral("SELECT MAX(DATE_ID) FROM DATES"));
    const qint64 lastDate = top.isNull() ? 0 : top.toLongLong();
    std::array<DatedRows, 2> halves;
    std::vector<std::thread> workers;
    const bool apart = !c.inTransaction() && !c.path().isEmpty() && lastDate > 0;
    if (apart) {
        for (size_t h = 0; h < halves.size(); ++h)
            workers.emplace_back([&, h] {
                try {
                    db::Connection own;
                    own.open(c.path(), db::Connection::Mode::ReadOnly, db::Connection::Journal::Keep,
                             db::Connection::Threads::OneThread);
                    readDates(own, h == 0 ? 1 : lastDate / 2 + 1, h == 0 ? lastDate / 2 : lastDate, halves[h]);
                } catch (...) {
                    halves[h].failure = std::current_exception();
                }
            });
    }
    const auto joinWorkers = qScopeGuard([&] {
        for (std::thread& w : workers)
            w.join();
    });
    std::vector<std::pair<qint64, qint64>> events; // (date, key), in date order
    {
        db::Statement st(c, QStringLiteral("SELECT PERS_EVEN_ID, DATE_ID FROM PERS_EVEN ORDER BY DATE_ID"));
        sqlite3_stmt* e = st.handle();
        const db::BulkRead lock(st);
        while (st.step()) {
            const qint64 key = sqlite3_column_int64(e, 0);
            if (!unlisted.empty() && std::binary_search(unlisted.begin(), unlisted.end(), key))
                continue;
            const bool dated = sqlite3_column_type(e, 1) != SQLITE_NULL && sqlite3_column_int64(e, 1) > 0;
            events.emplace_back(dated ? sqlite3_column_int64(e, 1) : 0, key);
        }
    }
    DatedRows here;
    if (!apart) {
        readDates(c, 1, std::numeric_limits<qint64>::max(), here);
    } else {
        for (std::thread& w : workers)
            w.join();
        workers.clear();
        for (DatedRows& half : halves)
            if (half.failure)
                std::rethrow_exception(half.failure);
    }
    keys.reserve(events.size());
    dates.reserve(events.size());
    size_t part = 0, at = 0;
    const auto rows = [&](size_t p) -> const DatedRows& { return apart ? halves[p] : here; };
    const size_t pieces = apart ? halves.size() : 1;
    for (const auto& [dateId, key] : events) {
        keys.push_back(static_cast<int>(key));
        if (dateId <= 0) {
            dates.push_back({});
            continue;
        }
        // Both lists ascend: the dates are walked once.
        while (part < pieces && (at >= rows(part).ids.size() || rows(part).ids[at] < dateId)) {
            if (at < rows(part).ids.size()) {
                ++at;
            } else {
                ++part;
                at = 0;
            }
        }
        dates.push_back(part < pieces && rows(part).ids[at] == dateId ? rows(part).keys[at] : datasets::DateSortKey{});
    }
}

} // namespace

const char* const kEventListFields[] = {"PERS_EVEN_ID", "EVEN_TYPE_NAME", "DISPLAY_NAME", "DISPLAY_NAME2", "DATE_ID",
                                        "PLACE_NAME",   "NOTES",          "EVEN_TYPE_ID", "PERS_ID",       "PERS_ID2",
                                        "HAS_FOTO",     "BIRTH_DATE_ID",  "CREATE_DATE",  "MODIFY_DATE",
                                        "DATE_STR"};

int eventListFieldCount()
{
    return static_cast<int>(std::size(kCols));
}

QString eventListSelect()
{
    QStringList out;
    for (const Col& c : kCols)
        out << expr(c);
    return out.join(QStringLiteral(", "));
}

QString eventListFrom()
{
    return QStringLiteral(
        "((((PERS_EVEN AS PE INNER JOIN EVEN_TYPE AS ET ON PE.EVEN_TYPE_ID = ET.EVEN_TYPE_ID) LEFT OUTER JOIN PERS AS P "
        "ON PE.PERS_ID = P.PERS_ID) LEFT OUTER JOIN PERS AS P2 ON PE.PERS_ID2 = P2.PERS_ID) LEFT OUTER JOIN PLACE AS PL "
        "ON PE.PLACE_ID = PL.PLACE_ID) LEFT OUTER JOIN DATES AS D ON PE.DATE_ID = D.DATE_ID");
}

std::vector<int> eventKeysSorted(db::Connection& c, const std::optional<std::vector<int>>& types, const QString& field,
                                 bool descending)
{
    const QString where = typeWhere(types);
    const QString dir = descending ? QStringLiteral(" DESC") : QString();
    for (const Col& col : kCols) {
        if (field != QLatin1String(col.field) || field == QLatin1String("PERS_EVEN_ID")
            || field == QLatin1String("DATE_STR"))
            continue;
        if (field == QLatin1String("DATE_ID")) {
            // The date order is kept once built: a later visit of the page
            // costs what its first screen shows.
            DateOrders& orders = dateOrders(c);
            const qint64 version = dataVersion(c);
            for (const std::shared_ptr<DateOrder>& o : orders.list)
                if (o->valid && o->generation == c.generation() && o->version == version && o->types == types
                    && o->descending == descending)
                    return o->keys;
            std::vector<int> keys;
            std::vector<datasets::DateSortKey> dates;
            readDateSortKeys(c, where, keys, dates);
            datasets::sortKeysByDate(keys, dates, descending);
            // Any write on this connection (an event, a date...) makes it
            // stale, as it does the lazy columns; another connection's
            // commit changes the data version.
            auto kept = std::make_shared<DateOrder>(DateOrder{true, c.generation(), version, types, descending, keys});
            c.beforeNextWrite(kept, [order = std::weak_ptr<DateOrder>(kept)] {
                if (const auto o = order.lock())
                    o->valid = false;
            });
            orders.list.push_front(kept);
            if (orders.list.size() > 2)
                orders.list.pop_back();
            return keys;
        }
        const QString collate = col.text ? QStringLiteral(" COLLATE NOCASE_U") : QString();
        return readKeys(c, QStringLiteral("SELECT PE.PERS_EVEN_ID FROM ") + eventListFrom() + where
                               + QStringLiteral(" ORDER BY ") + expr(col) + collate + dir
                               + QStringLiteral(", PE.PERS_EVEN_ID"));
    }
    return readKeys(c, QStringLiteral("SELECT PE.PERS_EVEN_ID FROM ") + kTyped + where
                           + QStringLiteral(" ORDER BY PE.PERS_EVEN_ID")
                           + (field == QLatin1String("PERS_EVEN_ID") ? dir : QString()));
}

} // namespace kl
