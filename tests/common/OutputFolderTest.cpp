/*
 * Checks the folders a running program keeps for its output: one run folder per process, marked by
 * a lock file, with subfolders for tabs, reports and temporary files. The tests lay out folders of
 * dead and living programs, ask for a folder, and look at what was created, swept or left alone.
 * The run folder is state of the whole process and the output tree is shared on disk, so the tests
 * release the first and delete the second before they start and again when they finish.
 */
#include "common/utils/OutputFolder.h"

#include "platform/core/Error.h"
#include "platform/core/Paths.h"
#include "support/KillChild.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QSysInfo>

#include <gtest/gtest.h>

using namespace kl;

namespace {

QString output()
{
    // The name is appended without a separator, so dataDir() has to end with one.
    return dataDir() + QStringLiteral("output");
}

// A lock file left by a program that has ended.
void writeDeadLock(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // This follows QLockFile's layout: process number, program name, host name, one per line. The
    // number is one no process is expected to have, and the host must be this machine, since a
    // process can be looked up only on its own host.
    f.write(QStringLiteral("2147483646\nkinloom\n%1\n").arg(QSysInfo::machineHostName()).toUtf8());
}

} // namespace

TEST(OutputFolder, OwnRunFolderWithTabsAndStaleOnesSwept)
{
    // An earlier test in the same process may hold a run folder; it is given up before the tree
    // beneath it is deleted.
    removeOutputRunFolder();
    QDir(output()).removeRecursively();
    QDir().mkpath(output() + QStringLiteral("/run-stale/tab1/images"));
    writeDeadLock(output() + QStringLiteral("/run-stale/.lock"));
    QDir().mkpath(output() + QStringLiteral("/run-live/tab1"));
    QLockFile live(output() + QStringLiteral("/run-live/.lock"));
    // A zero wait makes a lock that cannot be had fail at once. Held by this object, it marks
    // run-live as in use, and the sweep must pass it by.
    ASSERT_TRUE(live.tryLock(0)); // another running program's folder

    // No sweep is requested by name: asking for a folder is enough to clear run-stale.
    const QString tab = chartTabFolder(1);
    const QString run = outputRunFolder();
    EXPECT_TRUE(QFileInfo(run).fileName().startsWith(QStringLiteral("run-")));
    EXPECT_EQ(QFileInfo(run).absolutePath(), QFileInfo(output()).absoluteFilePath());
    EXPECT_TRUE(QFileInfo::exists(run + QStringLiteral("/.lock")));
    EXPECT_EQ(tab, QDir(run).filePath(QStringLiteral("tab1")));
    EXPECT_TRUE(QDir(tab + QStringLiteral("/images")).exists());
    EXPECT_TRUE(QDir(outputSubFolder(QStringLiteral("setup"), false)).exists());
    EXPECT_FALSE(QDir(output() + QStringLiteral("/run-stale")).exists());
    EXPECT_TRUE(QDir(output() + QStringLiteral("/run-live/tab1")).exists());
    EXPECT_EQ(outputRunFolder(), run) << "one folder for the program's life";

    removeOutputRunFolder();
    EXPECT_FALSE(QDir(run).exists());
    EXPECT_TRUE(QDir(output() + QStringLiteral("/run-live/tab1")).exists());
    // The lock is released before the tree goes, so that its file is no longer held when it is
    // deleted.
    live.unlock();
    QDir(output()).removeRecursively();
}

TEST(OutputFolder, PlainFileInTheWayIsNamed)
{
    removeOutputRunFolder();
    QDir(output()).removeRecursively();
    {
        // The inner block closes the file, leaving a plain file exactly where the output folder
        // would have to be created.
        QFile f(output());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a folder");
    }
    // Compared again after the failure, to show that the attempt left nothing new beside the
    // blocking file.
    const QStringList before = QDir(dataDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    try {
        chartTabFolder(1);
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        // The message must carry the path in the platform's own notation, so the user can find the
        // file in the way.
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QDir::toNativeSeparators(output()))) << e.what();
    }
    EXPECT_EQ(QDir(dataDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    QFile::remove(output());
}

// Pages and pictures of the user's project are the user's alone: every folder
// of the output is 0700, also an output folder an earlier version left open.
TEST(OutputFolder, EveryFolderIsTheUsersAlone)
{
    // QFileInfo also reports permissions of the current user, which overlap in meaning with the
    // owner's; this mask keeps the nine owner, group and other bits for the comparison.
    constexpr QFile::Permissions kAll = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
        | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    constexpr QFile::Permissions kUserAlone = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    removeOutputRunFolder();
    QDir(output()).removeRecursively();
    QDir().mkpath(output());
    // Opened to everyone before the first request, so the existing folder has to be tightened, not
    // just new ones created correctly.
    QFile::setPermissions(output(), kAll);

    const QString run = outputRunFolder();
    const QStringList folders = {
        output(),
        run,
        chartTabFolder(2),
        chartTabFolder(2) + QStringLiteral("/images"),
        outputSubFolder(QStringLiteral("reports"), false),
        outputSubFolder(QStringLiteral("office"), false),
        outputTempFolder(),
    };
    for (const QString& f : folders) {
        EXPECT_TRUE(QFileInfo(f).isDir()) << f.toStdString();
        EXPECT_EQ(QFileInfo(f).permissions() & kAll, kUserAlone) << f.toStdString();
    }
    EXPECT_EQ(outputTempFolder(), QDir(run).filePath(QStringLiteral("temp")));
    removeOutputRunFolder();
    QDir(output()).removeRecursively();
}

TEST(OutputFolder, RunFolderOfAKilledProgramGoesAtTheNextStart)
{
    // The body runs in two processes: the child started further down has a kill point set and
    // takes this branch, while the parent skips it.
    if (!kl::test::killPoint().isEmpty()) {
        // A save under way: a file in the run folder, then the kill.
        QFile f(outputTempFolder() + QStringLiteral("/report.pdf"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4 partial");
        f.close();
        // The process is meant to end here without any cleanup, leaving its run folder and lock
        // behind; reaching the next line is a failure.
        kl::test::dieAt(QStringLiteral("saving"));
        ADD_FAILURE() << "not killed";
        return;
    }
    removeOutputRunFolder();
    QDir(output()).removeRecursively();
    kl::test::runKilledChild(QStringLiteral("saving"), QString());
    // A fatal failure inside the helper returns from the helper alone, so it has to be checked
    // before going on.
    if (::testing::Test::HasFatalFailure())
        return;
    const QStringList left = QDir(output()).entryList({QStringLiteral("run-*")}, QDir::Dirs | QDir::Hidden);
    ASSERT_EQ(left.size(), 1) << "the killed program's folder with its lock";
    // The next start removes it before anything asks for a run folder.
    EXPECT_EQ(removeDeadOutputRuns(), 1);
    EXPECT_TRUE(QDir(output()).entryList({QStringLiteral("run-*")}, QDir::Dirs | QDir::Hidden).isEmpty());
    // A living program's own folder stays.
    const QString mine = outputRunFolder();
    // The count is 0 because this process still holds the lock of its own folder.
    EXPECT_EQ(removeDeadOutputRuns(), 0);
    EXPECT_TRUE(QDir(mine).exists());
    removeOutputRunFolder();
    QDir(output()).removeRecursively();
}
