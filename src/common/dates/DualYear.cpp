/*
 * Recognizes years written as two consecutive numbers around a slash and carries that spelling
 * over into newly composed text. keepDualYears asks dualYearIn for the old spelling of each year,
 * and that tests candidate pairs with dualYearOf.
 */
#include "common/dates/DualYear.h"

#include <QRegularExpression>

namespace kl {

namespace {

bool digitsOnly(QStringView s)
{
    if (s.isEmpty())
        return false;
    for (const QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

} // namespace

int dualYearOf(QStringView word)
{
    const qsizetype slash = word.indexOf(QLatin1Char('/'));
    if (slash < 1)
        return -1;
    const QStringView first = word.left(slash);
    const QStringView second = word.mid(slash + 1);
    // Four digits at most keep both numbers, and the scale below, well inside an int.
    if (!digitsOnly(first) || !digitsOnly(second) || first.size() > 4 || second.size() > 4)
        return -1;
    const int older = first.toInt();
    int later = second.toInt();
    if (second.size() < first.size()) {
        // The last digits of the later year: 1652/53, 1699/00.
        int scale = 1;
        for (qsizetype i = 0; i < second.size(); ++i)
            scale *= 10;
        // Borrows the leading digits of the first year: 1652/53 has scale 100, so 53 + 1600 =
        // 1653. For 1699/00 the sum 1600 is not later than 1699, so one more scale gives 1700.
        later += older / scale * scale;
        if (later <= older)
            later += scale;
    }
    return later == older + 1 ? later : -1;
}

QString dualYearIn(QStringView text, int year)
{
    if (year <= 0 || !text.contains(QLatin1Char('/')))
        return {};
    // Every two runs of digits with one "/" between them: a date written
    // with slashes ("21/01/1652/53") has other such pairs.
    auto isDigit = [&](qsizetype i) { return i >= 0 && i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); };
    qsizetype i = 0;
    while (i < text.size()) {
        if (!isDigit(i)) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        while (isDigit(i))
            ++i;
        // The index stays on the slash after a failed pair, so the second number is tried again as
        // a first: "21/01/1652/53" yields 21/01, 01/1652, then 1652/53.
        if (i < text.size() && text[i] == QLatin1Char('/') && isDigit(i + 1)) {
            qsizetype end = i + 1;
            while (isDigit(end))
                ++end;
            const QStringView pair = text.mid(start, end - start);
            if (dualYearOf(pair) == year)
                return pair.toString();
        }
    }
    return {};
}

QString keepDualYears(const QString& composed, QStringView old, int y1, int y2)
{
    QString out = composed;
    for (const int year : {y1, y2}) {
        const QString dual = dualYearIn(old, year);
        // Without the second test, equal y1 and y2 would expand "1652/1653" again, because its own
        // 1653 matches the pattern below.
        if (dual.isEmpty() || out.contains(dual))
            continue;
        // The year as the text writes it: with leading zeros, not in another number.
        const QRegularExpression plain(QStringLiteral("(?<![0-9])0*%1(?![0-9])").arg(year));
        out.replace(plain, dual);
    }
    return out;
}

} // namespace kl
