#include "database/dates/DateCacheSync.h"

#include "common/dates/DateCache.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"

#include <QHash>

namespace kl {

void LoadDateCache(db::Connection& connection, DateCache& cache)
{
    cache.clear();
    const int count = connection.scalar(QStringLiteral("SELECT COUNT(*) FROM DATES")).toInt();
    cache.reserve(static_cast<std::size_t>(count));
    auto st = connection.prepare(QStringLiteral(
        "SELECT STYLE_ID, DATE_ID, TYPE_ID, TYPE_D1, D1, M1, Y1, TYPE_D2, D2, M2, Y2 FROM DATES"));
    while (st->step()) {
        auto v = [&st](int i) { return static_cast<int>(st->int64(i)); };
        cache.upsert(TDateNode{v(1), v(0), v(2), v(3), v(4), v(5), v(6), v(7), v(8), v(9), v(10)});
    }
}

struct DateCacheBinding::State {
    db::Connection* connection = nullptr;
    std::shared_ptr<DateCache> cache;
    int listenerId = 0;
    // Dates were written inside the open transaction.
    bool dirty = false;
    bool commitQueued = false;
    std::function<void()> committed;
};

namespace {

QHash<const db::Connection*, DateCacheBinding*>& bindings()
{
    static QHash<const db::Connection*, DateCacheBinding*> map;
    return map;
}

void fireCommitted(const std::shared_ptr<DateCacheBinding::State>& state)
{
    if (state->committed)
        state->committed();
}

// Arranges for the end of the outermost transaction: the cache is then the
// committed state. A rolled-back savepoint drops its action, so the rollback
// queues it again; a second action finds nothing to do.
void queueCommit(const std::shared_ptr<DateCacheBinding::State>& state)
{
    std::weak_ptr<DateCacheBinding::State> weak = state;
    state->commitQueued = true;
    state->connection->afterCommit([weak] {
        auto s = weak.lock();
        if (!s || !s->commitQueued)
            return;
        s->dirty = false;
        s->commitQueued = false;
        fireCommitted(s);
    });
}

} // namespace

DateCacheBinding::DateCacheBinding(db::Connection& connection, std::shared_ptr<DateCache> cache)
    : state_(std::make_shared<State>())
{
    state_->connection = &connection;
    state_->cache = std::move(cache);
    std::weak_ptr<State> weak = state_;
    state_->listenerId = connection.addRollbackListener([weak] {
        auto state = weak.lock();
        if (!state || !state->dirty)
            return;
        // The rolled-back level's commit action is gone with it.
        state->commitQueued = false;
        try {
            LoadDateCache(*state->connection, *state->cache);
        } catch (...) {
            // A cache that cannot be reloaded must not keep rows that may be gone.
            state->cache->clear();
        }
        if (state->connection->inTransaction())
            queueCommit(state);
        else
            state->dirty = false;
    });
    if (auto* old = bindings().value(&connection)) {
        connection.removeRollbackListener(old->state_->listenerId);
        old->state_->connection = nullptr;
    }
    bindings().insert(&connection, this);
}

DateCacheBinding::~DateCacheBinding()
{
    if (state_->connection) {
        state_->connection->removeRollbackListener(state_->listenerId);
        bindings().remove(state_->connection);
    }
}

DateCacheBinding* DateCacheBinding::of(const db::Connection& connection)
{
    return bindings().value(&connection);
}

DateCache* DateCacheBinding::cache() const
{
    return state_->cache.get();
}

void DateCacheBinding::noteWrite()
{
    if (!state_->connection)
        return;
    if (!state_->connection->inTransaction()) {
        fireCommitted(state_);
        return;
    }
    state_->dirty = true;
    if (!state_->commitQueued)
        queueCommit(state_);
}

void DateCacheBinding::setCommittedHandler(std::function<void()> handler)
{
    state_->committed = std::move(handler);
}

DateCache* boundDateCache(const db::Connection& connection)
{
    auto* b = DateCacheBinding::of(connection);
    return b ? b->cache() : nullptr;
}

void noteDatesWritten(db::Connection& connection)
{
    if (auto* b = DateCacheBinding::of(connection))
        b->noteWrite();
}

} // namespace kl
