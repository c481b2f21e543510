/*
 * Moves the main window between its pages and keeps the side bar, ribbon tabs, shortcuts and
 * header in step with the page shown. A change of the side bar's group runs activeGroupChanged(),
 * which shows the page with switchMainPage(), opens its data and has updateRibbonForPage() set the
 * commands. Reference kinds go on through referenceItemClicked(), which picks the sheet and opens
 * that kind's data on demand. switchMainPage() may itself change the group and so come back into
 * activeGroupChanged(); inGroupChange_ stops that circle when the change began there. Records are
 * read and found by page and kind, either through a page object or through the queries kept in the
 * window's pages map.
 */
#include "mainwindow/frame/PageSwitcher.h"

#include "platform/ui/GridView.h"
#include "mainwindow/TfmMain.h"
#include "mainwindow/pages/DocumentsPage.h"
#include "mainwindow/pages/FavouritesTree.h"
#include "mainwindow/commands/ViewCommands.h"

#include "mainwindow/pages/EventsPage.h"
#include "mainwindow/pages/FamiliesPage.h"
#include "mainwindow/pages/TasksPage.h"
#include "mainwindow/pages/PersonsPage.h"
#include "mainwindow/pages/ReferencePage.h"
#include "mainwindow/pages/PlacesPage.h"

#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
#include "mainwindow/PersonsModel.h"
#include "platform/db/DatasetModel.h"
#include "platform/db/Query.h"
#include "platform/ui/Ribbon.h"
#include "platform/ui/PlainText.h"
#include "platform/ui/SideBar.h"
#include "platform/ui/WaitCursor.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableView>

namespace kl {

namespace {

// Indexed by page - 1, because the start page has no caption: page 1 shows sPersons. The order
// must follow the page numbers.
const LocRes kGroupStrings[] = {sPersons, sFamilies, sPersEvents, sFotoDocs, sReferences, sTaskList};
// Indexed by reference kind, 0 to 8, like kReferBars below; the two differ only at kind 4, where
// the header uses sDynas and the ribbon group sDyna. A new kind needs an entry in both and a wider
// range check wherever 8 is tested.
const LocRes kReferHeaders[] = {sSours, sRepos, sEventTypes, sPlaces, sDynas, sAwards, sCemeteries, sChurchs, sBattles};
const LocRes kReferBars[] = {sSours, sRepos, sEventTypes, sPlaces, sDyna, sAwards, sCemeteries, sChurchs, sBattles};
// Indexed by the page itself, not page - 1: the start page and the persons page share the first
// tab, hence the doubled entry.
const char* const kPageTabs[] = {"rtPerson", "rtPerson", "rtFam", "rtEvent", "rtDoc", "rtRefer", "rtTodo"};

// Captions keep one "&" where the strings escape it for mnemonics.
QString plain(const QString& s)
{
    QString out = s;
    out.replace(QStringLiteral("&&"), QStringLiteral("&"));
    return out;
}

// Every command that updateRibbonForPage() gives a shortcut has to be listed here. One left out
// would keep its key after its page is left, and two enabled actions holding F2 make the key
// ambiguous in Qt, so neither would run.
const char* const kPageCommands[] = {
    "bnNewPerson", "bnEditPerson", "bnDelPerson", "bnPrev", "bnNext", "bnPersAddFavorit", "bnNewFam", "bnEditFam",
    "bnDelFam", "bnPrintFam", "bnAddEvenPers", "bnEditEvenPers", "bnDelEvenPers", "bnPrintEvenPers", "bnNewDoc",
    "bnEditDoc", "bnDelDoc", "bnPrintDoc", "bnNewRefer", "bnEditRefer", "bnDelRefer", "bnPrintRefer", "bnEditPlace",
    "bnDelPlace", "bnPrintPlace", "bnNewTask", "bnEditTask", "bnDelTask"};

// The page's dataset SQL: the table with the texts its header shows.
QString pageSql(const QString& table, const db::Connection& c)
{
    // The left joins keep a family whose first or second person is missing; that name then comes
    // out as null. The aliases keep the two names apart.
    if (table == QStringLiteral("FAM"))
        return QStringLiteral(
            "SELECT F.*, P1.DISPLAY_NAME AS DISPLAY_NAME1, P2.DISPLAY_NAME AS DISPLAY_NAME2 FROM FAM AS F "
            "LEFT JOIN PERS AS P1 ON P1.PERS_ID = F.PERS1_ID LEFT JOIN PERS AS P2 ON P2.PERS_ID = F.PERS2_ID "
            "ORDER BY F.FAM_ID");
    // Without an EVEN_TYPE table the join would make the whole statement fail, so such a project
    // falls through to the plain select below.
    if (table == QStringLiteral("PERS_EVEN") && c.tableExists(QStringLiteral("EVEN_TYPE")))
        return QStringLiteral(
            "SELECT E.*, T.EVEN_TYPE_NAME, P1.DISPLAY_NAME AS DISPLAY_NAME, P2.DISPLAY_NAME AS DISPLAY_NAME2 "
            "FROM PERS_EVEN AS E LEFT JOIN EVEN_TYPE AS T ON T.EVEN_TYPE_ID = E.EVEN_TYPE_ID "
            "LEFT JOIN PERS AS P1 ON P1.PERS_ID = E.PERS_ID LEFT JOIN PERS AS P2 ON P2.PERS_ID = E.PERS_ID2 "
            "ORDER BY E.PERS_EVEN_ID");
    // A table name cannot be bound as a parameter, so it is put into the text in quotes.
    return QStringLiteral("SELECT * FROM \"%1\"").arg(table);
}

} // namespace

PageSwitcher::PageSwitcher(TfmMain& w)
    : w_(w)
{
}

// Opens the page's query on first need and stores it with its model in the page record. The record
// must therefore be the one held in the pages map; with a copy, the next call would open
// everything again.
void PageSwitcher::openPageQuery(RecordPage& page)
{
    // A query that is already set means the page was opened before. Lazy pages are not opened
    // here, and without an open database the call does nothing.
    if (page.lazy || page.query || !dmMain || !dmMain->ADOConnection.isOpen())
        return;
    // The query stays null when the table is absent, so callers must test it; a later call checks
    // the table again.
    if (!dmMain->ADOConnection.tableExists(page.table))
        return;
    ui::WaitScope wait;
    page.query = new db::Query(&dmMain->ADOConnection, &w_);
    page.query->setSql(pageSql(page.table, dmMain->ADOConnection));
    page.query->open();
    page.query->first();
    page.model = new db::DatasetModel(page.query, &w_);
    page.grid->setModel(page.model);
    page.model->bindView(page.grid);
    if (ui::GridView* g = ui::GridView::find(page.grid))
        g->watchModel();
}

void PageSwitcher::switchMainPage(int page)
{
    // The page indexes the caption and tab tables below, so the range must hold before anything
    // else runs.
    if (page < 0 || page > TfmMain::pgTodo)
        return;
    w_.lblHeader1->setText(page == TfmMain::pgStart ? QString() : plain(GetUIString(kGroupStrings[page - 1])));
    // activeGroupChanged() writes no second header text for the tasks, so the text of the page
    // just left is cleared here.
    if (page == TfmMain::pgTodo)
        w_.lblHeader2->clear();
    // Group numbers are one below page numbers; the start page has no group of its own and borrows
    // the persons group.
    const int group = page == TfmMain::pgStart ? TfmMain::grpPers : page - 1;
    if (w_.dxNavBar->activeGroup() != group) {
        // Activating another group runs the group change, as a click would.
        w_.dxNavBar->setActiveGroup(group);
    }
    // Has to follow the group change: for the start page that change can bring the persons page to
    // the front, and this line then shows the start page instead.
    w_.pcMain->setCurrentIndex(page);
    w_.dxRibbon->setTabVisible(QStringLiteral("rtPerson"), page <= TfmMain::pgPers);
    w_.dxRibbon->setTabVisible(QStringLiteral("rtFam"), page == TfmMain::pgFam);
    w_.dxRibbon->setTabVisible(QStringLiteral("rtEvent"), page == TfmMain::pgEven);
    w_.dxRibbon->setTabVisible(QStringLiteral("rtDoc"), page == TfmMain::pgDoc);
    w_.dxRibbon->setTabVisible(QStringLiteral("rtRefer"), page == TfmMain::pgRefer);
    w_.dxRibbon->setTabVisible(QStringLiteral("rtTodo"), page == TfmMain::pgTodo);
    // Done after the visibility changes, so that the tab made active is one already shown.
    w_.dxRibbon->setActiveTab(QString::fromLatin1(kPageTabs[page]));
}

void PageSwitcher::switchReferencePage(int kind)
{
    if (kind < 0 || kind > 8)
        return;
    w_.pcRefer->setCurrentIndex(kind);
    ui::RibbonGroup* refer = w_.dxRibbon->group(QStringLiteral("dxBarManagerBarREFER"));
    ui::RibbonGroup* place = w_.dxRibbon->group(QStringLiteral("dxBarManagerBarPLACE"));
    // Places (kind 3) have their own ribbon group; the other eight kinds share one, which is why
    // its caption is rewritten on each switch.
    refer->setVisible(kind != 3);
    place->setVisible(kind == 3);
    if (kind != 3)
        refer->setCaption(plain(GetUIString(kReferBars[kind])));
}

// Sets shortcuts, view buttons and setup commands for a page. The view is the index of the page's
// sheet: 0 is the table, 1 the card, gallery or map, depending on the page. The kind counts here
// only on the reference page; callers pass 9, outside 0 to 8, for the others.
void PageSwitcher::updateRibbonForPage(int page, int kind, int view)
{
    // All page shortcuts are dropped first, because the pages reuse the same keys: F2 may belong
    // to bnNewPerson now and to bnNewFam a moment later.
    for (const char* name : kPageCommands)
        w_.action(QString::fromLatin1(name))->setShortcut({});
    w_.dxRibbon->beginUpdate();
    auto set = [this](const char* name, QKeySequence keys) { w_.action(QString::fromLatin1(name))->setShortcut(keys); };
    const QKeySequence f2(Qt::Key_F2), f4(Qt::Key_F4), del(Qt::CTRL | Qt::Key_Delete), print(Qt::CTRL | Qt::Key_P);
    switch (page) {
    case TfmMain::pgPers:
        set("bnNewPerson", f2);
        set("bnEditPerson", f4);
        set("bnDelPerson", del);
        set("bnPrev", QKeySequence(Qt::ALT | Qt::Key_Left));
        set("bnNext", QKeySequence(Qt::ALT | Qt::Key_Right));
        set("bnPersAddFavorit", QKeySequence(Qt::CTRL | Qt::Key_B));
        break;
    case TfmMain::pgFam:
        set("bnNewFam", f2);
        set("bnEditFam", f4);
        set("bnDelFam", del);
        set("bnPrintFam", print);
        break;
    case TfmMain::pgEven:
        set("bnAddEvenPers", f2);
        set("bnEditEvenPers", f4);
        set("bnDelEvenPers", del);
        set("bnPrintEvenPers", print);
        break;
    case TfmMain::pgDoc:
        set("bnNewDoc", f2);
        set("bnEditDoc", f4);
        set("bnDelDoc", del);
        set("bnPrintDoc", print);
        break;
    case TfmMain::pgRefer:
        // Places get no F2, as there is no command for a new place among the page commands.
        if (kind == 3) {
            set("bnEditPlace", f4);
            set("bnDelPlace", del);
            set("bnPrintPlace", print);
        } else {
            set("bnNewRefer", f2);
            set("bnEditRefer", f4);
            set("bnDelRefer", del);
            set("bnPrintRefer", print);
        }
        break;
    case TfmMain::pgTodo:
        set("bnNewTask", f2);
        set("bnEditTask", f4);
        set("bnDelTask", del);
        break;
    default:
        break;
    }
    QAction* table = w_.action(QStringLiteral("bnViewTable"));
    QAction* card = w_.action(QStringLiteral("bnViewCard"));
    QAction* map = w_.action(QStringLiteral("bnViewMap"));
    QAction* info = w_.action(QStringLiteral("bnSetupInfo"));
    // Places switch between table and map, while persons, families and documents switch between
    // table and card. The two flags below never hold together.
    const bool places = page == TfmMain::pgRefer && kind == 3;
    const bool tableCard = page == TfmMain::pgPers || page == TfmMain::pgFam || page == TfmMain::pgDoc;
    table->setVisible(tableCard || places);
    card->setVisible(tableCard);
    map->setVisible(places);
    table->setEnabled(page != TfmMain::pgEven);
    card->setEnabled(page != TfmMain::pgEven);
    map->setEnabled(places && w_.settings.TypeMaps != 2);
    info->setEnabled(page != TfmMain::pgTodo);
    for (const char* s : {"bnSetupTable", "bnSetupCard", "bnSetupGallery", "bnSetupMap"})
        w_.action(QString::fromLatin1(s))->setEnabled(true);
    // View 1 checks one button only: on places it is the map, elsewhere the card.
    table->setChecked(view == 0);
    card->setChecked(view == 1 && !places);
    map->setChecked(view == 1 && places);
    w_.action(QStringLiteral("bnSetupTable"))->setVisible(view == 0);
    w_.action(QStringLiteral("bnSetupCard"))
        ->setVisible(view == 1 && (page == TfmMain::pgPers || page == TfmMain::pgFam || page == TfmMain::pgTodo));
    w_.action(QStringLiteral("bnSetupGallery"))->setVisible(view == 1 && page == TfmMain::pgDoc);
    w_.action(QStringLiteral("bnSetupMap"))->setVisible(view == 1 && places);
    // 5-6: the table settings and the info panel's position of the page.
    if (ViewCommands* commands = viewCommands(w_))
        commands->UpdateRibbonForPage(page, kind);
    w_.dxRibbon->endUpdate();
}

void PageSwitcher::updatePersonsHeader()
{
    // With no current row the header is emptied, so it does not go on naming a person who is no
    // longer selected.
    const QModelIndex cur = w_.grdPers->currentIndex();
    ui::setDataText(w_.lblHeader2, cur.isValid() ? w_.persModel->displayName(cur.row()) : QString());
}

void PageSwitcher::activeGroupChanged()
{
    // The flag ends a nested call: switchMainPage() can activate a group, which would start this
    // method again before the first run has finished.
    if (!dmMain || !dmMain->ADOConnection.isOpen() || inGroupChange_)
        return;
    inGroupChange_ = true;
    // The destructor clears the flag on every way out, also when opening a page throws; a flag
    // left set would block all later group changes.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{inGroupChange_};
    const int group = w_.dxNavBar->activeGroup();
    switch (group) {
    case TfmMain::grpPers: {
        switchMainPage(TfmMain::pgPers);
        if (!w_.persModel->isOpen()) {
            ui::WaitScope wait;
            w_.persModel->open(&dmMain->ADOConnection);
        }
        // A current row is kept on a return to the page; the first row is chosen only when there
        // is none, so the header and the commands have a person to work on.
        if (!w_.grdPers->currentIndex().isValid() && w_.persModel->rowCount() > 0)
            w_.grdPers->setCurrentIndex(w_.persModel->index(0, 0));
        updateRibbonForPage(TfmMain::pgPers, 9, w_.pcPers->currentIndex());
        updatePersonsHeader();
        w_.tlFavPers->reload();
        break;
    }
    case TfmMain::grpFam: {
        switchMainPage(TfmMain::pgFam);
        updateRibbonForPage(TfmMain::pgFam, 9, w_.pcFam->currentIndex());
        w_.famPage->open();
        w_.famPage->dsFamDataChange(true);
        w_.tlFavFam->reload();
        break;
    }
    case TfmMain::grpEven: {
        switchMainPage(TfmMain::pgEven);
        w_.evenPage->open();
        updateRibbonForPage(TfmMain::pgEven, 9, 0);
        // Read after open(), since the header text comes from the events page itself.
        ui::setDataText(w_.lblHeader2, w_.evenPage->header());
        break;
    }
    case TfmMain::grpDoc: {
        switchMainPage(TfmMain::pgDoc);
        // The albums open with the tree expanded; the list follows the album.
        w_.docPage->activate();
        updateRibbonForPage(TfmMain::pgDoc, 9, w_.pcDoc->currentIndex());
        break;
    }
    case TfmMain::grpRefer: {
        switchMainPage(TfmMain::pgRefer);
        // The sheet last shown is opened again, and the side bar's item is then selected to match
        // it.
        const int kind = w_.pcRefer->currentIndex();
        referenceItemClicked(kind);
        w_.dxNavBar->selectItem(TfmMain::grpRefer, kind);
        break;
    }
    case TfmMain::grpTodo:
        switchMainPage(TfmMain::pgTodo);
        w_.tasksPage->open();
        updateRibbonForPage(TfmMain::pgTodo, 9, 0);
        break;
    default:
        break;
    }
}

void PageSwitcher::localizeHeader()
{
    // The header names the page and the reference bar its kind in the new
    // language, also the page that the backstage covers and returns to.
    const int shown = w_.pcMain->currentIndex();
    const int page = shown == TfmMain::pgBackStage ? pageBeforeBackstage_ : shown;
    if (page > TfmMain::pgStart && page <= TfmMain::pgTodo)
        w_.lblHeader1->setText(plain(GetUIString(kGroupStrings[page - 1])));
    const int kind = w_.pcRefer->currentIndex();
    // Only the reference page has a translated kind name as its second header text; on other pages
    // that text is left alone.
    if (page == TfmMain::pgRefer && kind >= 0 && kind <= 8)
        ui::setDataText(w_.lblHeader2, plain(GetUIString(kReferHeaders[kind])));
}

// Shows a kind's sheet and opens its data. Places take their own way and return early; the other
// kinds go to the shared reference page if it handles them, or else to a plain table query.
void PageSwitcher::referenceItemClicked(int kind)
{
    if (kind < 0 || kind > 8)
        return;
    ui::setDataText(w_.lblHeader2, plain(GetUIString(kReferHeaders[kind])));
    switchReferencePage(kind);
    if (kind == 3 && w_.placesPage) {
        // Places: the tree on the first visit, then the map of the sheet shown.
        w_.placesPage->open();
        const int view = w_.pcPlace->currentIndex();
        updateRibbonForPage(TfmMain::pgRefer, kind, view);
        // On the table sheet the map starts only when online and TypeMaps is not 2, the same value
        // that disables the map button.
        if (view == 0 && PlacesPage::online() && w_.settings.TypeMaps != 2) {
            w_.placesPage->cbTypeMap->setCurrentIndex(0);
            w_.placesPage->startMap(1);
        } else if (view == 1) {
            w_.placesPage->pcPlaceChange(1);
        }
        return;
    }
    if (dmMain && dmMain->ADOConnection.isOpen()) {
        if (ReferencePage::handles(kind))
            w_.referPage->open(kind);
        else
            openPageQuery(w_.pages[TfmMain::pgRefer * 100 + kind]);
    }
    // Kinds without views of their own count as view 0, the table.
    updateRibbonForPage(TfmMain::pgRefer, kind, kind == 3 ? w_.pcPlace->currentIndex() : 0);
}

// Changes only the stacked page, not through switchMainPage(), so header, tabs and side bar still
// fit the covered page when it comes back.
void PageSwitcher::toggleBackstage()
{
    if (w_.pcMain->currentIndex() == TfmMain::pgBackStage) {
        w_.pcMain->setCurrentIndex(pageBeforeBackstage_);
        return;
    }
    pageBeforeBackstage_ = w_.pcMain->currentIndex();
    w_.pcMain->setCurrentIndex(TfmMain::pgBackStage);
}

// Returns -1 when a plain table query or the places page is not open, or when that query has no
// rows.
int PageSwitcher::currentRecordId(int page, int kind) const
{
    if (page == TfmMain::pgPers)
        return w_.persPage->currentId();
    if (page == TfmMain::pgFam)
        return w_.famPage->currentId();
    if (page == TfmMain::pgRefer && kind == 3 && w_.placesPage)
        return w_.placesPage->isOpen() ? w_.placesPage->currentId() : -1;
    if (page == TfmMain::pgEven)
        return w_.evenPage->currentId();
    // Reference kinds each have their own entry: with the reference page at 5, kind 2 is found
    // under 502, while page 4 uses 400.
    const int key = page == TfmMain::pgRefer ? page * 100 + kind : page * 100;
    // value() gives an empty record for an unknown key, where operator[] would add one to the map.
    const RecordPage p = w_.pages.value(key);
    if (!p.query || !p.query->isActive() || p.query->isEmpty())
        return -1;
    return p.query->fieldByName(p.key).asInteger();
}

// Opens the page's data where needed and moves to the record, but does not bring the page to the
// front. False means that the record was not found or the data could not be opened.
bool PageSwitcher::locateRecord(int page, int kind, int id)
{
    if (page == TfmMain::pgPers)
        return w_.persPage->locate(id);
    if (page == TfmMain::pgFam) {
        w_.famPage->open();
        return w_.famPage->locate(id);
    }
    if (page == TfmMain::pgRefer && ReferencePage::handles(kind))
        return w_.referPage->locate(kind, id);
    if (page == TfmMain::pgRefer && kind == 3 && w_.placesPage)
        return w_.placesPage->locate(id);
    if (page == TfmMain::pgEven) {
        w_.evenPage->open();
        return w_.evenPage->locate(id);
    }
    const int key = page == TfmMain::pgRefer ? page * 100 + kind : page * 100;
    // A reference, so that the query opened next is kept in the map.
    RecordPage& p = w_.pages[key];
    openPageQuery(p);
    return p.query && p.query->locate(p.key, id);
}

} // namespace kl
