#include "platform/db/SideFiles.h"

#include "platform/core/Paths.h"
#include "platform/db/HeldFiles.h"

#include <QFile>
#include <QFileInfo>

namespace kl::db {

namespace {

// The journal's magic number; a journal that ends in it names a super-journal.
const QByteArray& journalMagic()
{
    static const QByteArray magic("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8);
    return magic;
}

// The file format's read and write versions (header bytes 18 and 19): 1 for
// rollback mode, 2 for write-ahead-log mode; 0 when `path` holds no header.
int formatVersion(const QString& path)
{
    bool held = false;
    const QByteArray header = readUnheldHead(path, 100, &held);
    if (header.size() < 100 || !header.startsWith(QByteArray("SQLite format 3\0", 16)))
        return 0;
    if (header.at(18) == 2 || header.at(19) == 2)
        return 2;
    return 1;
}

bool namesSuperJournal(const QString& journal)
{
    QFile f(journal);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = f.size();
    if (size < 16 || !f.seek(size - 8))
        return false;
    return f.read(8) == journalMagic();
}

} // namespace

const QStringList& sideFileSuffixes()
{
    static const QStringList suffixes = {QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")};
    return suffixes;
}

bool isSideFileName(const QString& fileName)
{
    for (const QString& suffix : sideFileSuffixes())
        if (fileName.endsWith(suffix, Qt::CaseInsensitive))
            return true;
    return false;
}

QStringList sideFilesOf(const QString& path)
{
    QStringList out;
    for (const QString& suffix : sideFileSuffixes())
        if (entryExists(path + suffix))
            out << path + suffix;
    return out;
}

QString foreignSideFile(const QString& path)
{
    // The side files of a file a connection of this process holds are that
    // connection's own; reading them here would drop its locks.
    if (isFileHeld(path))
        return {};
    const QString journal = path + QStringLiteral("-journal");
    const QString wal = path + QStringLiteral("-wal");
    const bool hasJournal = entryExists(journal);
    const bool hasWal = entryExists(wal);
    if (!hasJournal && !hasWal)
        return {};
    // A journal that is not a plain file (a link, a folder) is never ours either.
    if (hasJournal && (!QFileInfo(journal).isFile() || QFileInfo(journal).isSymLink() || namesSuperJournal(journal)))
        return journal;
    if (hasWal && (!QFileInfo(wal).isFile() || QFileInfo(wal).isSymLink()))
        return wal;
    const int version = formatVersion(path);
    if (version == 2 && hasJournal)
        return journal;
    if (version == 1 && hasWal)
        return wal;
    return {};
}

} // namespace kl::db
