#include "platform/db/StatementRegistry.h"

#include <sqlite3.h>

#include <mutex>
#include <unordered_map>

namespace kl::db {

namespace {

// Statements may be made and destroyed on worker threads (their own connections).
std::mutex& registryMutex()
{
    static std::mutex m;
    return m;
}

std::unordered_map<sqlite3_stmt**, sqlite3*>& registry()
{
    static std::unordered_map<sqlite3_stmt**, sqlite3*> r;
    return r;
}

} // namespace

void registerStatement(sqlite3_stmt** slot, sqlite3* db)
{
    const std::lock_guard<std::mutex> lock(registryMutex());
    registry()[slot] = db;
}

void forgetStatement(sqlite3_stmt** slot)
{
    const std::lock_guard<std::mutex> lock(registryMutex());
    registry().erase(slot);
}

void finalizeStatementsOf(sqlite3* db)
{
    const std::lock_guard<std::mutex> lock(registryMutex());
    auto& r = registry();
    for (auto it = r.begin(); it != r.end();) {
        if (it->second == db) {
            sqlite3_finalize(*it->first);
            *it->first = nullptr;
            it = r.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace kl::db
