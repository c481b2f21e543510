#pragma once

#include "platform/db/BoundValue.h"
#include "platform/db/Connection.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <vector>

struct sqlite3_stmt;
struct sqlite3_mutex;

namespace kl::db {

// A prepared statement. Values bind by name (":NAME") or 1-based index.
class Statement {
public:
    Statement(Connection& connection, const QString& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bind(int index, const QVariant& value);
    void bindValue(int index, const BoundValue& value);
    // The same without a copy of a text's or blob's bytes: `value` stays
    // unchanged until clearBindings() (a bulk write binds many values once).
    void bindBorrowed(int index, const BoundValue& value);
    // Returns false when the statement has no such parameter.
    bool bind(const QString& name, const QVariant& value);
    void bindAll(const Params& params);
    void clearBindings();
    int parameterCount() const;

    // Advances; true while a row is available.
    bool step();
    // Runs to completion; returns the number of changed rows.
    int execute();
    void reset();

    int columnCount() const;
    QString columnName(int i) const;
    QString columnDeclType(int i) const;
    bool isNull(int i) const;
    QVariant value(int i) const;
    qint64 int64(int i) const;
    double real(int i) const;
    QString text(int i) const;
    QByteArray blob(int i) const;
    // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB or SQLITE_NULL.
    int type(int i) const;

    const QString& sql() const { return sql_; }
    sqlite3_stmt* handle() const { return stmt_; }

private:
    [[noreturn]] void fail(const char* what) const;
    void bindBytes(int index, const BoundValue& value, bool keep);

    Connection& connection_;
    QString sql_;
    sqlite3_stmt* stmt_ = nullptr;
    std::vector<QByteArray> texts_; // the bound texts, by parameter index - 1
    QString insertTable_;   // target table when this is an INSERT, upper case
    bool changesData_ = false; // it writes, or rolls writes back (see Connection::beforeNextWrite)
    bool rollsBack_ = false;
    qint64* lastInsert_ = nullptr; // the connection's slot for that table's last key
    quint64 lastInsertGeneration_ = 0; // the connection's generation the slot belongs to
};

// Resets a statement kept for later use when the scope ends, so that it
// never holds its read open past this one, whatever happens in between.
class Rewind {
public:
    explicit Rewind(Statement& statement) : statement_(statement) {}
    ~Rewind();
    Rewind(const Rewind&) = delete;
    Rewind& operator=(const Rewind&) = delete;

private:
    Statement& statement_;
};

// A list of ids as a JSON array, for "IN (SELECT value FROM json_each(?))":
// one bound parameter however many ids there are.
QString jsonIdList(const std::vector<int>& ids);

// Holds the statement's connection lock while a loop reads many rows through
// SQLite's own calls, so that each of those calls finds the lock already held
// instead of taking it afresh (the lock is recursive; released on scope exit,
// also when a step throws).
class BulkRead {
public:
    explicit BulkRead(const Statement& statement);
    ~BulkRead();
    BulkRead(const BulkRead&) = delete;
    BulkRead& operator=(const BulkRead&) = delete;

private:
    sqlite3_mutex* mutex_ = nullptr;
};

} // namespace kl::db
