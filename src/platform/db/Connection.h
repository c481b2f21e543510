#pragma once

#include <QString>
#include <QStringList>
#include <QHash>
#include <QVariant>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

struct sqlite3;

namespace kl::db {

class Statement;

// An identifier (table or column name) for SQL text: in double quotes, an inner
// quote doubled. Every name read from a file's schema enters SQL only this way.
QString quoteIdent(const QString& name);

// Values bound to a statement: by name (":PERS_ID" or "PERS_ID") or, when the
// name is empty, by position in the order given.
using Params = std::vector<std::pair<QString, QVariant>>;

// One SQLite database file. Registers the SQL functions the program's queries
// use (UCASE, LCASE, now(), the NOCASE_U collation) on every open.
//
// Transactions nest: the outermost level is BEGIN/COMMIT, inner levels are
// savepoints, so a routine running inside its caller's transaction can still
// roll back its own part. Actions registered with afterCommit() run only after
// the outermost commit and are dropped when their level rolls back.
class Connection {
public:
    enum class Mode { ReadWrite, ReadOnly, Create };
    // Wal switches a writable file to write-ahead logging; Keep leaves its journal as it is.
    enum class Journal { Wal, Keep };

    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens (closing what was open). Create makes the file when missing. Only
    // absolute paths are opened (a relative one is made absolute first), never an
    // SQLite URI. Every connection runs in defensive mode without trusted schema:
    // the file's views and triggers may call only the functions marked harmless.
    // A file with a side file beside it that this program never writes (see
    // foreignSideFile) is not opened (ForeignSideFile): SQLite would play it back.
    // Shared connections lock SQLite's mutex on every call; a connection that
    // only ever runs on one thread at a time (a worker's own) may skip that.
    enum class Threads { Shared, OneThread };
    void open(const QString& path, Mode mode = Mode::ReadWrite, Journal journal = Journal::Wal,
              Threads threads = Threads::Shared);
    // While set, a statement that runs past `ms` milliseconds from now stops with
    // an "interrupted" error; 0 clears the limit. Used while checking files that
    // come from outside, whose views could run without end.
    void setTimeLimit(int ms);
    // For the opens that follow: the file came from outside (an archive, a
    // folder to import), so one value may be at most kReceivedMaxLength bytes
    // and one statement of its schema at most kReceivedMaxSql: a constraint
    // or default of the file cannot make one step take gigabytes, which the
    // time limit, checked between steps, could not stop.
    void setReceived(bool received) { received_ = received; }
    static constexpr int kReceivedMaxLength = 32 * 1024 * 1024;
    static constexpr int kReceivedMaxSql = 1024 * 1024;
    bool pastTimeLimit() const;
    void close();
    bool isOpen() const { return db_ != nullptr; }
    const QString& path() const { return path_; }
    // Changes on every open, so that cached statements know they are stale.
    quint64 generation() const { return generation_; }
    sqlite3* handle() const { return db_; }

    // Runs one or more statements without parameters.
    void exec(const QString& sql);
    // Runs one statement with bound values; returns the number of changed rows.
    int exec(const QString& sql, const Params& params);
    // The first column of the first row, or a null QVariant.
    QVariant scalar(const QString& sql, const Params& params = {});

    std::unique_ptr<Statement> prepare(const QString& sql);

    qint64 lastInsertId() const;
    // The key this connection inserted last into `table`, or 0 when it made no
    // insert there since it was opened.
    qint64 lastInsertIdFor(const QString& table) const;
    int changes() const;
    qint64 totalChanges() const;

    // Schema questions, answered without regard to case.
    bool tableExists(const QString& table) const;
    bool columnExists(const QString& table, const QString& column) const;
    QStringList columns(const QString& table) const;
    QStringList tables() const;

    // Drops the indexes written in the schema (those of UNIQUE and PRIMARY KEY
    // constraints stay) and returns their CREATE statements for createIndexes:
    // a bulk insert followed by one build of each index is several times
    // faster than keeping every index up row by row. Run both inside the
    // transaction of the insert, so that a rollback brings the indexes back.
    std::vector<QString> dropSecondaryIndexes();
    void createIndexes(const std::vector<QString>& statements);
    // Puts the AUTOINCREMENT counters of `tables` first in sqlite_sequence, in
    // that order, keeping every counter's value. SQLite looks a table's counter
    // up by scanning sqlite_sequence at each INSERT statement, so a bulk insert
    // into tables whose counters stand late (those filled last) pays for a long
    // scan on every row. Tables without AUTOINCREMENT are passed over.
    void putSequencesFirst(const QStringList& tables);

    // Transaction levels (the RAII Transaction uses these).
    void beginTrans();
    void commitTrans();
    void rollbackTrans();
    bool inTransaction() const { return !levels_.empty(); }
    int transactionDepth() const { return static_cast<int>(levels_.size()); }

    // Runs `action` after the outermost commit; immediately when no transaction is open.
    void afterCommit(std::function<void()> action);
    // Listeners called after every rollback (of a transaction or a savepoint).
    int addRollbackListener(std::function<void()> listener);
    void removeRollbackListener(int id);

    // Runs `action` once, just before the next statement that changes the
    // database (or rolls changes back) starts on this connection, unless
    // `owner` is gone by then. Datasets holding values they have not read yet
    // read them there, so that what they show stays what was stored when they
    // opened. Statements that only read never run it.
    void beforeNextWrite(std::weak_ptr<void> owner, std::function<void()> action);
    bool watchingWrites() const { return !writeWatchers_.empty(); }
    // Called by Statement before a changing statement runs.
    void notifyWrite();

    // Objects kept by key for as long as this connection object lives (across
    // closes and opens), so that helpers bound to a connection die with it.
    void setAttachment(const QString& key, std::shared_ptr<void> object);
    std::shared_ptr<void> attachment(const QString& key) const { return attachments_.value(key); }

    // Where Statement writes the key of each successful insert into a table
    // (`upperTable`, in upper case), for lastInsertIdFor. The place stays
    // valid until the connection closes (its generation() changes).
    qint64& lastInsertSlot(const QString& upperTable);

private:
    struct Level {
        std::vector<std::function<void()>> afterCommit;
    };
    void notifyRollback();

    sqlite3* db_ = nullptr;
    bool received_ = false;
    quint64 generation_ = 0;
    std::optional<std::chrono::steady_clock::time_point> deadline_;
    QString path_;
    std::vector<Level> levels_;
    std::vector<std::pair<int, std::function<void()>>> rollbackListeners_;
    std::vector<std::pair<std::weak_ptr<void>, std::function<void()>>> writeWatchers_;
    int nextListenerId_ = 1;
    std::unordered_map<QString, qint64> lastInserts_; // its elements stay where they are
    QHash<QString, std::shared_ptr<void>> attachments_;
};

// RAII transaction: commit() explicitly; otherwise the destructor rolls back.
class Transaction {
public:
    explicit Transaction(Connection& connection);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();
    void rollback();
    bool isActive() const { return active_; }

private:
    Connection& connection_;
    bool active_ = true;
};

} // namespace kl::db
