#pragma once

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
// them. Kept in the master database by project and plain file name.

// Records `names` for `projectId` inside the caller's transaction (the table
// is made on first use).
void recordKeptFiles(db::Connection& master, int projectId, const QStringList& names);
// The recorded names of a project; none when nothing was recorded.
QSet<QString> keptFiles(db::Connection& master, int projectId);
// Forgets a deleted project's names.
void forgetKeptFiles(db::Connection& master, int projectId);

} // namespace kl
