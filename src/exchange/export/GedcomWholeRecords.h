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

// The records an imported file had of kinds the project has no table for
// (GEDCOM_RECORDS), kept whole, and which of them an
// export writes. A record kept whole says things of the records it points
// to ("0 @X1@ _DNA" / "1 _OWNER @I1@"), and of those that point to it: it
// follows the export's filters through them.
//
// A record leaves only when none of the project's records it names (itself
// or through the kept records it names) is left out: not exported, hidden
// as living, or private in an export without private records. Of those, a
// record leaves when a line the export writes points to it, when it names
// a record of the project (all of them written), when a record that leaves
// points to it, or when nothing at all points to it and it names no record
// (a record of the file's own, of no one). A line pointing to a record that
// does not leave goes, with all below it.
//
// While the persons and families are written (on several threads) a
// pointer to a record not left out leaves and marks it; `choose` then
// settles the rest before the other records are written, and from then on
// only the chosen records are pointed to.
class GedcomWholeRecords {
public:
    // Whether the record of the project `kind` ("INDI", "FAM", "SOUR",
    // "REPO", "OBJE") keyed `id` is written, visible in full.
    using Written = std::function<bool(const QString& kind, qint64 id)>;
    using Resolve = std::function<QString(const QString& kind, qint64 id)>;

    // The records kept whole of `set`; its other rows are read for their
    // pointers to them.
    void load(const gedcom::HeldSet& set);
    bool empty() const { return records_.empty(); }
    // The cross-references (in capitals) the records leave under.
    QSet<QString> names() const { return names_; }
    // Which records are left out, by the project's records they name.
    void start(const Written& written);
    // What a written line's pointer to the record the file named `xref`
    // becomes: its cross-reference in the export, or empty when it does not
    // leave. A name of no record kept whole stays as it is. Any thread.
    QString pointTo(const QString& xref);
    // Settles which records leave; their pointers are resolved now by
    // `resolve`, so that the records they name are written after.
    void choose(const Resolve& resolve);
    // The records chosen, before the trailer.
    void write(GedcomLineWriter& w);

private:
    struct Record {
        QString name;   // the file's, in capitals
        QString xref;   // the export's
        QString lines;  // as kept
        bool names = false; // it names a record of the project
        bool out = false;
        bool chosen = false;
        std::vector<int> points; // the records kept whole it points to
        std::vector<gedcom::HeldLine> resolved;
    };
    // Notes what the lines of one kept row point to (`record`: a record
    // kept whole, which then points to those).
    void findPointers(const QString& rowLines, bool record);

    std::vector<Record> records_;
    QHash<QString, int> byName_;
    QSet<QString> names_;
    QSet<QString> pointedAt_; // the names any kept line points to
    std::mutex mutex_;
    QSet<int> used_;
    bool settled_ = false;
};

} // namespace kl::exchange
