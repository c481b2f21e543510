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
