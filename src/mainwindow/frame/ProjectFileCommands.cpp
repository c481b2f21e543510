/*
 * Runs the import, copy and merge dialogs through the functions in mainHooks() and applies what
 * they report to the window. A command whose hook is unset, or that finds no data module, does
 * nothing. Copy and merge share one follow-up step; import has its own, because it also enters the
 * project in the recent list.
 */
#include "mainwindow/frame/ProjectFileCommands.h"

#include "database/TdmMain.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/TfmMain.h"
#include "mainwindow/backstage/Backstage.h"
#include "mainwindow/frame/RecentProjects.h"
#include "platform/db/Statement.h"

namespace kl {

ProjectFileCommands::ProjectFileCommands(TfmMain& w, RecentProjects& recent)
    : w_(w)
    , recent_(recent)
{
}

void ProjectFileCommands::importProject()
{
    if (!mainHooks().showImport || !dmMain)
        return;
    const MainHooks::ImportOutcome outcome = mainHooks().showImport(&w_);
    const int id = outcome.projectId;
    if (id <= 0)
        return;
    // A project already listed keeps its place and description here, since add would replace the
    // entry and move it to the top.
    if (!recent_.contains(id)) {
        db::Statement st(dmMain->ADOConnectionM, QStringLiteral("SELECT PROJ_NAME, NOTES FROM PROJ WHERE PROJ_ID = ?"));
        st.bind(1, id);
        if (st.step())
            recent_.add(id, st.text(0), st.text(1));
    }
    if (w_.backstage)
        w_.backstage->addGalleryItem(id);
    // The open project is reopened with what was added; another one only on request.
    if (id == w_.fProjectID || outcome.open)
        w_.openFromRecent(id);
}

void ProjectFileCommands::copyProjects()
{
    if (!mainHooks().showCopyProject || !dmMain)
        return;
    // Without a backstage there is no highlighted project, and -1 is passed instead.
    const MainHooks::CopyOutcome o =
        mainHooks().showCopyProject(&w_, w_.backstage ? w_.backstage->highlightedProject() : -1);
    afterCopyOrMerge(o.projectId, o.created, o.open);
}

void ProjectFileCommands::mergeProjects()
{
    if (!mainHooks().showMergeProject || !dmMain)
        return;
    const MainHooks::CopyOutcome o = mainHooks().showMergeProject(&w_);
    afterCopyOrMerge(o.projectId, o.created, o.open);
}

void ProjectFileCommands::afterCopyOrMerge(int id, bool created, bool open)
{
    // With an id of zero or below there is no project to show, so neither the gallery nor the open
    // project is touched.
    if (id <= 0)
        return;
    if (created && w_.backstage)
        w_.backstage->addGalleryItem(id);
    // The open project merged into is reopened, so that its dates and lists show what came in.
    if (id == w_.fProjectID || open)
        w_.openFromRecent(id);
}

} // namespace kl
