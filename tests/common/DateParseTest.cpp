#include "common/dates/DateParse.h"
#include "common/dates/DateText.h"
#include "common/dates/DateWords.h"
#include "common/dates/TDateStruct.h"
#include "common/dates/TcxDateEditM.h"
#include "support/TypedDateCases.h"

#include <gtest/gtest.h>

using namespace kl;

namespace {

struct ParseCase {
    int format;
    const char* typed;
    int style, type, q1, d1, m1, y1, q2, y2;
};

// Expected record after parsing; -9 in `type` means "TYPE_ID kept" (it starts at 7 here).
const ParseCase kCases[] = {
    // exact dates in each order and separator
    {0, "12.05.1900", 0, 1, 1, 12, 5, 1900, -1, -1},
    {0, "12 05 1900", 0, 1, 1, 12, 5, 1900, -1, -1},
    {1, "12-05-1900", 0, 1, 1, 12, 5, 1900, -1, -1},
    {2, "12/05/1900", 0, 1, 1, 12, 5, 1900, -1, -1},
    {3, "1900.05.12", 0, 1, 1, 12, 5, 1900, -1, -1},
    {4, "1900-05-12", 0, 1, 1, 12, 5, 1900, -1, -1},
    {5, "1900/05/12", 0, 1, 1, 12, 5, 1900, -1, -1},
    {6, "05.12.1900", 0, 1, 1, 12, 5, 1900, -1, -1},
    {7, "05-12-1900", 0, 1, 1, 12, 5, 1900, -1, -1},
    {8, "05/12/1900", 0, 1, 1, 12, 5, 1900, -1, -1},
    {8, "05 12 1900", 0, 1, 1, 12, 5, 1900, -1, -1},
    // another format's separator, read in this format's order
    {0, "12/05/1900", 0, 1, 1, 12, 5, 1900, -1, -1},
    {6, "12/05/1900", 0, 1, 1, 5, 12, 1900, -1, -1},
    // runs of blanks count as one
    {0, "12   05  1900", 0, 1, 1, 12, 5, 1900, -1, -1},
    // three words that name no day of the calendar stay free text
    {0, "45.13.1900", 0, -9, -1, -1, -1, -1, -1, -1},
    // a year alone, blanks around it included
    {0, "1900", 0, 1, 1, -1, -1, 1900, -1, -1},
    {4, "1900", 0, 1, 1, -1, -1, 1900, -1, -1},
    {0, " 1900", 0, 1, 1, -1, -1, 1900, -1, -1},
    {0, "19x0", 0, -9, -1, -1, -1, -1, -1, -1},
    // a year before the era, its sign read as a sign in every format
    {0, "-900", 0, 1, 1, -1, -1, -900, -1, -1},
    {1, "-900", 0, 1, 1, -1, -1, -900, -1, -1},
    {2, " -900 ", 0, 1, 1, -1, -1, -900, -1, -1},
    {0, "-900 JC", 1, 1, 1, -1, -1, -900, -1, -1},
    {0, "-000", 0, -9, -1, -1, -1, -1, -1, -1},
    {0, "-9x0", 0, -9, -1, -1, -1, -1, -1, -1},
    // two words: nothing
    {0, "05.1900", 0, -9, -1, -1, -1, -1, -1, -1},
    // a word that is not a number makes the text free text
    {0, "1900 - 1910", 0, -9, -1, -1, -1, -1, -1, -1},
    {0, "aa.05.1900", 0, -9, -1, -1, -1, -1, -1, -1},
    // the Julian markers, case-exact, what follows them dropped
    {0, "12.05.1900ст", 1, 1, 1, 12, 5, 1900, -1, -1},
    {0, "12.05.1900 СТ", 1, 1, 1, 12, 5, 1900, -1, -1},
    {0, "12.05.1900 JC", 1, 1, 1, 12, 5, 1900, -1, -1},
    {0, "12.05.1900 jc", 1, 1, 1, 12, 5, 1900, -1, -1},
    {0, "12.05.1900 JC whatever", 1, 1, 1, 12, 5, 1900, -1, -1},
    {0, "12.05.1900 Jc", 0, -9, -1, -1, -1, -1, -1, -1},
    {0, "JC 1900", 1, -9, -1, -1, -1, -1, -1, -1},
    {0, "1900 JC", 1, 1, 1, -1, -1, 1900, -1, -1},
    // qualified and range texts are read; unknown words stay free text
    {0, "about 1900", 0, 1, 2, -1, -1, 1900, -1, -1},
    {0, "Between 1900 and 1910", 0, 2, 1, -1, -1, 1900, 1, 1910},
    {0, "около весны", 0, -9, -1, -1, -1, -1, -1, -1},
    {0, "'--'; DROP TABLE DATES; --", 0, -9, -1, -1, -1, -1, -1, -1},
};

TEST(ParseDateText, TableOfTypedTexts)
{
    for (const ParseCase& c : kCases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format << " text '" << c.typed << "'");
        TDateStruct r;
        r.DATE_ID = 42;
        r.TYPE_ID = 7;
        r.TypedText = QString::fromUtf8(c.typed);
        EXPECT_FALSE(ParseDateText(r, c.format));
        EXPECT_EQ(r.DATE_ID, 42);
        EXPECT_EQ(r.DATE_STR, r.TypedText);
        EXPECT_EQ(r.STYLE_ID, c.style);
        EXPECT_EQ(r.TYPE_ID, c.type == -9 ? 7 : c.type);
        EXPECT_EQ(r.TYPE_D1, c.q1);
        EXPECT_EQ(r.D1, c.d1);
        EXPECT_EQ(r.M1, c.m1);
        EXPECT_EQ(r.Y1, c.y1);
        EXPECT_EQ(r.TYPE_D2, c.q2);
        EXPECT_EQ(r.D2, -1);
        EXPECT_EQ(r.M2, -1);
        EXPECT_EQ(r.Y2, c.y2);
    }
}

// What the program writes for a date with unknown parts ("?.05.1900",
// "1900.?.?" ...) reads back as the same parts in every format, alone, with a
// qualifier and in a range: an edit of another part keeps the year.
TEST(ParseDateText, TheProgramsOwnTextsOfUnknownPartsReadBack)
{
    const DateWords words = currentDateWords();
    struct Parts {
        int type, q1, d1, m1, y1, q2, d2, m2, y2;
    };
    const Parts cases[] = {
        {1, 1, -1, 5, 1900, -1, -1, -1, -1},  {1, 1, -1, -1, 1900, -1, -1, -1, -1}, {1, 1, 12, 5, 1900, -1, -1, -1, -1},
        {1, 2, -1, 5, 1900, -1, -1, -1, -1},  {2, 1, -1, 5, 1900, 1, -1, 7, 1910},  {2, 1, 3, 5, 1900, 1, -1, -1, 1910},
    };
    for (int format = 0; format <= 8; ++format)
        for (const Parts& c : cases) {
            TDateStruct rec;
            rec.TYPE_ID = c.type;
            rec.TYPE_D1 = c.q1;
            rec.D1 = c.d1;
            rec.M1 = c.m1;
            rec.Y1 = c.y1;
            rec.TYPE_D2 = c.q2;
            rec.D2 = c.d2;
            rec.M2 = c.m2;
            rec.Y2 = c.y2;
            const QString text = storedDateText(rec, format, 0, 0, words);
            SCOPED_TRACE(testing::Message() << "format " << format << " '" << text.toStdString() << "'");
            TDateStruct back;
            back.TypedText = text;
            ParseDateText(back, format);
            EXPECT_EQ(back.TYPE_ID, c.type);
            EXPECT_EQ(back.TYPE_D1, c.q1);
            EXPECT_EQ(back.D1, c.d1);
            EXPECT_EQ(back.M1, c.m1);
            EXPECT_EQ(back.Y1, c.y1);
            EXPECT_EQ(back.D2, c.d2);
            EXPECT_EQ(back.M2, c.m2);
            EXPECT_EQ(back.Y2, c.y2);
        }
}

// "1900-1910" is a period where "-" is not the format's separator.
TEST(ParseDateText, YearPeriodOnlyWhereDashIsNotTheSeparator)
{
    for (int format = 0; format <= 8; ++format) {
        SCOPED_TRACE(format);
        for (const char* typed : {"1900-1910", " 1900-1910"}) {
            TDateStruct r;
            r.TypedText = QString::fromLatin1(typed);
            ParseDateText(r, format);
            const bool dashSeparates = format == 1 || format == 4 || format == 7;
            if (dashSeparates) {
                EXPECT_EQ(r.TYPE_ID, 0);
                EXPECT_EQ(r.Y1, -1);
                EXPECT_EQ(r.Y2, -1);
            } else {
                EXPECT_EQ(r.TYPE_ID, 3);
                EXPECT_EQ(r.TYPE_D1, 1);
                EXPECT_EQ(r.TYPE_D2, 1);
                EXPECT_EQ(r.Y1, 1900);
                EXPECT_EQ(r.Y2, 1910);
            }
        }
    }
    TDateStruct bad;
    bad.TypedText = QStringLiteral("19x0-1910");
    ParseDateText(bad, 0);
    EXPECT_EQ(bad.TYPE_ID, 3);
    EXPECT_EQ(bad.Y1, -1);
    EXPECT_EQ(bad.Y2, -1);
}

TEST(ParseDateText, HostileInputNeverThrowsAndIsKeptAsTyped)
{
    const QString huge = QString(200, QLatin1Char('9'));
    const QString inputs[] = {huge, huge + QStringLiteral(".05.1900"), QStringLiteral("99999999999.05.1900"),
                              QStringLiteral("2147483648"), QStringLiteral("-2147483648.1.1"),
                              QStringLiteral("\"--\" ''"), QString(QChar(0)) + QStringLiteral("1900")};
    for (const QString& in : inputs) {
        for (int format = -1; format <= 9; ++format) {
            TDateStruct r;
            r.TypedText = in;
            EXPECT_NO_THROW(ParseDateText(r, format));
            EXPECT_EQ(r.DATE_STR, in);
        }
    }
    // Numbers past 32 bits or past the calendar leave every part unknown.
    for (const char* text : {"99999999999.05.1900", "-2147483648.1.1", "12.05.99999"}) {
        TDateStruct r;
        r.TYPE_ID = 7;
        r.TypedText = QString::fromLatin1(text);
        ParseDateText(r, 0);
        EXPECT_EQ(r.TYPE_ID, 7) << text;
        EXPECT_EQ(r.D1, -1) << text;
        EXPECT_EQ(r.M1, -1) << text;
        EXPECT_EQ(r.Y1, -1) << text;
    }
}

TEST(ParseDateText, EmptyTypedTextChangesNothing)
{
    TDateStruct r;
    r.TYPE_ID = 2;
    r.D1 = 5;
    r.DATE_STR = QStringLiteral("kept");
    const TDateStruct before = r;
    ParseDateText(r, 0);
    EXPECT_EQ(r, before);
}

TEST(EditTextToDate, PartsAsSmallNumbers)
{
    struct Case {
        const char* typed;
        bool fieldHasText;
        int y1, m1, d1; // record numbers when nothing is typed
        quint16 year, month, day;
    };
    const Case cases[] = {
        {"800", true, 0, 0, 0, 0, 0, 0},
        {"12.05.0800", true, 0, 0, 0, 0, 5, 12},
        {"12.05.1900", true, 0, 0, 0, 1900, 5, 12},
        {"45.13.1900", true, 0, 0, 0, 0, 0, 0},
        {"1900", true, 0, 0, 0, 1900, 0, 0},
        {"00.00.1900", true, 0, 0, 0, 1900, 0, 0},
        {"00.05.1900", true, 0, 0, 0, 1900, 5, 0},
        {"abt 12 May 1850", true, 0, 0, 0, 1850, 5, 12},
        {"between 1840 and 1845", true, 0, 0, 0, 1840, 0, 0},
        {"", false, 1900, 5, 12, 0, 0, 0},
        {"", true, 1900, 5, 12, 1900, 5, 12},
        {"", true, 1900, -1, -1, 1900, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        TDateStruct r;
        r.TypedText = QString::fromLatin1(c.typed);
        r.Y1 = c.y1;
        r.M1 = c.m1;
        r.D1 = c.d1;
        quint16 y = 7, m = 7, d = 7;
        editTextToDate(r, c.fieldHasText, 0, y, m, d);
        EXPECT_EQ(y, c.year);
        EXPECT_EQ(m, c.month);
        EXPECT_EQ(d, c.day);
    }
}

} // namespace

namespace {

// Texts whose reading does not depend on the date format.
TEST(ParseDateText, SameReadingInEveryFormat)
{
    struct Case {
        const char* typed;
        int style, type, y1;
    };
    const Case cases[] = {
        {"1900", 0, 1, 1900},
        {" 1900", 0, 1, 1900},
        {"1900 JC", 1, 1, 1900},
        {"JC 1900", 1, 7, -1},
        {"about 1900", 0, 1, 1900},
        {"Between 1900 and 1910", 0, 2, 1900},
        {"12 May 1900", 0, 1, 1900},
        {"около весны", 0, 7, -1},
        {"", 0, 7, 0},
    };
    for (int format = 0; format <= 8; ++format) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "format " << format << " '" << c.typed << "'");
            TDateStruct r;
            r.TYPE_ID = 7;
            r.TypedText = QString::fromLatin1(c.typed);
            ParseDateText(r, format);
            EXPECT_EQ(r.STYLE_ID, c.style);
            EXPECT_EQ(r.TYPE_ID, c.type);
            EXPECT_EQ(r.Y1, c.y1);
            EXPECT_EQ(r.DATE_STR, r.TypedText);
        }
    }
}

} // namespace

namespace {

TEST(ParseDateText, DatesAsGenealogistsTypeThem)
{
    for (const test::TypedDateCase& c : test::kTypedDateCases) {
        for (int i = 0; i < 3; ++i) {
            const int format = test::kTypedDateFormats[i];
            const QString typed = QString::fromUtf8(c.texts[i] ? c.texts[i] : c.texts[0]);
            SCOPED_TRACE(testing::Message() << "format " << format << " '" << typed.toStdString() << "'");
            TDateStruct r;
            r.DATE_ID = 42;
            r.TYPE_ID = 7;
            r.TypedText = typed;
            ParseDateText(r, format);
            EXPECT_EQ(r.DATE_STR, typed);
            EXPECT_EQ(r.STYLE_ID, c.style);
            EXPECT_EQ(r.TYPE_ID, c.type == test::kFreeText ? 7 : c.type);
            EXPECT_EQ(r.TYPE_D1, c.type == test::kFreeText ? -1 : c.q1);
            EXPECT_EQ(r.D1, c.d1);
            EXPECT_EQ(r.M1, c.m1);
            EXPECT_EQ(r.Y1, c.y1);
            EXPECT_EQ(r.TYPE_D2, test::expectedQ2(c));
            EXPECT_EQ(r.D2, c.d2);
            EXPECT_EQ(r.M2, c.m2);
            EXPECT_EQ(r.Y2, c.y2);
        }
    }
}

// Typing digits with automatic separators: the separators come when the
// digits are more than a year; a separator the user typed is kept and none is
// added after it.
TEST(AutoSeparators, OnlyWhereTheUserTypedNone)
{
    struct Case {
        int format;
        const char* keys;
        const char* text;
    };
    const Case cases[] = {
        {0, "05031900", "05.03.1900"},
        {3, "19000305", "1900.03.05"},
        {7, "03051900", "03-05-1900"},
        {0, "5.3.1900", "5.3.1900"},
        {0, "05.3.1900", "05.3.1900"},
        {0, "05.031900", "05.03.1900"},
        {0, "5.03.1900", "5.03.1900"},
        {2, "5/3/1900", "5/3/1900"},
        {3, "1900.3.5", "1900.3.5"},
        {3, "1900.0305", "1900.03.05"},
        {0, "1900", "1900"},
        {3, "1900", "1900"},
        {7, "1900", "1900"},
        {0, "19000", "19.00.0"},
        {0, "5-3-1900", "5-3-1900"},
    };
    for (const Case& c : cases) {
        QString text;
        for (const char* k = c.keys; *k; ++k) {
            const QChar key = QLatin1Char(*k);
            if (const auto next = autoSeparatedText(text, key, c.format))
                text = *next;
            else
                text += key;
        }
        EXPECT_EQ(text, QString::fromLatin1(c.text)) << c.format << ' ' << c.keys;
    }
}

} // namespace

namespace {

// Dual years (Old Style and New Style) typed in every date format: the date
// holds the later year, the text stays as typed. The texts are given with dots
// in the order of the format; the format's own separator replaces them.
TEST(ParseDateText, DualYearsInEveryFormat)
{
    struct Case {
        // Day first, year first, month first; nullptr: the same as day first.
        const char* texts[3];
        int style, type, q1, d1, m1, y1, y2;
        bool periodWord = false; // a period written with a dash: no date where the dash separates
    };
    const int F = test::kFreeText;
    const Case cases[] = {
        {{"21.01.1652/53", "1652/53.01.21", "01.21.1652/53"}, 0, 1, 1, 21, 1, 1653, -1},
        {{"21.01.1652/3", "1652/3.01.21", "01.21.1652/3"}, 0, 1, 1, 21, 1, 1653, -1},
        {{"01.01.1699/00", "1699/00.01.01", "01.01.1699/00"}, 0, 1, 1, 1, 1, 1700, -1},
        {{"21.01.1652/1653", "1652/1653.01.21", "01.21.1652/1653"}, 0, 1, 1, 21, 1, 1653, -1},
        {{"00.01.1740/41", "1740/41.01.00", "01.00.1740/41"}, 0, 1, 1, -1, 1, 1741, -1},
        {{"21.01.1652/53 JC", "1652/53.01.21 JC", "01.21.1652/53 JC"}, 1, 1, 1, 21, 1, 1653, -1},
        {{"1741/42", nullptr, nullptr}, 0, 1, 1, -1, -1, 1742, -1},
        {{"21 Jan 1652/53", nullptr, nullptr}, 0, 1, 1, 21, 1, 1653, -1},
        {{"JAN 1740/41", nullptr, nullptr}, 0, 1, 1, -1, 1, 1741, -1},
        {{"abt 1652/53", nullptr, nullptr}, 0, 1, 2, -1, -1, 1653, -1},
        {{"1652/53 (about)", nullptr, nullptr}, 0, 1, 2, -1, -1, 1653, -1},
        {{"bef 21.01.1652/53", "bef 1652/53.01.21", "bef 01.21.1652/53"}, 0, 1, 3, 21, 1, 1653, -1},
        {{"Between 1652/53 and 1660/61", nullptr, nullptr}, 0, 2, 1, -1, -1, 1653, 1661},
        {{"between 1652/53 and 1660", nullptr, nullptr}, 0, 2, 1, -1, -1, 1653, 1660},
        {{"from 1652/53 to 1660", nullptr, nullptr}, 0, 3, 1, -1, -1, 1653, 1660},
        {{"1652/53-1660", nullptr, nullptr}, 0, 3, 1, -1, -1, 1653, 1660, true},
        {{"1652-1660/61", nullptr, nullptr}, 0, 3, 1, -1, -1, 1652, 1661, true},
        // Not the following year, or not a year: free text as before.
        {{"21.01.1652/60", "1652/60.01.21", "01.21.1652/60"}, 0, F, -1, -1, -1, -1, -1},
        {{"21.01.1653/52", "1653/52.01.21", "01.21.1653/52"}, 0, F, -1, -1, -1, -1, -1},
        {{"21.01.52/53", "52/53.01.21", "01.21.52/53"}, 0, F, -1, -1, -1, -1, -1},
        {{"1652/54", nullptr, nullptr}, 0, F, -1, -1, -1, -1, -1},
        {{"1652/53/54", nullptr, nullptr}, 0, F, -1, -1, -1, -1, -1},
        {{"1652/53 - 1660", nullptr, nullptr}, 0, F, -1, -1, -1, -1, -1},
        // A month and a year in numbers are no date, dual or not.
        {{"01.1740/41", "1740/41.01", "01.1740/41"}, 0, F, -1, -1, -1, -1, -1},
        // A dual year stands only where the year does.
        {{"1652/53.01.1700", "21.01.1652/53", "1652/53.21.1700"}, 0, F, -1, -1, -1, -1, -1},
    };
    for (int format = 0; format <= 8; ++format) {
        const QChar separator = format % 3 == 0 ? QLatin1Char('.') : format % 3 == 1 ? QLatin1Char('-') : QLatin1Char('/');
        for (const Case& c : cases) {
            const char* text = c.texts[format / 3] ? c.texts[format / 3] : c.texts[0];
            QString typed = QString::fromUtf8(text);
            if (c.texts[format / 3])
                typed.replace(QLatin1Char('.'), separator);
            SCOPED_TRACE(testing::Message() << "format " << format << " '" << typed.toStdString() << "'");
            const bool free = c.type == F || (c.periodWord && separator == QLatin1Char('-'));
            TDateStruct r;
            r.TYPE_ID = 7;
            r.TypedText = typed;
            ParseDateText(r, format);
            EXPECT_EQ(r.DATE_STR, typed);
            EXPECT_EQ(r.STYLE_ID, c.style);
            EXPECT_EQ(r.TYPE_ID, free ? 7 : c.type);
            EXPECT_EQ(r.TYPE_D1, free ? -1 : c.q1);
            EXPECT_EQ(r.D1, free ? -1 : c.d1);
            EXPECT_EQ(r.M1, free ? -1 : c.m1);
            EXPECT_EQ(r.Y1, free ? -1 : c.y1);
            EXPECT_EQ(r.Y2, free ? -1 : c.y2);
        }
    }
}

// Where a slash could join a year and the next number, a text that reads as
// a date without it keeps that reading.
TEST(ParseDateText, ADateWithSlashesIsNoDualYear)
{
    struct Case {
        int format;
        const char* typed;
        int d1, m1, y1;
    };
    const Case cases[] = {
        {5, "1900/01/12", 12, 1, 1900},
        {2, "12/01/1900", 12, 1, 1900},
        {8, "01/02/1900", 2, 1, 1900},
        {5, "1652/53/01/21", 21, 1, 1653},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        TDateStruct r;
        r.TypedText = QString::fromLatin1(c.typed);
        ParseDateText(r, c.format);
        EXPECT_EQ((QList<int>{r.D1, r.M1, r.Y1}), (QList<int>{c.d1, c.m1, c.y1}));
    }
    // Ages count from the later year.
    TDateStruct r;
    r.TypedText = QStringLiteral("21.01.1652/53");
    quint16 y = 0, m = 0, d = 0;
    editTextToDate(r, true, 0, y, m, d);
    EXPECT_EQ((QList<int>{y, m, d}), (QList<int>{1653, 1, 21}));
}

} // namespace

// Decades and years as Russian, Ukrainian and English users type them: a
// decade is the range of its ten years, a preposition before a year says
// nothing; the text stays as typed.
TEST(ParseDateText, DecadesAndYearsWithTheirWords)
{
    struct Case {
        const char* typed;
        int type, y1, y2; // type 0: kept as text
    };
    const Case cases[] = {
        {"1890-е", 2, 1890, 1899},          {"1890-е гг.", 2, 1890, 1899},   {"в 1890-е годы", 2, 1890, 1899},
        {"в 1890-х годах", 2, 1890, 1899},  {"1890-ых", 2, 1890, 1899},      {"1890-ті", 2, 1890, 1899},
        {"у 1890-х роках", 2, 1890, 1899},  {"1890-ті рр.", 2, 1890, 1899},  {"1890s", 2, 1890, 1899},
        {"the 1890s", 2, 1890, 1899},       {"1800-е", 2, 1800, 1809},       {"в 1890 году", 1, 1890, -1},
        {"в 1890 г.", 1, 1890, -1},         {"у 1890 році", 1, 1890, -1},    {"у 1890 р.", 1, 1890, -1},
        {"in 1890", 1, 1890, -1},           {"1895-е", 0, -1, -1},           {"в", 0, -1, -1},
    };
    for (const Case& c : cases) {
        const QString typed = QString::fromUtf8(c.typed);
        SCOPED_TRACE(c.typed);
        TDateStruct r;
        r.TYPE_ID = 7;
        r.TypedText = typed;
        ParseDateText(r, 0);
        EXPECT_EQ(r.DATE_STR, typed);
        EXPECT_EQ(r.TYPE_ID, c.type == 0 ? 7 : c.type);
        EXPECT_EQ(r.Y1, c.y1);
        EXPECT_EQ(r.Y2, c.y2);
        EXPECT_EQ(r.D1, -1);
    }
}
