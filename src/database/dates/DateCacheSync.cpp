#include "database/dates/DateCacheSync.h"

#include "common/dates/DateCache.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"

#include <sqlite3.h>

namespace kl {

namespace {

const QString kColumns = QStringLiteral("SELECT STYLE_ID, DATE_ID, TYPE_ID, TYPE_D1, D1, M1, Y1, TYPE_D2, D2, M2, Y2, DATE_STR FROM DATES");

// The node and the text's UTF-8 of the current row of a statement over kColumns
// (each value through one call into the statement, null read as 0).
TDateNode nodeOfRow(sqlite3_stmt* h)
{
    auto v = [h](int i) { return static_cast<int>(sqlite3_value_int64(sqlite3_column_value(h, i))); };
    return TDateNode{v(1), v(0), v(2), v(3), v(4), v(5), v(6), v(7), v(8), v(9), v(10)};
}

// Every row `st` gives, into the cache.
void upsertRows(db::Statement& st, DateCache& cache)
{
    sqlite3_stmt* h = st.handle();
    const db::BulkRead lock(st);
    while (st.step()) {
        sqlite3_value* text = sqlite3_column_value(h, 11);
        const char* bytes = reinterpret_cast<const char*>(sqlite3_value_text(text));
        cache.upsertUtf8(nodeOfRow(h), bytes ? bytes : "", bytes ? sqlite3_value_bytes(text) : 0);
    }
}

void fillWhole(db::Connection& connection, DateCache& cache)
{
    upsertRows(*connection.prepare(kColumns), cache);
}

// Reads dates by key through one prepared statement, made again after the
// connection reopens.
class ProjectDateSource : public DateSource {
public:
    explicit ProjectDateSource(db::Connection& connection) : connection_(connection) {}

    bool read(int dateId, TDateNode& node, QByteArray& text) override
    {
        if (!connection_.isOpen())
            return false;
        if (!one_ || generation_ != connection_.generation()) {
            one_ = connection_.prepare(dateCacheReadSql());
            generation_ = connection_.generation();
        }
        one_->reset();
        one_->bind(1, dateId);
        if (!one_->step()) {
            one_->reset();
            return false;
        }
        sqlite3_stmt* h = one_->handle();
        node = nodeOfRow(h);
        sqlite3_value* value = sqlite3_column_value(h, 11);
        const char* bytes = reinterpret_cast<const char*>(sqlite3_value_text(value));
        text = bytes ? QByteArray(bytes, sqlite3_value_bytes(value)) : QByteArray();
        one_->reset();
        return true;
    }

    void readAll(DateCache& cache) override
    {
        if (connection_.isOpen())
            fillWhole(connection_, cache);
    }

    void readMany(const std::vector<int>& ids, DateCache& cache) override
    {
        if (!connection_.isOpen() || ids.empty())
            return;
        if (!many_ || manyGeneration_ != connection_.generation()) {
            many_ = connection_.prepare(kColumns + QStringLiteral(" WHERE DATE_ID IN (SELECT value FROM json_each(?))"));
            manyGeneration_ = connection_.generation();
        }
        db::Statement& st = *many_;
        // Kept for the next read: it must not hold its read open past this one.
        const db::Rewind rewind(st);
        st.reset();
        st.bind(1, db::jsonIdList(ids));
        upsertRows(st, cache);
    }

private:
    db::Connection& connection_;
    std::unique_ptr<db::Statement> one_;
    quint64 generation_ = 0;
    std::unique_ptr<db::Statement> many_;
    quint64 manyGeneration_ = 0;
};

} // namespace

QString dateCacheReadSql()
{
    return kColumns + QStringLiteral(" WHERE DATE_ID = ?");
}

void LoadDateCache(db::Connection& connection, DateCache& cache)
{
    cache.clear();
    fillWhole(connection, cache);
    cache.markWhole();
}

namespace {

const QString kAttachment = QStringLiteral("kl.dateCache");

struct Binding {
    db::Connection* connection = nullptr;
    std::shared_ptr<DateCache> cache;
    std::shared_ptr<DateSource> source;
    int listenerId = 0;
    // Dates were written inside the open transaction.
    bool dirty = false;
    bool commitQueued = false;
    std::function<void()> committed;
};

std::shared_ptr<Binding> bindingOf(const db::Connection& connection)
{
    return std::static_pointer_cast<Binding>(connection.attachment(kAttachment));
}

// Arranges for the end of the outermost transaction: the cache then is the
// committed state. A rolled-back savepoint drops its action, so the rollback
// queues it again; a second action finds nothing to do.
void queueCommit(const std::shared_ptr<Binding>& b)
{
    std::weak_ptr<Binding> weak = b;
    b->commitQueued = true;
    b->connection->afterCommit([weak] {
        auto s = weak.lock();
        if (!s || !s->commitQueued)
            return;
        s->dirty = false;
        s->commitQueued = false;
        if (s->committed)
            s->committed();
    });
}

void onRollback(const std::weak_ptr<Binding>& weak)
{
    auto b = weak.lock();
    if (!b || !b->dirty)
        return;
    b->commitQueued = false;
    // Rows that may be gone are forgotten; the cache reads what is asked for again.
    b->cache->clear();
    if (b->connection->inTransaction())
        queueCommit(b);
    else
        b->dirty = false;
}

} // namespace

void bindDateCache(db::Connection& connection, std::shared_ptr<DateCache> cache)
{
    unbindDateCache(connection);
    auto b = std::make_shared<Binding>();
    b->connection = &connection;
    b->cache = std::move(cache);
    b->source = std::make_shared<ProjectDateSource>(connection);
    b->cache->setSource(b->source);
    std::weak_ptr<Binding> weak = b;
    b->listenerId = connection.addRollbackListener([weak] { onRollback(weak); });
    connection.setAttachment(kAttachment, b);
}

void unbindDateCache(db::Connection& connection)
{
    if (auto old = bindingOf(connection)) {
        connection.removeRollbackListener(old->listenerId);
        connection.setAttachment(kAttachment, nullptr);
    }
}

DateCache* boundDateCache(const db::Connection& connection)
{
    auto b = bindingOf(connection);
    return b ? b->cache.get() : nullptr;
}

std::shared_ptr<DateCache> sharedDateCache(const db::Connection& connection)
{
    auto b = bindingOf(connection);
    return b ? b->cache : nullptr;
}

std::shared_ptr<DateCache> listDateCache(db::Connection& connection)
{
    if (auto bound = sharedDateCache(connection))
        return bound;
    auto own = std::make_shared<DateCache>();
    if (connection.tableExists(QStringLiteral("DATES")))
        LoadDateCache(connection, *own);
    return own;
}

void noteDatesWritten(db::Connection& connection)
{
    auto b = bindingOf(connection);
    if (!b)
        return;
    if (!connection.inTransaction()) {
        if (b->committed)
            b->committed();
        return;
    }
    b->dirty = true;
    if (!b->commitQueued)
        queueCommit(b);
}

void setDatesCommittedHandler(db::Connection& connection, std::function<void()> handler)
{
    if (auto b = bindingOf(connection))
        b->committed = std::move(handler);
}

} // namespace kl
