/*
 * Gives dataset lists and trees their own column captions and draggable rows, and provides a tree
 * that takes drops through two callbacks. The models' flags decide which rows a drag can start
 * from. During a drag the tree asks canDrop about the node under the pointer, asks again at the
 * drop, and then leaves the change itself to the drop callback.
 */
#include "mainwindow/pages/ReferenceViews.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>

namespace kl {

QVariant CaptionedModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // A section past the end of captions falls back to the dataset model's own header, so a short
    // or empty list is allowed.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < captions.size())
        return captions.at(section);
    return db::DatasetModel::headerData(section, orientation, role);
}

Qt::ItemFlags CaptionedModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = db::DatasetModel::flags(index);
    if (draggable && index.isValid())
        f |= Qt::ItemIsDragEnabled;
    return f;
}

QVariant CaptionedTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < captions.size())
        return captions.at(section);
    return db::DatasetTreeModel::headerData(section, orientation, role);
}

Qt::ItemFlags CaptionedTreeModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = db::DatasetTreeModel::flags(index);
    if (index.isValid())
        f |= Qt::ItemIsDragEnabled;
    return f;
}

DropTreeView::DropTreeView(QWidget* parent)
    : QTreeView(parent)
{
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    // A drop never removes the dragged row from its view: the list is reopened.
    setDefaultDropAction(Qt::CopyAction);
}

// Accepted without asking canDrop, because Qt sends no move events for a drag refused on entry;
// the choice by node is made in dragMoveEvent.
void DropTreeView::dragEnterEvent(QDragEnterEvent* event)
{
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void DropTreeView::dragMoveEvent(QDragMoveEvent* event)
{
    const QModelIndex target = indexAt(event->position().toPoint());
    if (canDrop && canDrop(event->source(), target)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void DropTreeView::dropEvent(QDropEvent* event)
{
    const QModelIndex target = indexAt(event->position().toPoint());
    const QObject* source = event->source();
    // An unset drop callback refuses the drop here even where canDrop allowed the move.
    if (!canDrop || !canDrop(source, target) || !drop) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    drop(source, target);
}

} // namespace kl
