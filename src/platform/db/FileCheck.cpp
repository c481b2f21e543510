#include "platform/db/FileCheck.h"

#include "platform/core/Error.h"
#include "platform/db/Connection.h"
#include "platform/db/HeldFiles.h"
#include "platform/db/SideFiles.h"
#include "platform/db/Statement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace kl::db {

namespace {

// The header and side files of a file no connection of this process holds.
FileCheck checkHeader(const QFileInfo& fi, const QByteArray& header, const QString& readError)
{
    if (header.isEmpty() && !readError.isEmpty())
        return {FileProblem::Unreadable, readError};
    // An SQLite file begins with its 100-byte header.
    static const QByteArray magic("SQLite format 3\0", 16);
    if (header.size() < 100 || !header.startsWith(magic))
        return {FileProblem::NotDatabase, QStringLiteral("no SQLite header")};
    // A cut file: the header's page count (valid while its change counter matches)
    // says more than the file holds, and no write-ahead log holds the rest nor
    // a journal the old state (a transaction killed halfway leaves its file
    // so; SQLite plays the journal back at the open below, unless the journal
    // is foreign, which is refused next).
    auto be32 = [&header](int at) {
        return (quint32(quint8(header[at])) << 24) | (quint32(quint8(header[at + 1])) << 16)
            | (quint32(quint8(header[at + 2])) << 8) | quint32(quint8(header[at + 3]));
    };
    const quint32 rawPageSize = (quint32(quint8(header[16])) << 8) | quint32(quint8(header[17]));
    const qint64 pageSize = rawPageSize == 1 ? 65536 : rawPageSize;
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0)
        return {FileProblem::NotDatabase, QStringLiteral("bad page size")};
    if (be32(92) == be32(24) && be32(28) > 0 && !QFileInfo::exists(fi.absoluteFilePath() + QStringLiteral("-wal"))
        && !QFileInfo::exists(fi.absoluteFilePath() + QStringLiteral("-journal"))
        && qint64(be32(28)) * pageSize > fi.size())
        return {FileProblem::NotDatabase, QStringLiteral("file shorter than its header says")};
    if (const QString foreign = foreignSideFile(fi.absoluteFilePath()); !foreign.isEmpty())
        return {FileProblem::SideFiles, foreign};
    return {};
}

} // namespace

bool canWrite(const QString& path)
{
    const QFileInfo fi(path);
    if (!fi.exists() || !fi.isWritable())
        return false;
    if (fi.ownerId() == static_cast<uint>(::geteuid()) && !fi.permissions().testFlag(QFileDevice::WriteOwner))
        return false;
    return true;
}

FileCheck checkDatabaseFile(const QString& path, const QStringList& requiredTables, bool needWrite, int timeLimitMs,
                            Depth depth)
{
    const QFileInfo fi(path);
    if (!fi.exists())
        return {FileProblem::Missing, QStringLiteral("missing")};
    if (!fi.isFile())
        return {FileProblem::NotDatabase, QStringLiteral("not a regular file")};
    // A file a connection of this process holds (the open project) is read
    // through SQLite alone: a descriptor of our own would drop its locks when
    // it closed. Its header and side files are that connection's.
    bool held = false;
    QString error;
    const QByteArray header = readUnheldHead(fi.absoluteFilePath(), 100, &held, &error);
    if (!held) {
        if (const FileCheck c = checkHeader(fi, header, error); !c.ok())
            return c;
    }
    if (needWrite && (!canWrite(fi.absoluteFilePath()) || !canWrite(fi.absolutePath())))
        return {FileProblem::ReadOnly, QStringLiteral("read-only")};
    // Log files left beside it that cannot be written would make SQLite open the
    // project read-only and fail at the first change.
    if (needWrite)
        for (const char* suffix : {"-wal", "-shm", "-journal"}) {
            const QString side = fi.absoluteFilePath() + QLatin1String(suffix);
            if (QFileInfo::exists(side) && !canWrite(side))
                return {FileProblem::ReadOnly, QStringLiteral("read-only %1").arg(QLatin1String(suffix))};
        }

    // Read-write without create: a read-only connection could leave the WAL
    // files of a WAL database behind, since it may not remove them at close.
    Connection c;
    c.setReceived(depth == Depth::Whole);
    try {
        c.open(fi.absoluteFilePath(), needWrite ? Connection::Mode::ReadWrite : Connection::Mode::ReadOnly,
               Connection::Journal::Keep);
        c.exec(QStringLiteral("PRAGMA query_only=1"));
        c.setTimeLimit(timeLimitMs);
        QStringList present;
        for (const QString& table : requiredTables) {
            Statement st(c, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"));
            st.bind(1, table);
            if (!st.step())
                return {FileProblem::NotDatabase, QStringLiteral("no table %1").arg(table)};
            present << st.text(0);
        }
        // The structure of the tables asked for and their indexes (all tables
        // when none is named): the pages every open reads, checked in a fraction
        // of the time a whole-file check takes on a large project.
        if (present.isEmpty())
            present << QString();
        if (depth == Depth::Ends && !present.front().isEmpty()) {
            for (const QString& table : present)
                for (const char* order : {"ASC", "DESC"})
                    c.scalar(QStringLiteral("SELECT rowid FROM ") + quoteIdent(table) + QStringLiteral(" ORDER BY rowid ")
                             + QLatin1String(order) + QStringLiteral(" LIMIT 1"));
            return {};
        }
        for (const QString& table : present) {
            const QString sql = table.isEmpty() ? QStringLiteral("PRAGMA quick_check(1)")
                                                : QStringLiteral("PRAGMA quick_check(") + quoteIdent(table) + QLatin1Char(')');
            const QString check = c.scalar(sql).toString();
            if (check != QStringLiteral("ok"))
                return {FileProblem::NotDatabase, check};
        }
    } catch (const Error& e) {
        return {FileProblem::NotDatabase, e.message()};
    }
    return {};
}

} // namespace kl::db
