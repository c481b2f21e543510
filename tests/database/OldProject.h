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

// A new project as the 181039 template of `lang` ("ru" or "en") made it: a copy
// of the current template with the rows that step 181040 corrects put back as
// tests/fixtures/template181039_<lang>.sql holds them.
QString makeProject181039(const QString& folder, const QString& lang = QStringLiteral("ru"));
// A new project as the 181040 template of `lang` made it: display-name
// templates without the name's suffix (tests/fixtures/template181040.sql).
QString makeProject181040(const QString& folder, const QString& lang = QStringLiteral("ru"));

// Executes a script file of resources/db on `db`.
void runResourceScript(db::Connection& db, const QString& name);

} // namespace kl::test
