#include "exchange/import/ImportValues.h"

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

std::optional<double> ImportValues::gedcomCoordinate(const QString& text)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    double sign = 1.0;
    const QChar h = t.front().toUpper();
    if (h == QLatin1Char('N') || h == QLatin1Char('E')) {
        t.remove(0, 1);
    } else if (h == QLatin1Char('S') || h == QLatin1Char('W')) {
        sign = -1.0;
        t.remove(0, 1);
    }
    bool ok = false;
    const double v = t.trimmed().toDouble(&ok); // C locale: "." is the decimal point
    if (!ok)
        return std::nullopt;
    return sign * v;
}

} // namespace kl::gedcom
