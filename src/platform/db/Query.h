#pragma once

#include "platform/db/Dataset.h"

#include <QStringList>

namespace kl::db {

class Connection;

// A dataset filled by SQL. The text is kept as lines so that a caller can
// replace one line (a condition at a fixed line number) and reopen. Parameters
// are named (":PERS_ID"), bound, and keep their values while the query is closed.
class Query : public Dataset {
    Q_OBJECT
public:
    explicit Query(Connection* connection = nullptr, QObject* parent = nullptr);
    ~Query() override;

    void setConnection(Connection* connection) { connection_ = connection; }
    Connection* connection() const { return connection_; }

    // SQL text
    void setSql(const QString& text);
    QString sqlText() const { return lines_.join(QLatin1Char('\n')); }
    const QStringList& sqlLines() const { return lines_; }
    void clearSql() { lines_.clear(); }
    void addSql(const QString& line);
    void replaceLine(int index, const QString& line);
    QString line(int index) const { return lines_.value(index); }
    int lineCount() const { return static_cast<int>(lines_.size()); }

    // Parameters
    void setParam(const QString& name, const QVariant& value);
    QVariant param(const QString& name) const;
    bool paramIsNull(const QString& name) const;
    void clearParams() { params_.clear(); }

    // Declares that the blob column `column` of the result is read on first
    // access: "SELECT sourceColumn FROM table WHERE tableKey = <value of keyColumn>".
    // Needed where a table is joined under several aliases, which the
    // automatic detection cannot tell apart.
    void setLazyBlob(const QString& column, const QString& table, const QString& sourceColumn,
                     const QString& keyColumn, const QString& tableKey);

    // Declares that the result column `column` is `sourceColumn` of the row of
    // `table` whose `tableKey` (its integer primary key) equals the row's
    // `keyColumn` (a straight copy through a join on that key, null when no
    // row matches). Such columns
    // are not read at open: the first read of one reads it, and the other
    // columns declared with the same table, key and `group`, for a page of
    // rows. Before this connection next changes the database every value not
    // read yet is read, so that the values stay those of the open.
    void setLazyColumn(const QString& column, const QString& table, const QString& sourceColumn,
                       const QString& keyColumn, const QString& tableKey, const QString& group = {});
    void clearLazyColumns();

    // At open, rows that come in runs of one value of `runColumn` (the SQL
    // orders by it) are put in order of `orderColumn` within each run,
    // stably, in SQLite's order of values: what ordering by both columns
    // gives, without SQLite sorting every row where an index gives the first
    // order. Both columns must be read at open; empty names turn it off.
    void setOrderWithinRuns(const QString& runColumn, const QString& orderColumn);

    // Reads every row (blob columns of tables with an integer key lazily, and
    // the columns declared lazy when first read).
    void open() override;
    // Closes and opens again, back on the row whose `keyField` equals the
    // current one, else on the first row; emits one data-change notification.
    void reopen(const QString& keyField = {});
    // Runs the SQL and returns the first column of the first row, without opening.
    QVariant scalar();

    void close() override;

protected:
    QVariant fetchValue(int storedRow, int column) const override;

private:
    struct LazyBlob {
        int column;
        QString table;
        QString sourceColumn;
        int keyColumn;
        QString keyName;
    };

    Connection* connection_ = nullptr;
    QStringList lines_;
    QHash<QString, QVariant> params_;
    struct LazyBlobDecl {
        QString column, table, sourceColumn, keyColumn, tableKey, group;
    };
    std::vector<LazyBlobDecl> lazyDecls_;
    std::vector<LazyBlobDecl> lazyColumnDecls_;
    QString runColumn_, runOrderColumn_;
    void orderWithinRuns(RowStore& rows) const;
    std::vector<LazyBlob> lazyBlobs_;
    // Blobs read so far, by lazy blob and stored row (they take no cell of the rows).
    mutable std::vector<std::unordered_map<int, QVariant>> blobValues_;

    // The lazy columns of the open rows, by group of one table and key: each
    // group's values sit in a store of their own, filled a page at a time.
    struct LazyGroupPlan;
    struct LazyGroup;
    std::vector<int> storeColumn_; // by field: its column in rows_, -1 when read later
    std::vector<std::pair<int, int>> groupSlot_; // by field: group and column in it, or -1
    mutable std::vector<LazyGroup> groups_;
    quint64 groupsGeneration_ = 0; // the connection's generation the rows were read in
    std::shared_ptr<int> writeWatch_; // alive while the open rows wait for a write
    void loadPage(size_t group, int page) const;
    void loadAllPages() const;
    void watchNextWrite();

    // What open() learnt of the text it ran last: the fields, the blob columns
    // read on demand and the prepared statement. A dataset reopened for every
    // person shown would otherwise parse its SQL twice per open.
    struct OpenPlan;
    std::unique_ptr<OpenPlan> plan_;
    // Describes `text` and prepares the statement that reads it.
    std::unique_ptr<OpenPlan> describe(const QString& text);
    // Reads every row through the plan's statement; false when SQLite had to
    // prepare it again because a table changed, and nothing was taken.
    bool readRows();
};

// An SQL statement run for its effect. The statement is prepared once and
// reused until its text changes, so repeated inserts are fast.
class Command {
public:
    explicit Command(Connection* connection = nullptr);
    ~Command();

    void setConnection(Connection* connection);
    Connection* connection() const { return connection_; }
    void setCommandText(const QString& sql);
    const QString& commandText() const { return sql_; }
    void setParam(const QString& name, const QVariant& value);
    QVariant param(const QString& name) const { return params_.value(name.toUpper()); }
    void clearParams() { params_.clear(); }
    // Returns the number of changed rows.
    int execute();

private:
    Connection* connection_ = nullptr;
    QString sql_;
    QHash<QString, QVariant> params_;
    std::unique_ptr<class Statement> stmt_;
    quint64 generation_ = 0;
};

} // namespace kl::db
