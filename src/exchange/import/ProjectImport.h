#pragma once

#include "platform/zip/ZipArchive.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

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
    // Symbolic links the rows named in the documents folder: no row points at them.
    QStringList skippedLinks;
};

// Bounds on the work a received project may cause.
struct ProjectImportLimits {
    int timeLimitMs = 30000;    // for checking and reading the project file
    zip::ExtractLimits extract; // for unpacking an archive
    // Set (from any thread) to stop the run; it then fails, undone.
    const std::atomic<bool>* cancel = nullptr;
    // Bytes unpacked of all, now and then while an archive unpacks.
    std::function<void(qint64 done, qint64 total)> progress;
};

// Registers a project database of this program where it lies: its CONFIG
// "NAME" (empty: the file's base name; " (Copy k)" added when a listed project
// has the name), "NOTES" and "LANG" (missing, "0", not a number or unknown: 1)
// and its person count become a PROJ row; the file is rebuilt from the
// program's own schema with its rows (rebuildReceivedProject: nothing of its
// own schema stays) and its DOC paths pointed into `docFolder`. Refused with
// the file untouched: a file already listed (same canonical path, sWarnProj7),
// a file that is no project of ours (the open path's messages), a documents
// folder of another listed project or the common projects folder
// (sImportFolderTaken), a documents folder beside projects, the file's own
// folder included (documentFolderProblem), a file with a journal or log beside it
// (sImportSideFiles: SQLite would play it back into the file, or delete the
// file a journal names). The file is read under the limits of a received file. Other failures give sImportText24. A row naming a
// symbolic link in the folder keeps no file (listed in skippedLinks); a
// documents folder that is itself a link, or lies behind one below the
// project file's folder, is listed there and no row keeps a file. A
// folder that is not the project's own (not beside its file, or holding
// entries its rows do not name) brings nothing: the files there that rows
// name are recorded as kept, and deleting the project leaves them. In its own
// folder, the named files present now are recorded as the project's
// (KeptFiles: a delete takes them only while unchanged).
ProjectImportResult importOtherProject(db::Connection& master, const QString& file, const QString& docFolder,
                                       const ProjectImportLimits& limits = {});

// Unpacks a project archive (a one-part ".kldb" entry and its documents
// folder) into `restoreFolder` and registers it as above, with a documents
// folder that this run makes new ("<base>_files" when the archive has none);
// its rows are pointed only at files the run unpacked. Only the database and
// the documents folder's entries are written, readable by their owner only.
// Refused before anything is written: no database entry (sWarnImport1), two
// (sImportArchiveTwoProjects), an entry outside the database and its
// documents folder, or a documents folder named as a side file
// (sImportArchiveStray), a database name taken in the folder by a file or by
// a side file ("-journal", "-wal", "-shm": sWarnImport2, sWarnImport3), a
// documents folder that is there already (sImportFolderTaken), an unsafe
// entry (absolute, "..", link) or an archive over the limits. When a later step fails, the files and
// folders this run made are removed again, nothing else.
ProjectImportResult importProjectArchive(db::Connection& master, const QString& archive, const QString& restoreFolder,
                                         const ProjectImportLimits& limits = {});

} // namespace kl::gedcom
