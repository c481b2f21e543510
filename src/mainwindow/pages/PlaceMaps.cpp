// The places page's maps: the detail map of the place card, the main map with
// the events of a chosen type as numbered markers, and their controls.
#include "mainwindow/pages/PlaceMaps.h"
#include "mainwindow/pages/PlacesPage.h"

#include "common/places/EventOverlay.h"
#include "common/places/MapPages.h"
#include "common/strings/UIStrings.h"
#include "common/utils/LangCodes.h"
#include "common/utils/SystemInfo.h"
#include "database/TdmMain.h"
#include "database/panels/PlacePanel.h"
#include "mainwindow/TfmMain.h"
#include "mainwindow/pages/PlaceTreeModel.h"
#include "platform/db/DatasetModel.h"
#include "platform/db/Query.h"
#include "platform/ui/Dialogs.h"
#include "platform/web/BrowserView.h"
#include "platform/web/EngineStart.h"

#include <QAction>
#include <QActionGroup>
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace kl {

namespace {

// Hands out a reference so that the setter and online() share one static. It starts at -1, and a
// negative value leaves the answer to IsInternetConnected().
int& onlineSeam()
{
    static int state = -1;
    return state;
}

// Language code for the map pages, read from the project's own connection. Without a data module
// or an open project it falls back to RU, so a page can still be built.
QString projectLanguage()
{
    if (!dmMain || !dmMain->ADOConnectionM.isOpen())
        return QStringLiteral("RU");
    return GetProjectLangCode(dmMain->ADOConnectionM);
}

} // namespace

void PlaceMaps::setOnlineForTests(int state)
{
    onlineSeam() = state;
}

bool PlaceMaps::online()
{
    // From 0 upwards the override alone decides and the system is not asked: 1 gives true, any
    // other such number gives false.
    return onlineSeam() >= 0 ? onlineSeam() == 1 : IsInternetConnected();
}

// Fills the page's widget members that refillTypeMap(), bnMapRoadClick() and fillEventTypes() use
// without a null check, so it has to run before them. The browser is not made here;
// createBrowser() adds it later.
void PlaceMaps::buildMapSheet(QWidget* sheet)
{
    auto* column = new QVBoxLayout(sheet);
    column->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QHBoxLayout;
    // Each call also appends its button to the bar, so the order of the calls is the order on
    // screen.
    auto button = [sheet, bar](const char* name, const QString& icon, bool checkable) {
        auto* b = new QToolButton(sheet);
        b->setObjectName(QString::fromLatin1(name));
        b->setIcon(QIcon::fromTheme(icon));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setCheckable(checkable);
        b->setAutoRaise(true);
        bar->addWidget(b);
        return b;
    };
    page_.bnMapRoad = button("bnMapRoad", QStringLiteral("mark-location"), true);
    page_.bnMapSettelite = button("bnMapSettelite", QStringLiteral("weather-clear"), true);
    page_.bnMapHybrid = button("bnMapHybrid", QStringLiteral("view-grid"), true);
    page_.bnMapTerrain = button("bnMapTerrain", QStringLiteral("go-top"), true);
    auto* group = new QButtonGroup(&page_);
    // The tags run from 1 to 4 in list order and become the argument of SetMapType, the same
    // numbering as the combo's index plus one. Reordering this list would send the wrong map type.
    int tag = 1;
    for (QToolButton* b : {page_.bnMapRoad, page_.bnMapSettelite, page_.bnMapHybrid, page_.bnMapTerrain}) {
        b->setProperty("Tag", tag++);
        group->addButton(b);
        // Listens to clicked, which setChecked() does not emit, so checking the first button below
        // sends no script while the sheet is being built.
        QObject::connect(b, &QToolButton::clicked, &page_, [this] { bnMapRoadClick(); });
    }
    group->setExclusive(true);
    page_.bnMapRoad->setChecked(true);
    bar->addSpacing(16);
    page_.bnShowTraffic = button("bnShowTraffic", QStringLiteral("network-transmit-receive"), true);
    page_.bnShowBikeLayer = button("bnShowBikeLayer", QStringLiteral("media-playlist-repeat"), true);
    page_.bnShowTransitLayer = button("bnShowTransitLayer", QStringLiteral("go-next"), true);
    page_.bnShowStreetView = button("bnShowStreetView", QStringLiteral("camera-photo"), true);
    const struct {
        QToolButton* b;
        const char* on;
        const char* off;
    } layers[] = {{page_.bnShowTraffic, "TrafficOn()", "TrafficOff()"},
                  {page_.bnShowBikeLayer, "BicyclingOn()", "BicyclingOff()"},
                  {page_.bnShowTransitLayer, "TransitOn()", "TransitOff()"},
                  {page_.bnShowStreetView, "StreetViewOn()", "StreetViewOff()"}};
    for (const auto& l : layers) {
        QToolButton* b = l.b;
        // The strings are copied into the lambda because the table is a local that is gone by the
        // time of a click. A checkable button has already toggled when clicked arrives, so
        // isChecked() gives the new state.
        const QString on = QString::fromLatin1(l.on), off = QString::fromLatin1(l.off);
        QObject::connect(b, &QToolButton::clicked, &page_, [this, b, on, off] { sendMain(b->isChecked() ? on : off); });
    }
    bar->addStretch(1);
    column->addLayout(bar);

    auto* split = new QSplitter(Qt::Horizontal, sheet);
    split->setObjectName(QStringLiteral("cxSplitterPlaceMap"));
    page_.wpPlaceMain = new QWidget(split);
    page_.wpPlaceMain->setObjectName(QStringLiteral("wpPlaceMain"));
    // createBrowser() reaches this layout through wpPlaceMain->layout(), so it must exist before
    // the main map starts.
    auto* wl = new QVBoxLayout(page_.wpPlaceMain);
    wl->setContentsMargins(0, 0, 0, 0);
    page_.pcPlaceObj = new QTabWidget(split);
    page_.pcPlaceObj->setObjectName(QStringLiteral("pcPlaceObj"));
    page_.tsPlaceEven = new QWidget(page_.pcPlaceObj);
    page_.tsPlaceEven->setObjectName(QStringLiteral("tsPlaceEven"));
    auto* el = new QVBoxLayout(page_.tsPlaceEven);
    page_.cbEvenType = new QComboBox(page_.tsPlaceEven);
    page_.cbEvenType->setObjectName(QStringLiteral("cbEvenType"));
    el->addWidget(page_.cbEvenType);
    page_.grdEvenPlace = new QTableView(page_.tsPlaceEven);
    page_.grdEvenPlace->setObjectName(QStringLiteral("grdEvenPlace"));
    page_.grdEvenPlace->setSelectionBehavior(QAbstractItemView::SelectRows);
    page_.grdEvenPlace->setEditTriggers(QAbstractItemView::NoEditTriggers);
    page_.grdEvenPlace->verticalHeader()->setVisible(false);
    page_.grdEvenPlace->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    page_.grdEvenPlace->horizontalHeader()->setStretchLastSection(true);
    el->addWidget(page_.grdEvenPlace, 1);
    page_.pcPlaceObj->addTab(page_.tsPlaceEven, QString());
    split->addWidget(page_.wpPlaceMain);
    split->addWidget(page_.pcPlaceObj);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    // The map keeps its room also before its browser exists.
    page_.wpPlaceMain->setMinimumWidth(320);
    // The splitter treats these as weights when they do not add up to its width: at about 730
    // pixels they give roughly 450 and 280.
    split->setSizes({900, 560});
    column->addWidget(split, 1);
    // Connected last on purpose: adding the first tab makes it current and emits currentChanged,
    // which would otherwise reach the page's handler in the middle of the build.
    QObject::connect(page_.cbEvenType, &QComboBox::currentIndexChanged, &page_, [this] { cbEvenTypePropertiesChange(); });
    QObject::connect(page_.pcPlaceObj, &QTabWidget::currentChanged, &page_, &PlacesPage::pcPlaceObjChange);
}

// ---- browsers ----

void PlaceMaps::startMap(int target)
{
    // TypeMaps 2 means that maps are switched off, the same test as in placeMapReady() and
    // refillTypeMap().
    if (!online() || main_.settings.TypeMaps == 2)
        return;
    // An existing map is left alone, so coming back to the sheet keeps its page instead of loading
    // it again.
    if ((target == 1 && page_.wvbPlace) || (target == 2 && page_.wvbPlaceMain))
        return;
    createBrowser(target);
}

// Makes the browser for one target and loads its page. The connection and the setting are not
// checked here, so callers go through startMap().
void PlaceMaps::createBrowser(int target)
{
    // Without its helper program the engine would end the program at the
    // first page: the map stays empty and the user is told once.
    const QString problem = web::engineStartProblem();
    if (!problem.isEmpty()) {
        // One flag serves both maps for the whole run. No browser pointer is set on this path, so
        // later starts repeat the check but stay silent.
        static bool told = false;
        if (!told)
            wvbPlaceInitializationError(problem);
        told = true;
        return;
    }
    // Provider and language are written into the page when it is built, so an open map keeps the
    // ones it started with.
    const int typeMaps = main_.settings.TypeMaps;
    const QString lang = projectLanguage();
    if (target == 1) {
        page_.lcPlaceGroup9->setVisible(true);
        page_.wvbPlace = new web::BrowserView(page_.wpPlace);
        page_.wvbPlace->setObjectName(QStringLiteral("wvbPlace"));
        page_.wpPlace->layout()->addWidget(page_.wvbPlace);
        // Connected before the page is set, so that the load which places the marker cannot be
        // missed. The main map has no such handler, as its markers come from the choice of an
        // event type.
        QObject::connect(page_.wvbPlace, &web::BrowserView::pageLoaded, &page_, [this] { wvbPlaceNavigationCompleted(); });
        QObject::connect(page_.wvbPlace, &web::BrowserView::startFailed, &page_, &PlacesPage::wvbPlaceInitializationError);
        // The host list goes in before the page, so it already holds when the page begins to load.
        page_.wvbPlace->browserPage()->setAllowedHosts(mapProviderHosts());
        page_.wvbPlace->setPageHtml(mapPage(MapKind::Detail, typeMaps, lang));
    } else if (target == 2) {
        page_.wvbPlaceMain = new web::BrowserView(page_.wpPlaceMain);
        page_.wvbPlaceMain->setObjectName(QStringLiteral("wvbPlaceMain"));
        page_.wpPlaceMain->layout()->addWidget(page_.wvbPlaceMain);
        QObject::connect(page_.wvbPlaceMain, &web::BrowserView::startFailed, &page_, &PlacesPage::wvbPlaceInitializationError);
        page_.wvbPlaceMain->browserPage()->setAllowedHosts(mapProviderHosts());
        page_.wvbPlaceMain->setPageHtml(mapPage(MapKind::Main, typeMaps, lang));
    }
}

bool PlaceMaps::placeMapReady() const
{
    // The browser exists before its page has loaded, and the page's functions can only be called
    // after that. Connection and setting are asked again because both can change after the start.
    return page_.wvbPlace && page_.wvbPlace->isLoaded() && online() && main_.settings.TypeMaps != 2;
}

// Filters out only a missing browser. A caller that needs the page to be loaded asks
// placeMapReady() first.
void PlaceMaps::placeMapCall(const QString& script)
{
    if (page_.wvbPlace)
        page_.wvbPlace->runScript(script);
}

void PlaceMaps::sendDetail(const QString& script)
{
    if (page_.wvbPlace)
        page_.wvbPlace->runScript(script);
}

// Without a main browser the script is dropped, so the sheet's buttons can be clicked while there
// is no map.
void PlaceMaps::sendMain(const QString& script)
{
    if (page_.wvbPlaceMain)
        page_.wvbPlaceMain->runScript(script);
}

// Puts the current place on the detail map once its page has loaded, since scripts sent earlier
// would find no page functions.
void PlaceMaps::wvbPlaceNavigationCompleted()
{
    if (!page_.model()->isOpen() || !online() || main_.settings.TypeMaps == 2 || !dmMain)
        return;
    // The row is read from the database by id. With no current place, or an id that is no longer
    // there, the map stays without a marker.
    const std::optional<PlaceTreeRow> r = page_.currentId() > 0 ? placeTreeRow(dmMain->ADOConnection, page_.currentId()) : std::nullopt;
    if (!r)
        return;
    // The map type shown in the combo holds for the new page too.
    if (page_.cbTypeMap->currentIndex() > 0)
        cbTypeMapPropertiesChange(page_.cbTypeMap->currentIndex());
    sendDetail(placeMarkerCall(r->LATITUDE, r->LONGITUDE, r->GOOGLE_NAME, r->LONG_NAME, r->SHORT_NAME));
}

void PlaceMaps::wvbPlaceInitializationError(const QString& message)
{
    ui::showMessage(message, QString(), ui::Icon::None);
}

// ---- map types and layers ----

void PlaceMaps::cbTypeMapPropertiesChange(int index)
{
    // An emptied combo reports -1, which is ignored. Index 2, the hybrid entry, sends
    // SetMapType(3).
    if (index >= 0 && index <= 3)
        sendDetail(QStringLiteral("SetMapType(%1)").arg(index + 1));
}

void PlaceMaps::bnMapRoadClick()
{
    // Terrain may still be checked after a change of provider has hidden it; then nothing is sent.
    // isVisibleTo() looks at the button's own state below the tab, so it also works while the tab
    // is not showing.
    for (QToolButton* b : {page_.bnMapRoad, page_.bnMapSettelite, page_.bnMapHybrid, page_.bnMapTerrain})
        if (b->isChecked() && b->isVisibleTo(page_.tsPlaceMap)) {
            sendMain(QStringLiteral("SetMapType(%1)").arg(b->property("Tag").toInt()));
            return;
        }
}

void PlaceMaps::refillTypeMap(int typeMaps)
{
    typeMaps_ = typeMaps;
    {
        // Clearing and refilling would emit currentIndexChanged at several steps, each looking
        // like a choice by the user.
        const QSignalBlocker block(page_.cbTypeMap);
        // Read before clear(), which sets the index to -1.
        const int keep = page_.cbTypeMap->currentIndex();
        page_.cbTypeMap->clear();
        QAction* viewMap = main_.action(QStringLiteral("bnViewMap"));
        if (typeMaps == 2) {
            page_.lcPlaceGroup9->setVisible(false);
            if (viewMap)
                viewMap->setEnabled(false);
            // Leaves the map sheet, which is tab 1, because there is no map to show on it.
            page_.pcPlace->setCurrentIndex(0);
        } else {
            page_.lcPlaceGroup9->setVisible(true);
            if (viewMap)
                viewMap->setEnabled(true);
            const bool google = typeMaps == 0;
            const LocRes items[] = {sRoadmap, sSatellite, sHybrid, sTerrain};
            // Terrain stands last in the list, so a provider without it simply stops after three
            // entries.
            for (int i = 0; i < (google ? 4 : 3); ++i)
                page_.cbTypeMap->addItem(GetUIString(items[i]));
            // Keeps the chosen type where the new list has it. With three entries a kept 3 falls
            // back to 0 while 2 stays; an empty combo's -1 becomes 0 in both cases.
            page_.cbTypeMap->setCurrentIndex(google ? std::max(keep, 0) : (keep >= 0 && keep < 3 ? keep : 0));
            // The Yandex pages have neither bicycling nor transit layers, nor terrain.
            page_.bnBicycling->setVisible(google);
            page_.bnTransit->setVisible(google);
            page_.bnMapTerrain->setVisible(google);
            page_.bnShowBikeLayer->setVisible(google);
            page_.bnShowTransitLayer->setVisible(google);
        }
    }
}

// ---- the event overlay ----

void PlaceMaps::pcPlaceChange(int index)
{
    if (index != 1)
        return;
    // The types are filled even when startMap() then declines, so the events list also works
    // offline or with maps off.
    fillEventTypes();
    startMap(2);
}

void PlaceMaps::pcPlaceObjChange(int index)
{
    // With no type chosen the list would be empty, so the choices open at once.
    if (index == 0 && page_.cbEvenType->currentIndex() < 0)
        page_.cbEvenType->showPopup();
}

void PlaceMaps::fillEventTypes()
{
    if (eventTypesFilled_ || !dmMain || !dmMain->ADOConnection.isOpen())
        return;
    // Later visits skip the query until forgetEventTypes() clears this flag.
    eventTypesFilled_ = true;
    db::Query* q = dmMain->qryPlaceEvenType;
    if (!q->isActive())
        q->open();
    // Holds to the end of the function. The first addItem() on an empty combo selects that item,
    // which would read the events of a type nobody chose.
    const QSignalBlocker block(page_.cbEvenType);
    page_.cbEvenType->clear();
    for (q->first(); !q->eof(); q->next())
        page_.cbEvenType->addItem(q->fieldByName(QStringLiteral("EVEN_TYPE_NAME")).asString(),
                            q->fieldByName(QStringLiteral("EVEN_TYPE_ID")).asInteger());
    // Undoes that automatic selection, so pcPlaceObjChange() can tell that no type is chosen yet.
    page_.cbEvenType->setCurrentIndex(-1);
    // Made once and kept when the types are read again; the page owns it as its parent.
    if (!evenModel_) {
        evenModel_ = new db::DatasetModel(&dmMain->dxEvenPlace, &page_);
        evenModel_->setColumns({QStringLiteral("REC_NO"), QStringLiteral("EVEN_TYPE_NAME"), QStringLiteral("PERS_NAME"),
                                QStringLiteral("PLACE_NAME"), QStringLiteral("DATE_STR")});
        page_.grdEvenPlace->setModel(evenModel_);
        evenModel_->bindView(page_.grdEvenPlace);
    }
}

void PlaceMaps::cbEvenTypePropertiesChange()
{
    if (!dmMain)
        return;
    // The id travels as the item's data, so it does not depend on the position in the list. No
    // selection gives type 0.
    const int typeId = page_.cbEvenType->currentIndex() >= 0 ? page_.cbEvenType->currentData().toInt() : 0;
    const std::vector<EventOverlayRow> rows = readEventOverlay(dmMain->ADOConnection, typeId);
    // The same rows feed the table and the markers. The table is filled first, so it also works
    // without a main map.
    fillEvenPlace(*dmMain, rows);
    if (!page_.wvbPlaceMain)
        return;
    // Removes the previous type's markers first, or the new ones would be added to them.
    sendMain(QStringLiteral("ClearMarkerAndLines()"));
    const EventOverlayLabels labels{GetUIString(sParticipant), GetUIString(sPlace), GetUIString(sDate), GetUIString(sComment)};
    // Many events of one type go in a few scripts, not one call each.
    sendEventOverlay(rows, main_.settings.TypeMaps, labels, [this](const QString& script) {
        sendMain(script);
        ++page_.overlayScripts;
    });
}

} // namespace kl
