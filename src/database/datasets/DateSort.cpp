#include "database/datasets/DateSort.h"

#include "common/dates/DateArithmetic.h"

#include <QDate>

#include <algorithm>
#include <numeric>

namespace kl::datasets {

namespace {

// The Julian day number of a day of the proleptic Gregorian calendar, as
// QDate gives it, or none for a day that does not exist; worked out directly,
// for lists that turn a million dates into days.
std::optional<qint64> gregorianDay(int y, int m, int d)
{
    if (y == 0 || m < 1 || m > 12 || d < 1)
        return std::nullopt;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // QDate has no year 0: the year before 1 is -1.
    const qint64 year = y < 0 ? qint64(y) + 1 : y;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (d > kDays[m - 1] + (m == 2 && leap ? 1 : 0))
        return std::nullopt;
    const qint64 shifted = m <= 2 ? year - 1 : year;
    const qint64 era = (shifted >= 0 ? shifted : shifted - 399) / 400;
    const qint64 yearOfEra = shifted - era * 400;
    const qint64 dayOfYear = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const qint64 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468 + 2440588;
}

std::optional<qint64> dayOf(bool upper, int style, int d, int m, int y)
{
    const std::optional<DayMonthYear> n = NormalizeDateParts(upper, style, d, m, y);
    if (!n)
        return std::nullopt;
    return gregorianDay(n->year, n->month, n->day);
}

// Present but not comparable: equal to every date.
using Key = DateSortKey;

Key keyOf(const QVariant& v)
{
    if (v.isNull())
        return {};
    return dateSortKey(lookupDate(v.toInt()));
}

int compareKeys(const Key& a, const Key& b)
{
    if (!a.present || !b.present)
        return a.present == b.present ? 0 : (a.present ? 1 : -1);
    if (!a.comparable || !b.comparable)
        return 0;
    // Wholly after or wholly before; overlapping or touching spans are equal.
    if (a.days.first > b.days.last)
        return 1;
    if (a.days.last < b.days.first)
        return -1;
    return 0;
}

} // namespace

std::optional<DayPair> dateDays(const DateParts& date)
{
    if (date.kind == 1) {
        const std::optional<qint64> d = dayOf(false, date.style, date.d1, date.m1, date.y1);
        if (!d)
            return std::nullopt;
        return DayPair{*d, *d};
    }
    if (date.kind == 2 || date.kind == 3) {
        const std::optional<qint64> a = dayOf(false, date.style, date.d1, date.m1, date.y1);
        const std::optional<qint64> b = dayOf(true, date.style, date.d2, date.m2, date.y2);
        if (!a || !b)
            return std::nullopt;
        return DayPair{*a, *b};
    }
    return std::nullopt;
}

int CompareDateIds(const QVariant& v1, const QVariant& v2)
{
    return compareKeys(keyOf(v1), keyOf(v2));
}

DateSortKey dateSortKey(const std::optional<DateParts>& date)
{
    DateSortKey k;
    if (!date)
        return k;
    k.present = true;
    if (const std::optional<DayPair> d = dateDays(*date)) {
        k.comparable = true;
        k.days = *d;
    }
    return k;
}

void sortKeysByDate(std::vector<int>& keys, const std::vector<QVariant>& dates, bool descending)
{
    std::vector<DateSortKey> k(keys.size());
    for (size_t i = 0; i < keys.size(); ++i)
        k[i] = keyOf(i < dates.size() ? dates[i] : QVariant());
    sortKeysByDate(keys, k, descending);
}

void sortKeysByDate(std::vector<int>& keys, const std::vector<DateSortKey>& dates, bool descending)
{
    // Each key beside its date's span, so that the sort compares neighbours
    // in memory rather than through a list of positions.
    struct Entry {
        Key date;
        int key;
    };
    std::vector<Entry> entries(keys.size());
    for (size_t i = 0; i < keys.size(); ++i)
        entries[i] = {i < dates.size() ? dates[i] : Key{}, keys[i]};
    // Ascending keys first, so that ties keep them in that order (keys of
    // equal value keep theirs).
    const auto byKey = [](const Entry& a, const Entry& b) { return a.key < b.key; };
    if (!std::is_sorted(entries.begin(), entries.end(), byKey))
        std::stable_sort(entries.begin(), entries.end(), byKey);
    std::stable_sort(entries.begin(), entries.end(), [descending](const Entry& a, const Entry& b) {
        const int c = compareKeys(a.date, b.date);
        return descending ? c > 0 : c < 0;
    });
    for (size_t i = 0; i < entries.size(); ++i)
        keys[i] = entries[i].key;
}

} // namespace kl::datasets
