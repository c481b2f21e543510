#pragma once

#include "exchange/import/GedcomModel.h"
#include "exchange/import/ImportRows.h"
#include "exchange/import/WriterOptions.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace kl::gedcom {

class RecordKeys;

// A copy made by the run: where it lies now and its path in the documents
// folder, which the document rows hold.
struct CopiedFile {
    QString local;
    QString final;
};

// What the writers of one import share: the file's model, the run's
// options, the list it reports into, its rows, and what the record being
// written left: its additions to the look-ups (undone when it rolls back)
// and the files copied for it (removed then, moved when the run commits).
struct ImportRunState {
    GedcomModel& model;
    const WriterOptions& options;
    std::vector<ImportNote>& notes;
    ImportRows& rows;
    QString producer; // the file's producer, upper-cased
    std::vector<std::function<void()>> undo;
    QStringList recordFiles;
    QList<CopiedFile> recordMoves;
    // The documents whose file was not found: the Held row of their lines
    // as the file wrote them -> their DOC_ID.
    QHash<int, qint64> documentsWithoutFile;
};

// The base of the import's writers: the shared run under the names each of
// them reads it by, and the rows' statements.
class ImportPart {
public:
    // A record's own change time for MODIFY_DATE, null when the file has none.
    static QVariant changeDate(const RecordBase& rec) { return rec.Chan.isEmpty() ? QVariant() : QVariant(rec.Chan); }

protected:
    explicit ImportPart(ImportRunState& run)
        : m_(run.model), o_(run.options), notes_(run.notes), producer_(run.producer), undo_(run.undo),
          recordFiles_(run.recordFiles), recordMoves_(run.recordMoves), rows_(run.rows),
          documentsWithoutFile_(run.documentsWithoutFile)
    {
    }
    ImportPart(const ImportPart&) = delete;
    ImportPart& operator=(const ImportPart&) = delete;

    using Key = ImportRows::Key;
    using PendingRow = ImportRows::PendingRow;
    db::Connection& db() { return rows_.db(); }
    db::Statement& st(const QString& sql) { return rows_.st(sql); }
    qint64 insert(const QString& sql, std::initializer_list<QVariant> values) { return rows_.insert(sql, values); }
    void exec(const QString& sql, std::initializer_list<QVariant> values) { rows_.exec(sql, values); }
    PendingRow insertLater(const QString& sql, std::initializer_list<db::BoundValue> values) { return rows_.insertLater(sql, values); }
    db::BoundValue& pendingValue(PendingRow row, int column) { return rows_.pendingValue(row, column); }
    qint64 newKey(Key table) { return rows_.newKey(table); }
    void writePending() { rows_.writePending(); }
    // An event's value, TYPE words and notes as the file wrote them
    // (GEDCOM_EVENTS), for an event whose NOTES are `notes` as stored;
    // `contacts` the phone, e-mail and web lines of a residence whose facts
    // the file wrote inside it, written there while those facts stand.
    void keepEventAsWritten(const RecordKeys& keys, const TEvent& e, qint64 evenId, int type, const QString& notes,
                            const QString& contacts = {});
    // The same for a residence whose place and notes the import built from
    // its address (`place` the place it made): its ADDR lines are kept too,
    // for as long as its place is that one.
    void keepResidenceAsWritten(const RecordKeys& keys, const TEvent& e, qint64 evenId, int type, const QString& notes,
                                const QVariant& place, const QString& contacts = {});
    // Facts the file wrote inside another line (GEDCOM_FACTS, `fields` as
    // gedcomFactFields makes them), on the first of them.
    void keepFactAsWritten(qint64 factId, const QString& fields, const QString& lines);
    // A document that got no file keeps its lines as the file wrote them
    // (`held` its Held row, none: -1), which the export writes in its place.
    void keepDocumentWithoutFile(int held, qint64 docId);

    GedcomModel& m_;
    const WriterOptions& o_;
    std::vector<ImportNote>& notes_;
    const QString& producer_;
    std::vector<std::function<void()>>& undo_;
    QStringList& recordFiles_;
    QList<CopiedFile>& recordMoves_;
    ImportRows& rows_;
    QHash<int, qint64>& documentsWithoutFile_;
};

} // namespace kl::gedcom
