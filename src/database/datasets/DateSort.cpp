#include "database/datasets/DateSort.h"

#include "common/dates/DateArithmetic.h"

#include <QDate>

#include <algorithm>
#include <numeric>

namespace kl::datasets {

namespace {

std::optional<qint64> dayOf(bool upper, int style, int d, int m, int y)
{
    const std::optional<DayMonthYear> n = NormalizeDateParts(upper, style, d, m, y);
    if (!n)
        return std::nullopt;
    const QDate date(n->year, n->month, n->day);
    if (!date.isValid())
        return std::nullopt;
    return date.toJulianDay();
}

// Present but not comparable: equal to every date.
struct Key {
    bool present = false;
    bool comparable = false;
    DayPair days;
};

Key keyOf(const QVariant& v)
{
    Key k;
    if (v.isNull())
        return k;
    const std::optional<DateParts> p = lookupDate(v.toInt());
    if (!p)
        return k;
    k.present = true;
    if (const std::optional<DayPair> d = dateDays(*p)) {
        k.comparable = true;
        k.days = *d;
    }
    return k;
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

void sortKeysByDate(std::vector<int>& keys, const std::vector<QVariant>& dates, bool descending)
{
    std::vector<size_t> order(keys.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::vector<Key> k(keys.size());
    for (size_t i = 0; i < keys.size(); ++i)
        k[i] = keyOf(i < dates.size() ? dates[i] : QVariant());
    // Ascending keys first, so that ties keep them in that order.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return keys[a] < keys[b]; });
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const int c = compareKeys(k[a], k[b]);
        return descending ? c > 0 : c < 0;
    });
    std::vector<int> sorted;
    sorted.reserve(keys.size());
    for (size_t i : order)
        sorted.push_back(keys[i]);
    keys.swap(sorted);
}

} // namespace kl::datasets
