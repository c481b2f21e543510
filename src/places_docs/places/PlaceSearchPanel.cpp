#include "places_docs/places/PlaceSearchPanel.h"

#include "common/places/MapPages.h"
#include "common/ui/BrowserStart.h"
#include "common/strings/UIStrings.h"
#include "common/utils/LangCodes.h"
#include "common/utils/SystemInfo.h"
#include "database/TdmMain.h"
#include "platform/text/ScriptCall.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ThemeIcon.h"
#include "platform/web/BrowserView.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QSplitter>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace kl {

namespace {

int& onlineSeam()
{
    static int state = -1;
    return state;
}

QString s(LocRes k)
{
    return GetUIString(k);
}

QSpinBox* spin(QWidget* parent, const char* name, int max)
{
    auto* b = new QSpinBox(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setRange(0, max);
    b->setMaximumWidth(80);
    return b;
}

QDoubleSpinBox* seconds(QWidget* parent, const char* name)
{
    auto* b = new QDoubleSpinBox(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setDecimals(5);
    b->setRange(0, 59.99999);
    b->setMaximumWidth(110);
    return b;
}

QToolButton* toggle(QWidget* parent, const char* name, const QString& hint, const QString& theme, const QString& mark)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setCheckable(true);
    b->setToolTip(hint);
    Q_UNUSED(theme);
    // Letters read better than the theme's unrelated pictures for map layers.
    b->setIcon(ui::badgeIcon(mark, Qt::darkBlue));
    return b;
}

QTableWidgetItem* cell(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

} // namespace

void PlaceSearchPanel::setOnlineForTests(int state)
{
    onlineSeam() = state;
}

bool PlaceSearchPanel::online()
{
    return onlineSeam() >= 0 ? onlineSeam() == 1 : IsInternetConnected();
}

QString PlaceSearchPanel::projectLangCode()
{
    if (!dmMain || !dmMain->ADOConnectionM.isOpen())
        return QStringLiteral("RU");
    return GetProjectLangCode(dmMain->ADOConnectionM);
}

PlaceSearchPanel::PlaceSearchPanel(int typeMaps, bool withMap, const QString& pageLangCode, QWidget* parent)
    : QWidget(parent)
    , settings(GeocodingSettings::fromRegistry(projectLangCode()))
    , typeMaps_(typeMaps)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    buildOptions(outer);
    buildResultsAndMap(outer, typeMaps, withMap, pageLangCode);
    connectPanel();
}

void PlaceSearchPanel::buildOptions(QVBoxLayout* outer)
{
    auto* options = new QGroupBox(s(LocRes::sSearchOptions), this);
    auto* grid = new QGridLayout(options);
    rbType1 = new QRadioButton(s(LocRes::sByName), options);
    rbType1->setObjectName(QStringLiteral("rbType1"));
    rbType1->setChecked(true);
    edPlaceName = new QLineEdit(options);
    edPlaceName->setObjectName(QStringLiteral("edPlaceName"));
    edPlaceName->installEventFilter(this);
    rbType2 = new QRadioButton(s(LocRes::sSearchByDms), options);
    rbType2->setObjectName(QStringLiteral("rbType2"));
    edD1 = spin(options, "edD1", 89);
    edM1 = spin(options, "edM1", 59);
    edS1 = seconds(options, "edS1");
    rbN = new QRadioButton(s(LocRes::sHemN), options);
    rbS = new QRadioButton(s(LocRes::sHemS), options);
    rbN->setChecked(true);
    edD2 = spin(options, "edD2", 179);
    edM2 = spin(options, "edM2", 59);
    edS2 = seconds(options, "edS2");
    rbE = new QRadioButton(s(LocRes::sHemE), options);
    rbW = new QRadioButton(s(LocRes::sHemW), options);
    rbE->setChecked(true);
    rbType3 = new QRadioButton(s(LocRes::sSearchByDd), options);
    rbType3->setObjectName(QStringLiteral("rbType3"));
    edLati = new QLineEdit(options);
    edLati->setObjectName(QStringLiteral("edLati"));
    edLong = new QLineEdit(options);
    edLong->setObjectName(QStringLiteral("edLong"));
    bnSearch = new QToolButton(options);
    bnSearch->setObjectName(QStringLiteral("bnSearch"));
    bnSearch->setText(s(LocRes::sSearch));
    bnSearch->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bnSearch->setIcon(ui::themedIcon({QStringLiteral("edit-find"), QStringLiteral("system-search")},
                                     ui::badgeIcon(QStringLiteral("?"), Qt::darkBlue)));
    cbAutogen = new QCheckBox(s(LocRes::sAutoGenParents), options);
    cbAutogen->setObjectName(QStringLiteral("cbAutogen"));
    cbAutogen->setChecked(true);
    // The search modes and each hemisphere pair are groups of their own.
    auto* modes = new QButtonGroup(options);
    for (QRadioButton* b : {rbType1, rbType2, rbType3})
        modes->addButton(b);
    for (auto pair : {std::pair{rbN, rbS}, std::pair{rbE, rbW}}) {
        auto* g = new QButtonGroup(options);
        g->addButton(pair.first);
        g->addButton(pair.second);
    }
    edLati->setMaximumWidth(160);
    edLong->setMaximumWidth(160);
    for (auto pair : {std::pair{rbN, rbS}, std::pair{rbE, rbW}}) {
        auto* box = new QWidget(options);
        auto* l = new QHBoxLayout(box);
        l->setContentsMargins(0, 0, 0, 0);
        pair.first->setParent(box);
        pair.second->setParent(box);
        l->addWidget(pair.first);
        l->addWidget(pair.second);
        box->setObjectName(pair.first == rbN ? QStringLiteral("latHemisphere") : QStringLiteral("lngHemisphere"));
    }
    grid->addWidget(rbType1, 0, 0);
    grid->addWidget(edPlaceName, 0, 1, 1, 5);
    grid->addWidget(rbType2, 1, 0);
    grid->addWidget(new QLabel(s(LocRes::sLatitude), options), 1, 1);
    grid->addWidget(edD1, 1, 2);
    grid->addWidget(edM1, 1, 3);
    grid->addWidget(edS1, 1, 4);
    grid->addWidget(rbN->parentWidget(), 1, 5);
    grid->addWidget(new QLabel(s(LocRes::sLongitude), options), 2, 1);
    grid->addWidget(edD2, 2, 2);
    grid->addWidget(edM2, 2, 3);
    grid->addWidget(edS2, 2, 4);
    grid->addWidget(rbE->parentWidget(), 2, 5);
    grid->addWidget(rbType3, 3, 0);
    grid->addWidget(new QLabel(s(LocRes::sLatitude), options), 3, 1);
    grid->addWidget(edLati, 3, 2);
    grid->addWidget(new QLabel(s(LocRes::sLongitude), options), 3, 3);
    grid->addWidget(edLong, 3, 4);
    grid->addWidget(bnSearch, 0, 6);
    grid->addWidget(cbAutogen, 4, 0, 1, 3);
    grid->setColumnStretch(5, 1);
    rbType1->setChecked(true);
    rbN->setChecked(true);
    rbE->setChecked(true);
    outer->addWidget(options);
}

void PlaceSearchPanel::buildResultsAndMap(QVBoxLayout* outer, int typeMaps, bool withMap, const QString& pageLangCode)
{
    auto* split = new QSplitter(Qt::Horizontal, this);
    auto* results = new QGroupBox(s(LocRes::sSearchResults), split);
    auto* rl = new QVBoxLayout(results);
    grdMesto = new QTableWidget(0, 5, results);
    grdMesto->setObjectName(QStringLiteral("grdMesto"));
    grdMesto->setHorizontalHeaderLabels({s(LocRes::sFormattedAddress), s(LocRes::sResultTypeCaption), s(LocRes::sTypeLocation),
                                         s(LocRes::sLatitude), s(LocRes::sLongitude)});
    grdMesto->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdMesto->setSelectionMode(QAbstractItemView::SingleSelection);
    grdMesto->horizontalHeader()->setStretchLastSection(true);
    grdDetail = new QTableWidget(0, 5, results);
    grdDetail->setObjectName(QStringLiteral("grdDetail"));
    grdDetail->setHorizontalHeaderLabels(
        {s(LocRes::sGenerate), s(LocRes::sLevel), s(LocRes::sShortName), s(LocRes::sLongName), s(LocRes::sTypeLocation)});
    grdDetail->horizontalHeader()->setStretchLastSection(true);
    rl->addWidget(grdMesto, 3);
    rl->addWidget(grdDetail, 2);
    auto* mapBox = new QGroupBox(s(LocRes::sMap), split);
    auto* ml = new QVBoxLayout(mapBox);
    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel(s(LocRes::sMapType), mapBox));
    cbMapType = new QComboBox(mapBox);
    cbMapType->setObjectName(QStringLiteral("cbMapType"));
    cbMapType->addItems({s(LocRes::sRoadmap), s(LocRes::sSatellite), s(LocRes::sHybrid)});
    if (typeMaps == 0)
        cbMapType->addItem(s(LocRes::sTerrain));
    bar->addWidget(cbMapType);
    bnTraffic = toggle(mapBox, "bnTraffic", s(LocRes::sTraffic), QStringLiteral("network-wired"), QStringLiteral("T"));
    bnBicycling = toggle(mapBox, "bnBicycling", s(LocRes::sBicycling), QStringLiteral("media-playlist-shuffle"), QStringLiteral("B"));
    bnTransit = toggle(mapBox, "bnTransit", s(LocRes::sTransit), QStringLiteral("go-next"), QStringLiteral("P"));
    bnStreetView = toggle(mapBox, "bnStreetView", s(LocRes::sStreetView), QStringLiteral("camera-photo"), QStringLiteral("S"));
    for (QToolButton* b : {bnTraffic, bnBicycling, bnTransit, bnStreetView})
        bar->addWidget(b);
    // The bicycling and transit layers exist on the Google pages only.
    bnBicycling->setVisible(typeMaps != 1);
    bnTransit->setVisible(typeMaps != 1);
    bar->addStretch(1);
    ml->addLayout(bar);
    // Without its helper program the browser engine would end the whole
    // program at the first page: the user is told, and the search works without its map.
    if (withMap && !browserEngineReady(QApplication::activeWindow()))
        withMap = false;
    if (withMap) {
        map = new web::BrowserView(mapBox);
        map->setObjectName(QStringLiteral("WVBrowser"));
        map->setMinimumSize(320, 240);
        map->browserPage()->setAllowedHosts(mapProviderHosts());
        map->setPageHtml(mapPage(MapKind::Detail, typeMaps, pageLangCode));
        // A marker asked for before the page loaded waits in the view's queue.
        ml->addWidget(map, 1);
    } else {
        ml->addStretch(1);
    }
    split->addWidget(results);
    split->addWidget(mapBox);
    outer->addWidget(split, 1);
}

void PlaceSearchPanel::connectPanel()
{
    connect(bnSearch, &QToolButton::clicked, this, [this] { Q_EMIT searchRequested(); });
    connect(grdMesto, &QTableWidget::currentCellChanged, this, [this] {
        if (filling_)
            return;
        showDetails();
        marker();
    });
    connect(grdDetail, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (filling_ || item->column() != 0)
            return;
        const int id = item->data(Qt::UserRole).toInt();
        for (MestoDetailRow& d : result_.dxMestoDetail)
            if (d.ID == id)
                d.IS_LOAD = item->checkState() == Qt::Checked;
    });
    connect(cbMapType, &QComboBox::currentIndexChanged, this,
            [this](int i) { runMapScript(QStringLiteral("SetMapType(%1)").arg(i + 1)); });
    auto layer = [this](QToolButton* b, const char* name) {
        connect(b, &QToolButton::toggled, this, [this, name](bool on) {
            runMapScript(QString::fromLatin1(name) + (on ? QStringLiteral("On()") : QStringLiteral("Off()")));
        });
    };
    layer(bnTraffic, "Traffic");
    layer(bnBicycling, "Bicycling");
    layer(bnTransit, "Transit");
    layer(bnStreetView, "StreetView");
}

bool PlaceSearchPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edPlaceName && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Q_EMIT searchRequested();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PlaceSearchPanel::runMapScript(const QString& script, const QString& key)
{
    if (map)
        map->runScript(script, key);
}

bool PlaceSearchPanel::checkFields(bool warnings)
{
    auto warn = [this](LocRes text, QWidget* focus) {
        ui::messageBox(s(text), s(LocRes::sWarning), static_cast<int>(ui::Button::Ok), ui::Icon::Warning, ui::Button::Ok, window());
        focus->setFocus();
        return false;
    };
    auto mark = [](QWidget* w, bool bad) {
        w->setToolTip(bad ? s(LocRes::sRequestField) : QString());
        w->setStyleSheet(bad ? QStringLiteral("border: 1px solid #d04040;") : QString());
        return !bad;
    };
    if (rbType1->isChecked()) {
        const bool empty = edPlaceName->text().trimmed().isEmpty();
        if (warnings)
            return empty ? warn(LocRes::sSpecifyPlaceName, edPlaceName) : true;
        return mark(edPlaceName, empty);
    }
    if (rbType3->isChecked()) {
        if (warnings) {
            if (edLati->text().trimmed().isEmpty())
                return warn(LocRes::sSpecifyLatitude, edLati);
            if (edLong->text().trimmed().isEmpty())
                return warn(LocRes::sSpecifyLongitude, edLong);
            return true;
        }
        // A bare "0" counts as not filled; "0.0" is a value.
        auto bad = [](QLineEdit* e) { return e->text().trimmed().isEmpty() || e->text().trimmed() == QLatin1String("0"); };
        const bool a = mark(edLati, bad(edLati));
        const bool b = mark(edLong, bad(edLong));
        return a && b;
    }
    return true;
}

void PlaceSearchPanel::bnSearchClick(bool warnings)
{
    if (!checkFields(warnings))
        return;
    GeocodeQuery q;
    q.mode = rbType1->isChecked() ? GeocodeQuery::ByName : rbType2->isChecked() ? GeocodeQuery::ByDms : GeocodeQuery::ByDecimal;
    q.name = edPlaceName->text();
    q.latDeg = edD1->value();
    q.latMin = edM1->value();
    q.latSec = edS1->value();
    q.south = rbS->isChecked();
    q.lngDeg = edD2->value();
    q.lngMin = edM2->value();
    q.lngSec = edS2->value();
    q.west = rbW->isChecked();
    q.latText = edLati->text();
    q.lngText = edLong->text();
    settings.langCode = projectLangCode();
    GeocodeSearchResult r = GeocodeSearch(settings, q);
    const QString message = r.message;
    setResult(std::move(r));
    if (!message.isEmpty())
        ui::messageBox(message, s(LocRes::sError), static_cast<int>(ui::Button::Ok), ui::Icon::Error, ui::Button::Ok, window());
}

void PlaceSearchPanel::setResult(GeocodeSearchResult result)
{
    result_ = std::move(result);
    filling_ = true;
    grdMesto->setRowCount(static_cast<int>(result_.dxMesto.size()));
    for (int r = 0; r < static_cast<int>(result_.dxMesto.size()); ++r) {
        const MestoRow& m = result_.dxMesto[r];
        const QStringList cells = {m.FORMATTED_ADDRESS, m.TYPE, m.LOCATION_TYPE, m.LOCATION_LAT, m.LOCATION_LNG};
        for (int c = 0; c < cells.size(); ++c)
            grdMesto->setItem(r, c, cell(cells[c]));
    }
    grdMesto->resizeColumnsToContents();
    filling_ = false;
    if (!result_.dxMesto.empty())
        grdMesto->setCurrentCell(0, 0);
    showDetails();
    marker();
}

int PlaceSearchPanel::currentResult() const
{
    const int row = grdMesto->currentRow();
    return row >= 0 && row < static_cast<int>(result_.dxMesto.size()) ? row : (result_.dxMesto.empty() ? -1 : 0);
}

void PlaceSearchPanel::setCurrentResult(int row)
{
    grdMesto->setCurrentCell(row, 0);
}

MestoRow PlaceSearchPanel::chosen() const
{
    const int row = currentResult();
    return row < 0 ? MestoRow() : result_.dxMesto[row];
}

std::vector<MestoDetailRow> PlaceSearchPanel::chosenDetails() const
{
    std::vector<MestoDetailRow> out;
    const int mesto = chosen().MESTO_ID;
    for (const MestoDetailRow& d : result_.dxMestoDetail)
        if (d.MESTO_ID == mesto)
            out.push_back(d);
    return out;
}

void PlaceSearchPanel::showDetails()
{
    filling_ = true;
    const std::vector<MestoDetailRow> rows = chosenDetails();
    grdDetail->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const MestoDetailRow& d = rows[r];
        auto* load = new QTableWidgetItem;
        load->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        load->setCheckState(d.IS_LOAD ? Qt::Checked : Qt::Unchecked);
        load->setData(Qt::UserRole, d.ID);
        grdDetail->setItem(r, 0, load);
        const QStringList cells = {QString::number(d.SORT_NO), d.SHORT_NAME, d.LONG_NAME, d.TYPE};
        for (int c = 0; c < cells.size(); ++c)
            grdDetail->setItem(r, c + 1, cell(cells[c]));
    }
    grdDetail->resizeColumnsToContents();
    filling_ = false;
}

void PlaceSearchPanel::marker()
{
    const int row = currentResult();
    if (row < 0 || !map)
        return;
    const MestoRow& m = result_.dxMesto[row];
    if (m.LOCATION_LAT.isEmpty() || m.LOCATION_LNG.isEmpty())
        return;
    bool okLat = false, okLng = false;
    const double lat = m.LOCATION_LAT.toDouble(&okLat);
    const double lng = m.LOCATION_LNG.toDouble(&okLng);
    if (!okLat || !okLng)
        return;
    // Only the last marker asked for before the page loaded is shown.
    runMapScript(text::scriptCall(QStringLiteral("AddMarker"), {lat, lng}), QStringLiteral("marker"));
}

} // namespace kl
