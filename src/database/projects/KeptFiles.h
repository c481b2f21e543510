#pragma once

#include "platform/core/FolderFile.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

namespace kl::db {
class Connection;
}

namespace kl {

// The files of a project's documents folder that the project did not bring:
// they were in the folder when the project was registered there (an in-place
// import into a folder of the user's), so deleting the project never deletes
// them. Kept in the master database by project and plain file name; read for
// projects registered before the project kept its own record (below).

// Records `names` for `projectId` inside the caller's transaction (the table
// is made on first use).
void recordKeptFiles(db::Connection& master, int projectId, const QStringList& names);
// The recorded names of a project; none when nothing was recorded.
QSet<QString> keptFiles(db::Connection& master, int projectId);
// Forgets a deleted project's names.
void forgetKeptFiles(db::Connection& master, int projectId);

// The files the project itself put into its documents folder, kept in the
// project database (OWN_FILE) by plain file name with the size and
// modification time each had then. Deleting a document or the project deletes
// a file only when it is recorded there and unchanged since: a photo the
// user's camera wrote later under the same name, or a file the user saved
// into the folder, stays. A project stored before the record has no table;
// when the table is made, the files its rows name then are recorded without
// a stamp and go as they always did (unless the master lists them as kept).

// Records the file `path` (inside `folder`, just written by the program) as
// the project's, with its size and time now. Inside the caller's transaction.
void recordOwnedFile(db::Connection& project, const QString& path, const QString& folder);
// For a project being registered: whatever record a received file held is
// replaced by an empty one, then `names` (plain names of files present in
// `folder`, none reached through a link) are recorded with their stamps.
void startOwnedRecord(db::Connection& project, const QString& folder, const QStringList& names);
// Forgets the record of a plain file name (its document is gone).
void forgetOwnedFile(db::Connection& project, const QString& name);

// Which files of a project's documents folder a delete may remove.
class ProjectFileRule {
public:
    // Reads the project's record; `userFiles` are the master's kept names.
    ProjectFileRule(db::Connection& project, QSet<QString> userFiles);
    // Whether the project keeps a record of its own (else every named file
    // goes as before, but for the kept names).
    bool recorded() const { return recorded_; }
    // Removes `path` (reached inside `folder` without a link) when the project
    // brought it and it is unchanged; false when it stays.
    bool remove(const QString& path, const QString& folder) const;

private:
    bool recorded_ = false;
    QHash<QString, FileStamp> owned_; // a size of -1: named before the record
    QSet<QString> user_;
};

} // namespace kl
