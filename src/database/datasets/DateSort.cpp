#include "database/datasets/DateSort.h"

#include "common/dates/DateArithmetic.h"

#include <QDate>

#include <algorithm>
#include <limits>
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

// Each key beside its date's span, so that the sort compares neighbours in
// memory rather than through a list of positions; spans that fit in 32 bits
// (any day of a real calendar) make the entry half as wide, which a million
// of them sort faster for.
template <class Day>
struct Entry {
    Day first = 0;
    Day last = 0;
    int key = 0;
    bool present = false;
    bool comparable = false;
};

// No date first; a date without days equal to every date; otherwise wholly
// after or wholly before, overlapping or touching spans equal.
template <class E>
int compareEntries(const E& a, const E& b)
{
    if (!a.present || !b.present)
        return a.present == b.present ? 0 : (a.present ? 1 : -1);
    if (!a.comparable || !b.comparable)
        return 0;
    if (a.first > b.last)
        return 1;
    if (a.last < b.first)
        return -1;
    return 0;
}

template <class Day>
Entry<Day> entryOf(const Key& k, int key)
{
    return {static_cast<Day>(k.days.first), static_cast<Day>(k.days.last), key, k.present, k.comparable};
}

int compareKeys(const Key& a, const Key& b)
{
    return compareEntries(entryOf<qint64>(a, 0), entryOf<qint64>(b, 0));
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

namespace {

// Puts distinct keys of a narrow range (a table's keys) in ascending order
// by their values, in one pass instead of a sort; false, with the entries
// as they were, when the keys repeat or spread too wide for it.
template <class Day>
bool placeByKey(std::vector<Entry<Day>>& entries)
{
    if (entries.size() < 2)
        return false;
    const auto [low, high] = std::minmax_element(entries.begin(), entries.end(),
                                                 [](const Entry<Day>& a, const Entry<Day>& b) { return a.key < b.key; });
    const qint64 span = qint64(high->key) - qint64(low->key) + 1;
    if (span > 4 * qint64(entries.size()))
        return false;
    const qint64 first = low->key;
    std::vector<qint64> at(static_cast<size_t>(span), -1);
    for (size_t i = 0; i < entries.size(); ++i) {
        qint64& slot = at[static_cast<size_t>(entries[i].key - first)];
        if (slot >= 0)
            return false;
        slot = static_cast<qint64>(i);
    }
    std::vector<Entry<Day>> placed;
    placed.reserve(entries.size());
    for (const qint64 i : at)
        if (i >= 0)
            placed.push_back(entries[static_cast<size_t>(i)]);
    entries.swap(placed);
    return true;
}

// The one sort of every date order: the comparison is not a strict weak
// order, so the result is that of this algorithm on entries in ascending key
// order, whichever list they were built from.
template <class E>
void stableSortByDate(std::vector<E>& entries, bool descending)
{
    std::stable_sort(entries.begin(), entries.end(), [descending](const E& a, const E& b) {
        const int c = compareEntries(a, b);
        return descending ? c > 0 : c < 0;
    });
}

template <class Day>
void sortEntries(std::vector<int>& keys, const std::vector<DateSortKey>& dates, bool descending)
{
    std::vector<Entry<Day>> entries(keys.size());
    for (size_t i = 0; i < keys.size(); ++i)
        entries[i] = entryOf<Day>(i < dates.size() ? dates[i] : Key{}, keys[i]);
    // Ascending keys first, so that ties keep them in that order (keys of
    // equal value keep theirs).
    const auto byKey = [](const Entry<Day>& a, const Entry<Day>& b) { return a.key < b.key; };
    if (!std::is_sorted(entries.begin(), entries.end(), byKey) && !placeByKey(entries))
        std::stable_sort(entries.begin(), entries.end(), byKey);
    stableSortByDate(entries, descending);
    for (size_t i = 0; i < entries.size(); ++i)
        keys[i] = entries[i].key;
}

} // namespace

bool datedKey(const DateSortKey& date, int key, DatedKey& out)
{
    const auto narrow = [](qint64 day) {
        return day >= std::numeric_limits<qint32>::min() && day <= std::numeric_limits<qint32>::max();
    };
    if (date.comparable && !(narrow(date.days.first) && narrow(date.days.last)))
        return false;
    out = {static_cast<qint32>(date.days.first), static_cast<qint32>(date.days.last), key, date.present, date.comparable};
    return true;
}

void sortDatedKeys(std::vector<DatedKey>& entries, bool descending)
{
    stableSortByDate(entries, descending);
}

void sortKeysByDate(std::vector<int>& keys, const std::vector<DateSortKey>& dates, bool descending)
{
    const auto narrow = [](qint64 day) {
        return day >= std::numeric_limits<qint32>::min() && day <= std::numeric_limits<qint32>::max();
    };
    const bool fits = std::all_of(dates.begin(), dates.end(),
                                  [&](const Key& d) { return !d.comparable || (narrow(d.days.first) && narrow(d.days.last)); });
    if (fits)
        sortEntries<qint32>(keys, dates, descending);
    else
        sortEntries<qint64>(keys, dates, descending);
}

} // namespace kl::datasets
