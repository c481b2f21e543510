/*
 * Decides from the last part of a URL whether a navigation goes ahead, is cancelled or names a
 * person to open. Query and fragment are dropped first, and a name without an underscore is
 * cancelled.
 */
#include "charts/window/PageLink.h"

namespace kl::charts {

PageLink classifyPageLink(const QUrl& url)
{
    const QString full = url.toString(QUrl::RemoveQuery | QUrl::RemoveFragment);
    qsizetype cut = -1;
    for (const QChar c : {QLatin1Char('/'), QLatin1Char('\\'), QLatin1Char(':')})
        cut = std::max(cut, full.lastIndexOf(c));
    const QString name = full.mid(cut + 1);
    const qsizetype us = name.indexOf(QLatin1Char('_'));
    if (us < 0)
        return {PageLink::Cancel, 0};
    const QString head = name.left(us);
    // The comparison is case-sensitive, and other names with an underscore load as usual.
    if (head != QLatin1String("PERS") && head != QLatin1String("FAM"))
        return {PageLink::Proceed, 0};
    if (head == QLatin1String("FAM"))
        return {PageLink::Cancel, 0};
    bool ok = false;
    const QString digits = name.mid(us + 1);
    // The conversion alone would accept a sign, as in "+12", so the digits are checked one by one
    // as well.
    const int id = digits.toInt(&ok);
    // Only plain decimal digits name a person.
    for (const QChar c : digits)
        if (!c.isDigit() || c.unicode() > 127)
            ok = false;
    if (!ok || id <= 0)
        return {PageLink::Cancel, 0};
    return {PageLink::Person, id};
}

} // namespace kl::charts
