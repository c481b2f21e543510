// The commands of the reference-book page: new, edit and delete of the shown
// book, the event categories, battle moves, the events naming a record and
// the links of sources and repositories.
#include "mainwindow/pages/ReferenceCommands.h"
#include "mainwindow/pages/ReferencePage.h"

#include "common/strings/FormatText.h"
#include "common/report/ShowTrace.h"
#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
#include "database/panels/ReferenceData.h"
#include "database/panels/ReferencePanels.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/TfmCategory.h"
#include "mainwindow/TfmMain.h"
#include "mainwindow/pages/EventsPage.h"
#include "mainwindow/pages/PersonEventsPanel.h"
#include "mainwindow/pages/PersonsPage.h"
#include "platform/core/Error.h"
#include "platform/db/DatasetModel.h"
#include "platform/db/Query.h"
#include "platform/shell/WebLinks.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/TaskDialog.h"
#include "platform/ui/WaitCursor.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>

namespace kl {

using enum ReferencePage::Kind;

namespace {

// The tables here are indexed by the sub-page kind, so their entries must keep the order of the
// ReferencePage kinds and of kSheets in ReferencePage.cpp. The place entry holds the slot of the
// places page, which has no dataset in this class.
const char* const kKeys[] = {"SOUR_ID",     "REPO_ID",     "EVEN_TYPE_ID", "PLACE_ID", "DYNASTY_ID",
                             "REWARD_ID",   "CEMETERY_ID", "CHURCH_ID",    "BATTLE_ID"};
// The column whose text names the record in the delete question; it is read from the current row
// before that row goes.
const char* const kNames[] = {"SOUR_NAME",     "REPO_NAME",     "EVEN_TYPE_NAME", "LONG_NAME", "DYNASTY_NAME",
                              "REWARD_NAME",   "CEMETERY_NAME", "CHURCH_NAME",    "BATTLE_NAME"};
const LocRes kQuestions[] = {sWarnDelSour,  sWarnDelRepo,  sWarnDelEvenType, sWarnDelPlace1, sWarnDelDyna,
                             sWarnDelReward, sWarnDelCemet, sWarnDelChurch,   sWarnDelBattle};

// The dictionary of each book events name (rewards 1, cemeteries 4, churches 8, battles 3).
int dictKindOf(int kind)
{
    // A result of 0 means that the book has no events list; bnAddEvenReferClick stops on it before
    // an editor is shown.
    switch (kind) {
    case ReferencePage::kReward: return 1;
    case ReferencePage::kCemetery: return 4;
    case ReferencePage::kChurch: return 8;
    case ReferencePage::kBattle: return 3;
    default: return 0;
    }
}

// The index is not checked here, so kind must be a valid one. Callers come here after a dataset or
// a row was found for the kind, which rules out the -1 that shownKind gives without a page
// control.
QString key(int kind)
{
    return QString::fromLatin1(kKeys[kind]);
}

// Yes is the default button, and a result other than Yes counts as a refusal.
bool ask(const QString& text, QWidget* parent)
{
    return ui::messageBox(text, GetUIString(sConfirmation), ui::Button::Yes | ui::Button::No, ui::Icon::Question,
                          ui::Button::Yes, parent)
        == ui::Button::Yes;
}

void warn(LocRes text, QWidget* parent)
{
    ui::messageBox(GetUIString(text), GetUIString(sWarning), static_cast<int>(ui::Button::Ok), ui::Icon::Warning,
                   ui::Button::Ok, parent);
}

void error(const QString& text, QWidget* parent)
{
    ui::messageBox(text, GetUIString(sError), static_cast<int>(ui::Button::Ok), ui::Icon::Error, ui::Button::Ok, parent);
}

// Falls back to category 1 when the category list is closed or empty, so a new type or category
// still gets a parent. It is the same category that bnDelCategoryClick refuses to delete.
int currentCategory()
{
    db::Query* q = dmMain->qryEventCat;
    return q->active() && !q->isEmpty() ? q->fieldByName(QStringLiteral("EVEN_CAT_ID")).asInteger() : 1;
}

// The events page's type tree follows the book's categories and types; a
// type's editor may also change whether it is offered in the new-event menu.
void eventTypesChanged(TfmMain& main, bool types)
{
    // Either page may be null, so the pointers are tested on the way and the book's commands work
    // without them.
    if (main.evenPage)
        main.evenPage->reloadTypeTree();
    if (types && main.persPage && main.persPage->persEvents)
        main.persPage->persEvents->BuildNewEventMenu();
}

} // namespace

// ---- new, edit, delete -------------------------------------------------------

void ReferenceCommands::bnNewReferClick(int parentTag)
{
    // The kind is -1 without a page control; onPage then has to hold before anything is opened.
    const int kind = refs_.shownKind();
    if (!refs_.onPage() || !dmMain)
        return;
    // The hooks are function objects that may be unset. The form "hook && hook(...)" turns an
    // unset hook into false, and the command then ends without a refresh. The first argument is 0
    // for a new record and 1 for an edit; reopenAt later uses id to find the record, so the editor
    // has to fill it in.
    const EditorHost& h = mainHooks().editors;
    int id = -1;
    bool ok = false;
    switch (kind) {
    case kSour: ok = h.ShowSour && h.ShowSour(0, id); break;
    case kRepo: ok = h.ShowRepo && h.ShowRepo(0, id); break;
    // The new type is filed under the category that is current in the tree, or under 1 when there
    // is none.
    case kEvenType: ok = h.ShowEventType && h.ShowEventType(0, currentCategory(), id); break;
    case kDyna: ok = h.ShowDynasty && h.ShowDynasty(0, id); break;
    case kReward: ok = h.ShowReward && h.ShowReward(0, id); break;
    case kCemetery: ok = h.ShowCemetery && h.ShowCemetery(0, id); break;
    case kChurch: ok = h.ShowChurch && h.ShowChurch(0, id); break;
    case kBattle: {
        int parent = parentTag;
        // The toolbar command passes -2, so the parent comes from the Tag that setBattleCommands
        // last wrote to bnNewRefer; without a Tag it becomes 0. The two battle menu commands pass
        // their own Tag instead: with Tag 7 the new battle goes under battle 7.
        if (parent == -2) {
            const QVariant tag = main_.action(QStringLiteral("bnNewRefer"))->property("Tag");
            parent = tag.isValid() ? tag.toInt() : 0;
        }
        ok = h.ShowBattle && h.ShowBattle(0, parent, id);
        break;
    }
    default: break;
    }
    if (!ok)
        return;
    // Created after the editor has returned, so the wait cursor covers the refresh and not the
    // time spent in the dialog.
    ui::WaitScope wait;
    // The lists built from the event types are dropped before the book itself is read again.
    if (kind == kEvenType)
        resetPlaceEventTypes();
    reopenAt(kind, id);
}

void ReferenceCommands::bnEditReferClick()
{
    const int kind = refs_.shownKind();
    // hasRows also covers a null dmMain, as no dataset is found then, so the dataset can be used
    // below without another test.
    if (!refs_.onPage() || !refs_.hasRows(kind))
        return;
    db::Query* q = ReferencePage::dataset(kind);
    const EditorHost& h = mainHooks().editors;
    // The key is read before the editor opens and is used again by reopenAt, so the edited record
    // becomes current after the list is re-read.
    int id = q->fieldByName(key(kind)).asInteger();
    bool ok = false;
    switch (kind) {
    case kSour: ok = h.ShowSour && h.ShowSour(1, id); break;
    case kRepo: ok = h.ShowRepo && h.ShowRepo(1, id); break;
    case kEvenType:
        // The type's own category is passed, read from the row and not from the category tree.
        ok = h.ShowEventType && h.ShowEventType(1, q->fieldByName(QStringLiteral("EVEN_CAT_ID")).asInteger(), id);
        break;
    case kDyna: ok = h.ShowDynasty && h.ShowDynasty(1, id); break;
    case kReward: ok = h.ShowReward && h.ShowReward(1, id); break;
    case kCemetery: ok = h.ShowCemetery && h.ShowCemetery(1, id); break;
    case kChurch: ok = h.ShowChurch && h.ShowChurch(1, id); break;
    case kBattle:
        // The battle keeps its present parent as the editor's starting point, taken from the row
        // and not from a command's Tag.
        ok = h.ShowBattle && h.ShowBattle(1, q->fieldByName(QStringLiteral("PARENT_ID")).asInteger(), id);
        break;
    default: break;
    }
    if (!ok)
        return;
    ui::WaitScope wait;
    if (kind == kEvenType)
        resetPlaceEventTypes();
    reopenAt(kind, id);
}

void ReferenceCommands::bnDelReferClick()
{
    const int kind = refs_.shownKind();
    if (!refs_.onPage() || !refs_.hasRows(kind))
        return;
    db::Query* q = ReferencePage::dataset(kind);
    const EditorHost& h = mainHooks().editors;
    // The id and the name are taken while the row still exists; the question and the delete both
    // work with these copies.
    const int id = q->fieldByName(key(kind)).asInteger();
    const QString name = q->fieldByName(QString::fromLatin1(kNames[kind])).asString();
    if (kind == kBattle) {
        // The dataset can have a current record while no tree node is current; without this test a
        // battle that is not marked in the tree could be deleted.
        if (!refs_.tlBattle->currentIndex().isValid())
            return;
        // The page checks before it asks; DeleteBattle checks again itself.
        if (id == 1) {
            warn(sWarnDelPlace1, &main_);
            return;
        }
        // Children hang on column 0 of a tree row, so the current index is first moved to that
        // column. A battle with children is refused, since they would be left without their
        // parent.
        if (refs_.sheet(kBattle).treeModel->rowCount(refs_.tlBattle->currentIndex().siblingAtColumn(0)) > 0) {
            warn(sWarnDelPlace2, &main_);
            return;
        }
    }
    if (!ask(formatText(GetUIString(kQuestions[kind]), {name}), &main_))
        return;
    // An unset hook leaves del empty; the test just before the call stops the command, as calling
    // an empty std::function would throw.
    std::function<bool(int)> del;
    switch (kind) {
    case kSour: del = h.DeleteSour; break;
    case kRepo: del = h.DeleteRepo; break;
    case kEvenType: del = h.DeleteEventType; break;
    case kDyna: del = h.DeleteDynasty; break;
    case kReward: del = h.DeleteReward; break;
    case kCemetery: del = h.DeleteCemetery; break;
    case kChurch: del = h.DeleteChurch; break;
    case kBattle: del = h.DeleteBattle; break;
    default: break;
    }
    // Both positions have to be taken before the delete, while the grid row or tree node still
    // stands. With rows 0 to 4 and row 4 deleted, reopenAtRow gets 4 and clamps it to 3, the new
    // last row.
    const int row = focusedRow(kind);
    const int nextBattle = kind == kBattle ? battleAfterDelete() : -1;
    // A false result leaves the lists and the current record as they are.
    if (!del || !del(id))
        return;
    ui::WaitScope wait;
    if (kind == kEvenType)
        resetPlaceEventTypes();
    // The documents query lets go of the deleted battle before the battles are read again.
    if (kind == kBattle)
        dmMain->qryBattleDoc->setParam(QStringLiteral("BATTLE_ID"), QVariant());
    // The routine deleted the row: the list is only read again.
    if (nextBattle > 0)
        reopenAt(kind, nextBattle);
    else
        reopenAtRow(kind, row);
    // The list gets the keyboard focus back after the dialogs, so the next record can be handled
    // from the keyboard.
    focusList(kind);
}

int ReferenceCommands::battleAfterDelete() const
{
    // The node that takes the deleted one's place in the tree: its next
    // sibling, else the one before it, else its parent.
    const QModelIndex node = refs_.tlBattle->currentIndex().siblingAtColumn(0);
    // With -1 the caller falls back to the row position and does not search for an id.
    if (!node.isValid())
        return -1;
    // With children A, B and C under P, deleting B gives C, deleting C gives B, and deleting an
    // only child gives P. Asking for row -1 gives an invalid index, which leads on to the parent.
    QModelIndex next = node.sibling(node.row() + 1, 0);
    if (!next.isValid())
        next = node.sibling(node.row() - 1, 0);
    if (!next.isValid())
        next = node.parent();
    // The tree index is turned into a dataset row; an invalid node, as for a single top-level
    // battle, gives -1.
    const int row = next.isValid() ? refs_.sheet(kBattle).treeModel->rowOfIndex(next) : -1;
    if (row < 0)
        return -1;
    db::Query* q = dmMain->qryBattle;
    // The id is returned and not the row, because rows can shift when the list is read again.
    // storedRow translates the shown row before the value is fetched.
    return q->valueAt(q->storedRow(row), q->fieldIndex(QStringLiteral("BATTLE_ID"))).toInt();
}

int ReferenceCommands::focusedRow(int kind) const
{
    // A grid answers with its own current row, which is -1 when nothing is current; for a tree
    // sheet the dataset's record number stands in. reopenAtRow clamps either value.
    const ReferencePage::Sheet& s = refs_.sheet(kind);
    if (s.grid)
        return s.grid->currentIndex().row();
    db::Query* q = ReferencePage::dataset(kind);
    return q ? q->recNo() : -1;
}

void ReferenceCommands::focusList(int kind)
{
    const ReferencePage::Sheet& s = refs_.sheet(kind);
    if (s.grid)
        s.grid->setFocus();
    else if (s.tree)
        s.tree->setFocus();
}

void ReferenceCommands::reopenAt(int kind, int id)
{
    // A kind without a dataset, such as the places, is left alone.
    db::Query* q = ReferencePage::dataset(kind);
    if (!q)
        return;
    if (kind == kBattle)
        dmMain->qryBattleDoc->setParam(QStringLiteral("BATTLE_ID"), QVariant());
    // Closing, opening and moving are bracketed by disableControls and enableControls, so that the
    // bound views follow the final position and not the steps between.
    q->disableControls();
    q->close();
    q->open();
    // The record may be absent from the list it was edited in, for example a type given a category
    // other than the one the list is filtered by; the first row is taken then.
    if (!q->locate(key(kind), id))
        q->first();
    q->enableControls();
    if (kind == kBattle)
        refs_.tlBattle->expandAll();
    // Run directly, so that the panel, notes and commands match the record without relying on a
    // change signal.
    refs_.runHandler(kind);
    // The comparison relies on the kinds from kReward on being those with an events list.
    // updateCommands can only switch the add button off; this call switches it on again, for
    // instance after the first reward of an empty book.
    if (kind >= kReward)
        prepareEventAddButton(kind);
}

void ReferenceCommands::reopenAtRow(int kind, int row)
{
    db::Query* q = ReferencePage::dataset(kind);
    if (!q)
        return;
    q->disableControls();
    q->close();
    q->open();
    // The count is tested first because std::clamp needs its lower bound not above the upper one,
    // and an empty list would give 0 and -1. A row of -1 is clamped to 0.
    if (q->recordCount() > 0)
        q->moveTo(std::clamp(row, 0, q->recordCount() - 1));
    q->enableControls();
    if (kind == kBattle)
        refs_.tlBattle->expandAll();
    // The add button needs no rebuilding after a delete: the event types it offers stay the same,
    // and updateCommands switches it off when no row is left.
    refs_.runHandler(kind);
}

void ReferenceCommands::grdEvenTypeDBTableView1IS_SHOWPropertiesChange(int row, bool shown)
{
    // The row comes from the grid's check box, so it is checked against the present record count
    // before the dataset is asked for a value.
    db::Query* q = dmMain ? dmMain->qryEventType : nullptr;
    if (!q || !q->active() || row < 0 || row >= q->recordCount())
        return;
    // The clicked row need not be the current record, so its id is read through storedRow without
    // moving the dataset.
    const int typeId = q->valueAt(q->storedRow(row), q->fieldIndex(QStringLiteral("EVEN_TYPE_ID"))).toInt();
    try {
        dmMain->ADOConnection.exec(QStringLiteral("UPDATE EVEN_TYPE SET IS_SHOW = ? WHERE EVEN_TYPE_ID = ?"),
                                   {{{}, shown ? 1 : 0}, {{}, typeId}});
    } catch (const Error& e) {
        // A failed update is traced and the list is not read again, so the grid goes on showing
        // the stored value.
        ShowTrace(e);
        return;
    }
    // The grid shows what the dataset holds, so the new mark appears only after a re-read; the
    // changed type becomes current again.
    q->disableControls();
    q->close();
    q->open();
    if (!q->locate(QStringLiteral("EVEN_TYPE_ID"), typeId))
        q->first();
    q->enableControls();
    eventTypesChanged(main_, true);
}

void ReferenceCommands::resetPlaceEventTypes()
{
    // The place map's type list and overlay are rebuilt on their next use.
    dmMain->qryPlaceEvenType->close();
    dmMain->dxEvenPlace.close();
    eventTypesChanged(main_, true);
}

// ---- event categories ----------------------------------------------------------

void ReferenceCommands::bnNewCategoryClick()
{
    if (!dmMain || !dmMain->qryEventCat->active())
        return;
    // An empty optional means that no name was given, and nothing is inserted.
    const std::optional<QString> name = askCategoryName(GetUIString(sNewCategory), GetUIString(sCategortName), &main_);
    if (!name)
        return;
    ui::WaitScope wait;
    // The new category goes below the current one, or below category 1 when none is current; the
    // returned id is used to find it in the re-read tree.
    const int id = refdata::insertEventCategory(dmMain->ADOConnection, currentCategory(), *name);
    db::Query* q = dmMain->qryEventCat;
    q->close();
    q->open();
    refs_.tlEventCat->expandAll();
    if (!q->locate(QStringLiteral("EVEN_CAT_ID"), id))
        q->first();
    // The second argument is false because a category does not change which types the new-event
    // menu offers.
    eventTypesChanged(main_, false);
}

void ReferenceCommands::bnDelCategoryClick()
{
    db::Query* q = dmMain ? dmMain->qryEventCat : nullptr;
    if (!q || !q->active() || q->isEmpty())
        return;
    const int id = q->fieldByName(QStringLiteral("EVEN_CAT_ID")).asInteger();
    if (!ask(formatText(GetUIString(sWarnDelCategory), {q->fieldByName(QStringLiteral("EVEN_CAT_NAME")).asString()}),
             &main_))
        return;
    // This refusal comes after the question, whereas the battles are checked before it.
    if (id == 1) {
        error(GetUIString(sWarnDelCategory1), &main_);
        return;
    }
    if (!refs_.tlEventCat->currentIndex().isValid())
        return;
    db::Connection& c = dmMain->ADOConnection;
    // The same list of ids serves the check and the delete, so a type in any category of the
    // subtree stops the whole delete and no part of the branch is removed.
    const QList<int> ids = refdata::categorySubtree(c, id);
    if (refdata::categoriesHaveTypes(c, ids)) {
        error(GetUIString(sWarnDelCategory2), &main_);
        return;
    }
    try {
        // The wait cursor lives inside the try block and is destroyed before the handler runs, so
        // the error box does not appear under it.
        ui::WaitScope wait;
        refdata::deleteCategories(c, ids);
        q->disableControls();
        q->close();
        q->open();
        // The category that was current no longer exists, so the tree starts again at its first
        // record.
        q->first();
        q->enableControls();
        refs_.tlEventCat->expandAll();
        eventTypesChanged(main_, false);
    } catch (const std::exception& e) {
        // An Error carries its text as a QString; other exceptions offer only what(), which is
        // converted from the local 8-bit encoding.
        const QString message = dynamic_cast<const Error*>(&e) ? static_cast<const Error&>(e).message()
                                                                : QString::fromLocal8Bit(e.what());
        // The message takes two arguments, a line break and the error text, in this order.
        error(formatText(GetUIString(sErrorDelete), {QStringLiteral("\n"), message}), &main_);
    }
}

void ReferenceCommands::bnExpandCategoryClick(int tag)
{
    // The values match the Tag properties that buildSheet gives the two buttons; another value
    // changes nothing.
    if (tag == 1)
        refs_.tlEventCat->expandAll();
    else if (tag == 2)
        refs_.tlEventCat->collapseAll();
}

void ReferenceCommands::bnExpandAllEvenTypeClick(QTreeView* tlEvenType, int tag)
{
    if (!tlEvenType)
        return;
    if (tag == 1)
        tlEvenType->expandAll();
    else if (tag == 2)
        tlEvenType->collapseAll();
}

bool ReferenceCommands::tlEventCatDragOver(const QObject* source, const QModelIndex& target) const
{
    if (!target.isValid())
        return false;
    // A drag can name the view or its viewport as its source, so both are accepted for the types
    // grid and for the tree itself.
    return source == refs_.grdEvenType || source == refs_.grdEvenType->viewport() || source == refs_.tlEventCat
        || source == refs_.tlEventCat->viewport();
}

void ReferenceCommands::tlEventCatDragDrop(const QObject* source, const QModelIndex& target)
{
    if (!tlEventCatDragOver(source, target) || !dmMain)
        return;
    // Column 1 of the category tree holds EVEN_CAT_ID; buildEventTypes hides it, but its data can
    // still be read here. Changing the order of the tree's columns would break this.
    const QModelIndex idCell = target.siblingAtColumn(1);
    bool isInt = false;
    const int catId = idCell.data().toString().toInt(&isInt);
    // A cell without a number cancels the drop, as toInt would otherwise pass 0 off as a category
    // id.
    if (!isInt)
        return;
    db::Connection& c = dmMain->ADOConnection;
    if (source == refs_.tlEventCat || source == refs_.tlEventCat->viewport()) {
        // A category dropped onto another; never onto itself or below itself.
        const int moved = currentCategory();
        // On false nothing was moved, so the tree is left as it stands and keeps its expansion.
        if (!refdata::moveEventCategory(c, moved, catId))
            return;
        db::Query* q = dmMain->qryEventCat;
        q->close();
        q->open();
        refs_.tlEventCat->expandAll();
        // The moved category stays current at its new place in the tree.
        q->locate(QStringLiteral("EVEN_CAT_ID"), moved);
        eventTypesChanged(main_, false);
        return;
    }
    // Of several selected types only the first moves.
    QModelIndexList rows = refs_.grdEvenType->selectionModel()->selectedRows();
    // When no whole row is selected, the current cell's row stands in.
    if (rows.isEmpty() && refs_.grdEvenType->currentIndex().isValid())
        rows << refs_.grdEvenType->currentIndex();
    if (rows.isEmpty())
        return;
    // The selection model does not promise row order, so the rows are sorted: with row 5 selected
    // before row 2, the type in row 2 is moved.
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    db::Query* types = dmMain->qryEventType;
    const int typeId = types->valueAt(types->storedRow(rows.first().row()), types->fieldIndex(QStringLiteral("EVEN_TYPE_ID"))).toInt();
    refdata::moveEventType(c, typeId, catId);
    eventTypesChanged(main_, false);
    // The handler for a change of category is run for the focused category, so the types list is
    // filtered afresh; without a focused category the list is simply reopened.
    const QModelIndex focused = refs_.tlEventCat->currentIndex();
    if (focused.isValid())
        dsEventCatDataChange(*dmMain, *refs_.tlEventCat->model(), focused, 1);
    else
        types->reopen(QStringLiteral("EVEN_TYPE_ID"));
}

bool ReferenceCommands::tlBattleDragOver(const QObject* source, const QModelIndex& target) const
{
    // Battles are accepted only from their own tree, again under either of its two source objects.
    return target.isValid() && (source == refs_.tlBattle || source == refs_.tlBattle->viewport());
}

void ReferenceCommands::tlBattleDragDrop(const QObject* source, const QModelIndex& target)
{
    if (!tlBattleDragOver(source, target) || !refs_.hasRows(kBattle))
        return;
    db::Query* q = dmMain->qryBattle;
    // The dragged battle is the dataset's current record; the target's id is looked up by row, so
    // the current record does not move.
    const int moved = q->fieldByName(QStringLiteral("BATTLE_ID")).asInteger();
    const int row = refs_.sheet(kBattle).treeModel->rowOfIndex(target);
    if (row < 0)
        return;
    const int parent = q->valueAt(q->storedRow(row), q->fieldIndex(QStringLiteral("BATTLE_ID"))).toInt();
    // On false the move was refused or had no effect, and the tree keeps its state.
    if (!refdata::moveBattle(dmMain->ADOConnection, moved, parent))
        return;
    reopenAt(kBattle, moved);
}

// ---- events naming the current record -----------------------------------------

db::Query* ReferenceCommands::eventsDataset() const
{
    // dmMain is not tested here, so callers must have done so before they ask for a list.
    switch (refs_.shownKind()) {
    case kReward: return dmMain->qryRewardEven;
    case kCemetery: return dmMain->qryCemeteryEven;
    case kChurch: return dmMain->qryChurchEven;
    case kBattle: return dmMain->qryBattleEven;
    default: return nullptr;
    }
}

void ReferenceCommands::prepareEventAddButton(int kind)
{
    // Sheets without an events list have no such button and return here.
    QToolButton* b = refs_.sheet(kind).bnAddEven;
    if (!b || !dmMain || !dmMain->ADOConnection.isOpen())
        return;
    // One menu serves the reward, cemetery, church and battle sheets, so it is emptied first and
    // filled for the given kind.
    refs_.pmNewEvenRefer->clear();
    const QList<QPair<int, QString>> types = refdata::eventTypesForDictionary(dmMain->ADOConnection, dictKindOf(kind));
    // Adding needs both an event editor and a current record that the event can name.
    const bool can = bool(mainHooks().editors.ShowEvenPers) && refs_.hasRows(kind);
    // The Tag steers the click handler in connectCommands. With a single type, say id 12, Tag is
    // 12 and a click opens the editor at once. With several, Tag is -1, the click handler does
    // nothing and the menu picks the type. With none, the button is disabled.
    if (types.size() == 1) {
        b->setMenu(nullptr);
        b->setPopupMode(QToolButton::DelayedPopup);
        b->setProperty("Tag", types.first().first);
        b->setEnabled(can);
    } else if (types.size() > 1) {
        for (const auto& [id, name] : types) {
            // Qt takes a single ampersand in an action's text as a shortcut mark, so "Birth &
            // baptism" is passed on with two.
            QAction* a = refs_.pmNewEvenRefer->addAction(QString(name).replace(QLatin1Char('&'), QStringLiteral("&&")));
            a->setObjectName(QStringLiteral("pmNewEvenRefer") + QString::number(id));
            a->setProperty("Tag", id);
            // The page is the context object, so the connection ends with the page that owns these
            // commands. The id is captured by value and outlives the loop.
            QObject::connect(a, &QAction::triggered, &refs_, [this, id] { bnAddEvenReferClick(id); });
        }
        b->setMenu(refs_.pmNewEvenRefer);
        b->setPopupMode(QToolButton::InstantPopup);
        b->setProperty("Tag", -1);
        b->setEnabled(can);
    } else {
        b->setMenu(nullptr);
        b->setPopupMode(QToolButton::DelayedPopup);
        b->setProperty("Tag", -1);
        b->setEnabled(false);
    }
}

void ReferenceCommands::bnAddEvenReferClick(int typeId)
{
    const int kind = refs_.shownKind();
    const int dict = dictKindOf(kind);
    // The guards also cover a null dmMain, through hasRows, and the Tag of -1 that means no single
    // type.
    if (!refs_.onPage() || dict == 0 || typeId < 0 || !refs_.hasRows(kind) || !mainHooks().editors.ShowEvenPers)
        return;
    // The record's id and its dictionary go to the editor together, because an id alone does not
    // tell a reward from a church.
    const int recordId = refs_.currentId(kind);
    int id = -1;
    if (!mainHooks().editors.ShowEvenPers(0, typeId, -1, id, recordId, dict))
        return;
    ui::WaitScope wait;
    db::Query* ev = eventsDataset();
    ev->disableControls();
    ev->close();
    ev->open();
    // The new event becomes current if the re-read list contains it; otherwise the result is
    // ignored.
    ev->locate(QStringLiteral("PERS_EVEN_ID"), id);
    ev->enableControls();
    dmMain->UpdateNavCounts(dmMain->qryEvenPers, QStringLiteral("PERS_EVEN_ID"));
    refs_.updateCommands();
}

void ReferenceCommands::bnEditEvenReferClick()
{
    db::Query* ev = refs_.onPage() && dmMain ? eventsDataset() : nullptr;
    if (!ev || !ev->active() || ev->isEmpty() || !mainHooks().editors.ShowEvenPers)
        return;
    const int persId = ev->fieldByName(QStringLiteral("PERS_ID")).asInteger();
    // Taken before the editor runs, so it tells whether this event's person was on the persons
    // page when the command began.
    const bool shown = main_.persPage && main_.persPage->currentId() == persId;
    int id = ev->fieldByName(QStringLiteral("PERS_EVEN_ID")).asInteger();
    // The two last arguments are -1 here, where bnAddEvenReferClick passes a record and its
    // dictionary.
    if (!mainHooks().editors.ShowEvenPers(1, ev->fieldByName(QStringLiteral("EVEN_TYPE_ID")).asInteger(), -1, id, -1, -1))
        return;
    refreshAfterEventChange(id, persId, shown);
}

void ReferenceCommands::bnDelEvenReferClick()
{
    db::Query* ev = refs_.onPage() && dmMain ? eventsDataset() : nullptr;
    if (!ev || !ev->active() || ev->isEmpty() || !mainHooks().editors.DeleteEvenPers)
        return;
    // The event's texts and ids are copied from the row before it is deleted;
    // refreshAfterEventChange no longer depends on the row.
    const QString type = ev->fieldByName(QStringLiteral("EVEN_TYPE_NAME")).asString();
    const int persId = ev->fieldByName(QStringLiteral("PERS_ID")).asInteger();
    const bool shown = main_.persPage && main_.persPage->currentId() == persId;
    ui::Task t;
    t.caption = GetUIString(sConfirmation);
    t.title = formatText(GetUIString(sWarnDelEvent), {type});
    t.text = formatText(GetUIString(sWarnDelEven5), {type, ev->fieldByName(QStringLiteral("DISPLAY_NAME")).asString()});
    t.buttons = ui::Button::Yes | ui::Button::No;
    // No is the default here, unlike in ask, so a hasty Enter does not delete.
    t.defaultButton = ui::Button::No;
    t.icon = ui::Icon::Warning;
    if (ui::taskDialog(t, &main_) != ui::Button::Yes)
        return;
    const int id = ev->fieldByName(QStringLiteral("PERS_EVEN_ID")).asInteger();
    if (!mainHooks().editors.DeleteEvenPers(id, true))
        return;
    refreshAfterEventChange(id, persId, shown);
}

void ReferenceCommands::refreshAfterEventChange(int persEvenId, int persId, bool mainPersonShown)
{
    // Neither id is used: the refresh rests on the shown book and on the flag.
    Q_UNUSED(persEvenId);
    Q_UNUSED(persId);
    ui::WaitScope wait;
    if (db::Query* ev = eventsDataset())
        ev->reopen(QStringLiteral("PERS_EVEN_ID"));
    if (dmMain->qryEvenPers->active() && !dmMain->qryEvenPers->isEmpty())
        dmMain->UpdateNavCounts(dmMain->qryEvenPers, QStringLiteral("PERS_EVEN_ID"));
    // The person's own event list is re-read only if that person was shown and the list is open;
    // otherwise it cannot be displaying this event.
    if (mainPersonShown && dmMain->qryPersEven->active())
        dmMain->qryPersEven->reopen(QStringLiteral("PERS_EVEN_ID"));
    refs_.updateCommands();
}

void ReferenceCommands::edLinkClick(const QLabel* field)
{
    if (!field)
        return;
    // The property holds the raw address that showRepoFields stored; the label's text is markup
    // around an escaped copy and cannot be opened as it is.
    const QString text = field->property("link").toString();
    if (text.trimmed().isEmpty())
        return;
    // As in the lists: only web and mail links open; a failure is not reported.
    shell::openDataLink(text, field == refs_.edEmail);
}

// ---- links ------------------------------------------------------------------------

void ReferenceCommands::grdSourDBTableView1CellClick(const QModelIndex& index)
{
    // An invalid index has no model, and the cast then gives null, so the test below covers a
    // click outside the cells too.
    auto* model = qobject_cast<const db::DatasetModel*>(index.model());
    if (!index.isValid() || !model || !model->dataset())
        return;
    // The shown column is mapped to a field, so the check below goes by field name and does not
    // depend on the order of the grid's columns.
    const int field = model->fieldOfColumn(index.column());
    if (field < 0)
        return;
    // Names are compared in upper case. A click in another column, such as SOUR_NAME, ends here
    // and just selects the row.
    const QString name = model->dataset()->fieldDef(field).name.toUpper();
    const bool email = name == QStringLiteral("EMAIL");
    if (!email && name != QStringLiteral("LINK") && name != QStringLiteral("WEB1") && name != QStringLiteral("WEB2"))
        return;
    // The stored value is asked for by its own role, so the way the cell is displayed does not
    // matter.
    const QString text = index.data(db::DatasetModel::ValueRole).toString();
    if (text.trimmed().isEmpty())
        return;
    // Only web and mail links open; a failure is not reported.
    shell::openDataLink(text, email);
}

} // namespace kl
