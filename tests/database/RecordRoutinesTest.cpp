/*
 * Runs record routines against a temporary project database: loading dictionaries, writing a
 * person's events, composing life phrases and battle names, and ordering events. These tests seed
 * rows with SQL, call one routine, then read back the tables or the lists it filled. The
 * date-order and task rules take plain structs and fixed dates, so their results do not depend on
 * the day of the run. The last test needs no project and works on a registered callback instead.
 */
#include "support/DmTestProject.h"

#include "database/PersonEvents.h"
#include "database/datasets/EventOrder.h"
#include "database/datasets/TaskRules.h"
#include "platform/db/Query.h"

namespace kl::test {

namespace {

class RecordRoutines : public DmTestProject {};

// Builds a one-date value (kind 1). A month or day left at -1 is not given, so single(1900) is a
// bare year.
datasets::DateParts single(int y, int m = -1, int d = -1)
{
    datasets::DateParts p;
    p.kind = 1;
    p.y1 = y;
    p.m1 = m;
    p.d1 = d;
    return p;
}

// Builds a from-to value (kind 2). Month and day can be given for the upper bound alone; the lower
// bound keeps the DateParts defaults.
datasets::DateParts range(int y1, int y2, int m2 = -1, int d2 = -1)
{
    datasets::DateParts p;
    p.kind = 2;
    p.y1 = y1;
    p.y2 = y2;
    p.m2 = m2;
    p.d2 = d2;
    return p;
}

} // namespace

TEST_F(RecordRoutines, DictionariesOfASecondProjectReplaceTheFirst)
{
    // Id 77 goes into dictionary type 10, the one edrepFamType shows, so it marks the list as
    // coming from this project.
    exec(QStringLiteral("INSERT INTO DICT_VAL (DICT_TYPE, DICT_ID, DICT_VALUE, SORT_NO) VALUES (22, 1, 'x', 1), "
                        "(0, 1, 'y', 1), (10, 77, 'First project only', 99)"));
    LoadDictionaries();
    EXPECT_GE(dm->edrepFamType.indexOfValue(77), 0);
    // Counted with the extra row 77 included, which is why the second project is expected to have
    // one entry fewer.
    const int famKinds = dm->edrepFamType.count();
    EXPECT_EQ(GetEditRepoDescription(dm->edrepFamType, 77), QStringLiteral("First project only"));
    // An id the list lacks gives an empty text, not an error.
    EXPECT_EQ(GetEditRepoDescription(dm->edrepFamType, 12345), QString());

    // The same dm is pointed at another project file. A load that appended to its lists would
    // still find 77 and would give a larger count.
    TdmMain::connectTo(dm->ADOConnection, makeProject(tempDir->path(), QStringLiteral("ru"), QStringLiteral("p2.kldb")));
    LoadDictionaries();
    EXPECT_EQ(dm->edrepFamType.indexOfValue(77), -1);
    EXPECT_EQ(dm->edrepFamType.count(), famKinds - 1);
    // Entries of one dictionary come in SORT_NO order.
    const auto sorted = conn().scalar(QStringLiteral("SELECT group_concat(DICT_ID) FROM (SELECT DICT_ID FROM DICT_VAL "
                                                     "WHERE DICT_TYPE = 15 ORDER BY SORT_NO)"))
                            .toString();
    // group_concat joins with a comma by default, so joining the shown values the same way
    // compares the ids and their order in one step.
    QStringList shown;
    for (const auto& e : dm->edrepTaskStatus.items())
        shown << e.value.toString();
    EXPECT_EQ(shown.join(QLatin1Char(',')), sorted);
}

TEST_F(RecordRoutines, SetPersEventWritesOnlyChanges)
{
    const int p = addPerson(QStringLiteral("P"));
    const int d1 = addDate(1900), d2 = addDate(1901);
    // The first call has nothing to update, so it adds the event, one history row and one
    // participant: the person in role 1.
    SetPersEvent(67, p, d1, 1);
    EXPECT_EQ(count(QStringLiteral("PERS_EVEN")), 1);
    EXPECT_EQ(count(QStringLiteral("PERS_EVEN_HIST")), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT EVEN_TYPE_MEM_ID || '/' || PERS_ID FROM PERS_EVEN_MEM")).toString(),
              QStringLiteral("1/%1").arg(p));
    // The marker survives only if the next call, with identical arguments, leaves the row
    // unwritten; any update that stamps MODIFY_DATE would replace it.
    exec(QStringLiteral("UPDATE PERS_EVEN SET MODIFY_DATE = 'untouched'"));
    SetPersEvent(67, p, d1, 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT MODIFY_DATE FROM PERS_EVEN")).toString(), QStringLiteral("untouched"));
    // A different date updates the existing row in place: still one event, and no second history
    // row.
    SetPersEvent(67, p, d2, 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT DATE_ID FROM PERS_EVEN")).toInt(), d2);
    EXPECT_EQ(count(QStringLiteral("PERS_EVEN")), 1);
    EXPECT_EQ(count(QStringLiteral("PERS_EVEN_HIST")), 1);

    // A type without a principal role: the event without a participant.
    exec(QStringLiteral("INSERT INTO EVEN_TYPE (EVEN_TYPE_ID, EVEN_TYPE_NAME) VALUES (990, 'No roles')"));
    SetPersEvent(990, p, std::nullopt, std::nullopt);
    EXPECT_EQ(count(QStringLiteral("PERS_EVEN")), 2);
    EXPECT_EQ(count(QStringLiteral("PERS_EVEN_MEM")), 1);
}

TEST_F(RecordRoutines, LifePhrasesAndBattleNames)
{
    const int date = addDate(1900);
    // Fixes the stored display text, so the expected phrases do not depend on how addDate formats
    // a date.
    exec(QStringLiteral("UPDATE DATES SET DATE_STR = '1 May 1900' WHERE DATE_ID = ?"), {{{}, date}});
    exec(QStringLiteral("INSERT INTO PLACE (PARENT_ID, PLACE_TYPE_ID, LONG_NAME) VALUES (1, 1, 'Tver')"));
    const int place = static_cast<int>(conn().lastInsertId());
    EXPECT_EQ(BirthPhrase(2, QStringLiteral("F"), date, place), QStringLiteral("Born 1 May 1900 in Tver"));
    // A date id with no row drops the date and keeps the place. With both ids unknown the whole
    // phrase is empty, without a lone "Born".
    EXPECT_EQ(BirthPhrase(2, QStringLiteral("F"), 99999, place), QStringLiteral("Born in Tver"));
    EXPECT_EQ(BirthPhrase(2, QStringLiteral("F"), 99999, 99999), QString());
    // With 0 as the first argument the verb and the place are left out, but the space before the
    // date stays; callers see it.
    EXPECT_EQ(BirthPhrase(0, QStringLiteral("M"), date, place), QStringLiteral(" 1 May 1900"));
    EXPECT_EQ(BirthPhrase(1, QStringLiteral("N"), date, place), QString());
    // With the last argument true the result is empty even though both date and place exist.
    EXPECT_EQ(DeathPhrase(1, QStringLiteral("M"), date, place, true), QString());
    EXPECT_EQ(DeathPhrase(1, QStringLiteral("M"), date, place, false), QStringLiteral("Died 1 May 1900 in Tver"));

    // 502 lies under 501, while 503 and 504 name each other as parent.
    exec(QStringLiteral("INSERT INTO BATTLE (BATTLE_ID, PARENT_ID, BATTLE_NAME) VALUES (501, 0, 'A'), (502, 501, 'B'), "
                        "(503, 504, 'C'), (504, 503, 'D')"));
    EXPECT_EQ(GetBattleFullName(502), QStringLiteral("A - B"));
    EXPECT_EQ(GetBattleFullName(9999), QString());
    // One parent level is put in front, so the loop between 503 and 504 still gives a finite name.
    EXPECT_EQ(GetBattleFullName(503), QStringLiteral("D - C"));
}

TEST_F(RecordRoutines, EventsComeInLifeOrder)
{
    using datasets::OrderedEvent;
    // Takes the events by value because orderEvents sorts in place, and returns the ids so that
    // orders are easy to compare. A move is a pair of event id and the id it shall follow.
    auto ordered = [](std::vector<OrderedEvent> events, const std::vector<datasets::EvenSortRow>& moves = {}) {
        datasets::orderEvents(events, moves);
        QList<int> ids;
        for (const auto& e : events)
            ids << e.persEvenId;
        return ids;
    };
    // Setting typeD1 does not take the event out of year order: 1850, 1870, 1900 gives 2, 3, 1.
    datasets::DateParts about1870 = single(1870, 3, 3);
    about1870.typeD1 = 2;
    EXPECT_EQ(ordered({{1, single(1900)}, {2, single(1850)}, {3, about1870}}), (QList<int>{2, 3, 1}));
    // A range goes by its start: 1860-1865 precedes 1862 but follows 1855. Both inputs are given
    // in the wrong order, so a sort that did nothing would fail.
    EXPECT_EQ(ordered({{1, single(1862)}, {2, range(1860, 1865)}}), (QList<int>{2, 1}));
    EXPECT_EQ(ordered({{1, range(1860, 1865)}, {2, single(1855)}}), (QList<int>{2, 1}));
    // Equal starts compare as equal although the ranges end in 1861 and 1870.
    EXPECT_EQ(datasets::CompareDateNodes(range(1860, 1861), range(1860, 1870)), 0);
    // An upper bound of 31 April compares as equal with everything.
    EXPECT_EQ(datasets::CompareDateNodes(range(1860, 1861, 4), single(1700)), 0);
    EXPECT_EQ(datasets::CompareDateNodes(std::nullopt, single(1700)), -1);
    // Just the dated tail is checked, since the order of the two undated events among themselves
    // is not the point here.
    const QList<int> undatedFirst = ordered({{1, single(1900)}, {2, std::nullopt}, {3, single(1800)}, {4, std::nullopt}});
    EXPECT_EQ(undatedFirst.mid(2), (QList<int>{3, 1}));

    // Stored moves of undated events.
    const std::vector<OrderedEvent> four = {{10, std::nullopt}, {11, std::nullopt}, {12, std::nullopt}, {13, std::nullopt}};
    // A predecessor of 0 moves the event to the front; any other id places it directly after that
    // event, so 13 after 11 gives 10, 11, 13, 12.
    EXPECT_EQ(ordered(four, {{12, 0}}), (QList<int>{12, 10, 11, 13}));
    EXPECT_EQ(ordered(four, {{10, 13}}), (QList<int>{11, 12, 13, 10}));
    EXPECT_EQ(ordered(four, {{13, 11}}), (QList<int>{10, 11, 13, 12}));
    // A move is ignored if either its event or its predecessor, here 99, is not in the list.
    EXPECT_EQ(ordered(four, {{99, 0}, {10, 99}}), (QList<int>{10, 11, 12, 13}));
}

TEST_F(RecordRoutines, LoadEventOrderReadsThePersonsMoves)
{
    const int p = addPerson(QStringLiteral("P"));
    auto event = [&](QVariant date) {
        exec(QStringLiteral("INSERT INTO PERS_EVEN (EVEN_TYPE_ID, PERS_ID, DATE_ID) VALUES (67, ?, ?)"), {{{}, p}, {{}, date}});
        return static_cast<int>(conn().lastInsertId());
    };
    const int dated = event(addDate(1900));
    const int a = event({});
    const int b = event({});
    // Stores that a follows b, the reverse of the order they were inserted in.
    exec(QStringLiteral("INSERT INTO EVEN_SORT (PERS_ID, EVEN_ID, PREV_EVEN_ID) VALUES (?, ?, ?)"),
         {{{}, p}, {{}, a}, {{}, b}});
    dm->preparePersQuery();
    dm->qryPers->open();
    dm->qryPers->locate(QStringLiteral("PERS_ID"), p);
    // The query takes the person under six parameter names; all are set before it is opened.
    for (const QString& n : {QStringLiteral("PERS_ID"), QStringLiteral("PERS_ID2"), QStringLiteral("PERS_ID3"),
                             QStringLiteral("PERS_ID4"), QStringLiteral("PERS_ID5"), QStringLiteral("PERS_ID6")})
        dm->qryPersEven->setParam(n, p);
    dm->qryPersEven->setParam(QStringLiteral("EVEN_TYPE_MEM_ID"), 3);
    dm->qryPersEven->open();
    dm->LoadEventOrder();
    QList<int> ids;
    for (const auto& e : dm->fEventOrder)
        ids << e.persEvenId;
    // Undated events lead, with b before a because of the stored move, and the dated one closes
    // the list.
    EXPECT_EQ(ids, (QList<int>{b, a, dated}));
}

TEST_F(RecordRoutines, TaskFlagsAndStatusCoupling)
{
    // The week of this Wednesday runs from Monday the 13th to Sunday the 19th; the offsets below
    // are chosen around those edges.
    const QDate wednesday(2024, 5, 15);
    struct Case {
        int status;
        QVariant due;
        int flag;
    };
    // Today gives 0 and tomorrow 1, ahead of the week checks. Days -2 to +4 stay in this week (2),
    // +11 is the Sunday ending next week (3), and -3 and +14 fall outside both (5). No due date
    // gives 4, but status 2 gives 6 even without one. A due date may also arrive as text with a
    // time.
    const Case cases[] = {
        {1, wednesday, 0},
        {1, wednesday.addDays(1), 1},
        {1, wednesday.addDays(-2), 2},
        {1, wednesday.addDays(-1), 2},
        {1, wednesday.addDays(4), 2},
        {1, wednesday.addDays(11), 3},
        {1, wednesday.addDays(14), 5},
        {1, wednesday.addDays(-3), 5},
        {1, QVariant(), 4},
        {2, QVariant(), 6},
        {1, QStringLiteral("2024-05-16 10:00:00"), 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(datasets::taskFlagStatus(c.status, c.due, wednesday), c.flag) << c.due.toString().toStdString();
    // Seen from a Sunday, Monday is both tomorrow and next week; tomorrow wins.
    EXPECT_EQ(datasets::taskFlagStatus(1, QDate(2024, 5, 20), QDate(2024, 5, 19)), 1);

    const QDateTime now(wednesday, QTime(9, 0));
    datasets::TaskEdit t{1, 40, {}};
    // Reaching 100 sets status 2 and stamps the completion time; going back to 50 undoes both.
    datasets::qryTaskCOMPLETEDChange(t, 100, now);
    EXPECT_EQ(t.status, 2);
    EXPECT_EQ(t.dateCompleted.toDateTime(), now);
    datasets::qryTaskCOMPLETEDChange(t, 50, now);
    EXPECT_EQ(t.status, 1);
    EXPECT_TRUE(t.dateCompleted.isNull());
    datasets::TaskEdit done{2, 100, now};
    // Moving a finished task to status 3 lowers 100 to 70, while a partial 40 is kept.
    datasets::qryTaskSTATUSChange(done, 3, now);
    EXPECT_EQ(done.completed, 70);
    datasets::TaskEdit partial{1, 40, {}};
    datasets::qryTaskSTATUSChange(partial, 3, now);
    EXPECT_EQ(partial.completed, 40);
}

} // namespace kl::test

#include "database/datasets/FieldTypeHook.h"

namespace kl::test {

TEST(FieldTypeHook, LeavingDictClearsTheFocusedDictionary)
{
    int cleared = 0;
    edrepMainImageFieldTypesPropertiesEditValueChanged(QStringLiteral("TEXT")); // no dialog open
    // The callback captures a local by reference, so it has to be unregistered before the test
    // returns.
    setEventTypeFieldDictClearer([&] { ++cleared; });
    edrepMainImageFieldTypesPropertiesEditValueChanged(QStringLiteral("TEXT"));
    EXPECT_EQ(cleared, 1);
    // Choosing DICT itself must not clear the dictionary, so the count stays at 1.
    edrepMainImageFieldTypesPropertiesEditValueChanged(QStringLiteral("DICT"));
    EXPECT_EQ(cleared, 1);
    setEventTypeFieldDictClearer(nullptr);
}

} // namespace kl::test
