/*
 * Feeds a pick list to Qt views in one of two ways: load() copies a whole query result, while
 * loadKeys() takes just the ordered keys and lets ensureRow() fill the rows in blocks on demand. A
 * set source_ marks the second way. Cells are found through fields_, the query's column names in
 * upper case, and columnFields_, which maps a shown column to its field. Once setEditable() has
 * given a connection, setData() writes stored rows at once, while rows from appendNewRow() carry a
 * null key until post() inserts them.
 */
#include "editors/search/SearchListModel.h"

#include "common/report/ShowTrace.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"

#include <QIcon>

#include <algorithm>

namespace kl {

// The kind is held by reference, so it must outlive the model.
SearchListModel::SearchListModel(const SearchKind& kind, QObject* parent)
    : QAbstractTableModel(parent)
    , kind_(kind)
{
}

namespace {

// Rows read together by key: one statement per block of shown rows.
constexpr int kBlock = 128;

} // namespace

// Defined here, where db::Statement is a complete type, because destroying the unique_ptr to it
// needs that.
SearchListModel::~SearchListModel() = default;

// Returns the model to whole-list reading; rows_ and pictures_ are left to the callers, which run
// this inside a model reset.
void SearchListModel::clearKeys()
{
    source_ = nullptr;
    keys_.clear();
    read_.clear();
    rowsByKey_.reset();
    rowOfKey_.clear();
    keyColumn_ = -1;
}

void SearchListModel::loadKeys(db::Connection& project, std::vector<qint64> keys, const QString& rowsSql)
{
    beginResetModel();
    clearKeys();
    rows_.clear();
    pictures_.clear();
    QStringList marks;
    for (int i = 0; i < kBlock; ++i)
        marks << QStringLiteral("?");
    rowsByKey_ = std::make_unique<db::Statement>(project, rowsSql.arg(marks.join(QLatin1Char(','))));
    fields_.clear();
    // Names are known from the prepared statement before any row is read. They are upper-cased
    // because indexOf compares case-sensitively with the kind's field names.
    for (int i = 0; i < rowsByKey_->columnCount(); ++i)
        fields_.push_back(rowsByKey_->columnName(i).toUpper());
    columnFields_.clear();
    for (const SearchColumn& c : kind_.columns)
        columnFields_.push_back(static_cast<int>(fields_.indexOf(c.field)));
    keyColumn_ = static_cast<int>(fields_.indexOf(kind_.keyField));
    source_ = &project;
    keys_ = std::move(keys);
    // Every row starts as an empty vector, so rowCount() is right at once, but a cell may be
    // indexed only after ensureRow() has filled its row.
    rows_.resize(keys_.size());
    read_.assign(keys_.size(), 0);
    endResetModel();
}

void SearchListModel::ensureRow(int row) const
{
    if (!source_ || row < 0 || static_cast<size_t>(row) >= read_.size() || read_[static_cast<size_t>(row)])
        return;
    // Blocks start at multiples of kBlock: row 300 gives 300 / 128 = 2, so rows 256 to 383 are
    // read, or fewer when the keys end sooner.
    const size_t first = static_cast<size_t>(row) / kBlock * kBlock;
    const size_t end = std::min(first + kBlock, keys_.size());
    QHash<qint64, size_t> where;
    for (size_t i = first; i < end; ++i)
        where.insert(keys_[i], i);
    // Reading on demand happens inside const calls such as data(), and rows_ is not mutable like
    // read_, hence the cast.
    auto& rows = const_cast<std::vector<std::vector<QVariant>>&>(rows_);
    db::Statement& st = *rowsByKey_;
    st.reset();
    for (int i = 0; i < kBlock; ++i) {
        const size_t k = first + static_cast<size_t>(i);
        // The statement has a fixed 128 marks, so a short last block repeats its first key in the
        // spare ones. With 300 keys, the block from 256 binds 44 keys and then keys_[256] 84
        // times.
        st.bind(i + 1, k < end ? keys_[k] : keys_[first]);
    }
    const int n = st.columnCount();
    while (st.step()) {
        // The database may return the rows in any order; the hash puts each at its key's place,
        // and a second row for the same key is ignored.
        const auto it = where.constFind(st.int64(keyColumn_ < 0 ? 0 : keyColumn_));
        if (it == where.cend() || read_[it.value()])
            continue;
        std::vector<QVariant>& r = rows[it.value()];
        r.clear();
        r.reserve(static_cast<size_t>(n));
        for (int c = 0; c < n; ++c)
            r.push_back(st.value(c));
        read_[it.value()] = 1;
    }
    st.reset();
    // A key gone since the list was read keeps an empty row (its key only).
    for (size_t i = first; i < end; ++i)
        if (!read_[i]) {
            rows[i].assign(static_cast<size_t>(fields_.size()), QVariant());
            if (keyColumn_ >= 0)
                rows[i][static_cast<size_t>(keyColumn_)] = keys_[i];
            // Marked as read even without data, so that a missing key does not run the query again
            // at each paint.
            read_[i] = 1;
        }
}

void SearchListModel::load(db::Connection& project, const QString& sql, const db::Params& params)
{
    beginResetModel();
    clearKeys();
    rows_.clear();
    pictures_.clear();
    db::Statement st(project, sql);
    st.bindAll(params);
    fields_.clear();
    for (int i = 0; i < st.columnCount(); ++i)
        fields_.push_back(st.columnName(i).toUpper());
    columnFields_.clear();
    for (const SearchColumn& c : kind_.columns)
        columnFields_.push_back(static_cast<int>(fields_.indexOf(c.field)));
    while (st.step()) {
        std::vector<QVariant> row;
        row.reserve(fields_.size());
        for (int i = 0; i < st.columnCount(); ++i)
            row.push_back(st.value(i));
        rows_.push_back(std::move(row));
    }
    endResetModel();
}

int SearchListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int SearchListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(kind_.columns.size());
}

QVariant SearchListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const int field = columnFields_[index.column()];
    // Only the roles that need cell values trigger a read. The picture below needs just the key,
    // which value() takes from keys_ when the list is read by key.
    if (role == Qt::EditRole || role == Qt::DisplayRole)
        ensureRow(index.row());
    if (role == Qt::EditRole && project_) {
        return field < 0 ? QVariant() : rows_[index.row()][field];
    }
    if (role == Qt::DisplayRole) {
        if (field < 0)
            return {};
        const QVariant& v = rows_[index.row()][field];
        const SearchColumn& c = kind_.columns[index.column()];
        // Null is answered here, so the column's text function is never called with a null value.
        if (v.isNull())
            return QString();
        return c.text ? c.text(v) : v.toString();
    }
    if (role == Qt::DecorationRole && index.column() == 0 && decoration_) {
        const QVariant key = value(index.row(), kind_.keyField);
        auto it = pictures_.find(key.toLongLong());
        // An empty picture is cached too, so a key without one is asked for only once until the
        // next load.
        if (it == pictures_.end())
            it = pictures_.insert(key.toLongLong(), decoration_(key));
        // An icon, so that each view draws it at its own icon size.
        return it->isNull() ? QVariant() : QVariant(QIcon(*it));
    }
    return {};
}

QVariant SearchListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    return kind_.columns[section].caption();
}

QVariant SearchListModel::value(int row, const QString& field) const
{
    if (row < 0 || row >= rowCount())
        return {};
    // The key of a list read by key answers without reading its row.
    if (source_ && field == kind_.keyField)
        return keys_[static_cast<size_t>(row)];
    const qsizetype i = fields_.indexOf(field);
    if (i < 0)
        return {};
    // Comes after the field check, so asking for an unknown field costs no query.
    ensureRow(row);
    return rows_[row][i];
}

// Finds a field or adds it as a null cell at the end of every row. Adding at the end keeps the
// indexes already stored in columnFields_ valid.
int SearchListModel::fieldIndex(const QString& field)
{
    qsizetype i = fields_.indexOf(field);
    if (i < 0) {
        fields_.push_back(field);
        for (auto& r : rows_)
            r.emplace_back();
        i = fields_.size() - 1;
    }
    return static_cast<int>(i);
}

Qt::ItemFlags SearchListModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (project_ && index.isValid() && kind_.editableFields.contains(kind_.columns[index.column()].field))
        f |= Qt::ItemIsEditable;
    return f;
}

bool SearchListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!project_ || role != Qt::EditRole || !index.isValid())
        return false;
    const QString field = kind_.columns[index.column()].field;
    if (!kind_.editableFields.contains(field))
        return false;
    const int col = fieldIndex(field);
    // The parameter named value hides the method, hence this->. A null key means a new row, whose
    // cell changes in memory only.
    const QVariant key = this->value(index.row(), kind_.keyField);
    if (!key.isNull() && key.isValid()) {
        try {
            // Table and column names come from the fixed kind table.
            project_->exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?").arg(kind_.table, field, kind_.keyField),
                           {{QString(), value}, {QString(), key}});
        } catch (const std::exception& e) {
            // Returning before the cell is assigned keeps the old value on screen when the
            // database refused the new one.
            ShowTrace(e);
            return false;
        }
    }
    rows_[index.row()][col] = value;
    Q_EMIT dataChanged(index, index);
    return true;
}

int SearchListModel::appendNewRow()
{
    // The key field must exist before the row is sized from fields_, since its null key is what
    // marks the row as new for setData(), hasNewRows() and post().
    fieldIndex(kind_.keyField);
    const int row = rowCount();
    beginInsertRows({}, row, row);
    rows_.emplace_back(fields_.size());
    endInsertRows();
    return row;
}

// Counts untouched new rows as well, although post() inserts nothing for them.
bool SearchListModel::hasNewRows() const
{
    if (source_)
        return false; // a list read by key takes no new rows
    const qsizetype k = fields_.indexOf(kind_.keyField);
    for (const auto& r : rows_)
        if (k >= 0 && r[k].isNull())
            return true;
    return false;
}

bool SearchListModel::post()
{
    if (!project_)
        return true;
    const int k = fieldIndex(kind_.keyField);
    for (size_t r = 0; r < rows_.size(); ++r) {
        if (!rows_[r][k].isNull())
            continue;
        QStringList cols;
        db::Params params;
        for (const QString& f : kind_.editableFields) {
            const qsizetype i = fields_.indexOf(f);
            // Null and empty cells are left out of the INSERT, so those columns take the table's
            // defaults. Names and values are added in pairs, which keeps each mark matched to its
            // column.
            if (i >= 0 && !rows_[r][i].isNull() && !rows_[r][i].toString().isEmpty()) {
                cols << f;
                params.emplace_back(QString(), rows_[r][i]);
            }
        }
        if (cols.isEmpty())
            continue; // an untouched new row is dropped
        try {
            project_->exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(kind_.table, cols.join(QStringLiteral(", ")),
                                    QStringList(cols.size(), QStringLiteral("?")).join(QStringLiteral(", "))),
                           params);
            // The new key turns the row into a stored one: later edits update it and another
            // post() skips it. If a later row fails, the rows already inserted keep their keys, so
            // a retry does not insert them twice.
            rows_[r][k] = project_->lastInsertId();
        } catch (const std::exception& e) {
            ShowTrace(e);
            return false;
        }
    }
    return true;
}

int SearchListModel::rowOfKey(int key) const
{
    if (source_) {
        // The index is built at the first lookup and lasts until clearKeys(), so later lookups
        // need no scan of a large list.
        if (rowOfKey_.isEmpty())
            for (size_t r = 0; r < keys_.size(); ++r)
                rowOfKey_.insert(keys_[r], static_cast<int>(r));
        return rowOfKey_.value(key, -1);
    }
    const qsizetype i = fields_.indexOf(kind_.keyField);
    if (i < 0)
        return -1;
    // A list read whole is scanned from the top, and the first match wins.
    for (size_t r = 0; r < rows_.size(); ++r)
        if (rows_[r][i].toInt() == key)
            return static_cast<int>(r);
    return -1;
}

} // namespace kl
