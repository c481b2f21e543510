#pragma once

#include <QString>

namespace kl::db {
class Connection;
}

namespace kl {

inline constexpr int kMasterVersion = 180112;

// Brings the working master database of dmMain to kMasterVersion; chart
// backgrounds move into the data folder's "BGR" folder. Returns false when the
// last step had to wait because "BGR" cannot be made (the next start retries).
// A failed step rolls back and throws kl::Error naming the step.
bool UpdateMasterDBStructure();

// The same on a given master database and background folder.
bool upgradeMaster(db::Connection& master, const QString& bgrFolder);

} // namespace kl
