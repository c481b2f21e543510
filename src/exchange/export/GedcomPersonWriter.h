#pragma once

#include "exchange/export/GedcomRecordLines.h"
#include "exchange/GedcomHeld.h"

#include <vector>

namespace kl::exchange::gedcomout {

// The individual records of the GEDCOM export: names, events, facts,
// residences, citations and links, a chunk of persons at a time.
class GedcomPersonWriter : public GedcomRecordLines {
public:
    GedcomPersonWriter(db::Connection& c, const GedcomRecordLines& run) : GedcomRecordLines(c, run) {}

    // The records of the persons whose keys lie from `first` to `last`.
    void personChunk(qint64 first, qint64 last);

private:
    // A person's main name from its row of the persons query, with the main
    // name's citations; another name from its row of the names query; the
    // person's facts that no event took.
    void mainName(const Statement& pers, qint64 id);
    // A name's lines below its NAME line, from its row of either query.
    void nameParts(const Statement& row, const QString& givn, const QString& midn, const QString& surn);
    void otherName(const Statement& name);
    void writeFacts(const std::vector<Fact>& facts, const std::vector<bool>& taken);
    // "1 NAME" with the given words and the surname, single blanks only.
    void nameLines(const QString& givn, const QString& midn, const QString& surn, const QString& nsfx = {});
    // "2 GIVN" with every given word; "2 _MIDN" names the middle name apart,
    // so that a given name of several words comes back as it was.
    void givenLines(const QString& givn, const QString& midn);
    // "1 ALIA" for a name the person is also known by that has no more than
    // its words (as ALIA lines bring them): it leaves as it came.
    bool aliasLine(const Statement& name);
    // The fact of `facts` not yet taken that says the same as the event: of
    // the code of the event's type, on the same date and place, its value
    // opening the event's notes.
    const Fact* twinFact(const Event& e, std::vector<Fact>& facts, std::vector<bool>& taken) const;
    QString factValue(const Fact& f, const FactType& t) const;
    // The facts (positions in `facts`, `at` first, in the file's order) that
    // a file wrote alone inside a residence line, `at` the first of them,
    // while each is still there, not yet written, of the type and value the
    // import gave it; empty otherwise. `lines` gets the kept lines.
    // The facts a file wrote inside the residence `e` as its phone, e-mail
    // and web lines, unchanged since: taken, their lines for the event to
    // write (contactsInside_).
    void contactsInEvent(const Event& e, const std::vector<Fact>& facts, std::vector<bool>& taken);
    // A fact that holds nothing but its kind and value.
    bool bareFact(const Fact& f) const;
    std::vector<size_t> contactsInResidence(const std::vector<Fact>& facts, const std::vector<bool>& done, size_t at,
                                            std::vector<gedcom::HeldLine>& lines) const;
    // Whether the child's link written last keeps the father's and the
    // mother's ties as the file wrote them, giving the child's `tie`; kept
    // ties that give another are left out.
    bool keptParentTies(int tie);
    // Those lines, then what the project added to the facts since.
    void factDetails(const Fact& f);
    void writeContactsInResidence(const std::vector<Fact>& facts, const std::vector<size_t>& made,
                                  const std::vector<gedcom::HeldLine>& lines);
    // Writes the kept lines of a name whose fields are still those the
    // import gave it (`fields` in the digest's order): false when there are
    // none or the name was changed since.
    bool keptName(const QHash<qint64, GedcomShared::KeptName>& kept, qint64 key, const QVariantList& fields);
    // An event of a family code or with a second partner belongs to the
    // record of the family of those two, when there is one.
    bool inFamilyRecord(qint64 pers1, qint64 pers2, qint64 type) const
    {
        const auto t = l_->eventTypes.constFind(type);
        const bool family = t != l_->eventTypes.constEnd() && t->family;
        return (family || pers2 > 0) && (pers1 > 0 || pers2 > 0) && l_->couples.contains({pers1, pers2});
    }

    // The kept lines of the main name just written as they came, if any: a
    // typed first name the import also kept as a name row is written once.
    QString mainKeptLines_;
};

} // namespace kl::exchange::gedcomout
