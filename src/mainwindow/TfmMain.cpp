#include "mainwindow/TfmMain.h"
#include "mainwindow/HistoryCommands.h"
#include "mainwindow/pages/FavouritesTree.h"
#include "platform/ui/WaitCursor.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/backstage/Backstage.h"
#include "mainwindow/backstage/CommandIcons.h"
#include "mainwindow/backstage/ShellCommands.h"
#include "mainwindow/commands/ViewCommands.h"

#include "common/SiteSettings.h"
#include "common/strings/LanguageCaption.h"
#include "common/strings/Localizer.h"
#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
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
#include "platform/db/DatasetModel.h"
#include "platform/core/Paths.h"
#include "platform/db/Query.h"
#include "platform/ui/Application.h"
#include "platform/ui/PlainText.h"
#include "platform/ui/Ribbon.h"
#include "platform/ui/SideBar.h"

#include <QAction>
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

TfmMain* fmMain = nullptr;

namespace {

// Ribbon tabs, their groups and the commands linked into each group.
struct GroupDef {
    const char* tab;
    const char* group;
    std::initializer_list<const char*> items;
};

const GroupDef kRibbon[] = {
    {"rtPerson", "dxBarManagerBarPerson",
     {"bnNewPerson", "bnEditPerson", "bnDelPerson", "bnFind", "bnReportsPerson", "bnGraphsPerson"}},
    {"rtPerson", "dxBarManagerBar1", {"bnParents", "bnBrotherSister", "bnPartner", "bnChildren", "bnFamWizard"}},
    {"rtPerson", "dxBarManagerBarPersonView",
     {"bnViewTable", "bnViewCard", "bnSetupTable", "bnSetupCard", "bnSetupInfo", "bnPrev", "bnNext",
      "bnPersAddFavorit"}},
    {"rtFam", "dxBarManagerBar6", {"bnNewFam", "bnEditFam", "bnDelFam", "bnPrintFam", "bnFamAddFavorit"}},
    {"rtFam", "dxBarManagerBar7", {"bnViewTable", "bnViewCard", "bnSetupTable", "bnSetupCard", "bnSetupInfo"}},
    {"rtEvent", "dxBarManagerBar2", {"bnAddEvenPers", "bnEditEvenPers", "bnDelEvenPers", "bnPrintEvenPers"}},
    {"rtEvent", "dxBarManagerBar3", {"bnViewTable", "bnViewCard", "bnSetupTable", "bnSetupCard", "bnSetupInfo"}},
    {"rtDoc", "dxBarManagerBar4", {"bnNewDoc", "bnEditDoc", "bnDelDoc", "bnPrintDoc", "bnSlideShow"}},
    {"rtDoc", "dxBarManagerBar5",
     {"bnViewTable", "bnViewCard", "bnSetupTable", "cciItemSize", "bnSetupCard", "bnSetupGallery", "bnSetupInfo"}},
    {"rtDoc", "dxBarManagerBar8", {"bnDocShowFoto", "bnDocShowVideo", "bnDocShowDoc"}},
    {"rtRefer", "dxBarManagerBarREFER", {"bnNewRefer", "bnEditRefer", "bnDelRefer", "bnPrintRefer"}},
    {"rtRefer", "dxBarManagerBarPLACE", {"bnFindGoogle", "bnNewPlace", "bnEditPlace", "bnDelPlace", "bnPrintPlace"}},
    {"rtRefer", "dxBarManagerBarViewRef",
     {"bnViewTable", "bnViewCard", "bnViewMap", "bnSetupTable", "bnSetupCard", "bnSetupMap", "bnSetupInfo"}},
    {"rtTodo", "dxBarManagerBarTodo1", {"bnNewTask", "bnEditTask", "bnDelTask"}},
    {"rtTodo", "dxBarManagerBarTodo3", {"bnTaskbyDate", "bnTaskList", "bnTaskCompleted", "bnTaskToday", "bnSetupTable"}},
    {"rtView", "dxBarManagerBarSkins", {"dxSkinChooserGalleryItem", "bnColorShema", "bnDisableSkin"}},
    {"rtView", "dxBarManagerBarLang", {}},
    {"rtHelp", "dxBarManagerBarLinks", {"bnSendComment", "bnSupport", "bnSiteKL", "bnForumKL"}},
    {"rtHelp", "dxBarManagerBarHelp", {"bnHelp", "bnAbout"}},
};

const char* const kTabs[] = {"rtPerson", "rtFam", "rtEvent", "rtDoc", "rtRefer", "rtTodo", "rtView", "rtHelp"};

QIcon themed(const char* name)
{
    // The desktop's icon theme; Adwaita (installed with the program) when none is set.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QStringLiteral("hicolor"))
        QIcon::setThemeName(QStringLiteral("Adwaita"));
    const QString n = QString::fromLatin1(name);
    if (QIcon::hasThemeIcon(n))
        return QIcon::fromTheme(n);
    return QIcon::fromTheme(n + QStringLiteral("-symbolic"));
}

QIcon iconFor(const QString& action)
{
    return commandIcon(action);
}

} // namespace

QAction* TfmMain::addAction(const QString& name, const QString& caption, bool enabled)
{
    if (QAction* a = actions_.value(name))
        return a;
    auto* a = new QAction(caption.isEmpty() ? name : caption, this);
    a->setObjectName(name);
    a->setIcon(iconFor(name));
    a->setEnabled(enabled);
    a->setShortcutContext(Qt::WindowShortcut);
    // Shortcuts act while the command's tab is hidden.
    QMainWindow::addAction(a);
    actions_.insert(name, a);
    return a;
}

TfmMain::TfmMain(QWidget* parent)
    : QMainWindow(parent)
{
    fmMain = this;
    setObjectName(QStringLiteral("fmMain"));
    setWindowTitle(QStringLiteral("Kinloom"));
    setFont(QFont(QStringLiteral("Tahoma"), 10));
    resize(1677, 1061);
    // Every uncaught exception ends in the error report.
    ui::Application::setExceptionHandler(
        [this](const QString& message, const QString& trace) { AppExceptionHandler(message, trace); });
    buildFrame();
    fFirstShown = false;
    fProjectID = -1;
    fillLanguages();
    // The window re-captions itself after every change of language.
    connect(&Localizer::instance(), &Localizer::translated, this, &TfmMain::LocalizeCaptions);
    setProjectCommandsEnabled(false);
    setMainView(this);
}

TfmMain::~TfmMain()
{
    disconnect(&Localizer::instance(), nullptr, this, nullptr);
    ui::Application::setExceptionHandler({});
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

void TfmMain::buildFrame()
{
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    buildRibbon();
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
    buildFavourites();
    body->addWidget(right);
    body->setStretchFactor(1, 1);
    body->setSizes({200, 1400});
    column->addWidget(body, 1);
    setCentralWidget(central);

    for (int i = 0; i < 3; ++i) {
        statusPanels[i] = new QLabel(this);
        statusPanels[i]->setObjectName(QStringLiteral("dxRibbonStatusBarPanel%1").arg(i));
        statusBar()->addWidget(statusPanels[i], i == 2 ? 0 : 1);
    }
    statusBar()->setObjectName(QStringLiteral("dxRibbonStatusBar"));
}

void TfmMain::buildRibbon()
{
    dxRibbon = new ui::Ribbon(this);
    dxRibbon->setObjectName(QStringLiteral("dxRibbon"));
    for (const char* t : kTabs)
        dxRibbon->addTab(QString::fromLatin1(t), QString::fromLatin1(t));
    for (const GroupDef& g : kRibbon) {
        ui::RibbonGroup* group =
            dxRibbon->addGroup(QString::fromLatin1(g.tab), QString::fromLatin1(g.group), QString());
        for (const char* item : g.items) {
            QAction* a = addAction(QString::fromLatin1(item), {}, false);
            // The relatives commands open menus the persons page fills.
            const QString name = QString::fromLatin1(item);
            if (!a->menu() && (name == QStringLiteral("bnParents") || name == QStringLiteral("bnBrotherSister")
                               || name == QStringLiteral("bnPartner") || name == QStringLiteral("bnChildren")
                               || name == QStringLiteral("bnGraphsPerson") || name == QStringLiteral("bnReportsPerson"))) {
                auto* menu = new QMenu(this);
                menu->setObjectName(name + QStringLiteral("Menu"));
                a->setMenu(menu);
            }
            group->addAction(a);
        }
    }
    cbLang = new QComboBox;
    cbLang->setObjectName(QStringLiteral("cbLang"));
    cbLang->setMinimumWidth(220);
    dxRibbon->group(QStringLiteral("dxBarManagerBarLang"))->addWidget(cbLang);
    dxRibbon->group(QStringLiteral("dxBarManagerBarTodo1"))->setVisible(true);
    connect(cbLang, &QComboBox::currentIndexChanged, this, &TfmMain::cbLangChange);

    // Backstage and quick-access commands; the three design shortcuts never move.
    addAction(QStringLiteral("bnNewProj"), {}, false);
    addAction(QStringLiteral("bnNewProj2"), {}, false)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    addAction(QStringLiteral("bnOpenProj"), {}, false)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    QAction* importAction = addAction(QStringLiteral("bnImport"), {}, bool(mainHooks().showImport));
    connect(importAction, &QAction::triggered, this, &TfmMain::bnImportClick);
    connect(addAction(QStringLiteral("bnExport"), {}, false), &QAction::triggered, this, [this] {
        if (mainHooks().showExport && fProjectID > 0)
            mainHooks().showExport(this);
    });
    addAction(QStringLiteral("bnCloseProj"), {}, false);
    QAction* setup = addAction(QStringLiteral("bnSetup"), {}, true);
    setup->setShortcut(QKeySequence(Qt::Key_F12));
    // F12 opens the settings from every page, also without a project.
    setup->setShortcutContext(Qt::ApplicationShortcut);
    connect(setup, &QAction::triggered, this, &TfmMain::bnSetupClick);
    connect(addAction(QStringLiteral("bnExit"), {}, true), &QAction::triggered, this, &TfmMain::bnExitClick);
    connect(action(QStringLiteral("bnHelp")), &QAction::triggered, this, [this] { ShowHelp(this, 1000); });
    action(QStringLiteral("bnHelp"))->setEnabled(true);
    for (const char* v : {"bnViewTable", "bnViewCard", "bnViewMap"})
        action(QString::fromLatin1(v))->setCheckable(true);
    connect(dxRibbon, &ui::Ribbon::applicationButtonClicked, this, &TfmMain::showBackstage);
    // The ribbon's own help button.
    QToolButton* help = dxRibbon->helpButton();
    help->setIcon(themed("help-contents"));
    connect(help, &QToolButton::clicked, this, [this] { ShowHelp(this, 1002); });
}

void TfmMain::buildNavBar()
{
    dxNavBar = new ui::SideBar(this);
    dxNavBar->setObjectName(QStringLiteral("dxNavBar"));
    dxNavBar->setMinimumWidth(120);
    dxNavBar->addGroup(QStringLiteral("dxNavBarGroupPers"), QString(), themed("system-users"));
    dxNavBar->addGroup(QStringLiteral("dxNavBarGroupFam"), QString(), themed("user-home"));
    dxNavBar->addGroup(QStringLiteral("dxNavBarGroupEven"), QString(), themed("x-office-calendar"));
    dxNavBar->addGroup(QStringLiteral("dxNavBarGroupDoc"), QString(), themed("image-x-generic"));
    dxNavBar->addGroup(QStringLiteral("dxNavBarGroupRefer"), QString(), themed("accessories-dictionary"));
    dxNavBar->addGroup(QStringLiteral("dxNavBarGroupTodo"), QString(), themed("emblem-default"));
    const char* const items[] = {"dxNavBarItemSOUR",     "dxNavBarItemREPO",   "dxNavBarItemTypeEvent",
                                 "dxNavBarItemPLACE",    "dxNavBarItemDYNA",   "dxNavBarItemREWARD",
                                 "dxNavBarItemCEMETERY", "dxNavBarItemCHURCH", "dxNavBarItemBATTLE"};
    for (int k = 0; k < 9; ++k)
        dxNavBar->addItem(grpRefer, QString::fromLatin1(items[k]), QString::fromLatin1(items[k]), k,
                          themed("folder"));
    connect(dxNavBar, &ui::SideBar::activeGroupChanged, this, [this] {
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
        if (pmNavBar.exec(at) == small) {
            settings.SmallIcons = small->isChecked();
            dxNavBar->setSmallIcons(settings.SmallIcons);
        }
    });
}

void TfmMain::buildFavourites()
{
    tlFavPers = new FavouritesTree(FavKind::Pers, dxNavBar);
    tlFavFam = new FavouritesTree(FavKind::Fam, dxNavBar);
    dxNavBar->setGroupWidget(grpPers, tlFavPers);
    dxNavBar->setGroupWidget(grpFam, tlFavFam);
    tlFavPers->setRecordSource(grdPers, [this] { return persPage->currentId(); });
    tlFavFam->setRecordSource(famPage->grdFam, [this] { return famPage->currentId(); });
    connect(tlFavPers, &FavouritesTree::locateRequested, this, [this](int id) {
        ui::WaitScope wait;
        persPage->locate(id);
    });
    connect(tlFavFam, &FavouritesTree::locateRequested, this, [this](int id) {
        famPage->open();
        famPage->locate(id);
    });
    connect(tlFavPers, &FavouritesTree::marksChanged, this, [this] { persPage->refreshPersons(persPage->currentId()); });
    connect(tlFavFam, &FavouritesTree::marksChanged, this, [this] { famPage->refreshFamilies(famPage->currentId()); });
}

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
    if (!panelName.isEmpty()) {
        auto* panel = new QFrame(p.splitter);
        panel->setObjectName(panelName);
        panel->setFrameShape(QFrame::StyledPanel);
        p.panel = panel;
        p.splitter->addWidget(panel);
        p.splitter->setStretchFactor(0, 1);
        p.splitter->setSizes({700, 200});
    }
    column->addWidget(p.splitter);
    return pages.insert(key, p).value();
}

void TfmMain::buildPages()
{
    const char* const names[] = {"tsStart", "tsPers", "tsFam", "tsEven", "tsDoc", "tsRefer", "tsTodo", "tsBackStage"};
    QWidget* tabs[8];
    for (int i = 0; i < 8; ++i) {
        tabs[i] = new QWidget(pcMain);
        tabs[i]->setObjectName(QString::fromLatin1(names[i]));
        pcMain->addWidget(tabs[i]);
    }
    buildStartPage(tabs[pgStart]);
    buildPersonsPage(tabs[pgPers]);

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
    fam.lazy = true;
    pcFam->widget(1)->setObjectName(QStringLiteral("tsFamCard"));
    famPage = new FamiliesPage(*this, fam.grid, fam.panel, pcFam->widget(1));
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
        pcRefer->addWidget(sheet);
        referSheets[static_cast<size_t>(k)] = sheet;
        if (ReferencePage::handles(k))
            continue;
        QWidget* host = sheet;
        if (k == 3) {
            // The places page builds its tree, card and maps itself.
            placesPage = new PlacesPage(*this, sheet);
            pcPlace = placesPage->pcPlace;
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
    const int hosts[] = {pgPers * 100, pgFam * 100, pgEven * 100, pgDoc * 100, pgRefer * 100 + 3};
    for (int i = 0; i < 5; ++i) {
        QWidget* panel = pages.value(hosts[i]).panel;
        auto* ed = new QPlainTextEdit(panel);
        ed->setObjectName(QString::fromLatin1(notes[i]));
        ed->setReadOnly(true);
        if (hosts[i] == pgPers * 100)
            ed->setMinimumWidth(110); // beside many other parts of the person's row
        QLayout* l = panel->layout() ? panel->layout() : new QVBoxLayout(panel);
        l->addWidget(ed);
        notesEditors << ed;
    }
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
    imgReward->setVisible(false);
    column->addWidget(imgReward);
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
        b->setEnabled(false);
        return b;
    };
    bnNewProjLogo = makeButton("bnNewProjLogo", "document-new");
    bnOpenProjLogo = makeButton("bnOpenProjLogo", "document-open");
    bnImportLogo = makeButton("bnImportLogo", "document-import");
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

void TfmMain::fillLanguages()
{
    const QSignalBlocker block(cbLang);
    cbLang->clear();
    cbLang->addItem(QStringLiteral("English (Original translation)"));
    // dxLang maps each item of the combo to its locale id.
    if (dmMain) {
        dmMain->dxLang.open();
        dmMain->dxLang.emptyTable();
        dmMain->dxLang.appendRecord({0, 1033, QStringLiteral("English (Original translation)")});
    }
    Localizer& loc = Localizer::instance();
    const QString file = programDir() + QStringLiteral("KLLang.ini");
    if (QFileInfo::exists(file) && loc.loadFile(file)) {
        int index = 0;
        for (const Localizer::LanguageInfo& l : loc.languages()) {
            cbLang->addItem(l.name);
            if (dmMain)
                dmMain->dxLang.appendRecord({++index, l.localeId, l.name});
        }
    } else {
        loc.clear();
    }
    cbLang->setCurrentIndex(0);
    captionLanguages();
}

void TfmMain::captionLanguages()
{
    const Localizer& loc = Localizer::instance();
    const bool english = loc.localeId() == 0 || loc.localeId() == 1033;
    cbLang->setItemText(0, english ? QStringLiteral("English (Original translation)") : languageCaption(1033, QStringLiteral("English")));
    int item = 1;
    for (const Localizer::LanguageInfo& l : loc.languages())
        if (item < cbLang->count())
            cbLang->setItemText(item++, languageCaption(l.localeId, l.name));
}

void TfmMain::setProjectCommandsEnabled(bool on)
{
    dxNavBar->setEnabled(on);
    action(QStringLiteral("bnExport"))->setEnabled(on && bool(mainHooks().showExport));
    action(QStringLiteral("bnCloseProj"))->setEnabled(on);
}

} // namespace kl
