/*
 * Shows one favourites table, of persons or of families, as a tree and turns menu commands, double
 * clicks and drops into calls on that table. The kind given at construction picks the query, the
 * record field and the object names. A successful change ends in reload(), which deletes all items
 * and builds new ones, so a node is carried across a change by its FAV_ID and not by an item
 * pointer. Drag events pass through acceptable() first, and dropEvent() then hands over to
 * dropRecord() or moveNode(). Two signals tell the page to show a record or to refresh its marks.
 */
#include "mainwindow/pages/FavouritesTree.h"

#include "common/strings/FormatText.h"
#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
#include "mainwindow/TfmCategory.h"
#include "platform/db/Query.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/WaitCursor.h"

#include <QAbstractItemView>
#include <QAction>
#include <QContextMenuEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QIcon>
#include <QMenu>

#include <map>
#include <vector>

namespace kl {

namespace {

// Puts the kind between stem and tail: "bnAddFav" with the tail "Folder" gives
// "bnAddFavPersFolder" for persons and "bnAddFavFamFolder" for the other kind.
QString prefixed(FavKind k, const char* stem, const char* tail = "")
{
    return QString::fromLatin1(stem) + (k == FavKind::Pers ? QStringLiteral("Pers") : QStringLiteral("Fam"))
         + QString::fromLatin1(tail);
}

} // namespace

FavouritesTree::FavouritesTree(FavKind kind, QWidget* parent)
    : QTreeWidget(parent)
    , kind_(kind)
{
    setObjectName(prefixed(kind, "tlFav"));
    setHeaderHidden(true);
    setColumnCount(1);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    // DragDrop and not InternalMove, because rows of another widget, the record grid, must be able
    // to land here too.
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::CopyAction);
    setFrameShape(QFrame::NoFrame);

    menu_ = new QMenu(this);
    menu_->setObjectName(prefixed(kind, "pmFav"));
    // The actions start without text; captionMenu() fills in all four captions.
    bnAddFolder_ = menu_->addAction(QString());
    bnAddFolder_->setObjectName(prefixed(kind, "bnAddFav", "Folder"));
    bnDel_ = menu_->addAction(QString());
    bnDel_->setObjectName(prefixed(kind, "bnDelFav"));
    menu_->addSeparator();
    bnExpand_ = menu_->addAction(QString());
    bnExpand_->setObjectName(prefixed(kind, "bnExpandFav"));
    bnExpand_->setData(1);
    bnCollapse_ = menu_->addAction(QString());
    bnCollapse_->setObjectName(prefixed(kind, "bnCollapseFav"));
    bnCollapse_->setData(2);
    captionMenu();
    // Menu commands run after the menu has closed, never inside its loop.
    auto queued = [this](std::function<void()> fn) {
        // The tree is the context object of the queued call, so a call still waiting when the tree
        // is destroyed is dropped.
        return [this, fn] { QMetaObject::invokeMethod(this, fn, Qt::QueuedConnection); };
    };
    connect(bnAddFolder_, &QAction::triggered, this, queued([this] { bnAddFolderClick(); }));
    connect(bnDel_, &QAction::triggered, this, queued([this] { bnDelClick(); }));
    // Expanding and collapsing open no dialog and rebuild nothing, so these two run directly.
    connect(bnExpand_, &QAction::triggered, this, [this] { bnExpandClick(1); });
    connect(bnCollapse_, &QAction::triggered, this, [this] { bnExpandClick(2); });
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { dblClick(item); });
}

// The grid is not owned: grid_ turns null when the grid is destroyed, and drops from it are then
// no longer recognised. The function is called at the moment of a drop, so it must stay callable
// as long as the grid can be dragged from.
void FavouritesTree::setRecordSource(QAbstractItemView* grid, std::function<int()> currentRecord)
{
    grid_ = grid;
    currentRecord_ = std::move(currentRecord);
    if (grid) {
        grid->setDragEnabled(true);
        grid->setDragDropMode(QAbstractItemView::DragOnly);
        grid->setDefaultDropAction(Qt::CopyAction);
    }
}

// Runs at construction and again before each opening of the menu, so a change of language shows
// without rebuilding the actions.
void FavouritesTree::captionMenu()
{
    bnAddFolder_->setText(GetUIString(sAddFolder));
    bnDel_->setText(GetUIString(sDel));
    bnExpand_->setText(GetUIString(sTableExpandAll));
    bnCollapse_->setText(GetUIString(sTableCollapseAll));
}

void FavouritesTree::clearTree()
{
    clear();
}

// Builds the tree in two passes: the first makes a loose item for each row, the second attaches
// them, since a child may be read before its folder. Without an open project or a query the tree
// is left empty.
void FavouritesTree::reload(int locateFavId)
{
    // The focused id has to be read before clear(), which deletes the items. An id of 0 or less,
    // as after a failed insert, falls back to the node focused before.
    const int keep = locateFavId > 0 ? locateFavId : currentFavId();
    clear();
    if (!dmMain || !dmMain->ADOConnection.isOpen())
        return;
    db::Query* q = kind_ == FavKind::Pers ? dmMain->qryFavPers : dmMain->qryFavFam;
    if (!q)
        return;
    // A row with a null in this field is a folder; any other row is an entry for that record.
    const QString recordField = kind_ == FavKind::Pers ? QStringLiteral("PERS_ID") : QStringLiteral("FAM_ID");
    // Closing first makes open() run the query again, so the rows include the change just made.
    q->close();
    q->open();
    struct Row {
        int id, parent;
        QTreeWidgetItem* item;
    };
    std::vector<Row> rows;
    // Maps a FAV_ID to an index into rows; an index stays valid while the vector grows, a pointer
    // would not.
    std::map<int, size_t> byId;
    const QIcon folderIcon = QIcon::fromTheme(QStringLiteral("folder"));
    const QIcon entryIcon = QIcon::fromTheme(kind_ == FavKind::Pers ? QStringLiteral("user-identity")
                                                                     : QStringLiteral("user-home"));
    for (q->first(); !q->eof(); q->next()) {
        const int id = q->fieldByName(QStringLiteral("FAV_ID")).asInteger();
        const bool folder = q->fieldByName(recordField).isNull();
        auto* item = new QTreeWidgetItem;
        // A tree item shows its text as it stands: a name is never markup.
        item->setText(0, q->fieldByName(QStringLiteral("NODE_NAME")).asString());
        item->setData(0, kFavIdRole, id);
        item->setData(0, kRecordRole, folder ? -1 : q->fieldByName(recordField).asInteger());
        item->setIcon(0, folder ? folderIcon : entryIcon);
        Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled;
        // Qt offers only folders as drop targets by these flags; acceptable() still has the last
        // word on a drop.
        if (folder)
            flags |= Qt::ItemIsDropEnabled;
        item->setFlags(flags);
        const QVariant parent = q->fieldByName(QStringLiteral("PARENT_ID")).value();
        // Must come before push_back: the present size is the index this row is about to get.
        byId[id] = rows.size();
        rows.push_back({id, parent.isNull() ? -1 : parent.toInt(), item});
    }
    // A node goes under its folder; one whose folder is missing, is an entry
    // or lies on a loop of a damaged table stands at the top, so none is lost.
    auto placedUnder = [&](const Row& r) -> QTreeWidgetItem* {
        auto it = byId.find(r.parent);
        // A record role of 0 or more marks an entry, which cannot hold children.
        if (it == byId.end() || rows[it->second].item->data(0, kRecordRole).toInt() >= 0)
            return nullptr;
        // Climbs from the parent upwards. Reaching an unknown id means the chain ends properly;
        // reaching the row itself means it lies on a loop. With row 1 under 2 and row 2 under 1,
        // the climb from row 1 visits 2, then 1, and row 1 goes to the top, as does row 2.
        int at = r.parent;
        // The limit is for a row that hangs below a loop without being part of it: row 3 under 1
        // in that example would visit 1, 2, 1, 2 without end. A sound chain has at most
        // rows.size() steps, so it is never cut short.
        for (size_t steps = 0; steps <= rows.size(); ++steps) {
            if (at == r.id)
                return nullptr;
            auto up = byId.find(at);
            if (up == byId.end())
                return rows[it->second].item;
            at = rows[up->second].parent;
        }
        return nullptr;
    };
    // Each item goes into exactly one of the two lists and so gets an owner. Both lists keep the
    // order of the query, which thereby sets the order of siblings.
    std::vector<QTreeWidgetItem*> top;
    std::vector<std::pair<QTreeWidgetItem*, QTreeWidgetItem*>> nested;
    for (const Row& r : rows) {
        if (QTreeWidgetItem* p = placedUnder(r))
            nested.emplace_back(p, r.item);
        else
            top.push_back(r.item);
    }
    // Subtrees are put together before their roots enter the widget, so each top-level item
    // arrives complete.
    for (auto& [p, child] : nested)
        p->addChild(child);
    for (QTreeWidgetItem* t : top)
        addTopLevelItem(t);
    // Expansion is state of the view, so it can only be set once the items are in the tree.
    expandAll();
    // When the node no longer exists, itemOf() gives null and no node is made current here.
    if (QTreeWidgetItem* item = itemOf(keep))
        setCurrentItem(item);
}

// Searches the whole tree, nested nodes included. Ids of 0 or less stand for "no node" and are
// never looked up.
QTreeWidgetItem* FavouritesTree::itemOf(int favId) const
{
    if (favId <= 0)
        return nullptr;
    // The iterator takes only a non-const widget, hence the cast; nothing is changed through it.
    for (QTreeWidgetItemIterator it(const_cast<FavouritesTree*>(this)); *it; ++it)
        if ((*it)->data(0, kFavIdRole).toInt() == favId)
            return *it;
    return nullptr;
}

int FavouritesTree::currentFavId() const
{
    const QTreeWidgetItem* item = currentItem();
    return item ? item->data(0, kFavIdRole).toInt() : -1;
}

// Asks for a name, adds the folder with the focused node as reference (-1 when there is none) and
// focuses the new folder. A cancelled dialog changes nothing.
void FavouritesTree::bnAddFolderClick()
{
    if (!dmMain || !dmMain->ADOConnection.isOpen())
        return;
    const std::optional<QString> name = askCategoryName(GetUIString(sNewFolder), GetUIString(sFolderName), this);
    if (!name)
        return;
    int id = -1;
    {
        ui::WaitScope wait;
        id = AddFavFolder(*dmMain, kind_, currentFavId(), *name);
    }
    // A folder stands for no record, so no favourite mark changes and marksChanged() is not sent.
    reload(id);
}

void FavouritesTree::bnDelClick()
{
    QTreeWidgetItem* item = currentItem();
    if (!dmMain || !item)
        return;
    // Only a node with children needs a confirmation; an entry or an empty folder is deleted at
    // once. Any answer other than Yes keeps the node.
    if (item->childCount() > 0
        && ui::messageBox(formatText(GetUIString(sWarnDelFolder), {item->text(0)}), GetUIString(sConfirmation),
                          ui::Button::Yes | ui::Button::No, ui::Icon::Question, ui::Button::No)
               != ui::Button::Yes)
        return;
    bool deleted = false;
    {
        ui::WaitScope wait;
        deleted = DeleteFavNode(*dmMain, kind_, item->data(0, kFavIdRole).toInt());
    }
    if (!deleted)
        return;
    // From here on item is dangling, because the rebuild deletes it.
    reload();
    // Sent for folders as well, since entries below a deleted folder may have gone with it.
    Q_EMIT marksChanged();
}

void FavouritesTree::bnExpandClick(int tag)
{
    if (tag == 1)
        expandAll();
    else if (tag == 2)
        collapseAll();
}

void FavouritesTree::dblClick(QTreeWidgetItem* item)
{
    if (!item)
        return;
    // Folders carry -1, so a double click on one requests nothing; 0 counts as a record.
    const int record = item->data(0, kRecordRole).toInt();
    if (record >= 0)
        Q_EMIT locateRequested(record);
}

bool FavouritesTree::dropRecord(int recordId, int targetFavId)
{
    if (!dmMain || recordId < 0)
        return false;
    if (!DropRecordOnFav(*dmMain, kind_, recordId, targetFavId))
        return false;
    reload();
    // Only success is known here, not the FAV_ID of the entry, so the node is found by its record.
    // If the record has several entries, the first in tree order is taken.
    for (QTreeWidgetItemIterator it(this); *it; ++it)
        if ((*it)->data(0, kRecordRole).toInt() == recordId) {
            setCurrentItem(*it);
            break;
        }
    Q_EMIT marksChanged();
    return true;
}

bool FavouritesTree::moveNode(int favId, int targetFavId, DropPosition where)
{
    if (!dmMain || !MoveFavNode(*dmMain, kind_, favId, targetFavId, where))
        return false;
    // Moving a node leaves the set of marked records as it was, so only the tree is refreshed,
    // with the moved node focused.
    reload(favId);
    return true;
}

DropPosition FavouritesTree::dropPositionAt(const QRect& row, int y)
{
    // For a row with top 0 and height 20 the margin is 5: y from 0 to 4 is above, 15 to 19 below
    // (bottom() is 19) and 5 to 14 on the item. The minimum of 2 keeps both edges reachable on
    // very low rows.
    const int margin = qMax(2, row.height() / 4);
    if (y - row.top() < margin)
        return DropPosition::Above;
    if (row.bottom() - y < margin)
        return DropPosition::Below;
    return DropPosition::OnItem;
}

void FavouritesTree::contextMenuEvent(QContextMenuEvent* event)
{
    if (!dmMain || !dmMain->ADOConnection.isOpen())
        return;
    // The commands act on the current node, so the clicked one is made current first. A click on
    // empty space leaves the current node as it is.
    if (QTreeWidgetItem* item = itemAt(event->pos()))
        setCurrentItem(item);
    captionMenu();
    bnDel_->setEnabled(currentItem() != nullptr);
    menu_->exec(event->globalPos());
}

bool FavouritesTree::fromGrid(const QDropEvent* event) const
{
    // The test of grid_ matters: source() is null for a drag from another application and would
    // otherwise equal a missing grid.
    return grid_ && event->source() == grid_.data();
}

// Gives the verdict for both dragMoveEvent() and dropEvent(), so the cursor shown while dragging
// agrees with what the drop does. A grid row may land anywhere, even on empty space; a node of the
// tree needs another node as its target.
bool FavouritesTree::acceptable(QDropEvent* event) const
{
    if (fromGrid(event))
        return static_cast<bool>(currentRecord_);
    if (event->source() != this)
        return false;
    const QPoint pos = event->position().toPoint();
    QTreeWidgetItem* target = itemAt(pos);
    QTreeWidgetItem* moved = currentItem();
    if (!target || !moved || target == moved)
        return false;
    const DropPosition where = dropPositionAt(visualItemRect(target), pos.y());
    // Entries hold no nodes, and a folder never goes into its own subtree.
    if (where == DropPosition::OnItem && target->data(0, kRecordRole).toInt() >= 0)
        return false;
    // Checked for drops above and below too, because a place beside a descendant also lies within
    // the moved subtree.
    for (QTreeWidgetItem* p = target; p; p = p->parent())
        if (p == moved)
            return false;
    return true;
}

void FavouritesTree::dragEnterEvent(QDragEnterEvent* event)
{
    if (fromGrid(event) || event->source() == this) {
        // The base class runs first for its own drag state; its verdict on the event is then
        // replaced.
        QTreeWidget::dragEnterEvent(event);
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void FavouritesTree::dragMoveEvent(QDragMoveEvent* event)
{
    // The base class draws the drop indicator and scrolls at the edges; whether the drop is
    // allowed is decided afterwards.
    QTreeWidget::dragMoveEvent(event);
    if (acceptable(event)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void FavouritesTree::dropEvent(QDropEvent* event)
{
    // The base dropEvent() is not called, so its cleanup is done here, for refused drops too: stop
    // scrolling, leave the dragging state and repaint to remove the indicator.
    stopAutoScroll();
    setState(NoState);
    viewport()->update();
    if (!acceptable(event)) {
        event->ignore();
        return;
    }
    // The tree never moves items itself (a copy action leaves the source
    // alone): the table changes and the tree is rebuilt from it.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    const QPoint pos = event->position().toPoint();
    QTreeWidgetItem* target = itemAt(pos);
    const int targetId = target ? target->data(0, kFavIdRole).toInt() : -1;
    if (fromGrid(event)) {
        // The record comes from the grid's focused row, not from the dragged data. A target of -1
        // means empty space.
        dropRecord(currentRecord_(), targetId);
        return;
    }
    // The dragged node is the current one in this single-selection tree. The target is not null at
    // this point, as acceptable() refuses a tree move without one.
    const int moved = currentFavId();
    moveNode(moved, targetId, dropPositionAt(visualItemRect(target), pos.y()));
}

} // namespace kl
