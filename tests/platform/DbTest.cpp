/*
 * Checks a database layer over SQLite: connections, nested transactions, prepared statements,
 * queries with a cursor over their rows, and tables kept in memory. The fixture creates a fresh
 * file with four persons; its tests change data through the connection and compare what a query, a
 * scalar read or the schema then shows. A query gets its text, parameters and column declarations
 * first, loads rows at open, and is then read by field name or row number. The lazy column tests
 * run one SQL text twice, read whole and read in pages, and require equal cells.
 */
#include "platform/core/Error.h"
#include "platform/db/Connection.h"
#include "platform/db/MemTable.h"
#include "platform/db/Query.h"
#include "platform/db/Statement.h"
#include "support/TempDir.h"

#include <QDate>
#include <QFileInfo>
#include <QSignalSpy>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

using namespace kl;
using namespace kl::db;

namespace {

// Each test gets its own file, so schema changes and key counters from one test cannot reach
// another.
class DbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        conn.open(dir.file(QStringLiteral("t.db")), Connection::Mode::Create);
        // Without parameters, exec() runs the several statements of a text in turn. The form that
        // takes parameters accepts a single statement, as StatementsRefuseASecondStatement checks.
        conn.exec(QStringLiteral(
            "CREATE TABLE PERS (PERS_ID INTEGER PRIMARY KEY AUTOINCREMENT, SURN TEXT, SEX TEXT, IS_LIFE INTEGER, "
            "IMAGE_FOTO BLOB);"
            "CREATE TABLE FAM (FAM_ID INTEGER PRIMARY KEY AUTOINCREMENT, PERS1_ID INTEGER);"));
        // The tests rely on this order, which gives keys 1 to 4. Петрова is the only F, and her -1
        // is a stored truth value. The letter Ё lies outside the unbroken code range from А to Я,
        // which makes Ёлкин a good probe for case folding.
        const char* rows[][3] = {{"Иванов", "M", "1"}, {"Петрова", "F", "-1"}, {"Smith", "M", "0"}, {"Ёлкин", "M", "1"}};
        for (const auto& r : rows)
            conn.exec(QStringLiteral("INSERT INTO PERS (SURN, SEX, IS_LIFE) VALUES (?, ?, ?)"),
                      {{{}, QString::fromUtf8(r[0])}, {{}, QString::fromUtf8(r[1])}, {{}, QString::fromUtf8(r[2]).toInt()}});
    }

    // SQL cannot bind a table name as a parameter, so the name is joined into the text as it
    // stands: pass plain identifiers only.
    int count(const QString& table)
    {
        return conn.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt();
    }

    // Declared before the connection and therefore destroyed after it, when the connection no
    // longer has the file open.
    test::TempDir dir;
    Connection conn;
};

TEST_F(DbTest, ReplacingAQueryLineChangesTheRows)
{
    Query q(&conn);
    q.setSql(QStringLiteral("SELECT PERS_ID, SURN FROM PERS\nWHERE\n(0 = 0)\nORDER BY PERS_ID"));
    q.open();
    EXPECT_EQ(q.recordCount(), 4);
    q.close();
    q.replaceLine(2, QStringLiteral("SEX = 'F'"));
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.fieldByName(QStringLiteral("SURN")).asString(), QString::fromUtf8("Петрова"));
    q.close();
    q.replaceLine(2, QStringLiteral("(0 = 0)"));
    q.open();
    EXPECT_EQ(q.recordCount(), 4);
    // The text has four lines, 0 to 3. A line past the end is an error and is not appended.
    EXPECT_THROW(q.replaceLine(9, QStringLiteral("x")), Error);
}

TEST_F(DbTest, ParametersKeepValuesWhileClosedAndMayBeNull)
{
    Query q(&conn);
    // The name stands in the text three times, and one setParam() has to serve all of them. With 3
    // the first comparison picks person 3; with null that comparison is null, and the second part
    // picks person 1.
    q.setSql(QStringLiteral("SELECT PERS_ID FROM PERS WHERE PERS_ID = :PERS_ID OR (:PERS_ID IS NULL AND PERS_ID = 1)"));
    q.setParam(QStringLiteral("PERS_ID"), 3);
    q.open();
    EXPECT_EQ(q.fieldByName(QStringLiteral("PERS_ID")).asInteger(), 3);
    q.close();
    // The value is found with or without the leading colon.
    EXPECT_EQ(q.param(QStringLiteral(":PERS_ID")).toInt(), 3);
    // The query is closed already. Closing it once more must neither fail nor lose the null just
    // set.
    q.setParam(QStringLiteral("PERS_ID"), QVariant());
    q.close();
    EXPECT_TRUE(q.paramIsNull(QStringLiteral("PERS_ID")));
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.fieldByName(QStringLiteral("PERS_ID")).asInteger(), 1);
}

// A value waiting as a BoundValue is stored as the same value bound as a
// QVariant is: its type and text, a null string's emptiness, a typed null.
TEST_F(DbTest, ValuesBoundTypedStoreWhatTheirVariantsStore)
{
    // One value in two forms, with the storage type and the text that SQLite should report for
    // both. A stored null is expected to read as empty text.
    struct Case {
        QVariant variant;
        BoundValue typed;
        const char* type;
        const char* text;
    };
    // Rows two and three keep a null apart from an empty string: a QString variant holding no
    // value is stored as null, a variant holding a null QString as empty text. 1 << 40 needs more
    // than 32 bits, true is stored as the integer 1, and a date as its ISO text.
    const Case cases[] = {
        {QVariant(), BoundValue(), "null", ""},
        {QVariant(QMetaType::fromType<QString>()), BoundValue(), "null", ""},
        {QVariant(QString()), BoundValue(QString()), "text", ""},
        {QVariant(QStringLiteral("Ёлкин")), BoundValue(QStringLiteral("Ёлкин")), "text", "Ёлкин"},
        {QVariant(7), BoundValue(7), "integer", "7"},
        {QVariant(qint64(1) << 40), BoundValue(qint64(1) << 40), "integer", "1099511627776"},
        {QVariant(true), BoundValue(1), "integer", "1"},
        {QVariant(2.5), BoundValue(2.5), "real", "2.5"},
        {QVariant(QDate(1900, 5, 12)), BoundValue(QStringLiteral("1900-05-12")), "text", "1900-05-12"},
        {QVariant(QByteArray("ab")), BoundValue(QVariant(QByteArray("ab"))), "blob", "ab"},
    };
    // Parameters count from 1 and columns from 0. Columns 0 and 1 describe the variant, columns 2
    // and 3 the typed value, so a single step yields both sides of the comparison.
    Statement read(conn, QStringLiteral("SELECT typeof(?), CAST(? AS TEXT), typeof(?), CAST(? AS TEXT)"));
    for (const Case& c : cases) {
        // SQLite refuses new bindings on a statement that has been stepped and not reset, so the
        // reset has to come before the binds.
        read.reset();
        read.bind(1, c.variant);
        read.bind(2, c.variant);
        read.bindValue(3, c.typed);
        read.bindValue(4, c.typed);
        ASSERT_TRUE(read.step()) << c.type;
        EXPECT_EQ(read.text(0), QLatin1String(c.type)) << c.text;
        EXPECT_EQ(read.text(1), QString::fromUtf8(c.text)) << c.type;
        // Comparing with the variant's own result, not the table's text, shows a difference
        // between the two ways of binding even where the expected value itself is off.
        EXPECT_EQ(read.text(2), read.text(0)) << c.text;
        EXPECT_EQ(read.text(3), read.text(1)) << c.type;
    }
}

TEST_F(DbTest, ReopenKeepsTheCurrentKeyOrFallsBackToTheFirstRow)
{
    Query q(&conn);
    q.setSql(QStringLiteral("SELECT PERS_ID, SURN FROM PERS ORDER BY PERS_ID"));
    q.open();
    ASSERT_TRUE(q.locate(QStringLiteral("PERS_ID"), 3));
    // Created after locate(), so that the cursor move made there is not counted.
    QSignalSpy spy(&q, &Dataset::dataChanged);
    q.reopen(QStringLiteral("PERS_ID"));
    // Rows are replaced and the cursor is placed again, yet listeners hear of it once.
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(q.fieldByName(QStringLiteral("PERS_ID")).asInteger(), 3);

    // The row is removed behind the query's back while the cursor stands on it, so the next reopen
    // looks for key 3 in vain and lands on row 0, key 1.
    conn.exec(QStringLiteral("DELETE FROM PERS WHERE PERS_ID = 3"));
    spy.clear();
    q.reopen(QStringLiteral("PERS_ID"));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(q.recNo(), 0);
    EXPECT_EQ(q.fieldByName(QStringLiteral("PERS_ID")).asInteger(), 1);
}

TEST_F(DbTest, NestedDisableControlsNotifyOnceAtTheEnd)
{
    Query q(&conn);
    q.setSql(QStringLiteral("SELECT PERS_ID FROM PERS ORDER BY PERS_ID"));
    q.open();
    QSignalSpy spy(&q, &Dataset::dataChanged);
    // Two calls need two enableControls() calls. The three cursor moves made meanwhile must end in
    // a single notification.
    q.disableControls();
    q.disableControls();
    q.next();
    q.next();
    // One disableControls() is still in force, so nothing may be sent yet.
    q.enableControls();
    EXPECT_EQ(spy.count(), 0);
    q.last();
    q.enableControls();
    EXPECT_EQ(spy.count(), 1);
    // If this counted as minus one, a later disableControls() would only bring the count back to
    // zero and would silence nothing.
    q.enableControls(); // surplus: ignored
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(DbTest, LocateFindsByKeyAndByText)
{
    Query q(&conn);
    q.setSql(QStringLiteral("SELECT PERS_ID, SURN FROM PERS ORDER BY PERS_ID"));
    q.open();
    struct Case {
        const char* field;
        QVariant value;
        int options;
        int expectedId; // 0: not found
    };
    // The text 4 finds the integer key 4. Case matters unless the option says otherwise, so smith
    // fails at first and then finds Smith, and ёлкин finds Ёлкин. With the partial option the
    // value needs to match only the start: Пет finds Петрова.
    const Case cases[] = {
        {"PERS_ID", 2, 0, 2},
        {"PERS_ID", QStringLiteral("4"), 0, 4},
        {"PERS_ID", 99, 0, 0},
        {"SURN", QStringLiteral("Smith"), 0, 3},
        {"SURN", QStringLiteral("smith"), 0, 0},
        {"SURN", QStringLiteral("smith"), LocateCaseInsensitive, 3},
        {"SURN", QString::fromUtf8("ёлкин"), LocateCaseInsensitive, 4},
        {"SURN", QString::fromUtf8("Пет"), LocatePartialKey, 2},
    };
    for (const auto& c : cases) {
        // Starting from row 0 gives the failure check a known position and keeps a hit of the
        // previous round from passing as a hit of this one.
        q.first();
        const bool found = q.locate(QString::fromLatin1(c.field), c.value, c.options);
        EXPECT_EQ(found, c.expectedId != 0) << c.field << " " << c.value.toString().toStdString();
        if (found) {
            EXPECT_EQ(q.fieldByName(QStringLiteral("PERS_ID")).asInteger(), c.expectedId);
        } else {
            EXPECT_EQ(q.recNo(), 0) << "a failed locate must not move the cursor";
        }
    }
}

// A column of numbers and nulls is looked up by number: repeated values give
// the first visible row, nulls find nulls, a probe of another kind finds
// what its text form would.
TEST_F(DbTest, LocateOnNumbersAndNullsFollowsTheFilter)
{
    conn.exec(QStringLiteral("CREATE TABLE L (ID INTEGER PRIMARY KEY, K INTEGER, T TEXT)"));
    // K holds 7 in rows 1 and 3 and null in rows 2 and 5. Hiding the first two rows must therefore
    // move the answer from 1 to 3 for 7, and from 2 to 5 for null. T holds the same digits as
    // text.
    conn.exec(QStringLiteral("INSERT INTO L (ID, K, T) VALUES (1, 7, '7'), (2, NULL, 'x'), (3, 7, '7'), (4, 2, '2'), "
                             "(5, NULL, NULL), (6, 1, '1')"));
    Query q(&conn);
    q.setSql(QStringLiteral("SELECT ID, K, T FROM L ORDER BY ID"));
    q.open();
    struct Case {
        const char* field;
        QVariant value;
        bool hideFirstRows; // rows 1 and 2 filtered out
        int expectedId;     // 0: not found
    };
    // 2.0 equals the stored 2, while 2.5 must not be rounded or cut to it. The value true finds 1,
    // and a text with blanks around its digit finds the number. The other way round there is no
    // match: the number 7 finds nothing in the text column T, where the text 7 does.
    const Case cases[] = {
        {"K", 7, false, 1},
        {"K", 7, true, 3},
        {"K", QVariant(), false, 2},
        {"K", QVariant(), true, 5},
        {"K", 2.0, false, 4},
        {"K", 2.5, false, 0},
        {"K", true, false, 6},
        {"K", QStringLiteral(" 2 "), false, 4},
        {"K", 99, false, 0},
        {"T", 7, false, 0},
        {"T", QStringLiteral("7"), true, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.field << " " << c.value.toString().toStdString() << " " << c.hideFirstRows);
        // The filter is set before it is turned on and is turned off at the end of the round, so
        // each case starts from its own function. With hideFirstRows false it lets all rows
        // through.
        q.setFilterFn([&c](const RowRef& r) { return !c.hideFirstRows || r.field(QStringLiteral("ID")).asInteger() > 2; });
        q.setFiltered(true);
        q.first();
        const bool found = q.locate(QString::fromLatin1(c.field), c.value);
        EXPECT_EQ(found, c.expectedId != 0);
        if (found) {
            EXPECT_EQ(q.fieldByName(QStringLiteral("ID")).asInteger(), c.expectedId);
        }
        q.setFiltered(false);
    }
}

TEST_F(DbTest, CalculatedFieldsAreComputedOnlyForRowsRead)
{
    Query q(&conn);
    q.setSql(QStringLiteral("SELECT PERS_ID FROM PERS ORDER BY PERS_ID"));
    int calls = 0;
    // Counting the calls shows when the function runs, as the values themselves would not. The
    // query keeps the function across reopens, so calls must live as long as the query is read.
    q.addCalculatedField({QStringLiteral("FAMS"), FieldType::Integer}, [&](const RowRef& r) {
        ++calls;
        return conn.scalar(QStringLiteral("SELECT COUNT(*) FROM FAM WHERE PERS1_ID = ?"),
                           {{{}, r.value(QStringLiteral("PERS_ID"))}});
    });
    q.open();
    EXPECT_EQ(calls, 0);
    // Row 0 is passed over without asking for FAMS, so it costs no call. The two reads on row 1
    // cost one, because the first result is kept.
    q.next();
    EXPECT_EQ(q.fieldByName(QStringLiteral("FAMS")).asInteger(), 0);
    EXPECT_EQ(q.fieldByName(QStringLiteral("FAMS")).asInteger(), 0);
    EXPECT_EQ(calls, 1);
    // Closing discards the computed values but not the field or its function. The read on row 0
    // after the reopen is the second call.
    q.close();
    q.open();
    EXPECT_EQ(q.fieldByName(QStringLiteral("FAMS")).asInteger(), 0);
    EXPECT_EQ(calls, 2) << "calculated fields survive reopening and are recomputed";
}

TEST_F(DbTest, UnicodeCaseFunctionsFoldCyrillic)
{
    // SQLite's own upper(), lower() and NOCASE fold ASCII letters only. UCASE, LCASE and NOCASE_U
    // are additions of the connection, and without them Cyrillic names would not match across
    // case.
    EXPECT_EQ(conn.scalar(QString::fromUtf8("SELECT UCASE('ёлка') = UCASE('ЁЛКА')")).toInt(), 1);
    EXPECT_EQ(conn.scalar(QString::fromUtf8("SELECT LCASE('ЁЛКА')")).toString(), QString::fromUtf8("ёлка"));
    EXPECT_EQ(conn.scalar(QString::fromUtf8("SELECT 'ёлка' = 'ЁЛКА' COLLATE NOCASE_U")).toInt(), 1);
    // Null passes through as null and does not turn into an empty text.
    EXPECT_TRUE(conn.scalar(QStringLiteral("SELECT UCASE(NULL)")).isNull());
    // 19 characters make a date of ten, one separator and a time of eight.
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT length(now())")).toInt(), 19);
}

TEST_F(DbTest, BooleanStoredAsMinusOneReadsTrue)
{
    Query q(&conn);
    q.setSql(QStringLiteral("SELECT IS_LIFE FROM PERS ORDER BY PERS_ID"));
    q.open();
    // The rows store 1, -1, 0 and 1: a value other than zero reads as true, whatever its sign.
    const bool expected[] = {true, true, false, true};
    for (bool e : expected) {
        EXPECT_EQ(q.fieldByName(QStringLiteral("IS_LIFE")).asBoolean(), e);
        q.next();
    }
}

TEST_F(DbTest, NestedTransactionRollsBackOnlyWhatItsRoutineCaught)
{
    // The second insert throws, so commit() is not reached and the destructor of inner undoes the
    // first insert on the way out.
    auto failingInner = [&] {
        Transaction inner(conn);
        conn.exec(QStringLiteral("INSERT INTO FAM (PERS1_ID) VALUES (2)"));
        conn.exec(QStringLiteral("INSERT INTO NO_SUCH_TABLE VALUES (1)"));
        inner.commit();
    };
    {
        Transaction outer(conn);
        conn.exec(QStringLiteral("INSERT INTO FAM (PERS1_ID) VALUES (1)"));
        // The exception is caught while outer still exists, so outer goes on and commits its own
        // row with PERS1_ID 1.
        try {
            failingInner();
        } catch (const Error&) {
        }
        outer.commit();
    }
    EXPECT_EQ(count(QStringLiteral("FAM")), 1) << "only the inner savepoint was rolled back";

    // Here the exception leaves the scope of outer as well. Its commit() is skipped and its
    // destructor undoes the row with 3, so the count stays at the 1 from before.
    try {
        Transaction outer(conn);
        conn.exec(QStringLiteral("INSERT INTO FAM (PERS1_ID) VALUES (3)"));
        failingInner();
        outer.commit();
    } catch (const Error&) {
    }
    EXPECT_EQ(count(QStringLiteral("FAM")), 1) << "an uncaught failure rolls back everything";
    EXPECT_FALSE(conn.inTransaction());
}

TEST_F(DbTest, AfterCommitActionsRunOnlyAfterTheOutermostCommit)
{
    int ran = 0;
    {
        Transaction outer(conn);
        {
            Transaction inner(conn);
            // Registered in the inner transaction, the action has to wait for the outer one: after
            // inner.commit() a rollback of outer could still undo the work it belongs to.
            conn.afterCommit([&] { ++ran; });
            inner.commit();
        }
        EXPECT_EQ(ran, 0);
        outer.commit();
    }
    EXPECT_EQ(ran, 1);
    {
        Transaction outer(conn);
        // Outer ends without a commit, which drops the action; the count must stay 1 and must not
        // catch up at a later commit.
        conn.afterCommit([&] { ++ran; });
    } // rolled back
    EXPECT_EQ(ran, 1);
    {
        Transaction outer(conn);
        {
            Transaction inner(conn);
            conn.afterCommit([&] { ++ran; });
        } // inner rolled back: its action is dropped
        outer.commit();
    }
    EXPECT_EQ(ran, 1);
}

TEST_F(DbTest, RollbackListenersHearEveryRollback)
{
    int heard = 0;
    // The id is what removeRollbackListener() needs. The listener refers to a local variable while
    // the connection outlives this function, so it has to be removed before the function ends.
    const int id = conn.addRollbackListener([&] { ++heard; });
    {
        Transaction outer(conn);
        {
            Transaction inner(conn);
        }
        // The rollback of the inner transaction is heard as soon as its scope ends, while outer is
        // still open; the end of outer adds the second.
        EXPECT_EQ(heard, 1);
    }
    EXPECT_EQ(heard, 2);
    conn.removeRollbackListener(id);
    {
        Transaction t(conn);
    }
    EXPECT_EQ(heard, 2);
}

TEST_F(DbTest, LastInsertIdIsRememberedPerTable)
{
    // Zero means that no insert into this table has been seen, so it cannot be taken for a key.
    EXPECT_EQ(conn.lastInsertIdFor(QStringLiteral("FAM")), 0);
    conn.exec(QStringLiteral("INSERT INTO FAM (PERS1_ID) VALUES (1)"));
    const qint64 fam = conn.lastInsertId();
    conn.exec(QStringLiteral("INSERT INTO PERS (SURN) VALUES ('x')"));
    // The insert into PERS in between changes lastInsertId() but not what is remembered for FAM.
    // Table names are compared without regard to case.
    EXPECT_EQ(conn.lastInsertIdFor(QStringLiteral("fam")), fam);
    // The fixture used keys 1 to 4, so the person added here is 5.
    EXPECT_EQ(conn.lastInsertIdFor(QStringLiteral("PERS")), 5);
}

TEST_F(DbTest, SecondaryIndexesComeBackAfterABulkInsertOrARollback)
{
    // The name with a space works only if it is quoted when the index is dropped and made again.
    // UNIQUE makes SQLite create an index of its own, which cannot be dropped separately.
    conn.exec(QStringLiteral("CREATE INDEX IX_FAM_PERS1_ID ON FAM (PERS1_ID);"
                             "CREATE TABLE CODES (CODE TEXT UNIQUE, NAME TEXT);"
                             "CREATE INDEX \"IX odd\" ON CODES (NAME)"));
    // Lists the names in sorted order, so two lists can be compared even when the indexes were
    // made again in another order.
    auto indexes = [&] {
        return conn.scalar(QStringLiteral("SELECT group_concat(name, ',') FROM (SELECT name FROM sqlite_master "
                                          "WHERE type = 'index' ORDER BY name)"))
            .toString();
    };
    const QString all = indexes();
    {
        Transaction tr(conn);
        // The returned list is what createIndexes() needs to build the indexes again. Pass it on
        // before the commit, or the indexes are gone for good.
        const std::vector<QString> made = conn.dropSecondaryIndexes();
        EXPECT_EQ(made.size(), 2u);
        // The constraint's own index stays: it keeps the rows unique meanwhile.
        EXPECT_EQ(indexes(), QStringLiteral("sqlite_autoindex_CODES_1"));
        conn.exec(QStringLiteral("INSERT INTO FAM (PERS1_ID) VALUES (7)"));
        conn.createIndexes(made);
        EXPECT_EQ(indexes(), all);
        tr.commit();
    }
    // INDEXED BY makes SQLite fail if it cannot use the named index. Finding the row this way
    // shows that the index exists again and covers the row inserted while it was away.
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT FAM_ID FROM FAM INDEXED BY IX_FAM_PERS1_ID WHERE PERS1_ID = 7")).toInt(),
              conn.lastInsertIdFor(QStringLiteral("FAM")));
    {
        // The list is ignored and nothing is committed: SQLite undoes schema changes in a rollback
        // too, so the indexes return without createIndexes().
        Transaction tr(conn);
        conn.dropSecondaryIndexes();
    }
    EXPECT_EQ(indexes(), all);
}

TEST_F(DbTest, SequencesPutFirstKeepTheirCounters)
{
    // PLAIN has no AUTOINCREMENT and so no counter. EMPTY could have one, but SQLite adds the
    // counter's row at the first insert. Deleting person 4 leaves the PERS counter at 4.
    conn.exec(QStringLiteral("CREATE TABLE PLAIN (ID INTEGER PRIMARY KEY, X TEXT);"
                             "CREATE TABLE EMPTY (ID INTEGER PRIMARY KEY AUTOINCREMENT, X TEXT);"
                             "INSERT INTO FAM (PERS1_ID) VALUES (1);"
                             "DELETE FROM PERS WHERE PERS_ID = 4"));
    auto order = [&] {
        return conn.scalar(QStringLiteral("SELECT group_concat(name || '=' || seq, ',') FROM "
                                          "(SELECT name, seq FROM sqlite_sequence ORDER BY rowid)"))
            .toString();
    };
    EXPECT_EQ(order(), QStringLiteral("PERS=4,FAM=1"));
    // Names match without regard to case. PLAIN and NONE have no counter and are passed over,
    // EMPTY gets a new one at 0, and PERS, which is not listed, comes after the listed ones with
    // its value unchanged.
    conn.putSequencesFirst({QStringLiteral("empty"), QStringLiteral("PLAIN"), QStringLiteral("fam"), QStringLiteral("NONE")});
    EXPECT_EQ(order(), QStringLiteral("EMPTY=0,FAM=1,PERS=4"));
    // The deleted key is still not given again.
    conn.exec(QStringLiteral("INSERT INTO PERS (SURN) VALUES ('x')"));
    EXPECT_EQ(conn.lastInsertId(), 5);
    conn.exec(QStringLiteral("INSERT INTO EMPTY (X) VALUES ('x')"));
    // A counter of 0 gives 1 as the first key, the same as having no counter row at all.
    EXPECT_EQ(conn.lastInsertId(), 1);
}

TEST_F(DbTest, StatementsRefuseASecondStatement)
{
    // The empty Params picks the form for a single statement. Without it the text would run as a
    // script and PERS would be dropped.
    EXPECT_THROW(conn.exec(QStringLiteral("DELETE FROM FAM; DROP TABLE PERS"), Params{}), Error);
    EXPECT_TRUE(conn.tableExists(QStringLiteral("PERS")));
}

TEST_F(DbTest, BlobsAreReadOnFirstAccess)
{
    const QByteArray photo(5000, 'x');
    conn.exec(QStringLiteral("UPDATE PERS SET IMAGE_FOTO = ? WHERE PERS_ID = 2"), {{{}, photo}});
    Query q(&conn);
    q.setSql(QStringLiteral("SELECT PERS_ID, SURN, IMAGE_FOTO FROM PERS ORDER BY PERS_ID"));
    q.open();
    // Change the stored photo after opening: a lazily read blob shows the new bytes.
    conn.exec(QStringLiteral("UPDATE PERS SET IMAGE_FOTO = ? WHERE PERS_ID = 2"), {{{}, QByteArray("new")}});
    // The first person has no photo, and a blob that was not stored reads as null.
    EXPECT_TRUE(q.fieldByName(QStringLiteral("IMAGE_FOTO")).isNull());
    q.next();
    // The blob comes from the table when it is asked for, so it shows the later write. Columns
    // declared with setLazyColumn() differ: they keep the values of the open, as
    // ValuesStayThoseOfTheOpenUntilTheNextOpen checks.
    EXPECT_EQ(q.fieldByName(QStringLiteral("IMAGE_FOTO")).asBlob(), QByteArray("new"));
}

TEST_F(DbTest, CommandReusesItsStatementAcrossValues)
{
    Command cmd(&conn);
    cmd.setCommandText(QStringLiteral("INSERT INTO FAM (PERS1_ID) VALUES (:P)"));
    for (int i = 0; i < 10; ++i) {
        cmd.setParam(QStringLiteral("P"), i);
        // The result is the number of rows changed. The text is set once and only the value
        // differs from round to round, so a value left over from the round before would go
        // unnoticed here; the count below sees only missing rows.
        EXPECT_EQ(cmd.execute(), 1);
    }
    EXPECT_EQ(count(QStringLiteral("FAM")), 10);
    // Reconnecting invalidates the prepared statement; the command prepares again.
    const QString path = conn.path();
    // No mode is given, and the file must keep its content: the count afterwards is 10 + 1.
    conn.open(path);
    cmd.setParam(QStringLiteral("P"), 11);
    EXPECT_EQ(cmd.execute(), 1);
    EXPECT_EQ(count(QStringLiteral("FAM")), 11);
}

// A query reopened with new values reuses what it learnt of its text; it
// must still see a changed table, forget stale values and leave no read open.
TEST_F(DbTest, QueryReopenedKeepsNoStaleFieldsValuesOrReads)
{
    Query q(&conn);
    q.setSql(QStringLiteral("SELECT * FROM PERS WHERE SEX = :SEX OR PERS_ID = :ID"));
    q.setParam(QStringLiteral("SEX"), QStringLiteral("F"));
    q.setParam(QStringLiteral("ID"), 1);
    q.open();
    // Person 2 matches by SEX and person 1 by the ID.
    EXPECT_EQ(q.recordCount(), 2);
    q.close();
    // A value no longer set is unbound, not the previous one.
    q.clearParams();
    q.setParam(QStringLiteral("SEX"), QStringLiteral("F"));
    q.open();
    // With ID unbound, PERS_ID is compared with null, which is not true for any row, so only
    // person 2 is left. A leftover 1 would give two rows.
    EXPECT_EQ(q.recordCount(), 1);
    q.close();
    // A column added after the first open shows at the next one.
    conn.exec(QStringLiteral("ALTER TABLE PERS ADD COLUMN NOTES TEXT"));
    conn.exec(QStringLiteral("UPDATE PERS SET NOTES = 'n' || PERS_ID"));
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    // SELECT * has to be resolved against the table as it is now, so field names remembered from
    // the first open would miss NOTES.
    EXPECT_EQ(q.fieldByName(QStringLiteral("NOTES")).asString(), QStringLiteral("n2"));
    // Nothing is left reading: another connection may change the schema and
    // write, and this connection may drop a table the query read.
    Connection other;
    // The query is still open at this point. Its rows are in memory, so it should hold no read
    // that could get in the way of the second connection.
    other.open(conn.path());
    other.exec(QStringLiteral("CREATE TABLE T2 (A INTEGER)"));
    other.exec(QStringLiteral("UPDATE PERS SET SEX = 'F' WHERE PERS_ID = 3"));
    q.close();
    q.open();
    // Person 3 was changed to F by the other connection, so persons 2 and 3 match now.
    EXPECT_EQ(q.recordCount(), 2);
    other.close();
    q.close();
    conn.exec(QStringLiteral("CREATE TABLE X (A INTEGER); INSERT INTO X VALUES (1)"));
    q.setSql(QStringLiteral("SELECT A FROM X"));
    q.open();
    q.close();
    // SQLite refuses to drop a table while a statement of the same connection is still reading, so
    // this passes only if the closed query has reset its statement.
    EXPECT_NO_THROW(conn.exec(QStringLiteral("DROP TABLE X")));
    // The text still names the dropped table. What was remembered about it must not hide the
    // error.
    EXPECT_THROW(q.open(), Error);
}

// Columns declared lazy are read a page of rows at a time when first asked
// for; a caller must see what a query reading everything at open shows.
class LazyColumnsTest : public DbTest {
protected:
    // Fills the tables up to 700 persons and 600 families, enough to spread the lazy columns over
    // several pages and to have each kind of key among the joins.
    void SetUp() override
    {
        DbTest::SetUp();
        conn.exec(QStringLiteral("ALTER TABLE PERS ADD COLUMN WEIGHT NUMERIC"));
        // The column has no type, so SQLite keeps a key bound as text in that form, whereas the
        // INTEGER column PERS1_ID would turn digits into a number.
        conn.exec(QStringLiteral("ALTER TABLE FAM ADD COLUMN PERS2_ID"));
        // One transaction covers the nearly 1,300 inserts; otherwise each would be committed
        // separately, which is slow.
        Transaction t(conn);
        // More persons than a page holds, with texts, numbers, blobs and nulls.
        for (int i = 5; i <= 700; ++i)
            conn.exec(QStringLiteral("INSERT INTO PERS (SURN, SEX, IS_LIFE, WEIGHT, IMAGE_FOTO) VALUES (?, ?, ?, ?, ?)"),
                      {{{}, i % 7 ? QVariant(QStringLiteral("Имя %1").arg(i % 50)) : QVariant()},
                       {{}, i % 2 ? QStringLiteral("M") : QStringLiteral("F")},
                       {{}, i % 3},
                       {{}, i % 5 ? QVariant(i / 4.0) : QVariant()},
                       {{}, i % 11 ? QVariant() : QVariant(QByteArray(i, 'p'))}});
        // Families: partners in any order, missing persons, null and text keys.
        for (int f = 1; f <= 600; ++f) {
            // Family 13 has a null partner, family 17 points to the missing person 9017, and the
            // others get a key from 1 to 700: family 1 gets 38. Neighbouring families point to
            // persons far apart.
            const QVariant man = f % 13 == 0 ? QVariant() : f % 17 == 0 ? QVariant(9000 + f) : QVariant((f * 37) % 700 + 1);
            // Family 19 gets the text x19, which joins nobody. Family 23 gets the text 23, which
            // SQLite converts when it compares it with the integer key, so it joins person 23.
            // Family 1 gets 54.
            const QVariant woman = f % 19 == 0 ? QVariant(QStringLiteral("x%1").arg(f))
                : f % 23 == 0                  ? QVariant(QString::number(f)) // a key written as text still joins
                                               : QVariant((f * 53) % 700 + 1);
            conn.exec(QStringLiteral("INSERT INTO FAM (PERS1_ID, PERS2_ID) VALUES (?, ?)"), {{{}, man}, {{}, woman}});
        }
        t.commit();
    }

    // The outer joins keep families whose partner is missing. Sorting by name scatters the keys
    // within a page, and FAM_ID settles equal names, so that two runs give the same row order and
    // can be compared row by row.
    static const QString& familiesSql()
    {
        static const QString sql = QStringLiteral(
            "SELECT F.FAM_ID, F.PERS1_ID, P1.SURN AS P1_SURN, P1.SEX AS P1_SEX, P1.WEIGHT AS P1_WEIGHT, "
            "P1.IMAGE_FOTO AS P1_FOTO, F.PERS2_ID, P2.SURN AS P2_SURN, P2.IS_LIFE AS P2_IS_LIFE\n"
            "FROM (FAM AS F LEFT OUTER JOIN PERS AS P1 ON F.PERS1_ID = P1.PERS_ID)\n"
            "LEFT OUTER JOIN PERS AS P2 ON F.PERS2_ID = P2.PERS_ID\nORDER BY P1.SURN, F.FAM_ID");
        return sql;
    }

    // The arguments are the result's column, the table and column it comes from, the result's
    // column holding the key, and the key's column in that table. Only P1_FOTO is named unlike its
    // source, hence the exception for it. The keys are not declared lazy, since the pages are
    // looked up by them.
    void declareLazy(Query& q)
    {
        for (const char* c : {"SURN", "SEX", "WEIGHT", "FOTO"})
            q.setLazyColumn(QStringLiteral("P1_") + QLatin1String(c), QStringLiteral("PERS"),
                            QLatin1String(c) == QLatin1String("FOTO") ? QStringLiteral("IMAGE_FOTO") : QLatin1String(c),
                            QStringLiteral("PERS1_ID"), QStringLiteral("PERS_ID"));
        q.setLazyColumn(QStringLiteral("P2_SURN"), QStringLiteral("PERS"), QStringLiteral("SURN"),
                        QStringLiteral("PERS2_ID"), QStringLiteral("PERS_ID"));
        q.setLazyColumn(QStringLiteral("P2_IS_LIFE"), QStringLiteral("PERS"), QStringLiteral("IS_LIFE"),
                        QStringLiteral("PERS2_ID"), QStringLiteral("PERS_ID"));
    }

    // The families query opened, its partners' columns declared lazy or not.
    std::unique_ptr<Query> families(bool lazy)
    {
        auto q = std::make_unique<Query>(&conn);
        q->setSql(familiesSql());
        // The declarations go in before open(), where it is settled which columns are read at
        // once.
        if (lazy)
            declareLazy(*q);
        q->open();
        return q;
    }

    // Every value of every row, as text with its type, read in the given row order.
    static QStringList cells(const Query& q, const std::vector<int>& order)
    {
        // The type name is part of each entry because the number 7 and the text 7 look the same as
        // text. The leading row number makes a mismatch easy to locate.
        QStringList out;
        for (int r : order)
            for (int c = 0; c < q.fieldCount(); ++c) {
                const QVariant v = q.valueAt(r, c);
                out << QStringLiteral("%1:%2:%3").arg(r).arg(QString::fromLatin1(v.typeName())).arg(v.toString());
            }
        return out;
    }
};

TEST_F(LazyColumnsTest, ValuesTypesAndOrderEqualAWholeRead)
{
    const auto wholeRead = families(false);
    const auto lazyRead = families(true);
    const Query& whole = *wholeRead;
    const Query& lazy = *lazyRead;
    ASSERT_EQ(lazy.recordCount(), whole.recordCount());
    ASSERT_EQ(lazy.fieldCount(), whole.fieldCount());
    // No lazy value has been asked for yet, so names and types have to be right before the first
    // page is read.
    for (int c = 0; c < whole.fieldCount(); ++c) {
        EXPECT_EQ(lazy.fieldDef(c).name, whole.fieldDef(c).name);
        EXPECT_EQ(lazy.fieldDef(c).type, whole.fieldDef(c).type);
    }
    const int n = whole.storedRowCount();
    std::vector<int> forward(static_cast<size_t>(n)), backward, scattered;
    for (int r = 0; r < n; ++r)
        forward[static_cast<size_t>(r)] = r;
    backward.assign(forward.rbegin(), forward.rend());
    // 389 and 600 have no common factor, so the steps 0, 389, 178 and so on visit each row once
    // while jumping between pages. A new lazy query is opened for each order below, since pages
    // already read would hide the effect of the order.
    for (int r = 0; r < n; ++r)
        scattered.push_back((r * 389) % n);
    // Pages read in any order: from the end, across pages, from the start.
    for (const auto* order : {&backward, &scattered, &forward})
        EXPECT_EQ(cells(*families(true), *order), cells(whole, *order));
    // This query was opened before the others and no value of it has been read since; its pages
    // must still come out right.
    EXPECT_EQ(cells(lazy, forward), cells(whole, forward));
}

TEST_F(LazyColumnsTest, LocateAndFiltersReadLazyColumns)
{
    const auto wholeRead = families(false);
    const auto lazyRead = families(true);
    Query& whole = *wholeRead;
    Query& lazy = *lazyRead;
    for (Query* q : {&whole, &lazy}) {
        // The filter takes its own copy, as this variable ends with the loop body while the filter
        // stays in use.
        const FieldRef weight(QStringLiteral("P1_WEIGHT"));
        // The filter reads a lazy column to decide on a row. Weights are a quarter of the person's
        // key, so persons above 400 pass; a null weight converts to 0 and is left out.
        q->setFilterFn([weight](const RowRef& r) { return weight.value(r).toDouble() > 100; });
        q->setFiltered(true);
    }
    // With no rows left, the comparisons below would hold without showing anything.
    ASSERT_GT(whole.recordCount(), 0);
    EXPECT_EQ(lazy.recordCount(), whole.recordCount());
    // A name that occurs many times, a null and a name nobody has. The cursor is compared after
    // failures too, so both queries must also stay put in the same way.
    for (const QVariant& name : {QVariant(QString::fromUtf8("Имя 42")), QVariant(), QVariant(QStringLiteral("none"))}) {
        SCOPED_TRACE(name.toString().toStdString());
        EXPECT_EQ(lazy.locate(QStringLiteral("P2_SURN"), name), whole.locate(QStringLiteral("P2_SURN"), name));
        EXPECT_EQ(lazy.recNo(), whole.recNo());
        EXPECT_EQ(lazy.fieldByName(QStringLiteral("FAM_ID")).asInteger(),
                  whole.fieldByName(QStringLiteral("FAM_ID")).asInteger());
    }
    // The fixture stored Smith without a weight, so the filter hides him, and both queries have to
    // agree on that.
    EXPECT_EQ(lazy.locate(QStringLiteral("P1_SURN"), QStringLiteral("smith"), LocateCaseInsensitive),
              whole.locate(QStringLiteral("P1_SURN"), QStringLiteral("smith"), LocateCaseInsensitive));
}

// Values not read yet are read before this connection changes anything, so a
// lazy column shows what was stored at the open, as one read at open would;
// the next open shows the change.
TEST_F(LazyColumnsTest, ValuesStayThoseOfTheOpenUntilTheNextOpen)
{
    // The change is applied between the first page read and the rest; the name labels failures and
    // picks the case that needs a transaction.
    struct Case {
        const char* name;
        std::function<void(Connection&)> change;
    };
    // The cases reach the database by different routes. In the script the first statement only
    // reads, so a check of that one alone would miss the write behind it. The rollback changes
    // what is stored without any write statement.
    const Case cases[] = {
        {"update", [](Connection& c) { c.exec(QStringLiteral("UPDATE PERS SET SURN = 'changed', WEIGHT = 1")); }},
        {"command",
         [](Connection& c) {
             Command cmd(&c);
             cmd.setCommandText(QStringLiteral("UPDATE PERS SET SURN = :S"));
             cmd.setParam(QStringLiteral("S"), QStringLiteral("changed"));
             cmd.execute();
         }},
        {"script", [](Connection& c) { c.exec(QStringLiteral("SELECT 1; UPDATE PERS SET SEX = NULL;")); }},
        {"rolled back", [](Connection& c) {
             // Opened inside a transaction that is then rolled back: the rows
             // read at open are those of the transaction.
             c.rollbackTrans();
         }},
        {"delete", [](Connection& c) { c.exec(QStringLiteral("DELETE FROM PERS WHERE PERS_ID > 1")); }},
    };
    // The cases run on the same database one after the other, so each compares with its own
    // earlier reading and not with the fixture's data.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const bool inTransaction = QLatin1String(k.name) == QLatin1String("rolled back");
        if (inTransaction) {
            // The transaction is begun by hand and ended by the case's own change, so it spans the
            // open of both queries.
            conn.beginTrans();
            conn.exec(QStringLiteral("UPDATE PERS SET SURN = 'in transaction' WHERE PERS_ID % 2 = 0"));
        }
        const auto wholeRead = families(false);
        const auto lazyRead = families(true);
        Query& whole = *wholeRead;
        Query& lazy = *lazyRead;
        // One page read before the change, the rest after it.
        lazy.valueAt(0, lazy.fieldIndex(QStringLiteral("P1_SURN")));
        std::vector<int> all;
        for (int r = 0; r < whole.storedRowCount(); ++r)
            all.push_back(r);
        // The reference is read out in full before the change, since a blob may otherwise be
        // fetched only when it is asked for.
        const QStringList before = cells(whole, all);
        k.change(conn);
        EXPECT_EQ(cells(lazy, all), before);
        // Reopened, both show the database as it is now.
        whole.close();
        whole.open();
        lazy.reopen();
        // The row list still fits after the delete, because the outer joins keep the 600 families
        // even when their persons are gone.
        EXPECT_EQ(cells(lazy, all), cells(whole, all));
        // A lazy column first read after the reopen and a change.
        conn.exec(QStringLiteral("UPDATE PERS SET SURN = 'later' WHERE PERS_ID = 1"));
        // The reopen has to drop the pages read before it; otherwise the name of person 1 would be
        // the old one.
        lazy.reopen();
        whole.close();
        whole.open();
        EXPECT_EQ(cells(lazy, all), cells(whole, all));
    }
}

TEST_F(LazyColumnsTest, QueriesGoneOrClosedAndFilesReopenedAreSafe)
{
    auto lazyQuery = [this] { return families(true); };
    // A query destroyed or closed before a write is not asked to read.
    lazyQuery().reset();
    // The closed query still exists during the write, unlike the destroyed one, but it has no rows
    // left to complete.
    auto closed = lazyQuery();
    closed->close();
    EXPECT_NO_THROW(conn.exec(QStringLiteral("UPDATE PERS SET SEX = 'M'")));
    EXPECT_EQ(closed->recordCount(), 0);
    // Reopened many times between writes, a query reads once at the write.
    auto q = lazyQuery();
    for (int i = 0; i < 50; ++i)
        q->reopen();
    EXPECT_NO_THROW(conn.exec(QStringLiteral("UPDATE PERS SET SEX = 'F' WHERE PERS_ID = 1")));
    // A key declared lazy itself, or a column the result lacks, leaves the
    // declaration unused: the column is read at open.
    Query odd(&conn);
    odd.setSql(familiesSql());
    // Together with the next declaration this makes PERS1_ID and FAM_ID each depend on the other
    // as its key, so neither could be looked up first.
    odd.setLazyColumn(QStringLiteral("PERS1_ID"), QStringLiteral("FAM"), QStringLiteral("PERS1_ID"),
                      QStringLiteral("FAM_ID"), QStringLiteral("FAM_ID"));
    odd.setLazyColumn(QStringLiteral("FAM_ID"), QStringLiteral("FAM"), QStringLiteral("FAM_ID"),
                      QStringLiteral("PERS1_ID"), QStringLiteral("FAM_ID"));
    odd.setLazyColumn(QStringLiteral("NO_SUCH"), QStringLiteral("PERS"), QStringLiteral("SURN"),
                      QStringLiteral("PERS1_ID"), QStringLiteral("PERS_ID"));
    odd.open();
    const auto whole = families(false);
    std::vector<int> all;
    for (int r = 0; r < whole->storedRowCount(); ++r)
        all.push_back(r);
    EXPECT_EQ(cells(odd, all), cells(*whole, all));
    // The file closed and another one opened: values not read stay null
    // instead of coming from the other file.
    auto open = lazyQuery();
    const QString path = conn.path();
    conn.close();
    conn.open(dir.file(QStringLiteral("other.db")), Connection::Mode::Create);
    // The new file has the same table, keys 1 to 700 included, so a late read by key would succeed
    // and return the text other. A missing table would not have shown the mix-up.
    conn.exec(QStringLiteral("CREATE TABLE PERS (PERS_ID INTEGER PRIMARY KEY, SURN TEXT, SEX TEXT, WEIGHT, IMAGE_FOTO, "
                             "IS_LIFE); WITH RECURSIVE S(V) AS (SELECT 1 UNION ALL SELECT V + 1 FROM S WHERE V < 700) "
                             "INSERT INTO PERS (PERS_ID, SURN) SELECT V, 'other' FROM S"));
    for (int r = 0; r < open->storedRowCount(); ++r)
        EXPECT_TRUE(open->valueAt(r, open->fieldIndex(QStringLiteral("P2_SURN"))).isNull());
    conn.close();
    conn.open(path);
}

// Rows put in order of a column within runs of another in memory must come
// as SQLite's own "ORDER BY run, column" gives them: its order of nulls,
// numbers, texts and blobs, and ties in the order the SQL gave.
TEST_F(DbTest, OrderWithinRunsEqualsSqlitesOrder)
{
    // G and V have no type, so SQLite stores numbers, texts and blobs as they are bound, and the
    // sort meets them mixed in one column.
    conn.exec(QStringLiteral("CREATE TABLE T (ID INTEGER PRIMARY KEY, G, V, W TEXT)"));
    // Texts compare by their bytes, not as numbers: 190 comes before 1900, which comes before
    // 19000101, and Ё comes before Ж. The integer 7 and the real 7.0 are equal, so their order is
    // left to the ID.
    const QVariant values[] = {QVariant(),
                               QVariant(QStringLiteral("1900")),
                               QVariant(QStringLiteral("190")),
                               QVariant(QStringLiteral("19000101")),
                               QVariant(QStringLiteral("0850")),
                               QVariant(QString::fromUtf8("Ёж")),
                               QVariant(QString::fromUtf8("Ж")),
                               QVariant(QStringLiteral("")),
                               QVariant(qint64(7)),
                               QVariant(-2.5),
                               QVariant(qint64(-3)),
                               QVariant(7.0),
                               QVariant(QByteArray("\x01b", 2)),
                               QVariant(QByteArray("a"))};
    const int kinds = static_cast<int>(std::size(values));
    {
        Transaction t(conn);
        // Ids out of step with the order, runs of one row, many rows, and ties.
        for (int i = 0; i < 400; ++i) {
            // 163 and 401 have no common factor, so the ids differ: i = 0, 1, 2 gives 1, 164, 327.
            const int id = (i * 163) % 401 + 1;
            // The null group forms a run of its own beside the groups 0 to 6.
            const QVariant group = i % 9 == 0 ? QVariant() : QVariant(i % 7);
            conn.exec(QStringLiteral("INSERT INTO T (ID, G, V, W) VALUES (?, ?, ?, ?)"),
                      {{{}, id}, {{}, group}, {{}, values[(i * 5) % kinds]}, {{}, QStringLiteral("w%1").arg(i)}});
        }
        // A run of a single row at the very end, where the sort has nothing to compare and must
        // still finish the run.
        conn.exec(QStringLiteral("INSERT INTO T (ID, G, V) VALUES (1000, 99, 'alone')"));
        t.commit();
    }
    // ID shows the order, and W shows whether a value read late belongs to the row now at that
    // place.
    auto rowsOf = [](const Query& q) {
        QStringList out;
        for (int r = 0; r < q.storedRowCount(); ++r)
            out << q.valueAt(r, 0).toString() + QLatin1Char(':') + q.valueAt(r, 3).toString();
        return out;
    };
    Query expected(&conn);
    expected.setSql(QStringLiteral("SELECT ID, G, V, W FROM T ORDER BY G, V, ID"));
    expected.open();
    Query ordered(&conn);
    // The SQL delivers each run in order of ID. Sorting a run by V without disturbing equal values
    // then gives the order G, V, ID.
    ordered.setSql(QStringLiteral("SELECT ID, G, V, W FROM T ORDER BY G, ID"));
    // The lower-case g has to find column G.
    ordered.setOrderWithinRuns(QStringLiteral("g"), QStringLiteral("V"));
    // A column read later is still read for the rows' new places.
    ordered.setLazyColumn(QStringLiteral("W"), QStringLiteral("T"), QStringLiteral("W"), QStringLiteral("ID"),
                          QStringLiteral("ID"));
    ordered.open();
    ASSERT_EQ(ordered.storedRowCount(), 401);
    EXPECT_EQ(rowsOf(ordered), rowsOf(expected));
    // A reopen loads the rows in the order of the SQL again, so the sorting has to be repeated
    // each time.
    ordered.reopen();
    EXPECT_EQ(rowsOf(ordered), rowsOf(expected));
    // Turned off, the rows come as the SQL gives them.
    ordered.setOrderWithinRuns({}, {});
    ordered.reopen();
    Query plain(&conn);
    plain.setSql(ordered.sqlText());
    plain.open();
    EXPECT_EQ(rowsOf(ordered), rowsOf(plain));
    // If both orders were the same, the comparisons above would pass even without any sorting.
    EXPECT_NE(rowsOf(ordered), rowsOf(expected));
    // A column that is not read at open cannot order the rows.
    Query lazyOrder(&conn);
    lazyOrder.setSql(ordered.sqlText());
    lazyOrder.setOrderWithinRuns(QStringLiteral("G"), QStringLiteral("W"));
    lazyOrder.setLazyColumn(QStringLiteral("W"), QStringLiteral("T"), QStringLiteral("W"), QStringLiteral("ID"),
                            QStringLiteral("ID"));
    // The setters accept the names; the conflict comes out at open(). Unlike an unknown lazy
    // column, which is ignored, this is an error, since rows in the wrong order would go
    // unnoticed.
    EXPECT_THROW(lazyOrder.open(), Error);
    lazyOrder.setOrderWithinRuns(QStringLiteral("G"), QStringLiteral("NO_SUCH"));
    EXPECT_THROW(lazyOrder.open(), Error);
}

TEST(MemTableTest, TypedFieldsFilterAndDelete)
{
    MemTable t;
    // The number after the type limits the length of a text: MX is stored as M.
    t.addField(QStringLiteral("CODE"), FieldType::Text, 1, QStringLiteral("Code"));
    t.addField(QStringLiteral("NAME"), FieldType::WideText, 50);
    t.addField(QStringLiteral("ON"), FieldType::Boolean);
    t.open();
    t.appendRecord({QStringLiteral("MX"), QStringLiteral("Мужской"), 1});
    t.appendRecord({QStringLiteral("F"), QStringLiteral("Женский"), QStringLiteral("False")});
    // The Boolean field takes the number 1, the text False and the number -1, which read as true,
    // false and true.
    t.appendRecord({QStringLiteral("N"), QStringLiteral("Не задан"), -1});
    ASSERT_EQ(t.recordCount(), 3);
    t.first();
    EXPECT_EQ(t.fieldByName(QStringLiteral("CODE")).asString(), QStringLiteral("M")) << "text of 1 is cut";
    EXPECT_EQ(t.fieldByName(QStringLiteral("code")).displayLabel(), QStringLiteral("Code"));
    EXPECT_TRUE(t.locate(QStringLiteral("NAME"), QString::fromUtf8("Не задан")));
    EXPECT_TRUE(t.fieldByName(QStringLiteral("ON")).asBoolean());

    t.setFilterFn([](const RowRef& r) { return r.field(QStringLiteral("ON")).asBoolean(); });
    t.setFiltered(true);
    EXPECT_EQ(t.recordCount(), 2);
    // F has a false ON, so the filter hides it, and locate() sees visible rows only.
    EXPECT_FALSE(t.locate(QStringLiteral("CODE"), QStringLiteral("F")));
    t.setFiltered(false);
    ASSERT_TRUE(t.locate(QStringLiteral("CODE"), QStringLiteral("F")));
    t.deleteRecord();
    EXPECT_EQ(t.recordCount(), 2);
    // After the middle row is deleted, the cursor stands on the row that followed it.
    EXPECT_EQ(t.fieldByName(QStringLiteral("CODE")).asString(), QStringLiteral("N"));
    t.fieldByName(QStringLiteral("NAME")).setValue(QStringLiteral("Unknown"));
    EXPECT_TRUE(t.locate(QStringLiteral("NAME"), QStringLiteral("Unknown")));
    EXPECT_THROW(t.fieldByName(QStringLiteral("NOPE")), Error);
    t.close();
    // The rows exist in memory only, so closing the table discards them.
    EXPECT_EQ(t.recordCount(), 0);
}

// Rows handed over whole replace what the table held, keep its filter and
// tell the views once; rows of another width leave the table as it was.
TEST(MemTableTest, ReplacedRowsAreReadAsAppendedOnes)
{
    MemTable t;
    t.addField(QStringLiteral("NO"), FieldType::Integer);
    t.addField(QStringLiteral("NAME"), FieldType::WideText, 50);
    t.open();
    t.appendRecord({7, QStringLiteral("old")});
    // The filter is set while the old row is in place, and it has to apply to the new rows without
    // being set again.
    t.setFilterFn([](const RowRef& r) { return r.field(QStringLiteral("NO")).asInteger() != 2; });
    t.setFiltered(true);
    RowStore rows;
    // The store's width has to equal the number of fields, here two; replaceRows() refuses another
    // width.
    rows.reset(2);
    for (int i = 1; i <= 3; ++i) {
        const int r = rows.appendRow();
        rows.setInteger(r, 0, i);
        const QByteArray name = QStringLiteral("Имя %1").arg(i).toUtf8();
        // The length is in bytes, not characters: Имя 1 has five characters but takes eight bytes
        // in UTF-8.
        rows.setText(r, 1, rows.addText(name.constData(), static_cast<int>(name.size())));
    }
    QSignalSpy resets(&t, &Dataset::rowsReset);
    t.replaceRows(std::move(rows));
    EXPECT_EQ(resets.count(), 1);
    // Three rows came in and the filter hides number 2.
    ASSERT_EQ(t.recordCount(), 2);
    EXPECT_EQ(t.recNo(), 0);
    EXPECT_EQ(t.fieldByName(QStringLiteral("NAME")).asString(), QStringLiteral("Имя 1"));
    EXPECT_TRUE(t.locate(QStringLiteral("NAME"), QStringLiteral("Имя 3")));
    EXPECT_FALSE(t.locate(QStringLiteral("NAME"), QStringLiteral("old")));

    RowStore wider;
    wider.reset(3);
    wider.appendRow();
    EXPECT_THROW(t.replaceRows(std::move(wider)), Error);
    // The width is checked before anything is replaced, so the two visible rows are still there.
    EXPECT_EQ(t.recordCount(), 2);
}

} // namespace

// A file's own schema is outside input: it cannot rewrite the schema behind
// SQLite's back, run the program's functions unless they are harmless, or run
// past a time limit; names from it are quoted.
TEST(DbHardening, DefensiveModeTimeLimitAndQuotedNames)
{
    test::TempDir dir;
    Connection c;
    c.open(dir.file(QStringLiteral("h.db")), Connection::Mode::Create);
    // With trusted_schema off, SQLite lets views use only those added functions that are
    // registered as innocuous. The view on UCASE below depends on that registration.
    EXPECT_EQ(c.scalar(QStringLiteral("PRAGMA trusted_schema")).toInt(), 0);
    c.exec(QStringLiteral("PRAGMA writable_schema=ON"));
    EXPECT_THROW(c.exec(QStringLiteral("UPDATE sqlite_master SET sql = 'x'")), Error);

    // The harmless functions still serve the file's views.
    c.exec(QStringLiteral("CREATE TABLE T (NAME TEXT)"));
    c.exec(QStringLiteral("INSERT INTO T VALUES ('ёж')"));
    c.exec(QStringLiteral("CREATE VIEW V AS SELECT UCASE(NAME) AS U FROM T"));
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT U FROM V")).toString(), QStringLiteral("ЁЖ"));

    // A view that never ends stops at the time limit.
    c.exec(QStringLiteral("CREATE VIEW ENDLESS AS WITH RECURSIVE r(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM r) "
                          "SELECT x FROM r"));
    // The recursion in the view has no end condition, and counting its rows needs them all, so
    // only the limit can end the call.
    c.setTimeLimit(300);
    try {
        c.scalar(QStringLiteral("SELECT COUNT(*) FROM ENDLESS"));
        ADD_FAILURE() << "the endless view ended";
    } catch (const Error& e) {
        // Stopped by the time limit.
        EXPECT_TRUE(e.message().contains(QStringLiteral("interrupted"))) << e.message().toStdString();
    }
    // Zero lifts the limit. The query after it shows that the connection still works once a call
    // has been interrupted.
    c.setTimeLimit(0);
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM T")).toInt(), 1);

    struct Name {
        QString name;
        QString quoted;
    };
    // A quote inside a name is doubled. ORDER is a keyword and fails as a bare column name. In the
    // last name, a single quote mark left as it is would end the identifier and turn the rest into
    // a statement.
    const Name names[] = {
        {QStringLiteral("My note"), QStringLiteral("\"My note\"")},
        {QStringLiteral("ORDER"), QStringLiteral("\"ORDER\"")},
        {QStringLiteral("a\"b"), QStringLiteral("\"a\"\"b\"")},
        {QStringLiteral("x\"); DROP TABLE T; --"), QStringLiteral("\"x\"\"); DROP TABLE T; --\"")},
    };
    for (const Name& n : names) {
        EXPECT_EQ(quoteIdent(n.name), n.quoted);
        // This form of exec() runs several statements, so a name that broke out of its quotes
        // would really drop T, which the last check would notice.
        c.exec(QStringLiteral("ALTER TABLE T ADD COLUMN ") + quoteIdent(n.name) + QStringLiteral(" TEXT"));
        EXPECT_TRUE(c.columnExists(QStringLiteral("T"), n.name));
        c.scalar(QStringLiteral("SELECT ") + quoteIdent(n.name) + QStringLiteral(" FROM T"));
    }
    EXPECT_TRUE(c.tableExists(QStringLiteral("T")));
}

namespace {

// A dataset or statement kept after its connection closed (as a closed
// page's query keeps its statement) holds the file no longer: its log
// files are folded and removed, and the statement refuses to run.
TEST_F(DbTest, StatementsKeptPastACloseDoNotKeepTheFileOpen)
{
    const QString path = conn.path();
    auto kept = conn.prepare(QStringLiteral("SELECT SURN FROM PERS WHERE PERS_ID = ?"));
    kept->bind(1, 1);
    // The statement is now in the middle of a read, the state in which it would hold the file most
    // firmly.
    ASSERT_TRUE(kept->step());
    Query q(&conn);
    q.setSql(QStringLiteral("SELECT * FROM PERS"));
    q.open();
    q.close();
    // Shows that the connection uses a write-ahead log and that the file is there beforehand;
    // otherwise its absence after the close would mean nothing.
    ASSERT_TRUE(QFileInfo::exists(path + QStringLiteral("-wal")));
    conn.close();
    // The last connection's close folds the log into the file and removes it.
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-wal")));
    // The statement object outlives the close and reports an error when it is used.
    EXPECT_THROW(kept->step(), Error);
    // Opened again, the query prepares anew on the new connection.
    conn.open(path);
    q.open();
    EXPECT_EQ(q.recordCount(), 4);
    // Released only after the path is open again: a statement of the earlier connection must not
    // disturb the new one as it goes.
    kept.reset();
}

} // namespace
