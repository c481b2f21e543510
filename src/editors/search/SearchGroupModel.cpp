#include "editors/search/SearchGroupModel.h"

#include <QFont>
#include <QHash>

namespace kl {

SearchGroupModel::SearchGroupModel(QAbstractItemModel* flat, std::function<QString(int)> groupOf, QObject* parent)
    : QAbstractItemModel(parent)
    , flat_(flat)
    , groupOf_(std::move(groupOf))
{
    connectFlat();
    rebuild();
}

SearchGroupModel::SearchGroupModel(QAbstractItemModel* flat, Tree tree, QObject* parent)
    : QAbstractItemModel(parent)
    , flat_(flat)
    , treeMode_(true)
    , tree_(std::move(tree))
{
    connectFlat();
    rebuild();
}

void SearchGroupModel::connectFlat()
{
    auto reset = [this] {
        beginResetModel();
        rebuild();
        endResetModel();
    };
    connect(flat_, &QAbstractItemModel::modelReset, this, reset);
    connect(flat_, &QAbstractItemModel::layoutChanged, this, reset);
    connect(flat_, &QAbstractItemModel::rowsInserted, this, reset);
    connect(flat_, &QAbstractItemModel::rowsRemoved, this, reset);
    connect(flat_, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& a, const QModelIndex& b) {
        for (int r = a.row(); r <= b.row(); ++r) {
            const QModelIndex i = fromFlat(flat_->index(r, 0));
            if (i.isValid())
                Q_EMIT dataChanged(index(i.row(), a.column(), i.parent()), index(i.row(), b.column(), i.parent()));
        }
    });
}

void SearchGroupModel::rebuildTree()
{
    const int n = flat_->rowCount();
    nodes_.assign(n, Node{});
    roots_.clear();
    QHash<qint64, int> byKey;
    for (int r = 0; r < n; ++r) {
        nodes_[r].flatRow = r;
        byKey.insert(tree_.keyOf(r), r);
    }
    for (int r = 0; r < n; ++r) {
        int p = byKey.value(tree_.parentKeyOf(r), -1);
        // A parent chain that comes back to the row makes it a top row.
        for (int up = p, steps = 0; up >= 0 && steps <= n; up = byKey.value(tree_.parentKeyOf(up), -1), ++steps)
            if (up == r) {
                p = -1;
                break;
            }
        nodes_[r].parent = p;
    }
    for (int r = 0; r < n; ++r) {
        std::vector<int>& siblings = nodes_[r].parent < 0 ? roots_ : nodes_[nodes_[r].parent].children;
        nodes_[r].position = static_cast<int>(siblings.size());
        siblings.push_back(r);
    }
}

void SearchGroupModel::rebuild()
{
    if (treeMode_) {
        rebuildTree();
        return;
    }
    groups_.clear();
    where_.assign(flat_->rowCount(), {-1, -1});
    QHash<QString, int> byText;
    for (int r = 0; r < flat_->rowCount(); ++r) {
        const QString text = groupOf_(r);
        auto it = byText.find(text);
        if (it == byText.end()) {
            it = byText.insert(text, static_cast<int>(groups_.size()));
            groups_.push_back({text, {}});
        }
        where_[r] = {*it, static_cast<int>(groups_[*it].rows.size())};
        groups_[*it].rows.push_back(r);
    }
}

QModelIndex SearchGroupModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column < 0 || column >= columnCount())
        return {};
    if (treeMode_) {
        const std::vector<int>* list = &roots_;
        if (parent.isValid())
            list = &nodes_[parent.internalId() - 1].children;
        if (row >= static_cast<int>(list->size()))
            return {};
        return createIndex(row, column, quintptr((*list)[row] + 1));
    }
    if (!parent.isValid())
        return row < static_cast<int>(groups_.size()) ? createIndex(row, column, quintptr(0)) : QModelIndex();
    if (!isGroup(parent) || parent.row() >= static_cast<int>(groups_.size()))
        return {};
    if (row >= static_cast<int>(groups_[parent.row()].rows.size()))
        return {};
    return createIndex(row, column, quintptr(parent.row() + 1));
}

QModelIndex SearchGroupModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || isGroup(child))
        return {};
    if (treeMode_) {
        const int p = nodes_[child.internalId() - 1].parent;
        return p < 0 ? QModelIndex() : createIndex(nodes_[p].position, 0, quintptr(p + 1));
    }
    return createIndex(static_cast<int>(child.internalId()) - 1, 0, quintptr(0));
}

int SearchGroupModel::rowCount(const QModelIndex& parent) const
{
    if (treeMode_) {
        if (!parent.isValid())
            return static_cast<int>(roots_.size());
        return parent.column() == 0 ? static_cast<int>(nodes_[parent.internalId() - 1].children.size()) : 0;
    }
    if (!parent.isValid())
        return static_cast<int>(groups_.size());
    if (isGroup(parent) && parent.column() == 0 && parent.row() < static_cast<int>(groups_.size()))
        return static_cast<int>(groups_[parent.row()].rows.size());
    return 0;
}

int SearchGroupModel::columnCount(const QModelIndex&) const
{
    return flat_->columnCount();
}

QModelIndex SearchGroupModel::toFlat(const QModelIndex& index) const
{
    if (!index.isValid() || isGroup(index))
        return {};
    if (treeMode_)
        return flat_->index(nodes_[index.internalId() - 1].flatRow, index.column());
    const int g = static_cast<int>(index.internalId()) - 1;
    if (g < 0 || g >= static_cast<int>(groups_.size()) || index.row() >= static_cast<int>(groups_[g].rows.size()))
        return {};
    return flat_->index(groups_[g].rows[index.row()], index.column());
}

QModelIndex SearchGroupModel::fromFlat(const QModelIndex& flat) const
{
    if (treeMode_) {
        if (!flat.isValid() || flat.row() >= static_cast<int>(nodes_.size()))
            return {};
        return createIndex(nodes_[flat.row()].position, flat.column(), quintptr(flat.row() + 1));
    }
    if (!flat.isValid() || flat.row() >= static_cast<int>(where_.size()))
        return {};
    const auto [g, pos] = where_[flat.row()];
    if (g < 0)
        return {};
    return createIndex(pos, flat.column(), quintptr(g + 1));
}

QVariant SearchGroupModel::data(const QModelIndex& index, int role) const
{
    if (isGroup(index)) {
        if (index.column() == 0 && role == Qt::DisplayRole) {
            const Group& g = groups_[index.row()];
            return QStringLiteral("%1 (%2)").arg(g.text, QString::number(g.rows.size()));
        }
        if (role == Qt::FontRole && index.column() == 0) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    }
    return flat_->data(toFlat(index), role);
}

bool SearchGroupModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    return !isGroup(index) && flat_->setData(toFlat(index), value, role);
}

Qt::ItemFlags SearchGroupModel::flags(const QModelIndex& index) const
{
    if (isGroup(index))
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    return flat_->flags(toFlat(index));
}

QVariant SearchGroupModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return flat_->headerData(section, orientation, role);
}

void SearchGroupModel::sort(int column, Qt::SortOrder order)
{
    flat_->sort(column, order);
}

} // namespace kl
