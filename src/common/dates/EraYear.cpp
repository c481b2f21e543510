/*
 * Turns signed years in composed text into unsigned ones followed by an era word, reusing the
 * words of the old text in their order.
 */
#include "common/dates/EraYear.h"

namespace kl {

bool isEraWord(QStringView word)
{
    for (const char* era : {"BC", "B.C.", "BCE", "B.C.E."})
        if (word.compare(QLatin1String(era), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QStringList eraWordsIn(QStringView text)
{
    QStringList out;
    for (const QStringView w : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (isEraWord(w))
            out << w.toString();
    return out;
}

QString keepEraWords(const QString& composed, QStringView old)
{
    if (!composed.contains(QLatin1Char('-')))
        return composed;
    const QStringList eras = eraWordsIn(old);
    int next = 0;
    QStringList words = composed.split(QLatin1Char(' '));
    for (QString& w : words) {
        // A year with its sign: after the start of the word or a separator.
        bool changed = false;
        for (qsizetype i = 0; i + 1 < w.size(); ++i) {
            // A minus counts as a sign only at the start or after a separator, so separator dashes
            // survive: "15-03--44" becomes "15-03-44". The era word then follows the whole date,
            // and "BC" fills in once the old words run out.
            const bool starts = i == 0 || w[i - 1] == QLatin1Char('.') || w[i - 1] == QLatin1Char('/')
                                || w[i - 1] == QLatin1Char('-');
            if (w[i] == QLatin1Char('-') && starts && w[i + 1].isDigit()) {
                w.remove(i, 1);
                changed = true;
            }
        }
        if (changed)
            w += QLatin1Char(' ') + (next < eras.size() ? eras[next++] : QStringLiteral("BC"));
    }
    return words.join(QLatin1Char(' '));
}

} // namespace kl
