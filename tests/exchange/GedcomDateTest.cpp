/*
 * Checks how one DATE value turns into a row of numbers and a display text. The first test runs
 * parseGedcomDate over a table of values, each with its format and Julian setting, and compares
 * ten columns and the text. The second looks only at the flag that tells whether a value was kept
 * as its text, and the third calls the day, month and year readers on single words. The cases
 * share no state, so rows can be added in any order.
 */
#include "exchange/import/GedcomDate.h"

#include <gtest/gtest.h>

namespace kl::test {

namespace {

// One row of the table: the input, two display settings and the expected result. In n, -1 stands
// for a part that is not known: "BET 1850 AND 5 JUN 1860" has -1, -1, 1850 for its first date and
// 5, 6, 1860 for its second.
struct DateCase {
    const char* value;
    // Changes the text and not the numbers: 12 MAR 1850 reads 12.03.1850 with 0, 1850-03-12 with 4
    // and 03/12/1850 with 8.
    int format;
    // Decides how a full Julian date is shown. 1 JAN 1700 is 11 January in the Gregorian calendar,
    // so 0 gives 11(01).01.1700, 1 gives 01(11).01.1700 and 2 gives 01.01.1700 JC; the row holds
    // 1, 1, 1700 each time.
    int julian;
    // STYLE_ID TYPE_ID TYPE_D1 D1 M1 Y1 TYPE_D2 D2 M2 Y2
    int n[10];
    const char* text;
};

// TYPE_ID is 1 for a single date, 2 for BET and 3 for FROM or TO; a lone TO fills only the second
// half. TYPE_D1 is 1 for a plain date, then 2 ABT, 3 BEF, 4 AFT, 5 EST, 6 CAL. A value kept as
// text loses its day, month and year but not its leading qualifier: "ABT 1066 OR 1094" still has 2
// there.
const DateCase kDates[] = {
    {"12 MAR 1850", 0, 0, {0, 1, 1, 12, 3, 1850, -1, -1, -1, -1}, "12.03.1850"},
    {"12 марта 1850", 0, 0, {0, 1, 1, 12, 3, 1850, -1, -1, -1, -1}, "12.03.1850"},
    {"12 MAR 1850", 4, 0, {0, 1, 1, 12, 3, 1850, -1, -1, -1, -1}, "1850-03-12"},
    {"12 MAR 1850", 8, 0, {0, 1, 1, 12, 3, 1850, -1, -1, -1, -1}, "03/12/1850"},
    {"mar 1850", 0, 0, {0, 1, 1, -1, 3, 1850, -1, -1, -1, -1}, "?.03.1850"},
    // Blanks around and between the words, and words in any case.
    {"  12\tmAr   1850 ", 0, 0, {0, 1, 1, 12, 3, 1850, -1, -1, -1, -1}, "12.03.1850"},
    {"abt 12 Jan 1800", 4, 0, {0, 1, 2, 12, 1, 1800, -1, -1, -1, -1}, "about 1800-01-12"},
    {"bet 1 jan 1800 and 2 feb 1801", 0, 0, {0, 2, 1, 1, 1, 1800, 1, 2, 2, 1801}, "Between 01.01.1800 and 02.02.1801"},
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
    // A word that is not read keeps the whole value as its text: no part
    // alone would say what the file says.
    {"32 JAN 1850", 0, 0, {0, 1, 1, -1, -1, -1, -1, -1, -1, -1}, "32 JAN 1850"},
    {"1 13 1850", 0, 0, {0, 1, 1, -1, -1, -1, -1, -1, -1, -1}, "1 13 1850"},
    {"12 MAR 1850 extra", 0, 0, {0, 1, 1, -1, -1, -1, -1, -1, -1, -1}, "12 MAR 1850 extra"},
    {"1076 OR 1088", 0, 0, {0, 1, 1, -1, -1, -1, -1, -1, -1, -1}, "1076 OR 1088"},
    {"ABT 1066 OR 1094", 0, 0, {0, 1, 2, -1, -1, -1, -1, -1, -1, -1}, "ABT 1066 OR 1094"},
    {"ON BEF 969", 0, 0, {0, 1, 1, -1, -1, -1, -1, -1, -1, -1}, "ON BEF 969"},
    {"1–3 JULY 1035", 0, 0, {0, 1, 1, -1, -1, -1, -1, -1, -1, -1}, "1–3 JULY 1035"},
    {"7 FEB 1425-1426", 0, 0, {0, 1, 1, -1, -1, -1, -1, -1, -1, -1}, "7 FEB 1425-1426"},
    {"BET 1850 AND 1860 OR 1870", 0, 0, {0, 2, 1, -1, -1, -1, 1, -1, -1, -1}, "BET 1850 AND 1860 OR 1870"},
    {"@#DFRENCH R@ 2 PLUV 1", 0, 0, {0, 1, 1, -1, -1, -1, -1, -1, -1, -1}, "@#DFRENCH R@ 2 PLUV 1"},
    {"@#DJULIAN@ 5 MAR 1700 OR 1701", 0, 0, {1, 1, 1, -1, -1, -1, -1, -1, -1, -1}, "@#DJULIAN@ 5 MAR 1700 OR 1701"},
    // Dual years: the later (New Style) year is the date's, the text writes
    // the year as the file does.
    {"21 JAN 1652/53", 0, 0, {0, 1, 1, 21, 1, 1653, -1, -1, -1, -1}, "21.01.1652/53"},
    {"JAN 1740/41", 0, 0, {0, 1, 1, -1, 1, 1741, -1, -1, -1, -1}, "?.01.1740/41"},
    {"1741/42", 0, 0, {0, 1, 1, -1, -1, 1742, -1, -1, -1, -1}, "1741/42"},
    {"1699/00", 0, 0, {0, 1, 1, -1, -1, 1700, -1, -1, -1, -1}, "1699/00"},
    {"ABT 10 FEB 1720/1", 4, 0, {0, 1, 2, 10, 2, 1721, -1, -1, -1, -1}, "about 1720/1-02-10"},
    {"BET JAN 1652/53 AND 1660", 0, 0, {0, 2, 1, -1, 1, 1653, 1, -1, -1, 1660}, "Between ?.01.1652/53 and 1660"},
    {"@#DJULIAN@ 21 JAN 1652/53", 0, 2, {1, 1, 1, 21, 1, 1653, -1, -1, -1, -1}, "21.01.1652/53 JC"},
    {"1652/54", 0, 0, {0, 1, 1, -1, -1, -1, -1, -1, -1, -1}, "1652/54"},
    {"(весна 1900)", 0, 0, {0, 1, 1, -1, -1, -1, -1, -1, -1, -1}, "весна 1900"},
    {"12345", 0, 0, {0, 1, 1, -1, -1, -1, -1, -1, -1, -1}, "12345"},
    {"BET 1850", 0, 0, {0, 2, 1, -1, -1, -1, 1, -1, -1, -1}, "BET 1850"},
    {"   ", 0, 0, {0, 1, 1, -1, -1, -1, -1, -1, -1, -1}, ""},
    // An interpreted date: its date, and the phrase after it in the text.
    {"INT 5 JAN 1901 (as the census gives it)", 0, 0, {0, 1, 1, 5, 1, 1901, -1, -1, -1, -1}, "05.01.1901 (as the census gives it)"},
    {"int 1652/53 (Candlemas)", 0, 0, {0, 1, 1, -1, -1, 1653, -1, -1, -1, -1}, "1652/53 (Candlemas)"},
    {"INT 32 JAN 1901 (no such day)", 0, 0, {0, 1, 1, -1, -1, -1, -1, -1, -1, -1}, "INT 32 JAN 1901 (no such day)"},
    {"INT 1901", 0, 0, {0, 1, 1, -1, -1, -1, -1, -1, -1, -1}, "INT 1901"},
};

} // namespace

TEST(GedcomDate, ValuesGiveTheirRowAndText)
{
    // The default words supply the "about", "Between" and "From" that the expected texts contain,
    // so a changed default shows up here.
    const DateWords words;
    for (const DateCase& c : kDates) {
        const TDateStruct d = gedcom::parseGedcomDate(QString::fromUtf8(c.value), c.format, c.julian, words);
        // Must keep the order of DateCase::n, since the two are compared by index.
        const int got[10] = {d.STYLE_ID, d.TYPE_ID, d.TYPE_D1, d.D1, d.M1, d.Y1, d.TYPE_D2, d.D2, d.M2, d.Y2};
        // EXPECT does not stop the test, so one run reports every column that differs; column 5,
        // for example, is Y1.
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(got[i], c.n[i]) << c.value << " column " << i;
        EXPECT_EQ(d.DATE_STR.toStdString(), std::string(c.text)) << c.value;
    }
}

// The values kept as their text are told apart from phrases the file wrote
// as phrases and from dates read whole: the import lists them.
TEST(GedcomDate, ValuesKeptAsTextAreTold)
{
    const DateWords words;
    // A phrase in parentheses and an empty value are not reported, while INT without its phrase
    // is.
    const std::pair<const char*, bool> cases[] = {
        {"1076 OR 1088", true}, {"ON BEF 969", true}, {"32 JAN 1850", true}, {"BET 1850", true},
        {"@#DFRENCH R@ 2 PLUV 1", true}, {"(spring 1900)", false}, {"21 JAN 1652/53", false}, {"ABT 1850", false},
        {"BET 1850 AND 1860", false}, {"", false}, {"INT 1901", true}, {"INT 5 JAN 1901 (census)", false},
    };
    for (const auto& [value, kept] : cases) {
        // Starts as the opposite of the expected answer, so a parser that never writes the flag
        // fails the case in both directions.
        bool told = !kept;
        gedcom::parseGedcomDate(QString::fromUtf8(value), 0, 0, words, &told);
        EXPECT_EQ(told, kept) << value;
    }
}

// Each reader takes a whole word or answers -1; it does not read a valid beginning and drop the
// rest.
TEST(GedcomDate, WordsAreReadStrictly)
{
    // Zero comes back as 0, distinct from the -1 of a refused word.
    EXPECT_EQ(gedcom::ParseGedcomDay(QStringLiteral("0")), 0);
    EXPECT_EQ(gedcom::ParseGedcomDay(QStringLiteral("123")), -1);
    EXPECT_EQ(gedcom::ParseGedcomDay(QStringLiteral("1a")), -1);
    // This short form is refused, while the full word below is read even in capitals.
    EXPECT_EQ(gedcom::ParseGedcomMonth(QStringLiteral("дек")), -1);
    EXPECT_EQ(gedcom::ParseGedcomMonth(QStringLiteral("ДЕКАБРЯ")), 12);
    // Five digits are too many for a year, which is why "12345" stays text in the table above.
    EXPECT_EQ(gedcom::ParseGedcomYear(QStringLiteral("12345")), -1);
    // A leading zero is dropped and the number is still read as decimal.
    EXPECT_EQ(gedcom::ParseGedcomYear(QStringLiteral("0850")), 850);
}

} // namespace kl::test
