#include "mainwindow/TfmMain.h"

#include "database/TdmMain.h"
#include "mainwindow/MainHooks.h"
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
    if (!listed) {
        db::Statement st(dmMain->ADOConnectionM, QStringLiteral("SELECT PROJ_NAME, NOTES FROM PROJ WHERE PROJ_ID = ?"));
        st.bind(1, id);
        if (st.step())
            addRecentItem(id, st.text(0), st.text(1));
    }
    // The open project is reopened with what was added; another one only on request.
    if (id == fProjectID || outcome.open)
        openFromRecent(id);
}

} // namespace kl
