#pragma once

// Pieces of the project upgrade shared by its source files.

#include "platform/db/Connection.h"

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace kl::upgrade {

// The project language as steps 181038 to 181040 read it: the trimmed value
// as a number; 1 when the row is missing, empty, "0" or not a number.
int projectLanguage(db::Connection& project);

// CREATE TABLE from (name, Jet type) pairs.
void createTable(db::Connection& db, const QString& table, const std::vector<std::pair<QString, QString>>& columns);
void addColumn(db::Connection& db, const QString& table, const QString& column, const QString& jetType);

// Copies the rows of the new reference books from the language template
// (steps 181038 and 181039). Does nothing when the template is missing.
struct TemplateSource {
    db::Connection* master = nullptr;
    QString templateDir;
};
void copyTemplateBooks181038(db::Connection& project, const TemplateSource& source, int language);
void copyTemplateBooks181039(db::Connection& project, const TemplateSource& source, int language);

// Turns the free-text values of the custom fields of the step into references.
void convertFieldValues(db::Connection& project, int step);

// The top album, name kinds, fact codes and tab column sets of the 181040
// templates, for projects made with older ones (rows the user changed stay).
void step181040(db::Connection& project);

// The name's suffix in the display-name templates still as the 181040
// templates made them, and the names built from them (user's templates stay).
void step181041(db::Connection& project);

} // namespace kl::upgrade
