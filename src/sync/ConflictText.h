#pragma once

#include "sync/ImportMobile.h"

#include <QString>

#include <vector>

namespace kl::db {
class Connection;
}

namespace kl::sync {

// The list the end of a receive shows: each text, birth or death changed on
// both sides, and each record deleted on one side and changed on the other,
// by record (key and name as `project` holds them) and field or case. Empty
// when there is none.
QString conflictText(db::Connection& project, const std::vector<MobileConflict>& conflicts);

} // namespace kl::sync
