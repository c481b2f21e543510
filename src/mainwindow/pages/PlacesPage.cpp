/*
 * Builds and runs the places sheet: a tree of places beside a card with the selected place's
 * texts, picture, historical names, citations and map controls. A new current row goes to
 * dsPlaceDataChange(), which lets the data module reread the place's lists, then fills the card
 * and updates the commands. User commands are carried out by PlacesCommands and map work by
 * PlaceMaps; both are owned here and work back through the page. The constructor builds the
 * widgets, but the tree is filled only by open(), and close() empties it. Reloads keep place ids
 * rather than model indexes.
 */
#include "mainwindow/pages/PlacesPage.h"
#include "mainwindow/pages/PlaceMaps.h"
#include "mainwindow/pages/PlacesCommands.h"

#include "common/strings/UIStrings.h"
#include "common/utils/ValueText.h"
#include "database/TdmMain.h"
#include "database/panels/PlacePanel.h"
#include "database/places/PlaceTreeRows.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/TfmMain.h"
#include "mainwindow/backstage/CommandIcons.h"
#include "mainwindow/pages/CitationsBox.h"
#include "mainwindow/pages/PlaceTreeModel.h"
#include "mainwindow/pages/RecordDocsPanel.h"
#include "platform/ui/GridView.h"
#include "platform/db/DatasetModel.h"
#include "platform/db/Query.h"
#include "platform/db/Statement.h"
#include "platform/ui/PlainText.h"
#include "platform/ui/WaitCursor.h"
#include "platform/image/DataImage.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace kl {

namespace {

// The place-name column: wide enough for a usual name, never the whole tree.
constexpr int kNameColumnMin = 220;
constexpr int kNameColumnMax = 380;

// Interface strings double an ampersand that is to be shown, as menus need. A plain label or title
// would show both, so "A && B" becomes "A & B"; a single ampersand is left as it is.
QString noMnemonic(const QString& s)
{
    QString out = s;
    out.replace(QStringLiteral("&&"), QStringLiteral("&"));
    return out;
}

QToolButton* smallButton(QWidget* parent, const char* name, const QString& icon)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoRaise(true);
    // The icons of the matching ribbon commands.
    b->setIcon(commandIcon(icon));
    return b;
}

// Cells can't be edited in place, because changes go through dialogs. One whole row is selected at
// a time, which suits commands that act on the current record.
QTableView* listView(QWidget* parent, const char* name)
{
    auto* v = new QTableView(parent);
    v->setObjectName(QString::fromLatin1(name));
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->verticalHeader()->setVisible(false);
    v->verticalHeader()->setDefaultSectionSize(22);
    v->horizontalHeader()->setStretchLastSection(true);
    return v;
}

} // namespace

// The two helpers receive the page before any widget exists, so their constructors may keep the
// reference but must not touch the controls.
PlacesPage::PlacesPage(TfmMain& main, QWidget* sheet)
    : QObject(&main)
    , main_(main)
    , commands_(std::make_unique<PlacesCommands>(*this, main))
    , maps_(std::make_unique<PlaceMaps>(*this, main))
{
    auto* column = new QVBoxLayout(sheet);
    column->setContentsMargins(0, 0, 0, 0);
    pcPlace = new QStackedWidget(sheet);
    pcPlace->setObjectName(QStringLiteral("pcPlace"));
    column->addWidget(pcPlace);
    tsPlaceTable = new QWidget(pcPlace);
    tsPlaceTable->setObjectName(QStringLiteral("tsPlaceTable"));
    tsPlaceMap = new QWidget(pcPlace);
    tsPlaceMap->setObjectName(QStringLiteral("tsPlaceMap"));
    pcPlace->addWidget(tsPlaceTable);
    pcPlace->addWidget(tsPlaceMap);
    buildTable(tsPlaceTable);
    // The map sheet has to exist before localize() below, which also writes the captions of the
    // map buttons and of pcPlaceObj.
    maps_->buildMapSheet(tsPlaceMap);
    wireCommands();
    // Connected only after both sheets are added: the first widget put into an empty stack becomes
    // current and emits currentChanged, which would run the handler on a half-built page.
    connect(pcPlace, &QStackedWidget::currentChanged, this, &PlacesPage::pcPlaceChange);
    localize();
}

// Defined here, where PlacesCommands and PlaceMaps are complete types, because the unique_ptr
// members need that to delete them.
PlacesPage::~PlacesPage() = default;

void PlacesPage::buildTable(QWidget* sheet)
{
    auto* column = new QVBoxLayout(sheet);
    column->setContentsMargins(0, 0, 0, 0);
    cxSplitter13 = new QSplitter(Qt::Horizontal, sheet);
    cxSplitter13->setObjectName(QStringLiteral("cxSplitter13"));
    column->addWidget(cxSplitter13);
    tlPlace = new QTreeView(cxSplitter13);
    tlPlace->setObjectName(QStringLiteral("tlPlace"));
    tlPlace->setSelectionBehavior(QAbstractItemView::SelectRows);
    tlPlace->setSelectionMode(QAbstractItemView::SingleSelection);
    tlPlace->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Lets the view measure one row and reuse its height, which keeps a long tree quick; every row
    // must then really be equally high.
    tlPlace->setUniformRowHeights(true);
    tlPlace->setDragEnabled(true);
    tlPlace->setAcceptDrops(true);
    tlPlace->setDropIndicatorShown(true);
    // Only drags that start in this tree are accepted; the model's two callbacks decide which
    // targets are allowed and carry out the drop.
    tlPlace->setDragDropMode(QAbstractItemView::InternalMove);
    tlPlace->setDefaultDropAction(Qt::MoveAction);
    model_ = new PlaceTreeModel(this);
    // Asked while the drag is still moving, so it must only check and change nothing.
    model_->canDrop = [this](int dragged, int target) { return commands_->tlPlaceDragOver(dragged, target); };
    // The move rereads the tree: after the drop has finished.
    model_->drop = [this](int dragged, int target) {
        QTimer::singleShot(0, this, [this, dragged, target] { commands_->movePlace(dragged, target); });
    };
    tlPlace->setModel(model_);
    // With the stretch left on, the last column would take up the free width and not keep the one
    // that open() gives it.
    tlPlace->header()->setStretchLastSection(false);
    cxSplitter13->addWidget(tlPlace);
    // setModel() creates the selection model, so this connection has to come after it; setting
    // another model later would leave it attached to the old one.
    connect(tlPlace->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { dsPlaceDataChange(); });
    connect(tlPlace, &QTreeView::doubleClicked, this, [this] { commands_->bnEditPlaceClick(); });
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        // A fresh tree opens its root.
        if (model_->rowCount() > 0)
            tlPlace->expand(model_->index(0, 0));
    });
    // Creates lcPlace, which the next line puts to the right of the tree.
    buildCard();
    cxSplitter13->addWidget(lcPlace);
    cxSplitter13->setStretchFactor(0, 1);
    cxSplitter13->setStretchFactor(1, 1);
    cxSplitter13->setSizes({640, 640});
    // The split is set once the page first shows at its real width: sizes
    // given to a splitter not yet laid out are squeezed and never recover.
    cxSplitter13->installEventFilter(this);
    // A deeper level opened keeps its names whole.
    connect(tlPlace, &QTreeView::expanded, this, [this] { fitNameColumn(); });
}

// Builds the right-hand side from top to bottom: picture and texts, the tabs, then the map group.
// The captions stay empty here and are filled by localize().
void PlacesPage::buildCard()
{
    lcPlace = new QFrame(cxSplitter13);
    lcPlace->setObjectName(QStringLiteral("lcPlace"));
    static_cast<QFrame*>(lcPlace)->setFrameShape(QFrame::StyledPanel);
    auto* column = new QVBoxLayout(lcPlace);

    auto* top = new QHBoxLayout;
    edImagePlace = new QLabel(lcPlace);
    edImagePlace->setObjectName(QStringLiteral("edImagePlace"));
    edImagePlace->setFixedSize(128, 96);
    edImagePlace->setAlignment(Qt::AlignCenter);
    edImagePlace->setFrameShape(QFrame::StyledPanel);
    top->addWidget(edImagePlace, 0, Qt::AlignTop);
    auto* texts = new QFormLayout;
    lblPlaceName = new QLabel(lcPlace);
    lblPlaceName->setObjectName(QStringLiteral("lblPlaceName"));
    QFont bold = lblPlaceName->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    lblPlaceName->setFont(bold);
    edParentPlace = new QLabel(lcPlace);
    edParentPlace->setObjectName(QStringLiteral("edParentPlace"));
    lblPlaceType = new QLabel(lcPlace);
    lblPlaceType->setObjectName(QStringLiteral("lblPlaceType"));
    lblPlaceFullName = new QLabel(lcPlace);
    lblPlaceFullName->setObjectName(QStringLiteral("lblPlaceFullName"));
    lblPlaceCoords = new QLabel(lcPlace);
    lblPlaceCoords->setObjectName(QStringLiteral("lblPlaceCoords"));
    lblPlaceLng = new QLabel(lcPlace);
    lblPlaceLng->setObjectName(QStringLiteral("lblPlaceLng"));
    // Place names are data: never read as rich text.
    for (QLabel* l : {lblPlaceName, edParentPlace, lblPlaceType, lblPlaceFullName, lblPlaceCoords, lblPlaceLng}) {
        ui::makePlainLabel(l);
        l->setWordWrap(true);
    }
    // The object names matter: localize() finds these labels by them to set their texts.
    for (const char* caption : {"lblPlaceNameCaption", "edParentPlaceCaption", "lblPlaceTypeCaption",
                                "lblPlaceFullNameCaption", "lblPlaceCoordsCaption", "lblPlaceLngCaption"}) {
        auto* c = new QLabel(lcPlace);
        c->setObjectName(QString::fromLatin1(caption));
        // The value label is chosen by the start of the caption's name, so "lblPlaceLngCaption" is
        // paired with lblPlaceLng. A name that matches no test keeps lblPlaceName, which is how
        // "lblPlaceNameCaption" gets its partner.
        QLabel* value = lblPlaceName;
        const QString n = QString::fromLatin1(caption);
        if (n.startsWith(QStringLiteral("edParent")))
            value = edParentPlace;
        else if (n.startsWith(QStringLiteral("lblPlaceType")))
            value = lblPlaceType;
        else if (n.startsWith(QStringLiteral("lblPlaceFull")))
            value = lblPlaceFullName;
        else if (n.startsWith(QStringLiteral("lblPlaceCoords")))
            value = lblPlaceCoords;
        else if (n.startsWith(QStringLiteral("lblPlaceLng")))
            value = lblPlaceLng;
        texts->addRow(c, value);
    }
    top->addLayout(texts, 1);
    column->addLayout(top);

    lcPlaceGroup3 = new QTabWidget(lcPlace);
    lcPlaceGroup3->setObjectName(QStringLiteral("lcPlaceGroup3"));
    auto* names = new QWidget(lcPlaceGroup3);
    names->setObjectName(QStringLiteral("tsPlaceNames"));
    auto* nl = new QVBoxLayout(names);
    nl->setContentsMargins(2, 2, 2, 2);
    auto* bar = new QHBoxLayout;
    bnAddPlaceName = smallButton(names, "bnAddPlaceName", QStringLiteral("bnNewPlace"));
    bnEditPlaceName = smallButton(names, "bnEditPlaceName", QStringLiteral("bnEditPlace"));
    bnDelPlaceName = smallButton(names, "bnDelPlaceName", QStringLiteral("bnDelPlace"));
    for (QToolButton* b : {bnAddPlaceName, bnEditPlaceName, bnDelPlaceName})
        bar->addWidget(b);
    bar->addStretch(1);
    nl->addLayout(bar);
    grdNames = listView(names, "grdNames");
    nl->addWidget(grdNames, 1);
    // The names are tab 0 and the citations tab 1; localize() sets their titles by these numbers,
    // so the order of the two addTab calls counts.
    lcPlaceGroup3->addTab(names, QString());
    // The box is given a function rather than an id, so it can ask for the place that is current
    // at the moment it needs one. Without a data module it starts with no query.
    placeCitations_ = new CitationsBox(CitationOwner::Place, dmMain ? dmMain->qryPlaceSour : nullptr,
                                       QStringLiteral("Place"), QStringLiteral("grdPlaceSourDBTableView1"),
                                       [this] { return currentId(); }, lcPlaceGroup3);
    placeCitations_->setObjectName(QStringLiteral("tsPlaceSour"));
    placeCitations_->layout()->setContentsMargins(2, 2, 2, 2);
    // These members are shortcuts to controls that belong to the citations box; they live and die
    // with it.
    grdPlaceSour = placeCitations_->grdSour;
    bnAddPlaceSour = placeCitations_->bnAddSour;
    bnEditPlaceSour = placeCitations_->bnEditSour;
    bnDelPlaceSour = placeCitations_->bnDelSour;
    lcPlaceGroup3->addTab(placeCitations_, QString());
    column->addWidget(lcPlaceGroup3, 1);

    lcPlaceGroup9 = new QGroupBox(lcPlace);
    lcPlaceGroup9->setObjectName(QStringLiteral("lcPlaceGroup9"));
    auto* ml = new QVBoxLayout(lcPlaceGroup9);
    ml->setContentsMargins(2, 2, 2, 2);
    auto* mapBar = new QHBoxLayout;
    cbTypeMap = new QComboBox(lcPlaceGroup9);
    cbTypeMap->setObjectName(QStringLiteral("cbTypeMap"));
    // Each map type reads whole in every language.
    cbTypeMap->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    mapBar->addWidget(cbTypeMap);
    // Makes a checkable action and a button that shows it. The action comes back through the
    // reference parameter, so each call below also fills the matching member such as acTraffic.
    auto toggle = [this](const char* button, const char* action, const QString& icon, QAction*& a) {
        a = new QAction(QIcon::fromTheme(icon), QString(), this);
        a->setObjectName(QString::fromLatin1(action));
        a->setCheckable(true);
        auto* b = new QToolButton(lcPlaceGroup9);
        b->setObjectName(QString::fromLatin1(button));
        b->setAutoRaise(true);
        b->setDefaultAction(a);
        return b;
    };
    bnTraffic = toggle("bnTraffic", "acTraffic", QStringLiteral("network-transmit-receive"), acTraffic);
    bnBicycling = toggle("bnBicycling", "acBicycling", QStringLiteral("media-playlist-repeat"), acBicycling);
    bnTransit = toggle("bnTransit", "acTransit", QStringLiteral("go-next"), acTransit);
    bnStreetView = toggle("bnStreetView", "acStreetView", QStringLiteral("camera-photo"), acStreetView);
    for (QToolButton* b : {bnTraffic, bnBicycling, bnTransit, bnStreetView})
        mapBar->addWidget(b);
    mapBar->addStretch(1);
    ml->addLayout(mapBar);
    wpPlace = new QWidget(lcPlaceGroup9);
    wpPlace->setObjectName(QStringLiteral("wpPlace"));
    // The map gives way first on a low screen: the window must fit it.
    wpPlace->setMinimumHeight(120);
    auto* wl = new QVBoxLayout(wpPlace);
    wl->setContentsMargins(0, 0, 0, 0);
    ml->addWidget(wpPlace, 1);
    column->addWidget(lcPlaceGroup9, 2);

    // The table copies the action pointers, so it must come after the toggle calls that create
    // them.
    const struct {
        QAction* action;
        const char* on;
        const char* off;
    } toggles[] = {{acTraffic, "TrafficOn()", "TrafficOff()"},
                   {acBicycling, "BicyclingOn()", "BicyclingOff()"},
                   {acTransit, "TransitOn()", "TransitOff()"},
                   {acStreetView, "StreetViewOn()", "StreetViewOff()"}};
    for (const auto& t : toggles) {
        const QString on = QString::fromLatin1(t.on), off = QString::fromLatin1(t.off);
        QAction* a = t.action;
        // triggered comes from the user and not from setChecked() in code, and the check mark has
        // already changed when it arrives. A first click on acTraffic therefore sends
        // "TrafficOn()" and the next one "TrafficOff()".
        connect(a, &QAction::triggered, this, [this, a, on, off] { maps_->sendDetail(a->isChecked() ? on : off); });
    }
    connect(cbTypeMap, &QComboBox::currentIndexChanged, this, &PlacesPage::cbTypeMapPropertiesChange);
}

// Connects the ribbon, menu and grid commands to PlacesCommands. The actions looked up in the main
// window must already be registered there, and the name buttons already built by buildCard().
void PlacesPage::wireCommands()
{
    // The new-place menu: a top-level place, a sibling, a child.
    pmNewPlace = new QMenu(&main_);
    pmNewPlace->setObjectName(QStringLiteral("pmNewPlace"));
    bnNewPlace1 = pmNewPlace->addAction(QString());
    bnNewPlace1->setObjectName(QStringLiteral("bnNewPlace1"));
    bnNewPlace2 = pmNewPlace->addAction(QString());
    bnNewPlace2->setObjectName(QStringLiteral("bnNewPlace2"));
    bnNewPlace3 = pmNewPlace->addAction(QString());
    bnNewPlace3->setObjectName(QStringLiteral("bnNewPlace3"));
    // Tag carries the id of the parent for the new place. 1 is the starting value until
    // setNewPlaceCommands() writes the tags for the focused place.
    bnNewPlace1->setProperty("Tag", 1);
    for (QAction* a : {bnNewPlace1, bnNewPlace2, bnNewPlace3}) {
        main_.registerAction(a);
        // The tag is read at the click and passed on by value, so a change of focus before the
        // timer fires can't give the new place another parent.
        connect(a, &QAction::triggered, this, [this, a] {
            const int tag = a->property("Tag").toInt();
            QTimer::singleShot(0, this, [this, tag] { commands_->bnNewPlaceClick(tag); });
        });
    }
    QAction* bnNewPlace = main_.action(QStringLiteral("bnNewPlace"));
    bnNewPlace->setProperty("Tag", 1);
    bnNewPlace->setMenu(pmNewPlace);
    // Wraps a command so that it starts from the event loop, after the triggering menu or button
    // has finished its own handling. The page is the timer's context, so a pending call is dropped
    // if the page is destroyed.
    auto queued = [this](void (PlacesCommands::*fn)()) {
        return [this, fn] { QTimer::singleShot(0, this, [this, fn] { (commands_.get()->*fn)(); }); };
    };
    connect(bnNewPlace, &QAction::triggered, this, [this, bnNewPlace] {
        const int tag = bnNewPlace->property("Tag").toInt();
        QTimer::singleShot(0, this, [this, tag] { commands_->bnNewPlaceClick(tag); });
    });
    connect(main_.action(QStringLiteral("bnEditPlace")), &QAction::triggered, this, queued(&PlacesCommands::bnEditPlaceClick));
    connect(main_.action(QStringLiteral("bnDelPlace")), &QAction::triggered, this, queued(&PlacesCommands::bnDelPlaceClick));
    connect(main_.action(QStringLiteral("bnFindGoogle")), &QAction::triggered, this, queued(&PlacesCommands::bnFindGoogleClick));
    connect(bnAddPlaceName, &QToolButton::clicked, this, [this] { commands_->bnAddPlaceNameClick(); });
    connect(bnEditPlaceName, &QToolButton::clicked, this, [this] { commands_->bnEditPlaceNameClick(); });
    connect(bnDelPlaceName, &QToolButton::clicked, this, [this] { commands_->bnDelPlaceNameClick(); });
    connect(grdNames, &QTableView::doubleClicked, this, [this] { commands_->bnEditPlaceNameClick(); });
    pmPlaceName = new QMenu(grdNames);
    pmPlaceName->setObjectName(QStringLiteral("pmPlaceName"));
    const struct {
        // A reference to the page's member, so assigning item in the loop below sets
        // bnPlaceNameNew and its companions. The const of the table covers the reference, not the
        // pointer behind it.
        QAction*& item;
        const char* name;
        const char* icon;
        void (PlacesCommands::*run)();
    } nameItems[] = {{bnPlaceNameNew, "bnPlaceNameNew", "bnNewPlace", &PlacesCommands::bnAddPlaceNameClick},
                     {bnPlaceNameEdit, "bnPlaceNameEdit", "bnEditPlace", &PlacesCommands::bnEditPlaceNameClick},
                     {bnPlaceNameDel, "bnPlaceNameDel", "bnDelPlace", &PlacesCommands::bnDelPlaceNameClick}};
    for (const auto& n : nameItems) {
        n.item = pmPlaceName->addAction(commandIcon(QString::fromLatin1(n.icon)), QString());
        n.item->setObjectName(QString::fromLatin1(n.name));
        connect(n.item, &QAction::triggered, this, queued(n.run));
    }
    grdNames->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grdNames, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // Brings the items' enabled states up to date just before the menu is seen.
        updateCommands();
        pmPlaceName->popup(grdNames->viewport()->mapToGlobal(at));
    });
    // The popup menu of the tree: refresh and save as.
    tlPlace->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu lives on the stack for one use: exec() blocks until something is chosen, so its
    // texts are fetched in the current language each time.
    connect(tlPlace, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu pmPlace;
        pmPlace.setObjectName(QStringLiteral("pmPlace"));
        QAction* refresh = pmPlace.addAction(QIcon::fromTheme(QStringLiteral("view-refresh")), noMnemonic(GetUIString(sRefresh)));
        refresh->setObjectName(QStringLiteral("bnRefreshPlace"));
        QAction* save = pmPlace.addAction(QIcon::fromTheme(QStringLiteral("document-save-as")), noMnemonic(GetUIString(sSaveAs)));
        save->setObjectName(QStringLiteral("bnSaveAsPlace"));
        // The history action belongs to the main window and is only shown here; choosing it runs
        // its own handler, so it needs no branch below.
        if (QAction* history = main_.action(QStringLiteral("bnHistoryPlace"))) {
            pmPlace.addSeparator();
            pmPlace.addAction(history);
        }
        QAction* chosen = pmPlace.exec(tlPlace->viewport()->mapToGlobal(at));
        // exec() returns null when the menu is dismissed, which matches neither action, so nothing
        // happens.
        if (chosen == refresh)
            commands_->bnRefreshPlaceClick();
        else if (chosen == save)
            commands_->bnSaveAsPlaceClick();
    });
    // The list is still closed at this point, so the commands that need an open list or a current
    // place start disabled.
    updateCommands();
}

// Called at the end of the constructor, and again for a change of language, so it only sets texts
// and must not create anything.
void PlacesPage::localize()
{
    // The titles are given in the order of the model's columns: long name, short name, full name,
    // type, latitude, longitude.
    model_->setHeaders({GetUIString(sLongName), GetUIString(sShortName), GetUIString(sFullPlaceName), GetUIString(sType),
                        GetUIString(sLatitude), GetUIString(sLongitude)});
    const std::pair<const char*, LocRes> captions[] = {
        {"lblPlaceNameCaption", sPlace},          {"edParentPlaceCaption", sPlaceIsIn},
        {"lblPlaceTypeCaption", sType},           {"lblPlaceFullNameCaption", sFullPlaceName},
        {"lblPlaceCoordsCaption", sLatitude},     {"lblPlaceLngCaption", sLongitude}};
    for (const auto& [name, key] : captions)
        if (auto* l = lcPlace->findChild<QLabel*>(QString::fromLatin1(name)))
            l->setText(noMnemonic(GetUIString(key)) + QLatin1Char(':'));
    lcPlaceGroup3->setTabText(0, noMnemonic(GetUIString(sHistoryName)));
    lcPlaceGroup3->setTabText(1, noMnemonic(GetUIString(sSours)));
    // The documents tab is added from outside and may not be there yet, so its position is looked
    // up and not assumed.
    if (lcPlaceDocPanel)
        lcPlaceGroup3->setTabText(lcPlaceGroup3->indexOf(lcPlaceDocPanel), noMnemonic(GetUIString(sDocs)));
    lcPlaceGroup9->setTitle(noMnemonic(GetUIString(sMap)));
    bnAddPlaceName->setToolTip(GetUIString(sCreateHistName));
    bnEditPlaceName->setToolTip(GetUIString(sEditHistName));
    bnDelPlaceName->setToolTip(GetUIString(sDelHistName));
    bnPlaceNameNew->setText(GetUIString(sCreateHistName));
    bnPlaceNameEdit->setText(GetUIString(sEditHistName));
    bnPlaceNameDel->setText(GetUIString(sDelHistName));
    placeCitations_->localize();
    acTraffic->setText(GetUIString(sTraffic));
    acBicycling->setText(GetUIString(sBicycling));
    acTransit->setText(GetUIString(sTransit));
    acStreetView->setText(GetUIString(sStreetView));
    bnNewPlace1->setText(GetUIString(sCreateTopPlace));
    bnNewPlace1->setIcon(QIcon::fromTheme(QStringLiteral("folder-new")));
    bnNewPlace2->setIcon(QIcon::fromTheme(QStringLiteral("list-add")));
    bnNewPlace3->setIcon(QIcon::fromTheme(QStringLiteral("go-down")));
    // Only a first caption is set here. Later ones name a place and come from
    // setNewPlaceCommands(), so a text already present is left until the forced refresh at the end
    // renews it.
    if (bnNewPlace2->text().isEmpty())
        bnNewPlace2->setText(GetUIString(sCreatePlaceIn) + QStringLiteral("..."));
    if (bnNewPlace3->text().isEmpty())
        bnNewPlace3->setText(GetUIString(sCreatePlaceIn) + QStringLiteral("..."));
    // The two arrays are matched by position, so an entry added to one needs its partner at the
    // same place in the other, and the loop's count of 4 must follow.
    const LocRes mapButtons[] = {sRoadmap, sSatellite, sHybrid, sTerrain};
    QToolButton* const mapTypes[] = {bnMapRoad, bnMapSettelite, bnMapHybrid, bnMapTerrain};
    for (int i = 0; i < 4; ++i)
        mapTypes[i]->setText(GetUIString(mapButtons[i]));
    bnShowTraffic->setText(GetUIString(sTraffic));
    bnShowBikeLayer->setText(GetUIString(sBicycling));
    bnShowTransitLayer->setText(GetUIString(sTransit));
    bnShowStreetView->setText(GetUIString(sStreetView));
    pcPlaceObj->setTabText(0, noMnemonic(GetUIString(sPersEvents)));
    if (dmMain) {
        // The marker number's column is captioned with the number sign in every language.
        dmMain->dxEvenPlace.setDisplayLabel(QStringLiteral("REC_NO"), QStringLiteral("№"));
        const std::pair<const char*, LocRes> labels[] = {{"EVEN_TYPE_NAME", sType},
                                                         {"PERS_NAME", sParticipant}, {"PLACE_NAME", sPlace},
                                                         {"DATE_STR", sDate}};
        for (const auto& [field, key] : labels)
            dmMain->dxEvenPlace.setDisplayLabel(QString::fromLatin1(field), GetUIString(key));
    }
    // The list of map types is rebuilt with the value it already has; a negative value skips this.
    if (maps_->typeMaps() >= 0)
        refillTypeMap(maps_->typeMaps());
    captionLists();
    // The header under the page's name names this sub-page in the new language too.
    if (main_.pcMain->currentIndex() == TfmMain::pgRefer && main_.pcRefer->currentIndex() == 3)
        ui::setDataText(main_.lblHeader2, noMnemonic(GetUIString(sPlaces)));
    // The new-place commands name places in the new language's words.
    if (isOpen())
        dsPlaceDataChange(true);
}

// ---- list ----

void PlacesPage::open()
{
    // Stands before the early return, so a map type changed in the settings is taken over even
    // when the tree is already open.
    if (maps_->typeMaps() != main_.settings.TypeMaps)
        refillTypeMap(main_.settings.TypeMaps);
    // A second call while the tree is open does nothing more, which lets locate() call open()
    // every time. Without an open database the page simply stays closed.
    if (model_->isOpen() || !dmMain || !dmMain->ADOConnection.isOpen())
        return;
    ui::WaitScope wait;
    model_->open(&dmMain->ADOConnection);
    // Built on the first opening only. close() leaves the model in place, so later openings keep
    // its columns and its connections.
    if (!namesModel_) {
        namesModel_ = new db::DatasetModel(dmMain->qryPlaceName, this);
        namesModel_->setColumns({QStringLiteral("LONG_NAME"), QStringLiteral("SHORT_NAME"), QStringLiteral("DATE_START"),
                                 QStringLiteral("DATE_END"), QStringLiteral("NOTES")});
        grdNames->setModel(namesModel_);
        namesModel_->bindView(grdNames);
        // Dates and the short name show whole; the long name and the comment share the rest.
        QHeaderView* h = grdNames->horizontalHeader();
        // The numbers follow the list given to setColumns: 0 is LONG_NAME and 4 is NOTES. These
        // two stretch, while the short name and both dates fit their contents.
        for (int c = 0; c < namesModel_->columnCount(); ++c)
            h->setSectionResizeMode(c, c == 0 || c == 4 ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
        connect(grdNames->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { updateCommands(); });
    }
    captionLists();
    const QFontMetrics fm(tlPlace->font());
    tlPlace->setColumnWidth(PlaceTreeModel::colShortName, 160);
    tlPlace->setColumnWidth(PlaceTreeModel::colFullName, 260);
    tlPlace->setColumnWidth(PlaceTreeModel::colType, 120);
    // Sized by a sample coordinate of full length in the tree's own font, plus 16 pixels of
    // margin, so the width follows the font.
    for (int c : {int(PlaceTreeModel::colLatitude), int(PlaceTreeModel::colLongitude)})
        tlPlace->setColumnWidth(c, fm.horizontalAdvance(QStringLiteral("000° 00' 00.00'' W")) + 16);
    // Back to the minimum first; fitNameColumn() below can only widen the column, once the root is
    // expanded and its children count.
    tlPlace->setColumnWidth(PlaceTreeModel::colLongName, kNameColumnMin);
    if (model_->rowCount() > 0) {
        const QModelIndex root = model_->index(0, 0);
        tlPlace->expand(root);
        tlPlace->setCurrentIndex(root);
    }
    fitNameColumn();
    // Forced, so the card is filled even if the place counts as already shown or the selection
    // above caused no row change.
    dsPlaceDataChange(true);
}

// The hint plus 8 pixels is held between 220 and 380: a hint of 300 gives 308, one of 100 gives
// 220 and one of 500 gives 380. The cast to the base class is needed because QTreeView declares
// sizeHintForColumn as protected.
void PlacesPage::fitNameColumn()
{
    // Only grows, so a width the user chose is not taken back on every expand.
    const int wanted = std::clamp(static_cast<QAbstractItemView*>(tlPlace)->sizeHintForColumn(PlaceTreeModel::colLongName) + 8, kNameColumnMin, kNameColumnMax);
    if (wanted > tlPlace->columnWidth(PlaceTreeModel::colLongName))
        tlPlace->setColumnWidth(PlaceTreeModel::colLongName, wanted);
}

bool PlacesPage::eventFilter(QObject* watched, QEvent* event)
{
    // Sets the first split of tree and card once. Show and Resize are both watched because either
    // may be the first to bring the real width; while the splitter is hidden or narrower than 600
    // pixels, the next such event tries again.
    if (watched == cxSplitter13 && (event->type() == QEvent::Resize || event->type() == QEvent::Show) && !splitSet_
        && cxSplitter13->isVisible()) {
        const int width = cxSplitter13->width();
        if (width >= 600) {
            // From now on the filter leaves the split alone, so a position the user drags it to
            // survives later resizing.
            splitSet_ = true;
            // The tree shows at least its name columns whole; the card keeps the larger part.
            const int names = tlPlace->columnWidth(PlaceTreeModel::colLongName)
                              + tlPlace->columnWidth(PlaceTreeModel::colShortName)
                              + tlPlace->columnWidth(PlaceTreeModel::colFullName) / 2
                              + tlPlace->frameWidth() * 2 + 4;
            // The tree takes the larger of its name columns and 45 percent. With column widths
            // 220, 160 and 260 the names need 220 + 160 + 130 = 510 plus frame and margin; at a
            // width of 1280 the 45 percent, 576, wins, while at 1000 it is only 450 and the names
            // win.
            const int tree = std::clamp(std::max(names, width * 45 / 100), 300, width - lcPlace->minimumSizeHint().width());
            // The handle takes its share of the width too, so it is subtracted from the card's
            // part.
            cxSplitter13->setSizes({tree, width - tree - cxSplitter13->handleWidth()});
        }
    }
    // The base class returns false, so the splitter still receives the event; this filter only
    // observes it.
    return QObject::eventFilter(watched, event);
}

void PlacesPage::close()
{
    model_->close();
    if (dmMain && dmMain->qryPlaceDoc) {
        // A null place makes the next refresh count as a new one, so reopening on the same place
        // reads its data again.
        dmMain->qryPlaceDoc->setParam(QStringLiteral("PLACE_ID"), QVariant());
        // Closing the list empties the place's documents panel.
        dmMain->qryPlaceDoc->close();
    }
    maps_->forgetEventTypes();
    if (cbEvenType) {
        // Clearing the box would otherwise signal a change of the event filter while the page is
        // being emptied.
        const QSignalBlocker block(cbEvenType);
        cbEvenType->clear();
    }
    // An id of -1 blanks every text on the card and resets the picture.
    writeCard(-1);
}

bool PlacesPage::isOpen() const
{
    return model_->isOpen();
}

// Taken from the tree's current row. The callers treat 0 or less as no place, so they need no
// separate test for an empty tree.
int PlacesPage::currentId() const
{
    return model_->placeId(tlPlace->currentIndex());
}

// Returns -1 when no row is current, so the caller can't tell this from a row whose stored parent
// is -1.
int PlacesPage::currentParentId() const
{
    const PlaceTreeRow* r = model_->row(tlPlace->currentIndex());
    return r ? r->PARENT_ID : -1;
}

void PlacesPage::expandAll()
{
    if (!isOpen())
        return;
    ui::WaitScope wait;
    const int id = currentId();
    // The branches are loaded first, because QTreeView::expandAll() doesn't fetch rows the model
    // has yet to load.
    model_->loadAll();
    tlPlace->expandAll();
    // Expanding shifts the rows on screen, so the place that was current is selected and scrolled
    // into view again.
    locate(id);
}

// The root is opened again at once, otherwise the tree would shrink to a single line.
void PlacesPage::collapseAll()
{
    tlPlace->collapseAll();
    if (model_->rowCount() > 0)
        tlPlace->expand(model_->index(0, 0));
}

// Opens the page if needed and moves the tree to a place. Returns false, with the selection
// untouched, when the id isn't in the tree; afterPlaceChange() relies on that to choose its
// fallback.
bool PlacesPage::locate(int placeId)
{
    open();
    const QModelIndex i = model_->indexOfPlace(placeId);
    if (!i.isValid())
        return false;
    // Every level above the place is expanded, since a row inside a closed branch can't be
    // scrolled to.
    for (QModelIndex up = i.parent(); up.isValid(); up = up.parent())
        tlPlace->expand(up);
    tlPlace->setCurrentIndex(i);
    tlPlace->scrollTo(i, QAbstractItemView::EnsureVisible);
    // Called directly because setCurrentIndex() gives no signal when the row was already current.
    // If the signal did come, this second call is not forced and needn't read the place twice.
    dsPlaceDataChange();
    return true;
}

// The centre of the page: runs on each change of the current row and after reloads. It describes
// the focused node to the data module and then updates what depends on it; force asks for a new
// read even when the place is the same.
void PlacesPage::dsPlaceDataChange(bool force)
{
    if (!dmMain || !model_->isOpen())
        return;
    const QModelIndex cur = tlPlace->currentIndex();
    PlaceTreeFocus focus;
    focus.placeId = model_->placeId(cur);
    const QModelIndex parent = cur.parent();
    // True only for a node below another one; for the top row there is no parent name to pass on.
    focus.focusedWithParentNode = cur.isValid() && parent.isValid();
    if (focus.focusedWithParentNode) {
        const PlaceTreeRow* p = model_->row(parent);
        focus.parentLongName = p ? QVariant(p->LONG_NAME) : QVariant();
    }
    // No place is focused, so the card is blanked and the documents panel is told as well, or it
    // would keep listing the previous place's documents.
    if (focus.placeId <= 0) {
        writeCard(-1);
        if (lcPlaceDocPanel)
            lcPlaceDocPanel->syncOwner();
        return;
    }
    // The namespace picks the free function, which this method's name would otherwise hide. Its
    // result tells whether the data was read again; if not, the captions and the card still fit
    // and are left alone.
    if (kl::dsPlaceDataChange(*dmMain, focus, force)) {
        captionLists();
        writeCard(focus.placeId);
    }
    // The handler reopened the place's documents: the panel only checks it lists them.
    if (lcPlaceDocPanel)
        lcPlaceDocPanel->syncOwner();
    // Runs whether or not anything was read again, because the commands also depend on the list of
    // names and on the editors available.
    updateCommands();
}

// Until this is called lcPlaceDocPanel is null, and the other methods test it for that reason. The
// minimum height counts 13 text lines, so a font 16 pixels high gives 208 pixels.
void PlacesPage::addDocumentsTab(RecordDocsPanel* panel)
{
    lcPlaceDocPanel = panel;
    // Room for one row of thumbnails at the default size with their captions:
    // the map and the notes below give way.
    panel->setMinimumHeight(panel->fontMetrics().height() * 13);
    lcPlaceGroup3->addTab(panel, noMnemonic(GetUIString(sDocs)));
}

void PlacesPage::captionLists()
{
    if (!dmMain)
        return;
    // A reopened dataset makes its fields afresh: the captions follow each reopening.
    const std::pair<const char*, LocRes> names[] = {{"LONG_NAME", sHistName}, {"SHORT_NAME", sHistShortName},
                                                    {"DATE_START", sDateStart}, {"DATE_END", sDateEnd},
                                                    {"NOTES", sComment}};
    for (const auto& [field, key] : names)
        dmMain->qryPlaceName->setDisplayLabel(QString::fromLatin1(field), noMnemonic(GetUIString(key)));
    // The labels were changed on the dataset behind the model's back, so the signal is sent for it
    // to make the grid redraw its header. With five columns it covers 0 to 4; max() keeps the last
    // index from being -1 when there are none.
    if (namesModel_)
        Q_EMIT namesModel_->headerDataChanged(Qt::Horizontal, 0, std::max(0, namesModel_->columnCount() - 1));
    placeCitations_->localize();
}

// Fills and blanks the card through the same lines: when the id is 0 or less, or the place is not
// found, r stays empty and each field gets an empty text.
void PlacesPage::writeCard(int placeId)
{
    std::optional<PlaceTreeRow> r;
    if (placeId > 0 && dmMain)
        r = placeTreeRow(dmMain->ADOConnection, placeId);
    ui::setWrappedDataText(lblPlaceName, r ? r->LONG_NAME : QString());
    ui::setDataText(lblPlaceType, r ? r->TYPE_NAME : QString());
    ui::setWrappedDataText(lblPlaceFullName, r ? r->GOOGLE_NAME : QString());
    // A missing coordinate shows as blank and not as zero degrees. The first argument selects
    // latitude or longitude.
    ui::setDataText(lblPlaceCoords, r && !r->LATITUDE.isNull() ? LatLongToText(true, r->LATITUDE.toDouble()) : QString());
    ui::setDataText(lblPlaceLng, r && !r->LONGITUDE.isNull() ? LatLongToText(false, r->LONGITUDE.toDouble()) : QString());
    // The path above the place, from the top level down.
    QStringList path;
    // The place itself and a root with parent -1 are left out. For place 9 with the path 1, 5, 7,
    // 9 and root 1, the label shows the long names of 5 and 7. Each ancestor costs a query of its
    // own.
    if (r && dmMain)
        for (int id : placePath(dmMain->ADOConnection, placeId))
            if (id != placeId)
                if (const auto p = placeTreeRow(dmMain->ADOConnection, id); p && p->PARENT_ID != -1)
                    path << p->LONG_NAME;
    ui::setWrappedDataText(edParentPlace, path.join(QStringLiteral(" › ")));
    // The notes box is found by its object name and is not one that buildCard() makes; without it
    // this step is skipped.
    if (auto* notes = lcPlace->findChild<QWidget*>(QStringLiteral("edPlaceNotes")))
        if (auto* ed = qobject_cast<QPlainTextEdit*>(notes)) {
            QString text;
            if (r && dmMain) {
                // Parameters are counted from 1, result columns from 0.
                db::Statement st(dmMain->ADOConnection, QStringLiteral("SELECT NOTES FROM PLACE WHERE PLACE_ID = ?"));
                st.bind(1, placeId);
                if (st.step())
                    text = st.value(0).toString();
            }
            // Set even when nothing was read, so the notes of the previous place don't stay
            // behind.
            ed->setPlainText(text);
        }
    // Only the blank card resets the picture here; for a place that was found it is delivered
    // through setPlacePicture().
    if (!r)
        setPlacePicture({});
}

// The one place that decides which commands are enabled. An editor that the host has not set
// disables its commands, and the command methods repeat these tests because they may run later
// from a timer.
void PlacesPage::updateCommands()
{
    const EditorHost& host = mainHooks().editors;
    const bool has = isOpen() && currentId() > 0;
    // Editing and deleting a name need an open list with at least one row, while adding needs only
    // a current place.
    const bool hasName = has && dmMain && dmMain->qryPlaceName->isActive() && !dmMain->qryPlaceName->isEmpty();
    main_.action(QStringLiteral("bnNewPlace"))->setEnabled(isOpen() && static_cast<bool>(host.ShowPlace));
    // An item that setNewPlaceCommands() has hidden is disabled too, so visibility must be set
    // before this runs.
    for (QAction* a : {bnNewPlace1, bnNewPlace2, bnNewPlace3})
        if (!a->isVisible() || !host.ShowPlace)
            a->setEnabled(false);
        else
            a->setEnabled(isOpen());
    main_.action(QStringLiteral("bnEditPlace"))->setEnabled(has && static_cast<bool>(host.ShowPlace));
    main_.action(QStringLiteral("bnDelPlace"))->setEnabled(has && static_cast<bool>(host.DeletePlace));
    main_.action(QStringLiteral("bnFindGoogle"))->setEnabled(isOpen() && static_cast<bool>(host.TfmPlaceGoogleFind));
    bnAddPlaceName->setEnabled(has && static_cast<bool>(host.TfmPlaceName));
    bnEditPlaceName->setEnabled(hasName && static_cast<bool>(host.TfmPlaceName));
    // Deleting a name needs no editor, only a confirmation, so the host is not asked here.
    bnDelPlaceName->setEnabled(hasName);
    // The menu items copy the buttons' states, so both ways to a command agree.
    bnPlaceNameNew->setEnabled(bnAddPlaceName->isEnabled());
    bnPlaceNameEdit->setEnabled(bnEditPlaceName->isEnabled());
    bnPlaceNameDel->setEnabled(hasName);
    placeCitations_->updateCommands();
}

// ---- what the data module writes ----

void PlacesPage::setNewPlaceCommands(const NewPlaceCommands& c)
{
    // The ribbon button has a tag of its own, used when it is clicked directly without opening its
    // menu.
    main_.action(QStringLiteral("bnNewPlace"))->setProperty("Tag", c.newPlaceTag);
    bnNewPlace1->setProperty("Tag", c.topTag);
    bnNewPlace1->setVisible(true);
    bnNewPlace2->setVisible(c.siblingShown);
    bnNewPlace2->setEnabled(c.siblingShown);
    bnNewPlace2->setProperty("Tag", c.siblingTag);
    // Without a new caption the earlier text stays, so the item is never left empty.
    if (c.siblingCaption)
        bnNewPlace2->setText(*c.siblingCaption);
    bnNewPlace3->setVisible(c.childShown);
    bnNewPlace3->setEnabled(c.childShown);
    bnNewPlace3->setProperty("Tag", c.childTag);
    if (c.childShown)
        bnNewPlace3->setText(c.childCaption);
    // Comes last because it reads the visibility set above and has the final say on the enabled
    // states.
    updateCommands();
}

// Shows the place's own picture, or the stock one when the data is empty or can't be decoded. With
// neither, the label is cleared so the previous place's picture doesn't remain.
void PlacesPage::setPlacePicture(const QByteArray& picture)
{
    QImage image;
    if (!picture.isEmpty())
        image = image::decodeDataImage(picture);
    if (image.isNull() && dmMain)
        image = dmMain->cxImageCollectionPlace.image();
    if (image.isNull()) {
        edImagePlace->clear();
        return;
    }
    // The label is 128 by 96, so the picture is fitted into 124 by 92 to stay inside the frame. An
    // 800 by 600 picture is limited by its height and comes out at about 122 by 92; a smaller one
    // is enlarged.
    edImagePlace->setPixmap(QPixmap::fromImage(image.scaled(edImagePlace->size() - QSize(4, 4), Qt::KeepAspectRatio,
                                                            Qt::SmoothTransformation)));
}

// ---- the commands' and maps' hand-overs ----

bool PlacesPage::placeMapReady() const { return maps_->placeMapReady(); }
// These one-line methods keep the map entry points on the page, so that callers and the signal
// connections above need not reach into PlaceMaps.
void PlacesPage::placeMapCall(const QString& script) { maps_->placeMapCall(script); }
void PlacesPage::startMap(int target) { maps_->startMap(target); }
void PlacesPage::wvbPlaceNavigationCompleted() { maps_->wvbPlaceNavigationCompleted(); }
void PlacesPage::cbTypeMapPropertiesChange(int index) { maps_->cbTypeMapPropertiesChange(index); }
void PlacesPage::refillTypeMap(int typeMaps) { maps_->refillTypeMap(typeMaps); }
void PlacesPage::bnMapRoadClick() { maps_->bnMapRoadClick(); }
void PlacesPage::pcPlaceChange(int index) { maps_->pcPlaceChange(index); }
void PlacesPage::pcPlaceObjChange(int index) { maps_->pcPlaceObjChange(index); }
void PlacesPage::cbEvenTypePropertiesChange() { maps_->cbEvenTypePropertiesChange(); }
void PlacesPage::wvbPlaceInitializationError(const QString& message) { maps_->wvbPlaceInitializationError(message); }
// Goes to the class and not to maps_, so the state doesn't belong to the map object of one page.
void PlacesPage::setOnlineForTests(int state) { PlaceMaps::setOnlineForTests(state); }
bool PlacesPage::online() { return PlaceMaps::online(); }

} // namespace kl
