#pragma once

#include <QString>

namespace kl {

enum LocRes : int;
class PersonsGridLayout;
class RecentProjects;
class TfmMain;

// Opening, closing and reloading the main window's project: the switch of
// connection, the schema upgrade, the lists and counts of the pages, and the
// return to the project that was open when a switch fails halfway.
class ProjectSession {
public:
    ProjectSession(TfmMain& w, PersonsGridLayout& grid, RecentProjects& recent);

    void open(int projectId, bool showInfoTab);
    void close();
    // Opens a project as the recent list does: count, open, language, persons page.
    void openFromRecent(int projectId);
    // The language combo follows the project's language.
    void applyLocale(int projectId);
    // The open project's rows were rewritten from outside: read again in place.
    void reloadData();
    void updatePersonCount(int projectId);
    void updateNavBarCounts();
    // Closes every list and dataset of the project being left.
    void closeDatasets();
    // The commands that need a project.
    void setCommandsEnabled(bool on);

private:
    // The steps of open; open turns a failure after the switch into a
    // message and a return to the project that was open.
    void openSteps(int projectId, bool showInfoTab);
    void returnToPrevious(int failedProjectId);
    // One message box naming the file and why it cannot be opened.
    void showOpenProblem(const QString& path, LocRes message);
    // Once per project: persons marked living who cannot be (a death, a
    // burial, a birth long ago; files imported before the import knew) are
    // offered to be marked not living.
    void offerNotLiving();
    void loadDateSettings();

    TfmMain& w_;
    PersonsGridLayout& grid_;
    RecentProjects& recent_;
    int previousProject_ = -1;
    QString openingPath_; // the file being switched to, while the switch runs
};

} // namespace kl
