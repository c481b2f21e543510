/*
 * Checks the handling of years written two ways, such as 1652/53, where the later year is the one
 * the date counts by. The tables go from reading a single word, to finding such a year inside a
 * longer date text, to carrying it over when that text is composed again.
 */
#include "common/dates/DualYear.h"

#include <gtest/gtest.h>

namespace kl::test {

TEST(DualYear, TheLaterYearOfAWordIsTheDates)
{
    // The short second part replaces the last digits of the first, and the result must be the very
    // next year: 1699/00 gives 1700, while 1652/54 gives -1. The first part must have four digits.
    const std::pair<const char*, int> cases[] = {
        {"1652/53", 1653}, {"1652/3", 1653},  {"1652/1653", 1653}, {"1699/00", 1700}, {"1699/1700", 1700},
        {"1709/10", 1710}, {"1652/54", -1},   {"1653/52", -1},     {"1652", -1},      {"1652/", -1},
        {"/53", -1},       {"16a2/53", -1},   {"1652/5a", -1},     {"12345/6", -1},   {"", -1},
    };
    for (const auto& [word, year] : cases)
        EXPECT_EQ(dualYearOf(QString::fromLatin1(word)), year) << word;
}

TEST(DualYear, ATextsDualYearIsFoundForItsYear)
{
    struct Case {
        const char* text;
        int year;
        const char* dual;
    };
    // The year asked for is the later one, so 1652 finds nothing in 1652/53.
    const Case cases[] = {
        {"21.01.1652/53", 1653, "1652/53"},
        {"21/01/1652/53", 1653, "1652/53"},       // slashes of the date format too
        {"?/01/1652/53", 1653, "1652/53"},
        {"1652/53/01/21", 1653, "1652/53"},
        {"01/21/1652/53", 1653, "1652/53"},
        {"Between 1652/53 and 1660/61", 1661, "1660/61"},
        {"31(21).01.1653(1652/53)", 1653, "1652/53"},
        {"21/01/1653", 1653, ""},                  // a plain date with slashes
        {"21.01.1652/53", 1652, ""},               // another year
        {"1652/54", 1654, ""},
        {"", 1653, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dualYearIn(QString::fromUtf8(c.text), c.year), QString::fromLatin1(c.dual)) << c.text;
}

TEST(DualYear, ATextMadeAnewKeepsTheDualYear)
{
    struct Case {
        const char* composed;
        const char* old;
        int y1, y2;
        const char* kept;
    };
    // A y2 of -1 means there is no second year. Each year is matched by itself: 1653 becomes
    // 1652/53 again, while 1670 stays as composed.
    const Case cases[] = {
        {"1653-01-21", "21.01.1652/53", 1653, -1, "1652/53-01-21"},
        {"21/01/1653", "21.01.1652/53", 1653, -1, "21/01/1652/53"},
        {"about 01.1653", "?.01.1652/53", 1653, -1, "about 01.1652/53"},
        {"Between 1653 and 1661", "Between 1652/53 and 1660/61", 1653, 1661, "Between 1652/53 and 1660/61"},
        {"Between 1653 and 1670", "Between 1652/53 and 1670", 1653, 1670, "Between 1652/53 and 1670"},
        {"21.01.1653", "21.01.1653", 1653, -1, "21.01.1653"},
        {"21.01.1654", "21.01.1652/53", 1654, -1, "21.01.1654"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keepDualYears(QString::fromUtf8(c.composed), QString::fromUtf8(c.old), c.y1, c.y2), QString::fromUtf8(c.kept))
            << c.composed;
}

} // namespace kl::test
