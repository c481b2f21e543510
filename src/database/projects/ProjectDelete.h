#pragma once

#include <QString>

namespace kl::db {
class Connection;
}

namespace kl {

enum class ProjectDeleteResult {
    Deleted,  // files removed as far as they were the project's, PROJ row gone
    NoRow,    // no PROJ row: nothing done
};

// Deletes a project that is not open: the document files its DOC rows name
// inside its documents folder, the folder when nothing but empty files and
// folders is left in it, its database file with the SQLite side files, and its
// master PROJ row. Files outside the documents folder are never touched, nor
// the files the folder held before the project was registered in it (KeptFiles).
// Checks that may fail come first: a database file that cannot be read throws
// kl::Error before anything is deleted. A documents folder that cannot be
// removed throws with sWarnDelProject1, keeping the database file and the row;
// a database file that cannot be deleted throws and keeps the row.
// An example project's paths are relative to `programDir`.
ProjectDeleteResult deleteProjectFiles(db::Connection& master, int projectId, const QString& programDir);

} // namespace kl
