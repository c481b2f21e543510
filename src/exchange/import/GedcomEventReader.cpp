#include "exchange/import/GedcomEventReader.h"

#include "exchange/GedcomHeld.h"
#include "exchange/GedcomTags.h"
#include "exchange/import/ImportValues.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace kl::gedcom {

namespace {

// The name types of the standard and their kin, any case.
bool isNameTypeWord(QStringView word)
{
    const QStringView w = word.trimmed();
    for (const char* known : {"aka", "birth", "immigrant", "maiden", "married", "other", "religious", "user_defined"})
        if (w.compare(QLatin1String(known), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

// A child's tie that says nothing beyond natural.
bool GedcomEventReader::isNaturalTie(QStringView word)
{
    return isNaturalTieWord(word);
}

TEvent GedcomEventReader::event(int j, bool person)
{
    use(j);
    TEvent e;
    e.line = row(j).line;
    e.Tag = row(j).tag == QLatin1String("BIRTH") ? QStringLiteral("BIRT") : sharedWord(row(j).tag);
    e.Value = sharedWord(row(j).value);
    int phon = 0;
    int email = 0;
    int www = 0;
    // Only a person's residence keeps an address and contacts; an age,
    // a fax, a further e-mail or web address have no place and stay
    // unread, as does an address of another event.
    const bool residence = person && e.Tag == QLatin1String("RESI");
    int quay = -1; // the certainty line straight below the event
    // A cause has a place only in a person's event of a standard kind; a
    // family's event has none (its cause stays the file's own line).
    const bool causes = person && !isCustomTag(row(j).tag) && row(j).tag != QLatin1String("EVEN") && row(j).tag != QLatin1String("FACT");
    children(j, [&](int k, const GedcomRow& r) {
        const QStringView t = r.tag;
        // The first TYPE names the event; a further one stays unread
        // and the finish list names it.
        if (t == QLatin1String("TYPE")) {
            // An attribute the project keeps as a fact (IDNO, NATI) has no
            // place for its type's words: they stay the file's own line,
            // written back below it.
            const bool fact = person && row(j).tag != QLatin1String("FACT") && row(j).tag != QLatin1String("RESI")
                              && !attributeFactCode(row(j).tag).isEmpty();
            if (e.Type.isEmpty() && !fact)
                takeShared(k, e.Type);
        } else if (t == QLatin1String("_UID")) {
            use(k);
            e.TwinUid = e.HasUid;
            e.HasUid = true;
        } else if (t == QLatin1String("DATE")) {
            e.DateLine = r.line;
            takeDate(k, e.Date);
            citationsBelow(k, e.Citations);
        } else if (t == QLatin1String("QUAY") && quay < 0) {
            quay = k;
            takeShared(k, e.editMore().Quay);
        } else if (t == QLatin1String("PLAC")) {
            takeShared(k, e.Plac);
            citationsBelow(k, e.Citations);
            // Where a residence's place stands among its address lines.
            if (residence)
                appendHeldLine(e.editMore().AddrHeld, 2, {}, t, {});
            // A place's form has no place in the project (the place tree
            // says it): it stays the file's line below this place.
            bool mapped = false;
            children(k, [&](int l, const GedcomRow& rr) {
                if (rr.tag == QLatin1String("MAP")) {
                    if (mapped || !placeTakesMap(e.Plac, l))
                        return; // the file's own lines below this event's place
                    mapped = true;
                    use(l);
                    children(l, [&](int m, const GedcomRow& r3) {
                        if (r3.tag == QLatin1String("LATI"))
                            takeShared(m, e.Lati);
                        else if (r3.tag == QLatin1String("LONG"))
                            takeShared(m, e.Long);
                    });
                } else if (rr.tag == QLatin1String("NOTE")) {
                    e.editMore().PlacNotes = true;
                    e.Notes.push_back(note(l));
                    citationsBelow(l, e.Citations);
                }
            });
            if (!mapped)
                placeCoordinates(e.Plac, {}, {});
        } else if (residence && t == QLatin1String("ADDR")) {
            TEventMore& more = e.editMore();
            more.HasAddr = true;
            take(k, more.Addr);
            appendHeldLine(more.AddrHeld, 2, {}, t, r.value);
            address(k, more.Adr1, more.Adr2, more.City, more.Stae, more.Post, more.Ctry, &more.Adr3, &more.AddrHeld);
        } else if (QString* part = residence ? addressPart(e, t) : nullptr) {
            // Parts some programs write beside ADDR instead of below it.
            take(k, *part);
            e.editMore().HasAddr = true;
            appendHeldLine(e.editMore().AddrHeld, 2, {}, t, r.value);
        } else if (residence && t == QLatin1String("PHON") && phon < 3) {
            use(k);
            TEventMore& more = e.editMore();
            more.Phon[static_cast<size_t>(phon)] = r.value.toString();
            appendHeldLine(more.ContactsHeld, 2, {}, t, r.value);
            children(k, [&](int l, const GedcomRow& rr) {
                if (rr.tag == QLatin1String("_TYPE") || rr.tag == QLatin1String("TYPE")) {
                    take(l, more.PhonType[static_cast<size_t>(phon)]);
                    appendHeldLine(more.ContactsHeld, 3, {}, rr.tag, rr.value);
                }
            });
            ++phon;
        } else if (residence && ((t == QLatin1String("EMAIL") && email++ == 0) || (t == QLatin1String("WWW") && www++ == 0))) {
            TEventMore& more = e.editMore();
            take(k, t == QLatin1String("EMAIL") ? more.Email[0] : more.Www[0]);
            appendHeldLine(more.ContactsHeld, 2, {}, t, r.value);
        } else if (t == QLatin1String("AGNC"))
            takeShared(k, e.Agnc);
        else if (t == QLatin1String("CAUS") && causes && e.Caus.isEmpty())
            takeShared(k, e.Caus);
        else if (t == QLatin1String("RESN"))
            takeShared(k, e.editMore().Resn);
        else if (person && t == QLatin1String("FAMC") && row(j).tag != QLatin1String("SLGC")) {
            // The family a person was born or adopted into; a sealing to
            // parents names its family for itself, kept as the file wrote it.
            // The event has no place for it (the person's tie to the family
            // says the adoption): its lines, by whom adopted among them,
            // stay the file's own, below the event.
            if (isPointer(r.value))
                e.FamIndex = pointer(m_.FamList, k);
            children(k, [&](int, const GedcomRow& rr) {
                if (rr.tag == QLatin1String("ADOP") && e.more().Adop.isEmpty())
                    e.editMore().Adop = rr.value.toString();
            });
        } else if (t == QLatin1String("NOTE")) {
            e.Notes.push_back(note(k));
            citationsBelow(k, e.Citations);
        } else if (t == QLatin1String("SOUR"))
            e.Citations.push_back(citation(k));
        else if (t == QLatin1String("OBJE"))
            e.Media.push_back(media(k));
    });
    // A certainty with no citation to give it to stays the file's own
    // line.
    if (quay >= 0 && e.Citations.empty()) {
        rows_.unuse(quay);
        e.editMore().Quay.clear();
    }
    return e;
}

TPersonalName GedcomEventReader::name(int j)
{
    use(j);
    TPersonalName n;
    // A person's own: nothing to share.
    n.Name = row(j).value.toString();
    // A NAME value a reader would have to mend (blanks doubled or around it,
    // an unclosed surname) is written anew from its fields instead.
    const QStringView v = row(j).value;
    const bool clean = !v.contains(u"  ") && v.trimmed().size() == v.size() && v.count(QLatin1Char('/')) % 2 == 0;
    if (clean)
        appendHeldLine(n.Lines, row(j).level, {}, u"NAME", v);
    // A part read into a field is kept as the file wrote it, beside the NAME.
    const auto part = [&](int k, QString& field, bool shared = true) {
        if (shared)
            takeShared(k, field);
        else
            take(k, field);
        if (clean)
            appendHeldLine(n.Lines, row(k).level, {}, row(k).tag, row(k).value);
    };
    children(j, [&](int k, const GedcomRow& r) {
        const QStringView t = r.tag;
        if (t == QLatin1String("TYPE")) {
            // A type in words of the writer's own ("Also known as")
            // stays the file's own line: the name keeps no kind.
            if (n.Type.isEmpty() && isNameTypeWord(r.value))
                part(k, n.Type);
            else if (n.Type.isEmpty())
                n.FreeType = true;
        } else if (t == QLatin1String("DISPLAY"))
            part(k, n.editMore().Display, false);
        else if (t == QLatin1String("SURN"))
            part(k, n.Surn);
        else if (t == QLatin1String("GIVN"))
            part(k, n.Givn);
        else if (t == QLatin1String("NPFX"))
            part(k, n.editMore().Npfx);
        else if (t == QLatin1String("NSFX"))
            part(k, n.editMore().Nsfx);
        else if (t == QLatin1String("NICK") && n.more().Nick.isEmpty())
            part(k, n.editMore().Nick, false);
        else if (t == QLatin1String("SPFX"))
            part(k, n.editMore().Spfx);
        else if (t == QLatin1String("MIDDLE") || t == QLatin1String("_MIDN"))
            part(k, n.Middle);
        else if (t == QLatin1String("LAST2") || t == QLatin1String("_MARNM"))
            part(k, n.editMore().Marnm);
        else if (t == QLatin1String("_BIRN") && n.more().Birn.isEmpty())
            part(k, n.editMore().Birn);
        else if ((t == QLatin1String("ALIA") || t == QLatin1String("_RNAME")) && n.more().Alia.isEmpty()) {
            // One alias has a place beside a name; a further one stays
            // the file's own line.
            part(k, n.editMore().Alia, false);
            citationsBelow(k, n.editMore().Citations);
        } else if (t == QLatin1String("NOTE")) {
            TPersonalNameMore& more = n.editMore();
            more.Notes.push_back(note(k));
            citationsBelow(k, more.Citations);
        }
        else if (t == QLatin1String("SOUR") || t == QLatin1String("SOURCE"))
            n.editMore().Citations.push_back(citation(k));
    });
    return n;
}

// The coordinates a place has from its first line in the file: the first
// one makes the place and gives it its own (or none).
const GedcomEventReader::Coordinates& GedcomEventReader::placeCoordinates(QStringView place, const QString& lati, const QString& lon)
{
    const QString key = place.trimmed().toString().toUpper();
    auto it = state_.placeCoordinates.find(key);
    if (it != state_.placeCoordinates.end())
        return *it;
    // A place of the header's place tree (our own files) is made from there.
    if (const auto header = state_.headerPlaces.constFind(key); header != state_.headerPlaces.constEnd()) {
        const THeaderPlace& p = m_.Header.Places[static_cast<size_t>(*header)];
        return *state_.placeCoordinates.insert(key, {ImportValues::gedcomCoordinate(p.Lati), ImportValues::gedcomCoordinate(p.Long_)});
    }
    return *state_.placeCoordinates.insert(key, {ImportValues::gedcomCoordinate(lati), ImportValues::gedcomCoordinate(lon)});
}

// Whether the project's place holds the coordinates of the MAP at row `map`:
// those of the line that made it. Other ones (the place came before without
// them, or with others) stay the file's lines below this event's place, so
// that no other event of the place leaves with them.
bool GedcomEventReader::placeTakesMap(QStringView place, int map)
{
    QString lati, lon;
    children(map, [&](int, const GedcomRow& r) {
        if (r.tag == QLatin1String("LATI") && lati.isEmpty())
            lati = r.value.toString();
        else if (r.tag == QLatin1String("LONG") && lon.isEmpty())
            lon = r.value.toString();
    });
    const Coordinates& held = placeCoordinates(place, lati, lon);
    const Coordinates own{ImportValues::gedcomCoordinate(lati), ImportValues::gedcomCoordinate(lon)};
    // A map of no coordinates (words, no numbers) says nothing a place or a
    // GEDCOM file can hold: read and left out, as ever.
    const auto none = [](const std::optional<double>& v) { return !v || !std::isfinite(*v); };
    if (none(own.first) && none(own.second))
        return true;
    // One of no named place is the file's own.
    if (place.trimmed().isEmpty())
        return false;
    return held == own;
}

QString* GedcomEventReader::addressPart(TEvent& e, QStringView t)
{
    static const QLatin1String parts[] = {QLatin1String("ADR1"), QLatin1String("ADR2"), QLatin1String("ADR3"), QLatin1String("CITY"),
                                          QLatin1String("STAE"), QLatin1String("POST"), QLatin1String("CTRY")};
    if (std::find(std::begin(parts), std::end(parts), t) == std::end(parts))
        return nullptr;
    TEventMore& m = e.editMore();
    return t == parts[0]   ? &m.Adr1
         : t == parts[1] ? &m.Adr2
         : t == parts[2] ? &m.Adr3
         : t == parts[3] ? &m.City
         : t == parts[4] ? &m.Stae
         : t == parts[5] ? &m.Post
                         : &m.Ctry;
}

// A program's own tag with a date or a place below it (or the record key
// our own files give every event): an event of its own kind.
bool GedcomEventReader::ownEvent(int k)
{
    if (!isCustomTag(row(k).tag))
        return false;
    bool dated = false;
    children(k, [&](int, const GedcomRow& r) {
        dated = dated || r.tag == QLatin1String("DATE") || r.tag == QLatin1String("PLAC") || r.tag == QLatin1String("_UID");
    });
    return dated;
}

} // namespace kl::gedcom
