#pragma once

#include "mainwindow/pages/PagedListModel.h"

#include <memory>

namespace kl {

class DateCache;
class ListRows;
namespace db {
class Connection;
class Statement;
} // namespace db

// The families list of the open project (shared by the table and the card
// view), paged like the persons list: both partners' names, birth dates and
// portraits, the kind of union, marriage and divorce. Favourites draw bold,
// divorced couples in the divorce colour.
class FamiliesModel : public PagedListModel {
    Q_OBJECT
public:
    explicit FamiliesModel(QObject* parent = nullptr);
    ~FamiliesModel() override;

    void open(db::Connection* connection);
    void close();
    QVariant value(int row, const QString& field) const;
    void localize();

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QList<int> photoColumns() const override;
    int rowPhotoHeight(int row) const override;

protected:
    std::vector<int> loadKeys(const QString& sortField, bool descending) override;
    std::vector<std::vector<QVariant>> fetchRows(const std::vector<int>& keys) override;

private:
    db::Connection* connection_ = nullptr;
    // The project's dates, read for the rows fetched, not for every date at open.
    std::shared_ptr<DateCache> dates_;
    std::unique_ptr<ListRows> rows_;
    mutable std::unique_ptr<db::Statement> photoLookup_;
    // A partner's stored picture.
    QByteArray readPhoto(int persId) const;
};

} // namespace kl
