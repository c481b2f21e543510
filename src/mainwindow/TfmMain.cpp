/*
 * Builds the main window and gives its parts one object to talk through. The constructor lays out
 * ribbon, navigation bar, header, page stack and status bar, then creates the session, life cycle
 * and file command parts that rely on them. Record pages are registered in the pages map under
 * page * 100 + kind. After the first show the start-up sequence runs once from a timer. Much of
 * the later code only forwards to the part that does the work, so a change in behaviour usually
 * belongs there.
 */
#include "mainwindow/TfmMain.h"
#include "mainwindow/HistoryCommands.h"
#include "mainwindow/pages/FavouritesTree.h"
#include "platform/ui/WaitCursor.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/backstage/Backstage.h"
#include "mainwindow/backstage/CommandIcons.h"
#include "mainwindow/backstage/ShellCommands.h"
#include "mainwindow/commands/ViewCommands.h"
#include "mainwindow/frame/MainCaptions.h"
#include "mainwindow/frame/MainCommands.h"
#include "mainwindow/frame/MainLifecycle.h"
#include "mainwindow/frame/PageSwitcher.h"
#include "mainwindow/frame/PersonsGridLayout.h"
#include "mainwindow/frame/ProjectFileCommands.h"
#include "mainwindow/frame/ProjectSession.h"
#include "mainwindow/frame/RecentProjects.h"
#include "mainwindow/frame/TabBarStyles.h"

#include "common/SiteSettings.h"
#include "common/strings/LanguageCaption.h"
#include "common/strings/Localizer.h"
#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
#include "database/dates/RebuildDateStrings.h"
#include "common/MainState.h"
#include "platform/core/Error.h"
#include "mainwindow/PersonsModel.h"
#include "mainwindow/pages/DocumentsPage.h"
#include "mainwindow/pages/RecordDocsPanels.h"
#include "mainwindow/pages/RecordGrid.h"
#include "mainwindow/pages/EventsPage.h"
#include "mainwindow/pages/FamiliesPage.h"
#include "mainwindow/pages/TasksPage.h"
#include "mainwindow/pages/PersonsPage.h"
#include "mainwindow/pages/ReferencePage.h"
#include "mainwindow/pages/SourcesPanel.h"
#include "mainwindow/pages/PlacesPage.h"
#include "mainwindow/setup/TfmSetup.h"
#include "common/report/ShowTrace.h"
#include "common/ui/ShowHelp.h"
#include "database/documents/DocumentFiles.h"
#include "platform/db/DatasetModel.h"
#include "platform/image/DataImage.h"
#include "platform/core/Paths.h"
#include "platform/db/Query.h"
#include "platform/ui/Application.h"
#include "platform/ui/PlainText.h"
#include "platform/ui/Ribbon.h"
#include "platform/ui/SideBar.h"

#include <QAction>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPixmap>
#include <QProgressDialog>
#include <QTimer>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace kl {

// Set by the window's constructor and cleared by its destructor, so it is null while no main
// window exists.
TfmMain* fmMain = nullptr;


// The parts in the initializer list get a reference to a window that is still being built.
// captions_ also dereferences grid_, and members are initialized in the order of their
// declaration, so grid_ has to be declared before captions_. session_, lifecycle_, recent_ and
// fileCommands_ stay null until buildFrame() has returned, so nothing built in there may call the
// methods that forward to them.
TfmMain::TfmMain(QWidget* parent)
    : QMainWindow(parent)
    , commands_(std::make_unique<MainCommands>(*this))
    , tabBars_(std::make_unique<TabBarStyles>())
    , grid_(std::make_unique<PersonsGridLayout>(*this))
    , pageSwitch_(std::make_unique<PageSwitcher>(*this))
    , captions_(std::make_unique<MainCaptions>(*this, *grid_))
{
    // Set before the frame is built, so pages and commands created below already find the window
    // through it.
    fmMain = this;
    setObjectName(QStringLiteral("fmMain"));
    setWindowTitle(QStringLiteral("Kinloom"));
    setFont(QFont(QStringLiteral("Tahoma"), 10));
    resize(1677, 1061);
    // Every uncaught exception ends in the error report.
    ui::Application::setExceptionHandler(
        [this](const QString& message, const QString& trace) { AppExceptionHandler(message, trace); });
    buildFrame();
    // The backstage made the recent list: the parts that use it follow.
    recent_ = std::make_unique<RecentProjects>(*bvgcRecentProjectsGroup1);
    // Each of these takes references to parts made before it: the session needs the grid and the
    // recent list, the life cycle needs the session as well. Changing the order would dereference
    // a null pointer.
    session_ = std::make_unique<ProjectSession>(*this, *grid_, *recent_);
    lifecycle_ = std::make_unique<MainLifecycle>(*this, *recent_, *grid_, *session_);
    fileCommands_ = std::make_unique<ProjectFileCommands>(*this, *recent_);
    fFirstShown = false;
    // -1 means that no project is open; the header and the date rebuild test for this value.
    fProjectID = -1;
    captions_->fillLanguages();
    // The window re-captions itself after every change of language.
    connect(&Localizer::instance(), &Localizer::translated, this, &TfmMain::LocalizeCaptions);
    session_->setCommandsEnabled(false);
    setMainView(this);
}

TfmMain::~TfmMain()
{
    // QObject would drop this connection by itself, but only after the members are gone. Cutting
    // it first keeps a language change from reaching captions_ when it is already destroyed.
    disconnect(&Localizer::instance(), nullptr, this, nullptr);
    // The handler installed by the constructor captures this window, so it must not outlive it.
    ui::Application::setExceptionHandler({});
    // Both pointers are cleared only if they still name this window, so a second window that has
    // taken them over keeps them.
    if (mainView() == this)
        setMainView(nullptr);
    if (fmMain == this)
        fmMain = nullptr;
    // A window made later may stand at this one's address: it must fill the
    // site settings from its own settings, not take this one's as its own.
    if (siteSettings().loadedBy == this) {
        siteSettings().loadedBy = nullptr;
        siteSettings().store = {};
    }
}

// Puts the ribbon on top and below it a splitter with the navigation bar on the left and header
// plus page stack on the right. The order of the build calls matters: each one creates the widgets
// that the next lines place or connect.
void TfmMain::buildFrame()
{
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    commands_->buildRibbon();
    column->addWidget(dxRibbon);

    auto* body = new QSplitter(Qt::Horizontal, central);
    body->setObjectName(QStringLiteral("splNavBar"));
    buildNavBar();
    body->addWidget(dxNavBar);
    auto* right = new QWidget(body);
    auto* rightColumn = new QVBoxLayout(right);
    rightColumn->setContentsMargins(0, 0, 0, 0);
    rightColumn->setSpacing(0);

    gbHeader = new QFrame(right);
    gbHeader->setObjectName(QStringLiteral("gbHeader"));
    gbHeader->setFixedHeight(54);
    gbHeader->setStyleSheet(QStringLiteral(
        "#gbHeader { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #2b579a, stop:1 #6d9bd1); }"
        "#gbHeader QLabel { color: white; background: transparent; }"));
    auto* headerRow = new QHBoxLayout(gbHeader);
    headerRow->setContentsMargins(12, 4, 15, 4);
    auto* headerTexts = new QVBoxLayout;
    lblHeader1 = new QLabel(gbHeader);
    lblHeader1->setObjectName(QStringLiteral("lblHeader1"));
    QFont f1 = lblHeader1->font();
    f1.setPointSize(14);
    f1.setBold(true);
    lblHeader1->setFont(f1);
    lblHeader2 = new QLabel(gbHeader);
    lblHeader2->setObjectName(QStringLiteral("lblHeader2"));
    // The header names the current record: data, so never rich text.
    ui::makePlainLabel(lblHeader1);
    ui::makePlainLabel(lblHeader2);
    headerTexts->addWidget(lblHeader1);
    headerTexts->addWidget(lblHeader2);
    headerRow->addLayout(headerTexts, 1);
    imgLogoHeader = new QLabel(gbHeader);
    imgLogoHeader->setObjectName(QStringLiteral("imgLogoHeader"));
    QFont fl = imgLogoHeader->font();
    fl.setPointSize(16);
    fl.setItalic(true);
    imgLogoHeader->setFont(fl);
    headerRow->addWidget(imgLogoHeader);
    rightColumn->addWidget(gbHeader);

    pcMain = new QStackedWidget(right);
    pcMain->setObjectName(QStringLiteral("pcMain"));
    rightColumn->addWidget(pcMain, 1);
    buildPages();
    // Needs the navigation bar as the parent of its trees and the persons and families pages as
    // their record sources, so it follows both.
    buildFavourites();
    body->addWidget(right);
    // The right side takes the extra width when the window grows, so the navigation bar keeps the
    // width the user gave it.
    body->setStretchFactor(1, 1);
    body->setSizes({200, 1400});
    column->addWidget(body, 1);
    setCentralWidget(central);

    for (int i = 0; i < 3; ++i) {
        statusPanels[i] = new QLabel(this);
        statusPanels[i]->setObjectName(QStringLiteral("dxRibbonStatusBarPanel%1").arg(i));
        // The first two panels share the free width equally; the third has stretch 0 and takes
        // only what its text needs.
        statusBar()->addWidget(statusPanels[i], i == 2 ? 0 : 1);
    }
    statusBar()->setObjectName(QStringLiteral("dxRibbonStatusBar"));
}

void TfmMain::buildNavBar()
{
    dxNavBar = new ui::SideBar(this);
    dxNavBar->setObjectName(QStringLiteral("dxNavBar"));
    dxNavBar->setMinimumWidth(120);
    // addGroup() is given no number, while later code addresses the groups by the grp constants,
    // so the order of these calls has to agree with them.
    dxNavBar->addGroup(QStringLiteral("dxNavBarGroupPers"), QString(), MainCommands::themedIcon("system-users"));
    dxNavBar->addGroup(QStringLiteral("dxNavBarGroupFam"), QString(), MainCommands::themedIcon("user-home"));
    dxNavBar->addGroup(QStringLiteral("dxNavBarGroupEven"), QString(), MainCommands::themedIcon("x-office-calendar"));
    dxNavBar->addGroup(QStringLiteral("dxNavBarGroupDoc"), QString(), MainCommands::themedIcon("image-x-generic"));
    dxNavBar->addGroup(QStringLiteral("dxNavBarGroupRefer"), QString(), MainCommands::themedIcon("accessories-dictionary"));
    dxNavBar->addGroup(QStringLiteral("dxNavBarGroupTodo"), QString(), MainCommands::themedIcon("emblem-default"));
    // The position in this list is passed as the item's number and becomes the kind given to
    // dxNavBarItemSOURClick(). It must match the order of refs in buildPages(): places, for
    // instance, are number 3 in both.
    const char* const items[] = {"dxNavBarItemSOUR",     "dxNavBarItemREPO",   "dxNavBarItemTypeEvent",
                                 "dxNavBarItemPLACE",    "dxNavBarItemDYNA",   "dxNavBarItemREWARD",
                                 "dxNavBarItemCEMETERY", "dxNavBarItemCHURCH", "dxNavBarItemBATTLE"};
    for (int k = 0; k < 9; ++k)
        dxNavBar->addItem(grpRefer, QString::fromLatin1(items[k]), QString::fromLatin1(items[k]), k,
                          MainCommands::themedIcon("folder"));
    connect(dxNavBar, &ui::SideBar::activeGroupChanged, this, [this] {
        // showStoredPage() sets the flag while it switches pages itself, so the group change it
        // causes is not handled as if the user had clicked.
        if (!groupChangeDetached_)
            dxNavBarActiveGroupChanged();
    });
    connect(dxNavBar, &ui::SideBar::itemClicked, this, &TfmMain::dxNavBarItemSOURClick);
    connect(dxNavBar, &ui::SideBar::contextMenuRequested, this, [this](const QPoint& at) {
        QMenu pmNavBar(this);
        pmNavBar.setObjectName(QStringLiteral("pmNavBar"));
        QAction* small = pmNavBar.addAction(QStringLiteral("Маленькие значки"));
        small->setObjectName(QStringLiteral("bnSmallIconNB"));
        small->setCheckable(true);
        small->setChecked(settings.SmallIcons);
        // exec() returns the chosen action, or null when the menu is dismissed, and then the
        // setting stays. A checkable action has already toggled when exec() returns, so
        // isChecked() is the new state.
        if (pmNavBar.exec(at) == small) {
            settings.SmallIcons = small->isChecked();
            dxNavBar->setSmallIcons(settings.SmallIcons);
        }
    });
}

// Connects each favourites tree with its page in both directions: the tree asks the page for the
// current record, and the page is told to locate a record or to refresh after a change of marks.
void TfmMain::buildFavourites()
{
    tlFavPers = new FavouritesTree(FavKind::Pers, dxNavBar);
    tlFavFam = new FavouritesTree(FavKind::Fam, dxNavBar);
    dxNavBar->setGroupWidget(grpPers, tlFavPers);
    dxNavBar->setGroupWidget(grpFam, tlFavFam);
    // The id is asked for through a callable, so the tree gets the record that is current at that
    // moment, not the one at build time.
    tlFavPers->setRecordSource(grdPers, [this] { return persPage->currentId(); });
    tlFavFam->setRecordSource(famPage->grdFam, [this] { return famPage->currentId(); });
    connect(tlFavPers, &FavouritesTree::locateRequested, this, [this](int id) {
        ui::WaitScope wait;
        persPage->locate(id);
    });
    connect(tlFavFam, &FavouritesTree::locateRequested, this, [this](int id) {
        // The families page is registered as lazy, so its list may not be open yet; it is opened
        // before a record is looked for in it.
        famPage->open();
        famPage->locate(id);
    });
    // The current id is passed along so that the refresh can come back to the same record. For
    // persons, the grid draws the rows marked as favourite in bold.
    connect(tlFavPers, &FavouritesTree::marksChanged, this, [this] { persPage->refreshPersons(persPage->currentId()); });
    connect(tlFavFam, &FavouritesTree::marksChanged, this, [this] { famPage->refreshFamilies(famPage->currentId()); });
}

// Builds the common shape of a record page, a grid above an optional panel, and stores it in the
// map. The returned reference is to the stored entry, so flags set through it are kept. Callers
// here are done with it before they add the next page, because an insertion may move the entries,
// depending on the container.
RecordPage& TfmMain::addRecordPage(int key, QWidget* parent, const QString& gridName, const QString& panelName,
                                   const QString& table, const QString& keyField)
{
    RecordPage p;
    p.table = table;
    p.key = keyField;
    auto* column = new QVBoxLayout(parent);
    column->setContentsMargins(0, 0, 0, 0);
    p.splitter = new QSplitter(Qt::Vertical, parent);
    p.grid = new RecordGrid(p.splitter);
    p.grid->setObjectName(gridName);
    p.grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    p.grid->setSelectionMode(QAbstractItemView::SingleSelection);
    p.grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    p.grid->verticalHeader()->setVisible(false);
    p.grid->verticalHeader()->setDefaultSectionSize(22);
    p.splitter->addWidget(p.grid);
    // An empty name means a page without a panel, as for the tasks; p.panel then keeps its
    // default, and the grid has the splitter to itself.
    if (!panelName.isEmpty()) {
        auto* panel = new QFrame(p.splitter);
        panel->setObjectName(panelName);
        panel->setFrameShape(QFrame::StyledPanel);
        p.panel = panel;
        p.splitter->addWidget(panel);
        // The grid takes the extra height. The sizes are proportions of the splitter's real
        // height: 700 and 200 give the panel about two ninths.
        p.splitter->setStretchFactor(0, 1);
        p.splitter->setSizes({700, 200});
    }
    column->addWidget(p.splitter);
    return pages.insert(key, p).value();
}

// Creates the eight tabs, then fills them. Reference sheets come in two passes, because those that
// ReferencePage handles get their grid, panel and model from it and can be registered only once it
// exists. Notes editors follow when every panel they sit in is in the map.
void TfmMain::buildPages()
{
    // A tab's position is its page number: tabs is indexed by the pg constants here, and
    // layoutStartPage() and docPageShown() use them on pcMain. A new tab has to keep the two in
    // step.
    const char* const names[] = {"tsStart", "tsPers", "tsFam", "tsEven", "tsDoc", "tsRefer", "tsTodo", "tsBackStage"};
    QWidget* tabs[8];
    for (int i = 0; i < 8; ++i) {
        tabs[i] = new QWidget(pcMain);
        tabs[i]->setObjectName(QString::fromLatin1(names[i]));
        pcMain->addWidget(tabs[i]);
    }
    buildStartPage(tabs[pgStart]);
    buildPersonsPage(tabs[pgPers]);

    // Gives a page two sheets, the table at index 0 and the card at index 1. It returns the table
    // sheet for the grid to be built in and hands the stack out through the pointer, so the card
    // can be reached as widget(1).
    auto stacked = [](QWidget* page, const QString& name, QStackedWidget** out) {
        auto* column = new QVBoxLayout(page);
        column->setContentsMargins(0, 0, 0, 0);
        auto* s = new QStackedWidget(page);
        s->setObjectName(name);
        column->addWidget(s);
        *out = s;
        auto* table = new QWidget(s);
        auto* card = new QWidget(s);
        s->addWidget(table);
        s->addWidget(card);
        return table;
    };
    RecordPage& fam = addRecordPage(pgFam * 100, stacked(tabs[pgFam], QStringLiteral("pcFam"), &pcFam),
                                    QStringLiteral("grdFamDBTableView1"), QStringLiteral("lcFam"), QStringLiteral("FAM"),
                                    QStringLiteral("FAM_ID"));
    // Set on the entry in the map through the reference; on a copy the flag would be lost.
    fam.lazy = true;
    pcFam->widget(1)->setObjectName(QStringLiteral("tsFamCard"));
    famPage = new FamiliesPage(*this, fam.grid, fam.panel, pcFam->widget(1));
    // Index 1 is the card, so true moves the detail controls to the card and false brings them
    // back to the table's panel.
    connect(pcFam, &QStackedWidget::currentChanged, famPage, [this](int i) { famPage->moveFamDetails(i == 1); });
    RecordPage& even = addRecordPage(pgEven * 100, tabs[pgEven], QStringLiteral("grdEven"), QStringLiteral("lcEvenPers"),
                                     QStringLiteral("PERS_EVEN"), QStringLiteral("PERS_EVEN_ID"));
    even.lazy = true;
    evenPage = new EventsPage(*this, even.grid, even.panel);
    addRecordPage(pgDoc * 100, stacked(tabs[pgDoc], QStringLiteral("pcDoc"), &pcDoc), QStringLiteral("grdDoc"),
                  QStringLiteral("lcDoc"), QStringLiteral("DOC"), QStringLiteral("DOC_ID"));
    RecordPage& todo = addRecordPage(pgTodo * 100, tabs[pgTodo], QStringLiteral("grdTask"), QString(), QStringLiteral("TASK"),
                                     QStringLiteral("TASK_ID"));
    todo.lazy = true;
    tasksPage = new TasksPage(*this, todo.grid);

    auto* referColumn = new QVBoxLayout(tabs[pgRefer]);
    referColumn->setContentsMargins(0, 0, 0, 0);
    pcRefer = new QStackedWidget(tabs[pgRefer]);
    pcRefer->setObjectName(QStringLiteral("pcRefer"));
    referColumn->addWidget(pcRefer);
    struct Ref {
        const char* sheet;
        const char* grid;
        const char* panel;
        const char* table;
        const char* key;
    };
    // Ordered by reference kind, which is also the sheet's index in pcRefer and the last part of
    // the page key: kind 3 is stored under pgRefer * 100 + 3.
    const Ref refs[] = {
        {"tsSOUR", "grdSour", "lcSour", "SOUR", "SOUR_ID"},
        {"tsREPO", "grdRepo", "lcRepo", "REPO", "REPO_ID"},
        {"tsEvenType", "grdEvenType", "lcEvenType", "EVEN_TYPE", "EVEN_TYPE_ID"},
        {"tsPLACE", "tlPlace", "lcPlace", "PLACE", "PLACE_ID"},
        {"tsDYNA", "grdDyna", "lcDyna", "DYNASTY", "DYNASTY_ID"},
        {"tsREWARD", "grdReward", "lcReward", "REWARD", "REWARD_ID"},
        {"tsCemetery", "grdCemetery", "lcCemetery", "CEMETERY", "CEMETERY_ID"},
        {"tsChurch", "grdChurch", "lcChurch", "CHURCH", "CHURCH_ID"},
        {"tsBattle", "tlBattle", "lcBattle", "BATTLE", "BATTLE_ID"},
    };
    std::array<QWidget*, 9> referSheets{};
    for (int k = 0; k < 9; ++k) {
        auto* sheet = new QWidget(pcRefer);
        sheet->setObjectName(QString::fromLatin1(refs[k].sheet));
        // Every kind gets its sheet, also those skipped below. Leaving one out would shift the
        // index of each sheet after it.
        pcRefer->addWidget(sheet);
        referSheets[static_cast<size_t>(k)] = sheet;
        if (ReferencePage::handles(k))
            continue;
        QWidget* host = sheet;
        if (k == 3) {
            // The places page builds its tree, card and maps itself.
            placesPage = new PlacesPage(*this, sheet);
            pcPlace = placesPage->pcPlace;
            // The places page has no grid of the common kind, so the entry is filled by hand from
            // the page's own splitter and panel, and p.grid stays at its default.
            RecordPage p;
            p.table = QStringLiteral("PLACE");
            p.key = QStringLiteral("PLACE_ID");
            p.splitter = placesPage->cxSplitter13;
            p.panel = placesPage->lcPlace;
            p.lazy = true;
            pages.insert(pgRefer * 100 + k, p);
            continue;
        }
        addRecordPage(pgRefer * 100 + k, host, QString::fromLatin1(refs[k].grid), QString::fromLatin1(refs[k].panel),
                      QString::fromLatin1(refs[k].table), QString::fromLatin1(refs[k].key));
    }
    // The other sheets are the reference page's; their lists run over the data
    // module's datasets, which the page opens and owns the handlers of.
    referPage = new ReferencePage(*this, referSheets);
    // Second pass: the entries of the handled kinds are filled from the widgets and model that the
    // reference page has just made. Table and key names still come from refs.
    for (int k = 0; k < 9; ++k) {
        if (!ReferencePage::handles(k))
            continue;
        const ReferencePage::Sheet& sh = referPage->sheet(k);
        RecordPage p;
        p.table = QString::fromLatin1(refs[k].table);
        p.key = QString::fromLatin1(refs[k].key);
        p.splitter = sh.splitter;
        p.grid = sh.grid;
        p.panel = sh.panel;
        p.query = ReferencePage::dataset(k);
        p.model = sh.model;
        p.lazy = true;
        pages.insert(pgRefer * 100 + k, p);
    }
    // The sources list's panel: what the source holds and what cites it, with its notes.
    {
        QWidget* host = referPage->sourPanelHost();
        auto* row = new QHBoxLayout(host);
        row->setContentsMargins(0, 0, 0, 0);
        sourPanel = new SourcesPanel(*this, host);
        // The panel gets three quarters of the width and the notes editor the last quarter.
        row->addWidget(sourPanel, 3);
        auto* ed = new QPlainTextEdit(host);
        ed->setObjectName(QStringLiteral("edSourNotes"));
        ed->setReadOnly(true);
        row->addWidget(ed, 1);
        notesEditors << ed;
        connect(referPage, &ReferencePage::currentSourceChanged, sourPanel, &SourcesPanel::showSource);
    }
    // The notes editors of the record panels follow the word-wrap setting.
    // (The reference page brings those of its own panels.)
    const char* const notes[] = {"edPersNotes", "edFamNotes", "edEvenPersNotes", "edDocNotes", "edPlaceNotes"};
    // Runs parallel to notes: the editor at position i goes into the panel of the page at position
    // i. The last one, 3 under the reference page, is places.
    const int hosts[] = {pgPers * 100, pgFam * 100, pgEven * 100, pgDoc * 100, pgRefer * 100 + 3};
    for (int i = 0; i < 5; ++i) {
        // value() gives a copy of the entry, but the copy holds the same panel pointer, so the
        // editor lands in the real panel.
        QWidget* panel = pages.value(hosts[i]).panel;
        auto* ed = new QPlainTextEdit(panel);
        ed->setObjectName(QString::fromLatin1(notes[i]));
        ed->setReadOnly(true);
        if (hosts[i] == pgPers * 100)
            ed->setMinimumWidth(110); // beside many other parts of the person's row
        // A widget can have one layout only. Some pages have set theirs by now, and then the
        // editor is appended to it; a new layout is made just for a panel that has none.
        QLayout* l = panel->layout() ? panel->layout() : new QVBoxLayout(panel);
        l->addWidget(ed);
        notesEditors << ed;
    }
    // Created after the last page is in the map, as it is given the stored entry and not a copy.
    docPage = new DocumentsPage(*this, pages[pgDoc * 100], pcDoc->widget(1));
    installRecordDocPanels(*this);
    installHistoryCommands(*this);
    buildBackstage(tabs[pgBackStage]);
}

void TfmMain::buildPersonsPage(QWidget* page)
{
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    pcPers = new QStackedWidget(page);
    pcPers->setObjectName(QStringLiteral("pcPers"));
    column->addWidget(pcPers);
    auto* table = new QWidget(pcPers);
    table->setObjectName(QStringLiteral("tsPersTable"));
    auto* card = new QWidget(pcPers);
    card->setObjectName(QStringLiteral("tsPersCard"));
    pcPers->addWidget(table);
    pcPers->addWidget(card);
    imgReward = new QLabel(page);
    imgReward->setObjectName(QStringLiteral("imgReward"));
    // The label sits below the page's stack and stays hidden until setRewardImage() brings a
    // picture.
    imgReward->setVisible(false);
    column->addWidget(imgReward);
    // As elsewhere, the reference is used up before another page is added. The grid and the model
    // are also kept in members, since the favourites tree and cbLangChange() use them directly.
    RecordPage& p = addRecordPage(pgPers * 100, table, QStringLiteral("grdPersDBTableView1"), QStringLiteral("lcPers"),
                                  QStringLiteral("PERS"), QStringLiteral("PERS_ID"));
    p.splitter->setObjectName(QStringLiteral("cxSplitter5"));
    p.lazy = true;
    grdPers = p.grid;
    persPage = new PersonsPage(*this, grdPers, p.panel, card);
    persModel = persPage->model();
    // The card view shows the same detail controls as the table view.
    connect(pcPers, &QStackedWidget::currentChanged, persPage, [this](int i) { persPage->movePersDetails(i == 1); });
}

// The start page has no layout: its widgets are plain children with fixed sizes, and
// layoutStartPage() places them after each resize.
void TfmMain::buildStartPage(QWidget* page)
{
    page->setStyleSheet(QStringLiteral("#tsStart { background: white; }"));
    auto* outer = new QFrame(page);
    outer->setObjectName(QStringLiteral("dxBevel9"));
    outer->setFrameShape(QFrame::StyledPanel);
    outer->resize(620, 520);
    auto* inner = new QFrame(page);
    inner->setObjectName(QStringLiteral("dxBevel6"));
    inner->setFrameShape(QFrame::StyledPanel);
    inner->resize(540, 370);
    lblLogo1 = new QLabel(page);
    lblLogo1->setObjectName(QStringLiteral("lblLogo1"));
    lblLogo2 = new QLabel(page);
    lblLogo2->setObjectName(QStringLiteral("lblLogo2"));
    QFont big = lblLogo2->font();
    big.setPointSize(20);
    big.setBold(true);
    lblLogo2->setFont(big);
    QFont mid = lblLogo1->font();
    mid.setPointSize(14);
    lblLogo1->setFont(mid);
    auto makeButton = [page](const char* name, const char* icon) {
        auto* b = new QToolButton(page);
        b->setObjectName(QString::fromLatin1(name));
        b->setIcon(commandIcon(QString::fromLatin1(name)));
    Q_UNUSED(icon);
        b->setIconSize(QSize(48, 48));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->resize(120, 100);
        // Buttons start disabled. Of the three, only the import button is enabled in this method.
        b->setEnabled(false);
        return b;
    };
    bnNewProjLogo = makeButton("bnNewProjLogo", "document-new");
    bnOpenProjLogo = makeButton("bnOpenProjLogo", "document-open");
    bnImportLogo = makeButton("bnImportLogo", "document-import");
    // Importing depends on a hook, so the button stays disabled when none is installed.
    bnImportLogo->setEnabled(bool(mainHooks().showImport));
    connect(bnImportLogo, &QToolButton::clicked, this, &TfmMain::bnImportClick);
    auto makeLabel = [page](const char* name) {
        auto* l = new QLabel(page);
        l->setObjectName(QString::fromLatin1(name));
        l->setWordWrap(true);
        l->resize(360, 60);
        return l;
    };
    lblNewLogo = makeLabel("lblNewLogo");
    lblOpenLogo = makeLabel("lblOpenLogo");
    lblImportLogo = makeLabel("lblImportLogo");
}

void TfmMain::buildBackstage(QWidget* page)
{
    backstage = new Backstage(*this, page);
    new ShellCommands(*this);
    new ViewCommands(*this);
}

void TfmMain::setNavGroupCaption(NavGroup group, const QString& caption)
{
    // A group without a case here keeps its caption; nothing is reported.
    switch (group) {
    case NavGroup::Pers:
        dxNavBar->setGroupCaption(grpPers, caption);
        break;
    case NavGroup::Fam:
        dxNavBar->setGroupCaption(grpFam, caption);
        break;
    case NavGroup::Doc:
        dxNavBar->setGroupCaption(grpDoc, caption);
        break;
    case NavGroup::Even:
        dxNavBar->setGroupCaption(grpEven, caption);
        break;
    case NavGroup::Todo:
        dxNavBar->setGroupCaption(grpTodo, caption);
        break;
    }
}

int TfmMain::persEvenColumnSet() const
{
    return persEvenColumnSet_;
}

// Empty bytes and a picture that cannot be decoded both leave the pixmap null, and the label is
// then hidden instead of showing an empty strip.
void TfmMain::setRewardImage(const QByteArray& picture)
{
    QPixmap pixmap;
    if (!picture.isEmpty())
        pixmap = QPixmap::fromImage(image::decodeDataImage(picture));
    imgReward->setPixmap(pixmap);
    imgReward->setVisible(!pixmap.isNull());
}

void TfmMain::reloadList(NavGroup group, int key)
{
    // For persons a key of 0 or less means the current one: with person 42 selected, a key of 0
    // refreshes and stays on 42. The other lists get the key as it is. Groups without a branch
    // here have just their counts renewed.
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

void TfmMain::setReferencePicture(RefPicture control, const QByteArray& bytes, bool fallback)
{
    // The page is tested because the window can be asked before its pages exist; the call then
    // does nothing. The setters for battles, places and documents below follow the same rule.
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

bool TfmMain::placeMapReady() const
{
    // False while there is no places page, so a caller that checks this first does not send a
    // script to nowhere.
    return placesPage && placesPage->placeMapReady();
}

void TfmMain::placeMapCall(const QString& script)
{
    if (placesPage)
        placesPage->placeMapCall(script);
}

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
    // Writes the same label as setHeaderText(), so whichever of the two is called last determines
    // what the header shows.
    ui::setDataText(lblHeader2, text);
}

void TfmMain::showDocPreview(const DocPreview& preview)
{
    if (docPage)
        docPage->showDocPreview(preview);
}

QSize TfmMain::docPreviewBound() const
{
    // Without a documents page the size is the default QSize, which is invalid; callers can test
    // it with isValid().
    return docPage ? docPage->previewBound() : QSize();
}

void TfmMain::docListReloaded()
{
    if (docPage)
        docPage->fillGallery();
}

// Adds the files to an album behind a progress dialog. The new ids are appended to result, which
// may be null, and whatever the list already held stays in it.
void TfmMain::AddDocumentFiles(const QStringList& files, int albumId, QStringList* result)
{
    // The dialog is modal: while it shows, the user can only cancel; it
    // appears once the work has taken a second.
    QProgressDialog progress(this);
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(1000);
    // With both turned off, the dialog does not reset itself when the last file is reached. It
    // goes away when this function returns.
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setCancelButtonText(GetUIString(LocRes::sCancel));
    progress.setRange(0, static_cast<int>(files.size()));
    // The kl:: prefix picks the free function; the plain name would find this member. Its callback
    // returns false to ask for a stop. For a modal dialog setValue() also processes events, so a
    // click on Cancel is noticed by the wasCanceled() test right after it.
    const QList<int> ids = kl::AddDocumentFiles(files, albumId, [&progress](int done, int total) {
        progress.setMaximum(total);
        progress.setValue(done);
        return !progress.wasCanceled();
    });
    if (result)
        for (int id : ids)
            result->append(QString::number(id));
}

void TfmMain::applyMapProvider()
{
    // The places page's map view exists only while a provider is chosen.
    QAction* map = action(QStringLiteral("bnViewMap"));
    // The command is shown on the places page only (UpdateRibbonForPage).
    map->setEnabled(map->isVisible() && settings.TypeMaps != 2);
    // With no provider chosen the map view must not stay in front, so the places page goes back to
    // its first view.
    if (settings.TypeMaps == 2 && pcPlace)
        pcPlace->setCurrentIndex(0);
    // The place card's map types follow the provider.
    if (placesPage)
        placesPage->refillTypeMap(settings.TypeMaps);
}

void TfmMain::bnSetupClick()
{
    // The settings are stored only when the setup dialog reports a change by returning true;
    // otherwise nothing is written here.
    if (ShowSetup(0))
        storeSessionSettings();
}

void TfmMain::ApplyMainFont()
{
    // Every control of the window inherits the main font.
    setFont(QFont(settings.mFontMain_Name, settings.mFontMain_Size));
    if (dmMain)
        dmMain->setGridStyleFontSize(settings.mFontMain_Size);
}

void TfmMain::ApplyWordWrap(bool wrap)
{
    settings.WordWrap = wrap;
    // Covers the editors registered in notesEditors. One that is made elsewhere and not added to
    // that list does not follow the setting.
    for (QPlainTextEdit* ed : notesEditors) {
        ed->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
        ed->setHorizontalScrollBarPolicy(wrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
        ed->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    }
}

void TfmMain::applyHeaderAndTabs()
{
    // Two conditions hold together: the setting is on and a project is open. This has to be called
    // again after either of them changes.
    gbHeader->setVisible(settings.ShowHeader && fProjectID != -1);
    ApplyTabStyle();
}

// Order matters: the language is set first, then the stored date texts are composed in it, and
// last the grid is told to read its cells again. The other way round it would show the old words.
void TfmMain::cbLangChange(int index)
{
    lifecycle_->forgetKeptLanguage();
    Localizer& loc = Localizer::instance();
    // Entry 0 of the box is passed on as -1 and entry 1 as language 0. With no languages loaded,
    // the localizer is left as it is.
    if (loc.languageCount() > 0)
        loc.setLanguageIndex(index - 1);
    // A date's text holds the words of the language it was composed in
    // ("близько 1919"): composed again, the lists read it in the new one.
    if (fProjectID != -1 && dmMain && dmMain->ADOConnection.isOpen()) {
        // A failed rebuild is reported here and not passed on, so the grid is still refreshed
        // below.
        try {
            RebuildDateStrings(mainState().fDateFormat, mainState().fJulianDate);
        } catch (const Error& e) {
            AppExceptionHandler(e.message(), e.stackTrace());
        }
    }
    // The persons' texts (sexes, dates and the like) follow the new language.
    persModel->retranslate();
}

void TfmMain::ShowHelp(QWidget* form, int helpContext)
{
    // Names the free function; without kl:: the member would call itself without end.
    kl::ShowHelp(form, helpContext);
}

void TfmMain::bnExitClick()
{
    close();
}

void TfmMain::AppExceptionHandler(const QString& message, const QString& trace)
{
    // Shared by all calls, since a second error can arrive through the event loop while the first
    // report is still showing. It must be cleared once the report is closed, or later errors would
    // go to the log alone.
    static bool showing = false;
    if (showing) {
        // A failure while the report is up goes to the log only.
        std::fprintf(stderr, "Unhandled exception: %s\n%s\n", message.toLocal8Bit().constData(),
                     trace.toLocal8Bit().constData());
        return;
    }
    showing = true;
    ShowTrace(message, trace, MailSender::Handler);
    showing = false;
}

void TfmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!fFirstShown) {
        fFirstShown = true;
        // The start-up sequence runs once, after the window is on screen.
        QTimer::singleShot(0, this, &TfmMain::FormShow);
    }
}

void TfmMain::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // The event type has to be tested first. The constructor's setFont() sends a change event
    // through here while lifecycle_ is still null, and the short-circuit keeps it from being used.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && lifecycle_->startupDone())
        FormActivate();
}

void TfmMain::closeEvent(QCloseEvent* event)
{
    // The close work may already have been done by another way of closing, so it is skipped then
    // and runs once.
    if (!lifecycle_->isClosed())
        FormClose();
    // Qt looks at this attribute after the event is accepted and then schedules the deletion.
    // runProgram() holds the window in a QPointer, which turns null when it is gone.
    setAttribute(Qt::WA_DeleteOnClose);
    event->accept();
}

void TfmMain::keyPressEvent(QKeyEvent* event)
{
    // Key events arrive here when the focused control has not taken them, so a control with its
    // own F1 keeps it.
    if (event->key() == Qt::Key_F1) {
        ShowHelp(this, 1002);
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void TfmMain::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // The resize() in the constructor sends no event while the window is hidden. The first one
    // comes when it is shown, and by then the start page has been built.
    layoutStartPage();
}

// Centres the two frames and places everything else relative to them. On a page of 1000 x 700 the
// outer frame, 620 x 520, goes to (190, 90) and the inner one, 540 wide, to (230, 208). The first
// button is then at (246, 221) and its label at (380, 221); the next rows follow at 339 and 457.
void TfmMain::layoutStartPage()
{
    QWidget* page = pcMain->widget(pgStart);
    auto* outer = page->findChild<QWidget*>(QStringLiteral("dxBevel9"));
    auto* inner = page->findChild<QWidget*>(QStringLiteral("dxBevel6"));
    // The frames are found by object name, so renaming one in buildStartPage() would silently stop
    // the whole arrangement.
    if (!outer || !inner)
        return;
    outer->move((page->width() - outer->width()) / 2, (page->height() - outer->height()) / 2);
    inner->move((page->width() - inner->width()) / 2, outer->y() + 118);
    const int tops[] = {13, 131, 249};
    QWidget* buttons[] = {bnNewProjLogo, bnOpenProjLogo, bnImportLogo};
    QWidget* labels[] = {lblNewLogo, lblOpenLogo, lblImportLogo};
    for (int i = 0; i < 3; ++i) {
        buttons[i]->move(inner->x() + 16, inner->y() + tops[i]);
        labels[i]->move(inner->x() + 150, inner->y() + tops[i]);
    }
    // Label widths depend on the current text and font, so they are brought up to date before
    // being used for centring.
    lblLogo1->adjustSize();
    lblLogo2->adjustSize();
    lblLogo1->move((page->width() - lblLogo1->width()) / 2, outer->y() + 16);
    lblLogo2->move((page->width() - lblLogo2->width()) / 2, outer->y() + 48);
}

// --- the parts' commands under the window's names ------------------------

QAction* TfmMain::action(const QString& name) const
{
    return commands_->action(name);
}

QStringList TfmMain::actionNames() const
{
    return commands_->names();
}

void TfmMain::registerAction(QAction* action)
{
    commands_->registerAction(action);
}

void TfmMain::registerTabBar(QTabBar* bar)
{
    // A bar that registers late gets the current style at once; ApplyTabStyle() covers the
    // registered ones after the setting changes.
    tabBars_->add(bar, settings.TabStyle);
}

QList<QTabBar*> TfmMain::registeredTabBars() const
{
    return tabBars_->bars();
}

void TfmMain::ApplyTabStyle()
{
    tabBars_->apply(settings.TabStyle);
}

void TfmMain::LocalizeCaptions()
{
    captions_->localize();
}

int TfmMain::localizeRuns() const
{
    return captions_->runs();
}

void TfmMain::FormShow()
{
    // Reached from the timer started by the first show event, not directly from it, so the window
    // is on screen by then.
    lifecycle_->formShow();
}

void TfmMain::FormActivate()
{
    lifecycle_->formActivate();
}

void TfmMain::FormClose()
{
    lifecycle_->formClose();
}

void TfmMain::closeOnRequest()
{
    lifecycle_->closeOnRequest();
}

void TfmMain::closeWithoutDisplay()
{
    lifecycle_->closeWithoutDisplay();
}

bool TfmMain::isClosed() const
{
    return lifecycle_->isClosed();
}

void TfmMain::showStoredPage(int page)
{
    // Set for the length of the switch only. The flag stops the handler connected in
    // buildNavBar(), which would otherwise treat the resulting group change as a click.
    groupChangeDetached_ = true;
    SwitchMainPage(page);
    groupChangeDetached_ = false;
}

int TfmMain::pageBeforeBackstage() const { return pageSwitch_->pageBeforeBackstage(); }
std::optional<int> TfmMain::keptLanguageIndex() const { return lifecycle_->keptLanguageIndex(); }
void TfmMain::updatePersonsHeader() { pageSwitch_->updatePersonsHeader(); }

bool TfmMain::startupDone() const
{
    return lifecycle_->startupDone();
}

void TfmMain::storeSessionSettings()
{
    lifecycle_->storeSessionSettings();
}

void TfmMain::syncMainState()
{
    lifecycle_->syncMainState();
}

void TfmMain::OpenProject(int projectId, bool showInfoTab)
{
    // session_ is created after the frame, so this and the other project commands can be used once
    // the constructor has finished.
    session_->open(projectId, showInfoTab);
}

void TfmMain::CloseProject()
{
    session_->close();
}

void TfmMain::ApplyProjectLocale(int projectId)
{
    session_->applyLocale(projectId);
}

void TfmMain::openFromRecent(int projectId)
{
    session_->openFromRecent(projectId);
}

void TfmMain::UpdateProjectPersonCount(int projectId)
{
    session_->updatePersonCount(projectId);
}

void TfmMain::UpdateNavBarCounts()
{
    session_->updateNavBarCounts();
}

void TfmMain::reloadProjectData()
{
    session_->reloadData();
}

void TfmMain::SetPersGridColumn(const QString& fieldName, int index, int width, bool visible)
{
    grid_->setColumn(fieldName, index, width, visible);
}

bool TfmMain::personsGridOpen() const
{
    return grid_->isOpen();
}

int TfmMain::closePersonsGrid()
{
    return grid_->close();
}

void TfmMain::reopenPersonsGrid(int persId)
{
    grid_->reopen(persId);
}

void TfmMain::setFactCaption(const QString& column, const QString& caption)
{
    grid_->setFactCaption(column, caption);
}

void TfmMain::bnImportClick()
{
    // The start page's button is connected before fileCommands_ exists. That holds because a click
    // needs the event loop, which runs after construction.
    fileCommands_->importProject();
}

void TfmMain::bnCopyProjectsClick()
{
    fileCommands_->copyProjects();
}

void TfmMain::bnMergeProjectsClick()
{
    fileCommands_->mergeProjects();
}

void TfmMain::SwitchMainPage(int page)
{
    pageSwitch_->switchMainPage(page);
}

void TfmMain::SwitchReferencePage(int kind)
{
    pageSwitch_->switchReferencePage(kind);
}

void TfmMain::UpdateRibbonForPage(int page, int kind, int view)
{
    pageSwitch_->updateRibbonForPage(page, kind, view);
}

void TfmMain::dxNavBarActiveGroupChanged()
{
    // The detaching flag is tested where the signal is connected, not here, so a direct call takes
    // effect even during showStoredPage().
    pageSwitch_->activeGroupChanged();
}

void TfmMain::dxNavBarItemSOURClick(int kind)
{
    // One slot serves the nine reference items; kind is the number each item got in buildNavBar(),
    // from 0 to 8.
    pageSwitch_->referenceItemClicked(kind);
}

void TfmMain::localizeHeader()
{
    pageSwitch_->localizeHeader();
}

void TfmMain::showBackstage()
{
    pageSwitch_->toggleBackstage();
}

int TfmMain::currentRecordId(int page, int kind) const
{
    return pageSwitch_->currentRecordId(page, kind);
}

bool TfmMain::locateRecord(int page, int kind, int id)
{
    return pageSwitch_->locateRecord(page, kind, id);
}

} // namespace kl
