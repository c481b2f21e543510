#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

class QIODevice;

namespace kl::exchange {

// Turns a GEDCOM 5.5.1 file as the export writes it into a GEDCOM 7.0 file:
// "2 VERS 7.0", no CHAR, FILE or SUBN; values whole (the writer writes no
// CONC for 7.0; one kept from a 7.0 file stays as it came); "@" doubled
// only at the start of a payload; a note that several records hold as one
// SNOTE record they point at; DATE values in 7.0 form (their PHRASE for what
// 7.0 cannot say); enumerations in capitals (with the file's word as the
// PHRASE where it differs); FILE as a URI with its media type; RIN, AFN and
// RFN as EXID; a text ALIA as a NAME of TYPE AKA; a married surname
// ("_MARNM") as a NAME of TYPE MARRIED after its name; an ordinance's STAT
// in the spelling of 7.0 (one 7.0 has no value for as "_STAT"); a kept line
// whose tag 7.0 does not have there (another program's "HEAL", an "ALIA"
// below a name, a QUAY outside a citation, "DIV N") as "_" + its tag; and a
// SCHMA entry for every extension tag written. What the 5.5.1 file kept of 7.0 (SEX X, NO, PHRASE,
// EXID, TRAN, SDATE, "@VOID@") passes as it stands.
class Gedcom7Converter {
public:
    // Reads `in` twice (it must be seekable). Throws kl::Error when `out`
    // cannot be written.
    void convert(QIODevice& in, QIODevice& out);

    struct Line {
        int level = 0;
        QString xref;
        QString tag;
        QString value;
    };
    using Record = std::vector<Line>;

private:
    bool readRecord(QIODevice& in, Record& r);
    // The record in 7.0 forms, its notes not yet shared.
    void convertRecord(Record& r);
    // The media links in place of a record (5.5.1 has them, 7.0 links media
    // by pointer alone), each replaced by a pointer to the media record
    // returned for it.
    std::vector<Record> liftMedia(Record& r);
    // False when the line's structure was left out.
    bool convertLine(Record& r, size_t i, const QStringList& parents) const;
    // A line 7.0 has no such tag for at its place, as an extension tag of its
    // own (its SCHMA entry naming the tag it stands for).
    // A record 7.0 does not have, or a structure without the substructure
    // 7.0 requires of it, moves the same way.
    void moveTag(Record& r, size_t i, const QStringList& parents);
    // A standard pointer line that points at a record of another kind (a
    // kept "ALIA" at another program's "_KIN" record).
    bool pointsAtAnotherKind(const Line& l);
    // The shared notes: pointers in place of the notes several records hold.
    void shareNotes(Record& r);
    // The notes of the record that could be shared: their text by position.
    std::vector<std::pair<size_t, QString>> notesOf(const Record& r) const;
    void write(QIODevice& out, const Record& r);

    QString pending_; // the line read ahead
    bool hasPending_ = false;
    QHash<QString, int> noteHolders_;   // note text -> records holding it
    QHash<QString, QString> shared_;    // note text -> the SNOTE's xref
    std::vector<QString> sharedOrder_;
    QSet<QString> xrefs_;
    QHash<QString, QString> recordKinds_; // cross-reference -> its record's tag (7.0's: SNOTE for NOTE)
    QList<std::pair<QString, QString>> unresolved_; // pointer lines read before their record: tag, pointer
    int lifted_ = 0;       // media records made of links in place so far
    bool xrefsKnown_ = false; // every record's cross-reference is in xrefs_
    QStringList extensionTags_;
    QHash<QString, QString> movedUris_; // extension tag -> the URI of the tag it stands for
    QHash<QString, QString> declared_;  // extension tag -> the URI a file read declared for it
    QByteArray buffer_;
};

} // namespace kl::exchange
