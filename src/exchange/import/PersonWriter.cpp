// The persons the import writes: the person row, its names and citations,
// and each event or attribute line where the tag table keeps it.
#include "exchange/import/PersonWriter.h"

#include "exchange/import/CitationWriter.h"
#include "exchange/import/ImportValues.h"
#include "exchange/import/MediaCopier.h"
#include "exchange/import/RecordKeys.h"

#include "exchange/export/GedcomValues.h"
#include "exchange/GedcomHeld.h"
#include "exchange/GedcomTags.h"

#include "common/dates/DateArithmetic.h"
#include "common/places/PlaceData.h"
#include "common/strings/UIStrings.h"
#include "database/persons/DisplayNames.h"
#include "database/places/FindOrCreatePlace.h"
#include "database/schema/GedcomEvents.h"
#include "database/schema/GedcomNames.h"
#include "database/schema/ProjectUpgrade.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/text/Format.h"

#include <QRegularExpression>

#include <algorithm>

namespace kl::gedcom {

namespace {

// A description with the cause of the event after it, on a line of its own.
QString withCause(const QString& notes, const QString& cause)
{
    const QString c = cause.trimmed();
    if (c.isEmpty() || notes.contains(c))
        return notes;
    return notes.isEmpty() ? c : notes + QLatin1Char('\n') + c;
}

// "1 DEAT Y" and nothing else.
bool isDeathFlag(const TEvent& e)
{
    return e.Value == QLatin1String("Y") && e.Date.isEmpty() && e.Plac.isEmpty() && e.Notes.empty() && e.Citations.empty()
           && e.Media.empty();
}

// A residence line that gives one web or e-mail address and nothing the
// residence itself holds: no residence comes of it, only the address's fact.
// A residence line that holds nothing but phones, e-mail and web addresses:
// the project keeps only their facts. Several facts made of one line share
// no citation, document or restriction.
bool contactsAloneInResidence(const TEvent& e)
{
    const TEventMore& m = e.more();
    if (m.ContactsHeld.isEmpty() || e.HasUid || !e.Value.isEmpty() || !e.Date.isEmpty() || !e.Plac.isEmpty() || !e.Notes.empty()
        || !e.Caus.isEmpty() || !e.Agnc.isEmpty() || m.HasAddr || !m.Fax.isEmpty())
        return false;
    for (const QString* part : {&m.Addr, &m.Adr1, &m.Adr2, &m.Adr3, &m.City, &m.Stae, &m.Post, &m.Ctry})
        if (!part->isEmpty())
            return false;
    const auto given = [](const QString& v) { return v.isEmpty() ? 0 : 1; };
    const int made = given(m.Email[0]) + given(m.Www[0]) + given(m.Phon[0]) + given(m.Phon[1]) + given(m.Phon[2]);
    return made == 1 || (made > 1 && e.Citations.empty() && e.Media.empty() && m.Resn.isEmpty());
}

} // namespace

PersonWriter::PersonWriter(ImportRunState& run, const RecordKeys& keys, ImportLookups& lookups, CitationWriter& citations,
                           MediaCopier& media, RecordBatches& batches)
    : ImportPart(run), keys_(keys), lookups_(lookups), citations_(citations), media_(media), batches_(batches),
      typeByCode_(lookups.typeByCode()), factByCode_(lookups.factByCode()), factByName_(lookups.factByName()),
      fieldByTypeCode_(lookups.fieldByTypeCode()), persColumns_(lookups.persColumns())
{
}

std::shared_ptr<void> PersonWriter::takeLookups()
{
    struct Events {
        QHash<qint64, qint64> births, adoptions;
    };
    auto out = std::make_shared<Events>();
    out->births.swap(birthEvent_);
    out->adoptions.swap(adoptionEvent_);
    return out;
}

void PersonWriter::writeIndividuals()
{
    // The main names' citations are marked in a column that a project of
    // this version made by an earlier build may lack.
    addLaterColumns(db());
    // A person written keeps only what the families ask of it, rather than
    // all of it to the end of the run.
    if (!o_.takePersons) {
        std::vector<TIndi>& all = m_.IndiList.items;
        batches_.writeBatched(
            QStringLiteral("INDI"), m_.IndiList.size(), [&all](int i) -> RecordBase& { return all[static_cast<size_t>(i)]; },
            [this, &all](int i) { writeIndividual(all[static_cast<size_t>(i)]); },
            [&all](int i) { all[static_cast<size_t>(i)].keepOnlyWhatFamiliesAsk(); });
        return;
    }
    // One batch at a time as the parse gives them, batches cut where they
    // are cut above; the persons go back whole (the parse frees their parts
    // on its own thread, where they were made).
    std::vector<TIndi> batch;
    for (int start = 0;; start += kBatch) {
        batch.clear();
        o_.takePersons(start, kBatch, batch);
        if (batch.empty())
            return;
        batches_.writeBatched(
            QStringLiteral("INDI"), static_cast<int>(batch.size()),
            [&batch](int i) -> RecordBase& { return batch[static_cast<size_t>(i)]; },
            [this, &batch](int i) { writeIndividual(batch[static_cast<size_t>(i)]); });
        o_.returnPersons(start, batch);
    }
}

void PersonWriter::writeIndividual(TIndi& indi)
{
    QString notes = keys_.joinedNotes(indi.Notes);
    NameParts main;
    if (!indi.Names.empty()) {
        main = mainNameParts(indi);
        // The main name lives in the person row, which has no note of the
        // name's own: the name's note is the person's.
        const TPersonalName& first = indi.Names.front();
        const QString nameNote = keys_.joinedNotes(first.more().Notes);
        if (first.Type.isEmpty() && !nameNote.isEmpty() && !notes.contains(nameNote))
            notes = notes.isEmpty() ? nameNote : notes + QLatin1Char('\n') + nameNote;
    }
    const QString sexText = indi.Sex.trimmed().toUpper();
    const QString sex = sexText == QLatin1String("M") || sexText == QLatin1String("F") ? sexText : QStringLiteral("N");
    const QVariant resn = ImportValues::RestrictionToResn(indi.Resn);
    const bool isPrivate = indi.Resn.trimmed().toUpper() == QLatin1String("PRIVACY");
    // Births and deaths first: the first record of each kind is the
    // person's birth or death, the others stay further events.
    LifeDates life;
    lifeEvents_.clear();
    for (const TEvent& e : indi.Events) {
        const QString tag = e.Tag.toUpper();
        const bool birth = tag == QLatin1String("BIRT");
        if (!birth && tag != QLatin1String("DEAT"))
            continue;
        TDateStruct parsed;
        const QVariant date = lookups_.dateId(e.Date, &parsed, e.DateLine);
        const QVariant place = lookups_.placeId(e.Plac, e.Lati, e.Long);
        lifeEvents_.push_back({&e, date, place});
        life.any = true;
        if (birth ? life.hasBirth : life.dead)
            continue;
        if (birth) {
            life.hasBirth = true;
            life.birthDate = date;
            life.birthPlace = place;
            life.birth = parsed;
        } else {
            life.dead = true;
            life.deathDate = date;
            life.deathPlace = place;
            life.death = parsed;
        }
    }
    const qint64 persId = newKey(Key::Pers);
    insertLater(QStringLiteral("INSERT INTO PERS (PERS_ID, DISPLAY_NAME, SURN, GIVN, MIDN, MAR_SURN, NPFX, NICK, SPFX, NSFX, SEX, "
                               "RESN, IS_PRIVATE, CREATE_DATE, MODIFY_DATE, NOTES, IS_LIFE, BIRTH_DATE_ID, BIRTH_PLACE_ID, "
                               "DEAD_DATE_ID, DEAD_PLACE_ID, LIFE_TIME, ALIA) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, now(), "
                               "?, ?, ?, ?, ?, ?, ?, ?, ?)"),
               {persId,
                displayName(sex, main, indi.Names.empty() ? QString() : indi.Names.front().more().Display),
                main.surname, main.given, main.middle, main.second, main.prefix, main.nick, main.surnamePrefix,
                main.suffix, sex, resn, isPrivate ? 1 : 0, changeDate(indi), notes, life.dead ? 0 : 1, life.birthDate,
                life.birthPlace, life.deathDate, life.deathPlace, lifeTime(life),
                // The main name's alias ("2 ALIA", "2 _RNAME").
                indi.Names.empty() || indi.Names.front().more().Alia.trimmed().isEmpty()
                    ? QVariant()
                    : QVariant(indi.Names.front().more().Alia.trimmed())});
    if (!indi.Names.empty())
        keepNameAsWritten(indi.Names.front(), persId, {},
                          {main.surname, main.given, main.middle, main.second, main.prefix, main.nick, main.surnamePrefix,
                           main.suffix, indi.Names.front().more().Alia.trimmed()});
    if (o_.afterRecordRow)
        o_.afterRecordRow(QStringLiteral("INDI"), indi.Xref);

    for (size_t i = 0; i < indi.Names.size(); ++i) {
        const TPersonalName& n = indi.Names[i];
        const TPersonalNameMore& more = n.more();
        // The main name lives in the person row; it gets a name row only
        // for its type. Its note and citations are the person's own (above
        // and below), never a reason for a second name.
        if (i == 0 && n.Type.isEmpty())
            continue;
        const NameParts p = i == 0 ? main : PersonalNames::ConvertPersonalName(n, producer_, indi.Sex);
        const QVariant kind = n.FreeType ? QVariant() : QVariant(p.kind);
        const qint64 nameId = insert(QStringLiteral("INSERT INTO PERS_NAME (PERS_ID, TYPE_ID, FULL_NAME, SURN, GIVN, MIDN, NPFX, "
                                                    "NSFX, NICK, SPFX, ALIA, NOTES) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                                     {persId, kind, n.Alias ? QVariant() : QVariant(p.display), p.surname, p.given, p.middle, p.prefix, p.suffix, p.nick,
                                      p.surnamePrefix, more.Alia, keys_.joinedNotes(more.Notes)});
        keepNameAsWritten(n, persId, nameId,
                          {kind, p.surname, p.given, p.middle, p.prefix, p.suffix, p.nick, p.surnamePrefix, more.Alia});
        if (i > 0)
            for (const TSourceCitation& cit : more.Citations)
                citations_.nameCitationRow(nameId, cit);
    }

    media_.writePersonMedia(indi, persId);

    writePersonCitations(indi, persId);

    writePersonLines(indi, persId, sex);
    indi.DbId = persId;
}

PersonWriter::NameParts PersonWriter::mainNameParts(const TIndi& indi)
{
    NameParts main = PersonalNames::ConvertPersonalName(indi.Names.front(), producer_, indi.Sex);
    // A later name the file calls the birth or maiden name gives the
    // surname at birth the main name does not give.
    for (size_t i = 1; i < indi.Names.size() && main.second.isEmpty(); ++i) {
        const TPersonalName& n = indi.Names[i];
        if (n.Alias)
            continue;
        const NameParts p = PersonalNames::ConvertPersonalName(n, producer_, indi.Sex);
        if ((p.kind == 2 || p.kind == 4) && !p.surname.isEmpty() && p.surname.toUpper() != main.surname.toUpper())
            main.second = p.surname;
    }
    return main;
}

void PersonWriter::keepNameAsWritten(const TPersonalName& n, qint64 persId, const QVariant& nameId, const QVariantList& fields)
{
    if (n.Lines.isEmpty())
        return;
    insertLater(QStringLiteral("INSERT INTO GEDCOM_NAMES (PERS_ID, PERS_NAME_ID, FIELDS, LINES) VALUES (?, ?, ?, ?)"),
                {persId, nameId, nameFieldsDigest(fields), n.Lines});
}

bool PersonWriter::withFacts(const TEvent& e, bool own) const
{
    const QString tag = e.Tag.toUpper();
    if (own && e.HasUid && e.Value.isEmpty() && typeByCode_.contains(tag))
        return false;
    // An occupation is a fact, also one whose agency makes an event beside
    // it: the facts keep the order the file gave them.
    if (tag == QLatin1String("DSCR") || tag == QLatin1String("FACT") || tag == QLatin1String("OCCU"))
        return true;
    if (tag == QLatin1String("RESI") || tag == QLatin1String("DEAT"))
        return false;
    return !attributeFactCode(tag).isEmpty();
}

void PersonWriter::writePersonLines(TIndi& indi, qint64 persId, const QString& sex)
{
    // Each event or attribute line goes where the tag table keeps its tag;
    // a few are taken apart first. The events first, then the lines that
    // are facts alone: the project keeps no order between a person's events
    // and facts, and an export writes the facts after the events, so a
    // file read again makes its rows (the dates' among them) in the same
    // order as the first time.
    const bool own = producer_ == QLatin1String("KINLOOM");
    for (const bool facts : {false, true})
        for (const TEvent& e : indi.Events)
            if (withFacts(e, own) == facts)
                writePersonLine(indi, persId, sex, e, own);
}

void PersonWriter::writePersonLine(TIndi& indi, qint64 persId, const QString& sex, const TEvent& e, bool own)
{
    {
        const QString tag = e.Tag.toUpper();
        if (own && tag == QLatin1String("DEAT") && !e.HasUid && isDeathFlag(e)) {
            // Our own files say "1 DEAT Y" of a person known to be dead
            // without a death event: the person row says so already.
        } else if (own && e.HasUid && e.Value.isEmpty() && typeByCode_.contains(tag)) {
            // Our own files write an event record with its "_UID" and no
            // value, a fact of the same tag with its value.
            const QString contacts = tag == QLatin1String("RESI") ? writeResidenceContacts(e, persId, true) : QString();
            writeEvent(indi, persId, sex, e, nullptr, {}, false, contacts);
        } else if (tag == QLatin1String("DSCR")) {
            // Our own plain description fact stands whole; another file's
            // text keeps what no known part takes as the description.
            Description d;
            if (own && !e.Value.startsWith(QLatin1Char('<')))
                d.description = e.Value;
            else
                d = PersonalNames::ParseDescription(e.Value);
            const std::pair<const char*, QString> facts[] = {{"HEIGHT", d.height}, {"WEIGHT", d.weight},
                                                            {"HAIR", d.hair},     {"EYES", d.eyes},
                                                            {"BLOODGRP", d.bloodGroup}, {"DSCR", d.description}};
            for (const auto& [code, value] : facts)
                if (!value.isEmpty())
                    writeFact(QString::fromLatin1(code), value, persId, e);
        } else if (tag == QLatin1String("RESI") && contactsAloneInResidence(e)) {
            writeContactsAsWritten(e, persId, false);
        } else if (tag == QLatin1String("RESI")) {
            const bool address = !e.more().Addr.isEmpty() || !e.more().Adr1.isEmpty() || !e.more().Adr2.isEmpty() || !e.more().City.isEmpty()
                                 || !e.more().Stae.isEmpty() || !e.more().Post.isEmpty() || !e.more().Ctry.isEmpty();
            // Our own residence facts name their place in ADDR and have no
            // text of their own; a residence line with its own words is an
            // event, also in our own files (an imported one leaves as it came).
            const bool said = !e.Value.isEmpty() && e.Value != QLatin1String("Y");
            // A residence of another program: an event where the person
            // lived, its place built from the address parts; a text of
            // its own (7.0 allows one) is all some say of it.
            const bool event = !(own && !said) && (!e.Plac.isEmpty() || address || !e.Date.isEmpty() || !e.Notes.empty() || said);
            const QString contacts = writeResidenceContacts(e, persId, event);
            if (own && !said) {
                if (!e.Plac.isEmpty() || address)
                    writeResidenceFact(e, persId);
            } else if (event) {
                writeResidence(indi, persId, sex, e, contacts);
            }
        } else if (tag == QLatin1String("FACT")) {
            const auto it = factByName_.constFind(e.Type.trimmed().toUpper());
            const auto byCode = factByCode_.constFind(e.Type.trimmed().toUpper());
            if (it != factByName_.constEnd())
                writeFactRow(it.value(), {}, e.Value, persId, e, e.Value);
            else if (byCode != factByCode_.constEnd())
                writeFactRow(byCode.value(), {}, e.Value, persId, e, e.Value);
            else
                writeFact(e.Type.trimmed(), e.Value, persId, e);
        } else if (tag == QLatin1String("OCCU")) {
            // One occupation: the fact, with the line's notes, cause,
            // citations and media. Only an agency, which a fact has no field
            // for, makes an event beside it that holds it alone (our own
            // files write the two as one line with the keys of both).
            writeFact(e.Tag, e.Value, persId, e);
            if (!e.Agnc.isEmpty()) {
                TEvent agency = e;
                agency.Caus.clear(); // the fact's description has it
                writeEvent(indi, persId, sex, agency, nullptr, {}, true);
            }
        } else if (const QString code = attributeFactCode(tag); !code.isEmpty()) {
            // An attribute the tag table keeps as a fact: the standard ones,
            // the web and mail addresses, other programs' own.
            writeFact(code, e.Value, persId, e);
        } else {
            writeEvent(indi, persId, sex, e);
        }
    }
}

void PersonWriter::writePersonCitations(const TIndi& indi, qint64 persId)
{
    // The main name lives in the person row and has no citation table of
    // its own: its citations, every one, are the person's, marked as the
    // name's so that they are written back under it.
    // Only the loose citations ask what was cited: most persons have none,
    // and then no set is made.
    const bool loose = !indi.LooseCitations.empty();
    QSet<std::pair<int, QString>> cited;
    auto write = [&](const TSourceCitation& cit, bool ofName = false) {
        if (loose)
            cited.insert({cit.SourIndex, cit.Page.trimmed()});
        citations_.citationRow(QStringLiteral("PERS_SOUR"), QStringLiteral("EVENT_TYPE_ID"), persId, cit, CitationWriter::citationText(cit),
                    keys_.resolveNote(cit.NoteText, cit.NoteIndex), ofName);
    };
    if (!indi.Names.empty())
        for (const TSourceCitation& cit : indi.Names.front().more().Citations)
            write(cit, true);
    for (const TSourceCitation& cit : indi.Citations)
        write(cit);
    // The citations of lines that keep nothing else (its sex...) repeat the
    // person's sources as a rule: each source and page once.
    for (const TSourceCitation& cit : indi.LooseCitations)
        if (!cited.contains({cit.SourIndex, cit.Page.trimmed()}))
            write(cit);
}

void PersonWriter::writeResidence(TIndi& indi, qint64 persId, const QString& sex, const TEvent& e, const QString& contacts)
{
    // The street (and what else the lines before the city say) is the
    // address text of the event; the city, state and country its place.
    QStringList street;
    const QStringList lines = e.more().Addr.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const bool parts = !e.more().City.isEmpty() || !e.more().Stae.isEmpty() || !e.more().Ctry.isEmpty();
    if (!e.more().Adr1.isEmpty() || !e.more().Adr2.isEmpty() || !e.more().Adr3.isEmpty()) {
        for (const QString* p : {&e.more().Adr1, &e.more().Adr2, &e.more().Adr3})
            if (!p->trimmed().isEmpty())
                street << p->trimmed();
    } else if (!lines.isEmpty()) {
        // With the parts given, the further ADDR lines only repeat them.
        street << (parts ? lines.mid(0, 1) : lines);
    }
    QVariant place;
    if (!e.Plac.isEmpty())
        place = lookups_.placeId(e.Plac, e.Lati, e.Long);
    else if (parts)
        place = lookups_.addressPlaceId(e);
    writeEvent(indi, persId, sex, e, &place, street.join(QStringLiteral(", ")).simplified(), false, contacts);
}

void PersonWriter::writeEvent(TIndi& indi, qint64 persId, const QString& sex, const TEvent& e, const QVariant* placeOverride,
                              const QString& address, bool bare, const QString& contacts)
{
    const QString tag = e.Tag.toUpper();
    const int type = lookups_.eventTypeId(e.Tag, e.Type);
    QVariant date;
    QVariant place;
    const auto made = std::find_if(lifeEvents_.cbegin(), lifeEvents_.cend(), [&e](const EventPlaceDate& d) { return d.event == &e; });
    if (made != lifeEvents_.cend()) {
        date = made->date;
        place = made->place;
    } else {
        date = lookups_.dateId(e.Date, nullptr, e.DateLine);
        place = placeOverride ? *placeOverride : lookups_.placeId(e.Plac, e.Lati, e.Long);
    }
    // A residence that says something of its own and gives a street keeps
    // both, each on its line.
    QString notes = !e.Value.isEmpty() && e.Value != QLatin1String("Y") ? e.Value : QString();
    if (!address.isEmpty() && !notes.contains(address))
        notes = notes.isEmpty() ? address : notes + QLatin1Char('\n') + address;
    for (const TNoteStr& n : bare ? std::vector<TNoteStr>() : e.Notes) {
        const QString t = keys_.resolveNote(n.Text, n.NoteIndex);
        if (!t.isEmpty())
            notes += QLatin1Char(' ') + t;
    }
    // A cause the event's type has no field for describes the event.
    const bool causeInNotes = !e.Caus.isEmpty() && !fieldByTypeCode_.contains(ImportLookups::fieldKey(type, "CAUS"));
    if (causeInNotes)
        notes = withCause(notes, e.Caus);
    const qint64 evenId = newKey(Key::PersEven);
    insertLater(QStringLiteral("INSERT INTO PERS_EVEN (PERS_EVEN_ID, EVEN_TYPE_ID, PERS_ID, DATE_ID, PLACE_ID, NOTES, RESN, "
                               "CREATE_DATE) VALUES (?, ?, ?, ?, ?, ?, ?, now())"),
                {evenId, type, persId, date, place, notes.trimmed(), ImportValues::RestrictionToResn(e.more().Resn)});
    // The notes hold only the event's own words: they can leave as written.
    // A residence whose place and notes its address lines gave leaves with
    // those lines while they still say the same.
    const bool fromAddress = tag == QLatin1String("RESI") && e.more().HasAddr;
    if (!causeInNotes && fromAddress && !bare)
        keepResidenceAsWritten(keys_, e, evenId, type, notes.trimmed(), place, contacts);
    else if (!causeInNotes && address.isEmpty() && !bare)
        keepEventAsWritten(keys_, e, evenId, type, notes.trimmed(), contacts);
    std::optional<int> role = sex == QLatin1String("F") ? lookups_.roleOf(type, 2) : std::nullopt;
    if (!role)
        role = lookups_.roleOf(type, 1);
    if (role)
        insertLater(QStringLiteral("INSERT INTO PERS_EVEN_MEM (PERS_EVEN_ID, EVEN_TYPE_MEM_ID, PERS_ID) VALUES (?, ?, ?)"),
                        {evenId, *role, persId});
    if (tag == QLatin1String("BIRT") && !birthEvent_.contains(persId)) {
        birthEvent_.insert(persId, evenId);
        undo_.push_back([this, persId] { birthEvent_.remove(persId); });
    } else if (tag == QLatin1String("ADOP") && !adoptionEvent_.contains(persId)) {
        adoptionEvent_.insert(persId, evenId);
        undo_.push_back([this, persId] { adoptionEvent_.remove(persId); });
    }
    // The cause and the agency go into the fields of the event's type that
    // carry those codes (the cause of death, the employer of an occupation...).
    auto value = [&](const char* code, const QString& text) {
        if (text.isEmpty())
            return;
        const auto field = fieldByTypeCode_.constFind(ImportLookups::fieldKey(type, code));
        if (field != fieldByTypeCode_.constEnd())
            insertLater(QStringLiteral("INSERT INTO PERS_EVEN_VALUE (PERS_EVEN_ID, EVEN_TYPE_FIELD_ID, VALUE_TEXT) VALUES (?, ?, ?)"),
                 {evenId, field.value(), text});
    };
    value("CAUS", e.Caus);
    value("AGNC", e.Agnc);
    if (bare)
        return;
    for (const TMultimediaLink& link : e.Media) {
        const qint64 docId = media_.mediaLink(link, false, false, e.line, nullptr);
        if (docId > 0)
            exec(QStringLiteral("INSERT INTO PERS_EVEN_DOC (PERS_EVEN_ID, DOC_ID) VALUES (?, ?)"), {evenId, docId});
    }
    citations_.eventCitationRows(QStringLiteral("PERS_EVEN_SOUR"), evenId, e);
    Q_UNUSED(indi);
}

QVariant PersonWriter::lifeTime(const LifeDates& life)
{
    if (!life.dead || life.birthDate.isNull() || life.deathDate.isNull())
        return {};
    // Parts as 16-bit numbers: a month above 12 or a day above 31 (a missing
    // part too) counts as 0.
    auto part = [](int v, int max) {
        const auto u = static_cast<quint16>(v);
        return u > max ? quint16(0) : u;
    };
    quint16 kind = 0;
    const int span = lifeSpan(life.birth.Y1, part(life.birth.M1, 12), part(life.birth.D1, 31), life.death.Y1,
                              part(life.death.M1, 12), part(life.death.D1, 31), kind);
    QString text = QString::number(span);
    if (kind == 2)
        text = (span > 9 ? QStringLiteral("0.") : QStringLiteral("0.0")) + QString::number(span);
    else if (kind == 3)
        text = (span > 9 ? QStringLiteral("0.00") : QStringLiteral("0.000")) + QString::number(span);
    return text.toDouble();
}

qint64 PersonWriter::writeFact(const QString& code, const QString& value, qint64 persId, const TEvent& e)
{
    const FactType type = lookups_.factType(code);
    if (type.id < 0) {
        notes_.push_back({e.line, {}, code, 1});
        return 0;
    }
    return writeFactRow(type, {}, value, persId, e, value);
}

QString PersonWriter::writeResidenceContacts(const TEvent& e, qint64 persId, bool event)
{
    const TEventMore& m = e.more();
    if (m.ContactsHeld.isEmpty())
        return {};
    // Phones, e-mail and web addresses inside a residence event are facts of
    // their own, which leave inside it again while neither changed; the
    // event holds the date, place, notes and citations.
    if (event && e.Caus.isEmpty() && !m.PlacNotes)
        return writeContactsAsWritten(e, persId, true) ? m.ContactsHeld : QString();
    for (int i = 0; i < 3; ++i) {
        const auto at = static_cast<size_t>(i);
        if (!m.Phon[at].isEmpty())
            writeFact(phoneFactCode(m.PhonType[at], i), m.Phon[at], persId, e);
    }
    if (!m.Email[0].isEmpty())
        writeFact(QStringLiteral("EMAIL"), m.Email[0], persId, e);
    if (!m.Www[0].isEmpty())
        writeFact(QStringLiteral("WWW"), m.Www[0], persId, e);
    return {};
}

bool PersonWriter::writeContactsAsWritten(const TEvent& e, qint64 persId, bool bare)
{
    // The facts in the file's order, so that the first the line made is
    // the one the export meets first.
    const TEventMore& m = e.more();
    TEvent plain;
    plain.line = e.line;
    const TEvent& source = bare ? plain : e;
    QVariantList fields;
    QList<qint64> facts;
    bool whole = true;
    int phone = 0;
    for (const HeldLine& l : splitHeldLines(m.ContactsHeld)) {
        if (l.level != 2)
            continue;
        const bool isPhone = l.tag == QLatin1String("PHON");
        const QString code = isPhone ? phoneFactCode(m.PhonType[static_cast<size_t>(phone)], phone) : l.tag;
        const QString& value = isPhone ? m.Phon[static_cast<size_t>(phone++)] : l.tag == QLatin1String("EMAIL") ? m.Email[0] : m.Www[0];
        const qint64 factId = value.isEmpty() ? 0 : writeFact(code, value, persId, source);
        whole = whole && factId > 0;
        if (factId > 0) {
            facts.append(factId);
            fields << QString::number(lookups_.factType(code).id) << value;
        }
    }
    if (!whole || facts.isEmpty())
        return false;
    // The project keeps each as a fact of its own, which the export writes
    // on its own line or among the person's residence facts; this file
    // wrote them inside a residence line that says nothing else, and gets
    // them back so while they are unchanged.
    QString lines;
    appendHeldLine(lines, 1, {}, u"RESI", {});
    lines += QLatin1Char('\n') + m.ContactsHeld;
    keepFactAsWritten(facts.first(), gedcomFactFields(fields, facts.mid(1)), lines);
    return true;
}

QVariant PersonWriter::storedFactValue(FactValueKind kind, const QString& value, int line)
{
    const QString trimmed = value.trimmed();
    bool ok = false;
    switch (kind) {
    case FactValueKind::Text:
        return value.size() >= 256 ? value.left(254) : value;
    case FactValueKind::Integer: {
        // A count the file words otherwise ("several") is at least one.
        const qint64 v = trimmed.toLongLong(&ok);
        return trimmed.isEmpty() ? 0 : (ok ? v : 1);
    }
    case FactValueKind::Number: {
        const double v = trimmed.toDouble(&ok);
        return ok ? v : 0.0;
    }
    case FactValueKind::Place:
        return lookups_.placeId(value, {}, {});
    case FactValueKind::Date:
        return lookups_.dateId(value, nullptr, line);
    case FactValueKind::Bool:
        // As the person editor keeps a yes/no fact: 1 or 0.
        if (trimmed.isEmpty())
            return {};
        for (const char* yes : {"TRUE", "Y", "YES", "1"})
            if (trimmed.compare(QLatin1String(yes), Qt::CaseInsensitive) == 0)
                return 1;
        return 0;
    case FactValueKind::Memo:
        break;
    }
    return value;
}

qint64 PersonWriter::writeFactRow(const FactType& type, const QString& columnOverride, const QVariant& rawValue, qint64 persId,
                                  const TEvent& e, const QString& showValue)
{
    const QString value = rawValue.toString();
    QString column;
    QVariant stored;
    const FactColumn& kept = factColumn(type.type);
    if (!columnOverride.isEmpty()) {
        column = columnOverride;
        stored = rawValue;
    } else {
        column = QString::fromLatin1(kept.column);
        stored = storedFactValue(kept.kind, value, e.line);
    }
    const QVariant date = lookups_.dateId(e.Date, nullptr, e.DateLine);
    const QVariant place = columnOverride.isEmpty() ? lookups_.placeId(e.Plac, e.Lati, e.Long) : QVariant();
    const qint64 factId = insert(QStringLiteral("INSERT INTO PERS_FACT (FACT_TYPE_ID, PERS_ID, %1, DATE_ID, PLACE_ID, NOTES, "
                                                "RESN) VALUES (?, ?, ?, ?, ?, ?, ?)")
                                     .arg(column),
                                 {type.id, persId, stored, date, place, withCause(keys_.joinedNotes(e.Notes), e.Caus),
                                  ImportValues::RestrictionToResn(e.more().Resn)});
    // A person column only by the pattern the program makes them with.
    static const QRegularExpression kColumn(QStringLiteral("^COL_[0-9]+$"));
    if (type.showInTable && kColumn.match(type.column).hasMatch() && persColumns_.contains(type.column.toUpper())) {
        QVariant shown = stored;
        if (kept.kind == FactValueKind::Text && type.size > 0 && showValue.size() > type.size)
            shown = showValue.left(type.size - 1);
        else if (kept.kind == FactValueKind::Bool && stored.isValid())
            shown = stored.toInt() == 1 ? QStringLiteral("True") : QStringLiteral("False"); // as the person editor shows it
        writePending(); // the person's row may still wait
        exec(QStringLiteral("UPDATE PERS SET %1 = ? WHERE PERS_ID = ?").arg(type.column), {shown, persId});
    }
    for (const TMultimediaLink& link : e.Media) {
        const qint64 docId = media_.mediaLink(link, false, false, e.line, nullptr);
        if (docId > 0)
            exec(QStringLiteral("INSERT INTO PERS_FACT_DOC (PERS_FACT_ID, DOC_ID) VALUES (?, ?)"), {factId, docId});
    }
    citations_.eventCitationRows(QStringLiteral("PERS_FACT_SOUR"), factId, e);
    return factId;
}

void PersonWriter::writeResidenceFact(const TEvent& e, qint64 persId)
{
    const FactType type = lookups_.factType(QStringLiteral("RESI"));
    if (type.id < 0) {
        notes_.push_back({e.line, {}, QStringLiteral("RESI"), 1});
        return;
    }
    QVariant place;
    if (!e.Plac.isEmpty()) {
        place = lookups_.placeId(e.Plac, e.Lati, e.Long);
    } else {
        QStringList parts;
        for (const QString* p : {&e.more().Ctry, &e.more().Post, &e.more().Stae, &e.more().City, &e.more().Addr, &e.more().Adr1, &e.more().Adr2})
            if (!p->isEmpty())
                parts << *p;
        place = lookups_.placeId(parts.join(QStringLiteral(", ")), {}, {});
    }
    writeFactRow(type, QStringLiteral("VALUE_NUMBER"), place, persId, e, place.toString());
}

QString PersonWriter::displayName(const QString& sex, const NameParts& p, const QString& fileText)
{
    if (!fileText.isEmpty())
        return fileText;
    std::optional<DisplayNameTemplate>& t = nameTemplates_[sex == QLatin1String("M") ? 0 : sex == QLatin1String("F") ? 1 : 2];
    if (!t)
        t = loadNameTemplate(db(), sex);
    // The parts by their codes, as personNameParts() names them; the alias
    // is not one of them.
    const std::pair<QLatin1String, const QString*> parts[] = {
        {QLatin1String("SURN"), &p.surname}, {QLatin1String("GIVN"), &p.given},
        {QLatin1String("MIDN"), &p.middle},  {QLatin1String("MAR_SURN"), &p.second},
        {QLatin1String("NPFX"), &p.prefix},  {QLatin1String("NICK"), &p.nick},
        {QLatin1String("SPFX"), &p.surnamePrefix}, {QLatin1String("NSFX"), &p.suffix}};
    return BuildDisplayName(
        t->items,
        [&parts](const QString& code) {
            for (const auto& [name, value] : parts)
                if (code == name)
                    return *value;
            return QString();
        },
        t->mode);
}

} // namespace kl::gedcom
