#pragma once

#include <QDate>
#include <QString>

#include <functional>
#include <optional>

namespace kl::datasets {

// The stored parts of one date (a DATES row or its cached node).
struct DateParts {
    int dateId = 0;
    int style = 0; // 0 Gregorian, 1 Julian
    int kind = 0;  // 1 single date, 2 between, 3 period
    int typeD1 = -1, d1 = -1, m1 = -1, y1 = -1;
    int typeD2 = -1, d2 = -1, m2 = -1, y2 = -1;
};

// Where the calculated fields read dates: the open project's date cache (set
// by the data module), else nothing.
using DateLookup = std::function<std::optional<DateParts>(int dateId)>;
void setDateLookup(DateLookup lookup);
std::optional<DateParts> lookupDate(int dateId);

// The calendar date of the lower (or upper) bound of the first (or second)
// date; std::nullopt when that day does not exist (31 April from an upper bound).
std::optional<QDate> boundDate(const DateParts& d, bool second, bool upper);
// One calendar day for a date: a single date's lower bound; the middle of a
// range or period (the integer means of year, month and day of its lower and
// upper bounds). std::nullopt for other kinds, unknown years or a day that
// does not exist.
std::optional<QDate> calendarValue(const DateParts& d);

// Whole years between two dates (order does not matter).
int yearsBetween(const QDate& a, const QDate& b);

// Whole years from year/month/day (unknown month or day count as 1) to `today`;
// 0 for year 0 or a date that does not exist.
int yearsSince(int year, int month, int day, const QDate& today);

// An age in words, the largest non-zero unit only ("5 months"), in the
// interface language.
QString ageText(int days, int months, int years);

} // namespace kl::datasets
