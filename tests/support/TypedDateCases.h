#pragma once

// Dates as genealogists type them, and how each is read: the calendar, the
// kind and the parts, or free text (parts unknown, the record's kind kept).
// Shared by the parsing tests and the tests of storing typed dates.

namespace kl::test {

// The date formats the texts are given in: day first, year first, month first.
inline constexpr int kTypedDateFormats[3] = {0, 3, 6};
// Free text: the record's kind is kept.
inline constexpr int kFreeText = -9;
inline constexpr int kSameQualifier = -8;

struct TypedDateCase {
    // The text typed in formats 0, 3 and 6; nullptr: the same as in format 0.
    const char* texts[3];
    int style;
    int type;
    int d1, m1, y1;
    int y2;
    // Qualifiers (1 exactly .. 6 calculated) and the second date's day and
    // month; kSameQualifier: 1 for a range or period, -1 for a single date.
    int q1 = 1;
    int q2 = kSameQualifier;
    int d2 = -1, m2 = -1;
};

// The second date's qualifier a case expects.
inline int expectedQ2(const TypedDateCase& c)
{
    if (c.q2 != kSameQualifier)
        return c.q2;
    return c.type == 2 || c.type == 3 ? 1 : -1;
}

inline const TypedDateCase kTypedDateCases[] = {
    // Exact dates in the order of each format, with dots or blanks.
    {{"12.05.1900", "1900.05.12", "05.12.1900"}, 0, 1, 12, 5, 1900, -1},
    {{"12 05 1900", "1900 05 12", "05 12 1900"}, 0, 1, 12, 5, 1900, -1},
    {{"12.05.0800", "0800.05.12", "05.12.0800"}, 0, 1, 12, 5, 800, -1},
    // Any of the separators, in the order of the project's format.
    {{"12/05/1900", "1900/05/12", "05/12/1900"}, 0, 1, 12, 5, 1900, -1},
    {{"12-05-1900", "1900-05-12", "05-12-1900"}, 0, 1, 12, 5, 1900, -1},
    // Zero is an unknown day or month.
    {{"00.00.1900", "1900.00.00", "00.00.1900"}, 0, 1, -1, -1, 1900, -1},
    {{"00.05.1900", "1900.05.00", "05.00.1900"}, 0, 1, -1, 5, 1900, -1},
    {{"12.00.1900", "1900.00.12", "00.12.1900"}, 0, kFreeText, -1, -1, -1, -1},
    // Month words of the three languages, in any format.
    {{"12 мая 1900", nullptr, nullptr}, 0, 1, 12, 5, 1900, -1},
    {{"12 травня 1900", nullptr, nullptr}, 0, 1, 12, 5, 1900, -1},
    {{"12 May 1900", nullptr, nullptr}, 0, 1, 12, 5, 1900, -1},
    {{"May 12, 1900", nullptr, nullptr}, 0, 1, 12, 5, 1900, -1},
    {{"12-May-1900", nullptr, nullptr}, 0, 1, 12, 5, 1900, -1},
    {{"12 MAY 1900", nullptr, nullptr}, 0, 1, 12, 5, 1900, -1},
    {{"12 Aug 1900", nullptr, nullptr}, 0, 1, 12, 8, 1900, -1},
    {{"3 September 1900", nullptr, nullptr}, 0, 1, 3, 9, 1900, -1},
    {{"3 сентябрь 1900 г.", nullptr, nullptr}, 0, 1, 3, 9, 1900, -1},
    {{"Aug 1900", nullptr, nullptr}, 0, 1, -1, 8, 1900, -1},
    {{"август 1900", nullptr, nullptr}, 0, 1, -1, 8, 1900, -1},
    {{"серпень 1900 р.", nullptr, nullptr}, 0, 1, -1, 8, 1900, -1},
    {{"31 Apr 1900", nullptr, nullptr}, 0, kFreeText, -1, -1, -1, -1},
    {{"12 Mai 1900", nullptr, nullptr}, 0, kFreeText, -1, -1, -1, -1},
    {{"12 May June 1900", nullptr, nullptr}, 0, kFreeText, -1, -1, -1, -1},
    {{"May", nullptr, nullptr}, 0, kFreeText, -1, -1, -1, -1},
    // Qualifier words: GEDCOM's, the program's own and Russian and Ukrainian.
    {{"abt 1850", nullptr, nullptr}, 0, 1, -1, -1, 1850, -1, 2},
    {{"about 1850", nullptr, nullptr}, 0, 1, -1, -1, 1850, -1, 2},
    {{"ABT 12 MAY 1850", nullptr, nullptr}, 0, 1, 12, 5, 1850, -1, 2},
    {{"около 1850 г.", nullptr, nullptr}, 0, 1, -1, -1, 1850, -1, 2},
    {{"близько 1850", nullptr, nullptr}, 0, 1, -1, -1, 1850, -1, 2},
    {{"1850 (about)", nullptr, nullptr}, 0, 1, -1, -1, 1850, -1, 2},
    {{"bef 1900", nullptr, nullptr}, 0, 1, -1, -1, 1900, -1, 3},
    {{"до 12.05.1900", "до 1900.05.12", "до 05.12.1900"}, 0, 1, 12, 5, 1900, -1, 3},
    {{"aft 1900", nullptr, nullptr}, 0, 1, -1, -1, 1900, -1, 4},
    {{"после 1900", nullptr, nullptr}, 0, 1, -1, -1, 1900, -1, 4},
    {{"після 1900", nullptr, nullptr}, 0, 1, -1, -1, 1900, -1, 4},
    {{"est 1850", nullptr, nullptr}, 0, 1, -1, -1, 1850, -1, 5},
    {{"cal 1850", nullptr, nullptr}, 0, 1, -1, -1, 1850, -1, 6},
    {{"abt 850", nullptr, nullptr}, 0, 1, -1, -1, 850, -1, 2},
    {{"about", nullptr, nullptr}, 0, kFreeText, -1, -1, -1, -1},
    {{"about spring 1850", nullptr, nullptr}, 0, kFreeText, -1, -1, -1, -1},
    // Ranges and periods.
    {{"between 1840 and 1845", nullptr, nullptr}, 0, 2, -1, -1, 1840, 1845},
    {{"Between 1900 (after) and 1910 (before)", nullptr, nullptr}, 0, 2, -1, -1, 1900, 1910, 4, 3},
    {{"между 1840 и 1845", nullptr, nullptr}, 0, 2, -1, -1, 1840, 1845},
    {{"між 1840 і 1845", nullptr, nullptr}, 0, 2, -1, -1, 1840, 1845},
    {{"from 1840 to 1845", nullptr, nullptr}, 0, 3, -1, -1, 1840, 1845},
    {{"FROM 1 JAN 1840 TO 3 MAR 1845", nullptr, nullptr}, 0, 3, 1, 1, 1840, 1845, 1, 1, 3, 3},
    {{"с 1840 по 1845", nullptr, nullptr}, 0, 3, -1, -1, 1840, 1845},
    {{"з 1840 по 1845", nullptr, nullptr}, 0, 3, -1, -1, 1840, 1845},
    {{"від 1840 до 1845", nullptr, nullptr}, 0, 3, -1, -1, 1840, 1845},
    {{"Start 1900 end 1910", nullptr, nullptr}, 0, 3, -1, -1, 1900, 1910},
    {{"between 1840", nullptr, nullptr}, 0, kFreeText, -1, -1, -1, -1},
    {{"between 1840 and then", nullptr, nullptr}, 0, kFreeText, -1, -1, -1, -1},
    // A year alone, blanks around it included; three digits are no year.
    {{"1900", nullptr, nullptr}, 0, 1, -1, -1, 1900, -1},
    {{" 1900", nullptr, nullptr}, 0, 1, -1, -1, 1900, -1},
    {{"1900 ", nullptr, nullptr}, 0, 1, -1, -1, 1900, -1},
    {{"800", nullptr, nullptr}, 0, kFreeText, -1, -1, -1, -1},
    // A year before the era, written with its sign.
    {{"-900", nullptr, nullptr}, 0, 1, -1, -1, -900, -1},
    {{"05.1900", "1900.05", "05.1900"}, 0, kFreeText, -1, -1, -1, -1},
    // A period of years; with blanks around the dash it is no date.
    {{"1900-1910", nullptr, nullptr}, 0, 3, -1, -1, 1900, 1910},
    {{"1900 - 1910", nullptr, nullptr}, 0, kFreeText, -1, -1, -1, -1},
    // Three words that are not a day of the calendar stay free text.
    {{"45.13.1900", "1900.13.45", "13.45.1900"}, 0, kFreeText, -1, -1, -1, -1},
    {{"31.04.1900", "1900.04.31", "04.31.1900"}, 0, kFreeText, -1, -1, -1, -1},
    {{"29.02.1900", "1900.02.29", "02.29.1900"}, 0, kFreeText, -1, -1, -1, -1},
    {{"aa.05.1900", "1900.05.aa", "05.aa.1900"}, 0, kFreeText, -1, -1, -1, -1},
    {{"12.05.0000", "0000.05.12", "05.12.0000"}, 0, kFreeText, -1, -1, -1, -1},
    {{"весной 1900 года", nullptr, nullptr}, 0, kFreeText, -1, -1, -1, -1},
    // The Russian year suffix, joined or after a blank.
    {{"12.05.1900г.", "1900.05.12", "05.12.1900г."}, 0, 1, 12, 5, 1900, -1},
    {{"12.05.1900 г.", "1900.05.12", "05.12.1900 г."}, 0, 1, 12, 5, 1900, -1},
    {{"12.05.1900 года", "1900.05.12", "05.12.1900 года"}, 0, 1, 12, 5, 1900, -1},
    {{"1900г", nullptr, nullptr}, 0, 1, -1, -1, 1900, -1},
    {{"1900 г.", nullptr, nullptr}, 0, 1, -1, -1, 1900, -1},
    {{"1900 года", nullptr, nullptr}, 0, 1, -1, -1, 1900, -1},
    // Julian markers after the date, case-exact; what follows is dropped.
    {{"12.05.1900 JC", "1900.05.12 JC", "05.12.1900 JC"}, 1, 1, 12, 5, 1900, -1},
    {{"12.05.1900ст", "1900.05.12ст", "05.12.1900ст"}, 1, 1, 12, 5, 1900, -1},
    {{"12.05.1900 СТ", "1900.05.12 СТ", "05.12.1900 СТ"}, 1, 1, 12, 5, 1900, -1},
    {{"12.05.1900 jc", "1900.05.12 jc", "05.12.1900 jc"}, 1, 1, 12, 5, 1900, -1},
    {{"12.05.1900 JC whatever", "1900.05.12 JC whatever", "05.12.1900 JC whatever"}, 1, 1, 12, 5, 1900, -1},
    {{"12 05 1900 ст.ст.", "1900 05 12 ст.ст.", "05 12 1900 ст.ст."}, 1, 1, 12, 5, 1900, -1},
    {{"12.05.1900 г. ст.", "1900.05.12 ст.", "05.12.1900 г. ст."}, 1, 1, 12, 5, 1900, -1},
    {{"1900 JC", nullptr, nullptr}, 1, 1, -1, -1, 1900, -1},
    {{"JC 1900", nullptr, nullptr}, 1, kFreeText, -1, -1, -1, -1},
    {{"12.05.1900 Jc", "1900.05.12 Jc", "05.12.1900 Jc"}, 0, kFreeText, -1, -1, -1, -1},
    // A Julian date is read by Julian rules: 29 February 1900 exists there.
    {{"29.02.1900 JC", "1900.02.29 JC", "02.29.1900 JC"}, 1, 1, 29, 2, 1900, -1},
    {{"30.02.1900 JC", "1900.02.30 JC", "02.30.1900 JC"}, 1, kFreeText, -1, -1, -1, -1},
    // The letters of a marker inside a word are no marker.
    {{"12 августа 1900", nullptr, nullptr}, 0, 1, 12, 8, 1900, -1},
    {{"Рождество 1900", nullptr, nullptr}, 0, kFreeText, -1, -1, -1, -1},
    {{"Бостон 1900", nullptr, nullptr}, 0, kFreeText, -1, -1, -1, -1},
    {{"Christmas 1900", nullptr, nullptr}, 0, kFreeText, -1, -1, -1, -1},
    {{"Hajcuk 1900", nullptr, nullptr}, 0, kFreeText, -1, -1, -1, -1},
    {{"JCB 1900", nullptr, nullptr}, 0, kFreeText, -1, -1, -1, -1},
    {{"1900 Ostern", nullptr, nullptr}, 0, kFreeText, -1, -1, -1, -1},
    {{"постом 1900", nullptr, nullptr}, 0, kFreeText, -1, -1, -1, -1},
};

} // namespace kl::test
