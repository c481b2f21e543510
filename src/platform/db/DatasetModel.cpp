/*
 * Presents a dataset's visible rows to Qt views as a table or a tree, with shared helpers choosing
 * the columns and producing cell and header values. Both models number rows by visible row, and
 * cell() turns that into a stored row before reading. A dataset reset rebuilds the cached columns,
 * and for the tree the parent and child lists, inside a model reset, then puts the view back on
 * the cursor. In the other direction, a new current item in the bound view moves the cursor. While
 * either side is being moved, syncing_ keeps the other from answering.
 */
#include "platform/db/DatasetModel.h"

#include "platform/ui/PlainText.h"

#include "platform/core/Error.h"
#include "platform/db/Dataset.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>

namespace kl::db {

namespace {

// A name whose field index is negative still takes a slot, so the result stays parallel to
// `names`: three names resolving to 0, -1 and 3 give {0, -1, 3}. header() relies on this when it
// looks a name up by section.
std::vector<int> resolveColumns(const Dataset* ds, const QStringList& names)
{
    std::vector<int> cols;
    if (!ds)
        return cols;
    if (names.isEmpty()) {
        for (int i = 0; i < ds->fieldCount(); ++i)
            if (ds->fieldDef(i).visible)
                cols.push_back(i);
    } else {
        for (const QString& n : names)
            cols.push_back(ds->fieldIndex(n));
    }
    return cols;
}

QVariant header(const Dataset* ds, const std::vector<int>& cols, const QStringList& names, int section)
{
    if (section < 0 || section >= static_cast<int>(cols.size()))
        return {};
    const int c = cols[static_cast<size_t>(section)];
    // Only a list of names can yield a negative field, so the requested name at the same position
    // stands in as the title.
    if (c < 0)
        return names.value(section);
    const FieldDef& f = ds->fieldDef(c);
    return f.displayLabel.isEmpty() ? f.name : f.displayLabel;
}

QVariant cell(const Dataset* ds, int visibleRow, int fieldColumn, int role)
{
    if (fieldColumn < 0)
        return {};
    // Views count visible rows while the dataset's values are addressed by stored row; a negative
    // result means there is no such row to read.
    const int stored = ds->storedRow(visibleRow);
    if (stored < 0)
        return {};
    if (role == Qt::DisplayRole)
        return ds->displayTextAt(stored, fieldColumn);
    if (role == Qt::ToolTipRole)
        return ui::plainToolTip(ds->displayTextAt(stored, fieldColumn));
    // Editors get the raw value, not the display text, so what setData() receives back is of the
    // same kind.
    if (role == DatasetModel::ValueRole || role == Qt::EditRole)
        return ds->valueAt(stored, fieldColumn);
    return {};
}

} // namespace

DatasetModel::DatasetModel(Dataset* dataset, QObject* parent)
    : QAbstractTableModel(parent), dataset_(dataset)
{
    rebuildColumns();
    // The columns must change between begin and end, since views may not query a half-changed
    // model. The reset also clears the view's current index, so the cursor is applied again only
    // afterwards.
    connect(dataset, &Dataset::rowsReset, this, [this] {
        beginResetModel();
        rebuildColumns();
        endResetModel();
        syncViewToCursor();
    });
    connect(dataset, &Dataset::dataChanged, this, &DatasetModel::syncViewToCursor);
    // A changed row keeps its place and columns here, so announcing its cells is enough and the
    // view keeps its selection and scroll position.
    connect(dataset, &Dataset::rowUpdated, this, [this](int row) {
        Q_EMIT QAbstractTableModel::dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
}

void DatasetModel::setColumns(const QStringList& fieldNames)
{
    // The number of columns may change, which a plain dataChanged could not tell the views.
    beginResetModel();
    names_ = fieldNames;
    rebuildColumns();
    endResetModel();
}

void DatasetModel::rebuildColumns()
{
    columns_ = resolveColumns(dataset_, names_);
}

int DatasetModel::fieldOfColumn(int column) const
{
    // The result is also negative for a column inside the range whose name matched no field.
    return column >= 0 && column < static_cast<int>(columns_.size()) ? columns_[static_cast<size_t>(column)] : -1;
}

int DatasetModel::columnOfField(const QString& fieldName) const
{
    if (!dataset_)
        return -1;
    const int f = dataset_->fieldIndex(fieldName);
    // Without the `f >= 0` test an unknown name would match the slot of another unresolved name,
    // as both hold a negative index. A field listed twice gives its first column.
    for (size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i] == f && f >= 0)
            return static_cast<int>(i);
    return -1;
}

int DatasetModel::rowCount(const QModelIndex& parent) const
{
    // Cells of a table have no children, so any valid parent reports zero rows.
    return parent.isValid() || !dataset_ ? 0 : dataset_->recordCount();
}

int DatasetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant DatasetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !dataset_)
        return {};
    return cell(dataset_, index.row(), fieldOfColumn(index.column()), role);
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || !dataset_)
        return QAbstractTableModel::headerData(section, orientation, role);
    return header(dataset_, columns_, names_, section);
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    const int field = fieldOfColumn(index.column());
    // Calculated fields and columns without a field stay read-only even when editing is switched
    // on.
    if (editable_ && dataset_ && field >= 0 && !dataset_->fieldDef(field).calculated)
        f |= Qt::ItemIsEditable;
    return f;
}

bool DatasetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!editable_ || !dataset_ || !index.isValid() || (role != Qt::EditRole && role != ValueRole))
        return false;
    const int field = fieldOfColumn(index.column());
    const int stored = dataset_->storedRow(index.row());
    if (field < 0 || stored < 0)
        return false;
    // A refused value becomes `false`, so the exception doesn't travel through Qt's editing code.
    // Nothing is announced here; rowUpdated and rowsReset do that.
    try {
        dataset_->setValueAt(stored, field, value);
    } catch (const Error&) {
        return false;
    }
    return true;
}

void DatasetModel::bindView(QAbstractItemView* view)
{
    view_ = view;
    // setModel() gives the view a new selection model, so the connection has to come after it.
    view->setModel(this);
    connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) {
                if (syncing_ || !dataset_ || !current.isValid())
                    return;
                // Moving the cursor may bring back the dataset's dataChanged signal; with the flag
                // set, syncViewToCursor() returns at once.
                syncing_ = true;
                dataset_->moveTo(current.row());
                syncing_ = false;
            });
    syncViewToCursor();
}

void DatasetModel::syncViewToCursor()
{
    if (syncing_ || !view_ || !dataset_ || !view_->selectionModel())
        return;
    const int row = dataset_->recNo();
    if (row < 0)
        return;
    // Already being on the cursor's row leaves selection and scrolling alone. Otherwise the
    // current column is kept, so following the cursor doesn't throw the user back to the first
    // column.
    const QModelIndex cur = view_->currentIndex();
    if (cur.isValid() && cur.row() == row)
        return;
    syncing_ = true;
    const QModelIndex target = index(row, cur.isValid() ? cur.column() : 0);
    view_->selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view_->scrollTo(target);
    syncing_ = false;
}

// ---- tree --------------------------------------------------------------------------------

DatasetTreeModel::DatasetTreeModel(Dataset* dataset, QString idField, QString parentField, QObject* parent)
    : QAbstractItemModel(parent), dataset_(dataset), idField_(std::move(idField)), parentField_(std::move(parentField))
{
    rebuild();
    connect(dataset, &Dataset::rowsReset, this, [this] {
        beginResetModel();
        rebuild();
        endResetModel();
        syncViewToCursor();
    });
    connect(dataset, &Dataset::dataChanged, this, &DatasetTreeModel::syncViewToCursor);
    connect(dataset, &Dataset::rowUpdated, this, [this] {
        // A changed ID or PARENT_ID moves items: rebuild the structure.
        beginResetModel();
        rebuild();
        endResetModel();
    });
}

void DatasetTreeModel::setColumns(const QStringList& fieldNames)
{
    beginResetModel();
    names_ = fieldNames;
    rebuild();
    endResetModel();
}

// Computes parents first, then breaks cycles, then fills the sibling lists, as each pass needs the
// one before. IDs 10, 11, 12 with parents 99, 10, 10 give parentOf_ {-1, 0, 0}, children_ {{0},
// {1, 2}, {}, {}} and position_ {0, 0, 1}.
void DatasetTreeModel::rebuild()
{
    columns_ = resolveColumns(dataset_, names_);
    const int n = dataset_ ? dataset_->recordCount() : 0;
    parentOf_.assign(static_cast<size_t>(n), -1);
    position_.assign(static_cast<size_t>(n), 0);
    // The extra slot exists even without rows, so the root can be looked up in an empty tree.
    children_.assign(static_cast<size_t>(n) + 1, {});
    if (!dataset_ || n == 0)
        return;
    const int idCol = dataset_->fieldIndex(idField_);
    const int parentCol = dataset_->fieldIndex(parentField_);
    QHash<QString, int> byId;
    byId.reserve(n);
    // Of rows sharing an ID, the last one becomes the parent, since insert() replaces the earlier
    // entry. Without an ID field the map stays empty and every row is top level.
    for (int v = 0; v < n; ++v)
        if (idCol >= 0)
            byId.insert(locateKey(dataset_->valueAt(dataset_->storedRow(v), idCol), false), v);
    for (int v = 0; v < n; ++v) {
        int p = -1;
        if (parentCol >= 0) {
            const QVariant pv = dataset_->valueAt(dataset_->storedRow(v), parentCol);
            p = byId.value(locateKey(pv, false), -1);
            if (p == v)
                p = -1;
        }
        parentOf_[static_cast<size_t>(v)] = p;
    }
    // Break cycles: an item whose ancestry returns to itself becomes top level.
    for (int v = 0; v < n; ++v) {
        int steps = 0;
        for (int a = parentOf_[static_cast<size_t>(v)]; a >= 0; a = parentOf_[static_cast<size_t>(a)]) {
            // Where rows 0 and 1 name each other, row 0 meets itself on the second step and
            // becomes top level; row 1 then ends at row 0 and stays its child. The step limit
            // stops a walk caught in a loop that doesn't contain `v`.
            if (a == v || ++steps > n) {
                parentOf_[static_cast<size_t>(v)] = -1;
                break;
            }
        }
    }
    // Going through rows in ascending order keeps siblings in the dataset's visible order.
    for (int v = 0; v < n; ++v) {
        auto& list = children_[static_cast<size_t>(parentOf_[static_cast<size_t>(v)] + 1)];
        position_[static_cast<size_t>(v)] = static_cast<int>(list.size());
        list.push_back(v);
    }
}

QModelIndex DatasetTreeModel::indexOfRow(int visibleRow) const
{
    if (visibleRow < 0 || visibleRow >= static_cast<int>(parentOf_.size()))
        return {};
    // The internal id of every index is its visible row; the index's own row is only the position
    // among siblings.
    return createIndex(position_[static_cast<size_t>(visibleRow)], 0, quintptr(visibleRow));
}

int DatasetTreeModel::rowOfIndex(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<int>(index.internalId()) : -1;
}

QModelIndex DatasetTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    // -1 stands for the root, so adding one selects slot 0 of children_.
    const int p = parent.isValid() ? static_cast<int>(parent.internalId()) : -1;
    if (static_cast<size_t>(p + 1) >= children_.size())
        return {};
    const auto& list = children_[static_cast<size_t>(p + 1)];
    if (row < 0 || row >= static_cast<int>(list.size()) || column < 0 || column >= columnCount())
        return {};
    return createIndex(row, column, quintptr(list[static_cast<size_t>(row)]));
}

QModelIndex DatasetTreeModel::parent(const QModelIndex& child) const
{
    if (!child.isValid())
        return {};
    const int p = parentOf_[static_cast<size_t>(child.internalId())];
    return p < 0 ? QModelIndex() : createIndex(position_[static_cast<size_t>(p)], 0, quintptr(p));
}

int DatasetTreeModel::rowCount(const QModelIndex& parent) const
{
    // Children hang from column 0 only, matching parent(), which returns column 0 indexes.
    if (parent.isValid() && parent.column() != 0)
        return 0;
    const int p = parent.isValid() ? static_cast<int>(parent.internalId()) : -1;
    return static_cast<size_t>(p + 1) < children_.size() ? static_cast<int>(children_[static_cast<size_t>(p + 1)].size())
                                                         : 0;
}

int DatasetTreeModel::columnCount(const QModelIndex&) const
{
    return static_cast<int>(columns_.size());
}

QVariant DatasetTreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !dataset_ || index.column() >= static_cast<int>(columns_.size()))
        return {};
    // index.row() would be wrong here: the second child of row 0 has row 1 but may be visible row
    // 2.
    return cell(dataset_, static_cast<int>(index.internalId()), columns_[static_cast<size_t>(index.column())], role);
}

QVariant DatasetTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || !dataset_)
        return QAbstractItemModel::headerData(section, orientation, role);
    return header(dataset_, columns_, names_, section);
}

void DatasetTreeModel::bindView(QAbstractItemView* view)
{
    view_ = view;
    view->setModel(this);
    connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) {
                if (syncing_ || !dataset_ || !current.isValid())
                    return;
                syncing_ = true;
                // The cursor counts visible rows, hence the internal id.
                dataset_->moveTo(static_cast<int>(current.internalId()));
                syncing_ = false;
            });
    syncViewToCursor();
}

void DatasetTreeModel::syncViewToCursor()
{
    if (syncing_ || !view_ || !dataset_ || !view_->selectionModel())
        return;
    const int row = dataset_->recNo();
    if (row < 0)
        return;
    // Unlike the table, the tree always lands on the first column. The comparison below uses
    // internal ids because positions repeat under different parents.
    const QModelIndex target = indexOfRow(row);
    if (view_->currentIndex().isValid() && static_cast<int>(view_->currentIndex().internalId()) == row)
        return;
    syncing_ = true;
    view_->selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view_->scrollTo(target);
    syncing_ = false;
}

} // namespace kl::db
