#include "exchange/import/ImportValues.h"

#include <charconv>

namespace kl::gedcom {

QVariant ImportValues::RestrictionToResn(const QString& word)
{
    const QString u = word.trimmed().toUpper();
    if (u == QLatin1String("CONFIDENTIAL"))
        return 1;
    if (u == QLatin1String("LOCKED"))
        return 2;
    if (u == QLatin1String("PRIVACY"))
        return 3;
    return {};
}

QVariant ImportValues::QuayText(const QString& quay)
{
    // A citation without a quality keeps none.
    if (quay.trimmed().isEmpty())
        return {};
    bool ok = false;
    const int v = quay.trimmed().toInt(&ok);
    if (!ok || v < 0 || v > 4)
        return 1;
    return v;
}

namespace {

// The plain decimal form most files write ("51.5", "-0.125"): a sign, digits
// without a leading zero before another digit, a point with digits after it.
// Read without the locale machinery, correctly rounded as QString::toDouble
// reads it; false for any other form, which that reads instead.
bool plainDecimal(QStringView t, double& out)
{
    constexpr qsizetype kMax = 40;
    if (t.isEmpty() || t.size() > kMax)
        return false;
    char buffer[kMax];
    qsizetype n = 0;
    qsizetype i = 0;
    if (t[0] == QLatin1Char('-'))
        buffer[n++] = '-', ++i;
    else if (t[0] == QLatin1Char('+'))
        ++i;
    const qsizetype digitsFrom = i;
    while (i < t.size() && t[i] >= QLatin1Char('0') && t[i] <= QLatin1Char('9'))
        buffer[n++] = static_cast<char>(t[i++].unicode());
    const qsizetype intDigits = i - digitsFrom;
    if (intDigits == 0 || (intDigits > 1 && t[digitsFrom] == QLatin1Char('0')))
        return false;
    if (i < t.size()) {
        if (t[i] != QLatin1Char('.'))
            return false;
        buffer[n++] = '.';
        const qsizetype fraction = ++i;
        while (i < t.size() && t[i] >= QLatin1Char('0') && t[i] <= QLatin1Char('9'))
            buffer[n++] = static_cast<char>(t[i++].unicode());
        if (i == fraction || i < t.size())
            return false;
    }
    const auto [end, error] = std::from_chars(buffer, buffer + n, out);
    return error == std::errc() && end == buffer + n;
}

} // namespace

std::optional<double> ImportValues::gedcomCoordinate(const QString& text)
{
    QStringView t = QStringView(text).trimmed();
    if (t.isEmpty())
        return std::nullopt;
    double sign = 1.0;
    const QChar h = t.front().toUpper();
    if (h == QLatin1Char('N') || h == QLatin1Char('E')) {
        t = t.sliced(1);
    } else if (h == QLatin1Char('S') || h == QLatin1Char('W')) {
        sign = -1.0;
        t = t.sliced(1);
    }
    t = t.trimmed();
    double v = 0;
    if (plainDecimal(t, v))
        return sign * v;
    bool ok = false;
    v = t.toDouble(&ok); // C locale: "." is the decimal point
    if (!ok)
        return std::nullopt;
    return sign * v;
}

} // namespace kl::gedcom
