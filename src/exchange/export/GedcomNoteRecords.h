#pragma once

#include "exchange/HeldStore.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <functional>
#include <mutex>
#include <vector>

namespace kl::exchange {

class GedcomLineWriter;

// The NOTE records an imported file wrote with lines of their own besides
// their text (a reference number, a citation, another program's id), which
// the project keeps by the digest of the note's text (GEDCOM_LINES, kind
// "NOTE", with its name and the records that pointed to it beside them). Where a holder's note is still that text the export points to the
// record, and writes the record once, with its lines, after the others. The
// project does not keep the text itself: a record goes out only where some
// holder written has it, in that holder's form. Where the project kept
// which records pointed to the note, only they point to it; another holder
// with the same words writes them in place.
//
// A record keeps the name the file gave it where no other record of the
// export has that name; the others are numbered. The notes are found from
// any thread; the records are numbered and written on the calling thread
// alone, in the order of their first pointer in the file, so a file read
// again numbers them alike.
class GedcomNoteRecords {
public:
    // The kept lines of kind "NOTE", the records' names and their links;
    // `taken` the cross-references the export writes already (records kept
    // whole, in capitals).
    void load(std::vector<gedcom::HeldLines> rows, const std::vector<gedcom::HeldNoteName>& names,
              const std::vector<gedcom::HeldNoteLink>& links, QSet<QString> taken);
    bool empty() const { return notes_.empty(); }
    // The note whose text has `digest`, -1 for none.
    int find(const QString& digest) const;
    // Whether the record `kind` `id` (as GEDCOM names it; none when the
    // writer knows no record) writes note `at` as a pointer: one the file
    // pointed from, when the project kept which those were.
    bool pointsFrom(int at, const char* kind, qint64 id) const;
    // A holder writes a pointer to note `at`, whose text it has in `form`.
    void use(int at, const QString& form);
    // The cross-reference of note `at`, numbered on its first call.
    QString xref(int at);
    // The records pointed to, each with its kept lines; `resolve` names the
    // records those lines point to, `whole` the records kept whole, ""
    // leaves such a line out.
    void write(GedcomLineWriter& w, const std::function<QString(const QString& kind, qint64 id)>& resolve,
               const std::function<QString(const QString& xref)>& whole);

private:
    struct Note {
        std::vector<gedcom::HeldLines> rows;
        QString text;
        QString fileXref; // the name the file gave the record, when the export may use it
        QString xref;
        bool listed = false; // the records pointing to it are known
        QSet<QString> from;  // their held pointers ("@INDI:5@")
    };
    // The note of that digest, added when new.
    int noteOf(const QString& digest);

    std::vector<Note> notes_;
    QHash<QString, int> byDigest_;
    QSet<QString> taken_;
    std::vector<int> order_; // the notes with a cross-reference, numbered in that order
    int last_ = 0;
    std::mutex mutex_; // guards each note's text
};

} // namespace kl::exchange
