#pragma once

#include <optional>

namespace kl {

namespace db {
class Connection;
}

// How often one person may fill a participant role of an event type
// (EVEN_TYPE.ET_COUNT). A count of 0, null or a type that does not exist
// means no limit: none comes back.
std::optional<int> eventRoleLimit(db::Connection& project, int evenTypeId);

} // namespace kl
