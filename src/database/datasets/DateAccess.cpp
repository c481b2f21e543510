/*
 * Turns stored date parts into calendar days, year counts and age texts. Dates are fetched by id
 * through one replaceable function shared by the whole program; until it is set, no date is found.
 * Bounds are normalized first and only then made into a QDate, which may fail.
 */
#include "database/datasets/DateAccess.h"

#include "common/dates/CalendarDate.h"
#include "common/dates/DateArithmetic.h"

namespace kl::datasets {

namespace {

DateLookup& lookupSlot()
{
    static DateLookup lookup;
    return lookup;
}

std::optional<DayMonthYear> bound(const DateParts& p, bool second, bool upper)
{
    return NormalizeDateParts(upper, p.style, second ? p.d2 : p.d1, second ? p.m2 : p.m1, second ? p.y2 : p.y1);
}

} // namespace

void setDateLookup(DateLookup lookup)
{
    lookupSlot() = std::move(lookup);
}

std::optional<DateParts> lookupDate(int dateId)
{
    // Calling an empty std::function would throw, so an unset lookup is answered here as no date.
    if (dateId <= 0 || !lookupSlot())
        return std::nullopt;
    return lookupSlot()(dateId);
}

std::optional<QDate> boundDate(const DateParts& p, bool second, bool upper)
{
    const std::optional<DayMonthYear> b = bound(p, second, upper);
    if (!b)
        return std::nullopt;
    return calendarDate(b->year, b->month, b->day);
}

std::optional<QDate> calendarValue(const DateParts& p)
{
    // A year before the era has its sign; -1 is an unknown year.
    auto known = [](int y) { return y > 0 || y < -1; };
    if (p.kind == 1 && known(p.y1))
        return boundDate(p, false, false);
    if ((p.kind == 2 || p.kind == 3) && known(p.y1) && known(p.y2)) {
        // Averaged as parts, so that day 31 of an upper bound still counts.
        const std::optional<DayMonthYear> lo = bound(p, false, false);
        const std::optional<DayMonthYear> hi = bound(p, true, true);
        if (!lo || !hi)
            return std::nullopt;
        // Bounds 1 January 1900 and 31 December 1901 give 16 June 1900, by integer division.
        // Bounds 31 May and 31 July give 31 June, which is no date.
        return calendarDate((lo->year + hi->year) / 2, (lo->month + hi->month) / 2, (lo->day + hi->day) / 2);
    }
    return std::nullopt;
}

int yearsBetween(const QDate& a, const QDate& b)
{
    return dateDifference(a, b).years;
}

int yearsSince(int year, int month, int day, const QDate& today)
{
    // Years before the era also give 0.
    if (year <= 0)
        return 0;
    const std::optional<QDate> d = calendarDate(year, month >= 1 && month <= 12 ? month : 1, day >= 1 && day <= 31 ? day : 1);
    if (!d)
        return 0;
    return yearsBetween(*d, today);
}

QString ageText(int days, int months, int years)
{
    QString text;
    // The casts wrap negative numbers, so the parts must lie between 0 and 65535.
    AgeText(static_cast<quint16>(days), static_cast<quint16>(months), static_cast<quint16>(years), false, text);
    return text;
}

} // namespace kl::datasets
