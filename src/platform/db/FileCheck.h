#pragma once

#include <QString>
#include <QStringList>

namespace kl::db {

// Why a database file that came from outside cannot be used.
enum class FileProblem {
    None,
    Missing,     // no such file
    Unreadable,  // the file cannot be read (permission)
    ReadOnly,    // the file or its folder cannot be written
    NotDatabase, // not an SQLite file of ours: empty, text, a folder, damaged, or lacking the tables asked for
    SideFiles,   // a journal or log beside it that this program never writes (foreignSideFile)
};

struct FileCheck {
    FileProblem problem = FileProblem::None;
    QString detail; // what was found, for logs and tests
    bool ok() const { return problem == FileProblem::None; }
};

// Checks an existing database file before the program switches to it, on a
// connection of its own that never creates the file and never writes to it:
// a regular file with SQLite's header, no shorter than the header says,
// readable, writable with its folder (when `needWrite`), every table of
// `requiredTables` present as a table (a view of that name does not count), and
// `PRAGMA quick_check` of those tables and their indexes (of the whole file when
// none is named) answering "ok" within `timeLimitMs`. Nothing is left beside the file.
// A file with a foreign side file beside it is refused before SQLite sees it.
//
// With `Depth::Ends` the tables named are not walked whole: their first and last
// rows are read (the pages from each table's root to its ends), so that the
// check of a large project costs the same as that of a small one. A registered
// project is opened so; damage deeper in a table is met by the read that
// touches it. Files that come from others are checked with `Depth::Whole`,
// under the limits of a received file (Connection::setReceived).
enum class Depth { Whole, Ends };
FileCheck checkDatabaseFile(const QString& path, const QStringList& requiredTables, bool needWrite = true,
                            int timeLimitMs = 60000, Depth depth = Depth::Whole);

// Whether the program may write `path` (a file or a folder): the system allows
// it, and a file or folder of the current user also carries its owner's write
// permission (which the system ignores for the superuser).
bool canWrite(const QString& path);

} // namespace kl::db
