#pragma once

#include <QString>

#include "sync/HeldTexts.h"
#include "sync/SyncConflicts.h"

#include <functional>
#include <vector>

namespace kl {
struct DmMemTables;
namespace db {
class Connection;
}
} // namespace kl

namespace kl::sync {

// Where and how a received project is written.
struct MobileImportOptions {
    db::Connection* master = nullptr;
    QString templateDir;    // the language template databases' folder
    QString projectsFolder; // where new projects go
    int target = -1;        // a PROJ_ID, or -1 for a new project
    QString desktopId;      // this desktop's identifier (round-trip test)
    QString clientNo;       // the client that sent the project
    // The connection to the open project when `target` is that project: the
    // import then writes through it, so that the open project's caches see
    // the change. Else nullptr.
    db::Connection* openProject = nullptr;
    // Tests: called at each writing step ("persons", "families", "children").
    std::function<void(const char* step)> checkpoint;
    // Tests: called right after the commit into the target, before anything else.
    std::function<void()> afterCommit;
};

struct MobileImportResult {
    bool ok = false;
    // What the receive found in conflict; the project keeps them in its list
    // of conflicts (MOBILE_CONFLICT) until the user chooses.
    std::vector<MobileConflict> conflicts;
    QString conflictText; // the list shown at the end of the receive (empty: none)
    int projectId = -1; // the target written (also a new one)
    bool created = false;
};

// Writes the project held by the receive tables into its target: a new
// project "PROJ_<id>_<yymmdd-hhnnss>" in the projects folder, or an existing
// one. An existing project receiving its own project back (this desktop's id
// and its PROJ_ID) keeps what the exchange does not carry: persons, families
// and child links are updated in place; otherwise its persons, families,
// places, events and facts are replaced. Runs headless: a failure undoes the
// whole run (a new project is taken away again), is shown by the error
// report, and gives ok = false. `second` is the connection the import points
// at the target (the data module's second-project connection).
MobileImportResult ImportMobileProject(DmMemTables& tables, db::Connection& second, const MobileImportOptions& o);

// Deletes the person-related rows of a project (full) or only its persons,
// families, child links and their birth and death dates.
void ClearTargetProject(db::Connection& c, bool full);

} // namespace kl::sync
