// The family records of the GEDCOM export.
#include "exchange/export/GedcomRun.h"

#include "exchange/GedcomTags.h"

namespace kl::exchange::gedcomout {

void GedcomRun::numberFamilies()
{
    // The family records are written from these rows, so the numbers match.
    Statement s(c_, QStringLiteral("SELECT FAM_ID, PERS1_ID, PERS2_ID, RESN, NOTES, CREATE_DATE, MODIFY_DATE, DATE_START_ID, "
                                   "PLACE_START_ID, IS_RAZVOD, DATE_RAZ_ID, PLACE_RAZ_ID FROM FAM WHERE %1 ORDER BY FAM_ID")
                        .arg(privacy("")));
    while (s.step()) {
        FamilyRow f;
        f.id = s.int64(0);
        f.p1 = idOr(s, 1);
        f.p2 = idOr(s, 2);
        f.resn = intOr(s, 3);
        f.notes = str(s, 4);
        f.created = str(s, 5);
        f.modified = str(s, 6);
        f.startDate = idOr(s, 7);
        f.startPlace = idOr(s, 8);
        f.divorced = intOr(s, 9) != 0;
        f.divorceDate = idOr(s, 10);
        f.divorcePlace = idOr(s, 11);
        if (!couples_.contains({f.p1, f.p2}))
            couples_.insert({f.p1, f.p2}, f.id);
        const QString xref = families_.add(f.id);
        if (f.p1 > 0)
            fams_[f.p1].push_back(xref);
        if (f.p2 > 0 && f.p2 != f.p1)
            fams_[f.p2].push_back(xref);
        familyRows_.push_back(std::move(f));
    }
}

void GedcomRun::writeFamilies()
{
    // Family events by their two participants; a missing partner matches NULL.
    QHash<QPair<qint64, qint64>, std::vector<Event>> famEvents;
    {
        Statement s(c_, QStringLiteral("SELECT PE.PERS_ID, PE.PERS_ID2, PE.PERS_EVEN_ID, PE.EVEN_TYPE_ID, PE.DATE_ID, "
                                       "PE.PLACE_ID, PE.RESN, PE.NOTES FROM PERS_EVEN AS PE INNER JOIN EVEN_TYPE AS ET "
                                       "ON PE.EVEN_TYPE_ID = ET.EVEN_TYPE_ID WHERE (ET.GED_CODE IN (%2) OR PE.PERS_ID2 IS NOT "
                                       "NULL) AND %1 ORDER BY PE.PERS_EVEN_ID")
                            .arg(privacy("PE."), gedcom::familyEventCodesSql()));
        while (s.step()) {
            famEvents[{idOr(s, 0), idOr(s, 1)}].push_back(eventRow(s, 2));
        }
    }
    Stepper children(c_, QStringLiteral("SELECT FAM_ID, PERS_ID FROM CHILD ORDER BY FAM_ID, CHILD_ID"));
    for (const FamilyRow& f : familyRows_) {
        const bool hidden = o_.hideLiving && (living_.contains(f.p1) || living_.contains(f.p2));
        if (!hidden)
            held_->nextRecord("FAM", f.id);
        w_.raw(0, families_.find(f.id), "FAM");
        w_.bytes(1, "_UID", gedcomUid(uidSeed_, 'F', f.id));
        if (!GedcomResn(f.resn).isEmpty())
            w_.line(1, "RESN", GedcomResn(f.resn));
        const QString husb = f.p1 > 0 ? persons_.find(f.p1) : QString();
        const QString wife = f.p2 > 0 && f.p2 != f.p1 ? persons_.find(f.p2) : QString();
        if (!husb.isEmpty())
            w_.raw(1, {}, "HUSB", husb);
        if (!wife.isEmpty())
            w_.raw(1, {}, "WIFE", wife);
        int count = 0;
        children.each(f.id, [&](const Statement& s) {
            ++count;
            const QString child = s.isNull(1) ? QString() : persons_.find(s.int64(1));
            if (!child.isEmpty())
                w_.raw(1, {}, "CHIL", child);
        });
        w_.line(1, "NCHI", QString::number(count));
        if (!hidden) {
            bool married = false, divorced = false;
            auto it = ownsCoupleEvents(f) ? famEvents.constFind({f.p1, f.p2}) : famEvents.constEnd();
            if (it != famEvents.constEnd())
                for (const Event& e : *it) {
                    const QString code = eventTypes_.value(e.type).code;
                    married = married || code == QLatin1String("MARR") || code == QLatin1String("_CIVIL");
                    divorced = divorced || code == QLatin1String("DIV");
                    event(1, e, true);
                }
            // Without such an event the family row's own marriage and
            // divorce stand for them (a family without partners keeps its
            // marriage there alone).
            if (!married && (dateText(f.startDate).size() > 0 || places_.contains(f.startPlace))) {
                w_.line(1, "MARR");
                date(2, f.startDate);
                place(f.startPlace);
            }
            if (!divorced && f.divorced) {
                const bool known = dateText(f.divorceDate).size() > 0 || places_.contains(f.divorcePlace);
                w_.line(1, "DIV", known ? QString() : QStringLiteral("Y"));
                date(2, f.divorceDate);
                place(f.divorcePlace);
            }
        }
        w_.bytes(1, "RIN", QByteArray::number(f.id));
        change(f.created, f.modified);
        if (!hidden) {
            w_.text(1, "NOTE", f.notes);
            citations(1, find(famCit_, f.id));
            media(1, find(famDocs_, f.id));
        }
        if (w_.buffer().size() > (1 << 20))
            flush();
    }
}

} // namespace kl::exchange::gedcomout
