#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

namespace kl {

namespace db {
class Connection;
class Statement;
} // namespace db

// Row fetch of a large record list: the rows of up to kBatch keys at once in
// one prepared statement, returned in the order of the keys asked for.
class ListRows {
public:
    static constexpr int kBatch = 256;
    // `select` lists the column expressions (the key first), `from` the
    // tables, `key` the qualified key column ("P.PERS_ID").
    ListRows(db::Connection& connection, QString select, QString from, QString key);
    ~ListRows();
    std::vector<std::vector<QVariant>> fetch(const std::vector<int>& keys);

private:
    db::Connection& connection_;
    QString select_, from_, key_;
    std::unique_ptr<db::Statement> batch_;
};

// Keys of a single-column query, in its order.
std::vector<int> readKeys(db::Connection& connection, const QString& sql);

// The persons in the order of a grid column: stored columns by SQL, dates by
// their genealogical order, AGE by the age of the living, the parents' names
// by the first family the person is a child of; ties by ascending key.
std::vector<int> personKeysSorted(db::Connection& connection, const QString& field, bool descending);
// The families alike (the columns of the families list).
std::vector<int> familyKeysSorted(db::Connection& connection, const QString& field, bool descending);

} // namespace kl
