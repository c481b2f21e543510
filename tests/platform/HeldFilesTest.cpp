// A database this process holds open keeps SQLite's locks while the process
// checks the file, looks for side files beside it, or opens and closes other
// connections to it: another program's read and write then leave the
// holder's write-ahead log in place and see the holder's latest edit.
#include "platform/db/Connection.h"
#include "platform/db/FileCheck.h"
#include "platform/db/HeldFiles.h"
#include "platform/db/SideFiles.h"
#include "support/HeldLocks.h"
#include "support/TempDir.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

using namespace kl;
using namespace kl::test;

TEST(HeldFilesTest, ChecksAndOtherConnectionsKeepTheHoldersLocks)
{
    TempDir dir;
    const QString file = dir.file(QStringLiteral("held.kldb"));
    db::Connection held;
    held.open(file, db::Connection::Mode::Create, db::Connection::Journal::Wal);
    held.exec(QStringLiteral("CREATE TABLE T (N INTEGER)"));
    held.exec(QStringLiteral("INSERT INTO T VALUES (1)"));
    EXPECT_TRUE(db::isFileHeld(file));
    ASSERT_FALSE(locksOf(file).isEmpty());

    struct Case {
        const char* name;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"whole check", [&] { EXPECT_TRUE(db::checkDatabaseFile(file, {QStringLiteral("T")}).ok()); }},
        {"check of the ends",
         [&] { EXPECT_TRUE(db::checkDatabaseFile(file, {QStringLiteral("T")}, true, 60000, db::Depth::Ends).ok()); }},
        {"side files", [&] { EXPECT_EQ(db::foreignSideFile(file), QString()); }},
        {"another connection",
         [&] {
             db::Connection c;
             c.open(file, db::Connection::Mode::ReadWrite, db::Connection::Journal::Keep);
             c.exec(QStringLiteral("INSERT INTO T VALUES (2)"));
         }},
        {"a reader on another thread",
         [&] {
             std::thread t([&] {
                 db::Connection c;
                 c.open(file, db::Connection::Mode::ReadOnly, db::Connection::Journal::Keep,
                        db::Connection::Threads::OneThread);
                 EXPECT_GT(c.scalar(QStringLiteral("SELECT COUNT(*) FROM T")).toInt(), 0);
             });
             t.join();
         }},
    };
    int edit = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.run();
        held.exec(QStringLiteral("INSERT INTO T VALUES (?)"), {{{}, ++edit}});
        int exit = 0;
        const QString out = sqliteTool(
            file, QStringLiteral("SELECT COUNT(*) FROM T WHERE N = %1; INSERT INTO T VALUES (%2);").arg(edit).arg(1000 + edit),
            &exit);
        EXPECT_EQ(exit, 0) << out.toStdString();
        EXPECT_EQ(out.trimmed(), QStringLiteral("1")) << "the holder's latest edit";
        EXPECT_TRUE(QFileInfo::exists(file + QStringLiteral("-wal")));
        EXPECT_TRUE(deletedDescriptors(file).isEmpty()) << deletedDescriptors(file).join(QLatin1Char(' ')).toStdString();
        EXPECT_FALSE(locksOf(file).isEmpty());
        EXPECT_EQ(held.scalar(QStringLiteral("SELECT COUNT(*) FROM T WHERE N = ?"), {{{}, 1000 + edit}}).toInt(), 1);
    }

    // Closed, the file is held no more: it is checked as any other file.
    held.close();
    EXPECT_FALSE(db::isFileHeld(file));
    EXPECT_TRUE(db::checkDatabaseFile(file, {QStringLiteral("T")}).ok());
}
