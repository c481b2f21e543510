#include "platform/db/Query.h"

#include "platform/core/Error.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"

#include <QSet>

#include <cstring>

#include <sqlite3.h>

namespace kl::db {

namespace {

QString normalizeParam(const QString& name)
{
    QString n = name;
    if (n.startsWith(QLatin1Char(':')))
        n.remove(0, 1);
    return n.toUpper();
}

FieldType typeFromDecl(const QString& decl)
{
    const QString d = decl.toUpper();
    if (d.isEmpty())
        return FieldType::Unknown;
    if (d.contains(QStringLiteral("INT")))
        return FieldType::Integer;
    if (d.contains(QStringLiteral("CHAR")) || d.contains(QStringLiteral("TEXT")) || d.contains(QStringLiteral("CLOB")))
        return FieldType::WideText;
    if (d.contains(QStringLiteral("BLOB")))
        return FieldType::Blob;
    if (d.contains(QStringLiteral("REAL")) || d.contains(QStringLiteral("FLOA")) || d.contains(QStringLiteral("DOUB"))
        || d.contains(QStringLiteral("NUM")) || d.contains(QStringLiteral("DEC")))
        return FieldType::Float;
    if (d.contains(QStringLiteral("BOOL")))
        return FieldType::Boolean;
    if (d.contains(QStringLiteral("DATE")) || d.contains(QStringLiteral("TIME")))
        return FieldType::DateTime;
    return FieldType::Unknown;
}

void bindParams(Statement& st, const QHash<QString, QVariant>& params)
{
    const int n = st.parameterCount();
    for (int i = 1; i <= n; ++i) {
        const char* raw = sqlite3_bind_parameter_name(st.handle(), i);
        if (!raw)
            continue;
        const QString name = normalizeParam(QString::fromUtf8(raw + 1));
        st.bind(i, params.value(name));
    }
}

// Columns repeat their texts a lot (sexes, common names, places, flags): a text
// met recently in the same column shares the store's copy instead of adding a
// new one. Each column keeps a small table of recent texts, slotted by hash.
// Texts stay UTF-8 in the store until a cell is read.
class TextInterner {
public:
    TextInterner(RowStore& store, int columns)
        : store_(store), slots_(static_cast<size_t>(columns) * kSlots), last_(static_cast<size_t>(columns), nullptr)
    {
    }

    // The store's reference of the text.
    qint64 ref(int column, const char* text, int length)
    {
        // The row above is the likeliest match and needs no hashing.
        Slot*& last = last_[static_cast<size_t>(column)];
        if (last && matches(*last, text, length))
            return last->ref;
        if (length > kMaxLength)
            return store_.addText(text, length);
        const size_t h = qHashBits(text, static_cast<size_t>(length)) & (kSlots - 1);
        Slot& s = slots_[static_cast<size_t>(column) * kSlots + h];
        if (!matches(s, text, length)) {
            s.length = length;
            std::memcpy(s.bytes, text, static_cast<size_t>(length));
            s.ref = store_.addText(text, length);
        }
        last = &s;
        return s.ref;
    }

private:
    static constexpr size_t kSlots = 256;
    static constexpr int kMaxLength = 96;
    struct Slot {
        qint64 ref = -1;
        int length = 0;
        char bytes[kMaxLength];
    };
    static bool matches(const Slot& s, const char* text, int length)
    {
        return s.ref >= 0 && s.length == length && std::memcmp(s.bytes, text, static_cast<size_t>(length)) == 0;
    }
    RowStore& store_;
    std::vector<Slot> slots_;
    std::vector<Slot*> last_;
};

} // namespace

QString quoteIdent(const QString& s)
{
    QString q = s;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

struct Query::OpenPlan {
    Connection* connection = nullptr;
    quint64 generation = 0;
    QString text;
    size_t lazyDecls = 0;
    std::vector<FieldDef> fields;
    std::vector<LazyBlob> lazy;
    std::unique_ptr<Statement> statement;
};

Query::Query(Connection* connection, QObject* parent)
    : Dataset(parent), connection_(connection)
{
}

Query::~Query() = default;

void Query::setSql(const QString& text)
{
    lines_ = text.split(QLatin1Char('\n'));
    for (QString& l : lines_)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
}

void Query::addSql(const QString& line)
{
    lines_.append(line);
}

void Query::replaceLine(int index, const QString& line)
{
    if (index < 0 || index >= lines_.size())
        throw Error(QStringLiteral("SQL line %1 does not exist").arg(index));
    lines_[index] = line;
}

void Query::setParam(const QString& name, const QVariant& value)
{
    params_.insert(normalizeParam(name), value);
}

QVariant Query::param(const QString& name) const
{
    return params_.value(normalizeParam(name));
}

bool Query::paramIsNull(const QString& name) const
{
    const QVariant v = param(name);
    return !v.isValid() || v.isNull();
}

QVariant Query::scalar()
{
    if (!connection_)
        throw Error(QStringLiteral("Query has no connection"));
    Statement st(*connection_, sqlText());
    bindParams(st, params_);
    return st.step() ? st.value(0) : QVariant();
}

void Query::setLazyBlob(const QString& column, const QString& table, const QString& sourceColumn,
                        const QString& keyColumn, const QString& tableKey)
{
    lazyDecls_.push_back({column, table, sourceColumn, keyColumn, tableKey});
    plan_.reset();
}

std::unique_ptr<Query::OpenPlan> Query::describe(const QString& text)
{
    std::vector<FieldDef> fields;
    std::vector<LazyBlob> lazy;
    QString runText = text;
    {
        // Describe the result; blob columns straight from a table whose integer
        // key is also selected are fetched on first access instead of now.
        Statement probe(*connection_, text);
        const int n = probe.columnCount();
        QSet<QString> names;
        bool uniqueNames = true;
        for (int i = 0; i < n; ++i) {
            FieldDef f;
            f.name = probe.columnName(i);
            f.type = typeFromDecl(probe.columnDeclType(i));
            fields.push_back(f);
            if (names.contains(f.name.toUpper()))
                uniqueNames = false;
            names.insert(f.name.toUpper());
        }
        auto columnOf = [&](const QString& name) {
            for (int i = 0; i < n; ++i)
                if (fields[static_cast<size_t>(i)].name.compare(name, Qt::CaseInsensitive) == 0)
                    return i;
            return -1;
        };
        for (const auto& d : lazyDecls_) {
            const int c = columnOf(d.column);
            const int k = columnOf(d.keyColumn);
            if (c >= 0 && k >= 0 && uniqueNames)
                lazy.push_back({c, d.table, d.sourceColumn, k, d.tableKey});
        }
        // Origins of every result column: a table selected under two aliases
        // repeats its column names and cannot be mapped to its key safely.
        QHash<QString, int> originCount;
        for (int i = 0; i < n; ++i) {
            const char* t = sqlite3_column_table_name(probe.handle(), i);
            const char* o = sqlite3_column_origin_name(probe.handle(), i);
            if (t && o)
                ++originCount[QString::fromUtf8(t).toUpper() + QLatin1Char('.') + QString::fromUtf8(o).toUpper()];
        }
        for (int i = 0; i < n && uniqueNames; ++i) {
            if (fields[static_cast<size_t>(i)].type != FieldType::Blob)
                continue;
            bool declared = false;
            for (const auto& l : lazy)
                declared = declared || l.column == i;
            if (declared)
                continue;
            const char* table = sqlite3_column_table_name(probe.handle(), i);
            const char* origin = sqlite3_column_origin_name(probe.handle(), i);
            if (!table || !origin)
                continue;
            const QString tableName = QString::fromUtf8(table);
            QString keyName;
            {
                Statement pk(*connection_, QStringLiteral("SELECT name, type FROM pragma_table_info(?) WHERE pk = 1"));
                pk.bind(1, tableName);
                if (pk.step() && pk.text(1).toUpper() == QStringLiteral("INTEGER"))
                    keyName = pk.text(0);
                if (pk.step())
                    keyName.clear(); // composite key
            }
            if (keyName.isEmpty())
                continue;
            bool aliased = false;
            const QString prefix = tableName.toUpper() + QLatin1Char('.');
            for (auto it = originCount.cbegin(); it != originCount.cend(); ++it)
                aliased = aliased || (it.key().startsWith(prefix) && it.value() > 1);
            if (aliased)
                continue;
            for (int k = 0; k < n; ++k) {
                const char* kt = sqlite3_column_table_name(probe.handle(), k);
                const char* ko = sqlite3_column_origin_name(probe.handle(), k);
                if (kt && ko && QString::fromUtf8(kt) == tableName
                    && QString::fromUtf8(ko).compare(keyName, Qt::CaseInsensitive) == 0) {
                    lazy.push_back({i, tableName, QString::fromUtf8(origin), k, keyName});
                    break;
                }
            }
        }
        if (!lazy.empty()) {
            QStringList cols;
            for (int i = 0; i < n; ++i) {
                bool isLazy = false;
                for (const auto& l : lazy)
                    isLazy = isLazy || l.column == i;
                cols << (isLazy ? QStringLiteral("NULL") : quoteIdent(fields[static_cast<size_t>(i)].name));
            }
            runText = QStringLiteral("SELECT ") + cols.join(QStringLiteral(", ")) + QStringLiteral(" FROM (\n")
                + text + QStringLiteral("\n)");
        }
    }

    auto plan = std::make_unique<OpenPlan>();
    plan->connection = connection_;
    plan->generation = connection_->generation();
    plan->text = text;
    plan->lazyDecls = lazyDecls_.size();
    plan->fields = std::move(fields);
    plan->lazy = std::move(lazy);
    plan->statement = std::make_unique<Statement>(*connection_, runText);
    return plan;
}

void Query::open()
{
    if (!connection_)
        throw Error(QStringLiteral("Query has no connection"));
    const QString text = sqlText();
    if (!plan_ || plan_->connection != connection_ || plan_->generation != connection_->generation()
        || plan_->lazyDecls != lazyDecls_.size() || plan_->text != text)
        plan_ = describe(text);
    // A table changed since the plan was made: SQLite prepares the statement
    // again on its own, but the fields may differ, so describe it afresh.
    bool described = false;
    for (;;) {
        if (readRows())
            return;
        if (described)
            throw Error(QStringLiteral("The tables of a query changed while it was read"));
        plan_ = describe(text);
        described = true;
    }
}

bool Query::readRows()
{
    Statement& st = *plan_->statement;
    // The statement is kept for the next open: it must not hold its read
    // open past this one, whatever happens below.
    struct Rewind {
        Statement& st;
        ~Rewind() { st.reset(); }
    } rewind{st};
    st.reset();
    st.clearBindings();
    bindParams(st, params_);
    sqlite3_stmt* h = st.handle();
    const int reprepared = sqlite3_stmt_status(h, SQLITE_STMTSTATUS_REPREPARE, 0);
    const int n = static_cast<int>(plan_->fields.size());
    RowStore rows;
    rows.reset(n);
    TextInterner interner(rows, n);
    {
        const BulkRead lock(st);
        while (st.step()) {
            const int row = rows.appendRow();
            for (int i = 0; i < n; ++i) {
                // One call per cell into the statement; the value is read at once,
                // before the next step, on this thread only.
                sqlite3_value* v = sqlite3_column_value(h, i);
                switch (sqlite3_value_type(v)) {
                case SQLITE_INTEGER:
                    rows.setInteger(row, i, static_cast<qint64>(sqlite3_value_int64(v)));
                    break;
                case SQLITE_FLOAT:
                    rows.setDouble(row, i, sqlite3_value_double(v));
                    break;
                case SQLITE_TEXT: {
                    const char* t = reinterpret_cast<const char*>(sqlite3_value_text(v));
                    rows.setText(row, i, interner.ref(i, t, sqlite3_value_bytes(v)));
                    break;
                }
                case SQLITE_NULL:
                    break;
                default:
                    rows.setValue(row, i, st.value(i));
                    break;
                }
            }
        }
    }
    if (sqlite3_stmt_status(h, SQLITE_STMTSTATUS_REPREPARE, 0) != reprepared)
        return false;
    blobLoaded_.assign(plan_->lazy.size(), std::vector<char>(static_cast<size_t>(rows.rowCount()), 0));
    lazyBlobs_ = plan_->lazy;
    setActive(true);
    setRows(std::vector<FieldDef>(plan_->fields), std::move(rows));
    notifyRowsReset();
    notifyDataChanged();
    return true;
}

QVariant Query::fetchValue(int storedRow, int column) const
{
    for (size_t i = 0; i < lazyBlobs_.size(); ++i) {
        const LazyBlob& l = lazyBlobs_[i];
        if (l.column != column)
            continue;
        auto& loaded = blobLoaded_[i];
        if (static_cast<size_t>(storedRow) < loaded.size() && !loaded[static_cast<size_t>(storedRow)]) {
            loaded[static_cast<size_t>(storedRow)] = 1;
            const QVariant key = rows_.value(storedRow, l.keyColumn);
            QVariant v;
            if (key.isValid() && !key.isNull() && connection_ && connection_->isOpen()) {
                Statement st(*connection_, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                                               .arg(quoteIdent(l.sourceColumn), quoteIdent(l.table), quoteIdent(l.keyName)));
                st.bind(1, key);
                if (st.step())
                    v = st.value(0);
            }
            const_cast<Query*>(this)->rows_.setValue(storedRow, column, v);
        }
        break;
    }
    return Dataset::fetchValue(storedRow, column);
}

void Query::reopen(const QString& keyField)
{
    disableControls();
    try {
        QVariant key;
        if (!keyField.isEmpty() && active() && recordCount() > 0) {
            const Field f = findField(keyField);
            if (f.isValid())
                key = f.value();
        }
        close();
        open();
        if (key.isValid() && !key.isNull()) {
            if (!locate(keyField, key))
                first();
        } else {
            first();
        }
    } catch (...) {
        enableControls();
        throw;
    }
    enableControls();
}

// ---- Command -----------------------------------------------------------------------------

Command::Command(Connection* connection)
    : connection_(connection)
{
}

Command::~Command() = default;

void Command::setConnection(Connection* connection)
{
    if (connection != connection_)
        stmt_.reset();
    connection_ = connection;
}

void Command::setCommandText(const QString& sql)
{
    if (sql != sql_)
        stmt_.reset();
    sql_ = sql;
}

void Command::setParam(const QString& name, const QVariant& value)
{
    params_.insert(normalizeParam(name), value);
}

int Command::execute()
{
    if (!connection_)
        throw Error(QStringLiteral("Command has no connection"));
    if (!stmt_ || stmt_->sql() != sql_ || generation_ != connection_->generation()) {
        stmt_.reset();
        stmt_ = std::make_unique<Statement>(*connection_, sql_);
        generation_ = connection_->generation();
    }
    bindParams(*stmt_, params_);
    return stmt_->execute();
}

} // namespace kl::db
