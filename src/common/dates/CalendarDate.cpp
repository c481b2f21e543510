/*
 * Checks and builds dates in the Gregorian or Julian calendar and does year arithmetic on them.
 * Both calendars end in a QDate, so later code can compare them directly. Year sums go through
 * astronomical() and back through written(), because signed years skip 0 and would be one off
 * across the era.
 */
#include "common/dates/CalendarDate.h"

namespace kl {

namespace {
// Years are counted as written: the year before 1 is 1 BC, held as -1 by
// QDate, though the date records keep -1 for an unknown year, so the first
// year before the era a record can hold is 2 BC (-2). The arithmetic runs on
// the astronomical count, which has a year 0.
int astronomical(int y)
{
    return y < 0 ? y + 1 : y;
}

int written(qint64 a)
{
    return static_cast<int>(a <= 0 ? a - 1 : a);
}

bool inCalendar(int y)
{
    return (y >= 1 && y <= 9999) || (y <= -2 && y >= -9999);
}

bool isLeap(int y)
{
    // -5 becomes -4, so 5 BC is a leap year.
    y = astronomical(y);
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

bool isJulian(int style)
{
    return style == 1;
}
} // namespace

int daysInMonth(int year, int month)
{
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && isLeap(year) ? 29 : kDays[month - 1];
}

bool isCalendarDate(int year, int month, int day)
{
    return inCalendar(year) && month >= 1 && month <= 12 && day >= 1 && day <= daysInMonth(year, month);
}

std::optional<QDate> calendarDate(int year, int month, int day)
{
    if (!isCalendarDate(year, month, day))
        return std::nullopt;
    return QDate(year, month, day);
}

int daysInMonth(int year, int month, int style)
{
    if (!isJulian(style))
        return daysInMonth(year, month);
    if (month == 2)
        return astronomical(year) % 4 == 0 ? 29 : 28;
    return daysInMonth(year, month);
}

bool isCalendarDate(int year, int month, int day, int style)
{
    return inCalendar(year) && month >= 1 && month <= 12 && day >= 1 && day <= daysInMonth(year, month, style);
}

std::optional<QDate> calendarDate(int year, int month, int day, int style)
{
    if (!isJulian(style))
        return calendarDate(year, month, day);
    if (!isCalendarDate(year, month, day, style))
        return std::nullopt;
    // Julian day number of a Julian calendar date.
    const qint64 a = (14 - month) / 12;
    // Counts the year from March, so that the leap day falls at its end. Julian 29 February 1900
    // has a = 1, y = 6699 and m = 11, giving 29 + 337 + 2445135 + 1674 - 32083 = 2415092, which is
    // Gregorian 13 March 1900.
    const qint64 y = static_cast<qint64>(astronomical(year)) + 4800 - a;
    const qint64 m = month + 12 * a - 3;
    return QDate::fromJulianDay(day + (153 * m + 2) / 5 + 365 * y + y / 4 - 32083);
}

std::optional<QDate> addYearsTo(const QDate& date, int years)
{
    // From -2, one year on is astronomical 0, written -1, and is refused; two years on is year 1.
    const int y = written(static_cast<qint64>(astronomical(date.year())) + years);
    if (!inCalendar(y))
        return std::nullopt;
    int day = date.day();
    if (date.month() == 2 && day == 29 && !isLeap(static_cast<int>(y)))
        day = 28;
    return calendarDate(static_cast<int>(y), date.month(), day);
}

DateSpan dateDifference(const QDate& a, const QDate& b)
{
    // Ordering the dates first keeps the counts from going negative, which the unsigned casts at
    // the end rely on.
    const QDate& e = a <= b ? a : b;
    const QDate& l = a <= b ? b : a;
    int years = astronomical(l.year()) - astronomical(e.year());
    int months = 0;
    int days = 0;
    if (l.month() < e.month()) {
        months = 12;
        --years;
    }
    months += l.month() - e.month();
    if (l.day() < e.day()) {
        // 20 May 2000 to 10 May 2001 starts as 1 year 0 months; borrowing May's 31 days turns it
        // into 0 years 11 months 21 days.
        days += daysInMonth(e.year(), e.month());
        if (months == 0) {
            --years;
            months = 11;
        } else {
            --months;
        }
    }
    days += l.day() - e.day();
    return DateSpan{static_cast<quint16>(years), static_cast<quint16>(months), static_cast<quint16>(days)};
}

} // namespace kl
