#include "exchange/import/RecordBatches.h"

#include "common/strings/UIStrings.h"
#include "exchange/import/GedcomParser.h"
#include "platform/db/Connection.h"
#include "platform/text/Format.h"

#include <QFile>

#include <algorithm>
#include <optional>
#include <type_traits>

namespace kl::gedcom {

void RecordBatches::tick()
{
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

void RecordBatches::guarded(const QString& tag, const RecordBase& rec, const std::function<void()>& write)
{
    tick();
    // The lane's batches are in (or the run starts again) before this record's state is taken.
    lane_.wait();
    undo_.clear();
    recordFiles_.clear();
    recordMoves_.clear();
    const auto historyBefore = historyDone_;
    const auto keysBefore = nextKey_;
    dropPending();
    db::Transaction sp(db());
    try {
        write();
        writePending();
        writeHistory();
        sp.commit();
        copied_ += recordFiles_;
        moves_ += recordMoves_;
    } catch (const Cancelled&) {
        // The whole run goes; this record's files with it.
        dropRecordFiles();
        throw;
    } catch (const WrittenTooEarly&) {
        // The run starts again: no record of it is lost.
        dropRecordFiles();
        throw;
    } catch (const std::exception& e) {
        sp.rollback();
        dropPending();
        nextKey_ = keysBefore;
        historyDone_ = historyBefore;
        for (auto it = undo_.rbegin(); it != undo_.rend(); ++it)
            (*it)();
        for (const QString& f : recordFiles_)
            QFile::remove(f);
        listFailure(rec.line, tag, rec.Xref, messageOf(e));
    }
    undo_.clear();
    recordFiles_.clear();
    recordMoves_.clear();
}

void RecordBatches::writeBatched(const QString& tag, int count, const std::function<RecordBase&(int)>& record,
                                const std::function<void(int)>& write, const std::function<void(int)>& written)
{
    for (int start = 0; start < count; start += kBatch) {
        const int end = std::min(count, start + kBatch);
        const int counterAtStart = counter_;
        const size_t notesAtStart = notes_.size();
        undo_.clear();
        recordFiles_.clear();
        recordMoves_.clear();
        const bool lane = pipelined();
        // On the lane the history is written by the lane's jobs: after a wait
        // it is the one before this batch.
        const auto historyBefore = lane ? std::remove_reference_t<decltype(historyDone_)>{} : historyDone_;
        const auto keysBefore = nextKey_;
        bool failed = false;
        {
            dropPending();
            std::optional<db::Transaction> sp;
            if (lane)
                lane_.post([this] {
                    try {
                        conn_.beginTrans();
                    } catch (const std::exception& e) {
                        throw WrittenTooEarly(messageOf(e));
                    }
                });
            else
                sp.emplace(db());
            try {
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
                copied_ += recordFiles_;
                moves_ += recordMoves_;
            } catch (const Cancelled&) {
                dropRecordFiles();
                throw;
            } catch (const WrittenTooEarly&) {
                dropRecordFiles();
                throw;
            } catch (const std::exception&) {
                if (lane) {
                    try {
                        lane_.wait();
                    } catch (const WrittenTooEarly&) {
                        // An earlier batch failed on the lane: the run starts again.
                        dropRecordFiles();
                        throw;
                    }
                    conn_.rollbackTrans();
                } else {
                    sp->rollback();
                }
                dropPending();
                failed = true;
            }
        }
        if (!failed) {
            undo_.clear();
            recordFiles_.clear();
            recordMoves_.clear();
            if (written)
                for (int i = start; i < end; ++i)
                    written(i);
            continue;
        }
        // Back to the state before the batch, then one record at a time.
        if (!lane)
            historyDone_ = historyBefore;
        nextKey_ = keysBefore;
        for (auto it = undo_.rbegin(); it != undo_.rend(); ++it)
            (*it)();
        for (const QString& f : recordFiles_)
            QFile::remove(f);
        undo_.clear();
        recordFiles_.clear();
        recordMoves_.clear();
        notes_.resize(notesAtStart);
        counter_ = counterAtStart;
        for (int i = start; i < end; ++i)
            record(i).DbId = 0;
        for (int i = start; i < end; ++i) {
            guarded(tag, record(i), [&] { write(i); });
            if (written)
                written(i);
        }
    }
}

} // namespace kl::gedcom
