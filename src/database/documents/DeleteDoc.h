#pragma once

#include <QSet>
#include <QString>

namespace kl {

namespace db {
class Connection;
}

// Deletes a document: its rows in PERS_FACT_DOC, PERS_DOC, FAM_DOC,
// PERS_EVEN_DOC, PLACE_DOC, BATTLE_DOC, DOC_TXT, DOC_SOUR, DOC_HIST and DOC,
// in a savepoint of its own inside the caller's transaction; raises on
// failure. Its file and its back-side file go only after the outermost
// commit, and only where isDocumentsFolderPath allows, no other document
// names it and the project brought it unchanged (ProjectFileRule, `kept` the
// master's kept names); a file elsewhere, shared, the user's, changed since,
// reached through a link or already gone stays as it is (the rows go all the
// same).
void deleteDocument(db::Connection& project, int docId, const QString& docFolder, const QSet<QString>& kept = {});
// The same on the open project: its documents folder, and the files of that
// folder the project did not bring (KeptFiles), which stay.
void deleteOpenProjectDocument(int docId);

// The same on the open project under the wait cursor; a failure is shown in the
// error report, its work undone, and false comes back.
bool DeleteDoc(int docId);

// Whether the program may remove or write the file `path` of a document: an
// absolute path without a ".." part, naming an entry that is no link and no
// folder (it may be missing) whose folder is, canonically, the project's
// documents folder `docFolder` itself. Paths of imported projects may point
// anywhere; those files are never touched.
bool isDocumentsFolderPath(const QString& path, const QString& docFolder);

// Whether `path` names a file inside `folder` (or below it), after resolving
// links and ".." in both; false when either does not exist.
bool isInsideFolder(const QString& path, const QString& folder);

} // namespace kl
