#pragma once

#include <functional>
#include <memory>

namespace kl {

class DateCache;
namespace db {
class Connection;
}

// Fills the cache with every DATES row of the connection (one query).
void LoadDateCache(db::Connection& connection, DateCache& cache);

// Keeps a date cache equal to the committed DATES rows of one connection: the
// routines that store dates update the cache at once and report the write
// here; when a transaction or savepoint that wrote dates rolls back, the cache
// is reloaded from the table. Only one binding per connection is active; it
// unbinds when destroyed.
class DateCacheBinding {
public:
    DateCacheBinding(db::Connection& connection, std::shared_ptr<DateCache> cache);
    ~DateCacheBinding();
    DateCacheBinding(const DateCacheBinding&) = delete;
    DateCacheBinding& operator=(const DateCacheBinding&) = delete;

    // The binding of a connection, or nullptr.
    static DateCacheBinding* of(const db::Connection& connection);

    DateCache* cache() const;
    // Called by the writers of DATES after each write.
    void noteWrite();
    // Runs after every outermost commit (or write outside a transaction) that
    // stored dates: datasets listing DATES reopen once here.
    void setCommittedHandler(std::function<void()> handler);

    // Shared with the connection's callbacks, which may outlive the binding.
    struct State;

private:
    std::shared_ptr<State> state_;
};

// The cache bound to a connection (nullptr when none) and the write report;
// both do nothing for a connection without a binding.
DateCache* boundDateCache(const db::Connection& connection);
void noteDatesWritten(db::Connection& connection);

} // namespace kl
