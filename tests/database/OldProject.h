#pragma once

#include <QString>

namespace kl::db {
class Connection;
}

namespace kl::test {

// A project as an older program left it: the tables and columns of `version`
// (180100 for one older than every upgrade step), no indexes, no "VERSION" row
// for 180100, "LANG" as given (a null string: no row), and the few vocabulary
// rows the upgrade steps change: event types, their fields, categories, place
// types and display-name templates.
QString makeOldProject(const QString& folder, int version, const QString& lang = QStringLiteral("1"));

// Executes a script file of resources/db on `db`.
void runResourceScript(db::Connection& db, const QString& name);

} // namespace kl::test
