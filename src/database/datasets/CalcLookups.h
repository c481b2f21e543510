#pragma once

#include "platform/db/Connection.h"

#include <QHash>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

namespace kl::db {
class Statement;
}

namespace kl::datasets {

// Prepared lookups of the calculated fields: statements of their own on the
// project connection, kept until the connection is opened again, so that a
// grid computing rows never disturbs the data module's scratch queries.
class CalcLookups {
public:
    explicit CalcLookups(db::Connection& connection) : connection_(connection) {}

    // The first row of the statement with the values bound by position, as a
    // list of column values; empty when no row comes back.
    std::vector<QVariant> firstRow(const QString& sql, const db::Params& params);
    // Every row.
    std::vector<std::vector<QVariant>> allRows(const QString& sql, const db::Params& params);
    void clear();

    db::Connection& connection() { return connection_; }

private:
    db::Statement& statement(const QString& sql);

    db::Connection& connection_;
    quint64 generation_ = 0;
    QHash<QString, std::shared_ptr<db::Statement>> statements_;
};

} // namespace kl::datasets
