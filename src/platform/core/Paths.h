#pragma once

#include <QString>

namespace kl {

// The folder of the running program (read-only assets sit here), ending in "/".
QString programDir();
// The user's writable data folder, ending in "/": the environment variable
// KINLOOM_DATA_DIR when set, else the platform's application data folder. Created when missing.
QString dataDir();

} // namespace kl

namespace kl {

// Points programDir() at another folder (tests lay out a program folder of
// their own); empty restores the real one.
void setProgramDir(const QString& dir);

} // namespace kl

namespace kl {

// Creates an empty file that did not exist, readable and writable by its owner
// only, failing (with the reason in `error`) when anything is already there:
// what the program then removes on failure is only ever its own file.
bool createOwnerOnlyFile(const QString& path, QString* error = nullptr);
// Creates one folder (its parent must exist) for its owner only; false when it
// exists already or cannot be made.
bool createOwnerOnlyFolder(const QString& path);
// Makes `path` with its missing parents (those with the umask's rights) and
// leaves `path` itself its owner's only, also when it was there already
// (the program's own folder of projects). False when it is not a folder then.
bool makeOwnerOnlyPath(const QString& path);
// True when any directory entry has the name `path`, a dangling symbolic link
// included: a name that is taken, whatever stands there.
bool entryExists(const QString& path);

} // namespace kl
