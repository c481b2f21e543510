#pragma once

#include "exchange/import/ImportPart.h"

#include <QHash>
#include <QSet>

namespace kl::gedcom {

struct HeldLines;
struct HeldSet;

// The lines no reader maps, written once every record has its key: their
// pointers name the records made.
//
// A pointer is stored as "@INDI:<key>@" (GedcomHeld.h) only where this
// import resolved it to a record it made: a record kept whole whose own
// name has that form is renamed, and so are the pointers to it, so that no
// name a file chose ever reads as one of the project's records.
class HeldLinesWriter : public ImportPart {
public:
    explicit HeldLinesWriter(ImportRunState& run) : ImportPart(run) {}

    void writeHeldLines();

private:
    // The names of the records kept whole: the file's own, or a free one
    // for a name of the stored pointer form.
    void nameWholeRecords();
    // The kind and key of a record the rows are kept with; false when the
    // record was not written (nor are its lines).
    bool placeRow(const THeld& h, HeldLines& row);
    // The lines of `h` as stored: pointers name the records as this project
    // keys them; a pointer to a record the file does not have leaves with
    // all below it.
    QString storedLines(const QString& lines);
    // The stored value of a kept line's pointer `xref` (in capitals); empty
    // for a record the project does not have.
    QString storedPointer(const QString& xref);
    // The rows of every kept line, record, document and NOTE record.
    void collectRows(HeldSet& set);
    // The name a NOTE record's row keeps of it and the records that pointed
    // to it, before its first kept row; `digest` its text's.
    void noteRecord(int note, const QString& digest, HeldSet& set);
    // Whether NOTE record `note` is one no line points to: it stays whole.
    bool unpointed(int note) const;
    // The forms of the notes written in markup, by the records' keys.
    void writeMarkupTexts();

    QSet<QString> wholeNames_;        // the names of the records kept whole, in capitals
    QHash<QString, QString> renamed_; // those of the stored pointer form -> their new names
};

} // namespace kl::gedcom
