#pragma once

#include "mainwindow/EditorHost.h"

#include <QString>
#include <QStringList>

class QComboBox;
class QWidget;

#include <functional>
#include <memory>
#include <optional>

namespace kl {

// What the main window calls of other parts of the program, wired by the main
// block (and by tests), so that the window does not depend on their folders.
class TfmMain;

// The backstage's synchronisation tab as the backstage drives it: start()
// when the tab is chosen, StopSyncServer() when another tab is chosen, when
// the backstage closes, when the project closes and when the window closes.
class SyncTab {
public:
    virtual ~SyncTab() = default;
    virtual void start() = 0;
    virtual void StopSyncServer() = 0;
};

// The backstage's site tab as the backstage drives it: shown() each time the
// tab is chosen (after the template list is filled), stop() when the project
// or the window closes (a running build is cancelled and awaited).
class SiteTab {
public:
    virtual ~SiteTab() = default;
    virtual void shown() = 0;
    virtual void stop() = 0;
    // Sets the captions in the interface language (after a language switch).
    virtual void localize() {}
};

struct MainHooks {
    // The new-project command run at the first activation of a first start.
    std::function<void()> newProject;
    // Height in pixels of the first monitor; none when the system reports none.
    std::function<std::optional<int>()> screenHeight;
    // The system's default language as a Windows locale id.
    std::function<int()> systemLocaleId;
    // Editors and windows of later folders.
    EditorHost editors;
    // The Export command: shows the export dialog over the main window. Not
    // installed: the command stays disabled.
    std::function<void(QWidget* parent)> showExport;
    // The Import command: runs the import wizard over the main window and
    // gives the project imported or registered (-1 none) and whether the user
    // wants it opened. Not installed: the command stays disabled.
    struct ImportOutcome {
        int projectId = -1;
        bool open = false;
    };
    std::function<ImportOutcome(QWidget* parent)> showImport;
    // The backstage's Copy and Merge buttons: each runs its dialog over the
    // main window and gives the project written (-1 none), whether the run
    // created it, and whether the user wants it opened. Not installed: the
    // button stays disabled.
    struct CopyOutcome {
        int projectId = -1;
        bool created = false;
        bool open = false;
    };
    // The copy dialog starts from `source`, the project highlighted in the
    // all-projects gallery (-1 none).
    std::function<CopyOutcome(QWidget* parent, int source)> showCopyProject;
    std::function<CopyOutcome(QWidget* parent)> showMergeProject;
    // Builds the synchronisation tab's content on `page` (the tab's page,
    // whose layout holds its title). Not installed: the tab shows its title only.
    std::function<std::unique_ptr<SyncTab>(TfmMain& window, QWidget* page)> syncTab;
    // Builds the site tab's content on `page`, taking over the template list
    // `templates` (with the package files `templateFiles`, parallel to its
    // items) and the page's buttons. Not installed: the tab stays a shell.
    std::function<std::unique_ptr<SiteTab>(TfmMain& window, QWidget* page, QComboBox* templates,
                                           const QStringList* templateFiles)>
        siteTab;
};

MainHooks& mainHooks();

} // namespace kl
