#pragma once

#include <QString>

namespace kl::shell {

// The system's temporary folder, ending in "/".
QString tempDir();
// The user's documents folder, without a trailing separator.
QString documentsDir();

} // namespace kl::shell
