// The frame's side of the persons and families pages.
#include "mainwindow/TfmMain.h"

#include "mainwindow/backstage/CommandIcons.h"

#include "mainwindow/pages/DocumentsPage.h"
#include "mainwindow/pages/FamiliesPage.h"
#include "platform/ui/PlainText.h"
#include "mainwindow/pages/PersonsPage.h"

#include <QAction>
#include <QStackedWidget>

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
}

} // namespace kl

namespace kl {

QString TfmMain::docTypeFilter() const
{
    return docPage ? docPage->GetDocTypeFilter() : QStringLiteral("2");
}

bool TfmMain::docPageShown() const
{
    return pcMain->currentIndex() == pgDoc;
}

void TfmMain::setDocHeader(const QString& text)
{
    ui::setDataText(lblHeader2, text);
}

void TfmMain::showDocPreview(const DocPreview& preview)
{
    if (docPage)
        docPage->showDocPreview(preview);
}

void TfmMain::docListReloaded()
{
    if (docPage)
        docPage->fillGallery();
}

} // namespace kl
