/*
 * Writes import records in transactions that go in whole or are undone whole, in memory as well as
 * in the database. writeBatched() takes a batch through begin(), attempt() and, on a failure,
 * restore(), then sends its records one by one through guarded(), which uses the same three steps
 * for a single record. With takePersons set, a batch's transaction is begun on the lane, so
 * lane_.wait() has to return before this thread uses the connection itself. undo_, recordFiles_
 * and recordMoves_ hold what the current attempt did outside the database.
 */
#include "exchange/import/RecordBatches.h"

#include "common/strings/UIStrings.h"
#include "exchange/import/GedcomParser.h"
#include "platform/db/Connection.h"
#include "platform/text/Format.h"

#include <QFile>

#include <algorithm>
#include <optional>

namespace kl::gedcom {

void RecordBatches::tick()
{
    // checkCancel may throw, so it comes first: a record cancelled here is not counted.
    if (o_.checkCancel)
        o_.checkCancel();
    ++counter_;
    if (o_.progress)
        o_.progress(counter_, total_);
}

void RecordBatches::listFailure(int line, const QString& tag, const QString& xref, const QString& why)
{
    notes_.push_back({line, text::Format(GetUIString(sImportRecordFailed), {line, tag, xref, why})});
}

void RecordBatches::dropRecordFiles()
{
    for (const QString& f : recordFiles_)
        QFile::remove(f);
    recordFiles_.clear();
    recordMoves_.clear();
}

// Forgets the undo steps and file names without running or removing anything; the files stay on
// disk.
void RecordBatches::clearRecordState()
{
    undo_.clear();
    recordFiles_.clear();
    recordMoves_.clear();
}

RecordBatches::Start RecordBatches::begin(bool historyOnLane)
{
    clearRecordState();
    Start start;
    // nextKey_ is a reference, so this copy is what lets restore() put the key counters back.
    start.keys = nextKey_;
    if (!historyOnLane)
        start.history = historyDone_;
    dropPending();
    return start;
}

std::optional<QString> RecordBatches::attempt(const std::function<void()>& write,
                                              const std::function<void()>& rollBackTransaction)
{
    try {
        write();
        // Reached only when write() did not throw, so a failed attempt adds nothing to the run's
        // lists.
        copied_ += recordFiles_;
        moves_ += recordMoves_;
        return std::nullopt;
    } catch (const Cancelled&) {
        // The whole run goes; these records' files with it.
        dropRecordFiles();
        throw;
    } catch (const WrittenTooEarly&) {
        // The run starts again: no record of it is lost.
        dropRecordFiles();
        throw;
    } catch (const std::exception& e) {
        const QString why = messageOf(e);
        try {
            rollBackTransaction();
        } catch (const WrittenTooEarly&) {
            // An earlier batch failed on the lane: the run starts again.
            dropRecordFiles();
            throw;
        }
        dropPending();
        return why;
    }
}

void RecordBatches::restore(const Start& start)
{
    nextKey_ = start.keys;
    if (start.history)
        historyDone_ = *start.history;
    // Newest first, so that each step finds the state it was recorded against.
    for (auto it = undo_.rbegin(); it != undo_.rend(); ++it)
        (*it)();
    for (const QString& f : recordFiles_)
        QFile::remove(f);
}

void RecordBatches::guarded(const QString& tag, const RecordBase& rec, const std::function<void()>& write)
{
    tick();
    // The lane's batches are in (or the run starts again) before this record's state is taken.
    lane_.wait();
    const Start start = begin(false);
    db::Transaction sp(db());
    const std::optional<QString> failure = attempt(
        [&] {
            // Pending rows, history and commit are inside the attempt too: an error in one of them
            // counts as this record's failure.
            write();
            writePending();
            writeHistory();
            sp.commit();
        },
        [&sp] { sp.rollback(); });
    if (failure) {
        restore(start);
        listFailure(rec.line, tag, rec.Xref, *failure);
    }
    clearRecordState();
}

void RecordBatches::writeBatched(const QString& tag, int count, const std::function<RecordBase&(int)>& record,
                                const std::function<void(int)>& write, const std::function<void(int)>& written)
{
    for (int start = 0; start < count; start += kBatch) {
        // With kBatch at 256, a count of 600 gives [0, 256), [256, 512) and [512, 600).
        const int end = std::min(count, start + kBatch);
        // Kept for the retry, where guarded() counts and lists the same records again.
        const int counterAtStart = counter_;
        const size_t notesAtStart = notes_.size();
        const bool lane = pipelined();
        // On the lane the history is written by the lane's jobs: after a wait
        // it is the one before this batch.
        const Start before = begin(lane);
        std::optional<QString> failure;
        {
            // Lives only in this block, so it is gone before the retry, where guarded() opens a
            // transaction per record.
            std::optional<db::Transaction> sp;
            if (lane)
                lane_.post([this] {
                    try {
                        conn_.beginTrans();
                    } catch (const std::exception& e) {
                        // attempt() rethrows this type instead of returning its message, so a
                        // failed begin ends the run and is not retried record by record.
                        throw WrittenTooEarly(messageOf(e));
                    }
                });
            else
                sp.emplace(db());
            failure = attempt(
                [&] {
                    for (int i = start; i < end; ++i) {
                        tick();
                        write(i);
                    }
                    if (lane) {
                        finishBatchOnLane();
                    } else {
                        writePending();
                        writeHistory();
                        sp->commit();
                    }
                },
                [&] {
                    if (lane) {
                        // Jobs may still be using the connection, so the rollback waits for them;
                        // wait() can itself throw what a job failed with.
                        lane_.wait();
                        conn_.rollbackTrans();
                    } else {
                        sp->rollback();
                    }
                });
        }
        if (!failure) {
            clearRecordState();
            if (written)
                for (int i = start; i < end; ++i)
                    written(i);
            continue;
        }
        // Back to the state before the batch, then one record at a time.
        restore(before);
        clearRecordState();
        notes_.resize(notesAtStart);
        counter_ = counterAtStart;
        for (int i = start; i < end; ++i)
            record(i).DbId = 0;
        for (int i = start; i < end; ++i) {
            guarded(tag, record(i), [&] { write(i); });
            // Runs for a failed record too, as guarded() lists the failure and returns normally.
            if (written)
                written(i);
        }
    }
}

} // namespace kl::gedcom
