// The family records of the GEDCOM export.
#include "exchange/export/GedcomFamilyWriter.h"

#include "exchange/GedcomTags.h"
#include "exchange/export/GedcomValues.h"

namespace kl::exchange::gedcomout {

// A couple of two men or two women the file wrote as two HUSB or two WIFE
// lines keeps them, and they leave as written while they still name the
// family's two partners (7.0 has one of each: there the family's own).
bool GedcomFamilyWriter::keptPartnerLines(const FamilyRow& f) const
{
    if (o_.gedcom7 || f.p1 <= 0 || f.p2 <= 0 || f.p1 == f.p2)
        return false;
    const auto named = [this](qint64 id) {
        const QString pointer = gedcom::heldPointer(QStringLiteral("INDI"), id);
        return held_->recordHolds(u"HUSB", pointer) || held_->recordHolds(u"WIFE", pointer);
    };
    return named(f.p1) && named(f.p2);
}

void GedcomFamilyWriter::familyChunk(size_t from, size_t to)
{
    if (from >= to)
        return;
    Stepper children(c_, QStringLiteral("SELECT FAM_ID, PERS_ID, TYPE_ID FROM CHILD WHERE FAM_ID BETWEEN %1 AND %2 "
                                        "ORDER BY FAM_ID, CHILD_ID")
                                 .arg(l_->familyRows[from].id)
                                 .arg(l_->familyRows[to - 1].id));
    for (size_t at = from; at < to; ++at) {
        const FamilyRow& f = l_->familyRows[at];
        const bool hidden = o_.hideLiving && (l_->living.contains(f.p1) || l_->living.contains(f.p2));
        if (!hidden)
            held_->nextRecord("FAM", f.id);
        w_.raw(0, l_->families.find(f.id), "FAM");
        // With both partners in the project, a kept partner line that does
        // not name them both (a partner changed since) is not written.
        const bool partnersKept = !hidden && keptPartnerLines(f);
        if (!hidden && !partnersKept && f.p1 > 0 && f.p2 > 0)
            held_->dropBelowLast({QLatin1StringView("HUSB"), QLatin1StringView("WIFE")});
        w_.setNoteHolder("FAM", f.id);
        // The id the file gave the family leaves in place of one of ours.
        if (hidden || !held_->recordHolds(u"_UID"))
            w_.bytes(1, "_UID", gedcomUid(l_->uidSeed, 'F', f.id));
        if (!GedcomResn(f.resn).isEmpty())
            w_.line(1, "RESN", GedcomResn(f.resn));
        const QString husb = f.p1 > 0 ? l_->persons.find(f.p1) : QString();
        const QString wife = f.p2 > 0 && f.p2 != f.p1 ? l_->persons.find(f.p2) : QString();
        // Else the file's own two HUSB or two WIFE lines name the partners.
        if (!partnersKept) {
            if (!husb.isEmpty())
                w_.raw(1, {}, "HUSB", husb);
            if (!wife.isEmpty())
                w_.raw(1, {}, "WIFE", wife);
        }
        int count = 0;
        children.each(f.id, [&](const Statement& s) {
            ++count;
            const QString child = s.isNull(1) ? QString() : l_->persons.find(s.int64(1));
            if (child.isEmpty())
                return;
            w_.raw(1, {}, "CHIL", child);
            // The father's and the mother's ties as the file wrote them,
            // while the child's one tie is still the one they give (or,
            // where the child's own line gave another, that one).
            const std::initializer_list<QLatin1StringView> kTies = {
                QLatin1StringView("_FREL"), QLatin1StringView("_MREL"), QLatin1StringView("PEDI")};
            int keptWith = 0;
            if (const std::vector<gedcom::HeldLine> ties = held_->heldBelowLast(kTies, &keptWith); !ties.empty()) {
                QStringList words;
                for (const gedcom::HeldLine& l : ties)
                    words << l.value;
                const int given = keptWith != 0 ? keptWith : ChildTypeOfPedigree(gedcom::childTieWord(words));
                if (given != (s.isNull(2) ? 1 : s.int64(2)))
                    held_->dropBelowLast(kTies);
            }
        });
        // A file's own count (of children it did not name) goes back
        // instead; a family without children has no count to give.
        if (count > 0 && (hidden || !held_->recordHolds(u"NCHI")))
            w_.line(1, "NCHI", QString::number(count));
        if (!hidden) {
            bool married = false, divorced = false;
            auto it = ownsCoupleEvents(f) ? l_->famEvents.constFind({f.p1, f.p2}) : l_->famEvents.constEnd();
            if (it != l_->famEvents.constEnd())
                for (const Event& e : *it) {
                    const QString code = l_->eventTypes.value(e.type).code;
                    married = married || code == QLatin1String("MARR") || code == QLatin1String("_CIVIL");
                    divorced = divorced || code == QLatin1String("DIV");
                    event(1, e, true);
                }
            // Without such an event the family row's own marriage and
            // divorce stand for them (a family without partners keeps its
            // marriage there alone).
            if (!married && (dateText(f.startDate).size() > 0 || l_->places.contains(f.startPlace))) {
                w_.line(1, "MARR");
                date(2, f.startDate);
                place(f.startPlace);
            }
            if (!divorced && f.divorced) {
                const bool known = dateText(f.divorceDate).size() > 0 || l_->places.contains(f.divorcePlace);
                w_.line(1, "DIV", known ? QString() : QStringLiteral("Y"));
                date(2, f.divorceDate);
                place(f.divorcePlace);
            }
        }
        w_.bytes(1, "RIN", QByteArray::number(f.id));
        change(f.created, f.modified);
        if (!hidden) {
            w_.text(1, "NOTE", f.notes);
            citations(1, find(l_->famCit, f.id));
            media(1, find(l_->famDocs, f.id));
        }
    }
}

} // namespace kl::exchange::gedcomout
