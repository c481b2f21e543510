// The frame's side of the persons and families pages.
#include "mainwindow/TfmMain.h"

#include "mainwindow/backstage/CommandIcons.h"

#include "mainwindow/pages/EventsPage.h"
#include "mainwindow/pages/FamiliesPage.h"
#include "mainwindow/pages/PersonsPage.h"

#include <QAction>

namespace kl {

void TfmMain::registerAction(QAction* action)
{
    if (!action || action->objectName().isEmpty())
        return;
    // Page commands show an icon like every ribbon command.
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
    else if (group == NavGroup::Even && evenPage)
        evenPage->refreshEvents(key);
}

} // namespace kl
