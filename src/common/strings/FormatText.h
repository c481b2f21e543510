#pragma once

#include <QString>
#include <QStringList>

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

} // namespace kl
