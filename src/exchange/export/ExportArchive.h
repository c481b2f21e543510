#pragma once

#include "common/utils/FolderUtils.h"
#include "database/archive/ProjectArchive.h"
#include "exchange/export/ExportOptions.h"

namespace kl::db {
class Connection;
}

namespace kl::exchange {

// A project larger than this (database plus documents) is announced first.
inline constexpr qint64 kArchiveWarnBytes = 52428800;

// What an archive run will pack, measured before it starts.
struct ArchivePlan {
    ProjectFiles files;
    qint64 databaseSize = 0;
    FolderSize documents;
    qint64 total() const { return databaseSize + documents.size; }
    bool warn() const { return total() > kArchiveWarnBytes; }
};

// Measures the project's files. Throws kl::Error when the documents folder is
// missing (nothing is written then).
ArchivePlan planArchive(const ProjectFiles& files);

// The "More" text of the size warning: folders, files and the documents'
// size, one per line.
QString archiveMoreText(const ArchivePlan& plan);

// Writes the archive of the project open on `connection` (which stays open).
void ExportArchive(db::Connection& connection, const ArchivePlan& plan, const QString& target,
                   const ExportProgress& progress = {});

} // namespace kl::exchange
