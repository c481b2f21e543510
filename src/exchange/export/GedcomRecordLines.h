#pragma once

#include "exchange/export/ExportOptions.h"
#include "exchange/export/GedcomExportRows.h"
#include "exchange/export/GedcomHeldPlacer.h"
#include "exchange/export/GedcomShared.h"
#include "exchange/export/GedcomValues.h"

#include <memory>
#include <vector>

namespace kl::exchange::gedcomout {

// The lines every kind of GEDCOM record is written with (dates, places,
// change stamps, citations, media links, events, pointers), into a line
// writer of its own, with the lines kept from imported files put back.
class GedcomRecordLines {
public:
    virtual ~GedcomRecordLines();
    GedcomRecordLines(const GedcomRecordLines&) = delete;
    GedcomRecordLines& operator=(const GedcomRecordLines&) = delete;

    // The persons' filter of `prefix`'s RESN column: none with private records included.
    static QString privacyFilter(const ExportOptions& o, const char* prefix)
    {
        if (o.includePrivate)
            return QStringLiteral("1 = 1");
        const QString p = QString::fromLatin1(prefix);
        return QStringLiteral("(%1RESN IS NULL OR %1RESN <> 1)").arg(p);
    }
    // The lines of the records of a chunk, their kept lines placed, taken out.
    GedcomLineWriter takeChunkLines();

protected:
    GedcomRecordLines(db::Connection& c, const ExportOptions& o, std::shared_ptr<GedcomShared> l) : c_(c), o_(o), l_(std::move(l))
    {
        w_.setWholeLines(o.gedcom7);
    }
    // A writer of records in chunks on connection `c`, with what `run` has
    // read and the lines kept from imported files that `run` places.
    GedcomRecordLines(db::Connection& c, const GedcomRecordLines& run);

    QString privacy(const char* prefix) const { return privacyFilter(o_, prefix); }
    bool inScope(qint64 persId) const { return !o_.persons || o_.persons->contains(persId); }

    // A kept line's pointer to record `id` of `kind` ("INDI", "FAM", ...):
    // its cross-reference, a slot for one, or empty for a record not written.
    QString heldPointer(const QString& kind, qint64 id);
    // Kept lines with their pointers resolved: to the project's records by
    // heldPointer, to records kept whole as the export writes them (a line
    // pointing to one that does not leave goes).
    std::vector<gedcom::HeldLine> resolvedLines(const QString& lines);
    // The cross-references of 'I' persons, 'S' sources, 'R' repositories.
    XrefMap& xrefs(char kind);
    // "<level> <tag> <the cross-reference of `id`>", now or as a slot.
    void pointerLine(int level, const char* tag, char kind, qint64 id);
    void date(int level, qint64 dateId);
    void place(qint64 placeId);
    void change(const QString& created, const QString& modified);
    void citations(int level, const std::vector<Citation>* list);
    void media(int level, const std::vector<qint64>* docIds);
    void event(int level, const Event& e, bool family);
    // An event's line value, TYPE words and notes as an imported file wrote
    // them, when its type and notes are still what the import made of them.
    struct KeptEvent {
        bool kept = false;
        QString value, type;
        bool even = false; // written as EVEN with its type's words
        QStringList notes;
        QString causeApart; // the cause of death as the file's "_DCAUSE" line wrote it
        std::vector<gedcom::HeldLine> address; // a residence's address and place lines, those below them
        std::vector<gedcom::HeldLine> contacts; // a residence's phone, e-mail and web lines, the phones' kinds
    };
    KeptEvent keptEvent(const Event& e) const;
    // A type made for a family line of another program's own tag, which no
    // table row reads as a family event of ours.
    static bool isFilesOwnFamilyTag(const QString& code);
    // A residence's address line (ADDR, a part of it) or its PLAC, which a
    // kept residence writes in the file's order.
    static bool isAddressLine(QStringView tag);

    QByteArrayView dateText(qint64 dateId) const { return l_->dateText(dateId); }
    template <class T>
    static const T* find(const ById<T>& map, qint64 key)
    {
        return map.find(key);
    }

    db::Connection& c_;
    const ExportOptions& o_;
    std::shared_ptr<GedcomShared> l_;
    // A writer of records in chunks: the cross-references the calling
    // thread numbers are left as slots in its lines.
    bool chunks_ = false;
    GedcomLineWriter w_;
    std::unique_ptr<GedcomHeldPlacer> held_;
    // The phone, e-mail and web lines the next kept residence event writes
    // inside it: its facts' own, which they stand for.
    std::vector<gedcom::HeldLine> contactsInside_;
};

} // namespace kl::exchange::gedcomout
