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

namespace {

std::function<ChartPage*(QWidget*)>& pageFactory()
{
    static std::function<ChartPage*(QWidget*)> factory;
    return factory;
}

constexpr int kHelpContext = 1034;

QAction* command(QWidget* owner, const char* name, const QStringList& icons, const char* mark,
                 const QKeySequence& key = {})
{
    QAction* a = chartCommand(owner, name, icons, mark);
    if (!key.isEmpty())
        a->setShortcut(key);
    return a;
}

QString kindName(int kind)
{
    static const LocRes keys[] = {LocRes::sGraph0, LocRes::sGraph1, LocRes::sGraph2,
                                  LocRes::sGraph3, LocRes::sPieChat, LocRes::sBaterfly};
    return kind >= 0 && kind <= 5 ? GetUIString(keys[kind]) : QString();
}

QIcon kindIcon(int kind)
{
    static const char* marks[] = {"A", "A+", "R", "T", "F", "B"};
    static const QColor colours[] = {QColor(0x2e, 0x7d, 0x32), QColor(0x2e, 0x7d, 0x32), QColor(0x6a, 0x1b, 0x9a),
                                     QColor(0x15, 0x65, 0xc0), QColor(0xe6, 0x51, 0x00), QColor(0xad, 0x14, 0x57)};
    const int k = kind >= 0 && kind <= 5 ? kind : 3;
    return ui::badgeIcon(QString::fromLatin1(marks[k]), colours[k]);
}

db::Connection* project() { return dmMain && dmMain->ADOConnection.isOpen() ? &dmMain->ADOConnection : nullptr; }
db::Connection* master() { return dmMain && dmMain->ADOConnectionM.isOpen() ? &dmMain->ADOConnectionM : nullptr; }

bool russianUi()
{
    const QString lang = GetLangCode();
    return lang == QLatin1String("RU") || lang == QLatin1String("UA");
}

// Runs a command; an error shows the error report and ends the command.
template<class F>
void guarded(F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        ShowTrace(e);
    }
}

} // namespace

bool chartKindAvailable(int kind) { return kind >= 0 && kind <= 5; }

bool cardChartKind(int kind) { return kind >= 0 && kind <= 3; }

bool ChartTab::built() const
{
    switch (data.TreeType) {
    case 4: return fan != nullptr;
    case 5: return butterfly != nullptr;
    default: return pedigree != nullptr;
    }
}

int ChartTab::titleHeight() const
{
    switch (data.TreeType) {
    case 4: return fan ? fan->TitleHeight : 0;
    case 5: return butterfly ? butterfly->TitleHeight : 0;
    default: return pedigree ? pedigree->TitleHeight : 0;
    }
}

void TfmTree::setPageFactory(std::function<ChartPage*(QWidget*)> factory) { pageFactory() = std::move(factory); }

TfmTree::TfmTree(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fmTree"));
    buildUi();
    LocalizeCaptions();
}

TfmTree::~TfmTree()
{
    // Pages go with their widgets; answers arriving later find no window.
    tabs_.clear();
}

ChartPage* TfmTree::newPage()
{
    ChartPage* page = pageFactory() ? pageFactory()(tcTree) : makeBrowserChartPage(tcTree);
    page->setParent(this);
    QPointer<TfmTree> self(this);
    page->setNavigationRule([self](const QUrl& url) {
        const PageLink link = classifyPageLink(url);
        if (link.action == PageLink::Person && self) {
            const QPoint at = QCursor::pos();
            // Leave the navigation first; the menu opens from the event loop.
            QTimer::singleShot(0, self, [self, id = link.persId, at] {
                if (self)
                    self->onPersonLink(id, at);
            });
        }
        return link.action == PageLink::Proceed;
    });
    connect(page, &ChartPage::loaded, this, [this, page] {
        if (ChartTab* t = tabOfPage(page))
            onPageLoaded(t);
    });
    connect(page, &ChartPage::menuRequested, this, [this](const QPoint& at) { pmTree->popup(at); });
    return page;
}

void TfmTree::buildUi()
{
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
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
    QIcon browserIcon;
    if (dmMain) {
        static const int kImages[] = {95, 92, 93, 94, 95, 96};
        const int kind = shell::GetDefaultBrowserKind();
        browserIcon = dmMain->il32.icon(kImages[kind >= 1 && kind <= 5 ? kind : 0]);
    }
    bnExportHTML = command(this, "bnExportHTML", {QStringLiteral("text-html")}, "WWW");
    if (!browserIcon.isNull())
        bnExportHTML->setIcon(browserIcon);
    bnExportHTML2 = command(this, "bnExportHTML2", {QStringLiteral("text-html")}, "HTM");
    bnPrint = command(this, "bnPrint", {QStringLiteral("document-print")}, "P", QKeySequence(Qt::CTRL | Qt::Key_P));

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

    ribbon = new ui::Ribbon(this);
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

    // The canvas size controls, shown in edit mode.
    canvasBox = new QWidget(this);
    canvasBox->setObjectName(QStringLiteral("canvasBox"));
    auto* cl = new QVBoxLayout(canvasBox);
    cl->setContentsMargins(4, 2, 4, 2);
    auto* lblCanvasSize = new QLabel(canvasBox);
    lblCanvasSize->setObjectName(QStringLiteral("lblCanvasSize"));
    cl->addWidget(lblCanvasSize);
    for (const char* name : {"edCanvasWidth", "edCanvasHeight"}) {
        auto* row = new QHBoxLayout;
        auto* caption = new QLabel(canvasBox);
        caption->setObjectName(QString::fromLatin1(name) + QStringLiteral("Caption"));
        auto* spin = new QSpinBox(canvasBox);
        spin->setObjectName(QString::fromLatin1(name));
        spin->setSingleStep(10);
        spin->setRange(0, 2000000000);
        row->addWidget(caption);
        row->addWidget(spin, 1);
        cl->addLayout(row);
    }
    auto* bnSetSize = new QToolButton(canvasBox);
    bnSetSize->setObjectName(QStringLiteral("bnSetSize"));
    cl->addWidget(bnSetSize);
    connect(bnSetSize, &QToolButton::clicked, this, [this] {
        bnSetSizeClick(canvasBox->findChild<QSpinBox*>(QStringLiteral("edCanvasWidth"))->value(),
                       canvasBox->findChild<QSpinBox*>(QStringLiteral("edCanvasHeight"))->value());
    });
    auto* canvasGroup = ribbon->addGroup(QStringLiteral("dxRibbon1Tab1"), QStringLiteral("grCanvas"), QString());
    canvasGroup->addWidget(canvasBox);
    canvasGroup->hide();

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

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ribbon);
    ribbon->setMinimumHeight(ribbon->sizeHint().height() + 24);
    layout->addWidget(inner, 1);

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
    applyMainFont(this);
    resize(1600, 1000);
}

void TfmTree::LocalizeCaptions()
{
    const auto set = [](QAction* a, LocRes caption) { a->setText(GetUIString(caption)); };
    setWindowTitle(GetUIString(LocRes::sViewTree));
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
    canvasBox->findChild<QLabel*>(QStringLiteral("lblCanvasSize"))->setText(GetUIString(LocRes::sCanvasSize));
    canvasBox->findChild<QLabel*>(QStringLiteral("edCanvasWidthCaption"))->setText(GetUIString(LocRes::sWidth));
    canvasBox->findChild<QLabel*>(QStringLiteral("edCanvasHeightCaption"))->setText(GetUIString(LocRes::sHeight));
    canvasBox->findChild<QToolButton*>(QStringLiteral("bnSetSize"))->setText(GetUIString(LocRes::sSet));
    statusPanel1->setText(GetUIString(LocRes::sWasMove));
}

bool TfmTree::start(int persId, int kind)
{
    const MainState& ms = mainState();
    gbHeader->setVisible(ms.ShowHeaderTree);
    showHeaderPicture(ms.HeaderImageTree);
    settings = readChartSettings(master(), kind);
    FillTemplateGallery(settings.options.TemplID, kind);
    return NewChartTab(kind, persId, settings.options);
}

void TfmTree::FillTemplateGallery(int templId, int kind)
{
    giTempl->beginUpdate();
    giTempl->clearGroups();
    db::Connection* m = master();
    if (m) {
        const bool ru = russianUi();
        const bool fan = kind == 4;
        if (fan && !m->tableExists(QStringLiteral("TEMPL_C"))) {
            giTempl->endUpdate();
            return;
        }
        const QString table = fan ? QStringLiteral("TEMPL_C") : QStringLiteral("TEMPL");
        db::Statement cats(*m, QStringLiteral("SELECT DISTINCT %1 AS CAT_NAME, C.SORT_NO FROM %2 AS T INNER JOIN CATEGORY "
                                              "AS C ON T.CAT_ID = C.CAT_ID ORDER BY C.SORT_NO")
                                   .arg(ru ? QStringLiteral("C.CAT_NAME") : QStringLiteral("C.CAT_NAME_EN"), table));
        QStringList headers;
        while (cats.step()) {
            headers << cats.text(0);
            giTempl->addGroup(cats.text(0));
        }
        const bool hasImage = m->columnExists(table, QStringLiteral("TEMPL_IMAGE"));
        // Fan templates have no order of their own: they keep the order they were made in.
        const bool hasOrder = m->columnExists(table, QStringLiteral("SORT_NO"));
        db::Statement rows(*m, QStringLiteral("SELECT T.TEMPL_ID, %1, %2, %3 FROM %4 AS T INNER JOIN CATEGORY AS C ON "
                                              "T.CAT_ID = C.CAT_ID ORDER BY C.SORT_NO, %5")
                                   .arg(ru ? QStringLiteral("T.TEMPL_NAME") : QStringLiteral("T.TEMPL_NAME_EN"),
                                        ru ? QStringLiteral("C.CAT_NAME") : QStringLiteral("C.CAT_NAME_EN"),
                                        hasImage ? QStringLiteral("T.TEMPL_IMAGE") : QStringLiteral("NULL"), table,
                                        hasOrder ? QStringLiteral("T.SORT_NO") : QStringLiteral("T.TEMPL_ID")));
        int group = static_cast<int>(headers.size()) - 1;
        while (rows.step()) {
            // The last group of the row's category; else the previous row's.
            const int match = static_cast<int>(headers.lastIndexOf(rows.text(2)));
            if (match >= 0)
                group = match;
            if (group < 0)
                continue;
            ui::IconGallery::Item item;
            item.tag = static_cast<int>(rows.int64(0));
            item.caption = rows.text(1);
            item.encoded = rows.value(3).toByteArray();
            item.icon = ui::badgeIcon(QStringLiteral("T"), QColor(0x3a, 0x6e, 0xa5), {QSize(60, 40)});
            giTempl->addItem(group, item);
        }
    }
    giTempl->endUpdate();
    // Only a finished gallery can select: its rows are laid out at the end of the update.
    giTempl->checkTag(templId);
}

ChartTab* TfmTree::current() const
{
    const int i = tcTree->currentIndex();
    return tab(i);
}

int TfmTree::tabCount() const { return tcTree->count(); }

ChartTab* TfmTree::tab(int index) const
{
    if (index < 0 || index >= tcTree->count())
        return nullptr;
    QWidget* w = tcTree->widget(index);
    for (const auto& t : tabs_)
        if (t->page && t->page->widget() == w)
            return t.get();
    return nullptr;
}

ChartTab* TfmTree::tabOfPage(ChartPage* page) const
{
    for (const auto& t : tabs_)
        if (t->page == page)
            return t.get();
    return nullptr;
}

bool TfmTree::buildTab(ChartTab& t, bool withData)
{
    TTabData& d = t.data;
    t.ctx.project = project();
    t.ctx.master = master();
    t.ctx.tab = &d;
    t.ctx.dates = mainState().fDateCache.get();
    t.ctx.language = t.ctx.master ? GetProjectLangCode(*t.ctx.master) : QStringLiteral("EN");
    t.ctx.LineStyle = settings.LineStyle;
    t.ctx.VShift = settings.VShift;
    t.ctx.Radius = settings.Radius;
    if (!chartKindAvailable(d.TreeType) || !t.ctx.project)
        return false;
    const QString bgrFolder = QDir(dataDir()).filePath(QStringLiteral("BGR"));
    if (d.TreeType == 4) {
        // The fan draws with a fan template (TEMPL_C), which also holds its background.
        if (t.ctx.master) {
            try {
                t.ctx.templ = TemplateRow::loadFan(*t.ctx.master, d.TemplID);
            } catch (const Error&) {
                d.TemplID = 1;
                t.ctx.templ = TemplateRow::loadFan(*t.ctx.master, d.TemplID);
            }
        }
        if (!t.fan || withData) {
            t.fan = std::make_unique<FanChart>(t.ctx);
            t.fan->BuildFanChart();
        }
        t.fan->TitleLines = t.ctx.templ.titleLines();
        LoadBackground(d, t.ctx.templ, *t.ctx.project, bgrFolder,
                       GetTitleHeight(false, t.ctx.templ.SHOW_TITLE, t.ctx.templ.TITLE_FONT_SIZE,
                                      static_cast<int>(t.fan->TitleLines.size())));
        return true;
    }
    if (t.ctx.master) {
        try {
            t.ctx.templ = TemplateRow::load(*t.ctx.master, d.TemplID);
        } catch (const Error&) {
            // A template that went away: the built-in one.
            d.TemplID = 76;
            t.ctx.templ = TemplateRow::load(*t.ctx.master, d.TemplID);
        }
        t.ctx.cardFields = loadCardFields(*t.ctx.master);
    }
    if (d.TreeType == 5) {
        if (!t.butterfly || withData) {
            // A new butterfly shows every partner in the stored order; a
            // rebuild keeps the partner the user chose in the settings.
            if (!t.butterfly) {
                d.PartnerMode = 2;
                d.PartnerID = -1;
            }
            t.butterfly = std::make_unique<ButterflyChart>(t.ctx);
            t.butterfly->BuildButterfly();
        }
        t.butterfly->LayoutTreeT5();
        LoadBackground(d, t.ctx.templ, *t.ctx.project, bgrFolder,
                       GetTitleHeight(false, t.ctx.templ.SHOW_TITLE, t.ctx.templ.TITLE_FONT_SIZE,
                                      static_cast<int>(t.butterfly->TitleLines.size())));
        return true;
    }
    if (!t.pedigree || withData)
        t.pedigree = std::make_unique<PedigreeChart>(t.ctx);
    if (withData)
        t.pedigree->LoadBranches();
    t.pedigree->BuildPedigree(d.TemplID, d.PersID, withData);
    LoadBackground(d, t.ctx.templ, *t.ctx.project, bgrFolder, t.pedigree->TitleHeight);
    return true;
}

void TfmTree::writeTabPage(ChartTab& t, bool snapshots)
{
    const TTabData& d = t.data;
    switch (d.TreeType) {
    case 4:
        // Saved as drawn: the page leaves out an outermost ring without persons.
        t.fan->RenderFanChart(d.TemplID);
        if (snapshots)
            saveFanSnapshot(t.fan->dxMemData, d.Folder);
        break;
    case 5:
        // A page adds its title to the canvas: every page starts from a fresh layout.
        t.butterfly->LayoutTreeT5();
        t.layoutCanvas = QSize(d.CanvasWidth, d.CanvasHeight);
        t.butterfly->RenderButterfly(d.TemplID);
        if (snapshots)
            saveButterflySnapshots(*t.butterfly, t.ctx.cardFields, d.Folder);
        break;
    default:
        if (snapshots)
            saveSnapshots(t.pedigree->tables(), t.ctx.cardFields, d.Folder);
        t.pedigree->RenderPedigree(d.TemplID);
        break;
    }
}

void TfmTree::renderTab(ChartTab& t)
{
    writeTabPage(t, false);
    ++t.loadSerial;
    t.page->loadFile(QDir(t.data.Folder).filePath(QStringLiteral("output_1.html")));
}

bool TfmTree::NewChartTab(int kind, int persId, const TChartOptions& options)
{
    ++TabCounter;
    auto t = std::make_unique<ChartTab>();
    TTabData& d = t->data;
    try {
        d.Folder = chartTabFolder(TabCounter);
    } catch (const Error& e) {
        ui::messageBox(e.message(), GetUIString(LocRes::sError), static_cast<int>(ui::Button::Ok), ui::Icon::Error,
                       ui::Button::None, this);
        return false;
    }
    {
        QSignalBlocker block(bnEditMode);
        bnEditMode->setChecked(false);
    }
    d.TreeType = kind;
    d.TemplID = options.TemplID;
    d.PersID = persId;
    d.Scale = options.Scale;
    d.SizeLineIndex = -1;
    d.applyOptions(options);
    ui::WaitScope wait;
    if (db::Connection* p = project()) {
        db::Statement who(*p, QStringLiteral("SELECT DISPLAY_NAME, SEX FROM PERS WHERE PERS_ID = ?"));
        who.bind(1, persId);
        if (who.step()) {
            d.DisplayName = who.text(0);
            d.Sex = who.text(1);
        }
        const DragSessionRow s = findDragSession(*p, persId, kind);
        d.SessionID = s.id;
        d.SessionCanvasW = s.canvasW;
        d.SessionCanvasH = s.canvasH;
    }
    if (db::Connection* m = master(); m && mainState().fProjectID > 0) {
        const QVariant file = m->scalar(QStringLiteral("SELECT FILE_NAME FROM PROJ WHERE PROJ_ID = ?"),
                                        {{{}, mainState().fProjectID}});
        d.ProjectFile = file.isValid() && !file.isNull() ? file.toString() : QStringLiteral("-");
    }
    t->page = newPage();
    ChartTab& tab = *t;
    tabs_.push_back(std::move(t));
    setZoomControls(d.Scale);
    bool built = false;
    try {
        built = buildTab(tab, true);
        if (built)
            writeTabPage(tab, true);
    } catch (...) {
        tabs_.pop_back();
        throw;
    }
    buildingTab_ = true;
    const int index = tcTree->addTab(tab.page->widget(), kindIcon(kind),
                                     d.DisplayName + QStringLiteral(" - ") + kindName(kind));
    tcTree->setTabToolTip(index, ui::plainToolTip(d.DisplayName));
    // The tab's own selection loads no snapshots: the tables are fresh.
    tcTree->setCurrentIndex(index);
    tcTreeChange(index);
    buildingTab_ = false;
    updateStatus(tab);
    return true;
}

void TfmTree::updateStatus(ChartTab& t)
{
    if (t.butterfly && t.data.TreeType == 5) {
        statusPanel0->setText(QStringLiteral("%1: %2")
                                  .arg(GetUIString(LocRes::sNumberPers))
                                  .arg(t.butterfly->dxNodesT5.size() + t.butterfly->dxChildsT5.size()));
    } else if (t.pedigree && cardChartKind(t.data.TreeType)) {
        statusPanel0->setText(QStringLiteral("%1: %2, %3: %4, %5")
                                  .arg(GetUIString(LocRes::sNumberPers))
                                  .arg(t.pedigree->tables().dxPers.size())
                                  .arg(GetUIString(LocRes::sFactNFam))
                                  .arg(t.pedigree->tables().dxFam.size())
                                  .arg(formatText(GetUIString(LocRes::sStatGenerats), {QString::number(t.pedigree->LevelCount)})));
    } else {
        statusPanel0->clear();
    }
    statusPanel1->setVisible(t.data.SessionID > 0);
}

void TfmTree::tcTreeChange(int index)
{
    ChartTab* t = tab(index);
    if (!t)
        return;
    if (chainRunning_)
        return;
    const int kind = t->data.TreeType;
    const bool acrossFan = lastKind_ >= 0 && ((lastKind_ == 4) != (kind == 4));
    lastKind_ = kind;
    for (QAction* a : kindGroup->actions())
        if (a->data().toInt() == kind) {
            QSignalBlocker block(a);
            a->setChecked(true);
        }
    t->pageLoaded = false;
    if (t->built() && !buildingTab_ && QFileInfo::exists(QDir(t->data.Folder).filePath(QStringLiteral("data1.bin")))) {
        try {
            if (kind == 5)
                loadButterflySnapshots(*t->butterfly, t->data.Folder, t->data.PersID);
            else if (kind == 4)
                loadFanSnapshot(t->fan->dxMemData, t->data.Folder);
            else
                loadSnapshots(t->pedigree->tables(), t->ctx.cardFields, t->data.Folder);
        } catch (const Error&) {
            // A damaged snapshot: the tab is built again from the project.
            guarded([&] {
                if (buildTab(*t, true))
                    writeTabPage(*t, true);
            });
        }
    }
    ++t->loadSerial;
    t->page->loadFile(QDir(t->data.Folder).filePath(QStringLiteral("output_1.html")));
    {
        QSignalBlocker block(bnEditMode);
        bnEditMode->setChecked(false);
    }
    lblInfoText->hide();
    ribbon->group(QStringLiteral("grCanvas"))->hide();
    lblHeader2->setText(t->data.DisplayName);
    lblHeader1->setText(kindName(kind));
    showHeaderLogo(kind);
    const bool pedigree = cardChartKind(kind);
    bnEditMode->setEnabled(pedigree);
    bnReset->setEnabled(pedigree);
    if (pedigree || kind == 5) {
        fillNodeGrids();
        if (!pedigree)
            dpTrees->hide();
    } else {
        dpNodes->hide();
        dpTrees->hide();
    }
    if (acrossFan) {
        FillTemplateGallery(t->data.TemplID, kind);
    } else {
        giTempl->checkTag(t->data.TemplID);
    }
    setZoomControls(t->data.Scale);
    updateStatus(*t);
}

bool TfmTree::tcTreeCanClose(int index)
{
    if (tcTree->count() <= 1 || chainRunning_)
        return false;
    ChartTab* t = tab(index);
    QWidget* w = tcTree->widget(index);
    tcTree->removeTab(index);
    if (t) {
        for (auto it = tabs_.begin(); it != tabs_.end(); ++it)
            if (it->get() == t) {
                // The folder stays until the window closes.
                tabs_.erase(it);
                break;
            }
    }
    w->deleteLater();
    return true;
}

namespace {

// One card of a node grid: its id, its place and its name.
struct NodeGridRow {
    int id;
    QVariant x, y;
    QString name;
};

// A place as the grid's spin editor holds it.
int toSpinValue(qint64 v)
{
    return static_cast<int>(std::clamp<qint64>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// One group row per level, its cards in table order under it.
void fillNodeGrid(QTreeWidget* grid, const std::map<int, std::vector<NodeGridRow>>& levels)
{
    grid->clear();
    const QString level = GetUIString(LocRes::sLevel);
    for (const auto& [no, cards] : levels) {
        auto* group = new QTreeWidgetItem(grid);
        group->setText(0, QStringLiteral("%1: %2 (%3)").arg(level).arg(no).arg(cards.size()));
        group->setFlags(Qt::ItemIsEnabled);
        grid->setFirstColumnSpanned(grid->indexOfTopLevelItem(group), QModelIndex(), true);
        for (const NodeGridRow& n : cards) {
            auto* row = new QTreeWidgetItem(group);
            row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
            row->setData(0, Qt::UserRole, n.id);
            row->setData(0, Qt::EditRole, n.x);
            row->setData(1, Qt::EditRole, n.y);
            row->setText(2, n.name);
            row->setToolTip(2, ui::plainToolTip(n.name));
        }
    }
    grid->expandAll();
    for (int c = 0; c < 2; ++c)
        grid->resizeColumnToContents(c);
}

} // namespace

void TfmTree::fillNodeGrids()
{
    ChartTab* t = current();
    QSignalBlocker b1(grdNodes), b2(grdTrees), b3(grdNodesT5);
    grdNodes->clear();
    grdNodesT5->clear();
    grdTrees->setRowCount(0);
    if (t && t->data.TreeType == 5 && t->butterfly) {
        std::map<int, std::vector<NodeGridRow>> levels;
        for (const ButterflyRow& n : t->butterfly->dxNodesT5)
            levels[n.LEVEL_NO].push_back({n.NODE_ID, toSpinValue(n.X), toSpinValue(n.Y), n.person.PERSON_NAME});
        fillNodeGrid(grdNodesT5, levels);
        pcNodes->setCurrentWidget(grdNodesT5);
        return;
    }
    pcNodes->setCurrentWidget(grdNodes);
    if (!t || !t->pedigree)
        return;
    const NodeTables& nodes = t->pedigree->tables();
    std::map<int, std::vector<NodeGridRow>> levels;
    for (const PersNode& n : nodes.dxPers)
        levels[n.LEVEL].push_back({n.PERS_ID, n.X2, n.Y2, n.PERSON_NAME});
    fillNodeGrid(grdNodes, levels);
    grdTrees->setRowCount(static_cast<int>(nodes.dxTree.size()));
    for (int i = 0; i < static_cast<int>(nodes.dxTree.size()); ++i) {
        const TreeRow& r = nodes.dxTree[i];
        auto* check = new QTableWidgetItem;
        check->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        check->setCheckState(r.SHOW_PARENT ? Qt::Checked : Qt::Unchecked);
        grdTrees->setItem(i, 0, check);
        auto* name = new QTableWidgetItem(r.PERS_NAME);
        name->setFlags(Qt::ItemIsEnabled);
        grdTrees->setItem(i, 1, name);
    }
    grdTrees->resizeColumnsToContents();
}

void TfmTree::onPageLoaded(ChartTab* t)
{
    if (t != current() || !t->built())
        return;
    PageFitInput in;
    in.view = t->page->viewSize();
    in.titleHeight = t->titleHeight();
    in.wholeChart = bnScPageWidth->isChecked();
    in.firstLoad = !t->pageLoaded;
    in.pedigree = cardChartKind(t->data.TreeType);
    if (const PersNode* root = in.pedigree ? t->pedigree->tables().pers(t->data.PersID) : nullptr) {
        in.rootFound = true;
        in.rootX = root->X2 + root->OFFSET_X;
        in.rootY = root->Y2 + root->OFFSET_Y;
    }
    in.cardWidth = t->ctx.templ.CARD_WIDTH;
    in.cardHeight = t->ctx.templ.CARD_HEIGHT;
    const PageFitResult r = fitLoadedPage(t->data, in);
    if (r.scrollSet)
        scrollPos_ = QPoint(r.scrollX, r.scrollY);
    t->page->run(QStringLiteral("window.scrollTo(%1, %2)").arg(scrollPos_.x()).arg(scrollPos_.y()));
    for (const QString& call : r.calls)
        t->page->run(call);
    if (r.showSize)
        statusPanel2->setText(QStringLiteral("%1 x %2 px").arg(r.sizeW).arg(r.sizeH));
    t->pageLoaded = true;
    if (in.wholeChart)
        ApplyScale(0);
}

// Zoom buttons zoom when triggered: checking one only presses it, and lets
// the group release the others (blocking its signals would keep two pressed).
void TfmTree::setZoomControls(int scale)
{
    QAction* pressed = bnScManual;
    for (QAction* a : zoomGroup->actions())
        if (a != bnScManual && a->data().toInt() == scale)
            pressed = a;
    pressed->setChecked(true);
    bnScManual->setText(arbitraryZoomCaption(GetUIString(LocRes::sArbitrary), scale, pressed == bnScManual));
    QSignalBlocker block(tbScale);
    tbScale->setValue(scale);
    bnScaleStatus->setText(QStringLiteral("%1 %").arg(scale));
}

void TfmTree::ApplyScale(int percent)
{
    ChartTab* t = current();
    if (!t)
        return;
    int zoom = percent;
    const QString call = applyScale(t->data, percent, t->page->viewSize(), &zoom);
    bnScaleStatus->setText(QStringLiteral("%1 %").arg(zoom));
    {
        QSignalBlocker block(tbScale);
        tbScale->setValue(zoom);
    }
    if (chartKindAvailable(t->data.TreeType))
        t->page->run(call);
    tbScale->setEnabled(true);
}

void TfmTree::bnSc250Click(int percent)
{
    for (QAction* a : zoomGroup->actions())
        if (a != bnScManual && a->data().toInt() == percent)
            a->setChecked(true);
    bnScManual->setText(GetUIString(LocRes::sArbitrary) + QStringLiteral("..."));
    ApplyScale(percent);
}

void TfmTree::tbScaleChange(int position)
{
    tbScale->setEnabled(false);
    QAction* pressed = bnScManual;
    for (QAction* a : zoomGroup->actions())
        if (a != bnScManual && a != bnScPageWidth && a->data().toInt() == position)
            pressed = a;
    pressed->setChecked(true);
    bnScManual->setText(arbitraryZoomCaption(GetUIString(LocRes::sArbitrary), position, pressed == bnScManual));
    ApplyScale(position);
}

void TfmTree::bnScManualClick()
{
    ChartTab* t = current();
    if (!t)
        return;
    int choice = 6;
    int value = qBound(10, t->data.Scale, 500);
    if (!ShowScaleDialog(choice, value)) {
        // Cancelled: the zoom pressed before stays pressed.
        QAction* before = zoomBeforeMenu_ ? zoomBeforeMenu_.data() : nullptr;
        if (before && before != bnScManual) {
            before->setChecked(true);
        } else {
            setZoomControls(t->data.Scale);
        }
        return;
    }
    const int zoom = scaleOfChoice(choice, value);
    QAction* pressed = bnScManual;
    if (choice != 6)
        for (QAction* a : zoomGroup->actions())
            if (a != bnScManual && a != bnScPageWidth && a->data().toInt() == zoom)
                pressed = a;
    pressed->setChecked(true);
    bnScManual->setText(arbitraryZoomCaption(GetUIString(LocRes::sArbitrary), zoom, pressed == bnScManual));
    if (zoom != t->data.Scale)
        ApplyScale(zoom);
}

void TfmTree::bnSetSizeClick(int w, int h)
{
    ChartTab* t = current();
    // Only the card charts' pages can change their canvas.
    if (!t || !t->page->isLoaded() || !cardChartKind(t->data.TreeType))
        return;
    t->page->run(canvasSizeCall(t->data, w, h));
    statusPanel2->setText(QStringLiteral("%1 x %2 px").arg(w).arg(h + t->titleHeight()));
}

void TfmTree::onPersonLink(int persId, const QPoint& at)
{
    SelectedPersID = persId;
    if (editorServices().locatePerson)
        editorServices().locatePerson(persId);
    pmPerson->popup(at);
}

void TfmTree::bnViewPersonClick()
{
    if (SelectedPersID <= 0)
        return;
    guarded([this] {
        int id = SelectedPersID;
        bool changed = false;
        ShowPers(2, QString(), -1, -1, id, changed);
    });
}

void TfmTree::bnRefreshClick()
{
    if (ChartTab* t = current()) {
        ++t->loadSerial;
        t->page->loadFile(QDir(t->data.Folder).filePath(QStringLiteral("output_1.html")));
    }
}

void TfmTree::bnTree1Click(int kind)
{
    if (SelectedPersID <= 0 || chainRunning_)
        return;
    guarded([&] {
        ChartWindowSettings s = readChartSettings(master(), kind);
        s.options.Scale = 100;
        FillTemplateGallery(s.options.TemplID, kind);
        NewChartTab(kind, SelectedPersID, s.options);
    });
}

void TfmTree::changeKind(int kind)
{
    ChartTab* t = current();
    if (!t || chainRunning_ || kind == t->data.TreeType)
        return;
    guarded([&] {
        const TTabData old = t->data;
        auto fresh = std::make_unique<ChartTab>();
        TTabData& d = fresh->data;
        d.Folder = old.Folder;
        d.TreeType = kind;
        d.PersID = old.PersID;
        d.DisplayName = old.DisplayName;
        d.Sex = old.Sex;
        d.Scale = old.Scale;
        d.ProjectFile = old.ProjectFile;
        d.SizeLineIndex = -1;
        const bool acrossFan = (kind == 4) != (old.TreeType == 4);
        if (acrossFan) {
            const ChartWindowSettings s = readChartSettings(master(), kind);
            d.applyOptions(s.options);
            d.TemplID = s.options.TemplID;
            // The tab keeps the zoom the user chose, not the one stored.
            d.Scale = old.Scale;
            FillTemplateGallery(d.TemplID, kind);
        } else {
            TChartOptions o;
            o.TemplID = old.TemplID;
            o.ShowFormerSpouse = old.ShowFormerSpouse;
            o.ShowFormerSpouseTypeId = old.ShowFormerSpouseTypeId;
            o.ShowNoOfficialSpouse = old.ShowNoOfficialSpouse;
            o.ShowNoOfficialSpouseTypeId = old.ShowNoOfficialSpouseTypeId;
            o.ShowAdopChilds = old.ShowAdopChilds;
            o.ShowAdopParents = old.ShowAdopParents;
            o.ShowStatC = old.ShowStatC;
            o.ShowStatL = old.ShowStatL;
            o.ShowEmpty = old.ShowEmpty;
            o.OrderType = old.OrderType;
            o.ChildOrder = old.ChildOrder;
            o.MWLine = old.MWLine;
            o.ShowSpouse = old.ShowSpouse;
            o.CollapseStyle = old.CollapseStyle;
            o.Scale = old.Scale;
            d.applyOptions(o);
            d.TemplID = old.TemplID;
        }
        for (const char* name : {"data1.bin", "data2.bin", "data3.bin", "data4.bin"})
            QFile::remove(QDir(d.Folder).filePath(QString::fromLatin1(name)));
        ui::WaitScope wait;
        {
            QSignalBlocker block(bnEditMode);
            bnEditMode->setChecked(false);
        }
        if (db::Connection* p = project()) {
            const DragSessionRow s = findDragSession(*p, d.PersID, kind);
            d.SessionID = s.id;
            d.SessionCanvasW = s.canvasW;
            d.SessionCanvasH = s.canvasH;
        }
        fresh->page = t->page;
        if (buildTab(*fresh, true))
            writeTabPage(*fresh, true);
        // The new record takes the tab's place; the old one goes after.
        for (auto& slot : tabs_)
            if (slot.get() == t) {
                std::unique_ptr<ChartTab> previous = std::move(slot);
                slot = std::move(fresh);
                const int index = tcTree->currentIndex();
                tcTree->setTabText(index, d.DisplayName + QStringLiteral(" - ") + kindName(kind));
                tcTree->setTabIcon(index, kindIcon(kind));
                buildingTab_ = true;
                tcTreeChange(index);
                buildingTab_ = false;
                break;
            }
    });
}

void TfmTree::giTemplClick(int templId)
{
    ChartTab* t = current();
    if (!t || chainRunning_ || !t->built())
        return;
    keepScroll(*t);
    guarded([&] {
        // A new layout of the loaded tables with the template, without reading the persons again.
        t->data.TemplID = templId;
        buildTab(*t, false);
        renderTab(*t);
    });
}

TreeSetupHost TfmTree::setupHost(ChartTab& t)
{
    TreeSetupHost host;
    host.tab = &t.data;
    host.lineStyle = &settings.LineStyle;
    host.vShift = &settings.VShift;
    host.radius = &settings.Radius;
    host.chartW = t.data.ChartWidth + t.data.ShiftRight - t.data.ShiftLeft;
    host.chartH = t.data.ChartHeight + t.data.ShiftBottom;
    host.titleHeight = t.pedigree ? t.pedigree->TitleHeight : 0;
    host.saved = [this, &t](int templId, bool inserted) {
        FillTemplateGallery(inserted ? templId : t.data.TemplID, t.data.TreeType);
    };
    return host;
}

void TfmTree::keepScroll(const ChartTab& t)
{
    if (t.pageLoaded && t.page)
        scrollPos_ = t.page->scrollPosition();
}

void TfmTree::bnSetupClick()
{
    ChartTab* t = current();
    if (!t || chainRunning_)
        return;
    keepScroll(*t);
    guarded([&] {
        QStringList newTags;
        bool layoutChanged = false;
        int templId = t->data.TemplID;
        TBackData back = t->data.Back;
        TreeSetupHost host = setupHost(*t);
        if (!ShowTreeSetup(host, 1, -1, t->data.TreeType, back, newTags, layoutChanged, templId))
            return;
        t->data.Back = back;
        t->data.TemplID = templId;
        FillTemplateGallery(templId, t->data.TreeType);
        if (!t->built())
            return;
        if (!cardChartKind(t->data.TreeType)) {
            // New card fields need the persons' texts: a new build.
            buildTab(*t, layoutChanged || !newTags.isEmpty());
            renderTab(*t);
            return;
        }
        t->ctx.LineStyle = settings.LineStyle;
        t->ctx.VShift = settings.VShift;
        t->ctx.Radius = settings.Radius;
        t->ctx.templ = TemplateRow::load(*t->ctx.master, templId);
        t->ctx.cardFields = loadCardFields(*t->ctx.master);
        if (!newTags.isEmpty()) {
            QList<int> tags;
            for (const QString& s : newTags)
                tags << s.toInt();
            t->pedigree->RefreshCardTexts(tags);
        }
        t->pedigree->BuildPedigree(templId, t->data.PersID, layoutChanged);
        LoadBackground(t->data, t->ctx.templ, *t->ctx.project, QDir(dataDir()).filePath(QStringLiteral("BGR")),
                       t->pedigree->TitleHeight);
        renderTab(*t);
    });
}

void TfmTree::showHeaderPicture(int headerImage)
{
    QPalette hp = gbHeader->palette();
    const ui::Picture* picture = nullptr;
    if (dmMain && headerImage == 1)
        picture = &dmMain->cxImageCollectionHeader1;
    else if (dmMain && headerImage == 2)
        picture = &dmMain->cxImageCollectionHeader8;
    if (picture && !picture->isNull()) {
        // The picture is as high as the header and wider than any screen.
        gbHeader->setFixedHeight(picture->size().height());
        hp.setBrush(QPalette::Window, QBrush(picture->pixmap()));
    } else {
        gbHeader->setMinimumHeight(0);
        gbHeader->setMaximumHeight(QWIDGETSIZE_MAX);
        hp.setBrush(QPalette::Window, QColor(0x3a, 0x6e, 0xa5));
    }
    gbHeader->setPalette(hp);
}

void TfmTree::showHeaderLogo(int kind)
{
    if (!dmMain)
        return;
    const int image = kind == 4 ? 71 : kind == 5 ? 77 : 10;
    imgLogoHeader->setPixmap(dmMain->il32.icon(image).pixmap(QSize(32, 32)));
}

void TfmTree::bnTemplManageClick()
{
    ChartTab* t = current();
    if (!t || chainRunning_)
        return;
    guarded([&] {
        TemplateManagerHost host;
        host.kind = t->data.TreeType;
        host.openSettings = [this](int mode, int templId) {
            ChartTab* tab = current();
            if (!tab)
                return;
            guarded([&] {
                QStringList newTags;
                bool layoutChanged = false;
                TBackData back;
                int id = mode == 1 ? templId : -1;
                TreeSetupHost setup = setupHost(*tab);
                // Only the template is saved: the tab keeps its options.
                TTabData options = tab->data;
                setup.tab = &options;
                ShowTreeSetup(setup, mode, mode == 1 ? -1 : templId, tab->data.TreeType, back, newTags, layoutChanged, id);
            });
        };
        host.templateDeleted = [this](int templId) { templateDeleted(templId); };
        TfmTempl dialog(std::move(host), this);
        ui::execModal(dialog);
    });
}

void TfmTree::templateDeleted(int templId)
{
    ChartTab* t = current();
    if (!t)
        return;
    // Other tabs keep their template id; the current one falls back to the built-in template.
    if (t->data.TemplID == templId) {
        t->data.TemplID = kFallbackTemplId;
        if (t->built() && cardChartKind(t->data.TreeType)) {
            t->ctx.templ = TemplateRow::load(*t->ctx.master, kFallbackTemplId);
            t->pedigree->BuildPedigree(kFallbackTemplId, t->data.PersID, false);
            renderTab(*t);
        } else if (t->built()) {
            buildTab(*t, false);
            renderTab(*t);
        }
    }
    FillTemplateGallery(t->data.TemplID, t->data.TreeType);
}

void TfmTree::bnHideHeaderClick()
{
    gbHeader->hide();
    mainState().ShowHeaderTree = false;
}

void TfmTree::closeEvent(QCloseEvent* event)
{
    if (chainRunning_) {
        // The store is under way: close once it has ended.
        closeAfterChain_ = true;
        event->ignore();
        return;
    }
    if (bnEditMode->isChecked()) {
        ui::Task task;
        task.caption = GetUIString(LocRes::sConfirmation);
        task.title = GetUIString(LocRes::sEnableDisignMode);
        task.text = GetUIString(LocRes::sConfirmTreeExit);
        task.buttons = ui::Button::Yes | ui::Button::No | ui::Button::Cancel;
        task.icon = ui::Icon::Information;
        const ui::Button answer = ui::taskDialog(task, this);
        if (answer == ui::Button::Cancel) {
            event->ignore();
            return;
        }
        {
            QSignalBlocker block(bnEditMode);
            bnEditMode->setChecked(false);
        }
        if (answer == ui::Button::Yes) {
            closeAfterChain_ = true;
            bnEditModeClick(false);
            if (chainRunning_) {
                event->ignore();
                return;
            }
            // Nothing to store (no page): close at once.
            closeAfterChain_ = false;
        }
    }
    FormClose();
    QDialog::closeEvent(event);
}

void TfmTree::FormClose()
{
    if (closed_)
        return;
    closed_ = true;
    ChartTab* t = current();
    guarded([&] {
        if (t && t->pedigree && cardChartKind(t->data.TreeType) && project())
            writeBranches(*project(), t->data.PersID, t->pedigree->tables().dxTree);
    });
    guarded([&] {
        if (t)
            writeChartSettings(t->data, settings, bnScPageWidth->isChecked());
    });
    // The window's own tab folders go; other programs' and windows' stay.
    for (int n = 1; n <= TabCounter; ++n) {
        const QString folder = QDir(outputRunFolder()).filePath(QStringLiteral("tab%1").arg(n));
        if (QFileInfo::exists(folder))
            DeleteFolder(folder);
    }
}

void TfmTree::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    ChartTab* t = current();
    if (t && t->pageLoaded && bnScPageWidth->isChecked())
        ApplyScale(0);
}

void TfmTree::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        if (editorServices().showHelp)
            editorServices().showHelp(kHelpContext);
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool ShowTree(int persId, int kind)
{
    TfmTree window;
    if (!window.start(persId, kind))
        return false;
    window.setWindowState(window.windowState() | Qt::WindowMaximized);
    return ui::execModal(window) == QDialog::Accepted;
}

} // namespace kl::charts
