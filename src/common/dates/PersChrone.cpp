/*
 * Keeps a person's event lines unique and in date order, and computes the age text for an event.
 * Both jobs turn stored date parts into days through NormalizeDateParts and calendarDate, and give
 * up quietly when that fails. Lines are collected with add and ordered by a later call to sort;
 * add itself only appends.
 */
#include "common/dates/PersChrone.h"

#include "common/MainState.h"
#include "common/dates/DateArithmetic.h"
#include "common/dates/DateCache.h"
#include "common/strings/UIStrings.h"
#include "common/utils/LangCodes.h"

#include <algorithm>

namespace kl {

// The first line with a given PERS_EVEN_ID wins. The id is stored before the line is moved from.
bool PersChroneList::add(TPersChrone line)
{
    if (keys_.contains(line.PERS_EVEN_ID))
        return false;
    keys_.insert(line.PERS_EVEN_ID);
    lines_.push_back(std::move(line));
    return true;
}

// The stable sort leaves lines that compare as equal in the order they were added.
void PersChroneList::sort()
{
    std::stable_sort(lines_.begin(), lines_.end(),
                     [](const TPersChrone& a, const TPersChrone& b) { return ComparePersChrone(a, b) < 0; });
}

namespace {

std::optional<QDate> boundDate(bool upper, int style, int d, int m, int y)
{
    const auto parts = NormalizeDateParts(upper, style, d, m, y);
    if (!parts)
        return std::nullopt;
    return calendarDate(parts->year, parts->month, parts->day);
}

} // namespace

// Undated lines come before dated ones. Ranges are placed by their lower bound, and a single date
// on the very day a range starts goes after it. The upper bounds serve only in the validity check;
// an unknown kind or a failed bound gives 0.
int ComparePersChrone(const TPersChrone& a, const TPersChrone& b)
{
    const bool aDated = a.DATE_ID != 0;
    const bool bDated = b.DATE_ID != 0;
    if (!aDated || !bDated)
        return aDated == bDated ? 0 : (aDated ? 1 : -1);
    auto isRange = [](int kind) { return kind == 2 || kind == 3; };
    if ((a.TYPE_ID != 1 && !isRange(a.TYPE_ID)) || (b.TYPE_ID != 1 && !isRange(b.TYPE_ID)))
        return 0;
    const auto a1 = boundDate(false, a.STYLE_ID, a.D1, a.M1, a.Y1);
    const auto a2 = boundDate(true, a.STYLE_ID, a.D2, a.M2, a.Y2);
    const auto b1 = boundDate(false, b.STYLE_ID, b.D1, b.M1, b.Y1);
    const auto b2 = boundDate(true, b.STYLE_ID, b.D2, b.M2, b.Y2);
    if (!a1 || !a2 || !b1 || !b2)
        return 0;
    if (a.TYPE_ID == 1 && b.TYPE_ID == 1)
        return *a1 < *b1 ? -1 : (*b1 < *a1 ? 1 : 0);
    if (a.TYPE_ID == 1)
        return *a1 >= *b1 ? 1 : -1;
    if (b.TYPE_ID == 1)
        return *b1 >= *a1 ? -1 : 1;
    return *a1 < *b1 ? -1 : (*b1 < *a1 ? 1 : 0);
}

namespace {

// Only years above 0 count, so an unknown or negative year yields no age. One such year is enough
// for a range.
bool hasYear(const TDateNode& n)
{
    if (n.TYPE_ID == 1)
        return n.Y1 > 0;
    if (n.TYPE_ID == 2 || n.TYPE_ID == 3)
        return n.Y1 > 0 || n.Y2 > 0;
    return false;
}

// One day standing for a birth or death: a single date's lower bound, or the
// part-by-part midpoint of a range's bounds (halves toward zero).
std::optional<QDate> lifeDay(const TDateNode& n)
{
    const auto lo = NormalizeDateParts(false, n.STYLE_ID, n.D1, n.M1, n.Y1);
    if (!lo)
        return std::nullopt;
    if (n.TYPE_ID == 1)
        return calendarDate(lo->year, lo->month, lo->day);
    const auto hi = NormalizeDateParts(true, n.STYLE_ID, n.D2, n.M2, n.Y2);
    if (!hi)
        return std::nullopt;
    // Bounds 1900-01-01 and 1905-12-31 give year 1902, month 6, day 16.
    return calendarDate((lo->year + hi->year) / 2, (lo->month + hi->month) / 2, (lo->day + hi->day) / 2);
}

} // namespace

QString ageAtEventText(const DateCache& cache, int birthDateId, int deathDateId, int lifeYears, int eventDateId,
                       const QString& langCode)
{
    if (birthDateId <= 0 || eventDateId <= 0)
        return {};
    const TDateNode* ev = cache.find(eventDateId);
    if (!ev || !hasYear(*ev))
        return {};
    const bool range = ev->TYPE_ID == 2 || ev->TYPE_ID == 3;
    const auto e1 = boundDate(false, ev->STYLE_ID, ev->D1, ev->M1, ev->Y1);
    const auto e2 = range ? boundDate(true, ev->STYLE_ID, ev->D2, ev->M2, ev->Y2) : e1;
    if (!e1 || !e2)
        return {};

    const TDateNode* birth = cache.find(birthDateId);
    if (!birth || !hasYear(*birth))
        return {};
    const auto b = lifeDay(*birth);
    if (!b)
        return {};

    std::optional<QDate> end;
    // A death record takes precedence over lifeYears. If it has no usable year, the end stays
    // unset and nothing limits the age from above; an id the cache doesn't hold gives an empty
    // text instead.
    if (deathDateId > 0) {
        const TDateNode* death = cache.find(deathDateId);
        if (!death)
            return {};
        if (hasYear(*death)) {
            end = lifeDay(*death);
            if (!end)
                return {};
        }
    } else if (lifeYears > 0) {
        end = addYearsTo(*b, lifeYears);
        if (!end)
            return {};
    }

    // An event on the day of birth gives no age, while one on the last day of life still does. A
    // range tests its two bounds separately, so one half may be empty beside the dash.
    auto textAt = [&](const QDate& e) -> QString {
        if (e <= *b || (end && e > *end))
            return {};
        const DateSpan span = dateDifference(*b, e);
        return ageText(span.days, span.months, span.years, false, langCode);
    };
    if (!range)
        return textAt(*e1);
    return textAt(*e1) + QStringLiteral(" - ") + textAt(*e2);
}

QString AgeAtEventText(int birthDateId, int deathDateId, int lifeYears, int eventDateId)
{
    const auto& cache = mainState().fDateCache;
    if (!cache)
        return {};
    return ageAtEventText(*cache, birthDateId, deathDateId, lifeYears, eventDateId, GetLangCode());
}

} // namespace kl
