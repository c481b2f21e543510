#pragma once

struct sqlite3;
struct sqlite3_stmt;

namespace kl::db {

// Every prepared statement of the program by the place its handle is kept,
// with the database it was prepared on. SQLite keeps a database file open
// until its last statement is finalized, and datasets keep their statements
// while closed: when a connection closes, its statements are finalized and
// their handles set to null, so that the file is closed at once.
void registerStatement(sqlite3_stmt** slot, sqlite3* db);
// A statement being destroyed (whether or not its database was closed).
void forgetStatement(sqlite3_stmt** slot);
// Finalizes the statements of a database about to close.
void finalizeStatementsOf(sqlite3* db);

} // namespace kl::db
