#pragma once

#include <QString>

namespace kl::db {
class Connection;
}

namespace kl {

inline constexpr int kProjectVersion = 181041;
// The version of a database without a "VERSION" row, or with one that is not a number.
inline constexpr int kBaseVersion = 180100;

// Brings the open project to kProjectVersion step by step, using the working
// master database of dmMain and the language templates beside the program.
// Runs inside the caller's transaction when there is one (each step is a
// savepoint), else each step commits on its own. A failed step rolls back,
// leaves the version at the last completed step and throws kl::Error naming
// the step. A project at the current version is not written to, unless it
// lacks one of the indexes of the program's index script or one of the
// columns addLaterColumns adds.
void UpdateDBStructure(db::Connection& project);

struct ProjectUpgradeOptions {
    // LANG rows naming the templates; nullptr: the new books stay empty.
    db::Connection* master = nullptr;
    // The folder holding the templates that LANG.FILE_DB names.
    QString templateDir;
};
void upgradeProject(db::Connection& project, const ProjectUpgradeOptions& options);

// Adds the columns and tables the schema gained after its version was last
// raised (PERS_SOUR.NAME_CITED, GEDCOM_LINES and the tables beside it,
// GEDCOM_NAMES, GEDCOM_EVENTS, GEDCOM_FACTS, GEDCOM_TEXTS and its REC_KIND, REC_ID, HOLDER) where the project lacks them;
// does nothing where it has them. upgradeProject runs it on every open; a writer that may meet a
// project no open has brought up to date runs it first.
void addLaterColumns(db::Connection& project);

// Makes the table of what phones hold (MOBILE_HELD) where it is missing or
// of an earlier layout, and the table of the conflicts of phone exchanges
// (MOBILE_CONFLICT) where it is missing; nothing when they are there.
void addLaterTables(db::Connection& project);

// The program's own project schema at kProjectVersion: its tables
// (project_schema.sql, one "CREATE TABLE" per table, one column per line)
// and its indexes (indexes.sql, also applied after every upgrade).
QString readSchemaScript();
QString readIndexScript();

// The "VERSION" of CONFIG read as the upgrades read it.
int readSchemaVersion(db::Connection& db);
// Writes "VERSION", inserting the row when it is missing.
void writeSchemaVersion(db::Connection& db, int version);

// Adds one event type of the program's own with its two roles and the custom
// fields of `kind` (1 to 9); returns its key.
int AddSystemEventType(db::Connection& project, int kind, const QString& code, int category, int count,
                       const QString& name);

} // namespace kl
