#pragma once

#include <QString>

namespace kl {

namespace db {
class Connection;
}

// Deletes a document: its rows in PERS_FACT_DOC, PERS_DOC, FAM_DOC,
// PERS_EVEN_DOC, PLACE_DOC, BATTLE_DOC, DOC_SOUR, DOC_HIST and DOC, in a
// savepoint of its own inside the caller's transaction; raises on failure. The
// file goes only after the outermost commit, and only when it lies inside the
// project's documents folder `docFolder` (compared by canonical path); a file
// elsewhere, or already gone, stays as it is.
void deleteDocument(db::Connection& project, int docId, const QString& docFolder);

// The same on the open project under the wait cursor; a failure is shown in the
// error report, its work undone, and false comes back.
bool DeleteDoc(int docId);

// Whether `path` names a file inside `folder` (or below it), after resolving
// links and ".." in both; false when either does not exist.
bool isInsideFolder(const QString& path, const QString& folder);

} // namespace kl
