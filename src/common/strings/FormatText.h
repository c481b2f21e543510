#pragma once

#include <QString>
#include <QStringList>

#include <algorithm>

namespace kl {

// Fills the string table's C-style placeholders (%s, %d) in order with the
// arguments, taken as plain text: a "%" inside an argument stays as it is.
// Placeholders without an argument are left; "%%" is one percent sign.
inline QString formatText(const QString& pattern, const QStringList& args)
{
    QString out;
    out.reserve(pattern.size());
    qsizetype next = 0;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('%') && i + 1 < pattern.size()) {
            const QChar k = pattern.at(i + 1);
            if (k == QLatin1Char('%')) {
                out += QLatin1Char('%');
                ++i;
                continue;
            }
            if ((k == QLatin1Char('s') || k == QLatin1Char('d')) && next < args.size()) {
                out += args.at(next++);
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

// The form of a count in a text of plural forms separated by "|": English
// and other languages take "one|other"; Russian and Ukrainian ("RU", "UA")
// "one|few|many" (1, 21, 101 take one; 2-4, 22-24 few; 0, 5-20, 11-14 many).
// A text with fewer forms uses its last one.
inline QString pluralForm(const QString& forms, qint64 count, const QString& langCode)
{
    const QStringList list = forms.split(QLatin1Char('|'));
    const qint64 n = count < 0 ? -count : count;
    int index = 0;
    if (langCode == QLatin1String("RU") || langCode == QLatin1String("UA")) {
        const qint64 last = n % 10, lastTwo = n % 100;
        index = last == 1 && lastTwo != 11 ? 0 : last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14) ? 1 : 2;
    } else {
        index = n == 1 ? 0 : 1;
    }
    return list.at(std::min<qsizetype>(index, list.size() - 1));
}

} // namespace kl
