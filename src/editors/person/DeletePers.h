#pragma once

namespace kl {

// Removes a person and everything that hangs on it: names with their
// citations, portraits, history, citations, document links, chart data,
// facts with their dependent rows, favourites, its side of events (events it
// alone took part in go), couple events, its place in families (childless
// families and families left without partners go). Runs inside the caller's
// transaction and raises on failure; a family or event delete that failed has
// already been reported (kl::ReportedError).
void deletePersonCascade(int persId);

// The same under the wait cursor in a transaction of its own (a savepoint
// inside the caller's when `ownTransaction` is false); a failure undoes the
// whole delete, is reported once, and false comes back. Asks nothing.
bool DeletePers(int persId, bool ownTransaction);

} // namespace kl
