#pragma once

// The memory of this process, which runs the server's work (its window and
// its workers): the resident size now, and the peak since the last reset as
// the kernel counts it, so that a short burst between two looks is seen too.

#include <QFile>

namespace kl::test {

inline qint64 statusMb(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qsizetype(qstrlen(key))).trimmed().split(' ').value(0).toLongLong() / 1024;
    return -1;
}

inline qint64 residentMb()
{
    return statusMb("VmRSS:");
}

inline qint64 peakMb()
{
    return statusMb("VmHWM:");
}

// Sets the peak back to the resident size now; false when the kernel does
// not allow it (the peak then holds earlier work too).
inline bool resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

} // namespace kl::test
