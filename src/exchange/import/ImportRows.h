#pragma once

#include "exchange/import/WriteLane.h"
#include "platform/db/BoundValue.h"

#include <QHash>
#include <QString>
#include <QVariant>

#include <array>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace kl::db {
class Connection;
class Statement;
} // namespace kl::db

namespace kl::gedcom {

// The import's way to the target connection: its prepared statements, the
// rows waiting to be written many to a statement, the keys it gives, the
// history rows, and the lane that writes a batch while the next is made.
class ImportRows {
public:
    explicit ImportRows(db::Connection& conn);
    ~ImportRows();
    ImportRows(const ImportRows&) = delete;
    ImportRows& operator=(const ImportRows&) = delete;

    // The connection, once the rows handed to the lane are written: the one
    // way this thread reaches it.
    db::Connection& db()
    {
        lane_.wait();
        return conn_;
    }
    // The connection as a job on the lane reaches it.
    db::Connection& laneConnection() { return conn_; }
    WriteLane& lane() { return lane_; }
    db::Statement& st(const QString& sql);
    // The statement of `sql`, reset, from whichever thread uses the connection.
    db::Statement& statementFor(const QString& sql);
    qint64 insert(const QString& sql, std::initializer_list<QVariant> values);
    void exec(const QString& sql, std::initializer_list<QVariant> values);

    // A row of a table nothing reads back while the run writes (the
    // participants, children, family history, event values, citations):
    // kept until the record or batch ends, then written many rows to a
    // statement, each table's rows in the order they came (so their keys are
    // those of rows written one by one). A batch that rolls back drops them.
    // `sql` inserts one row: "INSERT INTO ... VALUES (...)". The row's
    // values can be changed through the answer until they are written.
    struct PendingRow {
        size_t table = 0;
        size_t first = 0;
    };
    PendingRow insertLater(const QString& sql, std::initializer_list<db::BoundValue> values);
    db::BoundValue& pendingValue(PendingRow row, int column) { return pending_[row.table].values[row.first + size_t(column)]; }
    void writePending();
    void dropPending();
    // The family rows still waiting, by key: a later line of the file sets
    // their marriage and divorce in place.
    QHash<qint64, PendingRow>& pendingFamilies() { return pendingFamilies_; }

    // The keys of the rows most of a file becomes, given by the import
    // itself: the ones SQLite would give them (nothing else writes these
    // tables during the run), so that the rows can wait to be written many to
    // a statement. A batch that rolls back gives its keys back.
    enum class Key { Dates, Pers, PersEven, Fam };
    qint64 newKey(Key table);
    // The key SQLite would give the next row of `table`.
    qint64 firstFreeKey(const char* table, const char* key);
    // The next key of each table, to be set back when a batch rolls back.
    std::array<qint64, 4>& nextKeys() { return nextKey_; }

    // The last key of PERS, PERS_EVEN and PERS_FACT with its history row,
    // read once before the run writes.
    void startHistory();
    // The history rows of the persons, events and facts written since the
    // last call, in one statement per table (their keys in order, as if
    // written one by one).
    void writeHistory();
    // The last key of each table with its history row, to be set back when a
    // batch rolls back.
    std::array<qint64, 3>& historyDone() { return historyDone_; }
    // A batch's rows, history and savepoint end, written on the lane while
    // the next batch is made; a failure there throws WrittenTooEarly.
    void finishBatchOnLane();

private:
    struct PendingRows {
        QString one; // one row
        // The statements of many rows: 100, then 64, 32 ... 2, so that what
        // is left after the hundreds takes a few statements, not one a row.
        std::vector<std::pair<size_t, QString>> many;
        int columns = 0;
        std::vector<db::BoundValue> values;
    };
    // The waiting rows, taken out (for the lane: the tables' texts come along).
    std::vector<PendingRows> takePending();
    void writeRows(std::vector<PendingRows>& tables);

    db::Connection& conn_;
    QString nowLiteral_; // the run's time, for the rows' change dates
    QHash<QString, std::shared_ptr<db::Statement>> statements_;
    // The same statements by the address of their SQL text (checked against
    // the text on every hit), so that repeated literals skip hashing.
    QHash<const void*, std::pair<QString, std::shared_ptr<db::Statement>>> byAddress_;
    std::vector<PendingRows> pending_;
    // The tables by their SQL text, and by the address of the text they
    // hold (checked against the text on every hit, as the statements are).
    QHash<QString, size_t> pendingByText_;
    QHash<const void*, size_t> pendingBySql_;
    std::array<qint64, 4> nextKey_{}; // 0: not read yet
    QHash<qint64, PendingRow> pendingFamilies_;
    std::array<qint64, 3> historyDone_{};
    // Last: gone (its jobs ended) before anything a job uses.
    WriteLane lane_;
};

} // namespace kl::gedcom
