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

    // Reads every row (blob columns of tables with an integer key lazily).
    void open() override;
    // Closes and opens again, back on the row whose `keyField` equals the
    // current one, else on the first row; emits one data-change notification.
    void reopen(const QString& keyField = {});
    // Runs the SQL and returns the first column of the first row, without opening.
    QVariant scalar();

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
        QString column, table, sourceColumn, keyColumn, tableKey;
    };
    std::vector<LazyBlobDecl> lazyDecls_;
    std::vector<LazyBlob> lazyBlobs_;
    mutable std::vector<std::vector<char>> blobLoaded_;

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
