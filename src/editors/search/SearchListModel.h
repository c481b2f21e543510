#pragma once

#include "editors/search/SearchKinds.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QPixmap>

#include <functional>
#include <memory>
#include <vector>

namespace kl {

// The rows of one pick list; the kind's columns show them. Values are plain
// text in views (Qt::DisplayRole), never markup. A small list is read whole;
// a large one (loadKeys) holds its keys in order and reads the other fields of
// a row, with those of its neighbours, when the row is first asked for.
class SearchListModel : public QAbstractTableModel {
public:
    explicit SearchListModel(const SearchKind& kind, QObject* parent = nullptr);
    ~SearchListModel() override;

    // Runs the query and replaces the rows.
    void load(db::Connection& project, const QString& sql, const db::Params& params);
    // Replaces the rows by `keys`, in that order; `rowsSql` reads the fields of
    // the keys bound in place of its "%1".
    void loadKeys(db::Connection& project, std::vector<qint64> keys, const QString& rowsSql);
    // A picture per row (of the first column), asked for when a row is painted.
    void setDecoration(std::function<QPixmap(const QVariant& key)> decoration) { decoration_ = std::move(decoration); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // A field of a row by name (null when the query has no such field).
    QVariant value(int row, const QString& field) const;

    // The small reference books are edited in their cells: a stored row's
    // cell is written at once; a new row (null key) waits for post().
    void setEditable(db::Connection* project) { project_ = project; }
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    // Appends a new row and returns its row number.
    int appendNewRow();
    // Inserts the new rows that hold a value; false after a shown failure.
    bool post();
    bool hasNewRows() const;
    // The row whose key equals `key`, or -1.
    int rowOfKey(int key) const;

private:
    // Reads the block of rows around `row` when it is not read yet.
    void ensureRow(int row) const;
    void clearKeys();

    const SearchKind& kind_;
    QStringList fields_;
    std::vector<int> columnFields_;
    std::vector<std::vector<QVariant>> rows_;
    std::function<QPixmap(const QVariant&)> decoration_;
    db::Connection* project_ = nullptr;
    int fieldIndex(const QString& field);
    mutable QHash<qint64, QPixmap> pictures_;
    // A list read by key: its keys, which rows are read, the row query.
    db::Connection* source_ = nullptr;
    std::vector<qint64> keys_;
    mutable std::vector<char> read_;
    mutable std::unique_ptr<db::Statement> rowsByKey_;
    mutable QHash<qint64, int> rowOfKey_;
    int keyColumn_ = -1;
};

} // namespace kl
