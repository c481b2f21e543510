#pragma once

namespace kl {

// Deletes a person of the open project with everything that hangs on it
// (deletePersonCascade) under the wait cursor in a transaction of its own (a
// savepoint inside the caller's when `ownTransaction` is false); a failure
// undoes the whole delete, is reported once, and false comes back. Asks nothing.
bool DeletePers(int persId, bool ownTransaction);

} // namespace kl
