/*
 * Checks the relation filters over the families-by-children list (qryPersAll) and the values that
 * the person list (qryPers) computes from related rows. A filter is driven by shared fields on dm:
 * mode, id, sex, excluded family and family list are set first, then filtering is switched on and
 * the rows are walked. Both lists keep what they read at open, so tests that change tables close
 * and open them again before expecting the change. Other tests cover late-read columns, widely
 * spaced keys, ages read through a date cache, and the birth order of children.
 */
#include "support/FamilyFixture.h"

#include "common/MainState.h"
#include "common/dates/DateCache.h"
#include "database/dates/DateCacheSync.h"
#include "platform/db/Query.h"

namespace kl::test {

namespace {

class RelationFilter : public FamilyFixture {
protected:
    // The rows a filter leaves, as "family:child" in query order.
    QStringList walk(const QString& mode, const QString& who, const QString& sex = {}, int exclude = 0,
                     const QStringList& fams = {})
    {
        // Every filter field is set on each call, so nothing left by an earlier walk can influence
        // this one.
        dm->FilterMode = mode;
        bool isNumber = false;
        // A number such as "9" is taken as a family id; a name such as "X" is looked up among the
        // fixture's persons.
        const int famId = who.toInt(&isNumber);
        dm->FilterID = isNumber ? famId : ids.value(who);
        dm->FilterSex = sex;
        dm->FilterExcludeFamID = exclude;
        dm->FilterFamList = fams;
        QStringList out;
        db::Query* q = dm->qryPersAll;
        q->setFiltered(true);
        // A family without children still has a row, and its empty child name gives an entry such
        // as "12:".
        for (q->first(); !q->eof(); q->next())
            out << QStringLiteral("%1:%2").arg(q->fieldByName(QStringLiteral("FAM_ID")).asInteger())
                       .arg(q->fieldByName(QStringLiteral("C_NAME")).asString());
        // Switched off again so that the query is left unfiltered for whoever uses it next.
        q->setFiltered(false);
        return out;
    }

};

// The unfiltered list, expected wherever a mode or sex does not restrict anything.
const QStringList kAllRows = {QStringLiteral("7:X"),  QStringLiteral("7:S1"), QStringLiteral("8:K8"),
                              QStringLiteral("9:X"),  QStringLiteral("9:S2"), QStringLiteral("10:K10"),
                              QStringLiteral("11:K11"), QStringLiteral("12:"), QStringLiteral("14:")};

} // namespace

TEST_F(RelationFilter, ModesKeepTheirRowsInQueryOrder)
{
    // who names a person or, for the modes that work on one family, gives a family id; walk tells
    // them apart.
    struct Case {
        const char* mode;
        const char* who;
        const char* sex;
        int exclude;
        QStringList fams;
        QStringList expected;
    };
    // Rows stay in query order, so the family list 9, 7 still yields 7 before 9, and "007" does
    // not match family 7 because ids are compared as text. GET_BROTHERSISTER leaves out X, while
    // GET_BROTHERSISTER_FAM keeps X. The childless row "12:" is kept by GET_CHILDS but dropped by
    // GET_FAMCHILDS and GET_NATIVECHILDS_2. Sex N, a mode in lower case and an unknown mode let
    // every row through.
    const Case cases[] = {
        {"GET_PARENTS", "X", "", 0, {}, {QStringLiteral("7:X")}},
        {"GET_ADOPPARENTS", "X", "", 0, {}, {QStringLiteral("9:X")}},
        {"GET_ADOPFATHER", "X", "", 0, {}, {QStringLiteral("9:X")}},
        {"GET_ADOPMOTHER", "X", "", 0, {}, {QStringLiteral("9:X")}},
        {"GET_PARENTSALL", "X", "", 0, {}, {QStringLiteral("7:X"), QStringLiteral("9:X")}},
        {"GET_BROTHERSISTER", "X", "", 0, {QStringLiteral("9"), QStringLiteral("7")},
         {QStringLiteral("7:S1"), QStringLiteral("9:S2")}},
        {"GET_BROTHERSISTER", "X", "", 0, {QStringLiteral("007")}, {}},
        {"GET_BROTHERSISTER_FAM", "7", "", 0, {}, {QStringLiteral("7:X"), QStringLiteral("7:S1")}},
        {"GET_FAMCHILDS", "9", "", 0, {}, {QStringLiteral("9:X"), QStringLiteral("9:S2")}},
        {"GET_FAMCHILDS", "12", "", 0, {}, {}},
        {"GET_ADOPCHILDS", "9", "", 0, {}, {QStringLiteral("9:X")}},
        {"GET_BROTHERSISTER_FATHER", "A", "", 7, {}, {QStringLiteral("8:K8")}},
        {"GET_BROTHERSISTER_FATHER", "C", "", 9, {}, {QStringLiteral("14:")}},
        {"GET_BROTHERSISTER_MOTHER", "B", "", 7, {}, {QStringLiteral("10:K10")}},
        {"GET_CHILDS", "X", "M", 0, {}, {QStringLiteral("11:K11"), QStringLiteral("12:")}},
        {"GET_CHILDS", "X", "F", 0, {}, {}},
        {"GET_CHILDS", "X", "N", 0, {}, kAllRows},
        {"GET_PARTNERS", "B", "F", 0, {}, {QStringLiteral("7:X"), QStringLiteral("7:S1"), QStringLiteral("10:K10")}},
        {"GET_PARTNERS", "X", "N", 0, {}, kAllRows},
        {"GET_NATIVECHILDS_2", "X", "M", 0, {}, {QStringLiteral("11:K11")}},
        {"GET_NATIVECHILDS_2", "X", "N", 0, {}, kAllRows},
        {"get_parents", "X", "", 0, {}, kAllRows},
        {"SOMETHING", "X", "", 0, {}, kAllRows},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.who + " " + c.sex);
        EXPECT_EQ(walk(QString::fromLatin1(c.mode), QString::fromLatin1(c.who), QString::fromLatin1(c.sex), c.exclude,
                       c.fams),
                  c.expected);
    }
}

TEST_F(RelationFilter, PartnerFilterOfTheGeneralQuery)
{
    db::Query* q = dm->qryQuery;
    q->setSql(QStringLiteral("SELECT FAM_ID, PERS1_ID, PERS2_ID FROM FAM ORDER BY FAM_ID"));
    q->open();
    // The general query gets its own SQL here, so the filter has to find its columns in whatever
    // row it is handed.
    q->setFilterFn([this](const db::RowRef& r) { return dm->qryQueryFilterRecord(r); });
    auto families = [&](const QString& sex, int id) {
        dm->FilterSex = sex;
        dm->FilterID = id;
        // Switching off and on makes the filter run again over all rows after FilterSex and
        // FilterID have changed.
        q->setFiltered(false);
        q->setFiltered(true);
        QList<int> out;
        for (q->first(); !q->eof(); q->next())
            out << q->fieldByName(QStringLiteral("FAM_ID")).asInteger();
        return out;
    };
    EXPECT_EQ(families(QStringLiteral("M"), ids[QStringLiteral("X")]), (QList<int>{11, 12}));
    EXPECT_EQ(families(QStringLiteral("F"), ids[QStringLiteral("B")]), (QList<int>{7, 10}));
    // Sex N matches no family here, whereas the GET_PARTNERS mode of the other list lets every row
    // through.
    EXPECT_TRUE(families(QStringLiteral("N"), ids[QStringLiteral("X")]).isEmpty());
}

TEST_F(RelationFilter, ParentNamesComeFromTheFirstFamilyWithoutDisturbingAWalk)
{
    dm->preparePersQuery();
    dm->qryPers->open();
    // Moves the person list to the named person and reads both computed names as "father/mother";
    // a missing parent leaves its side empty.
    auto parentsOf = [this](const QString& who) -> QString {
        EXPECT_TRUE(dm->qryPers->locate(QStringLiteral("PERS_ID"), ids[who]));
        return dm->qryPers->fieldByName(QStringLiteral("FATHER_NAME")).asString() + QLatin1Char('/')
            + dm->qryPers->fieldByName(QStringLiteral("MOTHER_NAME")).asString();
    };
    // A caller walks the children of X while the person list computes names.
    dm->FilterMode = QStringLiteral("GET_CHILDS");
    dm->FilterID = ids[QStringLiteral("X")];
    dm->FilterSex = QStringLiteral("M");
    dm->qryPersAll->setFiltered(true);
    // X has the rows of families 11 and 12 under this filter; one step forward leaves the walk on
    // 12.
    dm->qryPersAll->first();
    dm->qryPersAll->next();
    // X is a child in families 7 and 9, and the names come from 7, the first one.
    EXPECT_EQ(parentsOf(QStringLiteral("X")), QStringLiteral("A/B"));
    EXPECT_EQ(parentsOf(QStringLiteral("K10")), QStringLiteral("H10/B"));
    EXPECT_EQ(parentsOf(QStringLiteral("A")), QStringLiteral("/"));
    // Computing the names looks into the same families list, but must leave its current row alone:
    // still the second row (recNo counts from 0), family 12.
    EXPECT_EQ(dm->qryPersAll->recNo(), 1);
    EXPECT_EQ(dm->qryPersAll->fieldByName(QStringLiteral("FAM_ID")).asInteger(), 12);
    dm->qryPersAll->setFiltered(false);
}

// The person list and the families-by-children list read most columns only
// when first asked for: every value must be what a read of the whole text at
// open gives, and stay so until the lists are opened again.
TEST_F(RelationFilter, ListsReadLaterShowWhatTheirOpenStored)
{
    // Fills a text, a number and a blob for every second person, so late reads meet both stored
    // values and nulls.
    exec(QStringLiteral("UPDATE PERS SET NOTES = 'note ' || PERS_ID, BIRTH_PLACE_ID = 1, IMAGE_FOTO = x'0102' "
                        "WHERE PERS_ID % 2 = 0"));
    exec(QStringLiteral("UPDATE CHILD SET TWINS_ID = 1 WHERE PERS_ID = ?"), {{{}, ids[QStringLiteral("S1")]}});
    dm->preparePersQuery();
    // Compares each value of a list with a second query that runs the list's text on its own.
    // Fields are matched by name.
    auto sameAsWhole = [this](db::Query* q) {
        db::Query whole(&dm->ADOConnection);
        // The families-by-children list as SQLite orders it by birth dates itself.
        whole.setSql(q->sqlText().replace(QStringLiteral("ORDER BY F.FAM_ID, C.CHILD_ID"),
                                          QStringLiteral("ORDER BY F.FAM_ID, DATE_STR2, C.CHILD_ID")));
        whole.open();
        // An ASSERT inside a lambda leaves just the lambda, here before rows that do not exist
        // could be read.
        ASSERT_EQ(q->recordCount(), whole.recordCount());
        // Goes from the last row to the first, so the values are not asked for in the order they
        // were stored.
        for (int r = whole.storedRowCount() - 1; r >= 0; --r)
            for (int c = 0; c < whole.fieldCount(); ++c) {
                const QString& name = whole.fieldDef(c).name;
                SCOPED_TRACE(QString(q->objectName() + QLatin1Char('.') + name + QLatin1Char(' ') + QString::number(r))
                                 .toStdString());
                EXPECT_EQ(q->valueAt(r, q->fieldIndex(name)), whole.valueAt(r, c));
            }
    };
    for (db::Query* q : {dm->qryPers, dm->qryPersAll}) {
        q->close();
        // Opened again so that the list starts from the updated tables.
        q->open();
        sameAsWhole(q);
    }
    auto fatherOf = [this](const QString& who) {
        EXPECT_TRUE(dm->qryPers->locate(QStringLiteral("PERS_ID"), ids[who]));
        return dm->qryPers->fieldByName(QStringLiteral("FATHER_NAME")).asString();
    };
    // Renamed after the open, before any name was read: the lists still show
    // the name they were opened with, as a read of everything at open did.
    for (db::Query* q : {dm->qryPers, dm->qryPersAll})
        q->reopen();
    exec(QStringLiteral("UPDATE PERS SET DISPLAY_NAME = 'A renamed', SEX = 'F' WHERE PERS_ID = ?"),
         {{{}, ids[QStringLiteral("A")]}});
    EXPECT_EQ(fatherOf(QStringLiteral("X")), QStringLiteral("A"));
    ASSERT_TRUE(dm->qryPers->locate(QStringLiteral("PERS_ID"), ids[QStringLiteral("A")]));
    EXPECT_EQ(dm->qryPers->fieldByName(QStringLiteral("DISPLAY_NAME")).asString(), QStringLiteral("A"));
    // The sex changed along with the name, so the check covers a plain column too, not just the
    // name shown for a father.
    EXPECT_EQ(dm->qryPers->fieldByName(QStringLiteral("SEX")).asString(), QStringLiteral("M"));
    // Opened again, they show the change.
    for (db::Query* q : {dm->qryPers, dm->qryPersAll})
        q->reopen();
    EXPECT_EQ(fatherOf(QStringLiteral("X")), QStringLiteral("A renamed"));
    for (db::Query* q : {dm->qryPers, dm->qryPersAll})
        sameAsWhole(q);
    // A filter walked over lazily read columns.
    dm->FilterMode = QStringLiteral("GET_FAMCHILDS");
    dm->FilterID = 7;
    dm->qryPersAll->setFiltered(true);
    QStringList children;
    for (dm->qryPersAll->first(); !dm->qryPersAll->eof(); dm->qryPersAll->next())
        children << dm->qryPersAll->fieldByName(QStringLiteral("C_NAME")).asString() + QLatin1Char('/')
                + dm->qryPersAll->fieldByName(QStringLiteral("TWINS_ID")).asString();
    dm->qryPersAll->setFiltered(false);
    // X has no twins id, which gives an empty right side, while S1 shows the 1 stored above. Both
    // values are read while the filter is on.
    EXPECT_EQ(children, (QStringList{QStringLiteral("X/"), QStringLiteral("S1/1")}));
}

// Keys far apart (a project edited elsewhere, or a damaged one) are found as
// keys that lie close together are.
TEST_F(RelationFilter, KeysFarApartFindTheSameRows)
{
    // Together with the family keys 2000000000 and -4 below, this still fits a 32-bit int, but a
    // table with one slot per key in that range would need about two billion entries.
    const int far = 1500000000;
    exec(QStringLiteral("INSERT INTO PERS (PERS_ID, SEX, DISPLAY_NAME, IS_LIFE) VALUES (?, 'F', 'FAR', 1)"), {{{}, far}});
    // Registered under a name so that walk can resolve "FAR" as it does the fixture's own persons.
    ids[QStringLiteral("FAR")] = far;
    exec(QStringLiteral("INSERT INTO FAM (FAM_ID, PERS1_ID, PERS2_ID, TYPE_ID, IS_RAZVOD) VALUES (2000000000, ?, ?, 1, 0)"),
         {{{}, ids[QStringLiteral("X")]}, {{}, far}});
    exec(QStringLiteral("INSERT INTO FAM (FAM_ID, PERS1_ID, PERS2_ID, TYPE_ID, IS_RAZVOD) VALUES (-4, ?, ?, 1, 0)"),
         {{{}, ids[QStringLiteral("C")]}, {{}, ids[QStringLiteral("D")]}});
    // K8 becomes a child of X and FAR, and FAR a child of C and D, so the distant keys are used
    // both as parents and as children.
    addChild(2000000000, ids[QStringLiteral("K8")]);
    addChild(-4, far);
    // The list was filled before these rows existed, so it has to be opened again.
    dm->qryPersAll->close();
    dm->qryPersAll->open();
    struct Case {
        const char* mode;
        const char* who;
        const char* sex;
        QStringList expected;
    };
    // Family -4 sorts before and 2000000000 after the ordinary ones, so K8 is found in 8 and then
    // in 2000000000. The last two cases make sure that close keys still give their usual rows.
    const Case cases[] = {
        {"GET_FAMCHILDS", "2000000000", "", {QStringLiteral("2000000000:K8")}},
        {"GET_FAMCHILDS", "-4", "", {QStringLiteral("-4:FAR")}},
        {"GET_PARENTS", "FAR", "", {QStringLiteral("-4:FAR")}},
        {"GET_PARENTS", "K8", "", {QStringLiteral("8:K8"), QStringLiteral("2000000000:K8")}},
        {"GET_PARTNERS", "FAR", "F", {QStringLiteral("2000000000:K8")}},
        {"GET_CHILDS", "X", "M", {QStringLiteral("11:K11"), QStringLiteral("12:"), QStringLiteral("2000000000:K8")}},
        {"GET_FAMCHILDS", "9", "", {QStringLiteral("9:X"), QStringLiteral("9:S2")}},
        {"GET_PARENTS", "X", "", {QStringLiteral("7:X")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.who);
        EXPECT_EQ(walk(QString::fromLatin1(c.mode), QString::fromLatin1(c.who), QString::fromLatin1(c.sex)),
                  c.expected);
    }
    dm->preparePersQuery();
    dm->qryPers->open();
    // The same lookup seen from the person list: FAR's parents are found through the family with
    // the negative key.
    ASSERT_TRUE(dm->qryPers->locate(QStringLiteral("PERS_ID"), far));
    EXPECT_EQ(dm->qryPers->fieldByName(QStringLiteral("FATHER_NAME")).asString(), QStringLiteral("C"));
    EXPECT_EQ(dm->qryPers->fieldByName(QStringLiteral("MOTHER_NAME")).asString(), QStringLiteral("D"));
}

// The person list reads the birth dates of a page of living persons at once
// when the first age of the page is asked for: every age must be what dates
// read one by one from the table give, whatever order the rows are read in.
TEST_F(RelationFilter, AgesReadAheadEqualDatesReadOneByOne)
{
    {
        // One transaction for all the inserts, instead of a separate commit for each of them.
        db::Transaction t(dm->ADOConnection);
        // Several pages of persons: living or not, with a date, without one, or
        // with a key the dates table lacks; some share a date.
        int shared = addDate(1900, 2, 3);
        // Of each five persons one has a key without a date row, one the shared date, one no date
        // and two a date of their own. Two of every three are living.
        for (int i = 0; i < 700; ++i) {
            QVariant date;
            if (i % 5 == 1)
                date = 900000 + i;
            else if (i % 5 == 2)
                date = shared;
            else if (i % 5 != 3)
                date = addDate(1800 + i % 200, i % 12 + 1, i % 28 + 1);
            addPerson(QStringLiteral("P%1").arg(i), QStringLiteral("M"), i % 3 != 0, date);
        }
        t.commit();
    }
    // Keeps the shared cache alive while the test works without it and then with its own; the
    // pointer is put back at the end.
    const std::shared_ptr<DateCache> kept = mainState().fDateCache;
    mainState().fDateCache.reset();
    unbindDateCache(dm->ADOConnection);
    dm->preparePersQuery();
    // Reads the age of each stored row, either from last to first or scattered. The list is closed
    // and opened first, so no age computed by an earlier pass is reused.
    auto ages = [this](bool backwards) {
        dm->qryPers->close();
        dm->qryPers->open();
        const int age = dm->qryPers->fieldIndex(QStringLiteral("AGE"));
        const int n = dm->qryPers->storedRowCount();
        QList<QVariant> out(n);
        for (int i = 0; i < n; ++i) {
            // 389 is prime, so i * 389 modulo n reaches each row once as long as n is not a
            // multiple of 389. The result is stored under its row number, which makes passes in
            // different orders comparable.
            const int r = backwards ? n - 1 - i : (i * 389) % n;
            out[r] = dm->qryPers->valueAt(r, age);
        }
        return out;
    };
    // Without a cache every date is read from the table by itself.
    const QList<QVariant> oneByOne = ages(false);
    // The fixture's own persons are in the list as well, so there are more rows than the 700 added
    // here.
    ASSERT_GT(oneByOne.size(), 700);
    // An age needs a living person and a date that exists. Three of five have such a date, 420 of
    // 700, and two thirds of those are living: 280. The other 15 come from the fixture.
    EXPECT_EQ(std::count_if(oneByOne.begin(), oneByOne.end(), [](const QVariant& v) { return !v.isNull(); }), 15 + 280);
    for (const bool backwards : {false, true}) {
        SCOPED_TRACE(backwards ? "backwards" : "scattered");
        // A fresh cache for each order, so the second pass cannot profit from dates loaded in the
        // first.
        auto cache = std::make_shared<DateCache>();
        bindDateCache(dm->ADOConnection, cache);
        EXPECT_EQ(ages(backwards), oneByOne);
        unbindDateCache(dm->ADOConnection);
    }
    mainState().fDateCache = kept;
}

// A family's children come in order of their birth dates, those without one
// first, children born the same day (or with the same partial date) in the
// order they were added; partners' families without children have one row.
TEST_F(RelationFilter, ChildrenComeInBirthOrderTiesInTheOrderAdded)
{
    // T1 and T4 have no date, T3 has just a year, and T5 has a three-digit year.
    const int t1 = addPerson(QStringLiteral("T1"), QStringLiteral("M"), true, {});
    const int t2 = addPerson(QStringLiteral("T2"), QStringLiteral("F"), true, addDate(1960, 5, 1));
    const int t3 = addPerson(QStringLiteral("T3"), QStringLiteral("F"), true, addDate(1800, -1, -1));
    const int t4 = addPerson(QStringLiteral("T4"), QStringLiteral("F"), true, {});
    const int t5 = addPerson(QStringLiteral("T5"), QStringLiteral("M"), true, addDate(812, 1, 2));
    for (int child : {t1, t2, t3, t4, t5})
        addChild(8, child);
    dm->qryPersAll->close();
    dm->qryPersAll->open();
    // Undated T1 and T4 come first in the order they were added, then T3 (1800), K8 and T2 (1960).
    // T5, born in 812, is expected last, which is how dates compare as text: "8" sorts after "1".
    EXPECT_EQ(walk(QStringLiteral("GET_FAMCHILDS"), QStringLiteral("8")),
              (QStringList{QStringLiteral("8:T1"), QStringLiteral("8:T4"), QStringLiteral("8:T3"), QStringLiteral("8:K8"),
                           QStringLiteral("8:T2"), QStringLiteral("8:T5")}));
    // Reads the stored rows directly, without a filter, to show that the order is that of the list
    // itself. Family 8 now has six rows and the other families are as before.
    QStringList all;
    for (int r = 0; r < dm->qryPersAll->storedRowCount(); ++r)
        all << dm->qryPersAll->valueAt(r, dm->qryPersAll->fieldIndex(QStringLiteral("FAM_ID"))).toString() + QLatin1Char(':')
                + dm->qryPersAll->valueAt(r, dm->qryPersAll->fieldIndex(QStringLiteral("C_NAME"))).toString();
    EXPECT_EQ(all, (QStringList{QStringLiteral("7:X"), QStringLiteral("7:S1"), QStringLiteral("8:T1"),
                                QStringLiteral("8:T4"), QStringLiteral("8:T3"), QStringLiteral("8:K8"),
                                QStringLiteral("8:T2"), QStringLiteral("8:T5"), QStringLiteral("9:X"),
                                QStringLiteral("9:S2"), QStringLiteral("10:K10"), QStringLiteral("11:K11"),
                                QStringLiteral("12:"), QStringLiteral("14:")}));
}

TEST_F(RelationFilter, MapsFollowAReopen)
{
    // Asks for family 12 while it is still childless, so anything the filter remembered about it
    // would be out of date after the insert.
    EXPECT_EQ(walk(QStringLiteral("GET_FAMCHILDS"), QStringLiteral("12")), QStringList{});
    addChild(12, ids[QStringLiteral("K8")]);
    dm->qryPersAll->close();
    dm->qryPersAll->open();
    // After the reopen the new child must be found, which means that the lookups behind the filter
    // are rebuilt with the list.
    EXPECT_EQ(walk(QStringLiteral("GET_FAMCHILDS"), QStringLiteral("12")), QStringList{QStringLiteral("12:K8")});
}

} // namespace kl::test
