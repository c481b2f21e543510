#pragma once

#include "exchange/import/CitationWriter.h"
#include "exchange/import/FamilyWriter.h"
#include "exchange/import/GedcomModel.h"
#include "exchange/import/HeldLinesWriter.h"
#include "exchange/import/ImportLookups.h"
#include "exchange/import/ImportPart.h"
#include "exchange/import/ImportRows.h"
#include "exchange/import/MediaCopier.h"
#include "exchange/import/PersonWriter.h"
#include "exchange/import/RecordBatches.h"
#include "exchange/import/RecordKeys.h"
#include "exchange/import/WriterOptions.h"

#include <QList>
#include <QStringList>

#include <memory>
#include <vector>

namespace kl::db {
class Connection;
} // namespace kl::db

namespace kl::gedcom {

// Writes the whole model into the target project on `conn`, inside the
// caller's transaction: each record in a savepoint of its own, so that a
// record that fails is absent whole (its copied files too) and listed;
// references to it become null. Values are bound, never pasted.
// The work is done by its writers (persons, families, documents, citations,
// look-ups, held lines) over one set of rows; this class orders them.
class ImportWriter {
public:
    ImportWriter(db::Connection& conn, GedcomModel& model, const WriterOptions& options, std::vector<ImportNote>& notes);
    ~ImportWriter();
    ImportWriter(const ImportWriter&) = delete;
    ImportWriter& operator=(const ImportWriter&) = delete;

    void WriteToDatabase();
    // Every file this run copied (into the scratch folder) or downloaded.
    const QStringList& copiedFiles() const { return batches_.copiedFiles(); }
    // A copy made by the run: where it lies now and its path in the documents
    // folder, which the document rows hold.
    using Copy = CopiedFile;
    // The copies of the committed records, to be moved into the documents
    // folder when the run commits.
    const QList<Copy>& pendingMoves() const { return batches_.pendingMoves(); }
    // The look-ups kept while the run writes (dates read, persons' birth and
    // adoption events, couples), taken out once it has written everything:
    // a large file's are many small pieces, which the caller frees where
    // they hold nothing up.
    std::shared_ptr<void> takeLookups();

private:
    void writeAll();
    void writeRepositories();
    void writeSources();
    void writeMediaObjects();
    void writeSubmitter();
    // The rows' connection, once the lane's rows are written.
    db::Connection& db() { return rows_.db(); }

    GedcomModel& m_;
    WriterOptions o_;
    std::vector<ImportNote>& notes_;
    ImportRows rows_;
    ImportRunState run_;
    const QString& producer_;
    RecordKeys keys_;
    ImportLookups lookups_;
    MediaCopier media_;
    CitationWriter citations_;
    RecordBatches batches_;
    PersonWriter persons_;
    FamilyWriter families_;
    HeldLinesWriter held_;
};

} // namespace kl::gedcom
