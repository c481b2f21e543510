#pragma once

#include <QString>
#include <QStringList>

namespace kl::db {
class Connection;
}

namespace kl::test {

// User tables of a database (no sqlite_ tables), in creation order.
QStringList userTables(db::Connection& db);

// The columns of `table` in order, each "NAME TYPE": the declared type, or KEY
// for an INTEGER PRIMARY KEY AUTOINCREMENT, INTEGER KEY for a plain integer
// primary key, BOOL for a yes/no column (INTEGER NOT NULL DEFAULT 0).
QStringList describeColumns(db::Connection& db, const QString& table);

// Every index as "TABLE(COL1,COL2)".
QStringList indexes(db::Connection& db);

// "TABLE.COLUMN" of every reference column (an integer column named like a key,
// not the table's own key and not a coded value) that leads no index.
QStringList referenceColumnsWithoutIndex(db::Connection& db);

// Sorted "TABLE.COLUMN TYPE" and "index TABLE(COLS)" lines: equal for two
// databases whose tables, columns, types and indexes agree, column order aside.
QStringList schemaSignature(db::Connection& db);

} // namespace kl::test
