#include "support/HeldLocks.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <sys/stat.h>
#include <unistd.h>

namespace kl::test {

QStringList locksOf(const QString& file)
{
    struct stat st {};
    if (::stat(QFile::encodeName(file).constData(), &st) != 0)
        return {};
    QFile f(QStringLiteral("/proc/locks"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // "1: POSIX  ADVISORY  READ 1234 08:01:5678 128 128": the owner's pid
    // stands before the device and inode ("->" lines of waiters carry one more field).
    static const QRegularExpression device(QStringLiteral("^[0-9a-f]+:[0-9a-f]+:(\\d+)$"));
    QStringList out;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QStringList fields = QString::fromLatin1(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (int i = 1; i < fields.size(); ++i)
            if (const auto m = device.match(fields[i]);
                m.hasMatch() && m.captured(1).toULongLong() == st.st_ino && fields[i - 1].toLongLong() == ::getpid())
                out << QString::fromLatin1(line);
    }
    return out;
}

QStringList deletedDescriptors(const QString& file)
{
    QStringList out;
    for (const QString& fd : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char target[4096];
        const QByteArray link = QFile::encodeName(QStringLiteral("/proc/self/fd/") + fd);
        const ssize_t n = ::readlink(link.constData(), target, sizeof target - 1);
        if (n <= 0)
            continue;
        const QString to = QFile::decodeName(QByteArray(target, static_cast<int>(n)));
        if (to.startsWith(file) && to.endsWith(QStringLiteral(" (deleted)")))
            out << to;
    }
    return out;
}

QString sqliteTool(const QString& file, const QString& sql, int* exitCode)
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"),
            {QStringLiteral("-batch"), QStringLiteral("-cmd"), QStringLiteral(".timeout 30000"), file, sql});
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        *exitCode = -1;
        return {};
    }
    *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
}

} // namespace kl::test
