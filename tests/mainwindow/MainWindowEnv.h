#pragma once

#include "mainwindow/TfmMain.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/TaskDialog.h"
#include "support/DataModuleFixture.h"
#include "support/ScopedEnv.h"
#include "support/Wait.h"

#include <QPointer>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace kl::test {

// One isolated installation for a main-window test: a program folder (with the
// pristine master database unless told otherwise), a data folder, a home
// folder and a Registry file of its own, scripted message boxes, a 1000-pixel
// monitor and a US English system unless a test changes them.
class MainWindowEnv {
public:
    explicit MainWindowEnv(bool pristineMaster = true);
    ~MainWindowEnv();

    QString programDir() const { return root_.path() + QStringLiteral("/prog/"); }
    QString dataDir() const { return root_.path() + QStringLiteral("/data/"); }
    QString homeDir() const { return root_.path() + QStringLiteral("/home/"); }
    QString registryFile() const { return dataDir() + QStringLiteral("registry.ini"); }
    QString masterPath() const { return dataDir() + QStringLiteral("KL.kldb"); }

    std::optional<int> screenHeight = 1000;
    int systemLocale = 1033;
    int newProjectCalls = 0;
    ui::ScriptedDialogs dialogs;
    // Task dialogs (the archive offer at close): No unless a test queues answers.
    ui::ScriptedTaskDialogs tasks;

    // A project copied from the template into the data folder, registered in the master PROJ table.
    int addProject(const QString& name, const QString& notes = {}, int persons = 0, bool example = false);
    QString projectFile(int projectId) const;
    // Adds persons named "<prefix> 1" ... to a project file; returns the first new PERS_ID.
    static int addPersons(const QString& projectFile, int count, const QString& prefix = QStringLiteral("Person"),
                          bool photoEveryTenth = false);

    // Starts the window as the main block would and waits for its start-up
    // sequence; a start that does not end fails the test (it throws).
    TfmMain* start();
    // Closes the window (saving everything) and waits until it is destroyed;
    // a window that stays fails the test (it throws).
    void close();
    TfmMain* window() const { return window_.data(); }

    // Reads a value of the Registry file.
    QVariant reg(const QString& key, const QString& name) const;

private:
    // Closes the window and waits for its end; false when it did not end.
    bool closeWindow();

    QTemporaryDir root_;
    std::optional<ScopedEnv> env_;
    std::unique_ptr<DataModuleFixture> dm_;
    QPointer<TfmMain> window_;
};

// Runs pending events until `done` holds or the time is up.
bool waitFor(const std::function<bool()>& done, int ms = kWaitMs);

// Runs what is queued now: posted calls and events (a command's queued
// handler, a zero-time timer) and the layouts they ask for. No time passes
// for its own sake: what a timer starts later is not run.
void runQueued();

} // namespace kl::test
