#include "platform/db/SideFiles.h"

#include "platform/core/Paths.h"
#include "platform/db/HeldFiles.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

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

// A regular file that has no other name: not a symbolic link, not a hard link.
bool plainSingleFile(const QString& path)
{
#ifdef Q_OS_UNIX
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    return S_ISREG(st.st_mode) && st.st_nlink == 1;
#else
    const QFileInfo fi(path);
    return fi.isFile() && !fi.isSymLink();
#endif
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

bool isDatabaseFileName(const QString& fileName)
{
    QString name = fileName;
    while (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' ')))
        name.chop(1);
    if (isSideFileName(name))
        return true;
    static const char* const kExtensions[] = {".kldb", ".db",  ".db3", ".sqlite", ".sqlite3", ".sqlitedb",
                                              ".s3db", ".sl3", ".sdb", ".mdb",    ".accdb"};
    for (const char* ext : kExtensions)
        if (name.endsWith(QLatin1String(ext), Qt::CaseInsensitive))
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
    const QString shm = path + QStringLiteral("-shm");
    const bool hasJournal = entryExists(journal);
    const bool hasWal = entryExists(wal);
    const bool hasShm = entryExists(shm);
    if (!hasJournal && !hasWal && !hasShm)
        return {};
    // SQLite writes into every side file it opens: one that is not a plain
    // file of one name (a link, a folder, a hard link to another file) is
    // never ours, and writing it would change that other file.
    if (hasJournal && (!plainSingleFile(journal) || namesSuperJournal(journal)))
        return journal;
    if (hasWal && !plainSingleFile(wal))
        return wal;
    if (hasShm && !plainSingleFile(shm))
        return shm;
    const int version = formatVersion(path);
    if (version == 2 && hasJournal)
        return journal;
    // A log or its index beside a file in rollback mode: the program removes
    // both when it leaves log mode.
    if (version == 1 && hasWal)
        return wal;
    if (version == 1 && hasShm)
        return shm;
    return {};
}

} // namespace kl::db
