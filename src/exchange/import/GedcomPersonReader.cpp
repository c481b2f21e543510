#include "exchange/import/GedcomPersonReader.h"

#include <QVarLengthArray>

#include "exchange/GedcomTags.h"

#include <algorithm>

namespace kl::gedcom {

namespace {

// The event and attribute lines of a person or a family, as the tag table
// reads them; the look-up runs for every line below a record.
bool isIndiEventTag(QStringView tag)
{
    return personLineTag(tag) != nullptr;
}

} // namespace

void GedcomPersonReader::read(int i)
{
    TIndi& rec = record(m_.IndiList, i);
    rec.Events.reserve(countChildren(i, isIndiEventTag));
    std::vector<TPersonalName> aliases; // after the names, which give the main one first
    std::vector<QString> causes;        // "_DCAUSE": the cause of the person's death
    std::vector<TSourceCitation> causeCitations; // and what cites it
    int famcCount = 0;
    children(i, [&](int k, const GedcomRow& r) {
        const QStringView t = r.tag;
        if (common(k, r, &rec))
            return;
        if (t == QLatin1String("RESN")) {
            takeShared(k, rec.Resn);
            looseCitations(k, rec);
        } else if (t == QLatin1String("SEX")) {
            // The person's sex is the file's first male or female; an
            // unknown one ("U", 7.0's intersex "X", none), or a second SEX
            // line, stays the file's own line: the project holds no more.
            const QStringView v = r.value.trimmed();
            const bool known = v.compare(QLatin1String("M"), Qt::CaseInsensitive) == 0
                               || v.compare(QLatin1String("F"), Qt::CaseInsensitive) == 0;
            if (known && rec.Sex.isEmpty()) {
                takeShared(k, rec.Sex);
                looseCitations(k, rec);
            }
        }
        else if (t == QLatin1String("REFN")) {
            // The person's reference number becomes a fact of its own;
            // its TYPE, which a fact has no place for, stays unread.
            use(k);
            TEvent e;
            e.line = r.line;
            e.Tag = QStringLiteral("REFN");
            e.Value = r.value.toString();
            rec.Events.push_back(std::move(e));
        } else if (t == QLatin1String("RIN")) {
            take(k, rec.Rin);
            looseCitations(k, rec);
        } else if (t == QLatin1String("ALIA") && !isPointer(r.value) && !r.value.trimmed().isEmpty()) {
            // Another name the person is known by (a pointer to
            // another person's record has no place and stays unread).
            use(k);
            TPersonalName alias;
            alias.Name = r.value.trimmed().toString();
            alias.Type = QStringLiteral("aka");
            alias.Alias = true;
            aliases.push_back(std::move(alias));
        }
        else if (t == QLatin1String("NOTE")) {
            rec.Notes.push_back(note(k));
            citationsBelow(k, rec.Citations);
        } else if (t == QLatin1String("OBJE"))
            rec.Media.push_back(media(k));
        else if (t == QLatin1String("SOUR") || t == QLatin1String("SOURCES"))
            rec.Citations.push_back(citation(k));
        else if (t == QLatin1String("NAME"))
            rec.Names.push_back(name(k));
        else if (t == QLatin1String("FAMC")) {
            use(k);
            TChildFamilyLink link;
            link.FamIndex = pointer(m_.FamList, k);
            link.FamcCount = ++famcCount;
            // The father's and the mother's tie as other programs write it
            // beside PEDI. The project keeps one tie for both parents: where
            // they differ, their lines (and the PEDI) stay the file's own
            // where they stand, and the export writes them back while the
            // tie is the one they give.
            QString firstTie;
            QVarLengthArray<int, 2> tieLines;
            int pedi = -1;
            bool differ = false;
            children(k, [&](int l, const GedcomRow& rr) {
                if (rr.tag == QLatin1String("PEDI")) {
                    takeShared(l, link.Pedi);
                    pedi = l;
                }
                else if (rr.tag == QLatin1String("NOTE"))
                    noteValue(l, link.NoteIndex, link.NoteText);
                else if (rr.tag == QLatin1String("_FREL") || rr.tag == QLatin1String("_MREL")) {
                    const QStringView word = rr.value.trimmed();
                    if (tieLines.isEmpty())
                        firstTie = word.toString();
                    else
                        differ = differ || isNaturalTie(word) != isNaturalTie(firstTie)
                                 || (!isNaturalTie(word) && word.compare(firstTie, Qt::CaseInsensitive) != 0);
                    tieLines.append(l);
                    if (word.compare(QLatin1String("adopted"), Qt::CaseInsensitive) == 0)
                        link.Adopted = true;
                    else if (link.Rel.isEmpty() && !isNaturalTie(word))
                        link.Rel = word.toString();
                }
            });
            if (!differ)
                for (const int l : tieLines)
                    use(l);
            else if (pedi >= 0)
                rows_.unuse(pedi); // written back with them
            // The family's own line for the child may give another tie:
            // then these lines stay the file's own too.
            if (pedi >= 0 || !tieLines.isEmpty()) {
                link.TiesKept = differ;
                children(k, [&](int l, const GedcomRow& rr) {
                    if (l == pedi || tieLines.contains(l))
                        link.TieLines << keptText(l);
                });
            }
            if (link.FamIndex >= 0)
                rec.ChildLinks.push_back(link);
        } else if (t == QLatin1String("FAMS")) {
            // A person's own families come from the FAM records; what
            // stands below the link (a note, another program's lines) is
            // kept at its place.
            use(k);
            looseCitations(k, rec);
        } else if (isIndiEventTag(t) || ownEvent(k))
            rec.Events.push_back(event(k, true));
        else if (t == QLatin1String("_DCAUSE")) {
            use(k);
            if (!r.value.trimmed().isEmpty())
                causes.push_back(r.value.trimmed().toString());
            citationsBelow(k, causeCitations);
        }
    });
    keepDeathCauses(rec, causes, causeCitations, row(i).line);
    for (TPersonalName& alias : aliases)
        rec.Names.push_back(std::move(alias));
    markAdoptions(rec);
}

// The citations below a line whose own value has a place but whose
// citations have none there.
void GedcomPersonReader::looseCitations(int j, TIndi& rec)
{
    children(j, [&](int k, const GedcomRow& r) {
        if (r.tag == QLatin1String("SOUR"))
            rec.LooseCitations.push_back(citation(k));
    });
}

// The cause of death another program writes apart ("1 _DCAUSE"): the
// cause of the person's first death, made when the file has none.
void GedcomPersonReader::keepDeathCauses(TIndi& rec, const std::vector<QString>& causes, std::vector<TSourceCitation>& citations,
                                          int line)
{
    if (causes.empty() && citations.empty())
        return;
    auto death = std::find_if(rec.Events.begin(), rec.Events.end(),
                              [](const TEvent& e) { return e.Tag == QLatin1String("DEAT"); });
    if (death == rec.Events.end()) {
        TEvent e;
        e.line = line;
        e.Tag = QStringLiteral("DEAT");
        death = rec.Events.insert(rec.Events.end(), std::move(e));
    }
    // A cause the file gave by that line alone leaves by it again while
    // no one changes it; a cited one stays with its citations, the death's.
    if (death->Caus.isEmpty() && causes.size() == 1 && citations.empty())
        death->editMore().Dcause = causes.front();
    for (const QString& cause : causes)
        if (!death->Caus.contains(cause))
            death->Caus = death->Caus.isEmpty() ? cause : death->Caus + QStringLiteral("; ") + cause;
    for (TSourceCitation& c : citations)
        death->Citations.push_back(std::move(c));
}

// An adoption event naming the family the person was adopted into
// ("2 FAMC @F1@", "3 ADOP BOTH") makes the person's link to it adopted,
// whatever its PEDI says.
void GedcomPersonReader::markAdoptions(TIndi& rec)
{
    for (const TEvent& e : rec.Events) {
        if (e.FamIndex < 0 || e.Tag.compare(QLatin1String("ADOP"), Qt::CaseInsensitive) != 0)
            continue;
        const QString by = e.more().Adop.trimmed().toUpper();
        if (!by.isEmpty() && by != QLatin1String("HUSB") && by != QLatin1String("WIFE") && by != QLatin1String("BOTH"))
            continue;
        auto link = std::find_if(rec.ChildLinks.begin(), rec.ChildLinks.end(),
                                 [&](const TChildFamilyLink& l) { return l.FamIndex == e.FamIndex; });
        if (link == rec.ChildLinks.end()) {
            TChildFamilyLink added;
            added.FamIndex = e.FamIndex;
            link = rec.ChildLinks.insert(rec.ChildLinks.end(), added);
        }
        link->Adopted = true;
    }
}

} // namespace kl::gedcom
