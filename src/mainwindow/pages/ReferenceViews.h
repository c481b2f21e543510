#pragma once

#include "platform/db/Dataset.h"
#include "platform/db/DatasetModel.h"

#include <QStringList>
#include <QTreeView>

#include <functional>

namespace kl {

// A dataset model whose column captions come from the string table (the
// shared datasets' fields keep their own names) and whose rows can be dragged.
class CaptionedModel : public db::DatasetModel {
    Q_OBJECT
public:
    using db::DatasetModel::DatasetModel;
    QStringList captions;
    bool draggable = false;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
};

class CaptionedTreeModel : public db::DatasetTreeModel {
    Q_OBJECT
public:
    using db::DatasetTreeModel::DatasetTreeModel;
    QStringList captions;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
};

// A tree whose rows are dragged within it and which takes drops through two
// callbacks: may the source drop on this node, and the drop itself. The
// model is never asked to move rows: the callbacks write the change and
// reopen the list.
class DropTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit DropTreeView(QWidget* parent = nullptr);
    std::function<bool(const QObject* source, const QModelIndex& target)> canDrop;
    std::function<void(const QObject* source, const QModelIndex& target)> drop;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

} // namespace kl
