#pragma once

#include "mainwindow/pages/PagedListModel.h"

#include <QHash>

#include <memory>
#include <optional>

namespace kl {

class ListRows;
namespace db {
class Connection;
class Statement;
} // namespace db

// The events page's list (grdEvenDBTableView1): every event of the chosen
// event types, paged like the persons list. The key list follows the type
// filter and the sort column in one query; rows are read by key as the view
// scrolls; the event's field values (EVEN_INFO) are computed only for rows
// asked for and kept by key until the list is reopened.
class EventsModel : public PagedListModel {
    Q_OBJECT
public:
    explicit EventsModel(QObject* parent = nullptr);
    ~EventsModel() override;

    void open(db::Connection* connection);
    void close();
    // The event types listed (none: all); reloads the keys.
    void setTypeFilter(const std::optional<std::vector<int>>& types);
    const std::optional<std::vector<int>>& typeFilter() const { return types_; }
    // A stored column of a row (EVEN_TYPE_ID, PERS_ID, PERS_ID2, DISPLAY_NAME, ...).
    QVariant value(int row, const QString& field) const;
    void localize();
    // Rows whose EVEN_INFO was computed.
    int infoComputed() const { return static_cast<int>(info_.size()); }

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

protected:
    std::vector<int> loadKeys(const QString& sortField, bool descending) override;
    std::vector<std::vector<QVariant>> fetchRows(const std::vector<int>& keys) override;
    void rowsReloaded() override;

private:
    db::Connection* connection_ = nullptr;
    std::optional<std::vector<int>> types_;
    std::unique_ptr<ListRows> rows_;
    mutable QHash<int, QString> info_;
    mutable std::unique_ptr<db::Statement> photoLookup_;
    // Each shown column's stored column and what it shows.
    struct Column {
        enum Kind { Plain, Key, TypeName, Restriction, Info, Date };
        int stored = -1;
        Kind kind = Plain;
    };
    std::vector<Column> columns_;
    int hasFoto_ = -1;
    int typeId_ = -1;
    int dateStr_ = -1;
};

} // namespace kl
