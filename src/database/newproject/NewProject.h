#pragma once

#include "platform/core/Error.h"

#include <QString>

#include <functional>

namespace kl::db {
class Connection;
}

namespace kl {

// A project file that appeared while creating: told as a plain warning.
class ProjectFileExists : public Error {
public:
    using Error::Error;
};

// What a new project is made of: its master row, its database file (a copy of
// its language's template) and its documents folder.
struct NewProjectDetails {
    QString name;
    QString file;
    QString folder;
    QString notes;
    int langId = 0;
};

// What createProject made, so that a failed caller can take it away again.
struct NewProjectMade {
    int projId = 0;
    bool madeFolder = false;
    QString langCode;
};

// Why `folder` cannot be a project's documents folder (sDocFolderHoldsProject
// naming it), or "" when it can: it is the projects folder (the master's
// "PROJ_PATH"), the folder of the project file `projectFile` or of a listed
// project's file, or it holds a project file (".kldb") or a side file of one.
// Documents are copied there under names others choose; beside a project
// such a copy could be taken for the project's own journal or log.
QString documentFolderProblem(db::Connection& master, const QString& folder, const QString& projectFile);

// Creates a project without any window: a whole copy of the template
// database `templateDir` + LANG.FILE_DB with the project's CONFIG rows
// "NAME", "NOTES", "LANG", the documents folder when missing, and the PROJ
// row. The file is made under a temporary name and takes its own (never over
// an existing file) in the transaction that writes the row. On failure nothing
// of it remains and the error propagates: kl::Error with sWarnProj6 for a
// missing template, sWarnProj5 for a folder that cannot be made,
// documentFolderProblem's message for a folder that holds projects,
// ProjectFileExists when the file appeared meanwhile.
// `beforeListed` runs when the file is whole under its temporary name (a
// test's kill point).
NewProjectMade createProject(db::Connection& master, const QString& templateDir, const NewProjectDetails& details,
                             const std::function<void()>& beforeListed = {});

// A new project the program fills itself (an import, a copy, a merge): its
// file is built under a temporary name beside the one chosen ("." + name +
// ".<random>.kl-part", a name the project list never holds) and comes into
// the list only when whole, so that a run killed halfway leaves no project.
struct PendingProject {
    NewProjectDetails details; // the final file among them
    QString buildFile;         // the file the run writes
    bool madeFolder = false;
    QString langCode;
};

// The file a pending project of `finalFile` is built in; it does not exist yet.
QString pendingBuildFile(const QString& finalFile);
// Whether `path` has the form of such a file.
bool isPendingBuildFile(const QString& path);

// Makes the pending project's file `buildFile` (a whole copy of its
// language's template, with its CONFIG rows) and its documents folder when
// missing; nothing is written to the master. Fails as createProject does,
// leaving nothing.
PendingProject startPendingProject(db::Connection& master, const QString& templateDir, const NewProjectDetails& details,
                                   const QString& buildFile);
// Puts the whole project in place: its file gets the final name (never over
// another file; refused while a journal or log lies beside it, so that no
// side file stays under the temporary name) and its PROJ row, with the
// persons it holds, is written in one master transaction. Returns its PROJ_ID.
// On failure the project stays pending and the error propagates.
int finishPendingProject(db::Connection& master, const PendingProject& pending, int persons);
// Removes what a pending project made: its file with its side files, and its
// documents folder when it made it.
void dropPendingProject(const PendingProject& pending);

// Takes a project made by createProject away again: its PROJ row, its
// database file with its "-journal", "-wal" and "-shm" companions, and, when
// `removeFolder`, its documents folder with what was copied into it.
void dropProject(db::Connection& master, int projId, const QString& file, const QString& folder, bool removeFolder);

// Deletes a database file and its SQLite companions.
void removeDatabaseFile(const QString& path);

} // namespace kl
