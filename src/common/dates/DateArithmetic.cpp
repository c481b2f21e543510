/*
 * Converts, compares and measures genealogical dates whose parts may be unknown. The age checks
 * parse copies of two records, turn them into QDate values through checkValue(), and answer true
 * when a date is empty, cannot be built or has a TYPE_ID other than 1 and 2. lifeSpan() and
 * YearsSince() measure with dateDifference(), and ageText() puts such counts into words.
 * CheckParentAge(), CheckAdoptiveParentAge() and AgeText() take the date format or language from
 * the running program.
 */
#include "common/dates/DateArithmetic.h"

#include "common/MainState.h"
#include "common/dates/DateClock.h"
#include "common/dates/DateParse.h"
#include "common/dates/TDateStruct.h"
#include "common/strings/UIStrings.h"
#include "common/utils/LangCodes.h"

namespace kl {

DayMonthYear JulianToGregorian(int day, int month, int year)
{
    const auto date = calendarDate(year, month, day);
    if (!date)
        return {day, month, year};
    struct Span {
        QDate from;
        QDate to;
        int offset;
    };
    // The bounds are Julian day, month and year numbers merely held in QDate, and both ends belong
    // to the span. 25 October 1917 falls in the 13-day span and becomes 7 November 1917; a date
    // outside the table keeps offset 0.
    static const Span kSpans[] = {
        {QDate(1582, 10, 5), QDate(1700, 2, 28), 10}, {QDate(1700, 3, 1), QDate(1800, 2, 28), 11},
        {QDate(1800, 3, 1), QDate(1900, 2, 28), 12},  {QDate(1900, 3, 1), QDate(2100, 2, 28), 13},
        {QDate(2100, 3, 1), QDate(2200, 2, 28), 14},  {QDate(2200, 3, 1), QDate(2300, 2, 28), 15},
    };
    int offset = 0;
    for (const Span& s : kSpans) {
        if (*date >= s.from && *date <= s.to) {
            offset = s.offset;
            break;
        }
    }
    const QDate g = date->addDays(offset);
    return {g.day(), g.month(), g.year()};
}

void JulianToGregorian(int day, int month, int year, int& outDay, int& outMonth, int& outYear)
{
    const DayMonthYear g = JulianToGregorian(day, month, year);
    outDay = g.day;
    outMonth = g.month;
    outYear = g.year;
}

std::optional<DayMonthYear> NormalizeDateParts(bool upper, int style, int day, int month, int year)
{
    if (style != 0 && style != 1)
        return std::nullopt;
    // Only a complete Julian date can be shifted; a partial one is filled in below and keeps its
    // own calendar. With upper set, May 1890 with no day gives 31 May 1890.
    if (style == 1 && day > 0 && month > 0 && year > 0)
        return JulianToGregorian(day, month, year);
    // A year before the era is held with its sign; -1 is an unknown year.
    const bool knownYear = year > 0 || year < -1;
    return DayMonthYear{day > 0 ? day : (upper ? 31 : 1), month > 0 ? month : (upper ? 12 : 1),
                        knownYear ? year : (upper ? 2099 : 1600)};
}

namespace {

bool isEmptyDate(const TDateStruct& r)
{
    return r.TypedText.isEmpty() && r.DATE_STR.isEmpty();
}

// The calendar value of one date of a record: the year must be known, an
// unknown month or day counts as 1. The date is read in the record's own
// calendar, so that a Julian date compares with a Gregorian one by the day it
// names.
std::optional<QDate> checkValue(int day, int month, int year, int style)
{
    if (year == -1 || year == 0)
        return std::nullopt;
    return calendarDate(year, month == -1 || month == 0 ? 1 : month, day == -1 || day == 0 ? 1 : day, style);
}

std::optional<QDate> firstValue(const TDateStruct& r)
{
    return checkValue(r.D1, r.M1, r.Y1, r.STYLE_ID);
}

std::optional<QDate> secondValue(const TDateStruct& r)
{
    return checkValue(r.D2, r.M2, r.Y2, r.STYLE_ID);
}

} // namespace

bool checkParentAge(const TDateStruct& parentBirth, const TDateStruct& childBirth, int minAge, int maxAge,
                    int dateFormat)
{
    if (isEmptyDate(parentBirth) || isEmptyDate(childBirth))
        return true;
    TDateStruct p = parentBirth;
    TDateStruct c = childBirth;
    ParseDateText(p, dateFormat);
    ParseDateText(c, dateFormat);

    std::optional<QDate> low;
    std::optional<QDate> high;
    if (p.TYPE_ID == 1) {
        const auto v = firstValue(p);
        if (!v)
            return true;
        // A parent born on 1 January 1950 with limits 10 and 120 gives a window from 1 January
        // 1960 to 1 January 2070, both days included.
        low = addYearsTo(*v, minAge);
        high = addYearsTo(*v, maxAge);
    } else if (p.TYPE_ID == 2) {
        const auto v1 = firstValue(p);
        const auto v2 = secondValue(p);
        if (!v1 || !v2)
            return true;
        // The range may hold its later year first; the earlier date sets the lower limit and the
        // later one the upper, so 1950 to 1952 gives 1960 to 2072 with limits 10 and 120.
        if (p.Y1 <= p.Y2) {
            low = addYearsTo(*v1, minAge);
            high = addYearsTo(*v2, maxAge);
        } else {
            low = addYearsTo(*v2, minAge);
            high = addYearsTo(*v1, maxAge);
        }
    } else {
        return true;
    }
    // A window past the calendar's end cannot be judged.
    if (!low || !high)
        return true;

    if (c.TYPE_ID == 1) {
        const auto v = firstValue(c);
        if (!v)
            return true;
        return *low <= *v && *v <= *high;
    }
    if (c.TYPE_ID == 2) {
        const auto v1 = firstValue(c);
        const auto v2 = secondValue(c);
        if (!v1 || !v2)
            return true;
        // One end of the child's range inside the window is enough.
        return (*low <= *v1 && *v1 <= *high) || (*low <= *v2 && *v2 <= *high);
    }
    return true;
}

bool CheckParentAge(const TDateStruct& parentBirth, const TDateStruct& childBirth, int minAge, int maxAge)
{
    return checkParentAge(parentBirth, childBirth, minAge, maxAge, mainState().fDateFormat);
}

bool checkAdoptiveParentAge(const TDateStruct& first, const TDateStruct& second, int dateFormat)
{
    if (isEmptyDate(first) || isEmptyDate(second))
        return true;
    TDateStruct a = first;
    TDateStruct b = second;
    ParseDateText(a, dateFormat);
    ParseDateText(b, dateFormat);

    if (a.TYPE_ID == 1) {
        const auto va = firstValue(a);
        if (!va)
            return true;
        if (b.TYPE_ID == 1) {
            const auto vb = firstValue(b);
            return !vb || *va <= *vb;
        }
        if (b.TYPE_ID == 2) {
            const auto vb1 = firstValue(b);
            const auto vb2 = secondValue(b);
            // A single first date must not lie after either end of the second range.
            return !vb1 || !vb2 || (*va <= *vb1 && *va <= *vb2);
        }
        return true;
    }
    if (a.TYPE_ID == 2) {
        const auto va1 = firstValue(a);
        const auto va2 = secondValue(a);
        if (!va1 || !va2)
            return true;
        if (b.TYPE_ID == 1) {
            const auto vb = firstValue(b);
            // Both ends of the first range are tested: 1950 to 1960 against 1955 gives false,
            // since 1960 is later.
            return !vb || (*va1 <= *vb && *va2 <= *vb);
        }
        if (b.TYPE_ID == 2) {
            // The first range must end no later than the second begins; the
            // second's end must be a date but is not compared.
            const auto vb1 = firstValue(b);
            const auto vb2 = secondValue(b);
            return !vb1 || !vb2 || *va2 <= *vb1;
        }
        return true;
    }
    return true;
}

bool CheckAdoptiveParentAge(const TDateStruct& first, const TDateStruct& second)
{
    return checkAdoptiveParentAge(first, second, mainState().fDateFormat);
}

int CheckLifeSpan(quint16 year1, quint16 month1, quint16 day1, quint16 year2, quint16 month2, quint16 day2,
                  quint16& unit)
{
    // An unknown year -1 arrives as 65535 and becomes 0, which lifeSpan() takes as unknown; so
    // does a year before the era, such as -560, which arrives as 64976.
    auto year = [](quint16 y) { return y > 9999 ? 0 : int(y); };
    return lifeSpan(year(year1), month1, day1, year(year2), month2, day2, unit);
}

int lifeSpan(int year1, quint16 month1, quint16 day1, int year2, quint16 month2, quint16 day2, quint16& unit)
{
    unit = 0;
    // Tells an unknown year (no date) from parts that form no date (invalid is set too). Months
    // and days out of range count as 1, but 31 April passes the range test and is refused by
    // calendarDate().
    auto build = [](int y, quint16 m, quint16 d, bool& invalid) -> std::optional<QDate> {
        if (y == 0 || y == -1 || y > 9999 || y < -9999)
            return std::nullopt;
        const auto date = calendarDate(y, m >= 1 && m <= 12 ? m : 1, d >= 1 && d <= 31 ? d : 1);
        if (!date)
            invalid = true;
        return date;
    };
    bool invalid = false;
    const auto a = build(year1, month1, day1, invalid);
    if (invalid)
        return 0;
    const auto b = build(year2, month2, day2, invalid);
    if (invalid || !a || !b)
        return 0;
    // The order of the two dates does not matter here. 15 March to 10 May 1900 is 1 month 26 days,
    // so the result is 1 with unit 2.
    const DateSpan span = dateDifference(*a, *b);
    if (span.years > 0) {
        unit = 1;
        return span.years;
    }
    // A month filled in as 1 would give an invented count, so months are reported only when both
    // were given.
    if (month1 >= 1 && month1 <= 12 && month2 >= 1 && month2 <= 12 && span.months > 0) {
        unit = 2;
        return span.months;
    }
    if (day1 >= 1 && day1 <= 31 && day2 >= 1 && day2 <= 31 && span.days > 0) {
        unit = 3;
        return span.days;
    }
    return 0;
}

namespace {

// Russian and Ukrainian share the rule that picks the form of a count (11 to
// 14 are tested on the count itself); each has its own words.
QString countWord(int n, int unit, const QString& langCode)
{
    const bool russian = langCode == QLatin1String("RU");
    const bool ukrainian = langCode == QLatin1String("UA");
    if (russian || ukrainian) {
        static const char* kRussian[3][3] = {
            {"год", "года", "лет"}, {"месяц", "месяца", "месяцев"}, {"день", "дня", "дней"}};
        static const char* kUkrainian[3][3] = {
            {"рік", "роки", "років"}, {"місяць", "місяці", "місяців"}, {"день", "дні", "днів"}};
        int form = 2;
        // 21 takes form 0 ("год"), 22 form 1 ("года"), 12 and 25 form 2 ("лет"); the teens must be
        // tested first, or 12 would take form 1.
        if (n >= 11 && n <= 14)
            form = 2;
        else if (n % 10 == 1)
            form = 0;
        else if (n % 10 >= 2 && n % 10 <= 4)
            form = 1;
        return QString::fromUtf8(russian ? kRussian[unit][form] : kUkrainian[unit][form]);
    }
    static const char* kOne[] = {"year", "month", "day"};
    static const char* kMany[] = {"years", "months", "days"};
    return QString::fromLatin1(n == 1 ? kOne[unit] : kMany[unit]);
}

} // namespace

QString ageText(quint16 days, quint16 months, quint16 years, bool allUnits, const QString& langCode)
{
    QString text;
    // Largest unit first, in the order of the unit index that countWord() uses for its tables.
    const quint16 counts[] = {years, months, days};
    for (int unit = 0; unit < 3; ++unit) {
        if (counts[unit] == 0)
            continue;
        const QString item = QString::number(counts[unit]) + QLatin1Char(' ') + countWord(counts[unit], unit, langCode);
        // 2 months and 5 days in English give "2 months", or "2 months 5 days" with allUnits;
        // three zero counts leave the text empty.
        if (text.isEmpty())
            text = item;
        else if (allUnits)
            text += QLatin1Char(' ') + item;
    }
    return text.trimmed();
}

void AgeText(quint16 days, quint16 months, quint16 years, bool allUnits, QString& text)
{
    text = ageText(days, months, years, allUnits, GetLangCode());
}

int YearsSince(quint16 year, quint16 month, quint16 day)
{
    if (year == 0)
        return 0;
    const int m = month >= 1 && month <= 12 ? month : 1;
    const int d = day >= 1 && day <= 31 ? day : 1;
    // A year of 65535, which is an unknown -1, is refused here, as is 31 April, and both give 0.
    const auto date = calendarDate(year, m, d);
    if (!date)
        return 0;
    return dateDifference(*date, dateClockToday()).years;
}

} // namespace kl
