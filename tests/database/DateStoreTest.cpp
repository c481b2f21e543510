/*
 * Checks that dates saved, changed and deleted through the store functions end up the same in the
 * DATES table and in the cache bound to the connection. A test usually fills a record, saves it
 * and then compares the row, the cached node and the returned key. The record carries its key from
 * one save to the next, which decides between insert, update and delete. Further tests cover
 * rollback, a cache that reads rows on demand, removal of unreferenced dates and rewriting of the
 * stored texts. The last one runs a table of typed dates through a save in two project languages.
 */
#include "common/dates/DateCache.h"
#include "common/dates/DateWords.h"
#include "common/dates/TDateStruct.h"
#include "common/dates/TcxDateEditM.h"
#include "database/dates/DateCacheSync.h"
#include "database/dates/RebuildDateStrings.h"
#include "database/dates/SaveDateEdit.h"
#include "platform/core/Error.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "support/ProjectFixture.h"
#include "support/TempDir.h"
#include "support/TypedDateCases.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace kl;

namespace {

// A fresh project with its date cache bound to the connection, as an open
// project has it.
class DateProject : public ::testing::Test {
protected:
    // The cache is filled before it is bound, so these tests start with a whole read; the
    // on-demand tests bind an empty cache in its place.
    void SetUp() override
    {
        conn.open(test::makeProject(dir.path()));
        cache = std::make_shared<DateCache>();
        LoadDateCache(conn, *cache);
        bindDateCache(conn, cache);
    }

    int rowCount() { return conn.scalar(QStringLiteral("SELECT COUNT(*) FROM DATES")).toInt(); }

    // Reads the table and not the cache, so a test can compare the two. The result is empty when
    // no row has this key.
    std::optional<TDateStruct> row(int id) { return readDateRecord(conn, id); }

    // The cache holds exactly the table's rows, with their numbers.
    void expectCacheMirrorsTable()
    {
        // Equal sizes together with a match for each row of the fresh read leave no room for
        // surplus nodes. The fresh read uses the same connection, so it also sees changes of a
        // transaction that is still open.
        DateCache fresh;
        LoadDateCache(conn, fresh);
        EXPECT_EQ(cache->size(), fresh.size());
        fresh.forEach([this](const TDateNode& node, const QString& text) {
            const TDateNode* cached = cache->find(node.DATE_ID);
            // Inside the lambda a failed ASSERT leaves only the lambda, so the walk goes on with
            // the next row.
            ASSERT_NE(cached, nullptr) << "no node for " << node.DATE_ID;
            EXPECT_EQ(*cached, node) << "stale node " << node.DATE_ID;
            EXPECT_EQ(cache->text(node.DATE_ID), text) << "stale text " << node.DATE_ID;
        });
    }

    // The record is passed by reference because the save writes the new key into it; saving the
    // same record again then updates that row. An empty text is passed on as "no date".
    SavedDateKey saveTyped(TDateStruct& rec, const QString& text)
    {
        rec.TypedText = text;
        return saveDateRecord(conn, nullptr, rec, !text.isEmpty(), 0);
    }

    // Writes past the cache: a caller that needs the row there must reload or upsert it. The
    // values follow the column list, so "0, 1, 1, 12, 5, 1850" begins with style, kind and
    // qualifier and then gives 12 May 1850.
    int insertRaw(const QString& values)
    {
        conn.exec(QStringLiteral("INSERT INTO DATES (STYLE_ID, TYPE_ID, TYPE_D1, D1, M1, Y1, TYPE_D2, D2, M2, Y2, "
                                 "DATE_STR) VALUES (")
                  + values + QStringLiteral(")"));
        return static_cast<int>(conn.lastInsertId());
    }

    // Members are destroyed in reverse order, so the connection goes before the directory that
    // holds its project.
    test::TempDir dir;
    db::Connection conn;
    std::shared_ptr<DateCache> cache;
};

TEST_F(DateProject, TypedYearIsStoredThenUpdatedInPlace)
{
    TDateStruct rec;
    // -1 marks a record that has no row yet, so the save inserts one.
    rec.DATE_ID = -1;
    const SavedDateKey first = saveTyped(rec, QStringLiteral("1900"));
    ASSERT_TRUE(first.key);
    // The text form of the result is the key in decimal digits, or the word "null" when no date
    // remains.
    EXPECT_EQ(first.text, QString::number(*first.key));
    EXPECT_EQ(rec.DATE_ID, *first.key);
    const auto stored = row(*first.key);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->STYLE_ID, 0);
    EXPECT_EQ(stored->TYPE_ID, 1);
    EXPECT_EQ(stored->TYPE_D1, 1);
    EXPECT_EQ(stored->D1, -1);
    EXPECT_EQ(stored->M1, -1);
    EXPECT_EQ(stored->Y1, 1900);
    for (int part : {stored->TYPE_D2, stored->D2, stored->M2, stored->Y2})
        EXPECT_EQ(part, -1);
    EXPECT_EQ(stored->DATE_STR, QStringLiteral("1900"));
    ASSERT_NE(cache->find(*first.key), nullptr);
    EXPECT_EQ(cache->find(*first.key)->Y1, 1900);

    // The record now holds the first key, so this save must change that row and not add a second
    // one.
    const SavedDateKey second = saveTyped(rec, QStringLiteral("1901"));
    EXPECT_EQ(second.key, first.key);
    EXPECT_EQ(rowCount(), 1);
    EXPECT_EQ(row(*first.key)->Y1, 1901);
    EXPECT_EQ(row(*first.key)->DATE_STR, QStringLiteral("1901"));
    EXPECT_EQ(cache->find(*first.key)->Y1, 1901);

    // Free text is kept as typed, quotes and all.
    const QString hostile = QStringLiteral("'); DELETE FROM DATES; --");
    saveTyped(rec, hostile);
    // Pasted into a statement, this text would be SQL. One remaining row and the same text read
    // back show that it was stored as a value.
    EXPECT_EQ(rowCount(), 1);
    EXPECT_EQ(row(*first.key)->DATE_STR, hostile);
    // The text is not read as a date, so the year of the previous save must be reset and not stay
    // at 1901.
    EXPECT_EQ(row(*first.key)->Y1, -1);
    expectCacheMirrorsTable();
}

TEST_F(DateProject, DialogDateIsStoredAsPicked)
{
    // TypedText is left alone here: the parts are set directly, as picked in a dialog, and must be
    // stored without being read from a text. A DATE_ID of 0 leads to a new row just as -1 does.
    TDateStruct rec;
    rec.DATE_ID = 0;
    rec.STYLE_ID = 1;
    rec.TYPE_ID = 2;
    rec.TYPE_D1 = 4;
    rec.D1 = rec.M1 = -1;
    rec.Y1 = 1900;
    rec.TYPE_D2 = 3;
    rec.D2 = 10;
    rec.M2 = 5;
    rec.Y2 = 1910;
    rec.DATE_STR = QStringLiteral("Between 1900 (after) and 10.05.1910 (before)");
    const SavedDateKey saved = saveDateRecord(conn, nullptr, rec, true, 0);
    ASSERT_TRUE(saved.key);
    // Copied after the save, so the expected record includes whatever key the save put into rec.
    TDateStruct expected = rec;
    EXPECT_EQ(*row(*saved.key), expected);
    EXPECT_EQ(*cache->find(*saved.key), dateNodeOf(rec));
}

TEST_F(DateProject, ClearingDeletesTheRowAndItsNode)
{
    TDateStruct rec;
    rec.DATE_ID = -1;
    const int key = *saveTyped(rec, QStringLiteral("12.05.1900")).key;
    // Cleared field: the record keeps its key, the text is gone.
    rec.TypedText.clear();
    // A record with a key but no text means the date was cleared: the row is deleted and no key is
    // returned, although rec keeps the old number.
    const SavedDateKey cleared = saveDateRecord(conn, nullptr, rec, false, 0);
    EXPECT_EQ(cleared.text, QStringLiteral("null"));
    EXPECT_FALSE(cleared.key);
    EXPECT_FALSE(row(key));
    EXPECT_EQ(cache->find(key), nullptr);
    EXPECT_EQ(rec.DATE_ID, key);

    // A new control saved without load: key 0, nothing deleted.
    const int other = insertRaw(QStringLiteral("0, 1, 1, 1, 1, 1900, -1, -1, -1, -1, '01.01.1900'"));
    // insertRaw does not touch the cache, so the node is added by hand to make the later
    // comparison with the table fair.
    cache->upsert(TDateNode{other, 0, 1, 1, 1, 1, 1900, -1, -1, -1, -1}, QStringLiteral("01.01.1900"));
    TcxDateEditM fresh;
    const SavedDateKey none = saveDateRecord(conn, nullptr, fresh.DateRec, !fresh.text().isEmpty(), 0);
    EXPECT_EQ(none.text, QStringLiteral("null"));
    // The remaining row is the one inserted above, which neither save may touch.
    EXPECT_EQ(rowCount(), 1);
    EXPECT_NE(cache->find(other), nullptr);
    // A record that never had a row (-1) issues no delete at all.
    TDateStruct empty;
    empty.DATE_ID = -1;
    EXPECT_EQ(saveDateRecord(conn, nullptr, empty, false, 0).text, QStringLiteral("null"));
    EXPECT_EQ(rowCount(), 1);
    expectCacheMirrorsTable();
}

TEST_F(DateProject, KeyOfAVanishedRowGetsANewRowAndNode)
{
    TDateStruct rec;
    rec.DATE_ID = -1;
    const int old = *saveTyped(rec, QStringLiteral("1900")).key;
    // The row goes while rec still holds its key, as when a date is deleted elsewhere during
    // editing.
    deleteDateRecord(conn, old);
    EXPECT_EQ(cache->find(old), nullptr);
    const SavedDateKey again = saveTyped(rec, QStringLiteral("1905"));
    ASSERT_TRUE(again.key);
    // The table is empty again at this point, yet the old number must not be given out a second
    // time.
    EXPECT_NE(*again.key, old);
    EXPECT_EQ(rec.DATE_ID, *again.key);
    EXPECT_EQ(row(*again.key)->Y1, 1905);
    EXPECT_EQ(cache->find(old), nullptr);
    ASSERT_NE(cache->find(*again.key), nullptr);
    expectCacheMirrorsTable();
}

// Each block below leaves a transaction open at its closing brace or commits it, then compares the
// cache with the table. The blocks build on one another: the row counts include what earlier
// blocks committed.
TEST_F(DateProject, RollbackLeavesNoStaleNode)
{
    TDateStruct kept;
    kept.DATE_ID = -1;
    const int keptKey = *saveTyped(kept, QStringLiteral("1800")).key;

    TDateStruct rec;
    rec.DATE_ID = -1;
    {
        // Without a commit the destructor rolls back, which is what the closing brace of this
        // block relies on.
        db::Transaction tr(conn);
        saveTyped(rec, QStringLiteral("1900"));
        saveTyped(kept, QStringLiteral("1801")); // an update, rolled back too
        kept.TypedText.clear();
        // Inside the transaction the cache already shows the new year; only the rollback may bring
        // back 1800.
        EXPECT_EQ(cache->find(keptKey)->Y1, 1801);
    } // rolled back
    EXPECT_EQ(rowCount(), 1);
    // rec still holds the key it was given in the undone insert, so the lookup asks for exactly
    // the node that must be gone.
    EXPECT_EQ(cache->find(rec.DATE_ID), nullptr);
    EXPECT_EQ(cache->find(keptKey)->Y1, 1800);
    expectCacheMirrorsTable();

    // The record still carries the rolled-back key; saving again inserts once.
    {
        db::Transaction tr(conn);
        saveTyped(rec, QStringLiteral("1900"));
        tr.commit();
    }
    EXPECT_EQ(rowCount(), 2);
    EXPECT_EQ(cache->size(), 2u);
    expectCacheMirrorsTable();

    // A savepoint rolled back inside a committed transaction.
    TDateStruct inner;
    inner.DATE_ID = -1;
    {
        db::Transaction outer(conn);
        TDateStruct a;
        a.DATE_ID = -1;
        saveTyped(a, QStringLiteral("1700"));
        {
            // A transaction opened inside another one is a savepoint: its rollback undoes 1600 but
            // leaves 1700 pending in the outer one.
            db::Transaction sp(conn);
            saveTyped(inner, QStringLiteral("1600"));
        }
        // Compared before the outer commit, so the cache must be right as soon as the savepoint is
        // undone.
        expectCacheMirrorsTable();
        outer.commit();
    }
    // The rows are 1800, 1900 and 1700.
    EXPECT_EQ(rowCount(), 3);
    EXPECT_EQ(cache->find(inner.DATE_ID), nullptr);
    expectCacheMirrorsTable();

    // A rolled-back delete brings the node back.
    {
        db::Transaction tr(conn);
        deleteDateRecord(conn, keptKey);
        EXPECT_EQ(cache->find(keptKey), nullptr);
    }
    EXPECT_NE(cache->find(keptKey), nullptr);
    expectCacheMirrorsTable();

    // The outer rollback after a committed savepoint takes both away.
    {
        db::Transaction outer(conn);
        TDateStruct b;
        b.DATE_ID = -1;
        {
            db::Transaction sp(conn);
            saveTyped(b, QStringLiteral("1650"));
            // This commit only hands the change to the outer transaction, which then ends without
            // one, so 1650 must vanish from table and cache alike.
            sp.commit();
        }
    }
    EXPECT_EQ(rowCount(), 3);
    expectCacheMirrorsTable();
}

// A cache bound without a whole read, as an opened project has it, reads each
// date when first asked for. Through reads, stores, numbers-only changes,
// deletes, rollbacks, rewritten texts and rows written behind its back it
// answers exactly as a whole read of the table does: once with nothing read
// between the steps (every change meets dates not read yet) and once with a
// comparison after each step (every change meets dates held).
TEST_F(DateProject, OnDemandCacheAnswersAsTheWholeRead)
{
    // The second pass adds its own five rows to those left by the first and binds a new, empty
    // cache, so it starts with nothing read.
    for (const bool compareEachStep : {false, true}) {
        SCOPED_TRACE(compareEachStep ? "compared after each step" : "compared at the end");
        const int a = insertRaw(QStringLiteral("0, 1, 1, 12, 5, 1850, -1, -1, -1, -1, '12.05.1850'"));
        const int b = insertRaw(QStringLiteral("0, 2, 2, -1, -1, 1860, -1, -1, -1, -1, 'old text'"));
        insertRaw(QStringLiteral("1, 1, 1, 25, 12, 1899, -1, -1, -1, -1, 'typed 25.12.1899'"));
        const int d = insertRaw(QStringLiteral("0, 1, 1, -1, -1, 1870, -1, -1, -1, -1, '1870'"));
        const int e = insertRaw(QStringLiteral("0, 1, 1, -1, 3, 1880, -1, -1, -1, -1, '03.1880'"));
        auto lazy = std::make_shared<DateCache>();
        bindDateCache(conn, lazy);
        // The fixture's pointer follows, so that it does not keep pointing at the cache that is no
        // longer bound.
        cache = lazy;

        auto expectSame = [&](const char* step) {
            SCOPED_TRACE(step);
            DateCache whole;
            LoadDateCache(conn, whole);
            const int last = conn.scalar(QStringLiteral("SELECT MAX(DATE_ID) FROM DATES")).toInt();
            // Keys without a row are asked too, from -1 to two past the largest. The raw insert in
            // the last step may take a number that was asked for before, so the cache must not
            // remember it as absent.
            for (int id = -1; id <= last + 2; ++id) {
                const TDateNode* expected = whole.find(id);
                const TDateNode* held = lazy->find(id);
                ASSERT_EQ(held == nullptr, expected == nullptr) << "date " << id;
                if (expected) {
                    EXPECT_EQ(*held, *expected) << "date " << id;
                }
                // Texts are compared for missing keys as well: both caches must give the same
                // answer there.
                EXPECT_EQ(lazy->text(id), whole.text(id)) << "date " << id;
            }
        };
        DateWords words;
        // The order matters, since each step works on the table and the cache as the earlier ones
        // left them. The lambdas capture by reference and run within this pass.
        const std::vector<std::pair<const char*, std::function<void()>>> steps = {
            {"one date read", [&] { ASSERT_NE(lazy->find(a), nullptr); }},
            {"typed change of a date",
             [&] {
                 TDateStruct rec = *row(b);
                 saveTyped(rec, QStringLiteral("1901"));
             }},
            {"numbers-only change keeps the stored text",
             [&] {
                 // The table is changed first and the node is then upserted without a text. The
                 // text must still come out as '03.1880', whether or not the cache had read it
                 // before.
                 conn.exec(QStringLiteral("UPDATE DATES SET Y1 = 1777 WHERE DATE_ID = ?"), {{{}, e}});
                 lazy->upsert(dateNodeOf(*row(e)));
             }},
            {"date deleted", [&] { deleteDateRecord(conn, d); }},
            {"stores rolled back",
             [&] {
                 // One insert and one update are undone together, so the cache must drop the new
                 // date and return to the old numbers and text of the other.
                 db::Transaction tr(conn);
                 TDateStruct fresh;
                 fresh.DATE_ID = -1;
                 saveTyped(fresh, QStringLiteral("1650"));
                 TDateStruct rec = *row(a);
                 saveTyped(rec, QStringLiteral("1651"));
             }},
            {"texts rewritten", [&] { rebuildDateStrings(conn, 0, 2, 0, words); }},
            {"row written behind the cache's back",
             [&] { insertRaw(QStringLiteral("0, 1, 1, -1, -1, 1990, -1, -1, -1, -1, '1990'")); }},
        };
        for (const auto& [name, step] : steps) {
            step();
            if (compareEachStep)
                expectSame(name);
        }
        expectSame("all steps");
        // By now each key of the table has been asked for, so the number of held dates must equal
        // the number of rows.
        EXPECT_EQ(lazy->size(), static_cast<std::size_t>(rowCount()));
    }
}

// A walk over every date (a list of all persons) makes the on-demand cache
// read the rest of the table in one go. What it held before stays as held: a
// date removed or changed here whose write has not reached the table yet is
// not brought back or overwritten by the table's row.
TEST_F(DateProject, WalkOverEveryDateKeepsWhatTheCacheHeld)
{
    const int rows = 6000;
    // One recursive statement makes 6000 rows with the years 1501 to 7500. The tests below rely on
    // their keys following one another without gaps.
    conn.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                             "INSERT INTO DATES (STYLE_ID, TYPE_ID, TYPE_D1, D1, M1, Y1, TYPE_D2, D2, M2, Y2, DATE_STR) "
                             "SELECT 0, 1, 1, -1, -1, 1500 + i, -1, -1, -1, -1, CAST(1500 + i AS TEXT) FROM n")
                  .arg(rows));
    auto lazy = std::make_shared<DateCache>();
    bindDateCache(conn, lazy);
    const int first = conn.scalar(QStringLiteral("SELECT MIN(DATE_ID) FROM DATES")).toInt();
    const int removed = first + 3;
    const int changed = first + 5;
    // Read first, so that the removal concerns a date the cache really holds. The row itself stays
    // in the table.
    ASSERT_NE(lazy->find(removed), nullptr);
    lazy->remove(removed);
    // This date has not been read yet. Its row says 1506, so a bulk read that overwrote held dates
    // would show up at once.
    lazy->upsert(TDateNode{changed, 0, 1, 1, -1, -1, 1234, -1, -1, -1, -1}, QStringLiteral("1234"));

    DateCache whole;
    LoadDateCache(conn, whole);
    for (int id = first; id < first + rows; ++id) {
        SCOPED_TRACE(id);
        const TDateNode* held = lazy->find(id);
        if (id == removed) {
            EXPECT_EQ(held, nullptr);
        } else if (id == changed) {
            ASSERT_NE(held, nullptr);
            EXPECT_EQ(held->Y1, 1234);
            EXPECT_EQ(lazy->text(id), QStringLiteral("1234"));
        } else {
            ASSERT_NE(held, nullptr);
            EXPECT_EQ(*held, *whole.find(id));
            EXPECT_EQ(lazy->text(id), whole.text(id));
        }
    }
    // The 6000 rows less the one removed in the cache; a bulk read that brought it back would give
    // 6000.
    EXPECT_EQ(lazy->size(), static_cast<std::size_t>(rows - 1));
}

// Reading ahead (a page of persons' birth dates at once) takes from the table
// only dates the cache knows nothing of: a date removed or changed here whose
// write has not reached the table yet stays as the cache has it, and keys the
// table lacks are not remembered.
TEST_F(DateProject, ReadAheadTakesOnlyDatesNotKnownYet)
{
    // The first row is 12.05.1850 and the next seven are the bare years 1861 to 1867, so first + 2
    // has 1862 in the table while the cache is told 1234.
    const int first = insertRaw(QStringLiteral("0, 1, 1, 12, 5, 1850, -1, -1, -1, -1, '12.05.1850'"));
    for (int i = 1; i < 8; ++i)
        insertRaw(QStringLiteral("0, 1, 1, -1, -1, %1, -1, -1, -1, -1, '%1'").arg(1860 + i));
    const int removed = first + 1, changed = first + 2, held = first + 3, missing = first + 100;
    auto lazy = std::make_shared<DateCache>();
    bindDateCache(conn, lazy);
    ASSERT_NE(lazy->find(held), nullptr);
    ASSERT_NE(lazy->find(removed), nullptr);
    lazy->remove(removed);
    lazy->upsert(TDateNode{changed, 0, 1, 1, -1, -1, 1234, -1, -1, -1, -1}, QStringLiteral("1234"));
    // Unsorted, repeated, missing and impossible keys.
    lazy->prefetch({first + 6, removed, changed, first, missing, held, first + 6, -3, 0, first + 5});
    // An empty list is valid input and must leave everything as it is.
    lazy->prefetch({});
    // Without its source the cache answers only from what it holds.
    unbindDateCache(conn);
    // Read straight from the connection after unbinding, so the comparison cannot feed the cache
    // under test.
    DateCache whole;
    LoadDateCache(conn, whole);
    struct Case {
        int id;
        bool present;
    };
    // first + 4 has a row but was not asked for. With the source unbound it can no longer be
    // fetched, so its absence shows that reading ahead takes only the requested keys.
    const Case cases[] = {{first, true},     {first + 5, true}, {first + 6, true}, {held, true},
                          {removed, false},  {missing, false},  {-3, false},       {first + 4, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const TDateNode* node = lazy->find(c.id);
        ASSERT_EQ(node != nullptr, c.present);
        if (node) {
            EXPECT_EQ(*node, *whole.find(c.id));
            EXPECT_EQ(lazy->text(c.id), whole.text(c.id));
        }
    }
    ASSERT_NE(lazy->find(changed), nullptr);
    EXPECT_EQ(lazy->find(changed)->Y1, 1234);
    EXPECT_EQ(lazy->text(changed), QStringLiteral("1234"));
}

// The handler counts commits, not saves: three dates in one transaction give one call, and a
// rollback gives none.
TEST_F(DateProject, CommittedHandlerRunsOncePerCommit)
{
    int committed = 0;
    setDatesCommittedHandler(conn, [&committed] { ++committed; });
    {
        db::Transaction tr(conn);
        for (const char* text : {"1900", "1901", "1902"}) {
            TDateStruct rec;
            rec.DATE_ID = -1;
            saveTyped(rec, QString::fromLatin1(text));
        }
        // Nothing is reported while the transaction is open, because it could still be rolled
        // back.
        EXPECT_EQ(committed, 0);
        tr.commit();
    }
    EXPECT_EQ(committed, 1);
    {
        db::Transaction tr(conn);
        TDateStruct rec;
        rec.DATE_ID = -1;
        saveTyped(rec, QStringLiteral("1903"));
    }
    EXPECT_EQ(committed, 1);
    TDateStruct outside;
    outside.DATE_ID = -1;
    // A save with no transaction around it counts as a commit of its own.
    saveTyped(outside, QStringLiteral("1904"));
    EXPECT_EQ(committed, 2);
}

TEST_F(DateProject, InsertDateFromDateTime)
{
    const int key = insertDateFromDateTime(conn, nullptr, QDateTime(QDate(2010, 3, 5), QTime(14, 30)));
    ASSERT_GT(key, 0);
    const auto r = row(key);
    ASSERT_TRUE(r);
    // The day is written without a leading zero, the month with one.
    EXPECT_EQ(r->DATE_STR, QStringLiteral("5.03.2010"));
    EXPECT_EQ(r->STYLE_ID, 0);
    EXPECT_EQ(r->TYPE_ID, 1);
    EXPECT_EQ(r->TYPE_D1, 1);
    EXPECT_EQ(r->D1, 5);
    EXPECT_EQ(r->M1, 3);
    EXPECT_EQ(r->Y1, 2010);
    // The second half is stored as 0 here, whereas a typed date stores -1 in these columns.
    for (int part : {r->TYPE_D2, r->D2, r->M2, r->Y2})
        EXPECT_EQ(part, 0);
    ASSERT_NE(cache->find(key), nullptr);
    EXPECT_EQ(cache->find(key)->Y1, 2010);

    // Both inputs are invalid, the second because QDate has no year 0. Each returns -1 and adds no
    // row, as the count below confirms.
    EXPECT_EQ(insertDateFromDateTime(conn, nullptr, QDateTime()), -1);
    EXPECT_EQ(insertDateFromDateTime(conn, nullptr, QDateTime(QDate(0, 1, 1), QTime(0, 0))), -1);
    EXPECT_EQ(rowCount(), 1);
    expectCacheMirrorsTable();
}

// Dates given to be removed go unless a date column of the project still
// names them; many at once, the keys spread over several batches.
TEST_F(DateProject, UnusedDatesGoUnlessAColumnStillNamesThem)
{
    // The field kinds are spelled 'date' here and 'Date' in the next statement, so the lookup must
    // not depend on letter case.
    conn.exec(QStringLiteral("INSERT INTO EVEN_TYPE_FIELD (EVEN_TYPE_FIELD_ID, FIELD_TYPE) VALUES (9001, 'date'), "
                             "(9002, 'TEXT')"));
    conn.exec(QStringLiteral("INSERT INTO FACT_TYPE (FACT_TYPE_ID, COLUMN_TYPE) VALUES (9001, 'Date'), (9002, 'NUMBER')"));
    struct Ref {
        const char* what;
        const char* sql; // %1: the date's key
        bool keeps;
    };
    // Value columns count only when their field is a date field and the number equals the key. For
    // key 12 that means 12 and 12.0, but not 12.5 or '12 AD', which an SQLite cast to a number
    // would turn into 12.
    const Ref refs[] = {
        {"a birth", "INSERT INTO PERS (BIRTH_DATE_ID) VALUES (%1)", true},
        {"a death", "INSERT INTO PERS (DEAD_DATE_ID) VALUES (%1)", true},
        {"a marriage", "INSERT INTO FAM (DATE_START_ID) VALUES (%1)", true},
        {"a divorce", "INSERT INTO FAM (DATE_RAZ_ID) VALUES (%1)", true},
        {"an event", "INSERT INTO PERS_EVEN (DATE_ID) VALUES (%1)", true},
        {"a fact", "INSERT INTO PERS_FACT (DATE_ID) VALUES (%1)", true},
        {"a document", "INSERT INTO DOC (DATE_ID) VALUES (%1)", true},
        {"a church's first mention", "INSERT INTO CHURCH (FIRST_DATE_ID) VALUES (%1)", true},
        {"a church's building", "INSERT INTO CHURCH (BUILD_DATE_ID) VALUES (%1)", true},
        {"an event's date field", "INSERT INTO PERS_EVEN_VALUE (EVEN_TYPE_FIELD_ID, VALUE_NUMBER) VALUES (9001, %1)", true},
        {"an event's date field as a real number", "INSERT INTO PERS_EVEN_VALUE (EVEN_TYPE_FIELD_ID, VALUE_NUMBER) "
                                                  "VALUES (9001, %1.0)", true},
        {"a fact's date column", "INSERT INTO PERS_FACT (FACT_TYPE_ID, VALUE_NUMBER) VALUES (9001, %1)", true},
        {"an event's text field with the number", "INSERT INTO PERS_EVEN_VALUE (EVEN_TYPE_FIELD_ID, VALUE_NUMBER) "
                                                  "VALUES (9002, %1)", false},
        {"an event's date field near the number", "INSERT INTO PERS_EVEN_VALUE (EVEN_TYPE_FIELD_ID, VALUE_NUMBER) "
                                                  "VALUES (9001, %1.5)", false},
        {"an event's date field with a word", "INSERT INTO PERS_EVEN_VALUE (EVEN_TYPE_FIELD_ID, VALUE_NUMBER) "
                                              "VALUES (9001, '%1 AD')", false},
        {"a fact's number column", "INSERT INTO PERS_FACT (FACT_TYPE_ID, VALUE_NUMBER) VALUES (9002, %1)", false},
        {"a place (no date column)", "INSERT INTO PLACE (PARENT_ID) VALUES (%1)", false},
    };
    QList<int> given;
    for (int i = 0; i < 1300; ++i)
        given.append(insertRaw(QStringLiteral("0, 1, 1, 1, 1, 1900, -1, -1, -1, -1, '1900'")));
    // Nothing names this row either, but it is not in the list, so the first call must leave it
    // alone.
    const int notGiven = insertRaw(QStringLiteral("0, 1, 1, 1, 1, 1901, -1, -1, -1, -1, '1901'"));
    // The raw inserts went past the cache; without this reload there would be no nodes whose
    // removal could be checked.
    LoadDateCache(conn, *cache);
    // The references fall in different batches, the last at the very end.
    std::map<int, const Ref*> named;
    // Steps of 97 from 7 spread the references over the list. The last three wrap round, 1365 to
    // 65, 1462 to 162 and 1559 to 259, and no position comes up twice, so each chosen date tests a
    // single reference.
    int at = 7;
    for (const Ref& r : refs) {
        const int id = given[at % given.size()];
        conn.exec(QString::fromLatin1(r.sql).arg(id));
        named[id] = &r;
        at += 97;
    }
    named[given.back()] = &refs[0];
    conn.exec(QStringLiteral("INSERT INTO PERS (BIRTH_DATE_ID) VALUES (%1)").arg(given.back()));
    // The same key twice, keys that name no row, and no key at all.
    QList<int> asked = given;
    asked << given.front() << given[600] << 0 << -3 << 999999;

    deleteUnusedDates(conn, asked);
    for (const int id : std::as_const(given)) {
        const auto ref = named.find(id);
        // A date survives only if a reference was made to it and that reference is of a kind that
        // keeps dates.
        const bool kept = ref != named.end() && ref->second->keeps;
        EXPECT_EQ(row(id).has_value(), kept) << (ref == named.end() ? "named nowhere" : ref->second->what);
    }
    EXPECT_TRUE(row(notGiven));
    expectCacheMirrorsTable();
    deleteUnusedDates(conn, {});
    // The same row goes once it is asked for, which shows that it survived before only because it
    // was not listed.
    deleteUnusedDates(conn, {notGiven});
    EXPECT_FALSE(row(notGiven));
}

// Adds four rows of different kinds to the project: a Julian day, a range, free text without
// parts, and a row of kind 0 whose parts are set.
class RebuildTest : public DateProject {
protected:
    void SetUp() override
    {
        // The base set-up must come first, since it opens the connection the inserts need.
        DateProject::SetUp();
        julian = insertRaw(QStringLiteral("1, 1, 1, 25, 12, 1899, -1, -1, -1, -1, 'typed 25.12.1899'"));
        gregorian = insertRaw(QStringLiteral("0, 2, 2, -1, -1, 1900, 1, 5, 3, 1910, 'old'"));
        // The doubled quotes are SQL escapes for single ones. The odd spaces are deliberate: a
        // rewrite that trimmed or re-joined the text would change its bytes.
        freeText = insertRaw(QString::fromUtf8("0, 1, 1, -1, -1, -1, -1, -1, -1, -1, ' весной  1900 ''года'' '"));
        emptyKind = insertRaw(QStringLiteral("0, 0, 0, 1, 1, 1900, -1, -1, -1, -1, 'kind none'"));
        LoadDateCache(conn, *cache);
    }

    // Dereferences the result without a check, so the row must exist.
    QString text(int id) { return row(id)->DATE_STR; }

    int julian = 0, gregorian = 0, freeText = 0, emptyKind = 0;
};

TEST_F(RebuildTest, JulianModeTwoMarksOnlyTheJulianRow)
{
    const QByteArray freeBefore = text(freeText).toUtf8();
    DateWords words;
    rebuildDateStrings(conn, 0, 2, 0, words);
    EXPECT_EQ(text(julian), QStringLiteral("25.12.1899 JC"));
    EXPECT_EQ(text(gregorian), QStringLiteral("Between 1900 (about) and 05.03.1910"));
    EXPECT_EQ(text(freeText).toUtf8(), freeBefore);
    EXPECT_EQ(text(emptyKind), QStringLiteral("kind none"));

    rebuildDateStrings(conn, 4, 0, 1, words);
    // Julian 25.12.1899 is Gregorian 1900-01-06. Each part shows the Gregorian value with the
    // Julian one in brackets, year, month and day in turn.
    EXPECT_EQ(text(julian), QStringLiteral("1900(1899)-01(12)-06(25)"));
    EXPECT_EQ(text(gregorian), QStringLiteral("Between about 1900 and 1910-03-05"));
    EXPECT_EQ(text(freeText).toUtf8(), freeBefore);
    expectCacheMirrorsTable();
}

TEST_F(RebuildTest, FailureHalfwayChangesNothing)
{
    // The second row's update fails after the first has been written.
    conn.exec(QStringLiteral("CREATE TRIGGER FAIL_REBUILD BEFORE UPDATE OF DATE_STR ON DATES WHEN OLD.DATE_ID = ")
              + QString::number(gregorian) + QStringLiteral(" BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    const QString before[] = {text(julian), text(gregorian), text(freeText)};
    // RAISE(ABORT) undoes only the failing statement and leaves the transaction open, so the first
    // row returns to its old text only if the rebuild rolls back as a whole.
    EXPECT_THROW(rebuildDateStrings(conn, 0, 2, 0, DateWords{}), Error);
    // A transaction left open here would swallow later writes on this connection.
    EXPECT_FALSE(conn.inTransaction());
    EXPECT_EQ(text(julian), before[0]);
    EXPECT_EQ(text(gregorian), before[1]);
    EXPECT_EQ(text(freeText), before[2]);
    expectCacheMirrorsTable();
}

// What a typed date stores in a Russian and an English project, in a format of
// each order: the calendar, the kind and the parts, or free text.
TEST(TypedDates, AreStoredReadOrAsFreeText)
{
    for (const char* lang : {"ru", "en"}) {
        test::TempDir dir;
        db::Connection conn;
        conn.open(test::makeProject(dir.path(), QString::fromLatin1(lang)));
        for (const test::TypedDateCase& c : test::kTypedDateCases) {
            for (int i = 0; i < 3; ++i) {
                const int format = test::kTypedDateFormats[i];
                // A case may give its text for each format; where one is null, the first text
                // serves.
                const QString typed = QString::fromUtf8(c.texts[i] ? c.texts[i] : c.texts[0]);
                SCOPED_TRACE(testing::Message() << lang << " format " << format << " '" << typed.toStdString() << "'");
                // A new date field the user typed into.
                TDateStruct rec;
                // A fresh record for each text forces an insert, so no part of an earlier case can
                // linger in the row.
                rec.DATE_ID = -1;
                rec.TypedText = typed;
                const SavedDateKey key = saveDateRecord(conn, nullptr, rec, true, format);
                ASSERT_TRUE(key.key);
                const std::optional<TDateStruct> row = readDateRecord(conn, *key.key);
                ASSERT_TRUE(row);
                // The text is kept exactly as typed even when its parts were understood.
                EXPECT_EQ(row->DATE_STR, typed);
                EXPECT_EQ(row->STYLE_ID, c.style);
                // Free text still gets a row and a key, but with kind 0 and a first qualifier of
                // -1.
                EXPECT_EQ(row->TYPE_ID, c.type == test::kFreeText ? 0 : c.type);
                EXPECT_EQ(row->TYPE_D1, c.type == test::kFreeText ? -1 : c.q1);
                EXPECT_EQ(row->TYPE_D2, test::expectedQ2(c));
                // Compared as one list, so a failure prints all six parts together and swapped
                // days and months are easy to spot.
                EXPECT_EQ((QList<int>{row->D1, row->M1, row->Y1, row->D2, row->M2, row->Y2}),
                          (QList<int>{c.d1, c.m1, c.y1, c.d2, c.m2, c.y2}));
            }
        }
    }
}

} // namespace
