#pragma once

#include "database/newproject/NewProject.h"
#include "exchange/import/CodePageChoice.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <optional>

namespace kl {
struct TPlaceDataObj;
}

namespace kl::gedcom {

// Where a run is and how far.
struct ImportProgress {
    enum Stage { Reading, Parsing, Writing, Done };
    Stage stage = Reading;
    qint64 position = 0;
    qint64 maximum = 0;
};

// Everything a GEDCOM import needs, read before it starts (it runs on a
// worker thread: no settings, no windows).
struct ImportOptions {
    QString fileName;          // the GEDCOM file
    QString masterPath;        // the master database file
    QString templateDir;       // the folder holding the language templates
    bool newProject = true;
    NewProjectDetails details;       // a new target
    int targetProjectId = 0;   // an existing target
    bool clearTarget = false;  // empty the existing target first (inside the run's transaction)
    // With clearTarget: the emptied target numbers its records from 1 again,
    // as the run before it did (the same file loaded again in the wizard).
    bool restartNumbers = false;
    // The code page the user chose (an iconv name, "UTF-8" or "ANSEL");
    // empty: chosen from the file (chooseCharset), never the machine's.
    QString codePage;
    int jpegQuality = 80;
    // The folder the user chose for the file's media: its files are the
    // file's own, as a package's are; empty: none.
    QString outsideFolder;
    // The files that did not come with the GEDCOM file that the user saw
    // and agreed to copy (outsideMediaFiles); unset: all of them.
    std::optional<QStringList> outsideApproved;
    // The folder the GEDZIP package `fileName` was unpacked into by
    // outsideMediaFiles before the run (its "gedcom.ged" at the top): the run
    // reads that copy, never unpacking the package a second time. Empty: the
    // run unpacks it itself.
    QString unpackedPackage;
    qint64 maxCopyBytes = 0; // the most a run copies; 0: the default (8 GiB)
    std::function<std::optional<TPlaceDataObj>(const QString&)> geocode;
    std::function<QString(const QString& url, const QString& file)> download;
    const std::atomic<bool>* cancel = nullptr; // checked every 1,000 lines and per record
    // Called on the run's thread, at most every 100 ms and at each stage.
    std::function<void(const ImportProgress&)> progress;
    // Test hooks, run on the job's thread.
    std::function<void(const QString& tag, const QString& xref)> afterRecordRow;
    std::function<void(ImportProgress::Stage)> atStage;
    std::function<void()> afterCommit; // right after the target's commit, before anything else
    // Test hook: the whole file is parsed before anything is written, as
    // when persons may not go first.
    bool parseWholeFirst = false;
};

struct ImportResult {
    bool ok = false;        // written and committed (lines may still list what was not imported)
    bool cancelled = false;
    int projectId = -1;     // the target's PROJ_ID after success, else -1
    QString error;          // the error line of a failed run
    QStringList lines;      // what was not imported, by line
    QStringList kept;       // the tags kept as the file wrote them for the export, no loss
    int persons = 0;        // persons in the target afterwards
    int living = 0;         // of them marked living
    CharsetChoice charset;  // the code page the file was read in and why
    QStringList names;      // a few names as read, those with letters beyond ASCII first
    QString gedcomVersion;  // the GEDCOM version the file declares, empty when none
};

// Imports a GEDCOM file into a new or an existing project in one transaction
// of its own connection. A file that is not GEDCOM changes nothing. On a
// failure or a cancel everything is rolled back: copied files deleted, a new
// target's PROJ row, database file and the folder this run made removed.
ImportResult runGedcomImport(const ImportOptions& options);

// The tables emptied before loading into an existing project.
const QStringList& clearedTables();

} // namespace kl::gedcom
