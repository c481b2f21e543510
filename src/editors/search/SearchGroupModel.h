#pragma once

#include <QAbstractItemModel>

#include <functional>
#include <vector>

namespace kl {

// Groups the rows of a flat list under one parent row per group text (in the
// order the groups first appear), for the pick dialog's grouped lists. Cells
// of the rows are the flat list's own; a group row shows its text in the
// first column.
class SearchGroupModel : public QAbstractItemModel {
public:
    // `groupOf` gives a flat row's group text.
    SearchGroupModel(QAbstractItemModel* flat, std::function<QString(int flatRow)> groupOf, QObject* parent = nullptr);
    // A tree of the records themselves: each row under the row whose key is its
    // parent key (at the top when that row is not listed, or when the parent
    // links lead back to the row itself).
    struct Tree {
        std::function<qint64(int flatRow)> keyOf;
        std::function<qint64(int flatRow)> parentKeyOf;
    };
    SearchGroupModel(QAbstractItemModel* flat, Tree tree, QObject* parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    static bool isGroup(const QModelIndex& index) { return index.isValid() && index.internalId() == 0; }
    // The flat list's index of a row (invalid for a group row) and back.
    QModelIndex toFlat(const QModelIndex& index) const;
    QModelIndex fromFlat(const QModelIndex& flat) const;

private:
    void connectFlat();
    void rebuild();
    void rebuildTree();
    struct Node {
        int flatRow = 0;
        int parent = -1;   // node index
        int position = 0;  // among its parent's children (or the roots)
        std::vector<int> children;
    };
    QAbstractItemModel* flat_;
    std::function<QString(int)> groupOf_;
    bool treeMode_ = false;
    Tree tree_;
    std::vector<Node> nodes_; // one per flat row, same order
    std::vector<int> roots_;
    struct Group {
        QString text;
        std::vector<int> rows;
    };
    std::vector<Group> groups_;
    std::vector<std::pair<int, int>> where_; // flat row -> (group, position)
};

} // namespace kl
