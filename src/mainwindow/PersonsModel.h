#pragma once

#include <QAbstractTableModel>
#include <QCache>
#include <QHash>
#include <QPixmap>
#include <QStringList>

#include <memory>
#include <vector>

namespace kl {

class DateCache;
namespace db {
class Connection;
class Statement;
} // namespace db

// The persons grid of the open project. Rows are fetched in pages as the view
// scrolls, sorted by SQL; cells are worked out only when asked for: dates from
// the project's date cache (the one read of DATES at open), places from texts
// read once per open, parents by indexed lookups, photos read by key and
// decoded only when a cell is painted, in a bounded cache. No picture is read
// when the grid opens.
class PersonsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit PersonsModel(QObject* parent = nullptr);
    ~PersonsModel() override;

    // Reads the project's PERS columns and the first page; `connection` stays the
    // model's source. Dates come from the date cache bound to the connection;
    // without one the model reads a cache of its own.
    void open(db::Connection* connection);
    void close();
    bool isOpen() const { return connection_ != nullptr; }

    // The field shown in each column: PERS columns in table order, then AGE, FATHER_NAME, MOTHER_NAME.
    const QStringList& fields() const { return fields_; }
    int columnOfField(const QString& field) const { return static_cast<int>(fields_.indexOf(field)); }
    void setCaption(const QString& field, const QString& caption);

    // Every person of the project, fetched or not.
    int totalCount() const { return total_; }
    int fetchedCount() const { return static_cast<int>(rows_.size()); }
    // The row of a person, fetching pages up to it; -1 when there is none.
    int rowOfKey(int persId);
    int keyAt(int row) const;
    QVariant value(int row, const QString& field) const;
    QString displayName(int row) const { return value(row, QStringLiteral("DISPLAY_NAME")).toString(); }

    int photosDecoded() const { return photosDecoded_; }
    static constexpr int kPageSize = 256;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    QString sortField() const { return sortField_; }
    Qt::SortOrder sortOrder() const { return sortOrder_; }

    // Re-reads the sexes' names and the like after a change of language.
    void retranslate();

private:
    struct Row {
        std::vector<QVariant> values;
        bool hasPhoto = false;
    };
    struct Parents {
        QString father, mother;
    };
    void fetchPage();
    QString orderBy() const;
    const Parents& parentsOf(int persId) const;
    QString dateText(const QVariant& dateId) const;
    QString placeText(const QVariant& placeId) const;
    int ageOf(const Row& row) const;

    db::Connection* connection_ = nullptr;
    QStringList fields_;
    QStringList tableColumns_; // PERS columns read from the table (IMAGE_FOTO excluded)
    QHash<QString, QString> captions_;
    int storedColumns_ = 0;
    int total_ = 0;
    bool exhausted_ = false;
    std::vector<Row> rows_;
    QString sortField_;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    std::shared_ptr<const DateCache> dates_;
    QHash<int, QString> placeNames_;
    mutable QHash<int, Parents> parents_;
    mutable QCache<int, QPixmap> photos_;
    mutable int photosDecoded_ = 0;
    std::unique_ptr<db::Statement> page_;
    mutable std::unique_ptr<db::Statement> parentLookup_;
    mutable std::unique_ptr<db::Statement> nameLookup_;
    mutable std::unique_ptr<db::Statement> photoLookup_;
};

} // namespace kl
