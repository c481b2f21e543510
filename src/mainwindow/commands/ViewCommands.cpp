/*
 * Builds the drop-down menus for table settings, info panel and side list, and carries out their
 * commands on the page the main window shows. The constructor ties menu actions, grids and headers
 * to methods that mostly take a small integer tag; these find their target through currentPage(),
 * currentGrid() or sideList() and change the widgets directly. The widgets hold the state:
 * UpdateRibbonForPage() reads it back into the check marks, so it has to run after a page change.
 * restoreGrids() and saveGrids() move layouts between the widgets and their stored keys, leaving
 * the persons grid out. The window's pages and named actions must exist before the constructor
 * runs.
 */
#include "mainwindow/commands/ViewCommands.h"
#include "mainwindow/commands/DetailLayouts.h"
#include "mainwindow/pages/TreeExport.h"
#include "mainwindow/pages/PlacesPage.h"
#include "mainwindow/commands/PanelLayout.h"
#include "platform/ui/ModalRunner.h"

#include "common/report/ShowTrace.h"
#include "common/strings/UIStrings.h"
#include "common/ui/TcxGridAutoColumnWidth.h"
#include "database/TdmMain.h"
#include "platform/core/Error.h"
#include "mainwindow/PersonsModel.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/TfmMain.h"
#include "mainwindow/backstage/BackstageHooks.h"
#include "mainwindow/pages/FamiliesPage.h"
#include "mainwindow/pages/PersonsPage.h"
#include "platform/db/DatasetModel.h"
#include "platform/db/Query.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/GridView.h"
#include "platform/ui/WaitCursor.h"
#include "platform/text/Format.h"

#include <QAction>
#include <QActionGroup>
#include <QBoxLayout>
#include <QListView>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QProgressDialog>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableView>

namespace kl {

namespace {

const QString kMainKey = QStringLiteral("SOFTWARE\\KL\\fmMain");

// One command of the table menu. The tag selects the case in bnGroupByClick(), and the name is
// what UpdateRibbonForPage() looks for when it sets the check mark, so a renamed row must be
// renamed there too.
struct Toggle {
    const char* name;
    int tag;
    LocRes caption;
    // False for commands that act once, such as collapse and expand; they have no state to show.
    bool checkable;
};

// Rows stand in menu order, which differs from tag order. The constructor puts a separator after
// the row with tag 5, so moving that row moves the separator with it.
const Toggle kTable[] = {
    {"bnSetupColumns", 8, sTableCustomizeColumn, false}, {"bnFindPanel", 11, sTableFindPanel, true},
    {"bnGroupBy", 1, sTableGroupByPanel, true},          {"bnIndicator", 2, sTableIndicator, true},
    {"bnFooter", 3, sTableFooter, true},                 {"bnHeader", 4, sTableHeader, true},
    {"bnNavPanel", 5, sTableNavPanel, true},             {"bnCollapseAll", 9, sTableCollapseAll, false},
    {"bnExpandAll", 10, sTableExpandAll, false},         {"bnAutoWidth_2", 6, sTableAutoWidth, true},
    {"bnAutoPreview_2", 7, sTableAutoPreview, true},
};

// The layout key of each page's list under "SOFTWARE\KL\fmMain", where its
// columns and table settings are kept together.
const std::pair<const char*, const char*> kLayoutKeys[] = {
    {"grdFam", "grdFamTableView_V3"},         {"grdEven", "grdEvenTableView_V4"},
    {"grdDoc", "grdDocTableView"},            {"grdSour", "grdSourTableView_V1"},
    {"grdRepo", "grdRepoTableView_V4"},       {"grdEvenType", "grdEvenTypeTableView"},
    {"grdDyna", "grdDynaTableView_V2"},       {"grdReward", "grdRewardTableView"},
    {"grdCemetery", "grdCemeteryTableView"},  {"grdChurch", "grdChurchTableView"},
    {"grdTask", "grdTaskTableView_V2"},
};

// The dataset field of each column of a page's list, for its column sub-keys.
QStringList fieldsOf(const QTableView* grid)
{
    // A grid without a DatasetModel, or with one that has no dataset yet, gives an empty list,
    // because both conditions are part of the loop test.
    QStringList out;
    const auto* m = qobject_cast<const db::DatasetModel*>(grid->model());
    for (int c = 0; m && m->dataset() && c < m->columnCount(); ++c) {
        const int field = m->fieldOfColumn(c);
        // A column without a dataset field is named by its index, so the list keeps one entry per
        // column. Three columns with the fields ID, none and NAME give "ID", "1", "NAME".
        out << (field >= 0 ? m->dataset()->fieldDef(field).name : QString::number(c));
    }
    return out;
}

} // namespace

// Chooses the storage key of a grid. restoreGrids() and saveGrids() both use it, so a changed
// result leaves earlier saved settings unread.
QString ViewCommands::layoutKey(const QTableView* grid) const
{
    // The persons grid has one layout per project: project 7 gives
    // "SOFTWARE\KL\fmMain\grdPersTableViewV2_7".
    if (grid == w_.grdPers)
        return kMainKey + QStringLiteral("\\grdPersTableViewV2_%1").arg(w_.fProjectID);
    for (const auto& [name, key] : kLayoutKeys)
        if (grid->objectName() == QLatin1String(name))
            return kMainKey + QLatin1Char('\\') + QString::fromLatin1(key);
    // A grid missing from kLayoutKeys is stored under its own object name, so two such grids need
    // different names.
    return kMainKey + QLatin1Char('\\') + grid->objectName();
}

void ExtendGridHeaderMenu(QMenu* menu, QAbstractItemView* view)
{
    // The separator's name marks a menu that is already extended, so a second call adds nothing.
    if (!menu || !view || menu->findChild<QAction*>(QStringLiteral("_ExtPopupSeparator")))
        return;
    QAction* sep = menu->addSeparator();
    sep->setObjectName(QStringLiteral("_ExtPopupSeparator"));
    // The test above searches the menu's children, so the separator has to be one of them to be
    // found.
    sep->setParent(menu);
    auto* auto_ = new TcxGridAutoColumnWidth(view, menu);
    auto_->setText(GetUIString(sTableAutoWidth));
    auto_->updateChecked();
    menu->addAction(auto_);
}

// Finds the object by the name and parent that the ViewCommands constructor gives it; the result
// is null until that constructor has run.
ViewCommands* viewCommands(const TfmMain& window)
{
    return window.findChild<ViewCommands*>(QStringLiteral("viewCommands"), Qt::FindDirectChildrenOnly);
}

// Fills the three menus first, then connects the lists, then the view and print actions. Captions
// go through captions_ so that localize() can set them again later.
ViewCommands::ViewCommands(TfmMain& window)
    : QObject(&window)
    , w_(window)
{
    setObjectName(QStringLiteral("viewCommands"));
    tableMenu = new QMenu(&window);
    tableMenu->setObjectName(QStringLiteral("bnSetupTableMenu"));
    for (const Toggle& t : kTable) {
        QAction* a = tableMenu->addAction(GetUIString(t.caption));
        // Action and string id are kept as a pair for localize(); a command added without this
        // step would keep the language it was created in.
        captions_.append({a, t.caption});
        a->setObjectName(QString::fromLatin1(t.name));
        a->setCheckable(t.checkable);
        const int tag = t.tag;
        // Connected to triggered, which setChecked() does not emit. UpdateRibbonForPage() can
        // therefore set check marks without running the commands.
        connect(a, &QAction::triggered, this, [this, tag](bool down) { bnGroupByClick(tag, down); });
        if (t.tag == 5)
            tableMenu->addSeparator();
    }
    QMenu* lines = tableMenu->addMenu(GetUIString(sTableGroupGrid));
    captions_.append({lines->menuAction(), sTableGroupGrid});
    // An action group is exclusive by default, so checking one line style clears the others. The
    // position in the group is also the GridLines value: bnGridFullClick() casts it and
    // UpdateRibbonForPage() indexes with it.
    linesGroup = new QActionGroup(lines);
    const char* const lineNames[] = {"bnGridFull", "bnGridHorz", "bnGridVert", "bnGridNone"};
    const LocRes lineCaptions[] = {sTableGridFull, sTableGridHorz, sTableGridVert, sTableGridNone};
    for (int i = 0; i < 4; ++i) {
        QAction* a = lines->addAction(GetUIString(lineCaptions[i]));
        captions_.append({a, lineCaptions[i]});
        a->setObjectName(QString::fromLatin1(lineNames[i]));
        a->setCheckable(true);
        linesGroup->addAction(a);
        connect(a, &QAction::triggered, this, [this, i] { bnGridFullClick(i); });
    }
    w_.action(QStringLiteral("bnSetupTable"))->setMenu(tableMenu);

    infoMenu = new QMenu(&window);
    infoMenu->setObjectName(QStringLiteral("bnSetupInfoMenu"));
    infoGroup = new QActionGroup(infoMenu);
    const char* const infoNames[] = {"bnInfoPanelBottom", "bnInfoPanelTop", "bnInfoPanelHide"};
    const LocRes infoCaptions[] = {sInfoPanelPositionBottom, sInfoPanelPositionTop, sShowPhoto2};
    // The tags that bnInfoPanelBottomClick() expects for bottom, top and hide. They differ from
    // the positions 0, 1 and 2 in infoGroup, which UpdateRibbonForPage() uses.
    const int infoTags[] = {1, 4, 5};
    for (int i = 0; i < 3; ++i) {
        QAction* a = infoMenu->addAction(GetUIString(infoCaptions[i]));
        captions_.append({a, infoCaptions[i]});
        a->setObjectName(QString::fromLatin1(infoNames[i]));
        a->setCheckable(true);
        infoGroup->addAction(a);
        const int tag = infoTags[i];
        connect(a, &QAction::triggered, this, [this, tag] { bnInfoPanelBottomClick(tag); });
    }
    infoMenu->addSeparator();
    QAction* customize = infoMenu->addAction(GetUIString(sCustomizeLayout));
    captions_.append({customize, sCustomizeLayout});
    customize->setObjectName(QStringLiteral("bnInfoSetup"));
    connect(customize, &QAction::triggered, this, [this] { bnInfoSetupClick(); });
    w_.action(QStringLiteral("bnSetupInfo"))->setMenu(infoMenu);

    cardMenu = new QMenu(&window);
    cardMenu->setObjectName(QStringLiteral("bnSetupCardMenu"));
    listGroup = new QActionGroup(cardMenu);
    const char* const listNames[] = {"bnListLeft", "bnListRight", "bnListHide"};
    const LocRes listCaptions[] = {sInfoPanelPositionLeft, sInfoPanelPositionRight, sShowPhoto2};
    for (int i = 0; i < 3; ++i) {
        QAction* a = cardMenu->addAction(GetUIString(listCaptions[i]));
        captions_.append({a, listCaptions[i]});
        a->setObjectName(QString::fromLatin1(listNames[i]));
        a->setCheckable(true);
        listGroup->addAction(a);
        // Position 0, 1 or 2 becomes tag 1, 2 or 3, the same values that listAlign() returns and
        // that are kept for the next start.
        connect(a, &QAction::triggered, this, [this, i] { bnListLeftClick(i + 1); });
    }
    if (QAction* card = w_.action(QStringLiteral("bnSetupCard")))
        card->setMenu(cardMenu);

    // The lists: table settings attached, popup menus with refresh and save as,
    // the header menu with the auto-width command.
    for (auto it = w_.pages.begin(); it != w_.pages.end(); ++it) {
        QTableView* grid = it->grid;
        if (!grid)
            continue;
        ui::GridView* g = ui::GridView::of(grid);
        // Passed as a function, so the names can be taken from the model the grid has when they
        // are needed; the grid may have no model at this point.
        if (grid != w_.grdPers)
            g->setFieldNames([grid] { return fieldsOf(grid); });
        // The preview row shows the record's notes; a page's model may come later.
        g->setPreviewColumn([this, grid] {
            if (grid == w_.grdPers)
                return w_.persModel->columnOfField(QStringLiteral("NOTES"));
            // The page is searched for at call time because its model may be set after this
            // constructor. The column number counts in p.model, so it is returned just when the
            // grid really shows that model; otherwise the result is -1.
            for (const RecordPage& p : std::as_const(w_.pages))
                if (p.grid == grid && p.model && p.grid->model() == p.model)
                    return p.model->columnOfField(QStringLiteral("NOTES"));
            return -1;
        });
        grid->setContextMenuPolicy(Qt::CustomContextMenu);
        // The signal is sent only under the custom policy set above. For a scroll area the point
        // is relative to the viewport, so it is mapped from there and not from the grid.
        connect(grid, &QWidget::customContextMenuRequested, this,
                [this, grid](const QPoint& at) { popup(grid, grid->viewport()->mapToGlobal(at)); });
        QHeaderView* header = grid->horizontalHeader();
        header->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(header, &QWidget::customContextMenuRequested, this, [grid, header](const QPoint& at) {
            // A new menu for each request, so the auto-width entry is created from the view's
            // present state and goes away when exec() returns.
            QMenu menu;
            ExtendGridHeaderMenu(&menu, grid);
            menu.exec(header->mapToGlobal(at));
        });
    }
    const char* const views[] = {"bnViewTable", "bnViewCard", "bnViewMap"};
    // Position 0, 1 or 2 becomes tag 2, 3 or 4, the table, card and map tags of bnViewTreeClick().
    for (int i = 0; i < 3; ++i)
        connect(w_.action(QString::fromLatin1(views[i])), &QAction::triggered, this,
                [this, i] { bnViewTreeClick(i + 2); });
    // The print commands stay off while no report preview is installed.
    for (const char* print : {"bnPrintRefer", "bnPrintDoc", "bnPrintEvenPers", "bnPrintFam", "bnPrintPlace"}) {
        QAction* a = w_.action(QString::fromLatin1(print));
        if (!a)
            continue;
        // The print actions share one handler, since bnPrintDynaClick() works out the record kind
        // from the page shown.
        connect(a, &QAction::triggered, this, [this] { bnPrintDynaClick(); });
    }
    enablePrintCommands();
}

void ViewCommands::localize()
{
    // Each action is held by a QPointer, which turns null when the action is deleted, so such an
    // entry is skipped.
    for (const auto& [action, caption] : std::as_const(captions_))
        if (action)
            action->setText(GetUIString(caption));
}

// Looks up the page by its number times 100, plus the sub-page on the reference page: sub-page 3
// there has the key pgRefer * 100 + 3. The result is null for an unregistered page. It points into
// w_.pages, so don't keep it across changes to that container.
RecordPage* ViewCommands::currentPage() const
{
    const int page = w_.pcMain->currentIndex();
    int key = page * 100;
    if (page == TfmMain::pgRefer)
        key += w_.pcRefer->currentIndex();
    auto it = w_.pages.find(key);
    return it == w_.pages.end() ? nullptr : &it.value();
}

QTableView* ViewCommands::currentGrid() const
{
    RecordPage* p = currentPage();
    return p ? p->grid : nullptr;
}

void ViewCommands::bnViewTreeClick(int tag)
{
    const int page = w_.pcMain->currentIndex();
    // The kind has a meaning just on the reference page. Elsewhere it is 9, outside the range 0 to
    // 8 that printCode() accepts there.
    const int kind = page == TfmMain::pgRefer ? w_.pcRefer->currentIndex() : 9;
    QStackedWidget* pages = nullptr;
    if (page == TfmMain::pgPers)
        pages = w_.pcPers;
    else if (page == TfmMain::pgFam)
        pages = w_.pcFam;
    else if (page == TfmMain::pgDoc)
        pages = w_.pcDoc;
    else if (page == TfmMain::pgRefer && kind == 3)
        pages = w_.pcPlace;
    int view = 0;
    if (pages) {
        // Index 1 is the second view of a stack: the map on the places page, the card on the
        // others. A tag the page has no view for falls back to the table, so tag 4 on the families
        // page gives index 0.
        if (tag == 3 && pages != w_.pcPlace)
            view = 1;
        else if (tag == 4 && pages == w_.pcPlace)
            view = 1;
        pages->setCurrentIndex(view);
    }
    // Runs for pages without a view stack too, with view 0, so the ribbon follows in either case.
    w_.UpdateRibbonForPage(page, kind, view);
}

// Carries out a kTable command by its tag. The check state in down matters to the switches; tags
// 8, 9 and 10 ignore it.
void ViewCommands::bnGroupByClick(int tag, bool down)
{
    // The place tree opens and closes its own levels.
    if ((tag == 9 || tag == 10) && w_.placesPage && w_.pcMain->currentIndex() == TfmMain::pgRefer
        && w_.pcRefer->currentIndex() == 3) {
        if (tag == 10)
            w_.placesPage->expandAll();
        else
            w_.placesPage->collapseAll();
        return;
    }
    QTableView* grid = currentGrid();
    if (!grid)
        return;
    ui::GridView* g = ui::GridView::of(grid);
    switch (tag) {
    case 1: g->setGroupByBox(down); break;
    case 2: g->setIndicator(down); break;
    case 3: g->setFooter(down); break;
    case 4: g->setHeader(down); break;
    case 5: g->setNavigator(down); break;
    case 6: g->setColumnAutoWidth(down); break;
    case 7: g->setPreview(down); break;
    case 8: {
        // The field chooser: every column, shown or hidden.
        QMenu chooser;
        const QAbstractItemModel* m = grid->model();
        for (int c = 0; m && c < m->columnCount(); ++c) {
            QAction* a = chooser.addAction(m->headerData(c, Qt::Horizontal).toString());
            a->setCheckable(true);
            a->setChecked(!grid->isColumnHidden(c));
            // The column number is a logical index, as isColumnHidden() and setColumnHidden()
            // expect, so the entry still fits its column after the user has dragged columns
            // around.
            connect(a, &QAction::toggled, grid, [grid, c](bool on) { grid->setColumnHidden(c, !on); });
        }
        chooser.exec(grid->mapToGlobal(QPoint(0, 0)));
        break;
    }
    case 9: g->collapseAll(); break;
    case 10: g->expandAll(); break;
    case 11: g->setFindPanel(down); break;
    default: break;
    }
}

void ViewCommands::bnGridFullClick(int tag)
{
    // The clamp keeps the cast inside the four line styles: a tag of 7 becomes 3.
    if (QTableView* grid = currentGrid())
        ui::GridView::of(grid)->setGridLines(static_cast<ui::GridView::GridLines>(std::clamp(tag, 0, 3)));
}

void ViewCommands::bnInfoPanelBottomClick(int tag)
{
    RecordPage* p = currentPage();
    if (!p || !p->panel || !p->splitter || w_.pcMain->currentIndex() == TfmMain::pgTodo)
        return;
    // Hiding leaves the panel in the splitter at its old position.
    if (tag == 5) {
        p->panel->setVisible(false);
        return;
    }
    p->panel->setVisible(true);
    // insertWidget() moves a widget the splitter already holds. Tag 4 puts the panel first, above
    // the list; the remaining tags put it second.
    p->splitter->insertWidget(tag == 4 ? 0 : 1, p->panel);
}

QWidget* ViewCommands::infoLayout() const
{
    const int page = w_.pcMain->currentIndex();
    if (page == TfmMain::pgTodo)
        return nullptr;
    // Index 1 of the stack is the card view set by bnViewTreeClick(). While it is shown, the
    // card's own layout is arranged instead of the info panel.
    if (page == TfmMain::pgPers && w_.persPage && w_.pcPers->currentIndex() == 1)
        return w_.persPage->lcPersCard;
    if (page == TfmMain::pgFam && w_.famPage && w_.pcFam->currentIndex() == 1)
        return w_.famPage->lcFamCard;
    RecordPage* p = currentPage();
    return p ? p->panel : nullptr;
}

void ViewCommands::bnInfoSetupClick()
{
    QWidget* panel = infoLayout();
    const QString key = panel ? panelLayoutKey(panel->objectName()) : QString();
    // An empty key covers both a page without a panel and a panel with no place to store its
    // layout; no dialog opens then.
    if (key.isEmpty())
        return;
    TfmLayoutCustomize dlg(panelItems(panel), &w_);
    if (ui::execModal(dlg) != QDialog::Accepted)
        return;
    // Must come before saving, because savePanelLayout() gets the panel and not the list, and so
    // stores what the panel holds by then.
    applyPanelItems(panel, dlg.items());
    savePanelLayout(panel, key);
}

namespace {

// The widgets and storage name that belong to one page's side list. Null pointers mean that the
// page has none, which callers test before use.
struct SideList {
    QWidget* list = nullptr;
    QWidget* card = nullptr;
    QString held;
};

SideList sideList(const TfmMain& w, int page)
{
    if (page == TfmMain::pgPers && w.persPage)
        return {w.persPage->grdPers2, w.persPage->lcPersCard, QStringLiteral("gbPersList_Align")};
    if (page == TfmMain::pgFam && w.famPage)
        return {w.famPage->grdFam2, w.famPage->lcFamCard, QStringLiteral("gbFamsList_Align")};
    return {};
}

// Expects both widgets to be set and a tag from 1 to 3; the two callers check this. It changes the
// widgets but stores nothing, so restoreGrids() can use it as well.
void placeSideList(const SideList& s, int tag)
{
    if (tag == 3) {
        s.list->setVisible(false);
        return;
    }
    if (auto* row = qobject_cast<QBoxLayout*>(s.card->parentWidget()->layout())) {
        // Read before the removal, because the stretch belongs to the layout item that
        // removeWidget() deletes.
        const int stretch = row->stretch(row->indexOf(s.list));
        row->removeWidget(s.list);
        // Looked up after the removal, which may shift the card. With the list at 0 and the card
        // at 1, the card moves to 0; tag 2 then inserts at 1, to its right, and tag 1 at 0, to its
        // left.
        const int at = row->indexOf(s.card);
        row->insertWidget(tag == 2 ? at + 1 : at, s.list, stretch);
    }
    s.list->setVisible(true);
}

} // namespace

void ViewCommands::bnListLeftClick(int tag)
{
    const SideList s = sideList(w_, w_.pcMain->currentIndex());
    // The range test also protects the held value, since restoreGrids() ignores numbers outside 1
    // to 3.
    if (!s.list || !s.card || tag < 1 || tag > 3)
        return;
    placeSideList(s, tag);
    w_.setHeldValue(s.held, tag);
}

int ViewCommands::listAlign(int page) const
{
    const SideList s = sideList(w_, page);
    if (!s.list || !s.card)
        return 0;
    // isHidden() is asked rather than isVisible(), which would also be false for a list whose page
    // is merely not the one shown.
    if (s.list->isHidden())
        return 3;
    const QLayout* row = s.card->parentWidget()->layout();
    // Whichever of the two comes first in the row decides: list at 0 and card at 1 gives 1.
    return row && row->indexOf(s.list) < row->indexOf(s.card) ? 1 : 2;
}

void ViewCommands::bnRefreshPersClick()
{
    const int page = w_.pcMain->currentIndex();
    const int kind = page == TfmMain::pgRefer ? w_.pcRefer->currentIndex() : 9;
    RecordPage* p = currentPage();
    if (!p || !dmMain || !dmMain->ADOConnection.isOpen())
        return;
    // Taken before the data is reopened, since reopening can lose the current row; the number is
    // used at the end to find the record again.
    const int id = w_.currentRecordId(page, kind);
    ui::WaitScope wait;
    if (page == TfmMain::pgPers) {
        w_.persModel->open(&dmMain->ADOConnection);
    } else if (p->query && p->query->isActive()) {
        // Closing and opening runs the query again, so changes in the database appear. A query
        // that is not active is left alone, and the method then returns without reloading.
        p->query->close();
        p->query->open();
    } else {
        return;
    }
    if (id > 0)
        w_.locateRecord(page, kind, id);
}

void ViewCommands::bnSaveAsDynaClick()
{
    QTableView* grid = currentGrid();
    if (!grid || !grid->model())
        return;
    const TableFile file = askTableFile(&w_);
    // No path means that no file was chosen, so nothing is written or reported.
    if (file.path.isEmpty())
        return;
    ui::GridExportResult result;
    try {
        ui::WaitScope wait;
        QProgressDialog dlg(GetUIString(sSaveAs), GetUIString(sCancel), 0, 1000, &w_);
        // With a modal progress dialog, setValue() also handles waiting events, which lets a click
        // on the cancel button reach wasCanceled().
        dlg.setWindowModality(Qt::WindowModal);
        dlg.setMinimumDuration(1000);
        result = ui::exportGrid(grid, file.format, file.path, [&dlg](int done, int total) {
            // Scales progress to the dialog's range of 0 to 1000: 250 of 2000 rows gives 125. A
            // total of 0 gives 0 and avoids the division.
            dlg.setValue(total > 0 ? done * 1000 / total : 0);
            return !dlg.wasCanceled();
        });
    } catch (const Error& e) {
        // Stopping by the user arrives as an Error with exactly this message and needs no report.
        // The progress dialog is already destroyed here, as it was local to the try block.
        if (e.message() != QStringLiteral("cancelled"))
            ShowTrace(e);
        return;
    } catch (const std::exception& e) {
        ShowTrace(e);
        return;
    }
    reportTableExport(&w_, result);
}

QString ViewCommands::printCode(int page, int kind)
{
    switch (page) {
    case TfmMain::pgFam: return QStringLiteral("FAM");
    case TfmMain::pgEven: return QStringLiteral("EVEN");
    case TfmMain::pgDoc: return QStringLiteral("DOC");
    case TfmMain::pgRefer: {
        // Indexed by the sub-page of the reference page, so the order must follow that of pcRefer;
        // index 3 is the place list, as elsewhere in this class.
        const char* const codes[] = {"SOUR", "REPO", "EVENT_TYPE", "PLACE", "DYNA", "REWARD", "CEMETERY", "CHURCH", "BATTLE"};
        return kind >= 0 && kind < 9 ? QString::fromLatin1(codes[kind]) : QString();
    }
    default: return {};
    }
}

void ViewCommands::bnPrintDynaClick()
{
    const int page = w_.pcMain->currentIndex();
    const int kind = page == TfmMain::pgRefer ? w_.pcRefer->currentIndex() : 9;
    const QString code = printCode(page, kind);
    const int id = w_.currentRecordId(page, kind);
    // An empty list prints nothing.
    const auto& show = mainHooks().editors.ShowPreview;
    // Pages without a report code, such as the persons page, stop here too.
    if (code.isEmpty() || id <= 0 || !show)
        return;
    ui::WaitScope wait;
    show(code, id, QString());
}

void ViewCommands::enablePrintCommands()
{
    // The documents page enables its own print command with its current document.
    for (const char* print : {"bnPrintRefer", "bnPrintEvenPers", "bnPrintFam", "bnPrintPlace"})
        if (QAction* a = w_.action(QString::fromLatin1(print)))
            a->setEnabled(static_cast<bool>(mainHooks().editors.ShowPreview));
}

// Reads the state of the current page into the menus. The arguments are not used; page and grid
// come from the window itself, so the window must already have switched.
void ViewCommands::UpdateRibbonForPage(int page, int kind)
{
    enablePrintCommands();
    RecordPage* p = currentPage();
    Q_UNUSED(page);
    Q_UNUSED(kind);
    QTableView* grid = p ? p->grid : nullptr;
    ui::GridView* g = grid ? ui::GridView::of(grid) : nullptr;
    auto set = [this](const char* name, bool on) {
        if (QAction* a = tableMenu->findChild<QAction*>(QString::fromLatin1(name)))
            a->setChecked(on);
        for (QAction* a : tableMenu->actions())
            if (a->objectName() == QString::fromLatin1(name))
                a->setChecked(on);
    };
    if (g) {
        set("bnFindPanel", g->findPanel());
        set("bnGroupBy", g->groupByBox());
        set("bnIndicator", g->indicator());
        set("bnFooter", g->footer());
        set("bnHeader", g->header());
        set("bnNavPanel", g->navigator());
        set("bnAutoWidth_2", g->columnAutoWidth());
        set("bnAutoPreview_2", g->preview());
        linesGroup->actions().at(g->gridLines())->setChecked(true);
    }
    // The place tree has no find panel, group-by box or navigator.
    const bool placeTree = w_.pcMain->currentIndex() == TfmMain::pgRefer && w_.pcRefer->currentIndex() == 3;
    // Set on each call in both directions, so the three commands come back when the user leaves
    // the place tree.
    for (QAction* a : tableMenu->actions())
        if (a->objectName() == QLatin1String("bnFindPanel") || a->objectName() == QLatin1String("bnGroupBy")
            || a->objectName() == QLatin1String("bnNavPanel"))
            a->setEnabled(!placeTree);
    // On a page without a side list the result is 0 and the marks stay as they were. Otherwise 1
    // to 3 become positions 0 to 2 in the group.
    if (const int align = listAlign(w_.pcMain->currentIndex()))
        listGroup->actions().at(align - 1)->setChecked(true);
    if (p && p->panel && p->splitter) {
        // Positions in infoGroup, not tags: 2 is hidden, 1 is top (the panel is first in the
        // splitter) and 0 is bottom.
        const int which = p->panel->isHidden() ? 2 : p->splitter->indexOf(p->panel) == 0 ? 1 : 0;
        infoGroup->actions().at(which)->setChecked(true);
    }
}

// Brings back panel items, side lists, grid settings and detail layouts. The pages must have been
// built, since their widgets are changed directly.
void ViewCommands::restoreGrids()
{
    // The record panels' items, where the user arranged them.
    QList<QWidget*> panels;
    for (const RecordPage& p : std::as_const(w_.pages))
        panels << p.panel;
    if (w_.persPage)
        panels << w_.persPage->lcPersCard;
    if (w_.famPage)
        panels << w_.famPage->lcFamCard;
    // Pages without a panel have put null pointers in the list, and some panels may have no key;
    // both are passed over here.
    for (QWidget* panel : std::as_const(panels))
        if (panel && !panelLayoutKey(panel->objectName()).isEmpty())
            restorePanelLayout(panel, panelLayoutKey(panel->objectName()));
    // The side lists beside the cards stand where they stood.
    for (const int page : {int(TfmMain::pgPers), int(TfmMain::pgFam)}) {
        const SideList s = sideList(w_, page);
        // A missing or unreadable value becomes 0, which the range test rejects, so the side list
        // keeps the position it was built with.
        const int align = w_.heldValue(s.held).toInt();
        if (s.list && s.card && align >= 1 && align <= 3)
            placeSideList(s, align);
    }
    // The persons grid follows the project (applyPersonsLayout, savePersonsLayout).
    for (auto it = w_.pages.begin(); it != w_.pages.end(); ++it)
        if (it->grid && it->grid != w_.grdPers)
            ui::GridView::of(it->grid)->restore(layoutKey(it->grid), true);
    restoreDetailLayouts(w_);
}

void ViewCommands::saveGrids() const
{
    // Panel items and side lists are absent here because their commands store them at once. A grid
    // for which find() gives no GridView is skipped.
    for (auto it = w_.pages.cbegin(); it != w_.pages.cend(); ++it)
        if (it->grid && it->grid != w_.grdPers)
            if (ui::GridView* g = ui::GridView::find(it->grid))
                g->save(layoutKey(it->grid), true);
    saveDetailLayouts(w_);
}

void ViewCommands::popup(QTableView* grid, const QPoint& at)
{
    // Without the property the cast gives null, and the popup is then built from the grid's own
    // actions and the two common commands.
    auto* pageMenu = qobject_cast<QMenu*>(grid->property(kPageMenuProperty).value<QObject*>());
    if (pageMenu && grid->property(kPageMenuWholeProperty).toBool()) {
        pageMenu->exec(at);
        return;
    }
    QMenu menu;
    menu.setObjectName(QStringLiteral("gpmPopup"));
    // The page's own commands come first: those it keeps in a menu of its own
    // and those it put on the grid; then the commands every list has.
    QList<QAction*> own;
    if (pageMenu)
        own << pageMenu->actions();
    own << grid->actions();
    // Hidden actions are dropped, and a separator is taken just after a real command. A hidden
    // action, separator, Edit, separator, separator, Delete thus becomes Edit, separator, Delete.
    // The added actions still belong to their page and outlive this menu.
    for (QAction* a : std::as_const(own))
        if (a->isVisible() && (!a->isSeparator() || (!menu.actions().isEmpty() && !menu.actions().constLast()->isSeparator())))
            menu.addAction(a);
    if (!menu.actions().isEmpty() && !menu.actions().constLast()->isSeparator())
        menu.addSeparator();
    QAction* refresh = menu.addAction(GetUIString(sRefresh));
    refresh->setObjectName(QStringLiteral("bnRefresh"));
    QAction* save = menu.addAction(GetUIString(sSaveAs));
    save->setObjectName(QStringLiteral("bnSaveAs"));
    // exec() returns null when the menu is dismissed. The page's own actions run through their own
    // connections, so just the two local ones are compared here.
    QAction* chosen = menu.exec(at);
    if (chosen == refresh)
        bnRefreshPersClick();
    else if (chosen == save)
        bnSaveAsDynaClick();
}

} // namespace kl
