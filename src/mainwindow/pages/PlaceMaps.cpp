// The places page's maps: the detail map of the place card, the main map with
// the events of a chosen type as numbered markers, and their controls.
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

int& onlineSeam()
{
    static int state = -1;
    return state;
}

QString projectLanguage()
{
    if (!dmMain || !dmMain->ADOConnectionM.isOpen())
        return QStringLiteral("RU");
    return GetProjectLangCode(dmMain->ADOConnectionM);
}

} // namespace

void PlacesPage::setOnlineForTests(int state)
{
    onlineSeam() = state;
}

bool PlacesPage::online()
{
    return onlineSeam() >= 0 ? onlineSeam() == 1 : IsInternetConnected();
}

void PlacesPage::buildMapSheet(QWidget* sheet)
{
    auto* column = new QVBoxLayout(sheet);
    column->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QHBoxLayout;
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
    bnMapRoad = button("bnMapRoad", QStringLiteral("mark-location"), true);
    bnMapSettelite = button("bnMapSettelite", QStringLiteral("weather-clear"), true);
    bnMapHybrid = button("bnMapHybrid", QStringLiteral("view-grid"), true);
    bnMapTerrain = button("bnMapTerrain", QStringLiteral("go-top"), true);
    auto* group = new QButtonGroup(this);
    int tag = 1;
    for (QToolButton* b : {bnMapRoad, bnMapSettelite, bnMapHybrid, bnMapTerrain}) {
        b->setProperty("Tag", tag++);
        group->addButton(b);
        connect(b, &QToolButton::clicked, this, [this] { bnMapRoadClick(); });
    }
    group->setExclusive(true);
    bnMapRoad->setChecked(true);
    bar->addSpacing(16);
    bnShowTraffic = button("bnShowTraffic", QStringLiteral("network-transmit-receive"), true);
    bnShowBikeLayer = button("bnShowBikeLayer", QStringLiteral("media-playlist-repeat"), true);
    bnShowTransitLayer = button("bnShowTransitLayer", QStringLiteral("go-next"), true);
    bnShowStreetView = button("bnShowStreetView", QStringLiteral("camera-photo"), true);
    const struct {
        QToolButton* b;
        const char* on;
        const char* off;
    } layers[] = {{bnShowTraffic, "TrafficOn()", "TrafficOff()"},
                  {bnShowBikeLayer, "BicyclingOn()", "BicyclingOff()"},
                  {bnShowTransitLayer, "TransitOn()", "TransitOff()"},
                  {bnShowStreetView, "StreetViewOn()", "StreetViewOff()"}};
    for (const auto& l : layers) {
        QToolButton* b = l.b;
        const QString on = QString::fromLatin1(l.on), off = QString::fromLatin1(l.off);
        connect(b, &QToolButton::clicked, this, [this, b, on, off] { sendMain(b->isChecked() ? on : off); });
    }
    bar->addStretch(1);
    column->addLayout(bar);

    auto* split = new QSplitter(Qt::Horizontal, sheet);
    split->setObjectName(QStringLiteral("cxSplitterPlaceMap"));
    wpPlaceMain = new QWidget(split);
    wpPlaceMain->setObjectName(QStringLiteral("wpPlaceMain"));
    auto* wl = new QVBoxLayout(wpPlaceMain);
    wl->setContentsMargins(0, 0, 0, 0);
    pcPlaceObj = new QTabWidget(split);
    pcPlaceObj->setObjectName(QStringLiteral("pcPlaceObj"));
    tsPlaceEven = new QWidget(pcPlaceObj);
    tsPlaceEven->setObjectName(QStringLiteral("tsPlaceEven"));
    auto* el = new QVBoxLayout(tsPlaceEven);
    cbEvenType = new QComboBox(tsPlaceEven);
    cbEvenType->setObjectName(QStringLiteral("cbEvenType"));
    el->addWidget(cbEvenType);
    grdEvenPlace = new QTableView(tsPlaceEven);
    grdEvenPlace->setObjectName(QStringLiteral("grdEvenPlace"));
    grdEvenPlace->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdEvenPlace->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdEvenPlace->verticalHeader()->setVisible(false);
    grdEvenPlace->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    grdEvenPlace->horizontalHeader()->setStretchLastSection(true);
    el->addWidget(grdEvenPlace, 1);
    pcPlaceObj->addTab(tsPlaceEven, QString());
    split->addWidget(wpPlaceMain);
    split->addWidget(pcPlaceObj);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    // The map keeps its room also before its browser exists.
    wpPlaceMain->setMinimumWidth(320);
    split->setSizes({900, 560});
    column->addWidget(split, 1);
    connect(cbEvenType, &QComboBox::currentIndexChanged, this, [this] { cbEvenTypePropertiesChange(); });
    connect(pcPlaceObj, &QTabWidget::currentChanged, this, &PlacesPage::pcPlaceObjChange);
}

// ---- browsers ----

void PlacesPage::startMap(int target)
{
    if (!online() || main_.settings.TypeMaps == 2)
        return;
    if ((target == 1 && wvbPlace) || (target == 2 && wvbPlaceMain))
        return;
    createBrowser(target);
}

void PlacesPage::createBrowser(int target)
{
    // Without its helper program the engine would end the program at the
    // first page: the map stays empty and the user is told once.
    const QString problem = web::engineStartProblem();
    if (!problem.isEmpty()) {
        static bool told = false;
        if (!told)
            wvbPlaceInitializationError(problem);
        told = true;
        return;
    }
    const int typeMaps = main_.settings.TypeMaps;
    const QString lang = projectLanguage();
    if (target == 1) {
        lcPlaceGroup9->setVisible(true);
        wvbPlace = new web::BrowserView(wpPlace);
        wvbPlace->setObjectName(QStringLiteral("wvbPlace"));
        wpPlace->layout()->addWidget(wvbPlace);
        connect(wvbPlace, &web::BrowserView::pageLoaded, this, [this] { wvbPlaceNavigationCompleted(); });
        connect(wvbPlace, &web::BrowserView::startFailed, this, &PlacesPage::wvbPlaceInitializationError);
        wvbPlace->browserPage()->setAllowedHosts(mapProviderHosts());
        wvbPlace->setPageHtml(mapPage(MapKind::Detail, typeMaps, lang));
    } else if (target == 2) {
        wvbPlaceMain = new web::BrowserView(wpPlaceMain);
        wvbPlaceMain->setObjectName(QStringLiteral("wvbPlaceMain"));
        wpPlaceMain->layout()->addWidget(wvbPlaceMain);
        connect(wvbPlaceMain, &web::BrowserView::startFailed, this, &PlacesPage::wvbPlaceInitializationError);
        wvbPlaceMain->browserPage()->setAllowedHosts(mapProviderHosts());
        wvbPlaceMain->setPageHtml(mapPage(MapKind::Main, typeMaps, lang));
    }
}

bool PlacesPage::placeMapReady() const
{
    return wvbPlace && wvbPlace->isLoaded() && online() && main_.settings.TypeMaps != 2;
}

void PlacesPage::placeMapCall(const QString& script)
{
    if (wvbPlace)
        wvbPlace->runScript(script);
}

void PlacesPage::sendDetail(const QString& script)
{
    if (wvbPlace)
        wvbPlace->runScript(script);
}

void PlacesPage::sendMain(const QString& script)
{
    if (wvbPlaceMain)
        wvbPlaceMain->runScript(script);
}

void PlacesPage::wvbPlaceNavigationCompleted()
{
    if (!model_->isOpen() || !online() || main_.settings.TypeMaps == 2 || !dmMain)
        return;
    const std::optional<PlaceTreeRow> r = currentId() > 0 ? placeTreeRow(dmMain->ADOConnection, currentId()) : std::nullopt;
    if (!r)
        return;
    // The map type shown in the combo holds for the new page too.
    if (cbTypeMap->currentIndex() > 0)
        cbTypeMapPropertiesChange(cbTypeMap->currentIndex());
    sendDetail(placeMarkerCall(r->LATITUDE, r->LONGITUDE, r->GOOGLE_NAME, r->LONG_NAME, r->SHORT_NAME));
}

void PlacesPage::wvbPlaceInitializationError(const QString& message)
{
    ui::showMessage(message, QString(), ui::Icon::None);
}

// ---- map types and layers ----

void PlacesPage::cbTypeMapPropertiesChange(int index)
{
    if (index >= 0 && index <= 3)
        sendDetail(QStringLiteral("SetMapType(%1)").arg(index + 1));
}

void PlacesPage::bnMapRoadClick()
{
    for (QToolButton* b : {bnMapRoad, bnMapSettelite, bnMapHybrid, bnMapTerrain})
        if (b->isChecked() && b->isVisibleTo(tsPlaceMap)) {
            sendMain(QStringLiteral("SetMapType(%1)").arg(b->property("Tag").toInt()));
            return;
        }
}

void PlacesPage::refillTypeMap(int typeMaps)
{
    typeMaps_ = typeMaps;
    {
        const QSignalBlocker block(cbTypeMap);
        const int keep = cbTypeMap->currentIndex();
        cbTypeMap->clear();
        QAction* viewMap = main_.action(QStringLiteral("bnViewMap"));
        if (typeMaps == 2) {
            lcPlaceGroup9->setVisible(false);
            if (viewMap)
                viewMap->setEnabled(false);
            pcPlace->setCurrentIndex(0);
        } else {
            lcPlaceGroup9->setVisible(true);
            if (viewMap)
                viewMap->setEnabled(true);
            const bool google = typeMaps == 0;
            const LocRes items[] = {sRoadmap, sSatellite, sHybrid, sTerrain};
            for (int i = 0; i < (google ? 4 : 3); ++i)
                cbTypeMap->addItem(GetUIString(items[i]));
            cbTypeMap->setCurrentIndex(google ? std::max(keep, 0) : (keep >= 0 && keep < 3 ? keep : 0));
            // The Yandex pages have neither bicycling nor transit layers, nor terrain.
            bnBicycling->setVisible(google);
            bnTransit->setVisible(google);
            bnMapTerrain->setVisible(google);
            bnShowBikeLayer->setVisible(google);
            bnShowTransitLayer->setVisible(google);
        }
    }
}

// ---- the event overlay ----

void PlacesPage::pcPlaceChange(int index)
{
    if (index != 1)
        return;
    fillEventTypes();
    startMap(2);
}

void PlacesPage::pcPlaceObjChange(int index)
{
    if (index == 0 && cbEvenType->currentIndex() < 0)
        cbEvenType->showPopup();
}

void PlacesPage::fillEventTypes()
{
    if (eventTypesFilled_ || !dmMain || !dmMain->ADOConnection.isOpen())
        return;
    eventTypesFilled_ = true;
    db::Query* q = dmMain->qryPlaceEvenType;
    if (!q->isActive())
        q->open();
    const QSignalBlocker block(cbEvenType);
    cbEvenType->clear();
    for (q->first(); !q->eof(); q->next())
        cbEvenType->addItem(q->fieldByName(QStringLiteral("EVEN_TYPE_NAME")).asString(),
                            q->fieldByName(QStringLiteral("EVEN_TYPE_ID")).asInteger());
    cbEvenType->setCurrentIndex(-1);
    if (!evenModel_) {
        evenModel_ = new db::DatasetModel(&dmMain->dxEvenPlace, this);
        evenModel_->setColumns({QStringLiteral("REC_NO"), QStringLiteral("EVEN_TYPE_NAME"), QStringLiteral("PERS_NAME"),
                                QStringLiteral("PLACE_NAME"), QStringLiteral("DATE_STR")});
        grdEvenPlace->setModel(evenModel_);
        evenModel_->bindView(grdEvenPlace);
    }
}

void PlacesPage::cbEvenTypePropertiesChange()
{
    if (!dmMain)
        return;
    const int typeId = cbEvenType->currentIndex() >= 0 ? cbEvenType->currentData().toInt() : 0;
    const std::vector<EventOverlayRow> rows = readEventOverlay(dmMain->ADOConnection, typeId);
    fillEvenPlace(*dmMain, rows);
    if (!wvbPlaceMain)
        return;
    sendMain(QStringLiteral("ClearMarkerAndLines()"));
    const EventOverlayLabels labels{GetUIString(sParticipant), GetUIString(sPlace), GetUIString(sDate), GetUIString(sComment)};
    // Many events of one type go in a few scripts, not one call each.
    sendEventOverlay(rows, main_.settings.TypeMaps, labels, [this](const QString& script) {
        sendMain(script);
        ++overlayScripts;
    });
}

} // namespace kl
