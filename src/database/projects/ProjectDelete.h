#pragma once

#include <QString>
#include <QStringList>

namespace kl::db {
class Connection;
}

namespace kl {

enum class ProjectDeleteResult {
    Deleted,  // files removed as far as they were the project's, PROJ row gone
    NoRow,    // no PROJ row: nothing done
};

// Deletes a project that is not open: the document files its DOC rows name
// inside its documents folder that the project brought and that are unchanged
// since (ProjectFileRule), the folder when nothing else is left in it (for a
// project stored before its own record: nothing but empty files and folders),
// its database file with the SQLite side files, and its master PROJ row.
// Files outside the documents folder are never touched, nor anything reached
// through a link: a documents folder that is a link, or lies behind one below
// the project file's folder, is left alone. The entries left in a folder that
// stays come back in `kept` (for a project with a record of its own).
// Checks that may fail come first: a database file that cannot be read throws
// kl::Error before anything is deleted. A documents folder that cannot be
// removed throws with sWarnDelProject1, keeping the database file and the row;
// a database file that cannot be deleted throws and keeps the row.
// An example project's paths are relative to `programDir`.
ProjectDeleteResult deleteProjectFiles(db::Connection& master, int projectId, const QString& programDir,
                                       QStringList* kept = nullptr);

} // namespace kl
