/*
 * Runs the import, copy and merge commands through dialogs supplied by mainHooks(), then brings
 * the project lists and the open project into line with the outcome. A command does nothing when
 * its hook or dmMain is missing. Copy and merge share afterCopyOrMerge, while import also updates
 * the recent list itself.
 */
#include "mainwindow/TfmMain.h"

#include "database/TdmMain.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/backstage/Backstage.h"
#include "platform/db/Statement.h"

#include <QListWidget>

namespace kl {

void TfmMain::bnImportClick()
{
    if (!mainHooks().showImport || !dmMain)
        return;
    const MainHooks::ImportOutcome outcome = mainHooks().showImport(this);
    const int id = outcome.projectId;
    if (id <= 0)
        return;
    bool listed = false;
    for (int i = 0; i < bvgcRecentProjectsGroup1->count(); ++i)
        listed = listed || bvgcRecentProjectsGroup1->item(i)->data(Qt::UserRole).toInt() == id;
    // addRecentItem replaces an existing entry with an unpinned one at the top, so a listed
    // project would lose its place and pin.
    if (!listed) {
        db::Statement st(dmMain->ADOConnectionM, QStringLiteral("SELECT PROJ_NAME, NOTES FROM PROJ WHERE PROJ_ID = ?"));
        st.bind(1, id);
        if (st.step())
            addRecentItem(id, st.text(0), st.text(1));
    }
    if (backstage)
        backstage->addGalleryItem(id);
    // The open project is reopened with what was added; another one only on request.
    if (id == fProjectID || outcome.open)
        openFromRecent(id);
}

void TfmMain::bnCopyProjectsClick()
{
    if (!mainHooks().showCopyProject || !dmMain)
        return;
    // Without a backstage, -1 is passed as the highlighted project.
    const MainHooks::CopyOutcome o = mainHooks().showCopyProject(this, backstage ? backstage->highlightedProject() : -1);
    afterCopyOrMerge(o.projectId, o.created, o.open);
}

void TfmMain::bnMergeProjectsClick()
{
    if (!mainHooks().showMergeProject || !dmMain)
        return;
    const MainHooks::CopyOutcome o = mainHooks().showMergeProject(this);
    afterCopyOrMerge(o.projectId, o.created, o.open);
}

void TfmMain::afterCopyOrMerge(int id, bool created, bool open)
{
    // fProjectID starts at -1, so an outcome of -1 would otherwise match it below and reach
    // openFromRecent.
    if (id <= 0)
        return;
    if (created && backstage)
        backstage->addGalleryItem(id);
    // The open project merged into is reopened, so that its dates and lists show what came in.
    if (id == fProjectID || open)
        openFromRecent(id);
}

} // namespace kl
