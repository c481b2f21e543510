#pragma once

// The GEDCOM export's run and the writers of each kind of record. The
// records' writers live in the files of their kind (persons, families, the
// rest with the run itself); the project's lookups (GedcomShared) are read in
// GedcomLookups.cpp, and the records written in chunks in GedcomChunks.cpp.

#include "exchange/export/ExportOptions.h"
#include "exchange/export/GedcomExportRows.h"
#include "exchange/export/GedcomHeldPlacer.h"
#include "exchange/export/GedcomShared.h"
#include "exchange/export/GedcomValues.h"

#include <QSaveFile>

#include <memory>

namespace kl::exchange::gedcomout {

class GedcomRun {
public:
    // The lines go to `file` (the target when empty); the target names the
    // media folder and the header's file.
    GedcomRun(db::Connection& c, const ExportOptions& o, QString file = {})
        : c_(c), o_(o), file7_(file.isEmpty() ? o.target : std::move(file)), l_(std::make_shared<GedcomShared>())
    {
    }
    bool run();

private:
    // A writer of records in chunks on connection `c`, with what `run` has
    // read and the lines kept from imported files that `run` places.
    GedcomRun(db::Connection& c, const GedcomRun& run);

    QString privacy(const char* prefix) const
    {
        if (o_.includePrivate)
            return QStringLiteral("1 = 1");
        const QString p = QString::fromLatin1(prefix);
        return QStringLiteral("(%1RESN IS NULL OR %1RESN <> 1)").arg(p);
    }
    bool inScope(qint64 persId) const { return !o_.persons || o_.persons->contains(persId); }
    // Every person, nothing hidden: what nothing cites is written too.
    bool wholeProject() const { return !o_.persons && !o_.hideLiving && o_.includePrivate; }

    void loadLookups();
    // What loadLookups reads, on the threads the run writes with.
    void readInParallel();
    void readPlaces(db::Connection& c);
    // The event and fact types, and the seed of the records' "_UID".
    void readTypes(db::Connection& c);
    // The first cause and agency of each event.
    void readEventValues(db::Connection& c);
    void readFamilyEvents(db::Connection& c);
    // The citations of `table` by owner; where `ofMainName` is given, the
    // person's citations of its main name (NAME_CITED) go there instead.
    ById<std::vector<Citation>> loadCitations(db::Connection& c, const char* table, const char* owner, const char* key,
                                              ById<std::vector<Citation>>* ofMainName = nullptr);
    ById<std::vector<qint64>> loadDocLinks(const char* table, const char* owner, const char* key);
    void writeHeader();
    void writePlaceTree();
    void writeSubmitter();
    void numberFamilies(db::Connection& c);
    // The person or family records in chunks of keys, on the threads the
    // run writes with; the chunks' lines go into the file in key order.
    void writeInChunks(const std::vector<qint64>& keys, bool persons);
    void writePersons();
    // The records of the persons whose keys lie from `first` to `last`.
    void personChunk(qint64 first, qint64 last);
    // A person's main name from its row of the persons query, with the main
    // name's citations; another name from its row of the names query; the
    // person's facts that no event took.
    void mainName(const Statement& pers, qint64 id);
    // A name's lines below its NAME line, from its row of either query.
    void nameParts(const Statement& row, const QString& givn, const QString& midn, const QString& surn);
    void otherName(const Statement& name);
    void writeFacts(const std::vector<Fact>& facts, const std::vector<bool>& taken);
    void writeFamilies();
    // The records of familyRows from `from` to `to` (not included).
    void familyChunk(size_t from, size_t to);
    void writeSources();
    void writeRepositories();
    void writeMediaObjects();
    // The lines kept from imported files, put back by the writer.
    void startHeldLines();
    // A kept line's pointer to record `id` of `kind` ("INDI", "FAM", ...):
    // its cross-reference, a slot for one, or empty for a record not written.
    QString heldPointer(const QString& kind, qint64 id);
    // The cross-references of 'I' persons, 'S' sources, 'R' repositories.
    XrefMap& xrefs(char kind);
    // "<level> <tag> <the cross-reference of `id`>", now or as a slot.
    void pointerLine(int level, const char* tag, char kind, qint64 id);

    // "1 NAME" with the given words and the surname, single blanks only.
    void nameLines(const QString& givn, const QString& midn, const QString& surn, const QString& nsfx = {});
    // "2 GIVN" with every given word; "2 _MIDN" names the middle name apart,
    // so that a given name of several words comes back as it was.
    void givenLines(const QString& givn, const QString& midn);
    // "1 ALIA" for a name the person is also known by that has no more than
    // its words (as ALIA lines bring them): it leaves as it came.
    bool aliasLine(const Statement& name);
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
    };
    KeptEvent keptEvent(const Event& e) const;
    // The fact of `facts` not yet taken that says the same as the event: of
    // the code of the event's type, on the same date and place, its value
    // opening the event's notes.
    const Fact* twinFact(const Event& e, std::vector<Fact>& facts, std::vector<bool>& taken) const;
    QString factValue(const Fact& f, const FactType& t) const;
    void flush();

    db::Connection& c_;
    const ExportOptions& o_;
    const QString file7_;
    std::shared_ptr<GedcomShared> l_;
    // The threads the records are written with (see runGedcomTasks).
    int threads_ = 1;
    // A writer of records in chunks: the cross-references the calling
    // thread numbers are left as slots in its lines.
    bool chunks_ = false;
    GedcomLineWriter w_;
    std::unique_ptr<QSaveFile> file_;
    std::unique_ptr<GedcomHeldPlacer> held_;

    QByteArrayView dateText(qint64 dateId) const { return l_->dateText(dateId); }
    // The kept lines of the main name just written as they came, if any: a
    // typed first name the import also kept as a name row is written once.
    QString mainKeptLines_;
    // Writes the kept lines of a name whose fields are still those the
    // import gave it (`fields` in the digest's order): false when there are
    // none or the name was changed since.
    bool keptName(const QHash<qint64, GedcomShared::KeptName>& kept, qint64 key, const QVariantList& fields);
    template <class T>
    static const T* find(const ById<T>& map, qint64 key)
    {
        return map.find(key);
    }
    // A family event is tied to its family by the couple's ids, which a
    // family without partners does not have; several families of one lone
    // partner share them, and the first of them holds the events (as the
    // import stores them).
    bool ownsCoupleEvents(const FamilyRow& f) const
    {
        return (f.p1 > 0 || f.p2 > 0) && l_->couples.value({f.p1, f.p2}) == f.id;
    }
    // An event of a family code or with a second partner belongs to the
    // record of the family of those two, when there is one.
    bool inFamilyRecord(qint64 pers1, qint64 pers2, qint64 type) const
    {
        const auto t = l_->eventTypes.constFind(type);
        const bool family = t != l_->eventTypes.constEnd() && t->family;
        return (family || pers2 > 0) && (pers1 > 0 || pers2 > 0) && l_->couples.contains({pers1, pers2});
    }
};

} // namespace kl::exchange::gedcomout
