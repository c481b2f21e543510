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

private:
    db::Connection& c_;
};

} // namespace kl::gedcom
