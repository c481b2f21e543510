#include "platform/db/Connection.h"

#include "platform/core/Error.h"
#include "platform/db/HeldFiles.h"
#include "platform/db/SideFiles.h"
#include "platform/db/Statement.h"
#include "platform/db/StatementRegistry.h"

#include <QDateTime>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>

namespace kl::db {

namespace {

QString fromSqlite(const unsigned char* text, int bytes)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(text), bytes);
}

// Qt's case mapping covers Unicode, where SQLite's built-in upper() and lower() change only ASCII
// letters by default. The length can change: "ß" becomes "SS" in upper case.
void caseFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv, bool upper)
{
    if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString s = fromSqlite(sqlite3_value_text(argv[0]), sqlite3_value_bytes(argv[0]));
    const QByteArray out = (upper ? s.toUpper() : s.toLower()).toUtf8();
    sqlite3_result_text(ctx, out.constData(), static_cast<int>(out.size()), SQLITE_TRANSIENT);
}

void ucaseFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) { caseFunction(ctx, argc, argv, true); }
void lcaseFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) { caseFunction(ctx, argc, argv, false); }

void nowFunction(sqlite3_context* ctx, int, sqlite3_value**)
{
    const QByteArray out = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
    sqlite3_result_text(ctx, out.constData(), static_cast<int>(out.size()), SQLITE_TRANSIENT);
}

// An index built with this collation is stored in this order, so a change to the comparison would
// make existing indexes wrong.
int nocaseCollation(void*, int aBytes, const void* a, int bBytes, const void* b)
{
    const QString sa = QString::fromUtf8(static_cast<const char*>(a), aBytes);
    const QString sb = QString::fromUtf8(static_cast<const char*>(b), bBytes);
    return sa.compare(sb, Qt::CaseInsensitive);
}

// Stops a statement that runs past the connection's time limit.
int progressHandler(void* self)
{
    return static_cast<Connection*>(self)->pastTimeLimit() ? 1 : 0;
}

} // namespace

Connection::Connection() = default;

Connection::~Connection()
{
    close();
}

void Connection::open(const QString& path, Mode mode, Journal journal, Threads threads)
{
    close();
    // A relative name could be read as an SQLite URI ("file:..."); only absolute paths are opened.
    if (path.isEmpty())
        throw Error(QStringLiteral("Cannot open database: no file name"));
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (const QString foreign = foreignSideFile(absolute); !foreign.isEmpty())
        throw ForeignSideFile(QStringLiteral("Cannot open database %1: the file %2 beside it was not written by this program")
                                  .arg(absolute, foreign));
    int flags = threads == Threads::OneThread ? SQLITE_OPEN_NOMUTEX : SQLITE_OPEN_FULLMUTEX;
    switch (mode) {
    case Mode::ReadOnly: flags |= SQLITE_OPEN_READONLY; break;
    case Mode::ReadWrite: flags |= SQLITE_OPEN_READWRITE; break;
    case Mode::Create: flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE; break;
    }
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(absolute.toUtf8().constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands back a handle on failure too; it holds the message and must still
        // be closed. Without one, the text comes from the result code alone.
        const QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        throw Error(QStringLiteral("Cannot open database %1: %2").arg(absolute, msg));
    }
    // Set before any statement runs, so that the limits already hold while SQLite reads the file's
    // schema.
    if (received_) {
        sqlite3_limit(db, SQLITE_LIMIT_LENGTH, kReceivedMaxLength);
        sqlite3_limit(db, SQLITE_LIMIT_SQL_LENGTH, kReceivedMaxSql);
    }
    db_ = db;
    path_ = absolute;
    // Before the first read takes SQLite's locks: from here on nothing of the
    // process opens the file but SQLite.
    holdFile(this, absolute);
    ++generation_;
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, 5000);
    // A file's own schema (views, triggers) is outside input: no writes to the schema
    // or the pages behind SQLite's back, and only functions marked harmless inside it.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    // Checks the time limit roughly every 10000 virtual machine instructions; `this` stays valid
    // because a Connection cannot be copied or moved.
    sqlite3_progress_handler(db_, 10000, progressHandler, this);
    const int det = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    sqlite3_create_function_v2(db_, "UCASE", 1, det, nullptr, ucaseFunction, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db_, "LCASE", 1, det, nullptr, lcaseFunction, nullptr, nullptr, nullptr);
    // Not marked deterministic, since SQLite could then reuse one result where the time has moved
    // on.
    sqlite3_create_function_v2(db_, "now", 0, SQLITE_UTF8 | SQLITE_INNOCUOUS, nullptr, nowFunction, nullptr, nullptr,
                               nullptr);
    sqlite3_create_collation_v2(db_, "NOCASE_U", SQLITE_UTF8, nullptr, nocaseCollation, nullptr);
    // sqlite3_open_v2 does not check the content, so a file that is no database fails only at the
    // first query. A failure in this block closes the connection again before the caller sees the
    // error.
    try {
        // Make sure this is a database at all before changing its settings.
        scalar(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        if (mode != Mode::ReadOnly && journal == Journal::Wal) {
            exec(QStringLiteral("PRAGMA journal_mode=WAL"));
            // With WAL this skips the sync at each commit: a power cut may lose the latest commits
            // but does not damage the file.
            exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
        }
        exec(QStringLiteral("PRAGMA foreign_keys=OFF"));
    } catch (...) {
        close();
        throw;
    }
}

// The limit is one point in time, not an allowance per statement: after setTimeLimit(2000) all
// statements together have two seconds.
void Connection::setTimeLimit(int ms)
{
    if (ms <= 0) {
        deadline_.reset();
        return;
    }
    deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
}

bool Connection::pastTimeLimit() const
{
    return deadline_ && std::chrono::steady_clock::now() > *deadline_;
}

// Ends the handle and drops what belonged to it. An open transaction is not committed: SQLite
// rolls it back, its afterCommit actions are dropped and rollback listeners are not called.
// Listeners, write watchers and attachments stay for the next open.
void Connection::close()
{
    if (!db_)
        return;
    deadline_.reset();
    levels_.clear();
    lastInserts_.clear();
    ++generation_;
    // A statement kept past the close (a closed dataset's) is finalized here,
    // or SQLite would keep the file open until it goes; using it later fails
    // instead of reading a file left behind.
    finalizeStatementsOf(db_);
    sqlite3_close_v2(db_);
    db_ = nullptr;
    path_.clear();
    // Comes after sqlite3_close_v2, so that the hold lasts as long as SQLite has the file open.
    releaseFile(this);
}

// Compiles, runs and finishes one statement before looking at the next, so later ones can use what
// earlier ones made: in "CREATE TABLE t(x); INSERT INTO t VALUES(1)" the INSERT would not compile
// any sooner. If one fails, those before it stay done unless a transaction around them is rolled
// back.
void Connection::exec(const QString& sql)
{
    if (!db_)
        throw Error(QStringLiteral("Database is not connected"));
    const QByteArray utf8 = sql.toUtf8();
    const char* tail = utf8.constData();
    const char* end = tail + utf8.size();
    while (tail < end) {
        while (tail < end && (*tail == ' ' || *tail == '\n' || *tail == '\r' || *tail == '\t' || *tail == ';'))
            ++tail;
        if (tail >= end)
            break;
        sqlite3_stmt* probe = nullptr;
        const char* next = nullptr;
        // Compiled only to find where the first statement ends: `next` then points just past it,
        // and that piece goes to a Statement of its own.
        int rc = sqlite3_prepare_v2(db_, tail, static_cast<int>(end - tail), &probe, &next);
        if (rc != SQLITE_OK)
            throw Error(QStringLiteral("%1\n%2").arg(QString::fromUtf8(sqlite3_errmsg(db_)),
                                                     QString::fromUtf8(tail, static_cast<int>(end - tail))));
        sqlite3_finalize(probe);
        const QString one = QString::fromUtf8(tail, static_cast<int>(next - tail));
        tail = next;
        if (one.trimmed().isEmpty())
            continue;
        Statement st(*this, one);
        // Rows are thrown away, but a statement has to be stepped to its end to do all its work.
        while (st.step()) {
        }
    }
}

int Connection::exec(const QString& sql, const Params& params)
{
    Statement st(*this, sql);
    st.bindAll(params);
    return st.execute();
}

QVariant Connection::scalar(const QString& sql, const Params& params)
{
    Statement st(*this, sql);
    st.bindAll(params);
    if (!st.step())
        return {};
    return st.value(0);
}

std::unique_ptr<Statement> Connection::prepare(const QString& sql)
{
    return std::make_unique<Statement>(*this, sql);
}

qint64 Connection::lastInsertId() const
{
    return db_ ? sqlite3_last_insert_rowid(db_) : 0;
}

qint64 Connection::lastInsertIdFor(const QString& table) const
{
    const auto it = lastInserts_.find(table.toUpper());
    return it == lastInserts_.end() ? 0 : it->second;
}

// A table seen for the first time gets a slot holding 0. unordered_map does not move its elements,
// so the reference survives later insertions until close() clears the map.
qint64& Connection::lastInsertSlot(const QString& upperTable)
{
    return lastInserts_[upperTable];
}

int Connection::changes() const
{
    return db_ ? sqlite3_changes(db_) : 0;
}

qint64 Connection::totalChanges() const
{
    return db_ ? sqlite3_total_changes64(db_) : 0;
}

QStringList Connection::tables() const
{
    QStringList out;
    Statement st(const_cast<Connection&>(*this),
                 QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"));
    while (st.step())
        out << st.text(0);
    return out;
}

std::vector<QString> Connection::dropSecondaryIndexes()
{
    std::vector<std::pair<QString, QString>> found;
    {
        // Constraint indexes have no SQL text. The scope ends this query before the first DROP
        // INDEX, which SQLite refuses while a read is still running.
        Statement st(*this, QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL"));
        while (st.step())
            found.emplace_back(st.text(0), st.text(1));
    }
    std::vector<QString> statements;
    statements.reserve(found.size());
    for (auto& [name, sql] : found) {
        exec(QStringLiteral("DROP INDEX ") + quoteIdent(name));
        statements.push_back(std::move(sql));
    }
    return statements;
}

void Connection::createIndexes(const std::vector<QString>& statements)
{
    for (const QString& sql : statements)
        exec(sql, Params{});
}

// Reads all counters, reorders them in memory, then empties the table and writes them back. With
// counters a=5, b=7, c=9 and `tables` {c, a}, the result is c=9, a=5, b=7. Name each table once,
// and call it inside a transaction: between the DELETE and the last insert the counters exist only
// in memory.
void Connection::putSequencesFirst(const QStringList& tables)
{
    if (!tableExists(QStringLiteral("sqlite_sequence")))
        return;
    std::vector<std::pair<QString, QVariant>> rows;
    {
        Statement st(*this, QStringLiteral("SELECT name, seq FROM sqlite_sequence ORDER BY rowid"));
        while (st.step())
            rows.emplace_back(st.text(0), st.value(1));
    }
    std::vector<std::pair<QString, QVariant>> ordered;
    for (const QString& table : tables) {
        const auto it = std::find_if(rows.begin(), rows.end(),
                                     [&](const auto& r) { return r.first.compare(table, Qt::CaseInsensitive) == 0; });
        if (it != rows.end()) {
            ordered.push_back(std::move(*it));
            rows.erase(it);
            continue;
        }
        // A table not written yet has no counter: a zero one counts the same.
        Statement st(*this, QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"));
        st.bind(1, table);
        if (st.step() && st.text(1).contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive))
            ordered.emplace_back(st.text(0), 0);
    }
    for (auto& r : rows)
        ordered.push_back(std::move(r));
    // An emptied table numbers its rows from 1 again, so the insert order becomes the scan order.
    exec(QStringLiteral("DELETE FROM sqlite_sequence"), Params{});
    Statement insert(*this, QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)"));
    for (const auto& [name, seq] : ordered) {
        insert.bind(1, name);
        insert.bind(2, seq);
        insert.execute();
    }
}

bool Connection::tableExists(const QString& table) const
{
    Statement st(const_cast<Connection&>(*this),
                 QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"));
    st.bind(1, table);
    return st.step();
}

QStringList Connection::columns(const QString& table) const
{
    QStringList out;
    Statement st(const_cast<Connection&>(*this), QStringLiteral("SELECT name FROM pragma_table_info(?)"));
    st.bind(1, table);
    while (st.step())
        out << st.text(0);
    return out;
}

bool Connection::columnExists(const QString& table, const QString& column) const
{
    for (const QString& c : columns(table))
        if (c.compare(column, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Each savepoint is named after the depth before it opens: the first level is BEGIN, the second
// kl_sp1, the third kl_sp2. The level is added only once SQLite has accepted the statement, which
// keeps levels_ in step.
void Connection::beginTrans()
{
    if (levels_.empty())
        exec(QStringLiteral("BEGIN"));
    else
        exec(QStringLiteral("SAVEPOINT kl_sp%1").arg(levels_.size()));
    levels_.push_back({});
}

void Connection::commitTrans()
{
    if (levels_.empty())
        throw Error(QStringLiteral("No transaction is active"));
    // If COMMIT throws, for example because the database is busy, the level stays and can still be
    // rolled back. The actions run after it is popped, so they see no open transaction and may
    // begin their own.
    if (levels_.size() == 1) {
        exec(QStringLiteral("COMMIT"));
        auto actions = std::move(levels_.back().afterCommit);
        levels_.pop_back();
        for (auto& a : actions)
            a();
        return;
    }
    exec(QStringLiteral("RELEASE kl_sp%1").arg(levels_.size() - 1));
    // The enclosing level can still roll back, so the actions move there instead of running now.
    auto actions = std::move(levels_.back().afterCommit);
    levels_.pop_back();
    for (auto& a : actions)
        levels_.back().afterCommit.push_back(std::move(a));
}

void Connection::rollbackTrans()
{
    if (levels_.empty())
        return;
    const bool outer = levels_.size() == 1;
    // ROLLBACK TO undoes the changes but leaves the savepoint on SQLite's stack; RELEASE takes it
    // off.
    const QString sql = outer ? QStringLiteral("ROLLBACK")
                              : QStringLiteral("ROLLBACK TO kl_sp%1; RELEASE kl_sp%1").arg(levels_.size() - 1);
    levels_.pop_back();
    // SQLite may already have rolled the whole transaction back after some errors.
    if (db_ && !sqlite3_get_autocommit(db_)) {
        try {
            exec(sql);
        } catch (const Error&) {
            if (!sqlite3_get_autocommit(db_) && outer)
                throw;
        }
    } else {
        // With SQLite's transaction gone, the enclosing levels are gone too: a later
        // rollbackTrans() for them does nothing and commitTrans() throws.
        levels_.clear();
    }
    notifyRollback();
}

void Connection::afterCommit(std::function<void()> action)
{
    if (levels_.empty())
        action();
    else
        levels_.back().afterCommit.push_back(std::move(action));
}

int Connection::addRollbackListener(std::function<void()> listener)
{
    const int id = nextListenerId_++;
    rollbackListeners_.emplace_back(id, std::move(listener));
    return id;
}

void Connection::removeRollbackListener(int id)
{
    std::erase_if(rollbackListeners_, [id](const auto& p) { return p.first == id; });
}

void Connection::beforeNextWrite(std::weak_ptr<void> owner, std::function<void()> action)
{
    // Watchers whose owners went (a dataset reopened or destroyed) are dropped
    // here, so that a dataset reopened many times between writes keeps one.
    std::erase_if(writeWatchers_, [](const auto& w) { return w.first.expired(); });
    writeWatchers_.emplace_back(std::move(owner), std::move(action));
}

void Connection::notifyWrite()
{
    // Taken first: the watchers run once, and what they read must not call them again.
    auto watchers = std::move(writeWatchers_);
    writeWatchers_.clear();
    // A watcher registered while these run lands in writeWatchers_ and waits for the next write.
    for (size_t i = 0; i < watchers.size(); ++i) {
        if (watchers[i].first.expired())
            continue;
        try {
            watchers[i].second();
        } catch (...) {
            // The write does not run; the watchers not done yet wait for the next one.
            for (size_t k = i; k < watchers.size(); ++k)
                writeWatchers_.push_back(std::move(watchers[k]));
            throw;
        }
    }
}

void Connection::setAttachment(const QString& key, std::shared_ptr<void> object)
{
    if (object)
        attachments_.insert(key, std::move(object));
    else
        attachments_.remove(key);
}

void Connection::notifyRollback()
{
    // A copy, so a listener may add or remove listeners while the loop runs.
    const auto listeners = rollbackListeners_;
    for (const auto& l : listeners)
        l.second();
}

Transaction::Transaction(Connection& connection)
    : connection_(connection)
{
    connection_.beginTrans();
}

Transaction::~Transaction()
{
    if (active_) {
        // An exception leaving a destructor would end the program, so a failed rollback is
        // dropped.
        try {
            connection_.rollbackTrans();
        } catch (...) {
        }
    }
}

void Transaction::commit()
{
    if (!active_)
        throw Error(QStringLiteral("Transaction already ended"));
    connection_.commitTrans();
    // Cleared only after success, so the destructor rolls back when COMMIT fails.
    active_ = false;
}

void Transaction::rollback()
{
    if (!active_)
        return;
    // Cleared first, so the destructor does not repeat a rollback that threw.
    active_ = false;
    connection_.rollbackTrans();
}

} // namespace kl::db
