#pragma once

#include <functional>
#include <memory>

#include <QString>

namespace kl {

class DateCache;
namespace db {
class Connection;
}

// Fills the cache with every DATES row of the connection, numbers and shown
// text (one statement); the cache then holds the whole table.
void LoadDateCache(db::Connection& connection, DateCache& cache);
// The statement a bound cache reads one date with (its key bound as the one parameter).
QString dateCacheReadSql();

// Keeps a date cache equal to the committed DATES rows of a connection: the
// routines that store dates update the cache at once and report the write
// (noteDatesWritten); when a transaction or savepoint that wrote dates rolls
// back, the cache forgets what it holds. A bound cache reads what it does not
// hold from the table on demand, through the connection (so on its thread).
// The binding lives with the connection object; binding again replaces it.
void bindDateCache(db::Connection& connection, std::shared_ptr<DateCache> cache);
void unbindDateCache(db::Connection& connection);
// The cache bound to a connection, or nullptr.
DateCache* boundDateCache(const db::Connection& connection);
std::shared_ptr<DateCache> sharedDateCache(const db::Connection& connection);
// The dates a list of the connection shows: the bound cache, which follows
// every stored date and reads only what is asked for, or else a cache of its
// own holding the whole table (empty when the project has no DATES table).
std::shared_ptr<DateCache> listDateCache(db::Connection& connection);
// Reports a write of DATES rows; nothing happens for an unbound connection.
void noteDatesWritten(db::Connection& connection);
// Runs once after every outermost commit (or write outside a transaction)
// that stored dates: datasets listing DATES reopen once there.
void setDatesCommittedHandler(db::Connection& connection, std::function<void()> handler);

} // namespace kl
