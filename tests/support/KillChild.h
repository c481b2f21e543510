// Runs the current test again in a child process that does a piece of work
// and kills itself (SIGKILL, as a crash or `kill -9` would) at a named point,
// so that the parent can start again on what the child left: the same data
// folder, settings file and fixture folder.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <gtest/gtest.h>

#include <csignal>

namespace kl::test {

// The point the child is to die at; empty in the parent.
inline QString killPoint()
{
    return qEnvironmentVariable("KL_TEST_KILL_AT");
}

// The folder the parent handed to the child.
inline QString killFolder()
{
    return qEnvironmentVariable("KL_TEST_KILL_FOLDER");
}

// In the child: dies at once when `point` is the one asked for.
inline void dieAt(const QString& point)
{
    if (!point.isEmpty() && point == killPoint())
        std::raise(SIGKILL);
}

// In the parent: runs the current test in a child told to die at `point`,
// with `folder` and the parent's data folder, and checks that it died there
// (a child that ended otherwise failed before the point: its output is shown).
// `told` are more variables for the child alone: the parent's own stay as
// they are (see ScopedEnv).
inline void runKilledChild(const QString& point, const QString& folder,
                           const QList<QPair<QString, QString>>& told = {})
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString filter = QString::fromLatin1(info->test_suite_name()) + QLatin1Char('.') + QString::fromLatin1(info->name());
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KL_TEST_KILL_AT"), point);
    env.insert(QStringLiteral("KL_TEST_KILL_FOLDER"), folder);
    env.insert(QStringLiteral("KL_TEST_SHARED_DATA_DIR"), qEnvironmentVariable("KINLOOM_DATA_DIR"));
    for (const auto& [name, value] : told)
        env.insert(name, value);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + filter});
    ASSERT_TRUE(child.waitForFinished(120000)) << point.toStdString();
    const QByteArray out = child.readAll();
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << point.toStdString() << "\n" << out.toStdString();
}

// Every entry under `folder` (hidden ones and folders included), relative
// and sorted: what a killed run left there.
inline QStringList entriesUnder(const QString& folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(folder).relativeFilePath(it.next());
    out.sort();
    return out;
}

} // namespace kl::test
