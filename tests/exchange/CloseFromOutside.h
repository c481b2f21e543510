// The real program in a child process of the test, closed from outside while
// it works: by SIGTERM or SIGHUP, or by its X server ended under it. The
// parent makes the installation (MainWindowEnv) and looks at what the child
// left there; the child runs the program on it and tells the parent, through
// a file, when it has reached the moment the parent waits for.
#pragma once

#include "MainWindowEnv.h"

#include <QProcess>
#include <QString>

#include <functional>
#include <optional>

namespace kl::test {

// The scenario the child is to run; empty in the parent.
QString closeScenario();

// In the child: the parent's installation (program folder, settings file,
// hooks of the screen and the system language), scripted message boxes that
// fail on any question, and task dialogs answered No.
class ParentInstallation {
public:
    ParentInstallation();
    ~ParentInstallation();
    ui::ScriptedDialogs dialogs;
    ui::ScriptedTaskDialogs tasks;
};

// In the child: says that the moment has come (the parent then acts).
void tellParentReady();
// On a worker of the child: says so, then holds the work until the program
// is asked to close.
void holdUntilCloseRequest();

// In the child: starts the program and, once its window is up with the
// last project open, runs `atStart` on the main thread. Returns the
// program's status.
int runProgramThen(const std::function<void()>& atStart);

// An X server of the test's own (Xvfb) on a display number it picks itself.
class OwnXServer {
public:
    OwnXServer();
    ~OwnXServer();
    QString display() const { return display_; }
    bool running() const { return server_.state() == QProcess::Running && !display_.isEmpty(); }
    // Ends the server, as a logout does.
    void end();

private:
    QProcess server_;
    QString display_;
};

// The parent's run of the current test in a child on `env`'s installation:
// the child runs `scenario`; once it says it is ready, `act` runs (sends a
// signal, ends the X server), and the child is waited for. `more` are
// further variables for the child alone. Returns the child's output.
struct ChildEnd {
    QProcess::ExitStatus status = QProcess::CrashExit;
    int code = -1;
    QByteArray output;
};
ChildEnd runClosedChild(MainWindowEnv& env, const QString& scenario, const std::function<void(qint64 pid)>& act,
                        const QList<QPair<QString, QString>>& more = {});

// Makes the project open at the next start, on a settings file that is no
// first start's.
void openAtStart(MainWindowEnv& env, int projectId);

} // namespace kl::test
