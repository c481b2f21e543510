/*
 * Writes, reads and removes DATES rows while keeping the in-memory date cache in step with them. A
 * write to the table is followed by the matching cache change, when there is a cache, and by
 * noteDatesWritten. The capitalized functions only supply the open project's connection, cache and
 * date format to the others. No transaction is opened here, so the caller's decides how much a
 * failure undoes. For dates that several records may share, eventDateIds collects the keys first,
 * the caller deletes its rows, and deleteUnusedDates then removes what is no longer named.
 */
#include "database/dates/SaveDateEdit.h"

#include "common/MainState.h"
#include "common/dates/DateCache.h"
#include "common/dates/DateParse.h"
#include "common/dates/TDateStruct.h"
#include "common/dates/TcxDateEditM.h"
#include "database/TdmMain.h"
#include "database/dates/DateCacheSync.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"

#include <algorithm>

namespace kl {

namespace {

// Fills parameters 1 to 10 in the column order shared by the INSERT and the UPDATE; a column moved
// in either statement must move here too. The callers bind the text as 11 themselves.
void bindNumbers(db::Statement& st, const TDateStruct& r)
{
    const int values[] = {r.STYLE_ID, r.TYPE_ID, r.TYPE_D1, r.D1, r.M1, r.Y1, r.TYPE_D2, r.D2, r.M2, r.Y2};
    for (int i = 0; i < 10; ++i)
        st.bind(i + 1, values[i]);
}

int insertRow(db::Connection& connection, const TDateStruct& r, const QString& text)
{
    auto st = connection.prepare(QStringLiteral(
        "INSERT INTO DATES (STYLE_ID, TYPE_ID, TYPE_D1, D1, M1, Y1, TYPE_D2, D2, M2, Y2, DATE_STR) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    bindNumbers(*st, r);
    st->bind(11, text);
    st->execute();
    // Read straight after the insert, because another insert on this connection would replace the
    // value.
    return static_cast<int>(connection.lastInsertId());
}

bool rowExists(db::Connection& connection, int dateId)
{
    return !connection.scalar(QStringLiteral("SELECT DATE_ID FROM DATES WHERE DATE_ID = ?"), {{{}, dateId}}).isNull();
}

// A caller without a cache of its own gets the one bound to the connection. The result may still
// be null, so each use tests it.
DateCache* cacheOf(DateCache* given, db::Connection& connection)
{
    return given ? given : boundDateCache(connection);
}

} // namespace

SavedDateKey saveDateRecord(db::Connection& connection, DateCache* cache, TDateStruct& rec, bool fieldHasText,
                            int dateFormat)
{
    cache = cacheOf(cache, connection);
    SavedDateKey out;
    // Without typed text, a field that still shows something holds an unchanged date and goes on
    // to be stored; only a blank field means deletion.
    if (rec.TypedText.isEmpty() && !fieldHasText) {
        if (rec.DATE_ID != -1) {
            deleteDateRecord(connection, rec.DATE_ID);
            // deleteDateRecord clears the cache bound to the connection; this also covers a
            // different one passed in by the caller.
            if (cache)
                cache->remove(rec.DATE_ID);
        }
        // Still as constructed: the text is "null" and the key is empty.
        return out;
    }

    QString text = rec.DATE_STR;
    if (!rec.TypedText.isEmpty()) {
        // Parses into rec itself, so it must run before bindNumbers and dateNodeOf read the
        // numbers.
        ParseDateText(rec, dateFormat);
        text = rec.TypedText;
    }
    // An UPDATE that matches no row raises no error, so the row is looked for first. A record with
    // DATE_ID 57 whose row has been deleted takes the insert branch and leaves with a new key in
    // rec.
    if (rec.DATE_ID > 0 && rowExists(connection, rec.DATE_ID)) {
        auto st = connection.prepare(QStringLiteral(
            "UPDATE DATES SET STYLE_ID = ?, TYPE_ID = ?, TYPE_D1 = ?, D1 = ?, M1 = ?, Y1 = ?, TYPE_D2 = ?, "
            "D2 = ?, M2 = ?, Y2 = ?, DATE_STR = ? WHERE DATE_ID = ?"));
        bindNumbers(*st, rec);
        st->bind(11, text);
        st->bind(12, rec.DATE_ID);
        st->execute();
    } else {
        // A new date, or one whose row is gone: it gets a new row and key.
        rec.DATE_ID = insertRow(connection, rec, text);
    }
    // Comes after the write because a new record has its final DATE_ID only then.
    if (cache)
        cache->upsert(dateNodeOf(rec), text);
    noteDatesWritten(connection);
    out.text = QString::number(rec.DATE_ID);
    out.key = rec.DATE_ID;
    return out;
}

std::optional<int> SaveDateEdit(TcxDateEditM& edit, QString& idText)
{
    // The edit's own record is passed by reference, so it keeps the parsed numbers and the new
    // key, and the next save updates the same row.
    const SavedDateKey saved = saveDateRecord(dmMain->ADOConnection, mainState().fDateCache.get(), edit.DateRec,
                                              !edit.text().isEmpty(), mainState().fDateFormat);
    idText = saved.text;
    return saved.key;
}

int insertDateFromDateTime(db::Connection& connection, DateCache* cache, const QDateTime& dateTime)
{
    // The time of day is dropped: 5 March 1987, 14:30 gives D1 5, M1 3, Y1 1987 and the text
    // "5.03.1987".
    const QDate d = dateTime.date();
    if (!d.isValid() || d.year() < 1 || d.year() > 9999)
        return -1;
    cache = cacheOf(cache, connection);
    // The fields of the second date keep the defaults of TDateStruct, and bindNumbers writes those
    // to the row.
    TDateStruct r;
    r.STYLE_ID = 0;
    r.TYPE_ID = 1;
    r.TYPE_D1 = 1;
    r.D1 = d.day();
    r.M1 = d.month();
    r.Y1 = d.year();
    // Whatever the project's format: "d.mm.yyyy".
    const QString text = QStringLiteral("%1.%2.%3")
                             .arg(d.day())
                             .arg(d.month(), 2, 10, QLatin1Char('0'))
                             .arg(d.year());
    r.DATE_ID = insertRow(connection, r, text);
    if (cache)
        cache->upsert(dateNodeOf(r), text);
    noteDatesWritten(connection);
    return r.DATE_ID;
}

int InsertDateFromDateTime(const QDateTime& dateTime)
{
    return insertDateFromDateTime(dmMain->ADOConnection, mainState().fDateCache.get(), dateTime);
}

// Does not check whether a record still names the date; where that is possible, deleteUnusedDates
// is the one to call.
void deleteDateRecord(db::Connection& connection, int dateId)
{
    connection.exec(QStringLiteral("DELETE FROM DATES WHERE DATE_ID = ?"), {{{}, dateId}});
    if (DateCache* cache = boundDateCache(connection))
        cache->remove(dateId);
    noteDatesWritten(connection);
}

namespace {

// The usage test of deleteUnusedDates runs over this many keys at once: the
// reference tables are read once per batch, not once per key.
constexpr int kUnusedDatesBatch = 500;

// Of a batch of keys (a NULL parameter fills a short batch), the ones no
// date column of the project names. The keys come in as bound values, so each
// test compares a column with a value as a single key's test would; an event's
// or fact's date field is read once per batch (its value column has no index
// that helps: most rows hold no number).
QString unusedDatesSql()
{
    // Each further key adds the four characters ",(?)", so 500 keys take 1999 and fit the reserve.
    QString values;
    values.reserve(kUnusedDatesBatch * 4);
    for (int i = 0; i < kUnusedDatesBatch; ++i)
        values += i ? QStringLiteral(",(?)") : QStringLiteral("(?)");
    // The NOT IN lists must leave out NULL: a single NULL in them would keep the test from ever
    // being true, and no key would come back as unused. A new column that refers to DATES needs
    // its own test here, or dates named only by it are deleted.
    return QStringLiteral(
               "WITH G(ID) AS (VALUES %1) SELECT DISTINCT ID FROM G WHERE ID IS NOT NULL "
               "AND NOT EXISTS (SELECT 1 FROM PERS WHERE BIRTH_DATE_ID = G.ID) "
               "AND NOT EXISTS (SELECT 1 FROM PERS WHERE DEAD_DATE_ID = G.ID) "
               "AND NOT EXISTS (SELECT 1 FROM FAM WHERE DATE_START_ID = G.ID) "
               "AND NOT EXISTS (SELECT 1 FROM FAM WHERE DATE_RAZ_ID = G.ID) "
               "AND NOT EXISTS (SELECT 1 FROM PERS_EVEN WHERE DATE_ID = G.ID) "
               "AND NOT EXISTS (SELECT 1 FROM PERS_FACT WHERE DATE_ID = G.ID) "
               "AND NOT EXISTS (SELECT 1 FROM DOC WHERE DATE_ID = G.ID) "
               "AND NOT EXISTS (SELECT 1 FROM CHURCH WHERE FIRST_DATE_ID = G.ID) "
               "AND NOT EXISTS (SELECT 1 FROM CHURCH WHERE BUILD_DATE_ID = G.ID) "
               "AND ID NOT IN (SELECT V.VALUE_NUMBER FROM PERS_EVEN_VALUE AS V INNER JOIN EVEN_TYPE_FIELD AS F ON "
               "V.EVEN_TYPE_FIELD_ID = F.EVEN_TYPE_FIELD_ID WHERE V.VALUE_NUMBER IS NOT NULL "
               "AND UPPER(F.FIELD_TYPE) = 'DATE') "
               "AND ID NOT IN (SELECT PF.VALUE_NUMBER FROM PERS_FACT AS PF INNER JOIN FACT_TYPE AS FT ON "
               "PF.FACT_TYPE_ID = FT.FACT_TYPE_ID WHERE PF.VALUE_NUMBER IS NOT NULL AND UPPER(FT.COLUMN_TYPE) = 'DATE')")
        .arg(values);
}

} // namespace

void deleteUnusedDates(db::Connection& connection, const QList<int>& dateIds)
{
    QList<int> keys;
    keys.reserve(dateIds.size());
    for (const int id : dateIds)
        if (id > 0)
            keys.append(id);
    if (keys.isEmpty())
        return;
    // std::unique drops only equal neighbours, hence the sort: 7, 3, 7 becomes 3, 7.
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    // Which keys are unused is read for all of them before any row goes: no
    // test reads DATES, so the order of the deletes changes nothing.
    QList<int> unused;
    db::Statement test(connection, unusedDatesSql());
    // With 1200 keys this runs three times, for 500, 500 and 200 keys.
    for (qsizetype from = 0; from < keys.size(); from += kUnusedDatesBatch) {
        test.reset();
        // A reset keeps the bound values. Without this, a last batch of 200 would still carry 300
        // keys of the batch before it and report them twice; cleared parameters are NULL, which
        // the query skips.
        test.clearBindings();
        const qsizetype n = std::min<qsizetype>(kUnusedDatesBatch, keys.size() - from);
        for (qsizetype i = 0; i < n; ++i)
            test.bind(int(i) + 1, keys[from + i]);
        while (test.step())
            unused.append(int(test.int64(0)));
    }
    if (unused.isEmpty())
        return;
    db::Statement drop(connection, QStringLiteral("DELETE FROM DATES WHERE DATE_ID = ?"));
    DateCache* cache = boundDateCache(connection);
    for (const int id : std::as_const(unused)) {
        drop.reset();
        drop.bind(1, id);
        drop.execute();
        if (cache)
            cache->remove(id);
    }
    // One report covers all the deletes; a call that removes nothing has returned before this.
    noteDatesWritten(connection);
}

QList<int> eventDateIds(db::Connection& connection, int persEvenId)
{
    QList<int> ids;
    // Both halves use ?1, so one bind serves them. UNION ALL may return a key twice, which
    // deleteUnusedDates tolerates. The keys come from the event's own rows, so this has to run
    // before those are deleted.
    auto st = connection.prepare(QStringLiteral(
        "SELECT DATE_ID FROM PERS_EVEN WHERE PERS_EVEN_ID = ?1 AND DATE_ID IS NOT NULL UNION ALL "
        "SELECT CAST(V.VALUE_NUMBER AS INTEGER) FROM PERS_EVEN_VALUE AS V INNER JOIN EVEN_TYPE_FIELD AS F ON "
        "V.EVEN_TYPE_FIELD_ID = F.EVEN_TYPE_FIELD_ID WHERE V.PERS_EVEN_ID = ?1 AND UPPER(F.FIELD_TYPE) = 'DATE' "
        "AND V.VALUE_NUMBER IS NOT NULL"));
    st->bind(1, persEvenId);
    while (st->step())
        ids.append(static_cast<int>(st->int64(0)));
    return ids;
}

std::optional<TDateStruct> readDateRecord(db::Connection& connection, int dateId)
{
    auto st = connection.prepare(QStringLiteral(
        "SELECT DATE_ID, STYLE_ID, TYPE_ID, TYPE_D1, D1, M1, Y1, TYPE_D2, D2, M2, Y2, DATE_STR FROM DATES "
        "WHERE DATE_ID = ?"));
    st->bind(1, dateId);
    if (!st->step())
        return std::nullopt;
    auto v = [&st](int i) { return static_cast<int>(st->int64(i)); };
    TDateStruct r;
    r.DATE_ID = v(0);
    r.STYLE_ID = v(1);
    r.TYPE_ID = v(2);
    r.TYPE_D1 = v(3);
    r.D1 = v(4);
    r.M1 = v(5);
    r.Y1 = v(6);
    r.TYPE_D2 = v(7);
    r.D2 = v(8);
    r.M2 = v(9);
    r.Y2 = v(10);
    // Goes into DATE_STR and not TypedText, so saveDateRecord, told that the field has text,
    // stores the record without parsing it again.
    r.DATE_STR = st->text(11);
    return r;
}

std::optional<TDateStruct> ReadDateRecord(int dateId)
{
    return readDateRecord(dmMain->ADOConnection, dateId);
}

} // namespace kl
