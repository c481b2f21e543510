// What the settings dialog changes on the main window once it has stored them.
#include "mainwindow/TfmMain.h"

#include "database/TdmMain.h"
#include "mainwindow/PersonsModel.h"
#include "mainwindow/pages/PlacesPage.h"
#include "mainwindow/setup/TfmSetup.h"

#include <QAction>
#include <QStackedWidget>
#include <QTableView>

namespace kl {

void TfmMain::applyMapProvider()
{
    // The places page's map view exists only while a provider is chosen.
    QAction* map = action(QStringLiteral("bnViewMap"));
    // The command is shown on the places page only (UpdateRibbonForPage).
    map->setEnabled(map->isVisible() && settings.TypeMaps != 2);
    if (settings.TypeMaps == 2 && pcPlace)
        pcPlace->setCurrentIndex(0);
    // The place card's map types follow the provider.
    if (placesPage)
        placesPage->refillTypeMap(settings.TypeMaps);
}

void TfmMain::bnSetupClick()
{
    if (ShowSetup(0))
        storeSessionSettings();
}

bool TfmMain::personsGridOpen() const
{
    return persModel->isOpen();
}

int TfmMain::closePersonsGrid()
{
    if (!persModel->isOpen())
        return 0;
    const int id = currentRecordId(pgPers);
    persModel->close();
    return id > 0 ? id : 0;
}

void TfmMain::reopenPersonsGrid(int persId)
{
    if (fProjectID == -1 || !dmMain || !dmMain->ADOConnection.isOpen())
        return;
    dmMain->preparePersQuery();
    persModel->open(&dmMain->ADOConnection);
    buildFactColumns();
    localizePersonsGrid();
    applyPersonsLayout();
    if (persId > 0)
        locateRecord(pgPers, 9, persId);
}

void TfmMain::setFactCaption(const QString& column, const QString& caption)
{
    if (!factColumns_.contains(column))
        return;
    factCaptions_.insert(column, caption);
    persModel->setCaption(column, caption);
}

} // namespace kl
