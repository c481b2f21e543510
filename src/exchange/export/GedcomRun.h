#pragma once

// The GEDCOM export's run: what it has read of the project and the writers of
// each kind of record. The records' writers live in the files of their kind
// (persons, families, the rest with the run itself); the project's lookups
// are read in GedcomLookups.cpp.

#include "exchange/export/ExportOptions.h"
#include "exchange/export/GedcomExportRows.h"
#include "exchange/export/GedcomHeldPlacer.h"
#include "exchange/export/GedcomMediaFolder.h"
#include "exchange/export/GedcomValues.h"

#include <QPair>
#include <QSaveFile>
#include <QSet>

#include <memory>

namespace kl::exchange::gedcomout {

class GedcomRun {
public:
    // The lines go to `file` (the target when empty); the target names the
    // media folder and the header's file.
    GedcomRun(db::Connection& c, const ExportOptions& o, QString file = {})
        : c_(c), o_(o), file7_(file.isEmpty() ? o.target : std::move(file))
    {
    }
    bool run();

private:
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
    // The citations of `table` by owner; where `ofMainName` is given, the
    // person's citations of its main name (NAME_CITED) go there instead.
    ById<std::vector<Citation>> loadCitations(const char* table, const char* owner, const char* key,
                                              ById<std::vector<Citation>>* ofMainName = nullptr);
    ById<std::vector<qint64>> loadDocLinks(const char* table, const char* owner, const char* key);
    void writeHeader();
    void writePlaceTree();
    void writeSubmitter();
    void numberFamilies();
    void writePersons();
    // A person's main name from its row of the persons query, with the main
    // name's citations; another name from its row of the names query; the
    // person's facts that no event took.
    void mainName(const Statement& pers, qint64 id);
    // A name's lines below its NAME line, from its row of either query.
    void nameParts(const Statement& row, const QString& givn, const QString& midn, const QString& surn);
    void otherName(const Statement& name);
    void writeFacts(const std::vector<Fact>& facts, const std::vector<bool>& taken);
    void writeFamilies();
    void writeSources();
    void writeRepositories();
    void writeMediaObjects();
    // The lines kept from imported files, put back by the writer.
    void startHeldLines();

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
    // The fact of `facts` not yet taken that says the same as the event: of
    // the code of the event's type, on the same date and place, its value
    // opening the event's notes.
    const Fact* twinFact(const Event& e, std::vector<Fact>& facts, std::vector<bool>& taken) const;
    QString factValue(const Fact& f, const FactType& t) const;
    void flush();

    db::Connection& c_;
    const ExportOptions& o_;
    const QString file7_;
    GedcomLineWriter w_;
    std::unique_ptr<QSaveFile> file_;
    std::unique_ptr<MediaFolder> media_;
    std::unique_ptr<GedcomHeldPlacer> held_;

    // The DATE text of each DATES row, all in one buffer: (offset << 16 | length) by DATE_ID.
    QByteArray dateTexts_;
    ById<quint64> dates_;
    QByteArrayView dateText(qint64 dateId) const
    {
        const quint64* at = dates_.find(dateId);
        if (!at)
            return {};
        return QByteArrayView(dateTexts_.constData() + (*at >> 16), static_cast<qsizetype>(*at & 0xFFFF));
    }
    QHash<qint64, Place> places_;
    QHash<qint64, EventType> eventTypes_;
    QHash<qint64, FactType> factTypes_;
    QHash<qint64, QString> causes_, agencies_;
    QByteArray uidSeed_; // what makes the records' "_UID" the project's own
    QHash<qint64, Doc> docs_;
    std::vector<qint64> docOrder_;
    ById<std::vector<Citation>> docCit_;
    XrefMap objects_{QLatin1Char('O')};
    QSet<qint64> living_;

    ById<std::vector<Citation>> persCit_, mainNameCit_, nameCit_, evenCit_, factCit_, famCit_;
    template <class T>
    static const T* find(const ById<T>& map, qint64 key)
    {
        return map.find(key);
    }
    ById<std::vector<qint64>> persDocs_, evenDocs_, factDocs_, famDocs_;

    XrefMap persons_{QLatin1Char('I')}, families_{QLatin1Char('F')}, sources_{QLatin1Char('S')},
        repos_{QLatin1Char('R')};
    ById<std::vector<QString>> fams_;  // person -> FAMS pointers, by FAM_ID
    struct FamilyRow {
        qint64 id = 0, p1 = 0, p2 = 0;
        int resn = 0;
        QString notes, created, modified;
        // The family row's own marriage and divorce.
        qint64 startDate = 0, startPlace = 0, divorceDate = 0, divorcePlace = 0;
        bool divorced = false;
    };
    std::vector<FamilyRow> familyRows_;
    // The first family of each (PERS1_ID, PERS2_ID), 0 for none.
    QHash<QPair<qint64, qint64>, qint64> couples_;
    // A family event is tied to its family by the couple's ids, which a
    // family without partners does not have; several families of one lone
    // partner share them, and the first of them holds the events (as the
    // import stores them).
    bool ownsCoupleEvents(const FamilyRow& f) const
    {
        return (f.p1 > 0 || f.p2 > 0) && couples_.value({f.p1, f.p2}) == f.id;
    }
    // An event of a family code or with a second partner belongs to the
    // record of the family of those two, when there is one.
    bool inFamilyRecord(qint64 pers1, qint64 pers2, qint64 type) const
    {
        const auto t = eventTypes_.constFind(type);
        const bool family = t != eventTypes_.constEnd() && t->family;
        return (family || pers2 > 0) && (pers1 > 0 || pers2 > 0) && couples_.contains({pers1, pers2});
    }
};

} // namespace kl::exchange::gedcomout
