/*
 * Checks the ordering of dated event lines and the wording of a person's age at an event. The
 * first tests build lines with a helper, then either sort a PersChroneList and read back the event
 * ids, or compare two lines directly. The age tests fill a DateCache in their fixture and refer to
 * its dates by id, so each expected text depends on the entries added in SetUp.
 */
#include "common/dates/DateCache.h"
#include "common/dates/PersChrone.h"

#include <gtest/gtest.h>

using namespace kl;

namespace {

// Leaving out the second date sets its parts to -1, the mark for unknown, which suits single
// dates.
TPersChrone line(int evenId, int dateId, int kind, int d1, int m1, int y1, int d2 = -1, int m2 = -1, int y2 = -1)
{
    TPersChrone l;
    l.PERS_EVEN_ID = evenId;
    l.DATE_ID = dateId;
    l.TYPE_ID = kind;
    l.D1 = d1;
    l.M1 = m1;
    l.Y1 = y1;
    l.D2 = d2;
    l.M2 = m2;
    l.Y2 = y2;
    return l;
}

std::vector<int> order(const PersChroneList& list)
{
    std::vector<int> ids;
    for (const auto& l : list.lines())
        ids.push_back(l.PERS_EVEN_ID);
    return ids;
}

TEST(ComparePersChrone, UndatedFirstRangesByTheirStartTiesKeepTheirOrder)
{
    PersChroneList list;
    list.add(line(1, 11, 1, -1, -1, 1850));            // about 1850
    list.add(line(2, 0, 0, 0, 0, 0));                  // no date
    list.add(line(3, 12, 2, -1, -1, 1849, -1, -1, 1852)); // between 1849 and 1852
    list.add(line(4, 13, 1, 12, 5, 1900));
    list.add(line(5, 0, 0, 0, 0, 0));                  // no date
    list.add(line(6, 14, 1, 12, 5, 1900));             // same day as line 4
    list.add(line(7, 15, 1, 1, 1, 1800));
    list.add(line(8, 16, 3, -1, -1, 1900, -1, -1, 1910)); // period starting with line 4's year
    // An event id already in the list is refused even with a different date, so 7 appears once in
    // the expected order.
    EXPECT_FALSE(list.add(line(7, 99, 1, 1, 1, 1700)));
    list.sort();
    EXPECT_EQ(order(list), (std::vector<int>{2, 5, 7, 3, 1, 8, 4, 6}));
}

TEST(ComparePersChrone, Rules)
{
    const TPersChrone undated = line(1, 0, 0, 0, 0, 0);
    const TPersChrone y1850 = line(2, 1, 1, -1, -1, 1850);
    const TPersChrone range = line(3, 1, 2, -1, -1, 1850, -1, -1, 1860);
    const TPersChrone julian = [] {
        TPersChrone l = line(4, 1, 1, 25, 12, 1899);
        l.STYLE_ID = 1; // 6 January 1900
        return l;
    }();
    const TPersChrone jan3 = line(5, 1, 1, 3, 1, 1900);
    const TPersChrone badUpper = line(6, 1, 2, -1, -1, 1850, -1, 2, 1860); // 31 February
    const TPersChrone otherKind = line(7, 1, 5, 1, 1, 1000);

    EXPECT_EQ(ComparePersChrone(undated, undated), 0);
    EXPECT_LT(ComparePersChrone(undated, y1850), 0);
    EXPECT_GT(ComparePersChrone(y1850, undated), 0);
    // A single date on the range's start comes after the range.
    EXPECT_GT(ComparePersChrone(y1850, range), 0);
    EXPECT_LT(ComparePersChrone(range, y1850), 0);
    // Without the calendar conversion 25 December 1899 would come before 3 January 1900 and the
    // sign would flip.
    EXPECT_GT(ComparePersChrone(julian, jan3), 0);
    // A range with an impossible bound, or a line of kind 5, gives 0 against a valid date,
    // whatever its years say.
    EXPECT_EQ(ComparePersChrone(badUpper, y1850), 0);
    EXPECT_EQ(ComparePersChrone(otherKind, y1850), 0);
    EXPECT_EQ(ComparePersChrone(range, range), 0);
}

class AgeAtEvent : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The ids are what the table below passes as birth, death and event; changing an entry
        // changes every row that names it.
        add(1, 1, 12, 5, 1900);                  // birth 12 May 1900
        add(2, 1, 1, 6, 1921);                   // event 1 June 1921
        add(3, 1, 1, 1, 1890);                   // before the birth
        add(4, 1, -1, -1, 1920);                 // death in 1920
        add(5, 1, -1, -1, 1900);                 // birth in 1900
        add(6, 1, -1, -1, 1950);                 // event in 1950
        add(7, 2, -1, -1, 1910, -1, -1, 1930);   // event between 1910 and 1930
        add(8, 2, -1, -1, 1890, -1, -1, 1910);   // birth between 1890 and 1910: 16 June 1900
        add(9, 1, -1, -1, -1);                   // no year
        add(10, 0, 1, 1, 1900);                  // kind 0
        add(11, 1, 12, 5, 1900);                 // the birth day itself
        add(12, 2, -1, -1, 1910, -1, 2, 1930);   // upper bound 31 February
        add(13, 1, 5, 6, 1900);                  // 5 June 1900
    }

    void add(int id, int kind, int d1, int m1, int y1, int d2 = -1, int m2 = -1, int y2 = -1)
    {
        // Both halves of the node get the same constant 1 beside their date parts, so the cases
        // differ only in kind and dates.
        cache.upsert(TDateNode{id, 0, kind, 1, d1, m1, y1, 1, d2, m2, y2});
    }

    QString age(int birth, int death, int life, int event)
    {
        return ageAtEventText(cache, birth, death, life, event, QStringLiteral("RU"));
    }

    DateCache cache;
};

TEST_F(AgeAtEvent, Table)
{
    EXPECT_EQ(age(1, 0, 0, 2), QString::fromUtf8("21 год"));
    EXPECT_EQ(ageAtEventText(cache, 1, 0, 0, 2, QStringLiteral("EN")), QStringLiteral("21 years"));
    EXPECT_EQ(age(1, 0, 0, 3), QString());           // before the birth
    EXPECT_EQ(age(1, 0, 0, 11), QString());          // on the birth day
    // A known death cuts off later events, and without one a non-zero life length does: 50 years
    // exceeds 40 but not 60. When a death id is given but its date has no year, the 40-year limit
    // is not applied either.
    EXPECT_EQ(age(1, 4, 0, 2), QString());           // after the death in 1920
    EXPECT_EQ(age(5, 0, 40, 6), QString());          // beyond a life of 40 years
    EXPECT_EQ(age(5, 0, 60, 6), QString::fromUtf8("50 лет"));
    EXPECT_EQ(age(5, 9, 40, 6), QString::fromUtf8("50 лет")); // a death without a year ends nothing
    EXPECT_EQ(age(5, 99, 0, 6), QString());          // a death not in the cache
    // An event range gives an age for each end, from 1 January 1910 (9 years) to 31 December 1930
    // (30 years). With a death in 1920 the second age is left empty, but the dash stays.
    EXPECT_EQ(age(1, 0, 0, 7), QString::fromUtf8("9 лет - 30 лет"));
    EXPECT_EQ(age(1, 4, 0, 7), QString::fromUtf8("9 лет - "));
    EXPECT_EQ(age(8, 0, 0, 6), QString::fromUtf8("49 лет"));
    // Under a month the age falls to days: 12 May to 5 June is 24.
    EXPECT_EQ(age(1, 0, 0, 13), QString::fromUtf8("24 дня"));
    // A missing year, kind 0, an impossible bound, id 0 and an id absent from the cache all end in
    // empty text.
    EXPECT_EQ(age(1, 0, 0, 9), QString());
    EXPECT_EQ(age(1, 0, 0, 10), QString());
    EXPECT_EQ(age(1, 0, 0, 12), QString());
    EXPECT_EQ(age(0, 0, 0, 2), QString());
    EXPECT_EQ(age(1, 0, 0, 0), QString());
    EXPECT_EQ(age(1, 0, 0, 99), QString());
}

} // namespace
