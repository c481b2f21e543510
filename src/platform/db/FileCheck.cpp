#include "platform/db/FileCheck.h"

#include "platform/core/Error.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace kl::db {

bool canWrite(const QString& path)
{
    const QFileInfo fi(path);
    if (!fi.exists() || !fi.isWritable())
        return false;
    if (fi.ownerId() == static_cast<uint>(::geteuid()) && !fi.permissions().testFlag(QFileDevice::WriteOwner))
        return false;
    return true;
}

FileCheck checkDatabaseFile(const QString& path, const QStringList& requiredTables, bool needWrite, int timeLimitMs)
{
    const QFileInfo fi(path);
    if (!fi.exists())
        return {FileProblem::Missing, QStringLiteral("missing")};
    if (!fi.isFile())
        return {FileProblem::NotDatabase, QStringLiteral("not a regular file")};
    QFile f(fi.absoluteFilePath());
    if (!f.open(QIODevice::ReadOnly))
        return {FileProblem::Unreadable, f.errorString()};
    // An SQLite file begins with its 100-byte header.
    static const QByteArray magic("SQLite format 3\0", 16);
    const QByteArray header = f.read(100);
    f.close();
    if (header.size() < 100 || !header.startsWith(magic))
        return {FileProblem::NotDatabase, QStringLiteral("no SQLite header")};
    if (needWrite && (!canWrite(fi.absoluteFilePath()) || !canWrite(fi.absolutePath())))
        return {FileProblem::ReadOnly, QStringLiteral("read-only")};

    // Read-write without create: a read-only connection could leave the WAL
    // files of a WAL database behind, since it may not remove them at close.
    Connection c;
    try {
        c.open(fi.absoluteFilePath(), needWrite ? Connection::Mode::ReadWrite : Connection::Mode::ReadOnly,
               Connection::Journal::Keep);
        c.exec(QStringLiteral("PRAGMA query_only=1"));
        c.setTimeLimit(timeLimitMs);
        const QString check = c.scalar(QStringLiteral("PRAGMA quick_check(1)")).toString();
        if (check != QStringLiteral("ok"))
            return {FileProblem::NotDatabase, check};
        for (const QString& table : requiredTables) {
            Statement st(c, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"));
            st.bind(1, table);
            if (!st.step())
                return {FileProblem::NotDatabase, QStringLiteral("no table %1").arg(table)};
        }
    } catch (const Error& e) {
        return {FileProblem::NotDatabase, e.message()};
    }
    return {};
}

} // namespace kl::db
