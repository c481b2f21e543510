// Memory bounds are the user's: a test that checks one runs its work again in
// a child process of this test program that starts as the program starts,
// with the C library's allocator under its own rules (the test main fixes
// them for every other test) and no earlier test before it.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <gtest/gtest.h>

namespace kl::test {

// The variable that tells the test main to start as the program does.
inline constexpr char kAsTheProgram[] = "KL_TEST_AS_PROGRAM";

// Whether this process is such a child.
inline bool startedAsTheProgram()
{
    return qEnvironmentVariableIsSet(kAsTheProgram);
}

// In the parent: runs the current test in a child started as the program,
// checks that it ran and passed there (its output shown when not), and
// returns true: the test's own work is done. In the child: false, and the
// test goes on with its work and its bounds.
inline bool ranAsTheProgram()
{
    if (startedAsTheProgram())
        return false;
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString test = QString::fromLatin1(info->test_suite_name()) + QLatin1Char('.') + QString::fromLatin1(info->name());
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kAsTheProgram), QStringLiteral("1"));
    // The one test runs whole in the child, whatever share of the program's
    // tests this process was given.
    for (const char* shard : {"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "GTEST_SHARD_STATUS_FILE"})
        env.remove(QString::fromLatin1(shard));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + test});
    // A long cap: the work of a memory bound is large, and the machine may be busy.
    const bool ended = child.waitForFinished(15 * 60 * 1000);
    if (!ended) {
        child.kill();
        child.waitForFinished();
    }
    const QByteArray out = child.readAll();
    EXPECT_TRUE(ended) << test.toStdString() << " did not end in its child\n" << out.toStdString();
    EXPECT_TRUE(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 && out.contains("[  PASSED  ] 1 test."))
        << test.toStdString() << " failed in a process started as the program:\n"
        << out.toStdString();
    return true;
}

} // namespace kl::test
