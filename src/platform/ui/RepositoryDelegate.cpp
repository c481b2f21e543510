/*
 * Connects an item view to a shared RepositoryItem: the delegate reads and writes the model, while
 * the item supplies text, icon, editor and custom painting. Drawing goes through
 * initStyleOption(), editing through createEditor(), setEditorData() and setModelData(). The item
 * is held by a QPointer, so once it is destroyed cells fall back to the standard look and no
 * editor opens.
 */
#include "platform/ui/RepositoryDelegate.h"

#include "platform/ui/RepositoryItem.h"

#include <QAbstractItemView>
#include <QModelIndex>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

namespace kl::ui {

RepositoryDelegate::RepositoryDelegate(RepositoryItem* item, QObject* parent)
    : QStyledItemDelegate(parent), item_(item)
{
    // Repaint the views using this delegate when the item's entries change.
    connect(item, &RepositoryItem::changed, this, [this] {
        // Repainting works only when the delegate's parent is the view itself.
        if (auto* view = qobject_cast<QAbstractItemView*>(this->parent()))
            view->viewport()->update();
    });
}

QWidget* RepositoryDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    if (!item_ || (item_->readOnly() && !item_->editorWhenReadOnly()))
        return nullptr;
    QWidget* editor = item_->createEditor(parent);
    if (!editor)
        return nullptr;
    QPointer<RepositoryDelegate> self = const_cast<RepositoryDelegate*>(this);
    // The item may serve many editors and its signal reaches each of these connections, hence the
    // test for this very editor. With the editor as context, the connection ends when the editor
    // is destroyed; the guarded pointers cover the delegate or item going first.
    connect(item_, &RepositoryItem::editValueChanged, editor, [self, editor, item = item_](QWidget* changed) {
        if (self && changed == editor && item && item->immediatePost() && !item->readOnly())
            Q_EMIT self->commitData(editor);
    });
    return editor;
}

void RepositoryDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (item_)
        item_->setEditorValue(editor, index.data(Qt::EditRole));
}

void RepositoryDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    // A read-only item may still have opened an editor, for instance to copy text; its value is
    // not written back.
    if (item_ && !item_->readOnly())
        model->setData(index, item_->editorValue(editor), Qt::EditRole);
}

void RepositoryDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    // The base class fills the option from the model first; the item's text and icon then replace
    // what it found.
    QStyledItemDelegate::initStyleOption(option, index);
    if (!item_)
        return;
    const QVariant value = index.data(Qt::EditRole);
    option->text = item_->displayText(value);
    const QIcon icon = item_->displayIcon(value);
    option->icon = icon;
    if (icon.isNull()) {
        // The base class may have set this flag from the model's own decoration.
        option->features &= ~QStyleOptionViewItem::HasDecoration;
    } else {
        option->features |= QStyleOptionViewItem::HasDecoration;
        option->decorationPosition = item_->iconOnRight() ? QStyleOptionViewItem::Right : QStyleOptionViewItem::Left;
        if (option->decorationSize.isEmpty())
            option->decorationSize = QSize(16, 16);
    }
    // Comes last, so the item's styling has the final say over text, icon and flags.
    item_->styleCell(*option, value);
}

void RepositoryDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!item_ || !item_->paintsCell()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem opt = option;
    // Filling the option first lets styleCell() colour the background even of a cell the item
    // paints itself. Text and icon are then cleared, the panel is drawn, and the item paints on
    // top.
    initStyleOption(&opt, index);
    opt.text.clear();
    opt.icon = QIcon();
    opt.features &= ~QStyleOptionViewItem::HasDecoration;
    const QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, opt.widget);
    item_->paintCell(painter, opt, index.data(Qt::EditRole));
}

bool RepositoryDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                     const QModelIndex& index)
{
    // Only a left-button release counts as a click. If the item acts on it, the event stops here;
    // otherwise the standard handling follows.
    if (item_ && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton
        && item_->cellClicked(index.data(Qt::EditRole)))
        return true;
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

QVariant RepositoryDelegate::exportedValue(const QModelIndex& index) const
{
    return item_ ? item_->exportValue(index.data(Qt::EditRole)) : QVariant();
}

} // namespace kl::ui
