#pragma once

#include <QAbstractItemModel>
#include <QAbstractTableModel>
#include <QPointer>
#include <QStringList>

class QAbstractItemView;

namespace kl::db {

class Dataset;

// A table model over a dataset's visible rows. Columns are the dataset's
// visible fields, or the fields named with setColumns(). Once bound to a view,
// the view's current row and the dataset's cursor follow each other.
class DatasetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DatasetModel(Dataset* dataset, QObject* parent = nullptr);

    void setColumns(const QStringList& fieldNames);
    Dataset* dataset() const { return dataset_; }
    // The dataset field shown in a model column (-1 when none).
    int fieldOfColumn(int column) const;
    int columnOfField(const QString& fieldName) const;

    void bindView(QAbstractItemView* view);

    // Cells of stored fields may be edited (for datasets that take edits, such
    // as a MemTable): views open their editors and write with Qt::EditRole.
    void setEditable(bool on) { editable_ = on; }
    bool editable() const { return editable_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Writes a value into the dataset; false when the dataset refuses it.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // Role that returns the raw field value instead of its display text.
    static constexpr int ValueRole = Qt::UserRole + 1;

private:
    void rebuildColumns();
    void syncViewToCursor();

    bool editable_ = false;
    QPointer<Dataset> dataset_;
    QStringList names_;
    std::vector<int> columns_;
    QPointer<QAbstractItemView> view_;
    bool syncing_ = false;
};

// A tree model over a dataset whose rows carry ID and PARENT_ID values; rows
// whose parent is absent are top-level. Cursor and current item follow each other.
class DatasetTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit DatasetTreeModel(Dataset* dataset, QString idField = QStringLiteral("ID"),
                              QString parentField = QStringLiteral("PARENT_ID"), QObject* parent = nullptr);

    void setColumns(const QStringList& fieldNames);
    void bindView(QAbstractItemView* view);
    // The model index of a visible dataset row.
    QModelIndex indexOfRow(int visibleRow) const;
    int rowOfIndex(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void rebuild();
    void syncViewToCursor();

    QPointer<Dataset> dataset_;
    QString idField_, parentField_;
    QStringList names_;
    std::vector<int> columns_;
    // Per visible row: its parent's visible row (-1 for top level) and its position among siblings.
    std::vector<int> parentOf_;
    std::vector<int> position_;
    std::vector<std::vector<int>> children_; // index 0 = top level, i + 1 = children of visible row i
    QPointer<QAbstractItemView> view_;
    bool syncing_ = false;
};

} // namespace kl::db
