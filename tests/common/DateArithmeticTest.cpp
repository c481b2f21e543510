/*
 * Table-driven checks of calendar conversion, date bounds, age rules, life spans and age wording.
 * Each table row holds inputs and the expected result, and a loop passes them to one function,
 * tracing the inputs or the expected text so that a failure names its row. The parent-age tables
 * write dates as text, which the typed helper turns into records. Most functions get all they need
 * as arguments; YearsSince also depends on the date clock, so its fixture sets the clock before
 * the test and resets it afterwards.
 */
#include "common/dates/DateArithmetic.h"
#include "common/dates/DateClock.h"
#include "common/dates/TDateStruct.h"

#include <gtest/gtest.h>

using namespace kl;

namespace {

// The offset grows by a day after each Julian-only leap day: 18 February 1700 moves 10 days to 28
// February, while 1 March 1700 moves 11 days to 12 March. Rows outside the converted span, such as
// 4 October 1582 or 1 March 2300, come back unchanged, as do impossible or incomplete dates like
// 31 April or day -1.
TEST(JulianToGregorian, TableOfOffsets)
{
    struct Case {
        DayMonthYear julian;
        DayMonthYear gregorian;
    };
    const Case cases[] = {
        {{4, 10, 1582}, {4, 10, 1582}},   {{5, 10, 1582}, {15, 10, 1582}}, {{18, 2, 1700}, {28, 2, 1700}},
        {{28, 2, 1700}, {10, 3, 1700}},   {{29, 2, 1700}, {29, 2, 1700}},  {{1, 3, 1700}, {12, 3, 1700}},
        {{25, 12, 1899}, {6, 1, 1900}},   {{1, 1, 1900}, {13, 1, 1900}},   {{29, 2, 1900}, {29, 2, 1900}},
        {{28, 2, 2100}, {13, 3, 2100}},   {{1, 3, 2100}, {15, 3, 2100}},   {{28, 2, 2300}, {15, 3, 2300}},
        {{1, 3, 2300}, {1, 3, 2300}},     {{1, 3, 1500}, {1, 3, 1500}},    {{-1, 5, 1900}, {-1, 5, 1900}},
        {{31, 4, 1900}, {31, 4, 1900}},   {{1, 1, 0}, {1, 1, 0}},          {{1, 1, 10000}, {1, 1, 10000}},
    };
    for (const Case& c : cases) {
        // Every row fails at the same source line, so the trace is what tells which date went
        // wrong.
        SCOPED_TRACE(testing::Message() << c.julian.day << "." << c.julian.month << "." << c.julian.year);
        EXPECT_EQ(JulianToGregorian(c.julian.day, c.julian.month, c.julian.year), c.gregorian);
    }
}

// Unknown parts are filled towards the requested bound: a missing day and month become 1 January
// for the lower bound and 31 December for the upper, and a missing year becomes 1600 or 2099. The
// upper day is 31 whatever the month, so callers can receive 31 February. Style 1 converts a
// complete date from the Julian calendar, but 31 December 1899 filled in from a month alone stays
// as it is. Styles 2 and -1 yield no value.
TEST(NormalizeDateParts, BoundsOfPartialDates)
{
    struct Case {
        bool upper;
        int style, d, m, y;
        std::optional<DayMonthYear> expected;
    };
    const Case cases[] = {
        {false, 0, -1, -1, 1850, DayMonthYear{1, 1, 1850}},
        {true, 0, -1, -1, 1850, DayMonthYear{31, 12, 1850}},
        {false, 0, -1, -1, -1, DayMonthYear{1, 1, 1600}},
        {true, 0, -1, -1, -1, DayMonthYear{31, 12, 2099}},
        {true, 0, 0, 2, 1850, DayMonthYear{31, 2, 1850}},
        {false, 1, 25, 12, 1899, DayMonthYear{6, 1, 1900}},
        {true, 1, -1, 12, 1899, DayMonthYear{31, 12, 1899}},
        // A year before the era has its sign; -1 alone is an unknown year.
        {false, 0, -1, -1, -560, DayMonthYear{1, 1, -560}},
        {true, 0, -1, 3, -44, DayMonthYear{31, 3, -44}},
        {false, 2, 1, 1, 1900, std::nullopt},
        {false, -1, 1, 1, 1900, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.upper << " " << c.style << " " << c.d << "." << c.m << "." << c.y);
        EXPECT_EQ(NormalizeDateParts(c.upper, c.style, c.d, c.m, c.y), c.expected);
    }
}

// A record as a field holds it: typed text, or "1850~1860" for a stored
// range between two years (typed text cannot express one).
TDateStruct typed(const char* text)
{
    TDateStruct r;
    r.DATE_ID = -1;
    const QString t = QString::fromUtf8(text);
    if (t.contains(QLatin1Char('~'))) {
        r.TYPE_ID = 2;
        r.TYPE_D1 = r.TYPE_D2 = 1;
        // Only the years of a range are known here, so day and month on both sides are -1. For
        // "1850~1860" the two sections then give Y1 = 1850 and Y2 = 1860.
        r.D1 = r.M1 = r.D2 = r.M2 = -1;
        r.Y1 = t.section(QLatin1Char('~'), 0, 0).toInt();
        r.Y2 = t.section(QLatin1Char('~'), 1, 1).toInt();
        r.DATE_STR = t;
        return r;
    }
    // Plain text is stored unparsed, so these rows also exercise the reading of the text by the
    // function under test.
    r.TypedText = t;
    return r;
}

// The window runs from the parent's date plus minAge to the same date plus maxAge, and a bare year
// counts from 1 January. Parent "1900" with ages 10 to 120 gives 1 January 1910 to 1 January 2020,
// so child "2020" passes and 2 January 2020 fails. Adding years to 29 February lands on 28
// February when the target year is not a leap year. Empty or impossible dates pass, because there
// is nothing to judge.
TEST(CheckParentAge, AgeWindows)
{
    struct Case {
        const char* parent;
        const char* child;
        int minAge, maxAge;
        bool expected;
    };
    const Case cases[] = {
        {"1900", "05.05.1905", 10, 120, false},
        {"1900", "1910", 10, 120, true},
        {"1900", "2020", 10, 120, true},
        {"1900", "02.01.2020", 10, 120, false},
        {"1850~1860", "1855", 10, 120, false},
        {"1850~1860", "1870", 10, 120, true},
        {"1850~1860", "1850~1855", 10, 120, false},
        {"1850~1860", "1850~1870", 10, 120, true},
        // a typed "1850-1860" is a period, which the check does not judge
        {"1850-1860", "1855", 10, 120, true},
        // a qualified year is read and judged by its year
        {"около 1850", "1855", 10, 120, false},
        {"около 1850", "1865", 10, 120, true},
        {"", "1855", 10, 120, true},
        {"1900", "", 10, 120, true},
        {"31.04.1900", "1905", 10, 120, true},
        {"1900", "45.13.1905", 10, 120, true},
        // a window past year 9999 cannot be judged: the check passes
        {"9950", "9960", 10, 120, true},
        {"9950", "9955", 10, 120, true},
        {"29.02.1904", "28.02.1914", 10, 120, true},
        {"29.02.1904", "27.02.1914", 10, 120, false},
        // dates of the two calendars compare by the day they name:
        // Julian 25 December 1909 is Gregorian 7 January 1910
        {"05.01.1900", "25.12.1909 JC", 10, 120, true},
        {"05.01.1900 JC", "10.01.1910", 10, 120, false},
        // Julian 29 February 1900 (Gregorian 13 March) is a date to judge
        {"29.02.1900 JC", "12.03.1910", 10, 120, false},
        {"29.02.1900 JC", "13.03.1910", 10, 120, true},
        // the window follows the ages given: both ends count as inside
        {"1900", "1915", 16, 120, false},
        {"1900", "1916", 16, 120, true},
        {"1900", "1950", 10, 50, true},
        {"1900", "1951", 10, 50, false},
        {"15.06.1900", "14.06.1918", 18, 60, false},
        {"15.06.1900", "15.06.1918", 18, 60, true},
        {"15.06.1900", "15.06.1960", 18, 60, true},
        {"15.06.1900", "16.06.1960", 18, 60, false},
        {"15.06.1900", "15.06.1930", 30, 30, true},
        {"15.06.1900", "16.06.1930", 30, 30, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.parent << " / " << c.child << " [" << c.minAge << ", " << c.maxAge
                                        << "]");
        // Starting from false keeps a throwing call from leaving the value of an earlier row, and
        // EXPECT_NO_THROW lets the remaining rows still run.
        bool result = false;
        EXPECT_NO_THROW(result = checkParentAge(typed(c.parent), typed(c.child), c.minAge, c.maxAge, 0));
        EXPECT_EQ(result, c.expected);
    }
}

TEST(CheckParentAge, RangesOnBothSides)
{
    TDateStruct parent;
    parent.DATE_STR = QStringLiteral("x");
    parent.TYPE_ID = 2;
    parent.D1 = parent.M1 = parent.D2 = parent.M2 = -1;
    parent.Y1 = 1860;
    parent.Y2 = 1850; // reversed: the window is from 1860 to 1970
    // Copying the parent gives the child the same range kind and unknown days and months, so only
    // its years need setting.
    TDateStruct child = parent;
    child.Y1 = 1850;
    child.Y2 = 1855;
    EXPECT_FALSE(checkParentAge(parent, child, 10, 120, 0));
    // Moving just the end of the child's range from 1855 to 1870 brings it into the window, which
    // is enough to pass even though the range still starts in 1850.
    child.Y2 = 1870;
    EXPECT_TRUE(checkParentAge(parent, child, 10, 120, 0));
}

// The first date must not be later than the second, and equal days pass. A range on the first side
// counts by its end and one on the second side by its start, with bare years taken as 1 January.
// So "1890~1895" against "1895~1900" compares 1 January 1895 with itself and passes, while an end
// in 1896 fails. Empty or free text passes.
TEST(CheckAdoptiveParentAge, Orders)
{
    struct Case {
        const char* first;
        const char* second;
        bool expected;
    };
    const Case cases[] = {
        {"12.05.1900", "01.05.1900", false},
        {"12.05.1900", "1900", false},
        {"12.05.1900", "", true},
        {"12.05.1900", "12.05.1900", true},
        {"12.05.1900", "1901~1905", true},
        {"12.05.1902", "1901~1905", false},
        {"1890~1895", "01.01.1895", true},
        {"1890~1896", "01.01.1895", false},
        {"1890~1895", "1895~1900", true},
        {"1890~1896", "1895~1900", false},
        {"free text", "1900", true},
        // Julian 12 May 1900 is Gregorian 25 May 1900
        {"20.05.1900", "12.05.1900 JC", true},
        {"12.05.1900 JC", "20.05.1900", false},
        {"12.05.1900 JC", "25.05.1900", true},
        {"29.02.1900 JC", "01.03.1900", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << " / " << c.second);
        EXPECT_EQ(checkAdoptiveParentAge(typed(c.first), typed(c.second), 0), c.expected);
    }
}

// The result is a count with its unit: 1 for years, 2 for months, 3 for days, and 0 when there is
// no span to report. Smaller units are dropped, so 1 January to 15 March gives 2 months. With
// month and day unknown on a side only the years are compared, and swapping the dates gives the
// same count. The value 65535 is what -1 becomes in a quint16.
TEST(CheckLifeSpan, LargestKnownUnit)
{
    struct Case {
        quint16 y1, m1, d1, y2, m2, d2;
        int result;
        quint16 unit;
    };
    const Case cases[] = {
        {1900, 0, 0, 1900, 5, 12, 0, 0},
        {1900, 1, 1, 1900, 3, 15, 2, 2},
        {1900, 3, 1, 1900, 3, 20, 19, 3},
        {1900, 0, 0, 1950, 0, 0, 50, 1},
        {1899, 12, 30, 1950, 12, 30, 51, 1},
        {1950, 12, 30, 1899, 12, 30, 51, 1},
        {1900, 4, 31, 1950, 1, 1, 0, 0},
        {0, 1, 1, 1950, 1, 1, 0, 0},
        {10000, 1, 1, 1950, 1, 1, 0, 0},
        {65535, 65535, 65535, 1950, 1, 1, 0, 0},
        {1900, 65535, 65535, 1950, 65535, 65535, 50, 1},
        {1900, 5, 12, 1900, 5, 12, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.y1 << "-" << c.m1 << "-" << c.d1 << " / " << c.y2 << "-" << c.m2 << "-"
                                        << c.d2);
        // No row expects 9, so a call that returns without writing the unit is caught, including
        // the rows that expect unit 0.
        quint16 unit = 9;
        EXPECT_EQ(CheckLifeSpan(c.y1, c.m1, c.d1, c.y2, c.m2, c.d2, unit), c.result);
        EXPECT_EQ(unit, c.unit);
    }
}

// Spans over years before the era, as a date record holds them (560 BC is
// -560; there is no year 0, and -1 or 0 is unknown).
TEST(LifeSpan, YearsBeforeTheEra)
{
    struct Case {
        int y1;
        quint16 m1, d1;
        int y2;
        quint16 m2, d2;
        int result;
        quint16 unit;
    };
    // With no year 0, crossing the era takes one year off the plain difference: -10 to 10 is 19,
    // not 20. From 1 June of year -2 to 31 May of year 1 is a day short of two years, hence 1.
    const Case cases[] = {
        {-560, 0, 0, -480, 0, 0, 80, 1},
        {-480, 0, 0, -560, 0, 0, 80, 1},
        {-10, 0, 0, 10, 0, 0, 19, 1},     // across the era, no year 0
        {-2, 6, 1, 1, 5, 31, 1, 1},
        {-44, 3, 15, -44, 3, 20, 5, 3},
        {-5, 2, 29, -5, 3, 1, 1, 3},       // 5 BC is a leap year (astronomical -4)
        {-6, 2, 29, -6, 3, 1, 0, 0},       // 6 BC is not: no such day
        {-1, 0, 0, 30, 0, 0, 0, 0},        // unknown year
        {-10000, 0, 0, 30, 0, 0, 0, 0},
        {1900, 0, 0, 1950, 0, 0, 50, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.y1 << "-" << c.m1 << "-" << c.d1 << " / " << c.y2 << "-" << c.m2 << "-" << c.d2);
        quint16 unit = 9;
        EXPECT_EQ(lifeSpan(c.y1, c.m1, c.d1, c.y2, c.m2, c.d2, unit), c.result);
        EXPECT_EQ(unit, c.unit);
    }
}

// Arguments run from days to years, but the text starts with the largest unit. Without the all
// flag only the largest non-zero unit is written, so 3 days and 2 months give just the months;
// with it, zero units are skipped and the rest joined. The "DE" row expects English words, and all
// zeros give empty text.
TEST(AgeText, PluralsAndUnits)
{
    struct Case {
        quint16 days, months, years;
        bool all;
        const char* lang;
        const char* expected;
    };
    const Case cases[] = {
        {0, 0, 21, false, "RU", "21 год"},     {0, 0, 12, false, "RU", "12 лет"},
        {0, 0, 111, false, "RU", "111 год"},   {0, 0, 112, false, "RU", "112 года"},
        {0, 0, 11, false, "UA", "11 років"},   {0, 0, 22, false, "UA", "22 роки"},
        {25, 0, 0, false, "UA", "25 днів"},    {0, 0, 1, false, "UA", "1 рік"},
        {0, 3, 0, false, "UA", "3 місяці"},
        {0, 0, 25, false, "RU", "25 лет"},     {3, 2, 0, false, "RU", "2 месяца"},
        {3, 2, 0, true, "RU", "2 месяца 3 дня"}, {5, 0, 1, true, "RU", "1 год 5 дней"},
        {21, 0, 0, false, "UA", "21 день"},    {1, 0, 0, false, "EN", "1 day"},
        {0, 3, 0, false, "EN", "3 months"},    {0, 1, 0, false, "EN", "1 month"},
        {2, 1, 3, true, "DE", "3 years 1 month 2 days"},
        {0, 0, 0, true, "RU", ""},             {0, 0, 0, false, "EN", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(ageText(c.days, c.months, c.years, c.all, QString::fromLatin1(c.lang)), QString::fromUtf8(c.expected));
    }
}

TEST(DateDifference, EitherOrder)
{
    // One month after 31 January 2000 is clamped to 29 February, and one more day reaches 1 March,
    // hence 1 month and 1 day.
    const QDate a(2000, 1, 31);
    const QDate b(2000, 3, 1);
    for (const auto& [x, y] : {std::pair{a, b}, std::pair{b, a}}) {
        const DateSpan s = dateDifference(x, y);
        EXPECT_EQ(s.years, 0);
        EXPECT_EQ(s.months, 1);
        EXPECT_EQ(s.days, 1);
    }
    const DateSpan s = dateDifference(QDate(1999, 12, 31), QDate(2000, 1, 1));
    EXPECT_EQ(s.years, 0);
    EXPECT_EQ(s.months, 0);
    EXPECT_EQ(s.days, 1);
}

// The clock outlives a single test, so TearDown must reset it or later tests would run with this
// fixed date.
class YearsSinceTest : public ::testing::Test {
protected:
    void SetUp() override { setDateClock(QDateTime(QDate(2024, 6, 15), QTime(12, 0))); }
    void TearDown() override { setDateClock(std::nullopt); }
};

// Full years are counted to 15 June 2024: a date of 15 June 2000 gives 24, the next day only 23. A
// future date counts too, with 1 January 2030 giving 5. Month 13 with day 40 is treated like an
// unknown month and day, leaving the year difference of 124, whereas 31 April gives 0.
TEST_F(YearsSinceTest, CountsToTheFixedToday)
{
    struct Case {
        quint16 y, m, d;
        int expected;
    };
    const Case cases[] = {
        {1900, 0, 0, 124},        {1900, 65535, 65535, 124}, {1900, 4, 31, 0},   {0, 1, 1, 0},
        {65535, 1, 1, 0},         {2030, 1, 1, 5},           {2000, 6, 15, 24},  {2000, 6, 16, 23},
        {1900, 13, 40, 124},      {1904, 2, 29, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.y << "-" << c.m << "-" << c.d);
        EXPECT_EQ(YearsSince(c.y, c.m, c.d), c.expected);
    }
}

} // namespace
