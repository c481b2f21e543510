#pragma once

// The store of what imported GEDCOM files said that the project has no
// place for (the tables of database/schema/GedcomLines.h), read and written
// as one: the import adds to it, the export reads it whole, a copy takes it
// over with its records' new keys.

#include "exchange/GedcomHeld.h"

#include <QHash>
#include <QString>

#include <vector>

namespace kl::db {
class Connection;
}

namespace kl::gedcom {

// A record of a kind the project has no table for, kept whole: its lines
// from its level-0 line; `ord` its place among such records.
struct HeldRecord {
    int ord = 0;
    QString lines;
};

// What a file wrote of a document whose file was not found at import.
struct HeldDocument {
    qint64 docId = 0;
    QString lines;
};

// The cross-reference a file gave the NOTE record whose text has `digest`.
struct HeldNoteName {
    QString digest;
    QString xref;
};

// A record ("INDI", "FAM", "SOUR", "REPO", "OBJE" and its key) that pointed
// to the NOTE record whose text has `digest`; `kind` "": no one.
struct HeldNoteLink {
    QString digest;
    QString kind;
    qint64 recId = 0;
};

// A structure kept as the file wrote it (`lines`) beside the digest of
// what the import read of it into the project's fields (`fields`): the
// export writes the lines while the fields still give that digest.
struct HeldWritten {
    QString fields, lines;
};

// Everything the store keeps, table by table.
struct HeldSet {
    // The lines at their places: of the project's records, its header and
    // submitter, and a NOTE record's (kind "NOTE", holder its text's
    // digest); a child's tie lines with their `tie`.
    std::vector<HeldLines> lines;
    std::vector<HeldRecord> records;
    std::vector<HeldDocument> documents;
    std::vector<HeldNoteName> noteNames;
    std::vector<HeldNoteLink> noteLinks;

    bool empty() const
    {
        return lines.empty() && records.empty() && documents.empty() && noteNames.empty() && noteLinks.empty();
    }
};

class HeldStore {
public:
    explicit HeldStore(db::Connection& c) : c_(c) {}

    // Everything kept: each table in the order its rows go back (a
    // record's tie lines before its other lines, those by their place);
    // nothing from a table the project lacks.
    HeldSet read() const;
    // Adds the rows (inside the caller's transaction).
    void add(const HeldSet& set) const;
    // Leaves out of `set` the rows the project holds already that must
    // stand once: records kept whole, and a NOTE record's lines, name and
    // pointers (the same file imported twice keeps them once).
    void dropKnown(HeldSet& set) const;
    // The lines of each document kept without its file, by DOC_ID (the
    // first kept for it).
    QHash<qint64, QString> documentLines() const;
    // The names as the file wrote them (GEDCOM_NAMES): a person's main
    // name by PERS_ID in `main`, its other names by PERS_NAME_ID in
    // `other`; the first kept of each.
    void writtenNames(QHash<qint64, HeldWritten>& main, QHash<qint64, HeldWritten>& other) const;
    // The events' own words as the file wrote them (GEDCOM_EVENTS), by
    // PERS_EVEN_ID; the first kept of each.
    QHash<qint64, HeldWritten> writtenEvents() const;
    // The facts a file wrote inside another line (GEDCOM_FACTS), by
    // PERS_FACT_ID; the first kept of each.
    QHash<qint64, HeldWritten> writtenFacts() const;

private:
    db::Connection& c_;
};

} // namespace kl::gedcom
