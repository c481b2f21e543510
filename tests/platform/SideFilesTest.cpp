// Journals and logs beside a database: those the program never writes are not
// played back (no file is cut, no file they name is deleted), while what a
// crash of the program leaves is still recovered.
#include "platform/db/Connection.h"
#include "platform/db/FileCheck.h"
#include "platform/db/SideFiles.h"
#include "support/HostileJournal.h"
#include "support/KillChild.h"
#include "support/KillingVfs.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace kl;
using namespace kl::test;

namespace {

// A database of 200 rows over many pages, in write-ahead-log or rollback mode,
// closed.
void makeDatabase(const QString& path, bool wal)
{
    db::Connection c;
    c.open(path, db::Connection::Mode::Create, wal ? db::Connection::Journal::Wal : db::Connection::Journal::Keep);
    if (!wal)
        c.exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
    c.exec(QStringLiteral("CREATE TABLE T (N INTEGER, PAD BLOB)"));
    c.exec(QStringLiteral("WITH RECURSIVE K(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM K WHERE I < 200) "
                          "INSERT INTO T SELECT I, zeroblob(1000) FROM K"));
}

qint64 sumOf(const QString& path)
{
    db::Connection c;
    c.open(path, db::Connection::Mode::ReadWrite, db::Connection::Journal::Keep);
    EXPECT_EQ(c.scalar(QStringLiteral("PRAGMA quick_check")).toString(), QStringLiteral("ok"));
    return c.scalar(QStringLiteral("SELECT SUM(N) FROM T")).toLongLong();
}

constexpr qint64 kWholeSum = 200 * 201 / 2;

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(SideFilesTest, ForeignSideFilesAreNeverPlayedBack)
{
    TempDir dir;
    const QString home = dir.file(QStringLiteral("home"));
    const QString work = dir.file(QStringLiteral("work"));
    ASSERT_TRUE(writeBytes(home + QStringLiteral("/thesis.odt"), "four years of work"));
    ASSERT_TRUE(writeBytes(work + QStringLiteral("/.ssh/authorized_keys"), "ssh-ed25519 AAAA user"));
    const WorkingFolder cwd(work);
    const QByteArray absoluteVictim = QFile::encodeName(home + QStringLiteral("/thesis.odt"));

    struct Case {
        const char* name;
        bool walMode;       // the database's own mode
        const char* suffix; // the side file laid beside it
        QByteArray bytes;   // its bytes; none: a folder (or a link, below)
        int link = 0;       // 1: a symbolic link to the user's thesis, 2: a hard link to it
    };
    const Case cases[] = {
        {"journal naming an absolute super-journal", false, "-journal", hostileJournal(absoluteVictim)},
        {"journal naming a relative super-journal", false, "-journal", hostileJournal(".ssh/authorized_keys")},
        {"super-journal beside a log-mode file", true, "-journal", hostileJournal(absoluteVictim)},
        {"plain journal beside a log-mode file", true, "-journal", hostileJournal({})},
        {"log beside a rollback-mode file", false, "-wal", strangerLog()},
        {"journal that is a folder", false, "-journal", QByteArray()},
        // SQLite writes its index into "-shm" and resets a log: through a
        // link it would write the user's file.
        {"index hard-linked to another file", true, "-shm", QByteArray(), 2},
        {"index that is a symbolic link", true, "-shm", QByteArray(), 1},
        {"index beside a rollback-mode file", false, "-shm", QByteArray(32768, '\0')},
        {"log hard-linked to another file", true, "-wal", QByteArray(), 2},
        {"journal hard-linked to another file", false, "-journal", QByteArray(), 2},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.file(QStringLiteral("p%1/Mine.kldb").arg(++n));
        QDir().mkpath(QFileInfo(file).path());
        makeDatabase(file, c.walMode);
        const QString side = file + QLatin1String(c.suffix);
        if (c.link == 1)
            ASSERT_TRUE(QFile::link(home + QStringLiteral("/thesis.odt"), side));
        else if (c.link == 2)
            ASSERT_EQ(::link(absoluteVictim.constData(), QFile::encodeName(side).constData()), 0);
        else if (c.bytes.isEmpty())
            QDir().mkpath(side);
        else
            ASSERT_TRUE(writeBytes(side, c.bytes));
        const auto before = treeHashes(dir.path());

        db::Connection conn;
        EXPECT_THROW(conn.open(file), db::ForeignSideFile);
        EXPECT_FALSE(conn.isOpen());
        const db::FileCheck check = db::checkDatabaseFile(file, {QStringLiteral("T")});
        EXPECT_EQ(check.problem, db::FileProblem::SideFiles);
        EXPECT_EQ(check.detail, side);
        EXPECT_EQ(db::foreignSideFile(file), side);
        EXPECT_EQ(treeHashes(dir.path()), before);

        // Once the stranger's file is gone, the file opens whole.
        if (c.bytes.isEmpty() && c.link == 0)
            QDir().rmdir(side);
        else
            QFile::remove(side);
        EXPECT_EQ(sumOf(file), kWholeSum);
    }
    EXPECT_EQ(readAll(home + QStringLiteral("/thesis.odt")), QByteArray("four years of work"));
    EXPECT_TRUE(QFileInfo::exists(work + QStringLiteral("/.ssh/authorized_keys")));
}

TEST(SideFilesTest, WhatACrashLeavesIsStillRecovered)
{
    TempDir dir;
    // Rollback mode: a transaction whose pages already reached the file,
    // caught before its end (the file and its journal copied as a crash leaves them).
    {
        const QString file = dir.file(QStringLiteral("rollback.kldb"));
        makeDatabase(file, false);
        db::Connection c;
        c.open(file, db::Connection::Mode::ReadWrite, db::Connection::Journal::Keep);
        c.exec(QStringLiteral("PRAGMA cache_size=1"));
        c.beginTrans();
        c.exec(QStringLiteral("UPDATE T SET N = -N, PAD = zeroblob(1100)"));
        const QString crashed = dir.file(QStringLiteral("crashed.kldb"));
        ASSERT_TRUE(QFile::copy(file, crashed));
        ASSERT_TRUE(QFile::copy(file + QStringLiteral("-journal"), crashed + QStringLiteral("-journal")));
        c.rollbackTrans();
        EXPECT_TRUE(db::foreignSideFile(crashed).isEmpty());
        EXPECT_EQ(sumOf(crashed), kWholeSum);
        EXPECT_FALSE(QFileInfo::exists(crashed + QStringLiteral("-journal")));
    }
    // Log mode: rows committed to the log, not yet into the file.
    {
        const QString file = dir.file(QStringLiteral("log.kldb"));
        makeDatabase(file, true);
        db::Connection c;
        c.open(file);
        c.exec(QStringLiteral("PRAGMA wal_autocheckpoint=0"));
        c.exec(QStringLiteral("INSERT INTO T (N) VALUES (1000)"));
        const QString crashed = dir.file(QStringLiteral("crashedlog.kldb"));
        for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            ASSERT_TRUE(QFile::copy(file + suffix, crashed + suffix));
        EXPECT_TRUE(db::foreignSideFile(crashed).isEmpty());
        EXPECT_EQ(sumOf(crashed), kWholeSum + 1000);
    }
}

TEST(SideFilesTest, ACommitKilledHalfwayIsRolledBackAtTheNextCheckAndOpen)
{
    if (!killPoint().isEmpty()) {
        installKillingVfs();
        db::Connection c;
        c.open(killFolder() + QStringLiteral("/project.kldb"), db::Connection::Mode::ReadWrite, db::Connection::Journal::Keep);
        c.beginTrans();
        c.exec(QStringLiteral("WITH RECURSIVE K(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM K WHERE I < 300) "
                              "INSERT INTO T SELECT 1000000, zeroblob(1000) FROM K"));
        armKillingVfs();
        c.commitTrans();
        ADD_FAILURE() << "the commit ended";
        return;
    }
    TempDir dir;
    const QString file = dir.file(QStringLiteral("project.kldb"));
    makeDatabase(file, false);
    runKilledChild(QStringLiteral("commit"), dir.path());
    if (HasFatalFailure())
        return;
    // What the kill left: the header says more pages than the file holds,
    // and the program's own journal lies beside it.
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray h = f.read(100);
        const qint64 pages = qFromBigEndian<quint32>(h.constData() + 28);
        const qint64 pageSize = qFromBigEndian<quint16>(h.constData() + 16);
        ASSERT_GT(pages * pageSize, f.size());
        ASSERT_TRUE(QFileInfo::exists(file + QStringLiteral("-journal")));
    }
    EXPECT_TRUE(db::foreignSideFile(file).isEmpty());
    // Checked as a listed project is before it opens: SQLite plays the journal back.
    const db::FileCheck check = db::checkDatabaseFile(file, {QStringLiteral("T")}, true, 60000, db::Depth::Ends);
    EXPECT_TRUE(check.ok()) << check.detail.toStdString();
    EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral("-journal")));
    EXPECT_EQ(sumOf(file), kWholeSum);
}

TEST(SideFilesTest, DatabaseFileNames)
{
    // Names a copy must never have: SQLite, or a user, takes them for a project's file.
    for (const char* name : {"Mine.kldb-journal", "Mine.KLDB-WAL", "mine.kldb-Shm", "x-wal", "Mine.kldb", "a.DB", "a.db.",
                             "a.sqlite3 ", "b.sqlite", "c.db3", "d.s3db", "old.mdb", "x/y/Mine.kldb-wal"})
        EXPECT_TRUE(db::isDatabaseFileName(QString::fromLatin1(name))) << name;
    for (const char* name : {"photo.jpg", "wal.jpg", "my-wallet.pdf", "Mine.kldb.jpg", "journal", "db", "Mine_files",
                             "x.dbx", "shm.png"})
        EXPECT_FALSE(db::isDatabaseFileName(QString::fromLatin1(name))) << name;
}

TEST(SideFilesTest, SideFileNames)
{
    for (const char* name : {"Mine.kldb-journal", "x/Mine.KLDB-WAL", "Mine.kldb-shm", "a-wal"})
        EXPECT_TRUE(db::isSideFileName(QString::fromLatin1(name))) << name;
    for (const char* name : {"Mine.kldb", "wal", "Mine_files", "journal.txt"})
        EXPECT_FALSE(db::isSideFileName(QString::fromLatin1(name))) << name;
}
