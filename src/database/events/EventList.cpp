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
    {"RESN", "PE.RESN", false},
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

// The listed events' keys and the sort keys of their dates, read with them
// (not through the date cache, which would load every date of the project
// with its text). Keys come in no particular order.
void readDateSortKeys(db::Connection& c, const QString& where, std::vector<int>& keys,
                      std::vector<datasets::DateSortKey>& dates)
{
    db::Statement st(c, QStringLiteral("SELECT PE.PERS_EVEN_ID, D.DATE_ID, D.STYLE_ID, D.TYPE_ID, D.D1, D.M1, D.Y1, D.D2, "
                                       "D.M2, D.Y2 FROM ")
                            + kTyped + QStringLiteral(" LEFT OUTER JOIN DATES AS D ON PE.DATE_ID = D.DATE_ID") + where);
    sqlite3_stmt* h = st.handle();
    const db::BulkRead lock(st);
    const auto v = [h](int i) { return static_cast<int>(sqlite3_column_int64(h, 1 + i)); };
    while (st.step()) {
        keys.push_back(static_cast<int>(sqlite3_column_int64(h, 0)));
        const bool dated = sqlite3_column_type(h, 1) != SQLITE_NULL && sqlite3_column_int64(h, 1) > 0;
        // The qualifiers play no part in the order: read as -1.
        dates.push_back(dated ? datasets::dateSortKey(datasets::DateParts{v(0), v(1), v(2), -1, v(3), v(4), v(5), -1, v(6),
                                                                          v(7), v(8)})
                              : datasets::DateSortKey{});
    }
}

// ---- The date order of every event of a large project ----
//
// A lookup of each event's date costs a million random reads; instead the
// dates table is read in two halves by workers on connections of their own
// into tables by DATE_ID, a third worker finds the events of a type the
// project lacks, and this thread reads the event keys with their DATE_IDs
// from the index on the date into a table by key. The entries are then built
// in ascending key order straight from the tables, so that the few large
// lists of the project's size are all the memory the order takes.

// A date's place in the order (DatedKey without its key).
struct DaySlot {
    qint32 first = 0;
    qint32 last = 0;
    bool present = false;
    bool comparable = false;
};

// The dates of keys [from, to] by key; `wide` when a day does not fit in 32 bits.
struct DateTable {
    qint64 from = 0;
    std::vector<DaySlot> slots;
    bool wide = false;
    std::exception_ptr failure;
};

// Keeps the tables of the date order within this many entries each (a
// hundred million events); a sparser or larger project takes the lookup.
constexpr qint64 kMaxTable = qint64(1) << 27;

void readDateTable(db::Connection& c, qint64 from, qint64 to, DateTable& out)
{
    out.from = from;
    out.slots.assign(static_cast<size_t>(std::max<qint64>(0, to - from + 1)), DaySlot{});
    db::Statement st(c, QStringLiteral("SELECT DATE_ID, STYLE_ID, TYPE_ID, D1, M1, Y1, D2, M2, Y2 FROM DATES "
                                       "WHERE DATE_ID BETWEEN ? AND ?"));
    st.bind(1, from);
    st.bind(2, to);
    sqlite3_stmt* h = st.handle();
    const db::BulkRead lock(st);
    const auto v = [h](int i) { return static_cast<int>(sqlite3_column_int64(h, i)); };
    datasets::DatedKey packed;
    while (st.step()) {
        const qint64 id = sqlite3_column_int64(h, 0);
        // The qualifiers play no part in the order: read as -1.
        const datasets::DateSortKey k =
            datasets::dateSortKey(datasets::DateParts{v(0), v(1), v(2), -1, v(3), v(4), v(5), -1, v(6), v(7), v(8)});
        if (!datasets::datedKey(k, 0, packed)) {
            out.wide = true;
            return;
        }
        out.slots[static_cast<size_t>(id - from)] = {packed.first, packed.last, packed.present, packed.comparable};
    }
}

// Events of a type the project lacks (the rows join the type), ascending.
std::vector<qint64> unlistedEvents(db::Connection& c)
{
    std::vector<qint64> out;
    db::Statement st(c, QStringLiteral("SELECT PERS_EVEN_ID FROM PERS_EVEN WHERE EVEN_TYPE_ID IS NULL OR EVEN_TYPE_ID "
                                       "NOT IN (SELECT EVEN_TYPE_ID FROM EVEN_TYPE)"));
    while (st.step())
        out.push_back(st.int64(0));
    std::sort(out.begin(), out.end());
    return out;
}

// Every listed event's key in the date order, as sortKeysByDate gives it on
// their dates; false (nothing read) when the project is unfit for the tables:
// a connection with uncommitted writes the workers would not see, keys or
// dates spread too wide, or a day past 32 bits.
bool allEventsByDate(db::Connection& c, bool descending, std::vector<int>& out)
{
    if (c.inTransaction() || c.path().isEmpty())
        return false;
    qint64 minKey = 0, maxKey = -1, lastDate = 0;
    {
        // Each bound a query of its own, so that each is one step down its index.
        db::Statement st(c, QStringLiteral("SELECT (SELECT MIN(PERS_EVEN_ID) FROM PERS_EVEN), (SELECT MAX(PERS_EVEN_ID) FROM "
                                           "PERS_EVEN), (SELECT MAX(DATE_ID) FROM DATES)"));
        if (st.step() && !st.isNull(0)) {
            minKey = st.int64(0);
            maxKey = st.int64(1);
            lastDate = st.isNull(2) ? 0 : st.int64(2);
        }
    }
    if (maxKey < minKey)
        return false;
    const qint64 keySpan = maxKey - minKey + 1;
    if (minKey < std::numeric_limits<int>::min() || maxKey > std::numeric_limits<int>::max() || keySpan > kMaxTable
        || lastDate < 0 || lastDate > kMaxTable || lastDate > 8 * keySpan + 65536)
        return false;

    // The DATE_ID of each key: -1 no event, 0 none (or none that exists).
    // The index on the date is read in two parts, here and by a worker, each
    // writing the keys it finds.
    std::vector<qint32> dateOfKey(static_cast<size_t>(keySpan), -1);
    const qint64 middle = lastDate / 2;
    const auto readEvents = [&](db::Connection& on, const QString& condition) {
        db::Statement st(on, QStringLiteral("SELECT PERS_EVEN_ID, DATE_ID FROM PERS_EVEN WHERE ") + condition);
        if (st.parameterCount() > 0)
            st.bind(1, middle);
        sqlite3_stmt* e = st.handle();
        const db::BulkRead lock(st);
        while (st.step()) {
            const qint64 key = sqlite3_column_int64(e, 0);
            // Another program's commit since the bounds were read: left to the next order.
            if (key < minKey || key > maxKey)
                continue;
            const qint64 date = sqlite3_column_type(e, 1) != SQLITE_NULL ? sqlite3_column_int64(e, 1) : 0;
            dateOfKey[static_cast<size_t>(key - minKey)] = date > 0 && date <= lastDate ? static_cast<qint32>(date) : 0;
        }
    };
    std::exception_ptr upperFailure;
    std::array<DateTable, 2> halves;
    std::vector<qint64> unlisted;
    std::exception_ptr unlistedFailure;
    std::vector<std::thread> workers;
    const auto joinWorkers = qScopeGuard([&] {
        for (std::thread& w : workers)
            w.join();
    });
    const auto ownConnection = [&c](db::Connection& own) {
        own.open(c.path(), db::Connection::Mode::ReadOnly, db::Connection::Journal::Keep, db::Connection::Threads::OneThread);
    };
    for (size_t h = 0; h < halves.size(); ++h)
        workers.emplace_back([&, h] {
            try {
                db::Connection own;
                ownConnection(own);
                readDateTable(own, h == 0 ? 1 : middle + 1, h == 0 ? middle : lastDate, halves[h]);
            } catch (...) {
                halves[h].failure = std::current_exception();
            }
        });
    workers.emplace_back([&] {
        try {
            db::Connection own;
            ownConnection(own);
            unlisted = unlistedEvents(own);
        } catch (...) {
            unlistedFailure = std::current_exception();
        }
    });
    // The rows past the middle date, texts among them, and those without one.
    workers.emplace_back([&] {
        try {
            db::Connection own;
            ownConnection(own);
            readEvents(own, QStringLiteral("DATE_ID IS NULL"));
            readEvents(own, QStringLiteral("DATE_ID > ? ORDER BY DATE_ID"));
        } catch (...) {
            upperFailure = std::current_exception();
        }
    });
    readEvents(c, QStringLiteral("DATE_ID <= ? ORDER BY DATE_ID"));
    for (std::thread& w : workers)
        w.join();
    workers.clear();
    for (const DateTable& half : halves)
        if (half.failure)
            std::rethrow_exception(half.failure);
    for (const std::exception_ptr& failure : {unlistedFailure, upperFailure})
        if (failure)
            std::rethrow_exception(failure);
    if (halves[0].wide || halves[1].wide)
        return false;

    std::vector<datasets::DatedKey> entries;
    entries.reserve(static_cast<size_t>(std::count_if(dateOfKey.begin(), dateOfKey.end(), [](qint32 d) { return d >= 0; })));
    auto skip = unlisted.begin();
    for (size_t i = 0; i < dateOfKey.size(); ++i) {
        const qint32 date = dateOfKey[i];
        if (date < 0)
            continue;
        const qint64 key = minKey + static_cast<qint64>(i);
        while (skip != unlisted.end() && *skip < key)
            ++skip;
        if (skip != unlisted.end() && *skip == key)
            continue;
        datasets::DatedKey entry;
        entry.key = static_cast<int>(key);
        if (date > 0) {
            const DateTable& t = date <= middle ? halves[0] : halves[1];
            const DaySlot& slot = t.slots[static_cast<size_t>(date - t.from)];
            entry.first = slot.first;
            entry.last = slot.last;
            entry.present = slot.present;
            entry.comparable = slot.comparable;
        }
        entries.push_back(entry);
    }
    // The tables are done with before the sort takes its own memory.
    dateOfKey = {};
    halves = {};
    datasets::sortDatedKeys(entries, descending);
    out.resize(entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
        out[i] = entries[i].key;
    return true;
}

} // namespace

const char* const kEventListFields[] = {"PERS_EVEN_ID", "EVEN_TYPE_NAME", "DISPLAY_NAME", "DISPLAY_NAME2", "DATE_ID",
                                        "PLACE_NAME",   "NOTES",          "EVEN_TYPE_ID", "PERS_ID",       "PERS_ID2",
                                        "HAS_FOTO",     "BIRTH_DATE_ID",  "CREATE_DATE",  "MODIFY_DATE",
                                        "DATE_STR",     "RESN"};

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
            if (!where.isEmpty() || !allEventsByDate(c, descending, keys)) {
                std::vector<datasets::DateSortKey> dates;
                readDateSortKeys(c, where, keys, dates);
                datasets::sortKeysByDate(keys, dates, descending);
            }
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
