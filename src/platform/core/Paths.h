#pragma once

#include <QString>

namespace kl {

// The folder of the running program (read-only assets sit here), ending in "/".
QString programDir();
// The user's writable data folder, ending in "/": the environment variable
// KINLOOM_DATA_DIR when set, else the platform's application data folder. Created when missing.
QString dataDir();

} // namespace kl
