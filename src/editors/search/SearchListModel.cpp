#include "editors/search/SearchListModel.h"

#include "platform/db/Statement.h"

namespace kl {

SearchListModel::SearchListModel(const SearchKind& kind, QObject* parent)
    : QAbstractTableModel(parent)
    , kind_(kind)
{
}

void SearchListModel::load(db::Connection& project, const QString& sql, const db::Params& params)
{
    beginResetModel();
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
    if (role == Qt::DisplayRole) {
        if (field < 0)
            return {};
        const QVariant& v = rows_[index.row()][field];
        const SearchColumn& c = kind_.columns[index.column()];
        if (v.isNull())
            return QString();
        return c.text ? c.text(v) : v.toString();
    }
    if (role == Qt::DecorationRole && index.column() == 0 && decoration_) {
        const QVariant key = value(index.row(), kind_.keyField);
        auto it = pictures_.find(key.toLongLong());
        if (it == pictures_.end())
            it = pictures_.insert(key.toLongLong(), decoration_(key));
        return it->isNull() ? QVariant() : QVariant(*it);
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
    const qsizetype i = fields_.indexOf(field);
    if (row < 0 || row >= rowCount() || i < 0)
        return {};
    return rows_[row][i];
}

int SearchListModel::rowOfKey(int key) const
{
    const qsizetype i = fields_.indexOf(kind_.keyField);
    if (i < 0)
        return -1;
    for (size_t r = 0; r < rows_.size(); ++r)
        if (rows_[r][i].toInt() == key)
            return static_cast<int>(r);
    return -1;
}

} // namespace kl
