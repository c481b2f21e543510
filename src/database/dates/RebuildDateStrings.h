#pragma once

namespace kl {

struct DateWords;
namespace db {
class Connection;
}

// Recomposes DATE_STR of every DATES row that holds a date (rows of free text
// stay byte for byte) with the given format, Julian display mode and qualifier
// style. One transaction: a failure changes nothing and propagates. Returns
// the number of rows whose text changed.
int rebuildDateStrings(db::Connection& connection, int dateFormat, int julianMode, int qualifierStyle,
                       const DateWords& words);
// The same on the open project with its qualifier style and the current words.
void RebuildDateStrings(int dateFormat, int julianMode);

} // namespace kl
