// The frame's side of the persons and families pages.
#include "mainwindow/TfmMain.h"

#include "mainwindow/backstage/CommandIcons.h"

#include "mainwindow/pages/DocumentsPage.h"
#include "mainwindow/pages/EventsPage.h"
#include "mainwindow/pages/FamiliesPage.h"
#include "platform/ui/PlainText.h"
#include "mainwindow/pages/PersonsPage.h"
#include "mainwindow/pages/ReferencePage.h"
#include "platform/ui/PlainText.h"

#include <QLabel>
#include "mainwindow/pages/PlacesPage.h"

#include <QAction>
#include <QStackedWidget>

namespace kl {

// Files a command under its object name. A null action or one without a name is ignored, and a
// second action of the same name takes the place of the first.
void TfmMain::registerAction(QAction* action)
{
    if (!action || action->objectName().isEmpty())
        return;
    // Page commands show an icon like every ribbon command.
    if (action->icon().isNull())
        action->setIcon(commandIcon(action->objectName()));
    actions_.insert(action->objectName(), action);
}

// Refreshes the list of one group around a record and then the counts. For persons a key of 0 or
// less keeps the current person; the other pages receive the key as given. Groups without a branch
// here get new counts only.
void TfmMain::reloadList(NavGroup group, int key)
{
    if (group == NavGroup::Pers && persPage)
        persPage->refreshPersons(key > 0 ? key : persPage->currentId());
    else if (group == NavGroup::Fam && famPage)
        famPage->refreshFamilies(key);
    else if (group == NavGroup::Even && evenPage)
        evenPage->refreshEvents(key);
    // The counts in the navigation and in the list of projects follow every
    // change, also of a page that is not open (a family the wizard made).
    UpdateNavBarCounts();
    UpdateProjectPersonCount(fProjectID);
}

// Passed on only when the reference page exists; otherwise the picture is dropped.
void TfmMain::setReferencePicture(RefPicture control, const QByteArray& bytes, bool fallback)
{
    if (referPage)
        referPage->setReferencePicture(control, bytes, fallback);
}

void TfmMain::setBattleCommands(const BattleCommands& commands)
{
    if (referPage)
        referPage->setBattleCommands(commands);
}

void TfmMain::setHeaderText(const QString& text)
{
    ui::setDataText(lblHeader2, text);
}

void TfmMain::setNewPlaceCommands(const NewPlaceCommands& commands)
{
    if (placesPage)
        placesPage->setNewPlaceCommands(commands);
}

void TfmMain::setPlacePicture(const QByteArray& picture)
{
    if (placesPage)
        placesPage->setPlacePicture(picture);
}

// Without a places page the answer is false, and placeMapCall then does nothing.
bool TfmMain::placeMapReady() const
{
    return placesPage && placesPage->placeMapReady();
}

void TfmMain::placeMapCall(const QString& script)
{
    if (placesPage)
        placesPage->placeMapCall(script);
}

} // namespace kl

namespace kl {

// The filter of the documents page, or the fixed text "2" while there is no such page.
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

// A default QSize is invalid in Qt, so callers can tell a missing page by isValid().
QSize TfmMain::docPreviewBound() const
{
    return docPage ? docPage->previewBound() : QSize();
}

// Rebuilds the gallery from the list, so it must be called after the list has its new rows.
void TfmMain::docListReloaded()
{
    if (docPage)
        docPage->fillGallery();
}

} // namespace kl
