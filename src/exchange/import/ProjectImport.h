#pragma once

#include <QString>

namespace kl::db {
class Connection;
}

namespace kl::gedcom {

// The outcome of registering a project: its new PROJ_ID, or -1 with the line
// to show on the wizard's finish page.
struct ProjectImportResult {
    bool ok = false;
    int projectId = -1;
    QString error;
};

// Registers a project database of this program where it lies: its CONFIG
// "NAME", "NOTES" and "LANG" (missing, "0", not a number or unknown: 1) and
// its person count become a PROJ row; its DOC paths are pointed into
// `docFolder` in one transaction. A file already listed (same canonical path)
// gives sWarnProj7; other failures sImportText24.
ProjectImportResult importOtherProject(db::Connection& master, const QString& file, const QString& docFolder);

// Unpacks a project archive (a one-part ".kldb" entry and its documents
// folder) into `restoreFolder` and registers it as above. Refused before
// anything is written: no database entry (sWarnImport1), an entry that would
// overwrite a file (sWarnImport2, sWarnImport3), an unsafe entry (absolute,
// "..", link). What this run unpacked is removed again when a later step fails.
ProjectImportResult importProjectArchive(db::Connection& master, const QString& archive, const QString& restoreFolder);

} // namespace kl::gedcom
