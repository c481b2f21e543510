#include "platform/db/Statement.h"

#include "platform/core/Error.h"
#include "platform/db/StatementRegistry.h"

#include <QRegularExpression>

#include <sqlite3.h>

namespace kl::db {

namespace {

QString insertTarget(const QString& sql)
{
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*(?:INSERT|REPLACE)\s+(?:OR\s+\w+\s+)?INTO\s+["\[`]?([A-Za-z_][A-Za-z0-9_]*))"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(sql);
    return m.hasMatch() ? m.captured(1) : QString();
}

} // namespace

Statement::Statement(Connection& connection, const QString& sql)
    : connection_(connection), sql_(sql)
{
    if (!connection.handle())
        throw Error(QStringLiteral("Database is not connected"));
    const QByteArray utf8 = sql.toUtf8();
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(connection.handle(), utf8.constData(), static_cast<int>(utf8.size()), &stmt_, &tail)
        != SQLITE_OK)
        fail("prepare");
    if (!stmt_)
        throw Error(QStringLiteral("Empty SQL statement"));
    // A second statement would be ignored silently by SQLite: refuse it.
    for (const char* t = tail; t && *t; ++t) {
        if (*t != ' ' && *t != ';' && *t != '\n' && *t != '\r' && *t != '\t') {
            sqlite3_finalize(stmt_);
            stmt_ = nullptr;
            throw Error(QStringLiteral("Only one SQL statement may be run here\nSQL: %1").arg(sql));
        }
    }
    insertTable_ = insertTarget(sql).toUpper();
    // SQLite counts a rollback as read-only, but it changes what a read would give.
    rollsBack_ = QStringView(sql).trimmed().startsWith(QLatin1String("ROLLBACK"), Qt::CaseInsensitive);
    changesData_ = rollsBack_ || !sqlite3_stmt_readonly(stmt_);
    registerStatement(&stmt_, connection.handle());
}

Statement::~Statement()
{
    forgetStatement(&stmt_);
    sqlite3_finalize(stmt_);
}

void Statement::fail(const char* what) const
{
    Q_UNUSED(what);
    throw Error(QStringLiteral("%1\nSQL: %2").arg(QString::fromUtf8(sqlite3_errmsg(connection_.handle())), sql_));
}

void Statement::bind(int index, const QVariant& value)
{
    bindValue(index, BoundValue(value));
}

void Statement::bindValue(int index, const BoundValue& value)
{
    bindBytes(index, value, true);
}

void Statement::bindBorrowed(int index, const BoundValue& value)
{
    bindBytes(index, value, false);
}

void Statement::bindBytes(int index, const BoundValue& value, bool keep)
{
    int rc = SQLITE_OK;
    switch (value.kind()) {
    case BoundValue::Kind::Null:
        rc = sqlite3_bind_null(stmt_, index);
        break;
    case BoundValue::Kind::Integer:
        rc = sqlite3_bind_int64(stmt_, index, value.integer());
        break;
    case BoundValue::Kind::Real:
        rc = sqlite3_bind_double(stmt_, index, value.real());
        break;
    case BoundValue::Kind::Text:
    case BoundValue::Kind::Blob: {
        // The bytes stay with the statement (or, borrowed, with the caller)
        // until the parameter is bound again, so SQLite need not copy them.
        const QByteArray& t = value.bytes();
        rc = value.kind() == BoundValue::Kind::Text
                 ? sqlite3_bind_text(stmt_, index, t.constData(), static_cast<int>(t.size()), SQLITE_STATIC)
                 : sqlite3_bind_blob64(stmt_, index, t.constData(), static_cast<sqlite3_uint64>(t.size()), SQLITE_STATIC);
        if (rc == SQLITE_OK && index > 0 && keep) {
            if (texts_.size() < static_cast<size_t>(index))
                texts_.resize(static_cast<size_t>(index));
            texts_[static_cast<size_t>(index - 1)] = t;
        }
        break;
    }
    }
    if (rc != SQLITE_OK)
        fail("bind");
}

bool Statement::bind(const QString& name, const QVariant& value)
{
    QByteArray key = name.toUtf8();
    if (!key.startsWith(':') && !key.startsWith('@') && !key.startsWith('$') && !key.startsWith('?'))
        key.prepend(':');
    const int index = sqlite3_bind_parameter_index(stmt_, key.constData());
    if (index == 0)
        return false;
    bind(index, value);
    return true;
}

void Statement::bindAll(const Params& params)
{
    int position = 1;
    for (const auto& [name, value] : params) {
        if (name.isEmpty()) {
            bind(position++, value);
        } else if (!bind(name, value)) {
            throw Error(QStringLiteral("Unknown SQL parameter %1\nSQL: %2").arg(name, sql_));
        }
    }
}

void Statement::clearBindings()
{
    sqlite3_clear_bindings(stmt_);
}

int Statement::parameterCount() const
{
    return sqlite3_bind_parameter_count(stmt_);
}

bool Statement::step()
{
    if (!stmt_)
        throw Error(QStringLiteral("The database of this statement was closed\nSQL: %1").arg(sql_));
    if (changesData_ && connection_.watchingWrites()) {
        try {
            connection_.notifyWrite();
        } catch (...) {
            // A rollback runs whatever happens (transactions roll back from
            // destructors); the watchers stay queued for the next write.
            if (!rollsBack_)
                throw;
        }
    }
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE) {
        if (!insertTable_.isEmpty() && sqlite3_changes(connection_.handle()) > 0) {
            if (!lastInsert_ || lastInsertGeneration_ != connection_.generation()) {
                lastInsert_ = &connection_.lastInsertSlot(insertTable_);
                lastInsertGeneration_ = connection_.generation();
            }
            *lastInsert_ = sqlite3_last_insert_rowid(connection_.handle());
        }
        return false;
    }
    const QString msg = QString::fromUtf8(sqlite3_errmsg(connection_.handle()));
    sqlite3_reset(stmt_);
    throw Error(QStringLiteral("%1\nSQL: %2").arg(msg, sql_));
}

int Statement::execute()
{
    while (step()) {
    }
    const int n = sqlite3_changes(connection_.handle());
    sqlite3_reset(stmt_);
    return n;
}

void Statement::reset()
{
    sqlite3_reset(stmt_);
}

int Statement::columnCount() const
{
    return sqlite3_column_count(stmt_);
}

QString Statement::columnName(int i) const
{
    return QString::fromUtf8(sqlite3_column_name(stmt_, i));
}

QString Statement::columnDeclType(int i) const
{
    const char* t = sqlite3_column_decltype(stmt_, i);
    return t ? QString::fromUtf8(t) : QString();
}

int Statement::type(int i) const
{
    return sqlite3_column_type(stmt_, i);
}

bool Statement::isNull(int i) const
{
    return sqlite3_column_type(stmt_, i) == SQLITE_NULL;
}

qint64 Statement::int64(int i) const
{
    return sqlite3_column_int64(stmt_, i);
}

double Statement::real(int i) const
{
    return sqlite3_column_double(stmt_, i);
}

QString Statement::text(int i) const
{
    const auto* t = sqlite3_column_text(stmt_, i);
    return t ? QString::fromUtf8(reinterpret_cast<const char*>(t), sqlite3_column_bytes(stmt_, i)) : QString();
}

QByteArray Statement::blob(int i) const
{
    const void* b = sqlite3_column_blob(stmt_, i);
    return b ? QByteArray(static_cast<const char*>(b), sqlite3_column_bytes(stmt_, i)) : QByteArray();
}

QVariant Statement::value(int i) const
{
    switch (sqlite3_column_type(stmt_, i)) {
    case SQLITE_INTEGER: return QVariant(static_cast<qint64>(sqlite3_column_int64(stmt_, i)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(stmt_, i));
    case SQLITE_TEXT: return QVariant(text(i));
    case SQLITE_BLOB: return QVariant(blob(i));
    default: return {};
    }
}

BulkRead::BulkRead(const Statement& statement)
    : mutex_(sqlite3_db_mutex(sqlite3_db_handle(statement.handle())))
{
    sqlite3_mutex_enter(mutex_); // no lock (null) when SQLite runs single-threaded
}

BulkRead::~BulkRead()
{
    sqlite3_mutex_leave(mutex_);
}

Rewind::~Rewind()
{
    statement_.reset();
}

QString jsonIdList(const std::vector<int>& ids)
{
    QString out;
    out.reserve(static_cast<qsizetype>(ids.size()) * 7 + 2);
    out += QLatin1Char('[');
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i > 0)
            out += QLatin1Char(',');
        out += QString::number(ids[i]);
    }
    out += QLatin1Char(']');
    return out;
}

} // namespace kl::db
