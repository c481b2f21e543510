#pragma once

namespace kl {

class RecentProjects;
class TfmMain;

// The backstage's Import, Copy and Merge commands: each runs its dialog,
// lists a project it created and opens the project the user asked for, or
// the open one again when it received rows.
class ProjectFileCommands {
public:
    ProjectFileCommands(TfmMain& w, RecentProjects& recent);

    void importProject();
    void copyProjects();
    void mergeProjects();

private:
    void afterCopyOrMerge(int projectId, bool created, bool open);

    TfmMain& w_;
    RecentProjects& recent_;
};

} // namespace kl
