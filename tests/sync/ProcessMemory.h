#pragma once

// The memory of this process, which runs the server's work (its window and
// its workers): the resident size now, and the peak since the last reset as
// the kernel counts it, so that a short burst between two looks is seen too.

#include <QFile>

#include <algorithm>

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

// The peak growth of this process's memory from start() on: the kernel's
// own peak when it can be reset, else the largest resident size sampled.
class PeakWatch {
public:
    void start()
    {
        kernelPeak_ = resetPeak();
        before_ = sampled_ = residentMb();
    }
    void sample() { sampled_ = std::max(sampled_, residentMb()); }
    qint64 growthMb()
    {
        sample();
        return (kernelPeak_ ? std::max(sampled_, peakMb()) : sampled_) - before_;
    }

private:
    bool kernelPeak_ = false;
    qint64 before_ = 0;
    qint64 sampled_ = 0;
};

} // namespace kl::test
