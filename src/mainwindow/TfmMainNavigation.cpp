// Navigation groups, pages, ribbon tabs and page shortcuts of the main window.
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

// The index is page - 1, because the start page has no caption of its own: page 1 takes sPersons,
// page 6 takes sTaskList. A new page needs its entry at the same position here and in kPageTabs.
const LocRes kGroupStrings[] = {sPersons, sFamilies, sPersEvents, sFotoDocs, sReferences, sTaskList};
// Header texts by reference kind 0 to 8. SwitchReferencePage and dxNavBarItemSOURClick refuse
// other kinds before they index these arrays.
const LocRes kReferHeaders[] = {sSours, sRepos, sEventTypes, sPlaces, sDynas, sAwards, sCemeteries, sChurchs, sBattles};
// The same nine kinds for the caption of the ribbon group. It differs from the header list at kind
// 4 only, sDyna in place of sDynas, so the two arrays must be changed together.
const LocRes kReferBars[] = {sSours, sRepos, sEventTypes, sPlaces, sDyna, sAwards, sCemeteries, sChurchs, sBattles};
// Indexed by the page itself, unlike kGroupStrings. The start page and the persons page share the
// first tab, hence the double entry.
const char* const kPageTabs[] = {"rtPerson", "rtPerson", "rtFam", "rtEvent", "rtDoc", "rtRefer", "rtTodo"};

// Captions keep one "&" where the strings escape it for mnemonics.
QString plain(const QString& s)
{
    // A caption such as "A && B" becomes "A & B"; a single "&" is left as it is.
    QString out = s;
    out.replace(QStringLiteral("&&"), QStringLiteral("&"));
    return out;
}

// UpdateRibbonForPage clears the shortcuts of these commands before it sets those of the new page.
// A command that gets a key there must be listed here too, or its key would stay behind after a
// page change and F2 could belong to two actions at once, which Qt treats as ambiguous.
const char* const kPageCommands[] = {
    "bnNewPerson", "bnEditPerson", "bnDelPerson", "bnPrev", "bnNext", "bnPersAddFavorit", "bnNewFam", "bnEditFam",
    "bnDelFam", "bnPrintFam", "bnAddEvenPers", "bnEditEvenPers", "bnDelEvenPers", "bnPrintEvenPers", "bnNewDoc",
    "bnEditDoc", "bnDelDoc", "bnPrintDoc", "bnNewRefer", "bnEditRefer", "bnDelRefer", "bnPrintRefer", "bnEditPlace",
    "bnDelPlace", "bnPrintPlace", "bnNewTask", "bnEditTask", "bnDelTask"};

// The page's dataset SQL: the table with the texts its header shows.
QString pageSql(const QString& table, const db::Connection& c)
{
    // The left joins keep a family in the list when one partner is not set; its name column is
    // then null. The two names need separate aliases because both come from PERS.
    if (table == QStringLiteral("FAM"))
        return QStringLiteral(
            "SELECT F.*, P1.DISPLAY_NAME AS DISPLAY_NAME1, P2.DISPLAY_NAME AS DISPLAY_NAME2 FROM FAM AS F "
            "LEFT JOIN PERS AS P1 ON P1.PERS_ID = F.PERS1_ID LEFT JOIN PERS AS P2 ON P2.PERS_ID = F.PERS2_ID "
            "ORDER BY F.FAM_ID");
    // Without an EVEN_TYPE table the join would fail, so such a project falls through to the plain
    // select and its rows come without type and person names.
    if (table == QStringLiteral("PERS_EVEN") && c.tableExists(QStringLiteral("EVEN_TYPE")))
        return QStringLiteral(
            "SELECT E.*, T.EVEN_TYPE_NAME, P1.DISPLAY_NAME AS DISPLAY_NAME, P2.DISPLAY_NAME AS DISPLAY_NAME2 "
            "FROM PERS_EVEN AS E LEFT JOIN EVEN_TYPE AS T ON T.EVEN_TYPE_ID = E.EVEN_TYPE_ID "
            "LEFT JOIN PERS AS P1 ON P1.PERS_ID = E.PERS_ID LEFT JOIN PERS AS P2 ON P2.PERS_ID = E.PERS_ID2 "
            "ORDER BY E.PERS_EVEN_ID");
    // A table name cannot be a bound parameter, so it goes into the text as a quoted identifier.
    // openPageQuery has checked by then that the table exists.
    return QStringLiteral("SELECT * FROM \"%1\"").arg(table);
}

} // namespace

// Builds the query and model of a page on first use and keeps both in the RecordPage entry.
// closeProjectDatasets deletes them and sets the pointers to null, which lets the next call build
// them again for another project.
void TfmMain::openPageQuery(RecordPage& page)
{
    // An existing query means the page is already open, so repeated calls cost nothing. Lazy pages
    // are left to their own page classes.
    if (page.lazy || page.query || !dmMain || !dmMain->ADOConnection.isOpen())
        return;
    // The query pointer stays null here, so a later call tries again once the table exists.
    if (!dmMain->ADOConnection.tableExists(page.table))
        return;
    ui::WaitScope wait;
    page.query = new db::Query(&dmMain->ADOConnection, this);
    page.query->setSql(pageSql(page.table, dmMain->ADOConnection));
    page.query->open();
    page.query->first();
    page.model = new db::DatasetModel(page.query, this);
    page.grid->setModel(page.model);
    page.model->bindView(page.grid);
    if (ui::GridView* g = ui::GridView::find(page.grid))
        g->watchModel();
}

// Brings the header, the navigation group, the stacked page and the ribbon tabs to one page. It
// loads no data itself; that happens in dxNavBarActiveGroupChanged, which calls this method and
// can also be started by it.
void TfmMain::SwitchMainPage(int page)
{
    // The page indexes kGroupStrings and kPageTabs below, so a number outside them must stop here.
    if (page < 0 || page > pgTodo)
        return;
    lblHeader1->setText(page == pgStart ? QString() : plain(GetUIString(kGroupStrings[page - 1])));
    if (page == pgTodo)
        lblHeader2->clear();
    // Groups follow the pages without the start page, so page 3 belongs to group 2. The start page
    // has no group and borrows that of the persons.
    const int group = page == pgStart ? grpPers : page - 1;
    // The comparison ends the mutual calls: when the group change calls back into this method, the
    // group is already active and this branch is skipped.
    if (dxNavBar->activeGroup() != group) {
        // Activating another group runs the group change, as a click would.
        dxNavBar->setActiveGroup(group);
    }
    // Set after the group change on purpose. For the start page that change may have brought up
    // the persons page, and this line puts the requested page back.
    pcMain->setCurrentIndex(page);
    dxRibbon->setTabVisible(QStringLiteral("rtPerson"), page <= pgPers);
    dxRibbon->setTabVisible(QStringLiteral("rtFam"), page == pgFam);
    dxRibbon->setTabVisible(QStringLiteral("rtEvent"), page == pgEven);
    dxRibbon->setTabVisible(QStringLiteral("rtDoc"), page == pgDoc);
    dxRibbon->setTabVisible(QStringLiteral("rtRefer"), page == pgRefer);
    dxRibbon->setTabVisible(QStringLiteral("rtTodo"), page == pgTodo);
    // Activated last, when the tab has been made visible and those of the other pages are hidden.
    dxRibbon->setActiveTab(QString::fromLatin1(kPageTabs[page]));
}

// Selects the sheet of a reference kind and the ribbon group that goes with it. Kind 3, the
// places, has a group of its own; the other eight share one group whose caption changes with the
// kind.
void TfmMain::SwitchReferencePage(int kind)
{
    if (kind < 0 || kind > 8)
        return;
    pcRefer->setCurrentIndex(kind);
    ui::RibbonGroup* refer = dxRibbon->group(QStringLiteral("dxBarManagerBarREFER"));
    ui::RibbonGroup* place = dxRibbon->group(QStringLiteral("dxBarManagerBarPLACE"));
    refer->setVisible(kind != 3);
    place->setVisible(kind == 3);
    if (kind != 3)
        refer->setCaption(plain(GetUIString(kReferBars[kind])));
}

// Sets shortcuts, view buttons and setup buttons for a page. The kind counts only on the reference
// page; the group change passes 9 for other pages, which lies outside 0 to 8. A view of 0 is the
// table, 1 the card, gallery or map. For the reference page with kind 3 and view 1, the table and
// map buttons are visible, the map is checked, and of the four setup buttons just bnSetupMap
// shows.
void TfmMain::UpdateRibbonForPage(int page, int kind, int view)
{
    // Keys are cleared for all pages first, since F2, F4 and Ctrl+Delete are reused from page to
    // page.
    for (const char* name : kPageCommands)
        action(QString::fromLatin1(name))->setShortcut({});
    // Paired with endUpdate at the end; an early return added between them would leave the ribbon
    // in its update state.
    dxRibbon->beginUpdate();
    auto set = [this](const char* name, QKeySequence keys) { action(QString::fromLatin1(name))->setShortcut(keys); };
    const QKeySequence f2(Qt::Key_F2), f4(Qt::Key_F4), del(Qt::CTRL | Qt::Key_Delete), print(Qt::CTRL | Qt::Key_P);
    switch (page) {
    case pgPers:
        set("bnNewPerson", f2);
        set("bnEditPerson", f4);
        set("bnDelPerson", del);
        set("bnPrev", QKeySequence(Qt::ALT | Qt::Key_Left));
        set("bnNext", QKeySequence(Qt::ALT | Qt::Key_Right));
        set("bnPersAddFavorit", QKeySequence(Qt::CTRL | Qt::Key_B));
        break;
    case pgFam:
        set("bnNewFam", f2);
        set("bnEditFam", f4);
        set("bnDelFam", del);
        set("bnPrintFam", print);
        break;
    case pgEven:
        set("bnAddEvenPers", f2);
        set("bnEditEvenPers", f4);
        set("bnDelEvenPers", del);
        set("bnPrintEvenPers", print);
        break;
    case pgDoc:
        set("bnNewDoc", f2);
        set("bnEditDoc", f4);
        set("bnDelDoc", del);
        set("bnPrintDoc", print);
        break;
    case pgRefer:
        // Places have no command on F2, so the key does nothing there after the clearing above.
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
    case pgTodo:
        set("bnNewTask", f2);
        set("bnEditTask", f4);
        set("bnDelTask", del);
        break;
    default:
        break;
    }
    QAction* table = action(QStringLiteral("bnViewTable"));
    QAction* card = action(QStringLiteral("bnViewCard"));
    QAction* map = action(QStringLiteral("bnViewMap"));
    QAction* info = action(QStringLiteral("bnSetupInfo"));
    const bool places = page == pgRefer && kind == 3;
    const bool tableCard = page == pgPers || page == pgFam || page == pgDoc;
    table->setVisible(tableCard || places);
    card->setVisible(tableCard);
    map->setVisible(places);
    table->setEnabled(page != pgEven);
    card->setEnabled(page != pgEven);
    // With TypeMaps at 2 the map button stays visible on the places page but cannot be used.
    map->setEnabled(places && settings.TypeMaps != 2);
    info->setEnabled(page != pgTodo);
    for (const char* s : {"bnSetupTable", "bnSetupCard", "bnSetupGallery", "bnSetupMap"})
        action(QString::fromLatin1(s))->setEnabled(true);
    table->setChecked(view == 0);
    // View 1 means the map on the places page, so the card must not be checked there as well.
    card->setChecked(view == 1 && !places);
    map->setChecked(view == 1 && places);
    action(QStringLiteral("bnSetupTable"))->setVisible(view == 0);
    action(QStringLiteral("bnSetupCard"))->setVisible(view == 1 && (page == pgPers || page == pgFam || page == pgTodo));
    action(QStringLiteral("bnSetupGallery"))->setVisible(view == 1 && page == pgDoc);
    action(QStringLiteral("bnSetupMap"))->setVisible(view == 1 && places);
    // 5-6: the table settings and the info panel's position of the page.
    if (ViewCommands* commands = viewCommands(*this))
        commands->UpdateRibbonForPage(page, kind);
    dxRibbon->endUpdate();
}

void TfmMain::updatePersonsHeader()
{
    const QModelIndex cur = grdPers->currentIndex();
    ui::setDataText(lblHeader2, cur.isValid() ? persModel->displayName(cur.row()) : QString());
}

// The second header label is shared by the pages. A change of the current person while another
// page is shown must not overwrite that page's text.
void TfmMain::onPersonsCurrentChanged()
{
    if (pcMain->currentIndex() == pgPers)
        updatePersonsHeader();
}

// Runs for a click in the navigation and for setActiveGroup. Each group first switches the page,
// then loads its data and sets the ribbon. Without an open project nothing is loaded.
void TfmMain::dxNavBarActiveGroupChanged()
{
    // The flag stops a nested call, should switching the page report a group change again.
    if (!dmMain || !dmMain->ADOConnection.isOpen() || inGroupChange_)
        return;
    inGroupChange_ = true;
    // The destructor clears the flag when an exception leaves the switch too; otherwise one failed
    // load would block later group changes.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{inGroupChange_};
    const int group = dxNavBar->activeGroup();
    switch (group) {
    case grpPers: {
        SwitchMainPage(pgPers);
        if (!persModel->isOpen()) {
            ui::WaitScope wait;
            persModel->open(&dmMain->ADOConnection);
        }
        // A newly opened list has no current row, so the first one is taken. An empty list keeps
        // none, and updatePersonsHeader then shows an empty text.
        if (!grdPers->currentIndex().isValid() && persModel->rowCount() > 0)
            grdPers->setCurrentIndex(persModel->index(0, 0));
        UpdateRibbonForPage(pgPers, 9, pcPers->currentIndex());
        // Called directly because the current row may not have changed on a return to this page,
        // while the label still holds another page's text.
        updatePersonsHeader();
        tlFavPers->reload();
        break;
    }
    case grpFam: {
        SwitchMainPage(pgFam);
        UpdateRibbonForPage(pgFam, 9, pcFam->currentIndex());
        famPage->open();
        famPage->dsFamDataChange(true);
        tlFavFam->reload();
        break;
    }
    case grpEven: {
        SwitchMainPage(pgEven);
        // Opened before header() is read for the label below.
        evenPage->open();
        UpdateRibbonForPage(pgEven, 9, 0);
        ui::setDataText(lblHeader2, evenPage->header());
        break;
    }
    case grpDoc: {
        SwitchMainPage(pgDoc);
        // The albums open with the tree expanded; the list follows the album.
        docPage->activate();
        UpdateRibbonForPage(pgDoc, 9, pcDoc->currentIndex());
        break;
    }
    case grpRefer: {
        SwitchMainPage(pgRefer);
        // The sheet last used is kept by pcRefer, so a return to the references reopens that kind
        // through the same path as a click on its item.
        const int kind = pcRefer->currentIndex();
        dxNavBarItemSOURClick(kind);
        dxNavBar->selectItem(grpRefer, kind);
        break;
    }
    case grpTodo:
        SwitchMainPage(pgTodo);
        tasksPage->open();
        UpdateRibbonForPage(pgTodo, 9, 0);
        break;
    default:
        break;
    }
}

void TfmMain::localizeHeader()
{
    // The header names the page and the reference bar its kind in the new
    // language, also the page that the backstage covers and returns to.
    const int page = pcMain->currentIndex() == pgBackStage ? pageBeforeBackstage_ : pcMain->currentIndex();
    if (page > pgStart && page <= pgTodo)
        lblHeader1->setText(plain(GetUIString(kGroupStrings[page - 1])));
    // Outside the reference page the second label is left alone, as it then shows text of another
    // page.
    const int kind = pcRefer->currentIndex();
    if (page == pgRefer && kind >= 0 && kind <= 8)
        ui::setDataText(lblHeader2, plain(GetUIString(kReferHeaders[kind])));
}

// Shows one reference kind: header, sheet and ribbon group first, then the data. Places take their
// own path and return early; kinds that ReferencePage handles go to it, and the rest are opened by
// openPageQuery.
void TfmMain::dxNavBarItemSOURClick(int kind)
{
    if (kind < 0 || kind > 8)
        return;
    ui::setDataText(lblHeader2, plain(GetUIString(kReferHeaders[kind])));
    SwitchReferencePage(kind);
    if (kind == 3 && placesPage) {
        // Places: the tree on the first visit, then the map of the sheet shown.
        placesPage->open();
        const int view = pcPlace->currentIndex();
        UpdateRibbonForPage(pgRefer, kind, view);
        // A table view starts the map beside it only when online and when TypeMaps is not 2.
        if (view == 0 && PlacesPage::online() && settings.TypeMaps != 2) {
            placesPage->cbTypeMap->setCurrentIndex(0);
            placesPage->startMap(1);
        } else if (view == 1) {
            placesPage->pcPlaceChange(1);
        }
        return;
    }
    // The header and ribbon are set even without a project; only the loading needs the connection.
    if (dmMain && dmMain->ADOConnection.isOpen()) {
        if (ReferencePage::handles(kind))
            referPage->open(kind);
        else
            openPageQuery(pages[pgRefer * 100 + kind]);
    }
    // Kind 3 arrives here only when there is no placesPage, and the ribbon then still follows the
    // sheet of pcPlace.
    UpdateRibbonForPage(pgRefer, kind, kind == 3 ? pcPlace->currentIndex() : 0);
}

// Works as a toggle. The page left is stored only on the way in, so a second call returns to it
// and cannot store the backstage as its own origin.
void TfmMain::showBackstage()
{
    if (pcMain->currentIndex() == pgBackStage) {
        pcMain->setCurrentIndex(pageBeforeBackstage_);
        return;
    }
    pageBeforeBackstage_ = pcMain->currentIndex();
    pcMain->setCurrentIndex(pgBackStage);
}

// Pages with a class of their own are asked first; the rest read the key field of their RecordPage
// query. The result is -1 when the generic query is missing, inactive or empty, or when the places
// are not open.
int TfmMain::currentRecordId(int page, int kind) const
{
    if (page == pgPers)
        return persPage->currentId();
    if (page == pgFam)
        return famPage->currentId();
    if (page == pgRefer && kind == 3 && placesPage)
        return placesPage->isOpen() ? placesPage->currentId() : -1;
    if (page == pgEven)
        return evenPage->currentId();
    // Keys are page * 100, plus the kind on the reference page. With the references as page 5,
    // kind 2 has key 502.
    const int key = page == pgRefer ? page * 100 + kind : page * 100;
    const RecordPage p = pages.value(key);
    if (!p.query || !p.query->isActive() || p.query->isEmpty())
        return -1;
    return p.query->fieldByName(p.key).asInteger();
}

// Counterpart of currentRecordId, but it may open the page's data first so that a record can be
// found on a page not visited yet.
bool TfmMain::locateRecord(int page, int kind, int id)
{
    if (page == pgPers)
        return persPage->locate(id);
    if (page == pgFam) {
        famPage->open();
        return famPage->locate(id);
    }
    if (page == pgRefer && ReferencePage::handles(kind))
        return referPage->locate(kind, id);
    if (page == pgRefer && kind == 3 && placesPage)
        return placesPage->locate(id);
    if (page == pgEven) {
        evenPage->open();
        return evenPage->locate(id);
    }
    const int key = page == pgRefer ? page * 100 + kind : page * 100;
    // A reference, not the copy that currentRecordId takes: openPageQuery must store the new query
    // and model in the map's own entry.
    RecordPage& p = pages[key];
    openPageQuery(p);
    return p.query && p.query->locate(p.key, id);
}

} // namespace kl
