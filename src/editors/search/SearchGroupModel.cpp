#include "editors/search/SearchGroupModel.h"

#include <QFont>
#include <QHash>

namespace kl {

SearchGroupModel::SearchGroupModel(QAbstractItemModel* flat, std::function<QString(int)> groupOf, QObject* parent)
    : QAbstractItemModel(parent)
    , flat_(flat)
    , groupOf_(std::move(groupOf))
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
    rebuild();
}

void SearchGroupModel::rebuild()
{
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
    return createIndex(static_cast<int>(child.internalId()) - 1, 0, quintptr(0));
}

int SearchGroupModel::rowCount(const QModelIndex& parent) const
{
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
    const int g = static_cast<int>(index.internalId()) - 1;
    if (g < 0 || g >= static_cast<int>(groups_.size()) || index.row() >= static_cast<int>(groups_[g].rows.size()))
        return {};
    return flat_->index(groups_[g].rows[index.row()], index.column());
}

QModelIndex SearchGroupModel::fromFlat(const QModelIndex& flat) const
{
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
