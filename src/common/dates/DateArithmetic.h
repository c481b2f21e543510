#pragma once

#include "common/dates/CalendarDate.h"

#include <QString>
#include <QtGlobal>

#include <optional>

namespace kl {

struct TDateStruct;

// The Gregorian date of a Julian date by the fixed table of offsets (10 days
// from 5 October 1582 up to 13 days from 1 March 1900 to 28 February 2100, and
// so on to 2300; none outside). A date that is not a calendar date (an unknown
// part, 29 February 1700) comes back unchanged.
DayMonthYear JulianToGregorian(int day, int month, int year);
void JulianToGregorian(int day, int month, int year, int& outDay, int& outMonth, int& outYear);

// A complete Gregorian date standing for a possibly partial date: its lower
// bound (missing day 1, month 1, year 1600) or upper bound (day 31, month 12,
// year 2099; day 31 in every month). Julian dates with all parts known are
// converted. None for a style other than 0 and 1.
std::optional<DayMonthYear> NormalizeDateParts(bool upper, int style, int day, int month, int year);

// False only when the child's birth lies outside the parent's age window.
// Works on parsed copies with the given date format; each date is read in its
// own calendar, so Julian and Gregorian dates compare by the day they name.
bool checkParentAge(const TDateStruct& parentBirth, const TDateStruct& childBirth, int minAge, int maxAge,
                    int dateFormat);
bool CheckParentAge(const TDateStruct& parentBirth, const TDateStruct& childBirth, int minAge, int maxAge);
// False only when the first date lies after the second.
bool checkAdoptiveParentAge(const TDateStruct& first, const TDateStruct& second, int dateFormat);
bool CheckAdoptiveParentAge(const TDateStruct& first, const TDateStruct& second);

// The span between two dates in its largest known unit (unit 1 years,
// 2 months, 3 days, 0 none). Parts arrive as 16-bit numbers: -1 is 65535.
int CheckLifeSpan(quint16 year1, quint16 month1, quint16 day1, quint16 year2, quint16 month2, quint16 day2,
                  quint16& unit);
// The same with the years of date records, where a year before the era has
// its sign (-560) and 0 or -1 is unknown.
int lifeSpan(int year1, quint16 month1, quint16 day1, int year2, quint16 month2, quint16 day2, quint16& unit);

// An age or span in words; Russian plural forms for "RU" and "UA", English
// otherwise. With allUnits false only the largest non-zero unit is named.
QString ageText(quint16 days, quint16 months, quint16 years, bool allUnits, const QString& langCode);
void AgeText(quint16 days, quint16 months, quint16 years, bool allUnits, QString& text);

// Whole years from a date to today; 0 for year 0 or a date that cannot be built.
int YearsSince(quint16 year, quint16 month, quint16 day);

} // namespace kl
