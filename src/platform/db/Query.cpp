/*
 * Runs SQL and keeps the result in a row store, putting off costly columns until a cell is asked
 * for. open() has describe() turn the text into a plan: the fields, the place of each column and a
 * prepared statement that leaves the delayed columns out. readRows() binds the parameters, steps
 * that statement and installs the rows; fetchValue() later takes a cell from the row store, from a
 * group of lazy columns read by page, or from a single blob lookup. Plans and kept statements are
 * tied to the connection's generation and are made again when it changes. Command, at the end,
 * keeps one prepared statement for repeated execution.
 */
#include "platform/db/Query.h"

#include "platform/core/Error.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"

#include <QSet>

#include <algorithm>
#include <cstring>

#include <sqlite3.h>

namespace kl::db {

namespace {

// The result column of that name (any case), or -1.
int columnIndex(const std::vector<FieldDef>& fields, const QString& name)
{
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

// How many result columns come from each "TABLE.COLUMN" (upper case).
QHash<QString, int> originCounts(Statement& probe)
{
    // Columns computed by an expression have no origin and are not counted. In SELECT a.ID, b.ID
    // FROM T a JOIN T b the entry T.ID gets 2, which tells describe() that the table occurs twice.
    QHash<QString, int> count;
    for (int i = 0; i < probe.columnCount(); ++i) {
        const char* t = sqlite3_column_table_name(probe.handle(), i);
        const char* o = sqlite3_column_origin_name(probe.handle(), i);
        if (t && o)
            ++count[QString::fromUtf8(t).toUpper() + QLatin1Char('.') + QString::fromUtf8(o).toUpper()];
    }
    return count;
}

// The table's key when it is one INTEGER column, else "".
QString integerKeyOf(Connection& connection, const QString& table)
{
    Statement pk(connection, QStringLiteral("SELECT name, type FROM pragma_table_info(?) WHERE pk = 1"));
    pk.bind(1, table);
    QString keyName;
    if (pk.step() && pk.text(1).toUpper() == QStringLiteral("INTEGER"))
        keyName = pk.text(0);
    if (pk.step())
        keyName.clear(); // composite key
    return keyName;
}

// Makes ":id", "id" and "ID" the same key, so callers may write a parameter with or without the
// colon and in any case.
QString normalizeParam(const QString& name)
{
    QString n = name;
    if (n.startsWith(QLatin1Char(':')))
        n.remove(0, 1);
    return n.toUpper();
}

// The first match wins, so the order of the tests matters: BIGINT gives Integer, DECIMAL(10,2)
// gives Float, and POINT gives Integer because it contains INT. A computed column has no declared
// type and stays Unknown.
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
    // SQLite numbers parameters from 1. Those without a name are skipped, and a named one without
    // a value in the map gets an invalid QVariant.
    const int n = st.parameterCount();
    for (int i = 1; i <= n; ++i) {
        const char* raw = sqlite3_bind_parameter_name(st.handle(), i);
        if (!raw)
            continue;
        // SQLite returns the name with its prefix character, which is dropped before the lookup.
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
        // Long texts are unlikely to repeat and would not fit a slot, so they go straight to the
        // store and leave `last` as it was.
        if (length > kMaxLength)
            return store_.addText(text, length);
        // The mask picks a slot evenly only while kSlots is a power of two.
        const size_t h = qHashBits(text, static_cast<size_t>(length)) & (kSlots - 1);
        Slot& s = slots_[static_cast<size_t>(column) * kSlots + h];
        // A different text in the slot is overwritten. Its copy stays in the store for the rows
        // that refer to it; if that text comes again later, it is stored a second time.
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
        // The test of ref keeps an unused slot, whose length is 0, from matching an empty text.
        return s.ref >= 0 && s.length == length && std::memcmp(s.bytes, text, static_cast<size_t>(length)) == 0;
    }
    RowStore& store_;
    // Sized once in the constructor and never resized, because last_ points into it. A column
    // takes 256 slots of a little over 100 bytes, about 28 KB.
    std::vector<Slot> slots_;
    std::vector<Slot*> last_;
};

} // namespace

// Quotes a name for use in SQL, doubling any quote inside it: a"b becomes "a""b". Names that are
// keywords or contain spaces work as well.
QString quoteIdent(const QString& s)
{
    QString q = s;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// Lazy columns of one source table and key.
struct Query::LazyGroupPlan {
    QString table;
    QString tableKey;
    QString name;             // the declarer's name of the group
    int keyColumn = -1;       // the result column holding the key (read at open)
    std::vector<int> columns; // result columns
    QStringList sources;      // their columns in `table`
    // Prepared when the first page is read and kept with the plan, so later pages and later opens
    // with the same plan use it again.
    std::unique_ptr<Statement> page; // reads the group's columns for a list of keys
    std::unique_ptr<Statement> one;  // ... for one key that is not an integer
};

struct Query::LazyGroup {
    // Shared with the OpenPlan, so these rows can go on reading pages after a new lazy declaration
    // has dropped that plan.
    std::shared_ptr<LazyGroupPlan> plan;
    RowStore store;               // the group's columns of every row, null until read
    std::vector<char> pageLoaded; // by page of rows
};

// All that open() needs to run the same text again without describing it. It holds good for one
// connection, generation, text and set of lazy declarations; parameter values are not part of it
// and are bound at each read.
struct Query::OpenPlan {
    Connection* connection = nullptr;
    quint64 generation = 0;
    QString text;
    size_t lazyDecls = 0;
    std::vector<FieldDef> fields;
    std::vector<LazyBlob> lazy;
    std::vector<std::shared_ptr<LazyGroupPlan>> groups;
    // By result column: its column in the row store, or -1 when it is read later.
    std::vector<int> storeColumn;
    // By result column: the lazy group and the column within that group's store, or -1 and -1 when
    // it belongs to none.
    std::vector<std::pair<int, int>> groupSlot;
    std::unique_ptr<Statement> statement;
};

namespace {

// Rows of lazy columns are read in pages of this many rows (a screenful or more).
constexpr int kLazyPageShift = 8;

// Puts the statement's column `i` of the current row into a cell; texts stay
// UTF-8, shared through `interner` when one is given.
void putCell(RowStore& rows, int row, int column, const Statement& st, int i, TextInterner* interner = nullptr)
{
    sqlite3_value* v = sqlite3_column_value(st.handle(), i);
    // SQLite types each value, not each column, so the cell follows the value found and may differ
    // from the field's declared type.
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        rows.setInteger(row, column, static_cast<qint64>(sqlite3_value_int64(v)));
        break;
    case SQLITE_FLOAT:
        rows.setDouble(row, column, sqlite3_value_double(v));
        break;
    case SQLITE_TEXT: {
        // The text is asked for before its length: sqlite3_value_text may convert the value to
        // UTF-8, and the byte count has to be that of the converted text.
        const char* t = reinterpret_cast<const char*>(sqlite3_value_text(v));
        const int length = sqlite3_value_bytes(v);
        rows.setText(row, column, interner ? interner->ref(column, t, length) : rows.addText(t, length));
        break;
    }
    // The appended row already holds a null here.
    case SQLITE_NULL:
        break;
    default:
        rows.setValue(row, column, st.value(i));
        break;
    }
}

} // namespace

Query::Query(Connection* connection, QObject* parent)
    : Dataset(parent), connection_(connection)
{
}

Query::~Query() = default;

// Line ends of either kind give the same lines, so replaceLine() finds its index. The plan need
// not be dropped, as open() compares the text.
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

// Prepares a statement of its own, so the open rows, the cursor and the plan are not touched.
// Without a result row it returns an invalid QVariant.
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
    lazyDecls_.push_back({column, table, sourceColumn, keyColumn, tableKey, {}});
    plan_.reset();
}

// open() does not compare these declarations with the plan, so dropping the plan here is what
// makes them count at the next open.
void Query::setLazyColumn(const QString& column, const QString& table, const QString& sourceColumn,
                          const QString& keyColumn, const QString& tableKey, const QString& group)
{
    lazyColumnDecls_.push_back({column, table, sourceColumn, keyColumn, tableKey, group});
    plan_.reset();
}

void Query::setOrderWithinRuns(const QString& runColumn, const QString& orderColumn)
{
    runColumn_ = runColumn;
    runOrderColumn_ = orderColumn;
}

// Sorts the rows inside each run of equal neighbours in the run column and leaves the runs where
// they are. Runs 1, 1, 2 with order values 5, 3, 4 come out as 3, 5, 4. Equal run values that are
// not adjacent form separate runs.
void Query::orderWithinRuns(RowStore& rows) const
{
    if (runColumn_.isEmpty() || runOrderColumn_.isEmpty())
        return;
    auto storedColumn = [this](const QString& name) {
        for (size_t i = 0; i < plan_->fields.size(); ++i)
            if (plan_->fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
                return plan_->storeColumn[i];
        return -1;
    };
    const int run = storedColumn(runColumn_);
    const int order = storedColumn(runOrderColumn_);
    // A lazy column is not in the row store yet and gives -1 just like an unknown one, so neither
    // can be used for ordering.
    if (run < 0 || order < 0)
        throw Error(QStringLiteral("Rows cannot be ordered by %1 within %2: a column is not read at open")
                        .arg(runOrderColumn_, runColumn_));
    const int n = rows.rowCount();
    std::vector<int> positions;
    for (int start = 0; start < n;) {
        int end = start + 1;
        while (end < n && rows.compareCells(start, end, run) == 0)
            ++end;
        if (end - start > 1) {
            positions.resize(static_cast<size_t>(end - start));
            for (size_t i = 0; i < positions.size(); ++i)
                positions[i] = static_cast<int>(i);
            // A stable sort keeps rows with equal order values in the statement's order. The
            // positions are offsets from the start of the run.
            std::stable_sort(positions.begin(), positions.end(), [&rows, start, order](int a, int b) {
                return rows.compareCells(start + a, start + b, order) < 0;
            });
            // Positions still in increasing order mean the run was sorted already, and no row has
            // to move.
            if (!std::is_sorted(positions.begin(), positions.end()))
                rows.reorderRows(start, positions);
        }
        start = end;
    }
}

void Query::clearLazyColumns()
{
    if (lazyColumnDecls_.empty())
        return;
    lazyColumnDecls_.clear();
    plan_.reset();
}

// Prepares the full text once to learn the names, types and origins of its columns, decides which
// are read later, then prepares the statement that is really run. The plan is returned and not
// installed, so a throw leaves the current one in place.
std::unique_ptr<Query::OpenPlan> Query::describe(const QString& text)
{
    std::vector<FieldDef> fields;
    std::vector<LazyBlob> lazy;
    std::vector<std::shared_ptr<LazyGroupPlan>> groups;
    std::vector<int> storeColumn;
    std::vector<std::pair<int, int>> groupSlot;
    QString runText = text;
    {
        // Describe the result; blob columns straight from a table whose integer
        // key is also selected are fetched on first access instead of now.
        Statement probe(*connection_, text);
        const int n = probe.columnCount();
        QSet<QString> names;
        // The shortened statement selects columns by name, which a repeated name would make
        // ambiguous. With any duplicate, every column is read at open.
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
        const auto columnOf = [&](const QString& name) { return columnIndex(fields, name); };
        // A declaration whose column or key is not in the result is passed over, and the column,
        // if present, is read at open unless the search below finds its key.
        for (const auto& d : lazyDecls_) {
            const int c = columnOf(d.column);
            const int k = columnOf(d.keyColumn);
            if (c >= 0 && k >= 0 && uniqueNames)
                lazy.push_back({c, d.table, d.sourceColumn, k, d.tableKey});
        }
        // Origins of every result column: a table selected under two aliases
        // repeats its column names and cannot be mapped to its key safely.
        const QHash<QString, int> originCount = originCounts(probe);
        for (int i = 0; i < n && uniqueNames; ++i) {
            if (fields[static_cast<size_t>(i)].type != FieldType::Blob)
                continue;
            // A declared source takes precedence over the one worked out here.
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
            const QString keyName = integerKeyOf(*connection_, tableName);
            if (keyName.isEmpty())
                continue;
            // With T joined to itself and both keys selected, T.ID counts 2 and a blob of T cannot
            // be tied to one of the two keys, so it is read at open.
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
        // Declared lazy columns, grouped by table and key. Keys are read at
        // open (a key declared lazy itself stays read), and so are blobs read
        // on first access.
        groupSlot.assign(static_cast<size_t>(n), {-1, -1});
        std::vector<char> keptAtOpen(static_cast<size_t>(n), 0);
        for (const auto& l : lazy) {
            keptAtOpen[static_cast<size_t>(l.column)] = 1;
            keptAtOpen[static_cast<size_t>(l.keyColumn)] = 1;
        }
        // All keys are marked before any column is assigned, so the order of the declarations does
        // not decide whether a key is kept.
        for (const auto& d : lazyColumnDecls_) {
            const int k = columnOf(d.keyColumn);
            if (k >= 0)
                keptAtOpen[static_cast<size_t>(k)] = 1;
        }
        for (const auto& d : lazyColumnDecls_) {
            const int c = columnOf(d.column);
            const int k = columnOf(d.keyColumn);
            if (!uniqueNames || c < 0 || k < 0 || keptAtOpen[static_cast<size_t>(c)]
                || groupSlot[static_cast<size_t>(c)].first >= 0)
                continue;
            // Columns share a group when key column, table, key name and group name all agree. A
            // different group name keeps costly columns apart, so that reading one does not load
            // the other.
            size_t g = 0;
            while (g < groups.size()
                   && !(groups[g]->keyColumn == k && groups[g]->table.compare(d.table, Qt::CaseInsensitive) == 0
                        && groups[g]->tableKey.compare(d.tableKey, Qt::CaseInsensitive) == 0
                        && groups[g]->name == d.group))
                ++g;
            if (g == groups.size()) {
                auto group = std::make_shared<LazyGroupPlan>();
                group->table = d.table;
                group->tableKey = d.tableKey;
                group->keyColumn = k;
                group->name = d.group;
                groups.push_back(std::move(group));
            }
            // The slot is the group's size before the column is added, so this line has to come
            // before push_back.
            groupSlot[static_cast<size_t>(c)] = {static_cast<int>(g), static_cast<int>(groups[g]->columns.size())};
            groups[g]->columns.push_back(c);
            groups[g]->sources << d.sourceColumn;
        }
        // The rows hold the columns read at open only.
        storeColumn.assign(static_cast<size_t>(n), -1);
        int stored = 0;
        QStringList cols;
        for (int i = 0; i < n; ++i) {
            bool later = groupSlot[static_cast<size_t>(i)].first >= 0;
            for (const auto& l : lazy)
                later = later || l.column == i;
            if (!later) {
                storeColumn[static_cast<size_t>(i)] = stored++;
                cols << quoteIdent(fields[static_cast<size_t>(i)].name);
            }
        }
        // The original text becomes a subquery, and only the columns kept at open are selected
        // from it. The closing bracket stands on a line of its own so that a trailing -- comment
        // in the text cannot swallow it. With nothing delayed the text runs as it is.
        if (stored < n)
            runText = QStringLiteral("SELECT ") + cols.join(QStringLiteral(", ")) + QStringLiteral(" FROM (\n")
                + text + QStringLiteral("\n)");
    }

    auto plan = std::make_unique<OpenPlan>();
    plan->connection = connection_;
    plan->generation = connection_->generation();
    plan->text = text;
    plan->lazyDecls = lazyDecls_.size();
    plan->fields = std::move(fields);
    plan->lazy = std::move(lazy);
    plan->groups = std::move(groups);
    plan->storeColumn = std::move(storeColumn);
    plan->groupSlot = std::move(groupSlot);
    plan->statement = std::make_unique<Statement>(*connection_, runText);
    return plan;
}

// Reads at most twice: once with the plan at hand and, if the schema turned out to have changed,
// once with a fresh one. A second change during the reading throws.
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

// Returns false when SQLite had to prepare the statement again, as the plan may then not fit the
// columns. Up to that check the rows are collected in a local store, so a false return or a throw
// leaves the rows of the previous open untouched.
bool Query::readRows()
{
    Statement& st = *plan_->statement;
    // The statement is kept for the next open: it must not hold its read
    // open past this one, whatever happens below.
    const Rewind rewind(st);
    st.reset();
    st.clearBindings();
    bindParams(st, params_);
    sqlite3_stmt* h = st.handle();
    // The counter runs over the statement's whole life, and the last argument 0 leaves it running,
    // so the values before and after the read are compared.
    const int reprepared = sqlite3_stmt_status(h, SQLITE_STMTSTATUS_REPREPARE, 0);
    const int n = st.columnCount();
    RowStore rows;
    rows.reset(n);
    TextInterner interner(rows, n);
    {
        const BulkRead lock(st);
        while (st.step()) {
            const int row = rows.appendRow();
            // One call per cell into the statement; the value is read at once,
            // before the next step, on this thread only.
            for (int i = 0; i < n; ++i)
                putCell(rows, row, i, st, i, &interner);
        }
    }
    if (sqlite3_stmt_status(h, SQLITE_STMTSTATUS_REPREPARE, 0) != reprepared)
        return false;
    // Has to happen before any lazy value is read, because pages and blob values are filed by
    // stored row number.
    orderWithinRuns(rows);
    blobValues_.assign(plan_->lazy.size(), {});
    // Copied from the plan, since a new lazy declaration drops the plan while these rows are still
    // being read through fetchValue().
    lazyBlobs_ = plan_->lazy;
    storeColumn_ = plan_->storeColumn;
    groupSlot_ = plan_->groupSlot;
    groups_.clear();
    // Rounds up to whole pages of 256 rows: 256 rows make 1 page, 257 make 2, and none make 0.
    const size_t pages = (static_cast<size_t>(rows.rowCount()) + (size_t(1) << kLazyPageShift) - 1) >> kLazyPageShift;
    for (const auto& g : plan_->groups)
        groups_.push_back({g, RowStore(), std::vector<char>(pages, 0)});
    groupsGeneration_ = connection_->generation();
    writeWatch_.reset();
    const bool waiting = !groups_.empty() && pages > 0;
    setActive(true);
    setRows(std::vector<FieldDef>(plan_->fields), std::move(rows));
    if (waiting)
        watchNextWrite();
    notifyRowsReset();
    notifyDataChanged();
    return true;
}

void Query::close()
{
    writeWatch_.reset();
    groups_.clear();
    Dataset::close();
}

// A page first read after an UPDATE would put new values beside older ones in the same rows, so
// the pages still unread are loaded just before the write.
void Query::watchNextWrite()
{
    writeWatch_ = std::make_shared<int>(0);
    // Called only while this query lives and still holds the rows of this open.
    connection_->beforeNextWrite(writeWatch_, [this] { loadAllPages(); });
}

// With 1000 rows there are 4 pages; if only the first has been read, the other three are loaded
// here.
void Query::loadAllPages() const
{
    for (size_t g = 0; g < groups_.size(); ++g)
        for (size_t p = 0; p < groups_[g].pageLoaded.size(); ++p)
            if (!groups_[g].pageLoaded[p])
                loadPage(g, static_cast<int>(p));
}

// Collects the keys of one page, fetches all integer keys with a single statement and other keys
// one at a time, then spreads the values over the rows holding those keys.
void Query::loadPage(size_t group, int page) const
{
    LazyGroup& g = groups_[group];
    LazyGroupPlan& plan = *g.plan;
    const int rowCount = rows_.rowCount();
    const int width = static_cast<int>(plan.columns.size());
    // The cells are allocated when the first page is read, so a group that is never looked at
    // takes no room for them. Cells not filled below stay null.
    if (g.store.columnCount() != width || g.store.rowCount() != rowCount) {
        g.store.reset(width);
        for (int r = 0; r < rowCount; ++r)
            g.store.appendRow();
    }
    // Rows of a file closed since the open read nothing more: their lazy values stay null.
    if (!connection_ || !connection_->isOpen() || connection_->generation() != groupsGeneration_) {
        g.pageLoaded[static_cast<size_t>(page)] = 1;
        return;
    }
    const int endPage = page + 1;
    // Page 2 covers rows 512 to 767, cut off at the last row.
    const int first = page << kLazyPageShift;
    const int last = std::min(rowCount, endPage << kLazyPageShift);
    // The plan names the key by result column, which must be translated to its place in the row
    // store; describe() keeps these keys at open, so there is one.
    const int keyColumn = storeColumn_[static_cast<size_t>(plan.keyColumn)];
    std::vector<std::pair<qint64, int>> keyed; // integer key, row
    std::vector<std::pair<QVariant, int>> others;
    for (int r = first; r < last; ++r) {
        const QVariant key = rows_.value(r, keyColumn);
        if (!key.isValid() || key.isNull())
            continue; // no row of the table matches a null key
        if (key.typeId() == QMetaType::LongLong)
            keyed.emplace_back(key.toLongLong(), r);
        else
            others.emplace_back(key, r);
    }
    // Puts the key first in the select list and the group's columns after it, which is why the
    // cells below are read from column c + 1.
    auto select = [&plan](const char* condition) -> QString {
        QStringList sources;
        for (const QString& c : plan.sources)
            sources << quoteIdent(c);
        return QStringLiteral("SELECT %1, %2 FROM %3").arg(quoteIdent(plan.tableKey), sources.join(QStringLiteral(", ")),
                                                          quoteIdent(plan.table))
            + QString(QLatin1String(condition)).replace(QLatin1String("%1"), quoteIdent(plan.tableKey));
    };
    if (!keyed.empty()) {
        // Sorting brings equal keys together for the duplicate check and is what the binary search
        // below relies on.
        std::sort(keyed.begin(), keyed.end());
        // The keys travel as one JSON array in a single parameter, so the same prepared statement
        // serves a page with any number of keys.
        if (!plan.page)
            plan.page = std::make_unique<Statement>(*connection_,
                                                    select(" WHERE %1 IN (SELECT value FROM json_each(?))"));
        Statement& st = *plan.page;
        const Rewind rewind(st);
        st.reset();
        QByteArray keys = "[";
        for (size_t i = 0; i < keyed.size(); ++i) {
            // Keys 5, 5, 9 give [5,9]; both rows with key 5 are filled from the one result row.
            if (i > 0 && keyed[i].first == keyed[i - 1].first)
                continue;
            if (keys.size() > 1)
                keys += ',';
            keys += QByteArray::number(keyed[i].first);
        }
        keys += ']';
        st.bind(1, QString::fromLatin1(keys));
        const BulkRead lock(st);
        while (st.step()) {
            if (st.type(0) != SQLITE_INTEGER)
                continue;
            const qint64 key = st.int64(0);
            // A row number of -1 sorts before every real one, so the search lands on the first row
            // with this key and the loop goes on through the others.
            auto at = std::lower_bound(keyed.begin(), keyed.end(), std::pair<qint64, int>(key, -1));
            for (; at != keyed.end() && at->first == key; ++at)
                for (int c = 0; c < width; ++c)
                    putCell(g.store, at->second, c, st, c + 1);
        }
    }
    for (const auto& [key, row] : others) {
        if (!plan.one)
            plan.one = std::make_unique<Statement>(*connection_, select(" WHERE %1 = ?"));
        Statement& st = *plan.one;
        const Rewind rewind(st);
        st.reset();
        st.bind(1, key);
        if (st.step())
            for (int c = 0; c < width; ++c)
                putCell(g.store, row, c, st, c + 1);
    }
    // Set after the reads, so a page whose reading threw is tried again at the next access.
    g.pageLoaded[static_cast<size_t>(page)] = 1;
}

// Looks in the lazy groups first, then in the row store, then among the single blobs. It is const
// for its callers although it may run SQL and fill the caches.
QVariant Query::fetchValue(int storedRow, int column) const
{
    const size_t field = static_cast<size_t>(column);
    if (field < groupSlot_.size() && groupSlot_[field].first >= 0) {
        const auto [group, slot] = groupSlot_[field];
        const int page = storedRow >> kLazyPageShift;
        if (!groups_[static_cast<size_t>(group)].pageLoaded[static_cast<size_t>(page)])
            loadPage(static_cast<size_t>(group), page);
        return groups_[static_cast<size_t>(group)].store.value(storedRow, slot);
    }
    // A column beyond the known layout is taken to have the same number in the row store.
    const int stored = static_cast<size_t>(column) < storeColumn_.size() ? storeColumn_[field] : column;
    if (stored >= 0)
        return stored < rows_.columnCount() ? rows_.value(storedRow, stored) : QVariant();
    // A blob read on first access.
    for (size_t i = 0; i < lazyBlobs_.size(); ++i) {
        const LazyBlob& l = lazyBlobs_[i];
        if (l.column != column)
            continue;
        auto& values = blobValues_[i];
        if (const auto known = values.find(storedRow); known != values.end())
            return known->second;
        const QVariant key = rows_.value(storedRow, storeColumn_[static_cast<size_t>(l.keyColumn)]);
        QVariant v;
        if (key.isValid() && !key.isNull() && connection_ && connection_->isOpen()) {
            Statement st(*connection_, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                                           .arg(quoteIdent(l.sourceColumn), quoteIdent(l.table), quoteIdent(l.keyName)));
            st.bind(1, key);
            if (st.step())
                v = st.value(0);
        }
        // A null result is remembered too, so such a row is not queried again until the next open.
        values.emplace(storedRow, v);
        return v;
    }
    return {};
}

// Runs the query again and returns the cursor to the row with the same key, or to the first row if
// that key is gone, null or not asked for.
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
        // The key was copied above because closing drops the rows it came from.
        close();
        open();
        if (key.isValid() && !key.isNull()) {
            if (!locate(keyField, key))
                first();
        } else {
            first();
        }
    } catch (...) {
        // Every disableControls() needs its counterpart, also when open() throws; otherwise the
        // views would stay switched off.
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
    // A prepared statement belongs to the connection it was made on and cannot be used with
    // another.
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
    // The same Connection object may have been opened anew since, which its generation shows; the
    // kept statement would then belong to the earlier opening.
    if (!stmt_ || stmt_->sql() != sql_ || generation_ != connection_->generation()) {
        // Dropped first, so that if preparing the new text throws, no statement of the old one
        // remains.
        stmt_.reset();
        stmt_ = std::make_unique<Statement>(*connection_, sql_);
        generation_ = connection_->generation();
    }
    // Values stay in params_ between calls, so a loop needs to set only those that change.
    bindParams(*stmt_, params_);
    return stmt_->execute();
}

} // namespace kl::db
