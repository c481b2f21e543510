// The chart window's widgets: the ribbon and its commands, the tabs, the panels and the status bar, and their captions.
#include "charts/window/TfmTree.h"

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

void TfmTree::buildUi()
{
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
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
    applyMainFont(this);
    resize(1600, 1000);
}

void TfmTree::buildCommands()
{
    bnClose = command(this, "bnClose", {QStringLiteral("window-close")}, "X", QKeySequence(Qt::CTRL | Qt::Key_Z));
    bnRefresh = command(this, "bnRefresh", {QStringLiteral("view-refresh")}, "R");
    bnViewPerson = command(this, "bnViewPerson", {QStringLiteral("user-info"), QStringLiteral("contact-new")}, "P");
    bnTemplManage = command(this, "bnTemplManage", {QStringLiteral("document-properties")}, "TM");
    bnEditMode = command(this, "bnEditMode", {QStringLiteral("transform-move"), QStringLiteral("object-flip-horizontal")},
                         "E", QKeySequence(Qt::CTRL | Qt::Key_K));
    bnEditMode->setCheckable(true);
    bnReset = command(this, "bnReset", {QStringLiteral("edit-undo")}, "0");
    bnScale100 = command(this, "bnScale100", {QStringLiteral("zoom-original")}, "1:1");
    bnSetup = command(this, "bnSetup", {QStringLiteral("preferences-system"), QStringLiteral("document-properties")}, "S",
                      QKeySequence(Qt::Key_F12));
    bnExportImage = command(this, "bnExportImage", {QStringLiteral("image-x-generic")}, "IMG");
    bnExportVisio = command(this, "bnExportVisio", {QStringLiteral("x-office-drawing")}, "V");
    bnExportHTML = command(this, "bnExportHTML", {QStringLiteral("text-html")}, "WWW");
    // The web-page export shows the default browser's picture once the
    // desktop has told which it is (asking takes a second or more).
    if (dmMain)
        shell::whenDefaultBrowserKindKnown(this, [this](int kind) {
            static const int kImages[] = {95, 92, 93, 94, 95, 96};
            const QIcon browserIcon = dmMain ? dmMain->il32.icon(kImages[kind >= 1 && kind <= 5 ? kind : 0]) : QIcon();
            if (!browserIcon.isNull())
                bnExportHTML->setIcon(browserIcon);
        });
    bnExportHTML2 = command(this, "bnExportHTML2", {QStringLiteral("text-html")}, "HTM");
    bnPrint = command(this, "bnPrint", {QStringLiteral("document-print")}, "P", QKeySequence(Qt::CTRL | Qt::Key_P));
}

void TfmTree::buildZoomAndKindMenus()
{
    zoomGroup = new QActionGroup(this);
    zoomGroup->setExclusive(true);
    pmScale = new QMenu(this);
    pmScale->setObjectName(QStringLiteral("pmScale"));
    for (int percent : {300, 250, 200, 150, 100, 75, 50, 25, 15}) {
        QAction* a = pmScale->addAction(QStringLiteral("%1 %").arg(percent));
        a->setObjectName(QStringLiteral("bnSc%1").arg(percent));
        a->setCheckable(true);
        a->setData(percent);
        zoomGroup->addAction(a);
        connect(a, &QAction::triggered, this, [this, percent] { bnSc250Click(percent); });
    }
    pmScale->addSeparator();
    bnScManual = pmScale->addAction(QString());
    bnScManual->setObjectName(QStringLiteral("bnScManual"));
    bnScManual->setCheckable(true);
    bnScManual->setData(-1);
    zoomGroup->addAction(bnScManual);
    pmScale->addSeparator();
    bnScPageWidth = pmScale->addAction(QString());
    bnScPageWidth->setObjectName(QStringLiteral("bnScPageWidth"));
    bnScPageWidth->setCheckable(true);
    bnScPageWidth->setData(0);
    zoomGroup->addAction(bnScPageWidth);
    connect(bnScPageWidth, &QAction::triggered, this, [this] { bnSc250Click(0); });
    connect(bnScManual, &QAction::triggered, this, &TfmTree::bnScManualClick);
    connect(pmScale, &QMenu::aboutToShow, this, [this] { zoomBeforeMenu_ = zoomGroup->checkedAction(); });

    kindGroup = new QActionGroup(this);
    for (int kind : {3, 0, 1, 2, 4, 5}) {
        auto* a = new QAction(kindIcon(kind), QString(), this);
        a->setObjectName(QStringLiteral("bnChangeTypeTreeKind%1").arg(kind));
        a->setCheckable(true);
        a->setData(kind);
        kindGroup->addAction(a);
        connect(a, &QAction::triggered, this, [this, kind] { changeKind(kind); });
    }
}

void TfmTree::buildRibbonGroups()
{
    ribbon = new ui::Ribbon(this);
    // The chart's view must not grow or shrink when the tab's groups change width.
    ribbon->reserveScrollBarLine(true);
    ribbon->setObjectName(QStringLiteral("dxRibbon1"));
    ribbon->applicationButton()->hide();
    ribbon->addTab(QStringLiteral("dxRibbon1Tab1"), QString());
    auto* actions = ribbon->addGroup(QStringLiteral("dxRibbon1Tab1"), QStringLiteral("grActions"), QString());
    actions->addAction(bnClose);
    actions->addAction(bnPrint);
    actions->addAction(bnEditMode);
    actions->addAction(bnReset);
    auto* view = ribbon->addGroup(QStringLiteral("dxRibbon1Tab1"), QStringLiteral("grView"), QString());
    auto* scaleAction = command(this, "bnScale", {QStringLiteral("zoom-in")}, "%");
    scaleAction->setMenu(pmScale);
    QToolButton* scaleButton = view->addAction(scaleAction);
    scaleButton->setPopupMode(QToolButton::InstantPopup);
    view->addAction(bnScale100);
    auto* kindMenu = new QMenu(this);
    kindMenu->setObjectName(QStringLiteral("bnChangeTypeTree"));
    for (QAction* a : kindGroup->actions())
        kindMenu->addAction(a);
    auto* kindAction = command(this, "bnChangeTypeTreeButton", {QStringLiteral("view-list-tree")}, "K");
    kindAction->setMenu(kindMenu);
    view->addAction(kindAction)->setPopupMode(QToolButton::InstantPopup);
    view->addAction(bnSetup);
    view->addAction(bnRefresh);
    auto* templGroup = ribbon->addGroup(QStringLiteral("dxRibbon1Tab1"), QStringLiteral("grTemplate"), QString());
    // "Template: <name>" with the user's own name: it must not widen the tab,
    // or the band would take a scroll bar and the chart's view jump.
    templGroup->setCaptionElided(true);
    giTempl = new ui::IconGallery(this);
    giTempl->setObjectName(QStringLiteral("giTempl"));
    giTempl->setRibbonLayout(2);
    templGroup->addWidget(giTempl);
    templGroup->addAction(bnTemplManage);
    auto* exports = ribbon->addGroup(QStringLiteral("dxRibbon1Tab1"), QStringLiteral("grExport"), QString());
    exports->addAction(bnExportImage);
    exports->addAction(bnExportHTML);
    exports->addAction(bnExportHTML2);
    exports->addAction(bnExportVisio);
}

void TfmTree::buildCanvasGroup()
{
    // The canvas size controls, shown in edit mode.
    canvasBox = new QWidget(this);
    canvasBox->setObjectName(QStringLiteral("canvasBox"));
    // Two rows and the button beside them: the group's own caption names the
    // box, and a third row would be taller than the ribbon's band.
    auto* cl = new QGridLayout(canvasBox);
    cl->setContentsMargins(4, 2, 4, 2);
    int row = 0;
    for (const char* name : {"edCanvasWidth", "edCanvasHeight"}) {
        auto* caption = new QLabel(canvasBox);
        caption->setObjectName(QString::fromLatin1(name) + QStringLiteral("Caption"));
        auto* spin = new QSpinBox(canvasBox);
        spin->setObjectName(QString::fromLatin1(name));
        spin->setSingleStep(10);
        spin->setRange(0, 2000000000);
        cl->addWidget(caption, row, 0);
        cl->addWidget(spin, row, 1);
        ++row;
    }
    auto* bnSetSize = new QToolButton(canvasBox);
    bnSetSize->setObjectName(QStringLiteral("bnSetSize"));
    cl->addWidget(bnSetSize, 0, 2, 2, 1);
    connect(bnSetSize, &QToolButton::clicked, this, [this] {
        bnSetSizeClick(canvasBox->findChild<QSpinBox*>(QStringLiteral("edCanvasWidth"))->value(),
                       canvasBox->findChild<QSpinBox*>(QStringLiteral("edCanvasHeight"))->value());
    });
    auto* canvasGroup = ribbon->addGroup(QStringLiteral("dxRibbon1Tab1"), QStringLiteral("grCanvas"), QString());
    canvasGroup->addWidget(canvasBox);
    canvasGroup->hide();
}

void TfmTree::buildHeaderAndTabs()
{
    inner = new QMainWindow(nullptr);
    inner->setObjectName(QStringLiteral("pnMain"));
    inner->setWindowFlags(Qt::Widget);
    auto* centre = new QWidget(inner);
    auto* cv = new QVBoxLayout(centre);
    cv->setContentsMargins(0, 0, 0, 0);
    cv->setSpacing(0);
    gbHeader = new QFrame(centre);
    gbHeader->setObjectName(QStringLiteral("gbHeader"));
    gbHeader->setAutoFillBackground(true);
    QPalette hp = gbHeader->palette();
    hp.setColor(QPalette::Window, QColor(0x3a, 0x6e, 0xa5));
    hp.setColor(QPalette::WindowText, Qt::white);
    gbHeader->setPalette(hp);
    auto* hl = new QHBoxLayout(gbHeader);
    hl->setContentsMargins(12, 6, 6, 6);
    auto* headerTexts = new QVBoxLayout;
    lblHeader1 = new QLabel(gbHeader);
    ui::makePlainLabel(lblHeader1);
    lblHeader1->setObjectName(QStringLiteral("lblHeader1"));
    QFont big = lblHeader1->font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    lblHeader1->setFont(big);
    lblHeader2 = new QLabel(gbHeader);
    ui::makePlainLabel(lblHeader2);
    lblHeader2->setObjectName(QStringLiteral("lblHeader2"));
    headerTexts->addWidget(lblHeader1);
    headerTexts->addWidget(lblHeader2);
    hl->addLayout(headerTexts);
    lblInfoText = new QLabel(gbHeader);
    ui::makePlainLabel(lblInfoText);
    lblInfoText->setObjectName(QStringLiteral("lblInfoText"));
    lblInfoText->setWordWrap(true);
    lblInfoText->hide();
    hl->addWidget(lblInfoText, 1);
    hl->addStretch();
    imgLogoHeader = new QLabel(gbHeader);
    imgLogoHeader->setObjectName(QStringLiteral("imgLogoHeader"));
    hl->addWidget(imgLogoHeader, 0, Qt::AlignVCenter);
    bnHideHeader = new QToolButton(gbHeader);
    bnHideHeader->setObjectName(QStringLiteral("bnHideHeader"));
    bnHideHeader->setIcon(ui::themedIcon({QStringLiteral("window-close")}, ui::badgeIcon(QStringLiteral("X"), Qt::gray)));
    bnHideHeader->setAutoRaise(true);
    hl->addWidget(bnHideHeader, 0, Qt::AlignTop);
    connect(bnHideHeader, &QToolButton::clicked, this, &TfmTree::bnHideHeaderClick);
    cv->addWidget(gbHeader);
    tcTree = new QTabWidget(centre);
    tcTree->setObjectName(QStringLiteral("tcTree"));
    tcTree->setTabsClosable(true);
    tcTree->setDocumentMode(true);
    cv->addWidget(tcTree, 1);
    inner->setCentralWidget(centre);
}

void TfmTree::buildDockPanels()
{
    dpNodes = new QDockWidget(inner);
    dpNodes->setObjectName(QStringLiteral("dpNodes"));
    pcNodes = new QStackedWidget(dpNodes);
    pcNodes->setObjectName(QStringLiteral("pcNodes"));
    const auto nodeGrid = [this](const QString& name) {
        auto* grid = new QTreeWidget(pcNodes);
        grid->setObjectName(name);
        grid->setColumnCount(3);
        grid->setRootIsDecorated(true);
        grid->setAlternatingRowColors(true);
        grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        // Only X and Y are edited, each by a spin editor.
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        grid->header()->setStretchLastSection(true);
        pcNodes->addWidget(grid);
        return grid;
    };
    grdNodes = nodeGrid(QStringLiteral("grdNodes"));
    grdNodesT5 = nodeGrid(QStringLiteral("grdNodesT5"));
    dpNodes->setWidget(pcNodes);
    inner->addDockWidget(Qt::RightDockWidgetArea, dpNodes);
    dpTrees = new QDockWidget(inner);
    dpTrees->setObjectName(QStringLiteral("dpTrees"));
    grdTrees = new QTableWidget(dpTrees);
    grdTrees->setObjectName(QStringLiteral("grdTrees"));
    grdTrees->setColumnCount(2);
    grdTrees->verticalHeader()->hide();
    grdTrees->horizontalHeader()->setStretchLastSection(true);
    dpTrees->setWidget(grdTrees);
    inner->addDockWidget(Qt::RightDockWidgetArea, dpTrees);
    inner->tabifyDockWidget(dpNodes, dpTrees);
    dpNodes->raise();
    dpNodes->hide();
    dpTrees->hide();
}

void TfmTree::buildStatusBar()
{
    QStatusBar* bar = inner->statusBar();
    statusPanel0 = new QLabel(bar);
    ui::makePlainLabel(statusPanel0);
    statusPanel0->setObjectName(QStringLiteral("statusPanel0"));
    statusPanel1 = new QLabel(bar);
    ui::makePlainLabel(statusPanel1);
    statusPanel1->setObjectName(QStringLiteral("statusPanel1"));
    statusPanel2 = new QLabel(bar);
    ui::makePlainLabel(statusPanel2);
    statusPanel2->setObjectName(QStringLiteral("statusPanel2"));
    // Panels framed apart, so that a count and the canvas size never read as one number.
    for (QLabel* panel : {statusPanel0, statusPanel1, statusPanel2}) {
        panel->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        panel->setContentsMargins(4, 0, 4, 0);
        bar->addWidget(panel);
    }
    statusPanel1->hide();
    pbMain = new QProgressBar(bar);
    pbMain->setObjectName(QStringLiteral("pbMain"));
    pbMain->setFixedWidth(200);
    pbMain->setTextVisible(false);
    bar->addWidget(pbMain);
    pbMain->hide();
    bnScaleStatus = new QToolButton(bar);
    bnScaleStatus->setObjectName(QStringLiteral("bnScaleStatus"));
    bnScaleStatus->setMenu(pmScale);
    bnScaleStatus->setPopupMode(QToolButton::InstantPopup);
    bnScaleStatus->setAutoRaise(true);
    tbScale = new QSlider(Qt::Horizontal, bar);
    tbScale->setObjectName(QStringLiteral("tbScale"));
    tbScale->setRange(10, 500);
    tbScale->setSingleStep(10);
    tbScale->setPageStep(10);
    tbScale->setTickInterval(100);
    tbScale->setTickPosition(QSlider::TicksBelow);
    tbScale->setFixedWidth(200);
    bar->addPermanentWidget(bnScaleStatus);
    bar->addPermanentWidget(tbScale);
    connect(tbScale, &QSlider::valueChanged, this, [this](int v) {
        // Positions snap to the track bar's step.
        const int snapped = (v + 5) / 10 * 10;
        if (snapped != v) {
            QSignalBlocker block(tbScale);
            tbScale->setValue(snapped);
        }
        tbScaleChange(snapped);
    });
}

void TfmTree::buildPopupMenus()
{
    pmPerson = new QMenu(this);
    pmPerson->setObjectName(QStringLiteral("pmPerson"));
    pmPerson->addAction(bnViewPerson);
    QMenu* bnTreePers = pmPerson->addMenu(QString());
    bnTreePers->setObjectName(QStringLiteral("bnTreePers"));
    treeButtons.assign(6, nullptr);
    const std::pair<const char*, int> trees[] = {{"bnTree1", 3}, {"bnTree2", 0}, {"bnTree3", 1},
                                                 {"bnTree6", 2}, {"bnTree4", 4}, {"bnTree5", 5}};
    for (const auto& [name, kind] : trees) {
        QAction* a = bnTreePers->addAction(kindIcon(kind), QString());
        a->setObjectName(QString::fromLatin1(name));
        a->setData(kind);
        treeButtons[kind] = a;
        connect(a, &QAction::triggered, this, [this, kind = kind] { bnTree1Click(kind); });
    }
    pmTree = new QMenu(this);
    pmTree->setObjectName(QStringLiteral("pmTree"));
    pmTree->addAction(bnScale100);
    pmTree->addAction(bnRefresh);
    pmTree->addAction(bnSetup);
}

void TfmTree::placeRibbonAndView()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ribbon);
    ribbon->setMinimumHeight(ribbon->sizeHint().height() + 24);
    layout->addWidget(inner, 1);
}

void TfmTree::connectCommands()
{
    connect(bnClose, &QAction::triggered, this, &QDialog::close);
    connect(bnRefresh, &QAction::triggered, this, &TfmTree::bnRefreshClick);
    connect(bnViewPerson, &QAction::triggered, this, &TfmTree::bnViewPersonClick);
    connect(bnScale100, &QAction::triggered, this, [this] {
        for (QAction* a : zoomGroup->actions())
            if (a->data().toInt() == 100)
                a->setChecked(true);
        ApplyScale(100);
    });
    connect(bnSetup, &QAction::triggered, this, &TfmTree::bnSetupClick);
    connect(bnTemplManage, &QAction::triggered, this, &TfmTree::bnTemplManageClick);
    connect(bnEditMode, &QAction::triggered, this, [this](bool down) { bnEditModeClick(down); });
    connect(bnReset, &QAction::triggered, this, &TfmTree::bnResetClick);
    connect(bnExportImage, &QAction::triggered, this, &TfmTree::bnExportImageClick);
    connect(bnExportVisio, &QAction::triggered, this, &TfmTree::bnExportVisioClick);
    connect(bnExportHTML, &QAction::triggered, this, [this] { bnExportHTMLClick(true); });
    connect(bnExportHTML2, &QAction::triggered, this, [this] { bnExportHTMLClick(false); });
    connect(bnPrint, &QAction::triggered, this, &TfmTree::bnPrintClick);
    connect(giTempl, &ui::IconGallery::itemClicked, this, &TfmTree::giTemplClick);
    connect(tcTree, &QTabWidget::currentChanged, this, [this](int index) {
        if (!buildingTab_)
            tcTreeChange(index);
    });
    connect(tcTree, &QTabWidget::tabCloseRequested, this, [this](int index) { tcTreeCanClose(index); });
    connect(grdTrees, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        ChartTab* t = current();
        if (!t || !t->pedigree || item->column() != 0)
            return;
        auto& rows = t->pedigree->tables().dxTree;
        if (item->row() < 0 || item->row() >= static_cast<int>(rows.size()))
            return;
        rows[item->row()].SHOW_PARENT = item->checkState() == Qt::Checked;
        guarded([&] {
            ui::WaitScope wait;
            t->pedigree->BuildPedigree(t->data.TemplID, t->data.PersID, true);
            renderTab(*t);
        });
    });
    const auto editable = [](QTreeWidgetItem* item, int column) { return item && item->parent() && column <= 1; };
    for (QTreeWidget* grid : {grdNodes, grdNodesT5}) {
        connect(grid, &QTreeWidget::itemDoubleClicked, this, [grid, editable](QTreeWidgetItem* item, int column) {
            if (editable(item, column))
                grid->editItem(item, column);
        });
        connect(grid, &QTreeWidget::itemChanged, this, [this, grid, editable](QTreeWidgetItem* item, int column) {
            if (!editable(item, column))
                return;
            const int id = item->data(0, Qt::UserRole).toInt();
            if (grid == grdNodesT5)
                setNodePlace(id, item->data(0, Qt::EditRole).toInt(), item->data(1, Qt::EditRole).toInt());
            else
                setCardPlace(id, item->data(0, Qt::EditRole).toInt(), item->data(1, Qt::EditRole).toInt());
        });
    }
}

void TfmTree::LocalizeCaptions()
{
    const auto set = [](QAction* a, LocRes caption) { a->setText(GetUIString(caption)); };
    showWindowTitle();
    set(bnClose, LocRes::sClose);
    bnClose->setToolTip(GetUIString(LocRes::sCloseHintPV));
    ribbon->setTabCaption(QStringLiteral("dxRibbon1Tab1"), GetUIString(LocRes::sChart));
    for (QAction* a : kindGroup->actions())
        a->setText(kindName(a->data().toInt()));
    for (int kind = 0; kind < 6; ++kind)
        treeButtons[kind]->setText(kindName(kind));
    set(bnPrint, LocRes::sPrint);
    set(bnEditMode, LocRes::sConstructor);
    bnEditMode->setToolTip(GetUIString(LocRes::sConstructorHint));
    set(bnReset, LocRes::sResetLayout);
    findChild<QAction*>(QStringLiteral("bnScale"))->setText(GetUIString(LocRes::sScale));
    if (ChartTab* t = current())
        showZoom(t->data.Scale);
    findChild<QAction*>(QStringLiteral("bnChangeTypeTreeButton"))->setText(GetUIString(LocRes::sChangeTypeTree));
    bnScPageWidth->setText(GetUIString(LocRes::sByWidthSheet));
    bnScale100->setText(QStringLiteral("100 %"));
    set(bnSetup, LocRes::sSetup);
    set(bnExportImage, LocRes::sImage);
    bnExportImage->setToolTip(GetUIString(LocRes::stTreeExportImage) + QStringLiteral(" (JPEG, PNG, BMP, SVG)"));
    set(bnExportVisio, LocRes::sExportVisio);
    // The two kinds of web page the export writes, as its save dialog names them.
    const QStringList pageKinds = GetUIString(LocRes::sFileHTMLFilter).split(QLatin1Char('|'));
    bnExportHTML->setText(pageKinds.value(0, QStringLiteral("HTML")));
    bnExportHTML->setToolTip(GetUIString(LocRes::stTreeExportHTML));
    bnExportHTML2->setText(pageKinds.value(2, QStringLiteral("HTML")));
    bnExportHTML2->setToolTip(GetUIString(LocRes::stTreeExportHTMLH));
    set(bnRefresh, LocRes::sRefresh);
    bnTemplManage->setText(GetUIString(LocRes::sTemplateManage) + QStringLiteral("..."));
    bnScManual->setText(GetUIString(LocRes::sArbitrary) + QStringLiteral("..."));
    ribbon->group(QStringLiteral("grActions"))->setCaption(GetUIString(LocRes::sActions));
    ribbon->group(QStringLiteral("grView"))->setCaption(GetUIString(LocRes::sView));
    if (ChartTab* t = current())
        showTemplateCaption(*t);
    else
        ribbon->group(QStringLiteral("grTemplate"))->setCaption(GetUIString(LocRes::sChartTemplate));
    ribbon->group(QStringLiteral("grExport"))->setCaption(GetUIString(LocRes::sExport));
    ribbon->group(QStringLiteral("grCanvas"))->setCaption(GetUIString(LocRes::sCanvasSize));
    set(bnViewPerson, LocRes::sViewPerson);
    pmPerson->findChild<QMenu*>(QStringLiteral("bnTreePers"))->setTitle(GetUIString(LocRes::sBuildGraph));
    dpNodes->setWindowTitle(GetUIString(LocRes::sTreeNodes));
    for (QTreeWidget* grid : {grdNodes, grdNodesT5})
        grid->setHeaderLabels({QStringLiteral("X"), QStringLiteral("Y"), GetUIString(LocRes::sPersonName)});
    dpTrees->setWindowTitle(GetUIString(LocRes::sTreeBranch));
    grdTrees->setHorizontalHeaderLabels({GetUIString(LocRes::sShowAncestors), GetUIString(LocRes::sPersonName)});
    canvasBox->findChild<QLabel*>(QStringLiteral("edCanvasWidthCaption"))->setText(GetUIString(LocRes::sWidth));
    canvasBox->findChild<QLabel*>(QStringLiteral("edCanvasHeightCaption"))->setText(GetUIString(LocRes::sHeight));
    canvasBox->findChild<QToolButton*>(QStringLiteral("bnSetSize"))->setText(GetUIString(LocRes::sSet));
    statusPanel1->setText(GetUIString(LocRes::sWasMove));
}

} // namespace kl::charts
