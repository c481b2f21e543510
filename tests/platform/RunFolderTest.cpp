/*
 * Checks the folder a run keeps for its own files: it goes away with its RunFolder object,
 * leftovers of ended processes are cleared by means of their lock files, and what is created is
 * open to the user alone. The tests work on real files inside a TempDir and build the leftovers by
 * hand, including a lock that names an ended process. Files and folders placed outside the run,
 * reached only through links, serve as witnesses: their contents or permissions must be unchanged
 * at the end.
 */
#include "platform/core/RunFolder.h"

#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>

#include <functional>

#include <gtest/gtest.h>

namespace kl::test {

namespace {

// The lock file a process that has ended would have left behind.
QByteArray deadLockContents(const QString& scratchFile)
{
    QByteArray contents;
    {
        // Taking a real lock yields contents in the form QLockFile itself writes. They must be
        // read inside this block, because releasing the lock removes the file.
        QLockFile mine(scratchFile);
        EXPECT_TRUE(mine.tryLock(0));
        QFile f(scratchFile);
        f.open(QIODevice::ReadOnly);
        contents = f.readAll();
    }
    QProcess p;
    p.start(QStringLiteral("true"), {});
    p.waitForStarted();
    // QProcess reports an id only while the process runs, so it is read between start and finish.
    // Waiting for the end then makes it the id of a process that is gone.
    const qint64 pid = p.processId();
    p.waitForFinished();
    // The first line holds the process id and only that is exchanged. With a new id of 5000,
    // "4711\napp\nhost\n" becomes "5000\napp\nhost\n"; mid starts at the line end and so keeps it.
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
        // Declared after run, so it is closed before run's destructor removes the folder, which
        // has to cope with a folder that isn't empty.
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
    // Closing flushes the buffered text; removeDead must find the complete lock on disk.
    lock.close();
    QFile copy(killed + QStringLiteral("/photo.jpg"));
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
    copy.close();
    QDir().mkpath(docs + QStringLiteral("/.import-nolock"));
    QDir().mkpath(docs + QStringLiteral("/keep"));
    QDir().mkpath(dir.file(QStringLiteral("elsewhere")));
    QFile(dir.file(QStringLiteral("elsewhere/own.txt"))).open(QIODevice::WriteOnly);
    // The link carries the right prefix but leads to a folder outside docs. Clearing it like a
    // run's folder would delete own.txt there.
    ASSERT_TRUE(QFile::link(dir.file(QStringLiteral("elsewhere")), docs + QStringLiteral("/.import-link")));

    // The two are the folder with the dead lock and the one with no lock at all. The folder
    // without the prefix and the link don't count.
    EXPECT_EQ(RunFolder::removeDead(docs, QStringLiteral(".import-")), 2);
    EXPECT_FALSE(QFileInfo::exists(killed));
    EXPECT_FALSE(QFileInfo::exists(docs + QStringLiteral("/.import-nolock")));
    EXPECT_TRUE(QFileInfo::exists(docs + QStringLiteral("/keep")));
    EXPECT_TRUE(QFileInfo::exists(dir.file(QStringLiteral("elsewhere/own.txt"))));
}

} // namespace kl::test

namespace kl::test {

namespace {

constexpr QFile::Permissions kUserAlone = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
constexpr QFile::Permissions kUserReadWrite = QFile::ReadOwner | QFile::WriteOwner;
constexpr QFile::Permissions kAllBits = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
    | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;

// Qt also reports what the current user may do, in separate bits. Masking them off leaves owner,
// group and others, so modes can be compared for equality.
QFile::Permissions modeOf(const QString& path)
{
    return QFileInfo(path).permissions() & kAllBits;
}

// Gives the file read access for everyone after writing, whatever the process's default mode, so a
// later check for user-only access proves a change. It returns void because ASSERT_TRUE needs
// that, and a failure leaves only this helper, not the test.
void writeOpen(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
}

} // namespace

TEST(RunFolder, ItsFoldersAndFilesAreTheUsersAloneAndLinksAreNeverWrittenThrough)
{
    TempDir dir;
    const QString other = dir.file(QStringLiteral("other"));
    QDir().mkpath(other);
    // Set explicitly since mkpath is subject to the umask. This folder is the target of links
    // below and must keep all its bits.
    QFile::setPermissions(other, kAllBits);
    {
        RunFolder run(dir.file(QStringLiteral("out")), QStringLiteral("run-"));
        ASSERT_FALSE(run.path().isEmpty());
        EXPECT_EQ(modeOf(run.path()), kUserAlone);

        // A folder made new, one that was open to others, a link.
        const QString made = run.path() + QStringLiteral("/a/b");
        ASSERT_TRUE(RunFolder::makePrivateFolder(made));
        EXPECT_EQ(modeOf(made), kUserAlone);
        // The folder in between was created by the same call and must be just as private as the
        // last one.
        EXPECT_EQ(modeOf(run.path() + QStringLiteral("/a")), kUserAlone);
        const QString open = dir.file(QStringLiteral("open"));
        QDir().mkpath(open);
        QFile::setPermissions(open, kAllBits);
        ASSERT_TRUE(RunFolder::makePrivateFolder(open));
        EXPECT_EQ(modeOf(open), kUserAlone);
        QFile::link(other, dir.file(QStringLiteral("linked")));
        // A link is refused even though it leads to a usable folder; following it would have
        // narrowed the permissions of other.
        EXPECT_FALSE(RunFolder::makePrivateFolder(dir.file(QStringLiteral("linked"))));
        EXPECT_EQ(modeOf(other), kAllBits);
    }

    // A private file replaces a file or link there; what a link named stays.
    const QString victim = dir.file(QStringLiteral("victim.txt"));
    writeOpen(victim, "VICTIM");
    struct Case {
        const char* name;
        std::function<void(const QString&)> before;
        bool written;
    };
    // The old text has 11 bytes against 7 for the new one, so a write without truncation would
    // leave a tail. Writing through link.jpg would overwrite victim, and through dangling.jpg it
    // would create nowhere. A folder in the way is not replaced and the call fails.
    const std::vector<Case> cases = {
        {"new.jpg", [](const QString&) {}, true},
        {"old.jpg", [](const QString& p) { writeOpen(p, "OLD OLD OLD"); }, true},
        {"link.jpg", [&](const QString& p) { QFile::link(victim, p); }, true},
        {"dangling.jpg", [&](const QString& p) { QFile::link(dir.file(QStringLiteral("nowhere")), p); }, true},
        {"folder.jpg", [](const QString& p) { QDir().mkpath(p); }, false},
    };
    for (const Case& c : cases) {
        const QString path = dir.file(QString::fromLatin1(c.name));
        c.before(path);
        EXPECT_EQ(RunFolder::writePrivateFile(path, "PICTURE"), c.written) << c.name;
        if (!c.written)
            continue;
        const QFileInfo info(path);
        // The link itself has to be gone, replaced by a regular file of the same name.
        EXPECT_FALSE(info.isSymLink()) << c.name;
        EXPECT_EQ(modeOf(path), kUserReadWrite) << c.name;
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("PICTURE")) << c.name;
    }
    QFile v(victim);
    ASSERT_TRUE(v.open(QIODevice::ReadOnly));
    EXPECT_EQ(v.readAll(), QByteArray("VICTIM"));
    // The file began readable by all, so user-only access here would mean that permissions were
    // set through the link.
    EXPECT_NE(modeOf(victim), kUserReadWrite);

    // A whole tree made private; a link inside it leaves its target alone.
    const QString tree = dir.file(QStringLiteral("tree"));
    QDir().mkpath(tree + QStringLiteral("/images"));
    QFile::setPermissions(tree + QStringLiteral("/images"), kAllBits);
    writeOpen(tree + QStringLiteral("/report.html"), "<html>");
    writeOpen(tree + QStringLiteral("/images/p.png"), "png");
    // Links to a file and to a folder, since a walk through the tree could follow either one out
    // of it.
    QFile::link(victim, tree + QStringLiteral("/images/victim.png"));
    QFile::link(other, tree + QStringLiteral("/otherFolder"));
    RunFolder::makePrivate(tree);
    // Folders keep the execute bit, without which the user couldn't enter them; files end up with
    // read and write only.
    EXPECT_EQ(modeOf(tree), kUserAlone);
    EXPECT_EQ(modeOf(tree + QStringLiteral("/images")), kUserAlone);
    EXPECT_EQ(modeOf(tree + QStringLiteral("/report.html")), kUserReadWrite);
    EXPECT_EQ(modeOf(tree + QStringLiteral("/images/p.png")), kUserReadWrite);
    EXPECT_NE(modeOf(victim), kUserReadWrite);
    EXPECT_EQ(modeOf(other), kAllBits);
}

} // namespace kl::test
