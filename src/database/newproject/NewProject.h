#pragma once

#include "platform/core/Error.h"

#include <QString>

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

// Creates a project without any window: the PROJ row, a whole copy of the
// template database `templateDir` + LANG.FILE_DB (never over an existing
// file), the documents folder when missing, and the project's CONFIG rows
// "NAME", "NOTES", "LANG", all in one master transaction. On failure nothing
// of it remains and the error propagates: kl::Error with sWarnProj6 for a
// missing template, sWarnProj5 for a folder that cannot be made,
// documentFolderProblem's message for a folder that holds projects,
// ProjectFileExists when the file appeared meanwhile.
NewProjectMade createProject(db::Connection& master, const QString& templateDir, const NewProjectDetails& details);

// Takes a project made by createProject away again: its PROJ row, its
// database file with its "-journal", "-wal" and "-shm" companions, and, when
// `removeFolder`, its documents folder with what was copied into it.
void dropProject(db::Connection& master, int projId, const QString& file, const QString& folder, bool removeFolder);

// Deletes a database file and its SQLite companions.
void removeDatabaseFile(const QString& path);

} // namespace kl
