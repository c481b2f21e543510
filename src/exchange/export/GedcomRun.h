#pragma once

// The GEDCOM export's run: it reads the project's lookups (GedcomLookupReader),
// writes the header and the records of the rest itself, and the persons and
// families in chunks on worker threads (GedcomPersonWriter, GedcomFamilyWriter).

#include "exchange/export/GedcomRecordLines.h"

#include <QSaveFile>

#include <memory>

namespace kl::exchange::gedcomout {

class GedcomRun : public GedcomRecordLines {
public:
    // The lines go to `file` (the target when empty); the target names the
    // media folder and the header's file.
    GedcomRun(db::Connection& c, const ExportOptions& o, QString file = {})
        : GedcomRecordLines(c, o, std::make_shared<GedcomShared>()), file7_(file.isEmpty() ? o.target : std::move(file))
    {
    }
    bool run();

private:
    // Every person, nothing hidden: what nothing cites is written too.
    bool wholeProject() const { return !o_.persons && !o_.hideLiving && o_.includePrivate; }

    void writeHeader();
    void writePlaceTree();
    void writeSubmitter();
    // The person or family records in chunks of keys, on the threads the
    // run writes with; the chunks' lines go into the file in key order.
    void writeInChunks(const std::vector<qint64>& keys, bool persons);
    // The persons that get a record, known before the first line: a kept
    // line's pointer, in the header already, names no other.
    void choosePersons();
    void writePersons();
    void writeFamilies();
    void writeSources();
    void writeRepositories();
    void writeMediaObjects();
    // The NOTE records kept from imported files that a holder points to.
    void writeNoteRecords();
    // The lines kept from imported files, put back by the writer.
    void startHeldLines();
    void flush();

    const QString file7_;
    // The threads the records are written with (see runGedcomTasks).
    int threads_ = 1;
    std::unique_ptr<QSaveFile> file_;
    std::vector<qint64> persons_;
};

} // namespace kl::exchange::gedcomout
