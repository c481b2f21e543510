#include "exchange/import/GedcomDate.h"

#include <gtest/gtest.h>

namespace kl::test {

namespace {

struct DateCase {
    const char* value;
    int format;
    int julian;
    // STYLE_ID TYPE_ID TYPE_D1 D1 M1 Y1 TYPE_D2 D2 M2 Y2
    int n[10];
    const char* text;
};

const DateCase kDates[] = {
    {"12 MAR 1850", 0, 0, {0, 1, 1, 12, 3, 1850, -1, -1, -1, -1}, "12.03.1850"},
    {"12 марта 1850", 0, 0, {0, 1, 1, 12, 3, 1850, -1, -1, -1, -1}, "12.03.1850"},
    {"12 MAR 1850", 4, 0, {0, 1, 1, 12, 3, 1850, -1, -1, -1, -1}, "1850-03-12"},
    {"12 MAR 1850", 8, 0, {0, 1, 1, 12, 3, 1850, -1, -1, -1, -1}, "03/12/1850"},
    {"mar 1850", 0, 0, {0, 1, 1, -1, 3, 1850, -1, -1, -1, -1}, "?.03.1850"},
    {"1850", 0, 0, {0, 1, 1, -1, -1, 1850, -1, -1, -1, -1}, "1850"},
    {"@#DJULIAN@ 1 JAN 1700", 0, 0, {1, 1, 1, 1, 1, 1700, -1, -1, -1, -1}, "11(01).01.1700"},
    {"@#DJULIAN@ 1 JAN 1700", 0, 1, {1, 1, 1, 1, 1, 1700, -1, -1, -1, -1}, "01(11).01.1700"},
    {"@#DJULIAN@ 1 JAN 1700", 0, 2, {1, 1, 1, 1, 1, 1700, -1, -1, -1, -1}, "01.01.1700 JC"},
    {"BEF @#DJULIAN@ 1700", 0, 0, {1, 1, 3, -1, -1, 1700, -1, -1, -1, -1}, "before 1700"},
    {"BET @#DJULIAN@ 1850 AND @#DJULIAN@ 1860", 0, 0, {1, 2, 1, -1, -1, 1850, 1, -1, -1, 1860}, "Between 1850 and 1860"},
    {"@#DGREGORIAN@ 5 JUN 1860", 0, 0, {0, 1, 1, 5, 6, 1860, -1, -1, -1, -1}, "05.06.1860"},
    {"BET 1850 AND 5 JUN 1860", 0, 0, {0, 2, 1, -1, -1, 1850, 1, 5, 6, 1860}, "Between 1850 and 05.06.1860"},
    {"FROM 1850 TO 1860", 0, 0, {0, 3, 1, -1, -1, 1850, 1, -1, -1, 1860}, "From 1850 to 1860"},
    {"FROM 1850", 0, 0, {0, 3, 1, -1, -1, 1850, -1, -1, -1, -1}, "From 1850"},
    {"TO 1860", 0, 0, {0, 3, -1, -1, -1, -1, 1, -1, -1, 1860}, "to 1860"},
    {"ABT 1850", 0, 0, {0, 1, 2, -1, -1, 1850, -1, -1, -1, -1}, "about 1850"},
    {"CAL 1850", 0, 0, {0, 1, 6, -1, -1, 1850, -1, -1, -1, -1}, "calculated 1850"},
    {"EST 1850", 0, 0, {0, 1, 5, -1, -1, 1850, -1, -1, -1, -1}, "probably 1850"},
    // Qualifiers written as abbreviations with their full stop.
    {"ABT. 1956", 0, 0, {0, 1, 2, -1, -1, 1956, -1, -1, -1, -1}, "about 1956"},
    {"aft. 1939", 0, 0, {0, 1, 4, -1, -1, 1939, -1, -1, -1, -1}, "after 1939"},
    {"BEF. 3 MAR 1881", 0, 0, {0, 1, 3, 3, 3, 1881, -1, -1, -1, -1}, "before 03.03.1881"},
    {"EST. 1850", 0, 0, {0, 1, 5, -1, -1, 1850, -1, -1, -1, -1}, "probably 1850"},
    {"CAL. 1850", 0, 0, {0, 1, 6, -1, -1, 1850, -1, -1, -1, -1}, "calculated 1850"},
    {"BET. 1850 AND 1860", 0, 0, {0, 2, 1, -1, -1, 1850, 1, -1, -1, 1860}, "Between 1850 and 1860"},
    {".", 0, 0, {0, 1, 1, -1, -1, -1, -1, -1, -1, -1}, "."},
    {"32 JAN 1850", 0, 0, {0, 1, 1, -1, 1, 1850, -1, -1, -1, -1}, "?.01.1850"},
    {"1 13 1850", 0, 0, {0, 1, 1, 1, -1, 1850, -1, -1, -1, -1}, "01.?.1850"},
    {"12 MAR 1850 extra", 0, 0, {0, 1, 1, 12, 3, 1850, -1, -1, -1, -1}, "12.03.1850"},
    {"(весна 1900)", 0, 0, {0, 1, 1, -1, -1, -1, -1, -1, -1, -1}, "весна 1900"},
    {"12345", 0, 0, {0, 1, 1, -1, -1, -1, -1, -1, -1, -1}, "12345"},
    {"BET 1850", 0, 0, {0, 2, 1, -1, -1, -1, 1, -1, -1, -1}, "BET 1850"},
    {"   ", 0, 0, {0, 1, 1, -1, -1, -1, -1, -1, -1, -1}, ""},
};

} // namespace

TEST(GedcomDate, ValuesGiveTheirRowAndText)
{
    const DateWords words;
    for (const DateCase& c : kDates) {
        const TDateStruct d = gedcom::parseGedcomDate(QString::fromUtf8(c.value), c.format, c.julian, words);
        const int got[10] = {d.STYLE_ID, d.TYPE_ID, d.TYPE_D1, d.D1, d.M1, d.Y1, d.TYPE_D2, d.D2, d.M2, d.Y2};
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(got[i], c.n[i]) << c.value << " column " << i;
        EXPECT_EQ(d.DATE_STR.toStdString(), std::string(c.text)) << c.value;
    }
}

TEST(GedcomDate, WordsAreReadStrictly)
{
    EXPECT_EQ(gedcom::ParseGedcomDay(QStringLiteral("0")), 0);
    EXPECT_EQ(gedcom::ParseGedcomDay(QStringLiteral("123")), -1);
    EXPECT_EQ(gedcom::ParseGedcomDay(QStringLiteral("1a")), -1);
    EXPECT_EQ(gedcom::ParseGedcomMonth(QStringLiteral("дек")), -1);
    EXPECT_EQ(gedcom::ParseGedcomMonth(QStringLiteral("ДЕКАБРЯ")), 12);
    EXPECT_EQ(gedcom::ParseGedcomYear(QStringLiteral("12345")), -1);
    EXPECT_EQ(gedcom::ParseGedcomYear(QStringLiteral("0850")), 850);
}

} // namespace kl::test
