// The frame's side of the persons and families pages.
#include "mainwindow/TfmMain.h"
#include "mainwindow/backstage/CommandIcons.h"

#include "mainwindow/pages/FamiliesPage.h"
#include "mainwindow/pages/PersonsPage.h"

#include <QAction>

namespace kl {

void TfmMain::registerAction(QAction* action)
{
    if (!action || action->objectName().isEmpty())
        return;
    // Commands the pages add take their icon from the one table too.
    if (action->icon().isNull())
        action->setIcon(commandIcon(action->objectName()));
    actions_.insert(action->objectName(), action);
}

void TfmMain::reloadList(NavGroup group, int key)
{
    if (group == NavGroup::Pers && persPage)
        persPage->refreshPersons(key > 0 ? key : persPage->currentId());
    else if (group == NavGroup::Fam && famPage)
        famPage->refreshFamilies(key);
}

} // namespace kl
