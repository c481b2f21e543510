#pragma once

#include "exchange/GedcomHeld.h"

#include <QByteArrayView>
#include <QHash>
#include <QSet>
#include <QString>

#include <functional>
#include <initializer_list>
#include <vector>

namespace kl::exchange {

class GedcomLineWriter;

// Whether `xref` (in capitals) has the form of a cross-reference the export
// gives a record of its own ("@I3@", "@SUBM1@", "@VOID@"): a record kept
// from a file under such a name leaves under another.
bool isExportXrefForm(const QString& xref);

// Writes kept lines, resolved, with the first at `level` and the others
// as far below it as they stood: a note inside a kept structure (a
// source's repository line) leaves as the structure's own notes do, in
// the file's markup while its text stands.
void writeHeldLinesAt(const std::vector<gedcom::HeldLine>& lines, int level, GedcomLineWriter& w);

// Puts the lines a project keeps from an imported file (GEDCOM_LINES) back
// into the export at their place: the writer tells it every line it writes,
// and when the structure a row stands below is complete, the row's lines
// follow it, levels counted from there. A row whose structure the export no
// longer writes (its event was deleted) goes with it.
class GedcomHeldPlacer {
public:
    // The export's cross-reference of a record the project keys `id`
    // ("INDI", "FAM", "SOUR", "REPO", "OBJE"); empty: the record is not
    // written, and the line pointing at it (with all below it) is left out.
    using Resolve = std::function<QString(const QString& kind, qint64 id)>;
    // What a pointer to a record kept whole (named as the file did) becomes;
    // empty: the line leaves with all below it.
    using ResolveWhole = std::function<QString(const QString& xref)>;

    // `rows` the kept lines of the project's records, header and submitter.
    GedcomHeldPlacer(std::vector<gedcom::HeldLines> rows, Resolve resolve, ResolveWhole whole);
    // The rows of `other` placed into records another writer writes (on
    // another thread), their pointers resolved by `resolve`.
    GedcomHeldPlacer(const GedcomHeldPlacer& other, Resolve resolve);

    bool empty() const { return byRecord_.isEmpty(); }
    // Whether the project keeps lines of that record.
    bool keeps(const char* kind, qint64 id) const;
    // The record whose level-0 line the writer writes next.
    void nextRecord(const char* kind, qint64 id);
    // Whether the record being written keeps a line `tag value` right below
    // its level-0 line (a value the model could not hold, such as "SEX X").
    bool recordHolds(QStringView tag, QStringView value) const;
    // The same with any value.
    bool recordHolds(QStringView tag) const;
    // Whether the record being written keeps lines below the structure at
    // `holder` ("ADDR:1"), or below any structure inside it.
    bool recordHoldsWithin(QStringView holder) const;
    // Whether the record keeps a line of `tag` right below the line the
    // writer wrote last (an event's own map below its place).
    bool holdsBelowLast(QStringView tag) const;
    // The first lines of the rows kept right below the line the writer wrote
    // last whose first line's tag is one of `tags`.
    // With `keptWith`: the child's tie a child's tie lines were kept beside
    // (their `tie`: the file's other line for the child gave another tie),
    // 0 when they were kept for the tie their own words give.
    std::vector<gedcom::HeldLine> heldBelowLast(std::initializer_list<QLatin1StringView> tags, int* keptWith = nullptr) const;
    // Those rows are not written: the line they stand below now says
    // otherwise.
    void dropBelowLast(std::initializer_list<QLatin1StringView> tags);
    // Called by the writer before each line it writes.
    void before(int level, QByteArrayView tag, GedcomLineWriter& w)
    {
        if (level == 0 || !frames_.empty())
            track(level, tag, w);
    }
    // The lines of the last record written (as its next record's level-0
    // line would): a writer of a run of records ends with this.
    void endRecords(GedcomLineWriter& w);

private:
    struct Frame {
        int level = 0;
        QString path;
        QHash<QByteArray, int> counts; // the tags below it so far
        std::vector<QLatin1StringView> dropped; // first-line tags of its rows left out
    };
    bool holds(QStringView tag, const QStringView* value) const;
    void track(int level, QByteArrayView tag, GedcomLineWriter& w);
    void close(const Frame& f, GedcomLineWriter& w);
    void write(const gedcom::HeldLines& row, int level, GedcomLineWriter& w);

    Resolve resolve_;
    ResolveWhole whole_;
    QHash<QString, std::vector<gedcom::HeldLines>> byRecord_; // "KIND:id"
    const std::vector<gedcom::HeldLines>* next_ = nullptr;
    const std::vector<gedcom::HeldLines>* current_ = nullptr;
    std::vector<Frame> frames_;
};

} // namespace kl::exchange
