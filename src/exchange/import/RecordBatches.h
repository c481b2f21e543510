#pragma once

#include "exchange/import/ImportPart.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

namespace kl::gedcom {

// Writes the records in savepoints: each record, or a batch of them, whole
// or not at all. A record that fails is absent whole (its copied files too)
// and listed; the run counts the records and may be cancelled between them.
class RecordBatches : public ImportPart {
public:
    explicit RecordBatches(ImportRunState& run)
        : ImportPart(run), lane_(run.rows.lane()), conn_(run.rows.laneConnection()), nextKey_(run.rows.nextKeys()),
          historyDone_(run.rows.historyDone())
    {
    }

    void guarded(const QString& tag, const RecordBase& rec, const std::function<void()>& write);
    // Records [0, count) in batches of one savepoint each; a batch that fails
    // is undone whole and written again record by record through guarded(),
    // so that only the failing record is lost.
    // `written` runs for each record once it is in (or listed as failed).
    static constexpr int kBatch = 256;
    void writeBatched(const QString& tag, int count, const std::function<RecordBase&(int)>& record,
                      const std::function<void(int)>& write, const std::function<void(int)>& written = {});

    // The records written so far, and the run's whole count, for the progress.
    int& counter() { return counter_; }
    void setTotal(int total) { total_ = total; }
    // Every file the run copied (into the scratch folder) or downloaded, and
    // the copies of the committed records.
    const QStringList& copiedFiles() const { return copied_; }
    const QList<CopiedFile>& pendingMoves() const { return moves_; }

private:
    void tick();
    void listFailure(int line, const QString& tag, const QString& xref, const QString& why);
    // The files copied for the records being written go, with the run.
    void dropRecordFiles();
    // With persons written while the file is parsed, a batch's rows, history
    // and savepoint end are written on the lane while the next batch is
    // made. A batch that fails there was written too early: the run starts
    // again without the lane, where a failing record is found and listed.
    bool pipelined() const { return static_cast<bool>(o_.takePersons); }
    void dropPending() { rows_.dropPending(); }
    void writeHistory() { rows_.writeHistory(); }
    void finishBatchOnLane() { rows_.finishBatchOnLane(); }

    // The one way a record or a batch goes in or back: begin() takes what it
    // starts from, attempt() writes it (a cancel or a lane's early failure
    // ends the run, the records' files gone; any other failure rolls the
    // transaction back and gives its message), restore() undoes what it did
    // outside the database.
    struct Start {
        std::array<qint64, 4> keys{};
        std::optional<std::array<qint64, 3>> history; // none: the lane's jobs write it
    };
    Start begin(bool historyOnLane);
    std::optional<QString> attempt(const std::function<void()>& write, const std::function<void()>& rollBackTransaction);
    void restore(const Start& start);
    void clearRecordState();

    WriteLane& lane_;
    db::Connection& conn_; // reached by the lane's jobs
    std::array<qint64, 4>& nextKey_;
    std::array<qint64, 3>& historyDone_;
    int total_ = 0;
    int counter_ = 0;
    QStringList copied_;
    QList<CopiedFile> moves_;
};

} // namespace kl::gedcom
