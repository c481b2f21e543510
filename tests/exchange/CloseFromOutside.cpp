/*
 * Runs the current test a second time in a child process and passes it the scenario and paths in
 * environment variables. In the child, ParentInstallation must exist before runProgramThen starts
 * the program, and a ready file announces the moment to act. In the parent, runClosedChild waits
 * for that file, calls the given action and gathers exit status and output. OwnXServer supplies a
 * display that can be ended under the child. The waits for processes and for the close request are
 * bounded by kWaitMs, so a stuck one turns into a failed test.
 */
#include "CloseFromOutside.h"

#include "mainwindow/MainHooks.h"
#include "mainwindow/Program.h"
#include "platform/core/CloseRequest.h"
#include "platform/core/Paths.h"
#include "platform/settings/Registry.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

namespace kl::test {

QString closeScenario()
{
    return qEnvironmentVariable("KL_TEST_CLOSE_SCENARIO");
}

ParentInstallation::ParentInstallation()
{
    kl::setProgramDir(qEnvironmentVariable("KL_TEST_PROGRAM_DIR"));
    Registry::setFileName(qEnvironmentVariable("KL_TEST_REGISTRY"));
    mainHooks().screenHeight = [] { return std::optional<int>(1000); };
    mainHooks().systemLocaleId = [] { return 1033; };
    mainHooks().newProject = [] {};
    tasks.answerUnexpected(ui::Button::No);
}

ParentInstallation::~ParentInstallation()
{
    mainHooks().screenHeight = {};
    mainHooks().newProject = {};
    kl::setProgramDir({});
    Registry::setFileName({});
}

// The file's existence is the whole message; opening it for writing creates it, and nothing is
// written.
void tellParentReady()
{
    QFile ready(qEnvironmentVariable("KL_TEST_CLOSE_READY"));
    ready.open(QIODevice::WriteOnly);
}

void holdUntilCloseRequest()
{
    tellParentReady();
    // Gives up after about twice kWaitMs, so a request that never comes cannot hold the worker for
    // good. With kWaitMs at 10000 that is 2000 rounds of 10 ms, or 20 seconds.
    for (int i = 0; i < kWaitMs / 10 * 2 && !AtCloseRequest::requested(); ++i)
        QThread::msleep(10);
}

int runProgramThen(const std::function<void()>& atStart)
{
    QTimer poll;
    bool started = false;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // The timer ticks from before the main window exists, so a null fmMain just means waiting
        // for the next tick.
        if (started || !fmMain || !fmMain->startupDone())
            return;
        // Set before atStart runs, because atStart may process events itself and a further tick
        // would start it a second time.
        started = true;
        poll.stop();
        atStart();
    });
    poll.start(20);
    char arg0[] = "kinloom";
    char* argv[] = {arg0, nullptr};
    return runProgram(1, argv);
}

OwnXServer::OwnXServer()
{
    // Keeps the display number on standard output apart from the server's messages, which are used
    // for the failure text.
    server_.setProcessChannelMode(QProcess::SeparateChannels);
    // The server picks a free display itself and writes its number once it
    // takes connections: tests running at once never meet on one display.
    server_.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                           QStringLiteral("0"), QStringLiteral("1600x1000x24"), QStringLiteral("-nolisten"),
                                           QStringLiteral("tcp")});
    if (!server_.waitForStarted(kWaitMs)) {
        ADD_FAILURE() << "Xvfb (Debian's xvfb, which scripts/setup installs) did not start";
        return;
    }
    QByteArray line;
    [[maybe_unused]] const bool told = QTest::qWaitFor(
        [&] {
            line += server_.readAllStandardOutput();
            // The number may arrive in pieces, so only the newline proves it complete: "1" and
            // then "2\n" give ":12". A server that has died ends the wait early.
            return line.contains('\n') || server_.state() != QProcess::Running;
        },
        kWaitMs);
    if (!line.contains('\n')) {
        ADD_FAILURE() << "Xvfb gave no display: " << server_.readAllStandardError().toStdString();
        return;
    }
    display_ = QStringLiteral(":") + QString::fromLatin1(line.trimmed());
}

OwnXServer::~OwnXServer()
{
    end();
}

void OwnXServer::end()
{
    // A test may have ended the server already; the destructor's call then does nothing.
    if (server_.state() == QProcess::NotRunning)
        return;
    server_.terminate();
    if (!server_.waitForFinished(kWaitMs))
        server_.kill();
    server_.waitForFinished(kWaitMs);
}

ChildEnd runClosedChild(MainWindowEnv& env, const QString& scenario, const std::function<void(qint64 pid)>& act,
                        const QList<QPair<QString, QString>>& more)
{
    // The filter is suite and test name joined by a dot, so the child runs this one test and takes
    // its scenario branch. This works only while a test is running.
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString filter = QString::fromLatin1(info->test_suite_name()) + QLatin1Char('.') + QString::fromLatin1(info->name());
    // A new folder for each run, so a ready file from an earlier child cannot be mistaken for this
    // one's.
    QTemporaryDir folder;
    const QString ready = folder.filePath(QStringLiteral("ready"));
    QProcess child;
    QProcessEnvironment childEnv = QProcessEnvironment::systemEnvironment();
    childEnv.insert(QStringLiteral("KL_TEST_CLOSE_SCENARIO"), scenario);
    childEnv.insert(QStringLiteral("KL_TEST_CLOSE_READY"), ready);
    childEnv.insert(QStringLiteral("KL_TEST_SHARED_DATA_DIR"), env.dataDir());
    childEnv.insert(QStringLiteral("KL_TEST_PROGRAM_DIR"), env.programDir());
    childEnv.insert(QStringLiteral("KL_TEST_REGISTRY"), env.registryFile());
    // Inserted last, so these replace inherited values of the same name, such as DISPLAY.
    for (const auto& [name, value] : more)
        childEnv.insert(name, value);
    child.setProcessEnvironment(childEnv);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + filter});
    // Starts as a crash with code -1, so an early return cannot pass for a normal end.
    ChildEnd end;
    if (!child.waitForStarted(kWaitMs)) {
        ADD_FAILURE() << "the child did not start";
        return end;
    }
    QByteArray out;
    const bool reached = QTest::qWaitFor(
        [&] {
            out += child.readAll();
            return QFile::exists(ready) || child.state() == QProcess::NotRunning;
        },
        kWaitMs * 2);
    // The wait also ends when the child dies, so its state is checked again before acting on its
    // process id.
    if (reached && child.state() == QProcess::Running)
        act(child.processId());
    else
        ADD_FAILURE() << "the child ended before its moment:\n" << out.toStdString();
    if (!child.waitForFinished(kWaitMs * 2)) {
        ADD_FAILURE() << "the child did not end";
        child.kill();
        child.waitForFinished(kWaitMs);
    }
    end.status = child.exitStatus();
    end.code = child.exitCode();
    // Joins what was read during the wait with the rest, so the text is complete from the child's
    // start.
    end.output = out + child.readAll();
    return end;
}

void openAtStart(MainWindowEnv& env, int projectId)
{
    // The values reach the file at the latest when this object is destroyed on return, so call
    // this before starting the child.
    QSettings s(env.registryFile(), QSettings::IniFormat);
    s.setValue(QStringLiteral("SOFTWARE/KL/fmMain/LanguageIndex"), 0);
    s.setValue(QStringLiteral("SOFTWARE/KL/fmMain/fProjectID"), projectId);
}

} // namespace kl::test
