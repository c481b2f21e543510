#pragma once

// A desktop note and what the wire makes of it: line breaks dropped, "|"
// and "#" as their look-alikes.

#include <QString>

namespace kl::test {

inline QString onTheWire(const QString& note)
{
    QString s = note;
    s.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    s.replace(QLatin1Char('|'), QChar(0x00A6)).replace(QLatin1Char('#'), QChar(0xFF03));
    return s;
}

// Where, in the desktop's note, the sent character `n` stands.
inline qsizetype desktopIndexOfSent(const QString& note, qsizetype n)
{
    qsizetype seen = 0;
    for (qsizetype i = 0; i < note.size(); ++i) {
        if (note[i] == QLatin1Char('\r') || note[i] == QLatin1Char('\n'))
            continue;
        if (seen++ == n)
            return i;
    }
    return note.size();
}

} // namespace kl::test
