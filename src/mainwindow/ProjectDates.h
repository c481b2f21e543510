#pragma once

namespace kl {

struct MainState;
namespace db {
class Connection;
}

// At project open, before the schema upgrade: reads the project's date
// settings "DATE_FORMAT", "JULIAN_DATE" and "DATE_STR_FORMAT" from CONFIG (a
// missing row is inserted as "0") into `state`, loads every DATES row into the
// date cache and keeps the cache bound to the connection, so that it follows
// stored dates and rollbacks.
void LoadProjectDateSettings(db::Connection& connection, MainState& state);

} // namespace kl
