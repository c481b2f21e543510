#include "places_docs/places/PlaceRules.h"

#include <algorithm>
#include <cmath>

namespace kl {

DmsValue decimalToDms(double value)
{
    DmsValue d;
    d.negative = value < 0;
    const double x = std::fabs(value);
    d.degrees = static_cast<int>(std::trunc(x));
    const double minutes = (x - d.degrees) * 60.0;
    d.minutes = static_cast<int>(std::trunc(minutes));
    d.seconds = (minutes - d.minutes) * 60.0;
    // Seconds that show as 60.000 are a whole minute more.
    if (std::round(d.seconds * 1000.0) >= 60000.0) {
        d.seconds = 0;
        if (++d.minutes == 60) {
            d.minutes = 0;
            ++d.degrees;
        }
    }
    return d;
}

double dmsToDecimal(const DmsValue& dms)
{
    const double x = dms.degrees + dms.minutes / 60.0 + dms.seconds / 3600.0;
    return dms.negative ? -x : x;
}

QString composeFullName(const QStringList& ancestorsBelowRoot, const QString& longName)
{
    // Composed from the node chain, so a name holding "\" stays whole.
    QString result;
    for (const QString& name : ancestorsBelowRoot)
        result += name + QStringLiteral(", ");
    result += longName + QStringLiteral(", ");
    if (result.size() > 2)
        result.chop(2);
    return result;
}

QString buildFullName(std::vector<FullNamePart> parts)
{
    std::stable_sort(parts.begin(), parts.end(), [](const FullNamePart& a, const FullNamePart& b) { return a.SORT_NO < b.SORT_NO; });
    QString result;
    for (const FullNamePart& p : parts) {
        if (!p.IS_SHOW)
            continue;
        result += (p.TYPE_ID != 0 ? p.SHORT_NAME : p.LONG_NAME) + QStringLiteral(", ");
    }
    if (result.size() > 2)
        result.chop(2);
    return result;
}

} // namespace kl
