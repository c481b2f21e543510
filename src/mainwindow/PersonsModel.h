#pragma once

#include "mainwindow/pages/PagedListModel.h"

#include <QHash>

#include <memory>

namespace kl {

class DateCache;
class ListRows;
namespace db {
class Connection;
class Statement;
} // namespace db

// The persons grid of the open project (shared by the table and the card
// view). Every person is a row from the start; values are fetched by key in
// pages as rows are shown; cells are worked out only when asked for: dates from
// the project's date cache (the one read of DATES at open), places from texts
// read once per open, AGE of the living from the date clock,
// LIFE_TIME as its text, parents by indexed lookups, photos read by key and
// decoded only when painted. No picture is read when the grid opens.
class PersonsModel : public PagedListModel {
    Q_OBJECT
public:
    explicit PersonsModel(QObject* parent = nullptr);
    ~PersonsModel() override;

    // Reads the project's PERS columns and the keys; `connection` stays the model's source.
    void open(db::Connection* connection);
    void close();

    // The stored value of a PERS column of a row.
    QVariant value(int row, const QString& field) const;
    QString displayName(int row) const { return value(row, QStringLiteral("DISPLAY_NAME")).toString(); }

    // Whether the row's person has a stored picture (without reading it).
    bool rowHasPhoto(int row) const;
    QList<int> photoColumns() const override;
    int rowPhotoHeight(int row) const override;

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Re-reads the sexes' names and the like after a change of language.
    void retranslate();

protected:
    std::vector<int> loadKeys(const QString& sortField, bool descending) override;
    std::vector<std::vector<QVariant>> fetchRows(const std::vector<int>& keys) override;
    void rowsReloaded() override { parents_.clear(); }

private:
    struct Parents {
        QString father, mother;
    };
    const Parents& parentsOf(int persId) const;
    QString dateText(const QVariant& dateId) const;
    QString placeText(const QVariant& placeId) const;
    int column(const QString& field) const { return static_cast<int>(tableColumns_.indexOf(field)) + 1; }

    db::Connection* connection_ = nullptr;
    QStringList tableColumns_; // PERS columns read from the table (IMAGE_FOTO excluded)
    bool hasPhotoColumn_ = false;
    std::shared_ptr<const DateCache> dates_;
    // Read at open; a place made later (in an editor of this session) is read
    // when a row first names it.
    mutable QHash<int, QString> placeNames_;
    mutable QHash<int, Parents> parents_;
    std::unique_ptr<ListRows> rows_;
    mutable std::unique_ptr<db::Statement> parentLookup_;
    mutable std::unique_ptr<db::Statement> nameLookup_;
    mutable std::unique_ptr<db::Statement> photoLookup_;
};

} // namespace kl
