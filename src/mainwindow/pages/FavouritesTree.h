#pragma once

#include "database/panels/Favourites.h"

#include <QPointer>
#include <QTreeWidget>

#include <functional>

class QAbstractItemView;
class QAction;
class QMenu;

namespace kl {

class TdmMain;

// The favourites tree of the navigation bar (tlFavPers, tlFavFam): folders
// and entries read from qryFavPers/qryFavFam, a pop-up menu with the folder
// commands, a double click that locates the record, and drag and drop: a row
// of the record grid dropped on the tree becomes an entry, a node dropped
// onto a folder moves into it, above or below a node before or after it.
// Every change goes through the favourites functions of the data layer; the
// tree is rebuilt from the table afterwards. It works on the open project
// (dmMain); without one it stays empty.
class FavouritesTree : public QTreeWidget {
    Q_OBJECT
public:
    FavouritesTree(FavKind kind, QWidget* parent = nullptr);

    static constexpr int kFavIdRole = Qt::UserRole + 1;
    static constexpr int kRecordRole = Qt::UserRole + 2; // -1 on folders

    // The grid whose rows may be dropped here, and how to read the record of
    // its focused row (the dragged one).
    void setRecordSource(QAbstractItemView* grid, std::function<int()> currentRecord);

    // Reopens the query and rebuilds the tree, all expanded; the node with
    // this FAV_ID (else the one focused before) becomes current.
    void reload(int locateFavId = -1);
    void clearTree();
    QTreeWidgetItem* itemOf(int favId) const;
    int currentFavId() const;

    // The pop-up menu's commands.
    void bnAddFolderClick();
    void bnDelClick();
    void bnExpandClick(int tag); // 1 expands every node, 2 collapses every node
    void dblClick(QTreeWidgetItem* item);

    // The two kinds of drop, callable without a drag. True when rows changed.
    bool dropRecord(int recordId, int targetFavId);
    bool moveNode(int favId, int targetFavId, DropPosition where);
    // Where a drop at height y falls on a row: its upper quarter before it,
    // its lower quarter after it, else onto it.
    static DropPosition dropPositionAt(const QRect& row, int y);

    QMenu* popupMenu() const { return menu_; }

Q_SIGNALS:
    // A double click on an entry asks the page to show its record.
    void locateRequested(int recordId);
    // Records gained or lost their favourite mark: the page list reloads.
    void marksChanged();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool fromGrid(const QDropEvent* event) const;
    bool acceptable(QDropEvent* event) const;
    void captionMenu();

    FavKind kind_;
    QPointer<QAbstractItemView> grid_;
    std::function<int()> currentRecord_;
    QMenu* menu_ = nullptr;
    QAction* bnAddFolder_ = nullptr;
    QAction* bnDel_ = nullptr;
    QAction* bnExpand_ = nullptr;
    QAction* bnCollapse_ = nullptr;
};

} // namespace kl
