#pragma once

#include <optional>

namespace kl {

class PersonsGridLayout;
class ProjectSession;
class RecentProjects;
class Registry;
class TfmMain;

// The main window's start-up sequence on its first showing, its close, and
// the settings it stores as they change.
class MainLifecycle {
public:
    MainLifecycle(TfmMain& w, RecentProjects& recent, PersonsGridLayout& grid, ProjectSession& session);

    void formShow();
    void formActivate();
    // Saves everything and releases the project; never refuses.
    void formClose();
    void closeOnRequest();
    // The display went away: the close request's answers and the close run
    // here, without an event loop; the caller ends the process after.
    void closeWithoutDisplay();
    // Writes the settings, the recent list and the open project now.
    void storeSessionSettings();
    // Copies the settings that windows below the main window read into mainState().
    void syncMainState();

    bool startupDone() const { return startupDone_; }
    bool isClosed() const { return closed_; }
    // The stored language while the translation file lacks it (written back at close).
    std::optional<int> keptLanguageIndex() const { return keptLanguageIndex_; }
    // The user picked a language: the stored one is no longer kept.
    void forgetKeptLanguage() { keptLanguageIndex_.reset(); }

private:
    void chooseStartLanguage(Registry& reg);

    TfmMain& w_;
    RecentProjects& recent_;
    PersonsGridLayout& grid_;
    ProjectSession& session_;
    bool closed_ = false;
    bool closingOnRequest_ = false;
    bool startupDone_ = false;
    bool activatedOnce_ = false;
    // The stored language when the translation file lacks it: written back at
    // close unless the user picks another language, so a damaged file loses nothing.
    std::optional<int> keptLanguageIndex_;
};

} // namespace kl
