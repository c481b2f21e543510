/*
 * Turns drags and drops on the tree into calls of the owner's callbacks; the view itself changes
 * no album or document. A drag carries an album id as decimal text under its own MIME type, and
 * the drop reads it back as an integer. Without albumOf no drag starts and no drop is reported.
 */
#include "mainwindow/pages/AlbumTreeView.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

namespace kl {

AlbumTreeView::AlbumTreeView(QWidget* parent)
    : QTreeView(parent)
{
    setObjectName(QStringLiteral("tlAlbum"));
    setHeaderHidden(true);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void AlbumTreeView::startDrag(Qt::DropActions)
{
    const QModelIndex i = currentIndex();
    if (!i.isValid() || !albumOf)
        return;
    auto* drag = new QDrag(this);
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(kAlbumMime), QByteArray::number(albumOf(i)));
    drag->setMimeData(mime);
    drag->exec(Qt::MoveAction);
}

void AlbumTreeView::dragEnterEvent(QDragEnterEvent* event)
{
    // Documents and albums are taken; nothing else is.
    const QMimeData* m = event->mimeData();
    if (m->hasFormat(QString::fromLatin1(kDocMime)) || m->hasFormat(QString::fromLatin1(kAlbumMime)))
        event->acceptProposedAction();
    else
        event->ignore();
}

void AlbumTreeView::dragMoveEvent(QDragMoveEvent* event)
{
    const QMimeData* m = event->mimeData();
    if (m->hasFormat(QString::fromLatin1(kDocMime)) || m->hasFormat(QString::fromLatin1(kAlbumMime)))
        event->acceptProposedAction();
    else
        event->ignore();
}

void AlbumTreeView::dropEvent(QDropEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const QModelIndex target = indexAt(pos);
    const QMimeData* m = event->mimeData();
    // Accepted before the target is known, so a drop beside the rows ends here without a callback.
    event->acceptProposedAction();
    if (!target.isValid() || !albumOf)
        return;
    const int targetId = albumOf(target);
    if (m->hasFormat(QString::fromLatin1(kDocMime))) {
        if (onDocDropped)
            onDocDropped(m->data(QString::fromLatin1(kDocMime)).toInt(), targetId);
        return;
    }
    if (m->hasFormat(QString::fromLatin1(kAlbumMime)) && onAlbumMoved) {
        const QRect row = visualRect(target);
        // With a row 20 pixels high at top 100, the bottom is 119 and the quarter 5: y 100 to 104
        // means before, 115 to 119 after, and 105 to 114 as a child. The minimum of 1 leaves very
        // low rows an edge zone.
        const int quarter = qMax(1, row.height() / 4);
        const bool upper = pos.y() < row.top() + quarter;
        const bool lower = pos.y() > row.bottom() - quarter;
        onAlbumMoved(m->data(QString::fromLatin1(kAlbumMime)).toInt(), targetId, !upper && !lower, upper);
    }
}

} // namespace kl
