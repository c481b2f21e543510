#pragma once

namespace kl::net {

// Whether the system reports a connection. When no reachability backend is
// available or the state is unknown, the answer is true, so that network work
// is tried rather than refused.
bool isOnline();

} // namespace kl::net
