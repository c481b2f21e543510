// The chart window's widgets: the ribbon and its commands, the tabs, the panels and the status bar, and their captions.
#include "charts/window/TfmTree.h"
#include "charts/window/TreeRibbon.h"

#include "charts/engine/NodeSnapshots.h"
#include "charts/engine/SvgHelpers.h"
#include "charts/engine/TemplateRow.h"
#include "charts/export/ChartCommand.h"
#include "charts/window/Background.h"
#include "charts/window/ChartPage.h"
#include "charts/window/DragStore.h"
#include "charts/window/PageFit.h"
#include "charts/window/PageLink.h"
#include "charts/window/TfmScale.h"
#include "charts/window/TreeWindowParts.h"
#include "charts/templates/ShowTreeSetup.h"
#include "charts/templates/TemplateStore.h"
#include "charts/templates/TfmTempl.h"
#include "common/MainState.h"
#include "common/report/ShowTrace.h"
#include "common/strings/FormatText.h"
#include "common/strings/UIStrings.h"
#include "common/utils/FolderUtils.h"
#include "common/utils/LangCodes.h"
#include "common/utils/OutputFolder.h"
#include "database/TdmMain.h"
#include "editors/EditorServices.h"
#include "editors/person/ShowPers.h"
#include "platform/core/Error.h"
#include "platform/core/Paths.h"
#include "platform/db/Statement.h"
#include "platform/settings/Registry.h"
#include "platform/shell/BrowserKind.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/IconGallery.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/PlainText.h"
#include "platform/ui/Ribbon.h"
#include "platform/ui/TaskDialog.h"
#include "platform/ui/ThemeIcon.h"
#include "platform/ui/WaitCursor.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QDir>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QProgressBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>
#include <map>

namespace kl::charts {

using namespace tree_window;

// Builds the chart window's widgets step by step, storing them in the window object behind w_, and
// later gives them their texts. The order of the steps matters: actions and menus come first
// because the ribbon groups, the status bar and the popup menus take them, then the inner main
// window that holds tabs, docks and status bar, and the signal connections last, when the senders
// exist. Most captions stay empty until LocalizeCaptions runs, so it has to follow a finished
// build. Several widgets are kept in no member and are found again by object name, which makes
// those names part of the contract.
void TreeRibbon::buildUi()
{
    // Changing a window flag hides a window that is already on screen, so this belongs to the
    // building and not to later code.
    w_.setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    buildCommands();
    buildZoomAndKindMenus();
    buildRibbonGroups();
    buildCanvasGroup();
    buildHeaderAndTabs();
    buildDockPanels();
    buildStatusBar();
    buildPopupMenus();
    placeRibbonAndView();
    connectCommands();
    applyMainFont(&w_);
    w_.resize(1600, 1000);
}

// Creates the actions only: connectCommands gives them their handlers and LocalizeCaptions their
// captions. The ribbon and the popup menus share these same objects, so disabling or checking one
// action shows wherever it is placed.
void TreeRibbon::buildCommands()
{
    w_.bnClose = command(&w_, "bnClose", {QStringLiteral("window-close")}, "X", QKeySequence(Qt::CTRL | Qt::Key_Z));
    w_.bnRefresh = command(&w_, "bnRefresh", {QStringLiteral("view-refresh")}, "R");
    w_.bnViewPerson = command(&w_, "bnViewPerson", {QStringLiteral("user-info"), QStringLiteral("contact-new")}, "P");
    w_.bnTemplManage = command(&w_, "bnTemplManage", {QStringLiteral("document-properties")}, "TM");
    w_.bnEditMode = command(&w_, "bnEditMode", {QStringLiteral("transform-move"), QStringLiteral("object-flip-horizontal")},
                         "E", QKeySequence(Qt::CTRL | Qt::Key_K));
    // Being checkable makes triggered carry the new state, which connectCommands passes on as the
    // `down` argument of bnEditModeClick.
    w_.bnEditMode->setCheckable(true);
    w_.bnReset = command(&w_, "bnReset", {QStringLiteral("edit-undo")}, "0");
    w_.bnScale100 = command(&w_, "bnScale100", {QStringLiteral("zoom-original")}, "1:1");
    w_.bnSetup = command(&w_, "bnSetup", {QStringLiteral("preferences-system"), QStringLiteral("document-properties")}, "S",
                      QKeySequence(Qt::Key_F12));
    w_.bnExportImage = command(&w_, "bnExportImage", {QStringLiteral("image-x-generic")}, "IMG");
    w_.bnExportVisio = command(&w_, "bnExportVisio", {QStringLiteral("x-office-drawing")}, "V");
    w_.bnExportHTML = command(&w_, "bnExportHTML", {QStringLiteral("text-html")}, "WWW");
    // The web-page export shows the default browser's picture once the
    // desktop has told which it is (asking takes a second or more).
    if (dmMain)
        shell::whenDefaultBrowserKindKnown(&w_, [this](int kind) {
            // Indexed by browser kind, with slot 0 as the fallback: kind 3 takes image 94, while 0
            // or 7 is outside 1 to 5 and takes slot 0, image 95, the same picture as kind 4.
            static const int kImages[] = {95, 92, 93, 94, 95, 96};
            // dmMain is tested a second time because this runs when the answer arrives, which can
            // be long after the test around the request.
            const QIcon browserIcon = dmMain ? dmMain->il32.icon(kImages[kind >= 1 && kind <= 5 ? kind : 0]) : QIcon();
            // A missing picture leaves the icon the action was created with.
            if (!browserIcon.isNull())
                w_.bnExportHTML->setIcon(browserIcon);
        });
    w_.bnExportHTML2 = command(&w_, "bnExportHTML2", {QStringLiteral("text-html")}, "HTM");
    w_.bnPrint = command(&w_, "bnPrint", {QStringLiteral("document-print")}, "P", QKeySequence(Qt::CTRL | Qt::Key_P));
}

// Fills two action groups whose entries carry their meaning in data(). For the zoom group that is
// a percentage, or 0 for the page width and -1 for the manual entry; for the kind group it is the
// chart kind. Other code finds entries by these numbers, not by their position or text.
void TreeRibbon::buildZoomAndKindMenus()
{
    w_.zoomGroup = new QActionGroup(&w_);
    // One check mark is shared by the fixed percentages, the manual entry and the page width,
    // although separators divide them in the menu.
    w_.zoomGroup->setExclusive(true);
    w_.pmScale = new QMenu(&w_);
    w_.pmScale->setObjectName(QStringLiteral("pmScale"));
    for (int percent : {300, 250, 200, 150, 100, 75, 50, 25, 15}) {
        QAction* a = w_.pmScale->addAction(QStringLiteral("%1 %").arg(percent));
        a->setObjectName(QStringLiteral("bnSc%1").arg(percent));
        a->setCheckable(true);
        // The 100 % command in connectCommands searches the group for the entry whose data is 100,
        // so that value has to stay in the list.
        a->setData(percent);
        w_.zoomGroup->addAction(a);
        QObject::connect(a, &QAction::triggered, &w_, [this, percent] { w_.bnSc250Click(percent); });
    }
    w_.pmScale->addSeparator();
    w_.bnScManual = w_.pmScale->addAction(QString());
    w_.bnScManual->setObjectName(QStringLiteral("bnScManual"));
    w_.bnScManual->setCheckable(true);
    // The -1 keeps this entry apart from real percentages and from the 0 of the page width. It is
    // a marker: the click goes to bnScManualClick, which is not given the number.
    w_.bnScManual->setData(-1);
    w_.zoomGroup->addAction(w_.bnScManual);
    w_.pmScale->addSeparator();
    w_.bnScPageWidth = w_.pmScale->addAction(QString());
    w_.bnScPageWidth->setObjectName(QStringLiteral("bnScPageWidth"));
    w_.bnScPageWidth->setCheckable(true);
    w_.bnScPageWidth->setData(0);
    w_.zoomGroup->addAction(w_.bnScPageWidth);
    QObject::connect(w_.bnScPageWidth, &QAction::triggered, &w_, [this] { w_.bnSc250Click(0); });
    QObject::connect(w_.bnScManual, &QAction::triggered, &w_, &TfmTree::bnScManualClick);
    // Choosing an entry moves the check mark before its triggered handler runs, so the earlier
    // entry has to be noted while the menu is opening. It is null when nothing was checked. The
    // ribbon and the status bar open this same menu, so both ways in are covered.
    QObject::connect(w_.pmScale, &QMenu::aboutToShow, &w_, [this] { w_.zoomBeforeMenu = w_.zoomGroup->checkedAction(); });

    w_.kindGroup = new QActionGroup(&w_);
    // This is the order of display, while the number itself is the kind used in data, object name
    // and handler. The person menu in buildPopupMenus lists the kinds in the same order, so change
    // both together.
    for (int kind : {3, 0, 1, 2, 4, 5}) {
        auto* a = new QAction(kindIcon(kind), QString(), &w_);
        a->setObjectName(QStringLiteral("bnChangeTypeTreeKind%1").arg(kind));
        a->setCheckable(true);
        a->setData(kind);
        w_.kindGroup->addAction(a);
        // Picking the kind that is already checked emits triggered too, so changeKind can be
        // called with the current kind.
        QObject::connect(a, &QAction::triggered, &w_, [this, kind] { w_.changeKind(kind); });
    }
}

// Puts the finished actions into ribbon groups. The group names given here are the keys by which
// LocalizeCaptions looks the groups up to set their captions, so a renamed group must be renamed
// there as well.
void TreeRibbon::buildRibbonGroups()
{
    w_.ribbon = new ui::Ribbon(&w_);
    // The chart's view must not grow or shrink when the tab's groups change width.
    w_.ribbon->reserveScrollBarLine(true);
    w_.ribbon->setObjectName(QStringLiteral("dxRibbon1"));
    w_.ribbon->applicationButton()->hide();
    w_.ribbon->addTab(QStringLiteral("dxRibbon1Tab1"), QString());
    auto* actions = w_.ribbon->addGroup(QStringLiteral("dxRibbon1Tab1"), QStringLiteral("grActions"), QString());
    actions->addAction(w_.bnClose);
    actions->addAction(w_.bnPrint);
    actions->addAction(w_.bnEditMode);
    actions->addAction(w_.bnReset);
    auto* view = w_.ribbon->addGroup(QStringLiteral("dxRibbon1Tab1"), QStringLiteral("grView"), QString());
    // No member keeps this action. LocalizeCaptions finds it as a child of the window by the name
    // bnScale and uses the result unchecked, so both the name and the parent must stay.
    auto* scaleAction = command(&w_, "bnScale", {QStringLiteral("zoom-in")}, "%");
    scaleAction->setMenu(w_.pmScale);
    QToolButton* scaleButton = view->addAction(scaleAction);
    // The action has no handler of its own, so a click anywhere on the button has to open the menu
    // at once.
    scaleButton->setPopupMode(QToolButton::InstantPopup);
    view->addAction(w_.bnScale100);
    auto* kindMenu = new QMenu(&w_);
    kindMenu->setObjectName(QStringLiteral("bnChangeTypeTree"));
    // The menu lists the group's own actions and not copies, so the check mark follows the group
    // and the captions are set in one place.
    for (QAction* a : w_.kindGroup->actions())
        kindMenu->addAction(a);
    auto* kindAction = command(&w_, "bnChangeTypeTreeButton", {QStringLiteral("view-list-tree")}, "K");
    kindAction->setMenu(kindMenu);
    view->addAction(kindAction)->setPopupMode(QToolButton::InstantPopup);
    view->addAction(w_.bnSetup);
    view->addAction(w_.bnRefresh);
    auto* templGroup = w_.ribbon->addGroup(QStringLiteral("dxRibbon1Tab1"), QStringLiteral("grTemplate"), QString());
    // "Template: <name>" with the user's own name: it must not widen the tab,
    // or the band would take a scroll bar and the chart's view jump.
    templGroup->setCaptionElided(true);
    w_.giTempl = new ui::IconGallery(&w_);
    w_.giTempl->setObjectName(QStringLiteral("giTempl"));
    w_.giTempl->setRibbonLayout(2);
    templGroup->addWidget(w_.giTempl);
    templGroup->addAction(w_.bnTemplManage);
    auto* exports = w_.ribbon->addGroup(QStringLiteral("dxRibbon1Tab1"), QStringLiteral("grExport"), QString());
    exports->addAction(w_.bnExportImage);
    exports->addAction(w_.bnExportHTML);
    exports->addAction(w_.bnExportHTML2);
    exports->addAction(w_.bnExportVisio);
}

// Builds the two size fields and their button as one widget in a ribbon group. Nothing is kept in
// members except the box; the fields are reached through it by object name.
void TreeRibbon::buildCanvasGroup()
{
    // The canvas size controls, shown in edit mode.
    w_.canvasBox = new QWidget(&w_);
    w_.canvasBox->setObjectName(QStringLiteral("canvasBox"));
    // Two rows and the button beside them: the group's own caption names the
    // box, and a third row would be taller than the ribbon's band.
    auto* cl = new QGridLayout(w_.canvasBox);
    cl->setContentsMargins(4, 2, 4, 2);
    int row = 0;
    for (const char* name : {"edCanvasWidth", "edCanvasHeight"}) {
        auto* caption = new QLabel(w_.canvasBox);
        // The caption's name is the field's name plus "Caption", for example edCanvasWidthCaption,
        // and LocalizeCaptions looks up exactly that.
        caption->setObjectName(QString::fromLatin1(name) + QStringLiteral("Caption"));
        auto* spin = new QSpinBox(w_.canvasBox);
        spin->setObjectName(QString::fromLatin1(name));
        spin->setSingleStep(10);
        // A spin box stops at 99 unless told otherwise. The upper limit of 2000000000 still fits a
        // 32-bit int, whose largest value is 2147483647.
        spin->setRange(0, 2000000000);
        cl->addWidget(caption, row, 0);
        cl->addWidget(spin, row, 1);
        ++row;
    }
    auto* bnSetSize = new QToolButton(w_.canvasBox);
    bnSetSize->setObjectName(QStringLiteral("bnSetSize"));
    // Row 0, column 2, two rows high and one column wide: the button stands beside both fields.
    cl->addWidget(bnSetSize, 0, 2, 2, 1);
    // The fields are read at the moment of the click and have no change handlers here, so typing a
    // number does nothing until the button is pressed, and width and height are then passed
    // together.
    QObject::connect(bnSetSize, &QToolButton::clicked, &w_, [this] {
        w_.bnSetSizeClick(w_.canvasBox->findChild<QSpinBox*>(QStringLiteral("edCanvasWidth"))->value(),
                       w_.canvasBox->findChild<QSpinBox*>(QStringLiteral("edCanvasHeight"))->value());
    });
    auto* canvasGroup = w_.ribbon->addGroup(QStringLiteral("dxRibbon1Tab1"), QStringLiteral("grCanvas"), QString());
    canvasGroup->addWidget(w_.canvasBox);
    canvasGroup->hide();
}

void TreeRibbon::buildHeaderAndTabs()
{
    // A main window is nested in the dialog because docks and a status bar need one. It has no
    // parent yet: placeRibbonAndView puts it into the window's layout, which makes the window its
    // parent and owner.
    w_.inner = new QMainWindow(nullptr);
    w_.inner->setObjectName(QStringLiteral("pnMain"));
    // QMainWindow marks itself as a top-level window; resetting the flags lets it be embedded as
    // an ordinary child.
    w_.inner->setWindowFlags(Qt::Widget);
    auto* centre = new QWidget(w_.inner);
    auto* cv = new QVBoxLayout(centre);
    cv->setContentsMargins(0, 0, 0, 0);
    cv->setSpacing(0);
    w_.gbHeader = new QFrame(centre);
    w_.gbHeader->setObjectName(QStringLiteral("gbHeader"));
    // Without this a child frame lets its parent's background show through, and the blue set in
    // the palette below would not be painted.
    w_.gbHeader->setAutoFillBackground(true);
    QPalette hp = w_.gbHeader->palette();
    hp.setColor(QPalette::Window, QColor(0x3a, 0x6e, 0xa5));
    // The labels in the header inherit this palette, which keeps their text readable on the dark
    // background.
    hp.setColor(QPalette::WindowText, Qt::white);
    w_.gbHeader->setPalette(hp);
    auto* hl = new QHBoxLayout(w_.gbHeader);
    hl->setContentsMargins(12, 6, 6, 6);
    auto* headerTexts = new QVBoxLayout;
    w_.lblHeader1 = new QLabel(w_.gbHeader);
    ui::makePlainLabel(w_.lblHeader1);
    w_.lblHeader1->setObjectName(QStringLiteral("lblHeader1"));
    QFont big = w_.lblHeader1->font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    w_.lblHeader1->setFont(big);
    w_.lblHeader2 = new QLabel(w_.gbHeader);
    ui::makePlainLabel(w_.lblHeader2);
    w_.lblHeader2->setObjectName(QStringLiteral("lblHeader2"));
    headerTexts->addWidget(w_.lblHeader1);
    headerTexts->addWidget(w_.lblHeader2);
    hl->addLayout(headerTexts);
    w_.lblInfoText = new QLabel(w_.gbHeader);
    ui::makePlainLabel(w_.lblInfoText);
    w_.lblInfoText->setObjectName(QStringLiteral("lblInfoText"));
    w_.lblInfoText->setWordWrap(true);
    // While this label is hidden, the stretch added after it pushes the logo and the hide button
    // to the right edge. Once shown, the label takes the free width itself through its stretch
    // factor of 1.
    w_.lblInfoText->hide();
    hl->addWidget(w_.lblInfoText, 1);
    hl->addStretch();
    w_.imgLogoHeader = new QLabel(w_.gbHeader);
    w_.imgLogoHeader->setObjectName(QStringLiteral("imgLogoHeader"));
    hl->addWidget(w_.imgLogoHeader, 0, Qt::AlignVCenter);
    w_.bnHideHeader = new QToolButton(w_.gbHeader);
    w_.bnHideHeader->setObjectName(QStringLiteral("bnHideHeader"));
    w_.bnHideHeader->setIcon(ui::themedIcon({QStringLiteral("window-close")}, ui::badgeIcon(QStringLiteral("X"), Qt::gray)));
    w_.bnHideHeader->setAutoRaise(true);
    hl->addWidget(w_.bnHideHeader, 0, Qt::AlignTop);
    QObject::connect(w_.bnHideHeader, &QToolButton::clicked, &w_, &TfmTree::bnHideHeaderClick);
    cv->addWidget(w_.gbHeader);
    w_.tcTree = new QTabWidget(centre);
    w_.tcTree->setObjectName(QStringLiteral("tcTree"));
    // A click on the close cross only emits tabCloseRequested; Qt does not remove the tab. The
    // decision is left to tcTreeCanClose.
    w_.tcTree->setTabsClosable(true);
    w_.tcTree->setDocumentMode(true);
    cv->addWidget(w_.tcTree, 1);
    w_.inner->setCentralWidget(centre);
}

// Builds two docks on the inner window: one with a stack of two node grids, the other with the
// table whose check boxes drive a rebuild in connectCommands. Both start hidden.
void TreeRibbon::buildDockPanels()
{
    w_.dpNodes = new QDockWidget(w_.inner);
    w_.dpNodes->setObjectName(QStringLiteral("dpNodes"));
    w_.pcNodes = new QStackedWidget(w_.dpNodes);
    w_.pcNodes->setObjectName(QStringLiteral("pcNodes"));
    // Both grids are made alike, so the edit handlers in connectCommands can serve either one: X
    // in column 0, Y in column 1 and the person's name in column 2.
    const auto nodeGrid = [this](const QString& name) {
        auto* grid = new QTreeWidget(w_.pcNodes);
        grid->setObjectName(name);
        grid->setColumnCount(3);
        // Top-level rows act as headings with the editable rows below them; connectCommands
        // accepts edits on child rows only.
        grid->setRootIsDecorated(true);
        grid->setAlternatingRowColors(true);
        grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        // Only X and Y are edited, each by a spin editor.
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        grid->header()->setStretchLastSection(true);
        w_.pcNodes->addWidget(grid);
        return grid;
    };
    w_.grdNodes = nodeGrid(QStringLiteral("grdNodes"));
    w_.grdNodesT5 = nodeGrid(QStringLiteral("grdNodesT5"));
    w_.dpNodes->setWidget(w_.pcNodes);
    w_.inner->addDockWidget(Qt::RightDockWidgetArea, w_.dpNodes);
    w_.dpTrees = new QDockWidget(w_.inner);
    w_.dpTrees->setObjectName(QStringLiteral("dpTrees"));
    w_.grdTrees = new QTableWidget(w_.dpTrees);
    w_.grdTrees->setObjectName(QStringLiteral("grdTrees"));
    w_.grdTrees->setColumnCount(2);
    w_.grdTrees->verticalHeader()->hide();
    w_.grdTrees->horizontalHeader()->setStretchLastSection(true);
    w_.dpTrees->setWidget(w_.grdTrees);
    w_.inner->addDockWidget(Qt::RightDockWidgetArea, w_.dpTrees);
    w_.inner->tabifyDockWidget(w_.dpNodes, w_.dpTrees);
    // Tabifying places the second dock over the first, so the node dock is brought to the front
    // afterwards.
    w_.dpNodes->raise();
    w_.dpNodes->hide();
    w_.dpTrees->hide();
}

// The status bar belongs to the inner window, so that window must exist before this step, and so
// must the zoom menu, which the scale button here shares with the ribbon.
void TreeRibbon::buildStatusBar()
{
    QStatusBar* bar = w_.inner->statusBar();
    w_.statusPanel0 = new QLabel(bar);
    ui::makePlainLabel(w_.statusPanel0);
    w_.statusPanel0->setObjectName(QStringLiteral("statusPanel0"));
    w_.statusPanel1 = new QLabel(bar);
    ui::makePlainLabel(w_.statusPanel1);
    w_.statusPanel1->setObjectName(QStringLiteral("statusPanel1"));
    w_.statusPanel2 = new QLabel(bar);
    ui::makePlainLabel(w_.statusPanel2);
    w_.statusPanel2->setObjectName(QStringLiteral("statusPanel2"));
    // Panels framed apart, so that a count and the canvas size never read as one number.
    for (QLabel* panel : {w_.statusPanel0, w_.statusPanel1, w_.statusPanel2}) {
        panel->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        panel->setContentsMargins(4, 0, 4, 0);
        bar->addWidget(panel);
    }
    w_.statusPanel1->hide();
    w_.pbMain = new QProgressBar(bar);
    w_.pbMain->setObjectName(QStringLiteral("pbMain"));
    w_.pbMain->setFixedWidth(200);
    w_.pbMain->setTextVisible(false);
    bar->addWidget(w_.pbMain);
    w_.pbMain->hide();
    w_.bnScaleStatus = new QToolButton(bar);
    w_.bnScaleStatus->setObjectName(QStringLiteral("bnScaleStatus"));
    w_.bnScaleStatus->setMenu(w_.pmScale);
    w_.bnScaleStatus->setPopupMode(QToolButton::InstantPopup);
    w_.bnScaleStatus->setAutoRaise(true);
    w_.tbScale = new QSlider(Qt::Horizontal, bar);
    w_.tbScale->setObjectName(QStringLiteral("tbScale"));
    // The slider's range is wider than the zoom menu's fixed entries, which run from 15 to 300.
    w_.tbScale->setRange(10, 500);
    w_.tbScale->setSingleStep(10);
    w_.tbScale->setPageStep(10);
    w_.tbScale->setTickInterval(100);
    w_.tbScale->setTickPosition(QSlider::TicksBelow);
    w_.tbScale->setFixedWidth(200);
    // Permanent widgets sit at the right end and stay visible while a temporary status message
    // covers the ordinary ones.
    bar->addPermanentWidget(w_.bnScaleStatus);
    bar->addPermanentWidget(w_.tbScale);
    // Adding 5 before the whole-number division rounds to the nearest ten: 124 becomes 129 / 10 =
    // 12 and so 120, while 125 becomes 130. The ends 10 and 500 map to themselves, so the result
    // stays in range. A value set from code passes through here too unless the slider's signals
    // are blocked.
    QObject::connect(w_.tbScale, &QSlider::valueChanged, &w_, [this](int v) {
        // Positions snap to the track bar's step.
        const int snapped = (v + 5) / 10 * 10;
        if (snapped != v) {
            // Moving the handle to the snapped position would emit valueChanged again and call
            // tbScaleChange twice for one movement.
            QSignalBlocker block(w_.tbScale);
            w_.tbScale->setValue(snapped);
        }
        w_.tbScaleChange(snapped);
    });
}

void TreeRibbon::buildPopupMenus()
{
    w_.pmPerson = new QMenu(&w_);
    w_.pmPerson->setObjectName(QStringLiteral("pmPerson"));
    w_.pmPerson->addAction(w_.bnViewPerson);
    QMenu* bnTreePers = w_.pmPerson->addMenu(QString());
    bnTreePers->setObjectName(QStringLiteral("bnTreePers"));
    // The list is indexed by kind, not by menu position. The loop below fills the slots 0 to 5,
    // and LocalizeCaptions uses all six without a null check.
    w_.treeButtons.assign(6, nullptr);
    // The digit in a name is not the kind: bnTree1 stands for kind 3 and bnTree6 for kind 2. The
    // second number of the pair is what the code uses.
    const std::pair<const char*, int> trees[] = {{"bnTree1", 3}, {"bnTree2", 0}, {"bnTree3", 1},
                                                 {"bnTree6", 2}, {"bnTree4", 4}, {"bnTree5", 5}};
    for (const auto& [name, kind] : trees) {
        QAction* a = bnTreePers->addAction(kindIcon(kind), QString());
        a->setObjectName(QString::fromLatin1(name));
        a->setData(kind);
        w_.treeButtons[kind] = a;
        // The capture is written as `kind = kind` because a structured binding cannot be captured
        // by its plain name in C++17.
        QObject::connect(a, &QAction::triggered, &w_, [this, kind = kind] { w_.bnTree1Click(kind); });
    }
    w_.pmTree = new QMenu(&w_);
    w_.pmTree->setObjectName(QStringLiteral("pmTree"));
    w_.pmTree->addAction(w_.bnScale100);
    w_.pmTree->addAction(w_.bnRefresh);
    w_.pmTree->addAction(w_.bnSetup);
}

void TreeRibbon::placeRibbonAndView()
{
    auto* layout = new QVBoxLayout(&w_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(w_.ribbon);
    // The height hint is read here because the groups have been filled by now. The result is a
    // lower bound, 24 pixels above the hint: a hint of 100 gives a minimum of 124.
    w_.ribbon->setMinimumHeight(w_.ribbon->sizeHint().height() + 24);
    // The factor 1 gives the inner window all the height the ribbon leaves. Adding it to the
    // layout also hands its ownership to the window.
    layout->addWidget(w_.inner, 1);
}

// Joins the widgets to the window's handlers. It comes last in the build because it uses the
// gallery, the tabs and the grids as senders. Grid signals also fire when code changes a cell, so
// the handlers check what changed before they act.
void TreeRibbon::connectCommands()
{
    QObject::connect(w_.bnClose, &QAction::triggered, &w_, &QDialog::close);
    QObject::connect(w_.bnRefresh, &QAction::triggered, &w_, &TfmTree::bnRefreshClick);
    QObject::connect(w_.bnViewPerson, &QAction::triggered, &w_, &TfmTree::bnViewPersonClick);
    QObject::connect(w_.bnScale100, &QAction::triggered, &w_, [this] {
        // setChecked does not emit triggered, so this only moves the check mark in the zoom menu;
        // the scale itself is applied once, by the call after the loop.
        for (QAction* a : w_.zoomGroup->actions())
            if (a->data().toInt() == 100)
                a->setChecked(true);
        w_.ApplyScale(100);
    });
    QObject::connect(w_.bnSetup, &QAction::triggered, &w_, &TfmTree::bnSetupClick);
    QObject::connect(w_.bnTemplManage, &QAction::triggered, &w_, &TfmTree::bnTemplManageClick);
    QObject::connect(w_.bnEditMode, &QAction::triggered, &w_, [this](bool down) { w_.bnEditModeClick(down); });
    QObject::connect(w_.bnReset, &QAction::triggered, &w_, &TfmTree::bnResetClick);
    QObject::connect(w_.bnExportImage, &QAction::triggered, &w_, &TfmTree::bnExportImageClick);
    QObject::connect(w_.bnExportVisio, &QAction::triggered, &w_, &TfmTree::bnExportVisioClick);
    QObject::connect(w_.bnExportHTML, &QAction::triggered, &w_, [this] { w_.bnExportHTMLClick(true); });
    QObject::connect(w_.bnExportHTML2, &QAction::triggered, &w_, [this] { w_.bnExportHTMLClick(false); });
    QObject::connect(w_.bnPrint, &QAction::triggered, &w_, &TfmTree::bnPrintClick);
    QObject::connect(w_.giTempl, &ui::IconGallery::itemClicked, &w_, &TfmTree::giTemplClick);
    QObject::connect(w_.tcTree, &QTabWidget::currentChanged, &w_, [this](int index) {
        // QTabWidget also reports a change of current tab when the first tab is inserted, so the
        // signal is ignored while a tab is being built. After the last tab has gone the index is
        // -1, and that is passed on.
        if (!w_.buildingTab())
            w_.tcTreeChange(index);
    });
    QObject::connect(w_.tcTree, &QTabWidget::tabCloseRequested, &w_, [this](int index) { w_.tcTreeCanClose(index); });
    // A check box change stores the new state in the pedigree's own row, then rebuilds the
    // pedigree and draws the tab again. Code that fills this table triggers the same path unless
    // it blocks the table's signals.
    QObject::connect(w_.grdTrees, &QTableWidget::itemChanged, &w_, [this](QTableWidgetItem* item) {
        ChartTab* t = w_.current();
        // Column 0 holds the check boxes; changes in the name column, or on a tab without a
        // pedigree, have nothing to store.
        if (!t || !t->pedigree || item->column() != 0)
            return;
        // The table's row number is used directly as the index into dxTree, so the two must keep
        // the same order; sorting the table alone would switch the wrong branch.
        auto& rows = t->pedigree->tables().dxTree;
        if (item->row() < 0 || item->row() >= static_cast<int>(rows.size()))
            return;
        rows[item->row()].SHOW_PARENT = item->checkState() == Qt::Checked;
        guarded([&] {
            ui::WaitScope wait;
            t->pedigree->BuildPedigree(t->data.TemplID, t->data.PersID, true);
            w_.renderTab(*t);
        });
    });
    // An edit is allowed on a child row and in column 0 or 1. A top-level row has no parent and is
    // refused, as is the name in column 2.
    const auto editable = [](QTreeWidgetItem* item, int column) { return item && item->parent() && column <= 1; };
    for (QTreeWidget* grid : {w_.grdNodes, w_.grdNodesT5}) {
        // The grids have their edit triggers switched off, so this explicit call is what opens the
        // editor, and it can leave out the name column.
        QObject::connect(grid, &QTreeWidget::itemDoubleClicked, &w_, [grid, editable](QTreeWidgetItem* item, int column) {
            if (editable(item, column))
                grid->editItem(item, column);
        });
        QObject::connect(grid, &QTreeWidget::itemChanged, &w_, [this, grid, editable](QTreeWidgetItem* item, int column) {
            if (!editable(item, column))
                return;
            // The item's id is kept under the user role of column 0, whichever column was edited.
            // X and Y are both read again, so changing Y from 40 to 55 beside an X of 120 passes
            // 120 and 55.
            const int id = item->data(0, Qt::UserRole).toInt();
            if (grid == w_.grdNodesT5)
                w_.setNodePlace(id, item->data(0, Qt::EditRole).toInt(), item->data(1, Qt::EditRole).toInt());
            else
                w_.setCardPlace(id, item->data(0, Qt::EditRole).toInt(), item->data(1, Qt::EditRole).toInt());
        });
    }
}

// Writes the texts in the current language into widgets that already exist. Lookups by object name
// are used without a null check, so the whole build must have run first. A current tab is
// optional: the zoom is shown and the template named only when there is one.
void TreeRibbon::LocalizeCaptions()
{
    const auto set = [](QAction* a, LocRes caption) { a->setText(GetUIString(caption)); };
    w_.showWindowTitle();
    set(w_.bnClose, LocRes::sClose);
    w_.bnClose->setToolTip(GetUIString(LocRes::sCloseHintPV));
    w_.ribbon->setTabCaption(QStringLiteral("dxRibbon1Tab1"), GetUIString(LocRes::sChart));
    for (QAction* a : w_.kindGroup->actions())
        a->setText(kindName(a->data().toInt()));
    for (int kind = 0; kind < 6; ++kind)
        w_.treeButtons[kind]->setText(kindName(kind));
    set(w_.bnPrint, LocRes::sPrint);
    set(w_.bnEditMode, LocRes::sConstructor);
    w_.bnEditMode->setToolTip(GetUIString(LocRes::sConstructorHint));
    set(w_.bnReset, LocRes::sResetLayout);
    w_.findChild<QAction*>(QStringLiteral("bnScale"))->setText(GetUIString(LocRes::sScale));
    if (ChartTab* t = w_.current())
        w_.showZoom(t->data.Scale);
    w_.findChild<QAction*>(QStringLiteral("bnChangeTypeTreeButton"))->setText(GetUIString(LocRes::sChangeTypeTree));
    w_.bnScPageWidth->setText(GetUIString(LocRes::sByWidthSheet));
    w_.bnScale100->setText(QStringLiteral("100 %"));
    set(w_.bnSetup, LocRes::sSetup);
    set(w_.bnExportImage, LocRes::sImage);
    w_.bnExportImage->setToolTip(GetUIString(LocRes::stTreeExportImage) + QStringLiteral(" (JPEG, PNG, BMP, SVG)"));
    set(w_.bnExportVisio, LocRes::sExportVisio);
    // The two kinds of web page the export writes, as its save dialog names them.
    const QStringList pageKinds = GetUIString(LocRes::sFileHTMLFilter).split(QLatin1Char('|'));
    // The filter text is split at its bars into names and patterns in turn. With
    // "A|*.htm|B|*.html" entry 0 is A and entry 2 is B, which are the two names wanted. If the
    // text has too few parts, the caption falls back to HTML.
    w_.bnExportHTML->setText(pageKinds.value(0, QStringLiteral("HTML")));
    w_.bnExportHTML->setToolTip(GetUIString(LocRes::stTreeExportHTML));
    w_.bnExportHTML2->setText(pageKinds.value(2, QStringLiteral("HTML")));
    w_.bnExportHTML2->setToolTip(GetUIString(LocRes::stTreeExportHTMLH));
    set(w_.bnRefresh, LocRes::sRefresh);
    w_.bnTemplManage->setText(GetUIString(LocRes::sTemplateManage) + QStringLiteral("..."));
    w_.bnScManual->setText(GetUIString(LocRes::sArbitrary) + QStringLiteral("..."));
    w_.ribbon->group(QStringLiteral("grActions"))->setCaption(GetUIString(LocRes::sActions));
    w_.ribbon->group(QStringLiteral("grView"))->setCaption(GetUIString(LocRes::sView));
    // With an open tab the group caption comes from that tab's template; without one the general
    // caption is used.
    if (ChartTab* t = w_.current())
        w_.showTemplateCaption(*t);
    else
        w_.ribbon->group(QStringLiteral("grTemplate"))->setCaption(GetUIString(LocRes::sChartTemplate));
    w_.ribbon->group(QStringLiteral("grExport"))->setCaption(GetUIString(LocRes::sExport));
    w_.ribbon->group(QStringLiteral("grCanvas"))->setCaption(GetUIString(LocRes::sCanvasSize));
    set(w_.bnViewPerson, LocRes::sViewPerson);
    w_.pmPerson->findChild<QMenu*>(QStringLiteral("bnTreePers"))->setTitle(GetUIString(LocRes::sBuildGraph));
    w_.dpNodes->setWindowTitle(GetUIString(LocRes::sTreeNodes));
    for (QTreeWidget* grid : {w_.grdNodes, w_.grdNodesT5})
        grid->setHeaderLabels({QStringLiteral("X"), QStringLiteral("Y"), GetUIString(LocRes::sPersonName)});
    w_.dpTrees->setWindowTitle(GetUIString(LocRes::sTreeBranch));
    w_.grdTrees->setHorizontalHeaderLabels({GetUIString(LocRes::sShowAncestors), GetUIString(LocRes::sPersonName)});
    w_.canvasBox->findChild<QLabel*>(QStringLiteral("edCanvasWidthCaption"))->setText(GetUIString(LocRes::sWidth));
    w_.canvasBox->findChild<QLabel*>(QStringLiteral("edCanvasHeightCaption"))->setText(GetUIString(LocRes::sHeight));
    w_.canvasBox->findChild<QToolButton*>(QStringLiteral("bnSetSize"))->setText(GetUIString(LocRes::sSet));
    // The text is set although the panel starts hidden, so code that shows the panel later need
    // not supply it.
    w_.statusPanel1->setText(GetUIString(LocRes::sWasMove));
}

} // namespace kl::charts
