#include "platform/core/RunFolder.h"

#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace kl::test {

namespace {

// The lock file a process that has ended would have left behind.
QByteArray deadLockContents(const QString& scratchFile)
{
    QByteArray contents;
    {
        QLockFile mine(scratchFile);
        EXPECT_TRUE(mine.tryLock(0));
        QFile f(scratchFile);
        f.open(QIODevice::ReadOnly);
        contents = f.readAll();
    }
    QProcess p;
    p.start(QStringLiteral("true"), {});
    p.waitForStarted();
    const qint64 pid = p.processId();
    p.waitForFinished();
    const qsizetype end = contents.indexOf('\n');
    return QByteArray::number(pid) + contents.mid(end);
}

} // namespace

TEST(RunFolder, ARunsFolderGoesWithItAndDeadRunsAreCleared)
{
    TempDir dir;
    const QString docs = dir.file(QStringLiteral("docs"));
    QString livePath;
    {
        RunFolder run(docs, QStringLiteral(".import-"));
        ASSERT_FALSE(run.path().isEmpty());
        livePath = run.path();
        QFile f(QDir(run.path()).filePath(QStringLiteral("photo.jpg")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A living run's folder is never taken away, also not from this process.
        EXPECT_EQ(RunFolder::removeDead(docs, QStringLiteral(".import-")), 0);
        EXPECT_TRUE(QFileInfo::exists(livePath));
    }
    EXPECT_FALSE(QFileInfo::exists(livePath));

    // A run killed before it ended, one killed before its lock was written,
    // a folder of another name and a link that only looks like a run's.
    const QString killed = docs + QStringLiteral("/.import-dead");
    QDir().mkpath(killed);
    QFile lock(killed + QStringLiteral("/.lock"));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.write(deadLockContents(dir.file(QStringLiteral("probe.lock"))));
    lock.close();
    QFile copy(killed + QStringLiteral("/photo.jpg"));
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
    copy.close();
    QDir().mkpath(docs + QStringLiteral("/.import-nolock"));
    QDir().mkpath(docs + QStringLiteral("/keep"));
    QDir().mkpath(dir.file(QStringLiteral("elsewhere")));
    QFile(dir.file(QStringLiteral("elsewhere/own.txt"))).open(QIODevice::WriteOnly);
    ASSERT_TRUE(QFile::link(dir.file(QStringLiteral("elsewhere")), docs + QStringLiteral("/.import-link")));

    EXPECT_EQ(RunFolder::removeDead(docs, QStringLiteral(".import-")), 2);
    EXPECT_FALSE(QFileInfo::exists(killed));
    EXPECT_FALSE(QFileInfo::exists(docs + QStringLiteral("/.import-nolock")));
    EXPECT_TRUE(QFileInfo::exists(docs + QStringLiteral("/keep")));
    EXPECT_TRUE(QFileInfo::exists(dir.file(QStringLiteral("elsewhere/own.txt"))));
}

} // namespace kl::test
