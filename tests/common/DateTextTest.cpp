/*
 * Pins the texts that two composers, dateRecordToText and storedDateText, make of the same date
 * record. The helpers single and twoDates build the records, and a DateWords object supplies the
 * words, so no text depends on the interface language. For Gregorian records both composers must
 * agree in every tried mode. They part on Julian dates, where storedDateText takes an extra mode
 * argument, and on dates known only as typed text.
 */
#include "common/dates/DateText.h"
#include "common/dates/DateWords.h"
#include "common/dates/TDateStruct.h"

#include <gtest/gtest.h>

using namespace kl;

namespace {

// Builds a record of kind 1, a single date. The parameter q is the qualifier: in the cases below 1
// adds no word, 2 gives "about", 3 "before" and 4 "after". A style of 1 makes the date Julian.
TDateStruct single(int q, int d, int m, int y, int style = 0)
{
    TDateStruct r;
    r.STYLE_ID = style;
    r.TYPE_ID = 1;
    r.TYPE_D1 = q;
    r.D1 = d;
    r.M1 = m;
    r.Y1 = y;
    // -1 stands for an unknown part; 0 would not, so the unused second date is filled with -1
    // throughout.
    r.TYPE_D2 = r.D2 = r.M2 = r.Y2 = -1;
    return r;
}

// Kind 2 is a range ("Between ... and ...") and kind 3 a period ("From ... to ..."). Both dates
// stay Gregorian because single is called with its default style.
TDateStruct twoDates(int kind, int q1, int d1, int m1, int y1, int q2, int d2, int m2, int y2)
{
    TDateStruct r = single(q1, d1, m1, y1);
    r.TYPE_ID = kind;
    r.TYPE_D2 = q2;
    r.D2 = d2;
    r.M2 = m2;
    r.Y2 = y2;
    return r;
}

struct TextCase {
    const char* what;
    TDateStruct rec;
    int format;
    int qualifierStyle;
    const char* expected;
};

// Texts that the field shows and the stored texts agree on (Gregorian dates).
TEST(DateText, GregorianTextsInEveryComposer)
{
    const DateWords words;
    // Qualifier style 0 puts the word in parentheses after the date, 1 puts it in front, and 2
    // leaves it out. An unknown day or month prints as "?" when a larger part is known, but a year
    // alone prints bare. That is why format 12 still gives "1900" while format 9 gives an empty
    // text for a full date.
    const TextCase cases[] = {
        {"about, style 0", single(2, 12, 5, 1900), 0, 0, "12.05.1900 (about)"},
        {"about, style 1", single(2, 12, 5, 1900), 0, 1, "about 12.05.1900"},
        {"about, style 2", single(2, 12, 5, 1900), 0, 2, "12.05.1900"},
        {"range, style 0", twoDates(2, 4, -1, -1, 1900, 3, -1, -1, 1910), 0, 0,
         "Between 1900 (after) and 1910 (before)"},
        {"range, style 1", twoDates(2, 4, -1, -1, 1900, 3, -1, -1, 1910), 0, 1, "Between after 1900 and before 1910"},
        {"range, qualifiers 0", twoDates(2, 0, -1, -1, 1900, 0, -1, -1, 1910), 0, 1, "Between 1900 and 1910"},
        {"period", twoDates(3, 1, -1, -1, 1900, 1, -1, -1, 1910), 0, 0, "From 1900 to 1910"},
        {"period, open end", twoDates(3, 1, -1, -1, 1900, 1, -1, -1, -1), 0, 0, "From 1900 to ?"},
        {"format 4", single(1, 3, 3, 1705), 4, 0, "1705-03-03"},
        {"format 7, day unknown", single(1, -1, 5, 1900), 7, 0, "05-?-1900"},
        {"format 2", single(1, 5, 3, 1900), 2, 0, "05/03/1900"},
        {"format 8", single(1, 5, 3, 1900), 8, 0, "03/05/1900"},
        {"format 0, day unknown", single(1, -1, 5, 1900), 0, 0, "?.05.1900"},
        {"short year", single(1, 1, 1, 800), 0, 0, "01.01.800"},
        {"qualifier outside 1..6", single(9, 1, 1, 1900), 0, 0, "01.01.1900"},
        {"format outside 0..8", single(1, 5, 3, 1900), 9, 0, ""},
        {"format outside, year alone", single(1, -1, -1, 1900), 12, 0, "1900"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.what);
        const TDateStruct& r = c.rec;
        const QString expected = QString::fromLatin1(c.expected);
        EXPECT_EQ(dateRecordToText(r, c.format, c.qualifierStyle, words), expected);
        // The mode only matters for Julian dates, so it must leave each of these texts unchanged.
        for (int mode = 0; mode <= 2; ++mode)
            EXPECT_EQ(storedDateText(r, c.format, mode, c.qualifierStyle, words), expected);
    }
    // Kind 0 means there is no date: the parts are filled in here, yet both composers return an
    // empty text.
    TDateStruct none = single(1, 1, 1, 1900);
    none.TYPE_ID = 0;
    EXPECT_EQ(dateRecordToText(none, 0, 0, words), QString());
    EXPECT_EQ(storedDateText(none, 0, 0, 0, words), QString());
}

TEST(DateText, JulianDatesDifferByComposer)
{
    const DateWords words;
    // In 1899 the calendars are 12 days apart, so Julian 25.12.1899 is Gregorian 06.01.1900. Day,
    // month and year all change, which makes each bracket visible. Mode 0 puts the Gregorian part
    // first and the Julian one in brackets, mode 1 the reverse, and mode 2 appends the marker
    // instead.
    const TDateStruct christmas = single(1, 25, 12, 1899, 1);
    EXPECT_EQ(dateRecordToText(christmas, 0, 0, words), QStringLiteral("25.12.1899 JC"));
    EXPECT_EQ(storedDateText(christmas, 0, 0, 0, words), QStringLiteral("06(25).01(12).1900(1899)"));
    EXPECT_EQ(storedDateText(christmas, 0, 1, 0, words), QStringLiteral("25(06).12(01).1899(1900)"));
    EXPECT_EQ(storedDateText(christmas, 0, 2, 0, words), QStringLiteral("25.12.1899 JC"));
    EXPECT_EQ(storedDateText(christmas, 0, 7, 0, words), QStringLiteral("25.12.1899"));
    EXPECT_EQ(storedDateText(christmas, 3, 0, 0, words), QStringLiteral("1900(1899).01(12).06(25)"));

    // A year alone: the field marks it, the stored text does not.
    const TDateStruct year = single(1, -1, -1, 1900, 1);
    EXPECT_EQ(dateRecordToText(year, 0, 0, words), QStringLiteral("1900 JC"));
    for (int mode = 0; mode <= 2; ++mode)
        EXPECT_EQ(storedDateText(year, 0, mode, 0, words), QStringLiteral("1900"));

    // Dates the table does not shift, or cannot convert, get no brackets.
    EXPECT_EQ(storedDateText(single(1, 1, 3, 1500, 1), 0, 0, 0, words), QStringLiteral("01.03.1500"));
    // 29 February 1700 exists only in the Julian calendar, as 1700 is not a Gregorian leap year.
    EXPECT_EQ(storedDateText(single(1, 29, 2, 1700, 1), 0, 1, 0, words), QStringLiteral("29.02.1700"));
    // Without a day there is nothing to shift, so mode 0 adds no brackets, while mode 2 still
    // appends its marker.
    EXPECT_EQ(storedDateText(single(1, -1, 5, 1900, 1), 0, 0, 0, words), QStringLiteral("?.05.1900"));
    EXPECT_EQ(storedDateText(single(1, -1, 5, 1900, 1), 0, 2, 0, words), QStringLiteral("?.05.1900 JC"));
    // The qualifier word follows the marker.
    EXPECT_EQ(dateRecordToText(single(2, 25, 12, 1899, 1), 0, 0, words), QStringLiteral("25.12.1899 JC (about)"));
}

TEST(DateText, FreeTextAndUnknownDates)
{
    const DateWords words;
    // With all three parts unknown, the typed text is what dateRecordToText shows. storedDateText
    // ignores it and gives "?".
    TDateStruct free = single(1, -1, -1, -1);
    free.DATE_STR = QString::fromUtf8("весной 1900 года");
    EXPECT_EQ(dateRecordToText(free, 0, 0, words), free.DATE_STR);
    EXPECT_EQ(storedDateText(free, 0, 0, 0, words), QStringLiteral("?"));
    free.DATE_STR.clear();
    EXPECT_EQ(dateRecordToText(free, 0, 0, words), QStringLiteral("?"));
    // Only a single date's first date shows the free text.
    TDateStruct range = twoDates(2, 1, -1, -1, -1, 1, -1, -1, -1);
    range.DATE_STR = QStringLiteral("typed");
    EXPECT_EQ(dateRecordToText(range, 0, 0, words), QStringLiteral("Between ? and ?"));

    // The arguments are the kind, then day, month and year of both dates. Kind 1 looks at the
    // first date only, so the fives do not count. Kinds 2 and 3 need both dates wholly unknown:
    // the single year 1910 is enough to make the answer false. Kind 0 counts as free text whatever
    // the parts hold.
    EXPECT_TRUE(isFreeTextDate(1, -1, -1, -1, 5, 5, 5));
    EXPECT_FALSE(isFreeTextDate(1, -1, -1, 1900, -1, -1, -1));
    EXPECT_TRUE(isFreeTextDate(2, -1, -1, -1, -1, -1, -1));
    EXPECT_FALSE(isFreeTextDate(3, -1, -1, -1, -1, -1, 1910));
    EXPECT_TRUE(isFreeTextDate(0, 1, 1, 1900, -1, -1, -1));
}

TEST(DateText, WordsComeFromTheCaller)
{
    DateWords ru;
    ru.about = QString::fromUtf8("около");
    ru.between = QString::fromUtf8("Между");
    // The underscore is needed because "and" is an operator token in C++.
    ru.and_ = QString::fromUtf8("и");
    EXPECT_EQ(dateRecordToText(single(2, -1, -1, 1900), 0, 1, ru), QString::fromUtf8("около 1900"));
    // Qualifier 1 adds no word, so only the two replaced range words appear around the years.
    EXPECT_EQ(dateRecordToText(twoDates(2, 1, -1, -1, 1900, 1, -1, -1, 1910), 0, 0, ru),
              QString::fromUtf8("Между 1900 и 1910"));
}

} // namespace
