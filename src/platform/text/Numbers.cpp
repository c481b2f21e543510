#include "platform/text/Numbers.h"

#include <cmath>

namespace kl::text {

QString floatToSvg(double value, int decimals)
{
    if (!std::isfinite(value))
        return QStringLiteral("0");
    QString s = QString::number(roundHalfEven(value, decimals), 'f', decimals);
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    if (s == QStringLiteral("-0"))
        s = QStringLiteral("0");
    return s;
}

QString formatFixed(double value, int decimals)
{
    return QString::number(roundHalfEven(value, decimals), 'f', decimals);
}

qint64 roundHalfEven(double value)
{
    const double r = std::nearbyint(value); // default rounding mode: to nearest, ties to even
    return static_cast<qint64>(r);
}

double roundHalfEven(double value, int decimals)
{
    if (!std::isfinite(value))
        return value;
    const double scale = std::pow(10.0, decimals);
    const double scaled = value * scale;
    // Decide ties on the decimal text, not on the binary value, so that 2.675 -> 2.68 stays
    // what a person reading the number expects at the given places.
    const double lower = std::floor(scaled);
    const double diff = scaled - lower;
    double r;
    if (std::fabs(diff - 0.5) < 1e-9)
        r = std::fmod(lower, 2.0) == 0.0 ? lower : lower + 1.0;
    else
        r = std::nearbyint(scaled);
    return r / scale;
}

} // namespace kl::text
