#pragma once

#include <QDate>
#include <QtGlobal>

#include <optional>

namespace kl {

// A calendar date: proleptic Gregorian, year 1 to 9999, or before the era
// with its sign, -2 (2 BC) to -9999. Every routine that "builds a calendar
// date" from parts goes through calendarDate(), so that year 0, -1 (an
// unknown year in a date record) and years past 9999 are refused alike.
std::optional<QDate> calendarDate(int year, int month, int day);
bool isCalendarDate(int year, int month, int day);
int daysInMonth(int year, int month);

// The same in the calendar of a date record's STYLE_ID (1 Julian, any other
// value Gregorian), the same years of that calendar: a Julian date is checked
// by Julian rules (29 February 1900 exists there). The QDate is the day the
// date names, so that dates of both calendars compare by their Julian day number.
std::optional<QDate> calendarDate(int year, int month, int day, int style);
bool isCalendarDate(int year, int month, int day, int style);
int daysInMonth(int year, int month, int style);

// The same day and month n years later (29 February becomes 28 February in a
// common year); none when the result leaves the calendar.
std::optional<QDate> addYearsTo(const QDate& date, int years);

// Whole years, months and days from the earlier of two dates to the later;
// a month is borrowed with the length of the earlier date's month.
struct DateSpan {
    quint16 years = 0;
    quint16 months = 0;
    quint16 days = 0;
};
DateSpan dateDifference(const QDate& a, const QDate& b);

// Day, month and year of a date in the genealogical sense (any part may be -1).
struct DayMonthYear {
    int day = -1;
    int month = -1;
    int year = -1;
    bool operator==(const DayMonthYear&) const = default;
};

} // namespace kl
