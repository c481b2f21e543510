#pragma once

#include "database/datasets/DateAccess.h"

#include <QVariant>

#include <optional>
#include <utility>
#include <vector>

namespace kl::datasets {

// A date as days on the Gregorian calendar: one day for a single date, the
// lower bound of the first and the upper bound of the second date for a
// range or period. None for a kind without days or a day that does not exist.
struct DayPair {
    qint64 first = 0;
    qint64 last = 0;
};
std::optional<DayPair> dateDays(const DateParts& date);

// Order of two grid cells holding DATE_IDs: no date (null or unknown id)
// first; single days by day; a day against a range, or two ranges, only
// when wholly before or after, else equal; kind 0 and impossible days equal
// to everything. Not a strict weak order.
int CompareDateIds(const QVariant& v1, const QVariant& v2);

// Sorts keys by their dates: each date turned into its days once, then a
// stable sort by the rule of CompareDateIds; ties keep ascending key order.
// `dates` holds each key's DATE_ID (null for none), index-aligned with `keys`.
void sortKeysByDate(std::vector<int>& keys, const std::vector<QVariant>& dates, bool descending);

// A date's place in that order, from its parts as read (none: no date), for
// lists that read the parts with their keys instead of through the date
// cache; the same sort on them.
struct DateSortKey {
    bool present = false;
    bool comparable = false;
    DayPair days;
};
DateSortKey dateSortKey(const std::optional<DateParts>& date);
void sortKeysByDate(std::vector<int>& keys, const std::vector<DateSortKey>& dates, bool descending);

// A key beside its date's place in that order, its days in 32 bits (any day
// of a real calendar): for lists of a million keys that are built without a
// list of DateSortKey beside them.
struct DatedKey {
    qint32 first = 0;
    qint32 last = 0;
    int key = 0;
    bool present = false;
    bool comparable = false;
};
// `date` as a DatedKey of `key`; false when its days do not fit in 32 bits
// (such lists sort through sortKeysByDate).
bool datedKey(const DateSortKey& date, int key, DatedKey& out);
// Sorts entries of distinct keys, given in ascending key order, by their
// dates: the same order sortKeysByDate gives those keys and dates.
void sortDatedKeys(std::vector<DatedKey>& entries, bool descending);

} // namespace kl::datasets
