#pragma once

#include "platform/zip/ZipArchive.h"

#include <QString>

namespace kl::db {
class Connection;
}

namespace kl {

// Where a project lives on disk, from its master PROJ row.
struct ProjectFiles {
    QString database;  // the project database file
    QString documents; // the documents folder (may be missing)
};

// The open project's files from the master row of `projectId` (IS_EXAMPLE,
// FILE_NAME, DOC_PATH; an example project's paths are relative to `programDir`).
// Nothing when the row is missing.
std::optional<ProjectFiles> projectFiles(db::Connection& master, int projectId, const QString& programDir);

// Writes a project archive: the database under its own file name at the top
// level, then the documents folder as "<folder name>/" with each file the DOC
// rows name inside it (and the sub-folders on their way) as "<folder
// name>/<relative path>" ("/" separators): only what the rows name, each read
// inside the folder without a link; a folder that is a link packs nothing.
// The database is copied through `connection` by "VACUUM INTO" into a
// temporary folder first, so the open project may stay connected (and a
// consistent copy is packed even while it is in use). An earlier archive of
// that name is replaced only when the new one is complete. A documents folder
// that is missing is left out. Throws kl::Error.
void writeProjectArchive(db::Connection& connection, const QString& databaseName, const QString& documentsFolder,
                         const QString& target, const zip::Progress& progress = {});

} // namespace kl
