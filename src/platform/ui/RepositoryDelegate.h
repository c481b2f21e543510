#pragma once

#include "platform/ui/GridView.h"

#include <QPointer>
#include <QStyledItemDelegate>

namespace kl::ui {

class RepositoryItem;

// An item-view delegate that shows and edits cells through a RepositoryItem.
// Cells are read with Qt::EditRole (the stored value; a DatasetModel returns
// the raw field value there) and written back with Qt::EditRole.
class RepositoryDelegate : public QStyledItemDelegate, public ExportedCells {
    Q_OBJECT
public:
    explicit RepositoryDelegate(RepositoryItem* item, QObject* parent = nullptr);

    RepositoryItem* item() const { return item_; }
    QVariant exportedValue(const QModelIndex& index) const override;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    QPointer<RepositoryItem> item_;
};

} // namespace kl::ui
