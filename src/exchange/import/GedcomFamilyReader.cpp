#include "exchange/import/GedcomFamilyReader.h"

#include "exchange/GedcomTags.h"

#include <QVarLengthArray>

#include "common/strings/UIStrings.h"
#include "platform/text/Format.h"

namespace kl::gedcom {

namespace {

bool isFamEventTag(QStringView tag)
{
    return familyLineTag(tag) != nullptr;
}

} // namespace

bool GedcomFamilyReader::coupleReadBefore(int i)
{
    QString husb, wife;
    children(i, [&](int, const GedcomRow& r) {
        if (r.tag == QLatin1String("HUSB") && husb.isEmpty())
            husb = r.value.trimmed().toString().toUpper();
        else if (r.tag == QLatin1String("WIFE") && wife.isEmpty())
            wife = r.value.trimmed().toString().toUpper();
    });
    if (!isPointer(husb) || !isPointer(wife) || isVoid(husb) || isVoid(wife))
        return false;
    const QString couple = husb + QLatin1Char('/') + wife;
    if (state_.couples.contains(couple))
        return true;
    state_.couples.insert(couple);
    return false;
}

void GedcomFamilyReader::read(int i)
{
    TFAM& rec = record(m_.FamList, i);
    // In a 7.0 file a second record of a couple is a marriage of its own
    // (a remarriage). The project ties a couple's events to the two
    // partners, so they stay with the couple's first family, and the events
    // of this one are kept as the file wrote them, with this family, to be
    // written back at their place.
    const bool eventsKept = m_.gedcom7 && coupleReadBefore(i);
    rec.Events.reserve(countChildren(i, isFamEventTag));
    // A couple of two men or two women, written as two HUSB or two WIFE
    // lines: the first is the family's first partner, the second its
    // second, and both lines stay as the file wrote them, which the export
    // writes in place of its own while they name the family's partners.
    int husbLines = 0, wifeLines = 0;
    children(i, [&](int, const GedcomRow& r) {
        husbLines += r.tag == QLatin1String("HUSB") && !r.value.isEmpty() ? 1 : 0;
        wifeLines += r.tag == QLatin1String("WIFE") && !r.value.isEmpty() ? 1 : 0;
    });
    const bool samePartnerTags = (husbLines == 2 && wifeLines == 0) || (wifeLines == 2 && husbLines == 0);
    int partnersRead = 0;
    int nchi = -1; // the last NCHI line, read once the children are
    int chilCount = 0;
    children(i, [&](int k, const GedcomRow& r) {
        const QStringView t = r.tag;
        if (common(k, r, &rec))
            return;
        if ((t == QLatin1String("HUSB") || t == QLatin1String("WIFE")) && samePartnerTags && !r.value.isEmpty()) {
            const int who = pointer(m_.IndiList, k);
            if (who >= 0)
                (partnersRead++ == 0 ? rec.HusbIndex : rec.WifeIndex) = who;
        } else if (t == QLatin1String("HUSB") || t == QLatin1String("WIFE")) {
            use(k);
            if (!r.value.isEmpty()) {
                const int who = pointer(m_.IndiList, k);
                if (who >= 0)
                    (t == QLatin1String("HUSB") ? rec.HusbIndex : rec.WifeIndex) = who;
            }
        } else if (t == QLatin1String("CHIL")) {
            use(k);
            // The child's tie as the family's own line gives it. The project
            // keeps one tie for both parents: where the father's and the
            // mother's differ, their lines stay the file's own where they
            // stand, and the export writes them back while the tie is still
            // the one they give.
            QStringList words;
            QVarLengthArray<int, 4> lines;
            bool differ = false;
            children(k, [&](int l, const GedcomRow& rr) {
                if (rr.tag != QLatin1String("_FREL") && rr.tag != QLatin1String("_MREL") && rr.tag != QLatin1String("PEDI"))
                    return;
                const QString word = rr.value.trimmed().toString();
                if (!words.isEmpty()) {
                    const QString& first = words.first();
                    const bool natural = isNaturalTieWord(word);
                    differ = differ || natural != isNaturalTieWord(first)
                             || (!natural && word.compare(first, Qt::CaseInsensitive) != 0);
                }
                words << word;
                lines.append(l);
            });
            if (!differ)
                for (const int l : lines)
                    use(l);
            const QString rel = childTieWord(words);
            ++chilCount;
            if (!r.value.isEmpty()) {
                const int who = childOrPlaceholder(k);
                if (who >= 0) {
                    rec.Children.push_back(who);
                    rec.ChildRel.push_back(rel);
                    // The child's own FAMC line may give another tie: then
                    // these lines stay the file's own too.
                    if (!lines.isEmpty()) {
                        TFAM::ChildTieLines ties;
                        ties.Child = rec.Children.size() - 1;
                        ties.ChilCount = chilCount;
                        ties.Kept = differ;
                        for (const int l : lines)
                            ties.Lines << keptText(l);
                        rec.ChildTies.push_back(std::move(ties));
                    }
                }
            }
        } else if (t == QLatin1String("RESN"))
            takeShared(k, rec.Resn);
        else if (t == QLatin1String("NCHI"))
            nchi = k;
        else if (t == QLatin1String("RIN"))
            take(k, rec.Rin);
        else if (t == QLatin1String("NOTE"))
            rec.Notes.push_back(note(k));
        else if (t == QLatin1String("OBJE"))
            rec.Media.push_back(media(k));
        else if (t == QLatin1String("SOUR"))
            rec.Citations.push_back(citation(k));
        else if (t == QLatin1String("DIV") && saysNo(r.value))
            return; // "not divorced" (PAF): no divorce, the line left as the file wrote it
        else if (isFamEventTag(t) || ownEvent(k)) {
            if (!eventsKept)
                rec.Events.push_back(event(k, false));
        }
    });
    // The count of the children listed is what the export writes; a file's
    // count of more (children it does not name), or its count of none, stays
    // its own line.
    if (nchi >= 0 && !rec.Children.empty() && row(nchi).value.trimmed() == QString::number(rec.Children.size()))
        take(nchi, rec.Nchi);
}

bool GedcomFamilyReader::saysNo(QStringView value)
{
    const QStringView v = value.trimmed();
    return v.compare(QLatin1String("N"), Qt::CaseInsensitive) == 0 || v.compare(QLatin1String("NO"), Qt::CaseInsensitive) == 0;
}

// A child the file names but never defines: a person of its own, named
// by the link and marked as made by the import, so that the family
// keeps its child count; listed as well.
int GedcomFamilyReader::childOrPlaceholder(int k)
{
    const GedcomRow& r = row(k);
    QString buffer;
    const QStringView key = upperView(r.value, buffer);
    // A pointer to a record of another kind stays a broken link.
    const bool otherKind = m_.FamList.defines(key) || m_.SourList.defines(key) || m_.NoteList.defines(key)
                           || m_.ObjeList.defines(key) || m_.RepoList.defines(key);
    if (m_.IndiList.defines(key) || !isPointer(r.value) || otherKind || isVoid(key))
        return pointer(m_.IndiList, k);
    m_.IndiList.define(key);
    const int at = m_.IndiList.getOrCreate(key);
    TIndi& p = m_.IndiList.items[static_cast<size_t>(at)];
    p.defined = true;
    p.line = r.line;
    p.Placeholder = true;
    TPersonalName name;
    name.Name = r.value.mid(1, r.value.size() - 2).toString();
    p.Names.push_back(std::move(name));
    TNoteStr made;
    made.Text = text::Format(GetUIString(sImportPlaceholderNote), {r.value.toString()});
    p.Notes.push_back(std::move(made));
    notes_.push_back({r.line, text::Format(GetUIString(sImportPlaceholderChild), {r.line, r.value.toString()})});
    return at;
}

} // namespace kl::gedcom
