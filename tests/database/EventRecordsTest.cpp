// The events page's type tree and list, its panel handler, and the person's
// event order, divorce marks and frequency limit.
#include "support/DmTestProject.h"

#include "database/MainView.h"
#include "database/events/EventList.h"
#include "database/events/EventPanel.h"
#include "database/events/EventRecords.h"
#include "database/events/EventTypeTree.h"
#include "database/panels/PersonDetails.h"
#include "platform/db/Query.h"
#include "platform/db/Statement.h"
#include "database/datasets/DateSort.h"

#include <QRandomGenerator>

#include <sqlite3.h>
#include "common/strings/UIStrings.h"

using namespace kl;
using kl::test::DmTestProject;

namespace {

// Fixture on a test project, with helpers that put events straight into PERS_EVEN and read back
// what the code under test made of them.
class EventRecords : public DmTestProject {
protected:
    // Inserts with plain SQL, past the event code being tested. A pers2 of 0 or less and a missing
    // date are stored as NULL. The id is read right after the insert, because another insert on
    // the connection would replace it.
    int event(int type, int pers, QVariant date = {}, int pers2 = -1)
    {
        exec(QStringLiteral("INSERT INTO PERS_EVEN (EVEN_TYPE_ID, PERS_ID, PERS_ID2, DATE_ID) VALUES (?, ?, ?, ?)"),
             {{{}, type}, {{}, pers}, {{}, pers2 > 0 ? QVariant(pers2) : QVariant()}, {{}, date}});
        return static_cast<int>(conn().lastInsertId());
    }
    // Reads the order held in memory by dm, not the EVEN_SORT table. Comparing it before and after
    // ReopenPersDetails() therefore shows whether the stored order gives the same list.
    QList<int> order() const
    {
        QList<int> ids;
        for (const EventOrderItem& e : dm->fEventOrder)
            ids << e.persEvenId;
        return ids;
    }
    // Builds the expected id list by name and then id, the order in which the tree is expected to
    // list the types of a category. EvenTypeCondition() is compared as text, so the order matters
    // and not just the set of ids.
    QString typesOfCategory(int cat)
    {
        QStringList ids;
        db::Statement st(conn(), QStringLiteral("SELECT EVEN_TYPE_ID FROM EVEN_TYPE WHERE EVEN_CAT_ID = ? ORDER BY "
                                                "EVEN_TYPE_NAME, EVEN_TYPE_ID"));
        st.bind(1, cat);
        while (st.step())
            ids << QString::number(st.int64(0));
        return ids.join(QLatin1Char(','));
    }
};

// Stands in for the main window and keeps the last caption set for the events group, ignoring the
// other groups. The panel handler reports its event count through this call.
struct CaptionView : MainView {
    QString caption;
    void setNavGroupCaption(NavGroup group, const QString& text) override
    {
        if (group == NavGroup::Even)
            caption = text;
    }
    int persEvenColumnSet() const override { return 1; }
    void setRewardImage(const QByteArray&) override {}
};

} // namespace

TEST_F(EventRecords, TypeTreeConditionsFollowTheFocusedNode)
{
    // A nested category under "Vital" (2) with one type moved into it.
    exec(QStringLiteral("INSERT INTO EVEN_CAT (EVEN_CAT_ID, PARENT_ID, EVEN_CAT_NAME) VALUES (40, 2, 'Sub')"));
    // Has to run before the tree is loaded and before typesOfCategory(2) is called. Type 70 is
    // then missing from the Vital list and appears once, through the nested category.
    exec(QStringLiteral("UPDATE EVEN_TYPE SET EVEN_CAT_ID = 40 WHERE EVEN_TYPE_ID = 70"));
    const EvenTypeTree tree = LoadEvenTypeTree(conn());
    QString vital = typesOfCategory(2);
    // Category 1 stands for all types and gives a condition that is always true. Other categories
    // start their list with -1, an id that selects no events, so the IN list is never empty even
    // for a category without types. A single type gets no -1.
    struct Case {
        bool category;
        int id;
        QString condition;
    } cases[] = {
        {true, 1, QStringLiteral("(0 = 0)")},
        {false, 67, QStringLiteral("(PE.EVEN_TYPE_ID IN (67))")},
        {true, 40, QStringLiteral("(PE.EVEN_TYPE_ID IN (-1,70))")},
        // The category's own -1, the nested category's types (sub-categories
        // stand first in the tree), then its own types.
        {true, 2, QStringLiteral("(PE.EVEN_TYPE_ID IN (-1,70,") + vital + QStringLiteral("))")},
    };
    for (const Case& c : cases) {
        const int node = tree.find(c.category, c.id);
        ASSERT_GE(node, 0) << c.id;
        EXPECT_EQ(EvenTypeCondition(tree, node), c.condition) << c.id;
    }
    // With no node focused the list is not filtered, just as for category 1.
    EXPECT_EQ(EvenTypeCondition(tree, -1), QStringLiteral("(0 = 0)"));
    // No value means no filter. That differs from an empty list or {-1}, which would select no
    // events.
    EXPECT_FALSE(EvenTypeFilterIds(tree, tree.find(true, 1)).has_value());
    EXPECT_EQ(*EvenTypeFilterIds(tree, tree.find(false, 67)), std::vector<int>{67});

    // The handler writes the condition into the events query and leaves it closed.
    dsTypesEvenDataChange(*dm, tree, tree.find(false, 67));
    // The handler replaces one line of the query text by its index. If lines are added to or
    // removed from this query, the index has to move with them, or the condition lands on the
    // wrong line.
    EXPECT_EQ(dm->qryEvenPers->line(22), QStringLiteral("(PE.EVEN_TYPE_ID IN (67))"));
    EXPECT_FALSE(dm->qryEvenPers->active());
}

TEST_F(EventRecords, CategoriesAndTypesAreKeyedApart)
{
    // Category 167 equals type 67's tree key (67 + 100); a category under it
    // must stay under the category. Two categories naming each other as
    // parent stand at the top instead of looping.
    exec(QStringLiteral("INSERT INTO EVEN_CAT (EVEN_CAT_ID, PARENT_ID, EVEN_CAT_NAME) VALUES (167, 1, 'Clash')"));
    exec(QStringLiteral("INSERT INTO EVEN_CAT (EVEN_CAT_ID, PARENT_ID, EVEN_CAT_NAME) VALUES (168, 167, 'Below clash')"));
    exec(QStringLiteral("INSERT INTO EVEN_CAT (EVEN_CAT_ID, PARENT_ID, EVEN_CAT_NAME) VALUES (200, 201, 'Loop A')"));
    exec(QStringLiteral("INSERT INTO EVEN_CAT (EVEN_CAT_ID, PARENT_ID, EVEN_CAT_NAME) VALUES (201, 200, 'Loop B')"));
    exec(QStringLiteral("INSERT INTO EVEN_CAT (EVEN_CAT_ID, PARENT_ID, EVEN_CAT_NAME) VALUES (202, 202, 'Self')"));
    // Puts one type inside the loop, so the last check of this test can see whether it is listed
    // once or repeated.
    exec(QStringLiteral("UPDATE EVEN_TYPE SET EVEN_CAT_ID = 200 WHERE EVEN_TYPE_ID = 23"));
    const EvenTypeTree tree = LoadEvenTypeTree(conn());
    const int below = tree.find(true, 168);
    ASSERT_GE(below, 0);
    // parent is an index into tree.nodes, not a category id, and is negative at the top. The id
    // has to be read from the node it points to.
    const int parent = tree.nodes[static_cast<size_t>(below)].parent;
    ASSERT_GE(parent, 0);
    EXPECT_TRUE(tree.nodes[static_cast<size_t>(parent)].category);
    EXPECT_EQ(tree.nodes[static_cast<size_t>(parent)].id, 167);
    // The opposite direction of the clash: type 67 must stay under category 2 and not be taken for
    // category 167.
    EXPECT_EQ(tree.nodes[static_cast<size_t>(tree.find(false, 67))].parent, tree.find(true, 2));
    for (int id : {200, 201, 202}) {
        const int n = tree.find(true, id);
        ASSERT_GE(n, 0);
        // Loops are broken: following parents ends.
        int steps = 0;
        // The limit of 100 steps turns an endless parent chain into a failed check instead of a
        // test that hangs.
        for (int p = n; p >= 0 && steps < 100; p = tree.nodes[static_cast<size_t>(p)].parent)
            ++steps;
        EXPECT_LT(steps, 100) << id;
    }
    // Categories 200 and 201 name each other, so collecting types down the tree without breaking
    // the loop would repeat type 23 or never end.
    EXPECT_EQ(EvenTypeCondition(tree, tree.find(true, 200)).count(QStringLiteral("23")), 1);
}

TEST_F(EventRecords, EventListFiltersAndSortsByGenealogicalDate)
{
    const int p = addPerson(QStringLiteral("Anna"), QStringLiteral("F"));
    // Year, month and day, with -1 for an unknown part. The third date is a range from 1860 to
    // 1870.
    const int d1900 = addDate(1900), d1850 = addDate(1850), range = addDate(1860, -1, -1, 2, 1870);
    const int a = event(67, p, d1900);
    const int b = event(67, p);
    const int c = event(69, p, d1850);
    const int d = event(23, p, range);
    const int e = event(23, p, addDate(1851, 3, 1));
    const auto all = eventKeysSorted(conn(), std::nullopt, QStringLiteral("DATE_ID"), false);
    // An event without a date comes first, then 1850, 1 March 1851, the range from 1860 and 1900.
    // The events were inserted in another order, so a list sorted by key would fail.
    EXPECT_EQ(all, (std::vector<int>{b, c, e, d, a}));
    const auto births = eventKeysSorted(conn(), std::vector<int>{67}, QStringLiteral("DATE_ID"), true);
    // Descending order reverses the whole list, so the undated event moves to the end.
    EXPECT_EQ(births, (std::vector<int>{a, b}));
    EXPECT_EQ(eventKeysSorted(conn(), std::vector<int>{-1}, QString(), false), std::vector<int>{});
    // An event of a type that no longer exists is not listed (the rows join the type).
    const int orphan = event(99999, p);
    const auto keys = eventKeysSorted(conn(), std::nullopt, QString(), false);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), orphan), 0);
    // Sorted by key, the newest listed event comes first. The orphan has a higher key than e but
    // stays out of this order too.
    EXPECT_EQ(eventKeysSorted(conn(), std::nullopt, QStringLiteral("PERS_EVEN_ID"), true).front(), e);
}

// The date order of the events page is built once and kept until the project
// changes: by a write on its connection or a commit of another connection.
TEST_F(EventRecords, DateOrderIsKeptUntilTheProjectChanges)
{
    const int p = addPerson(QStringLiteral("Anna"), QStringLiteral("F"));
    const int d1900 = addDate(1900), d1850 = addDate(1850);
    const int a = event(67, p, d1900);
    const int b = event(69, p, d1850);
    const auto sorted = [&](bool descending) { return eventKeysSorted(conn(), std::nullopt, QStringLiteral("DATE_ID"), descending); };
    // The first call builds and keeps the order; without it the raw update below would have
    // nothing to go behind.
    EXPECT_EQ(sorted(false), (std::vector<int>{b, a}));
    EXPECT_EQ(sorted(true), (std::vector<int>{a, b}));
    // Written behind the connection's back: the kept order is what it shows.
    const auto rawSwap = [&](int first, int second) {
        const QByteArray sql = QStringLiteral("UPDATE PERS_EVEN SET DATE_ID = %1 WHERE PERS_EVEN_ID = %2; "
                                              "UPDATE PERS_EVEN SET DATE_ID = %3 WHERE PERS_EVEN_ID = %4;")
                                   .arg(d1850)
                                   .arg(first)
                                   .arg(d1900)
                                   .arg(second)
                                   .toUtf8();
        ASSERT_EQ(sqlite3_exec(conn().handle(), sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    };
    rawSwap(a, b);
    // In the database a now has 1850 and b 1900, so a fresh sort would give a, b. Still getting b,
    // a proves that the list came from the kept order.
    EXPECT_EQ(sorted(false), (std::vector<int>{b, a}));
    EXPECT_EQ(sorted(true), (std::vector<int>{a, b}));
    // Any write through the connection makes it stale.
    exec(QStringLiteral("UPDATE PERS SET NOTES = 'x' WHERE PERS_ID = ?"), {{{}, p}});
    EXPECT_EQ(sorted(false), (std::vector<int>{a, b}));
    EXPECT_EQ(sorted(true), (std::vector<int>{b, a}));
    // So does another connection's commit.
    {
        db::Connection other;
        other.open(conn().path());
        // Gives b 1850 and a 1900 again, so the expected order turns back to b, a. The block
        // closes the second connection before the list is read.
        other.exec(QStringLiteral("UPDATE PERS_EVEN SET DATE_ID = ? WHERE PERS_EVEN_ID = ?"), {{{}, d1850}, {{}, b}});
        other.exec(QStringLiteral("UPDATE PERS_EVEN SET DATE_ID = ? WHERE PERS_EVEN_ID = ?"), {{{}, d1900}, {{}, a}});
    }
    EXPECT_EQ(sorted(false), (std::vector<int>{b, a}));
    // A filter of its own is an order of its own.
    EXPECT_EQ(eventKeysSorted(conn(), std::vector<int>{67}, QStringLiteral("DATE_ID"), false), std::vector<int>{a});
}

// The page reads the dates with the events; the order is the one the date
// cache's dates give, whatever the dates (none, gone, ranges, Julian,
// impossible days) and events of a type the project lacks.
TEST_F(EventRecords, DateOrderEqualsTheOrderOfTheCachedDates)
{
    // A fixed seed makes the same 600 events on each run, so a failure can be repeated.
    QRandomGenerator rng(11);
    const int p = addPerson(QStringLiteral("Anna"), QStringLiteral("F"));
    {
        db::Transaction t(conn());
        for (int i = 0; i < 600; ++i) {
            // Kinds 2 and 3 become ranges with a second year, kinds 0 and 1 single dates. Of each
            // nine events one has no date, one points to a date row that does not exist and seven
            // get a real row.
            const int kind = static_cast<int>(rng.bounded(4));
            QVariant date;
            if (i % 9 == 1)
                date = 900000 + i; // a date row that is gone
            else if (i % 9 != 0) {
                const int y = 1850 + static_cast<int>(rng.bounded(40));
                const int id = kind >= 2 ? addDate(y, -1, -1, kind, y + static_cast<int>(rng.bounded(5)))
                                         : addDate(y, static_cast<int>(rng.bounded(14)) - 1, static_cast<int>(rng.bounded(33)) - 1, kind);
                if (i % 7 == 0)
                    exec(QStringLiteral("UPDATE DATES SET STYLE_ID = 1 WHERE DATE_ID = ?"), {{{}, id}});
                date = id;
            }
            // Every fiftieth event, starting with i = 3, gets a type that does not exist and must
            // drop out of the list. The rest are births (67) when i is divisible by 3 and type 69
            // otherwise.
            event(i % 50 == 3 ? 99999 : (i % 3 == 0 ? 67 : 69), p, date);
        }
        t.commit();
    }
    const std::optional<std::vector<int>> filters[] = {std::nullopt, std::vector<int>{67}};
    // Works out the expected order by a second route: it reads keys and date ids with plain SQL
    // and sorts them with datasets::sortKeysByDate(). Both filters are compared in both
    // directions, and "how" names the stage in a failure message.
    const auto check = [&](const char* how) {
        for (const std::optional<std::vector<int>>& types : filters) {
            std::vector<int> keys;
            std::vector<QVariant> dates;
            // The join drops events of missing types, as the page does. The 67 in the SQL must
            // match the second entry of filters. Reading by PERS_EVEN_ID gives a fixed starting
            // order, which matters because many events share a date.
            db::Statement st(conn(), QStringLiteral("SELECT PE.PERS_EVEN_ID, PE.DATE_ID FROM PERS_EVEN PE JOIN EVEN_TYPE ET ON "
                                                    "ET.EVEN_TYPE_ID = PE.EVEN_TYPE_ID")
                                         + (types ? QStringLiteral(" WHERE PE.EVEN_TYPE_ID = 67") : QString())
                                         + QStringLiteral(" ORDER BY PE.PERS_EVEN_ID"));
            while (st.step()) {
                keys.push_back(static_cast<int>(st.int64(0)));
                dates.push_back(st.value(1));
            }
            for (const bool descending : {false, true}) {
                // A fresh copy for each direction, because the sort works in place and keys must
                // stay lined up with dates.
                std::vector<int> expected = keys;
                datasets::sortKeysByDate(expected, dates, descending);
                EXPECT_EQ(eventKeysSorted(conn(), types, QStringLiteral("DATE_ID"), descending), expected)
                    << how << (types ? " births " : " all ") << descending;
            }
        }
    };
    // Read by the workers into tables by key and by date.
    check("tables");
    // With writes the workers would not see, on this connection alone.
    {
        db::Transaction t(conn());
        // The new event is visible on this connection only while the transaction is open. A reader
        // on another connection would miss it and return a list one event short.
        event(67, p, addDate(1871));
        check("uncommitted");
    }
    // A day past 32 bits, then keys spread wide: read event by event.
    event(69, p, addDate(2000000000, 5, 5));
    check("wide day");
    // The key 1 << 29 is 536,870,912, while the others number only in the hundreds. A table
    // indexed by key would need over 500 million places for about 600 events.
    exec(QStringLiteral("INSERT INTO PERS_EVEN (PERS_EVEN_ID, EVEN_TYPE_ID, PERS_ID, DATE_ID) VALUES (?, 67, ?, ?)"),
         {{{}, 1 << 29}, {{}, p}, {{}, addDate(1860)}});
    check("sparse keys");
}

TEST_F(EventRecords, PanelIsBuiltOncePerEventAndCountsCachedEvents)
{
    CaptionView view;
    // The global pointer now refers to a local object and has to be reset at the end of the test.
    // Use EXPECT and not ASSERT in between, since an early return would leave it pointing to a
    // destroyed view.
    setMainView(&view);
    const int m = addPerson(QStringLiteral("John Carter")), w = addPerson(QStringLiteral("Mary Carter"), QStringLiteral("F"));
    const int marr = event(83, m, {}, w);
    const int birth = event(67, m);
    // The count is cached outside this test, so it is renewed here to take in the two events just
    // added.
    RenewEvenPersCount();
    EvenPersPanel panel;
    EXPECT_TRUE(dsEvenPersDataChange(*dm, marr, panel));
    EXPECT_EQ(panel.header, scalar(QStringLiteral("SELECT EVEN_TYPE_NAME FROM EVEN_TYPE WHERE EVEN_TYPE_ID = 83")).toString()
                                + QStringLiteral(": John Carter - Mary Carter"));
    EXPECT_EQ(view.caption, navGroupCaption(GetUIString(LocRes::sPersEvents), 2));
    // The same event again: the handler returns false and leaves the panel as it is.
    EXPECT_FALSE(dsEvenPersDataChange(*dm, marr, panel));
    EXPECT_TRUE(dsEvenPersDataChange(*dm, birth, panel));
    EXPECT_TRUE(panel.header.endsWith(QStringLiteral(": John Carter")));
    // The count is kept until renewed.
    event(69, m);
    // The handler recognises the event already shown by this parameter. Without clearing it, the
    // next call for the same birth would return early and the caption would not be set again, so
    // the check would prove nothing about the count.
    dm->qryEvenPersDoc->setParam(QStringLiteral("PERS_EVEN_ID"), QVariant());
    dsEvenPersDataChange(*dm, birth, panel);
    EXPECT_EQ(view.caption, navGroupCaption(GetUIString(LocRes::sPersEvents), 2));
    // Dropping the cached count is up to the caller: the insert of the third event did not do it.
    RenewEvenPersCount();
    dm->qryEvenPersDoc->setParam(QStringLiteral("PERS_EVEN_ID"), QVariant());
    dsEvenPersDataChange(*dm, birth, panel);
    EXPECT_EQ(view.caption, navGroupCaption(GetUIString(LocRes::sPersEvents), 3));
    // With one name missing the " - " between the two is left out. With both missing the type
    // still keeps its colon and space.
    EXPECT_EQ(EvenPersHeader(QStringLiteral("Birth"), QString(), QStringLiteral("B")), QStringLiteral("Birth: B"));
    EXPECT_EQ(EvenPersHeader(QStringLiteral("Birth"), QString(), QString()), QStringLiteral("Birth: "));
    setMainView(nullptr);
}

TEST_F(EventRecords, ManualOrderSurvivesEveryReload)
{
    const int p = addPerson(QStringLiteral("P"));
    // Three undated events, which may be moved by hand, and two dated ones that keep their order
    // between themselves.
    const int a = event(23, p), b = event(23, p), c = event(23, p);
    const int y1850 = event(67, p, addDate(1850)), y1900 = event(69, p, addDate(1900));
    struct Move {
        int id;
        int delta;
    };
    // The first case step by step, from a, b, c, 1850, 1900: c down gives a, b, 1850, c, 1900; b
    // down gives a, 1850, b, c, 1900; b down again gives a, 1850, c, b, 1900.
    struct Case {
        const char* name;
        std::vector<Move> moves;
        QList<int> expected;
    } cases[] = {
        {"C down, B down, B down", {{c, 1}, {b, 1}, {b, 1}}, {a, y1850, c, b, y1900}},
        {"A up refused, C up", {{a, -1}, {c, -1}}, {a, c, b, y1850, y1900}},
        {"past both dated events", {{c, 1}, {c, 1}}, {a, b, y1850, y1900, c}},
        {"down then back up", {{a, 1}, {a, -1}}, {a, b, c, y1850, y1900}},
        {"dated rows refused", {{y1850, -1}, {y1900, 1}}, {a, b, c, y1850, y1900}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Removes the order stored by the previous case, so each one starts from the default:
        // undated events first, then the dated ones by date.
        exec(QStringLiteral("DELETE FROM EVEN_SORT"));
        ReopenPersDetails(*dm, p, QStringLiteral("M"));
        ASSERT_EQ(order(), (QList<int>{a, b, c, y1850, y1900}));
        for (const Move& m : k.moves) {
            // Looked up again for each move, since the move before may have shifted the row.
            const int row = static_cast<int>(order().indexOf(m.id));
            const int before = count(QStringLiteral("EVEN_SORT"));
            // Changes the list in memory only. When it returns false there is nothing to store,
            // and EVEN_SORT must keep its row count.
            const bool moved = MoveEventOrderItem(dm->fEventOrder, row, m.delta);
            if (moved) {
                StoreEventOrder(conn(), p, dm->fEventOrder);
                EXPECT_EQ(count(QStringLiteral("EVEN_SORT")), 3); // one per undated event
            } else {
                EXPECT_EQ(count(QStringLiteral("EVEN_SORT")), before);
            }
            const QList<int> shown = order();
            // Loads the person again from the database. The reload must neither lose the move nor
            // apply it twice.
            ReopenPersDetails(*dm, p, QStringLiteral("M"));
            EXPECT_EQ(order(), shown);
        }
        EXPECT_EQ(order(), k.expected);
    }
    // Works on a copy with five rows. Refused are a step off the top, a step off the bottom, a row
    // outside the list and a step longer than one.
    std::vector<EventOrderItem> two = dm->fEventOrder;
    EXPECT_FALSE(MoveEventOrderItem(two, 0, -1));
    EXPECT_FALSE(MoveEventOrderItem(two, static_cast<int>(two.size()) - 1, 1));
    EXPECT_FALSE(MoveEventOrderItem(two, 7, 1));
    EXPECT_FALSE(MoveEventOrderItem(two, 0, 2));
}

TEST_F(EventRecords, DivorceMarksOnlyThatCouple)
{
    const int man = addPerson(QStringLiteral("M")), wife = addPerson(QStringLiteral("W"), QStringLiteral("F"));
    const int other = addPerson(QStringLiteral("O"), QStringLiteral("F"));
    // The third family has no wife (NULL). It is there to show that -1 for an unknown wife does
    // not match it.
    const int couple = addFamily(man, wife), second = addFamily(man, other), single = addFamily(man, QVariant());
    auto divorced = [&](int fam) {
        return scalar(QStringLiteral("SELECT IS_RAZVOD FROM FAM WHERE FAM_ID = ?"), {{{}, fam}}).toInt();
    };
    MarkCoupleDivorced(conn(), man, -1);
    EXPECT_EQ(divorced(single), 0);
    MarkCoupleDivorced(conn(), man, wife);
    EXPECT_EQ(divorced(couple), 1);
    EXPECT_EQ(divorced(second), 0);
    EXPECT_EQ(CoupleFamilyId(conn(), man, wife), couple);
    // The order of the arguments counts: husband first, then wife. Swapped, the couple is not
    // found.
    EXPECT_EQ(CoupleFamilyId(conn(), wife, man), -1);
    // The man does have a family without a wife, but -1 must not find it.
    EXPECT_EQ(CoupleFamilyId(conn(), man, -1), -1);
}

TEST_F(EventRecords, FrequencyLimitOfATypeForAPerson)
{
    const int p = addPerson(QStringLiteral("P")), q = addPerson(QStringLiteral("Q"));
    // The limit is reached when the count is equal to or above it, and the person counts in either
    // role. A limit of 0 or NULL means no limit, so three events still do not reach it.
    struct Case {
        QVariant limit;
        int own;     // events of the type where the person is PERS_ID
        int second;  // ... where the person is PERS_ID2
        bool reached;
    } cases[] = {
        {1, 0, 0, false}, {1, 1, 0, true}, {1, 0, 1, true}, {2, 1, 0, false},
        {0, 3, 0, false}, {QVariant(), 3, 0, false},
    };
    for (const Case& c : cases) {
        exec(QStringLiteral("DELETE FROM PERS_EVEN"));
        exec(QStringLiteral("UPDATE EVEN_TYPE SET ET_COUNT = ? WHERE EVEN_TYPE_ID = 67"), {{{}, c.limit}});
        for (int i = 0; i < c.own; ++i)
            event(67, p);
        // Here q is the event's first person and p the second, so these events count for p through
        // PERS_ID2 alone.
        for (int i = 0; i < c.second; ++i)
            event(67, q, {}, p);
        EXPECT_EQ(EventLimitReached(conn(), 67, p), c.reached) << c.limit.toString().toStdString() << c.own << c.second;
    }
}
