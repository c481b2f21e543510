// The individual records of the GEDCOM export: names, events, facts,
// residences, citations and links.
#include "exchange/export/GedcomPersonWriter.h"

#include "database/schema/GedcomEvents.h"
#include "database/schema/GedcomNames.h"
#include "exchange/GedcomHeld.h"
#include "exchange/GedcomTags.h"

#include <QFileInfo>

#include <algorithm>
#include <utility>

namespace kl::exchange::gedcomout {

namespace {

bool isResidenceCode(const QString& code)
{
    const QString u = code.toUpper();
    return u == QLatin1String("RESI") || u.startsWith(QLatin1String("PHON")) || u.startsWith(QLatin1String("FAX"))
        || u.startsWith(QLatin1String("EMAIL")) || u.startsWith(QLatin1String("WWW"));
}

QString givenWords(const QString& givn, const QString& midn)
{
    const QString g = givn.trimmed(), m = midn.trimmed();
    return g.isEmpty() ? m : m.isEmpty() ? g : g + QLatin1Char(' ') + m;
}

} // namespace

void GedcomPersonWriter::nameLines(const QString& givn, const QString& midn, const QString& surn, const QString& nsfx)
{
    // The suffix after the surname, as readers that skip NSFX still show it.
    const QString given = givenWords(givn, midn);
    const QString suffix = nsfx.simplified();
    w_.line(1, "NAME", (given.isEmpty() ? QString() : given + QLatin1Char(' ')) + QLatin1Char('/') + surn + QLatin1Char('/')
                           + (suffix.isEmpty() ? QString() : QLatin1Char(' ') + suffix));
}

void GedcomPersonWriter::givenLines(const QString& givn, const QString& midn)
{
    const QString given = givenWords(givn, midn);
    if (!given.isEmpty())
        w_.line(2, "GIVN", given);
    if (!midn.trimmed().isEmpty())
        w_.line(2, "_MIDN", midn.trimmed());
}

bool GedcomPersonWriter::aliasLine(const Statement& n)
{
    // Columns of the names query: 2 TYPE_ID, 3 GIVN, 4 MIDN, 5 SURN, 6 NPFX,
    // 7 NICK, 8 SPFX, 9 NSFX, 10 ALIA, 11 NOTES, 12 FULL_NAME (the form a
    // file wrote on its NAME line: such a name leaves as a NAME again); and
    // its citations.
    if (n.isNull(2) || n.int64(2) != 1 || !str(n, 5).trimmed().isEmpty())
        return false;
    for (int i : {6, 7, 8, 9, 10, 11, 12})
        if (!str(n, i).trimmed().isEmpty())
            return false;
    if (find(l_->nameCit, n.int64(1)))
        return false;
    const QString words = givenWords(str(n, 3), str(n, 4));
    if (words.isEmpty())
        return false;
    w_.line(1, "ALIA", words);
    return true;
}

const Fact* GedcomPersonWriter::twinFact(const Event& e, std::vector<Fact>& facts, std::vector<bool>& taken) const
{
    // Only an occupation is kept as both (its fact for the persons' table,
    // its event for the agency and the cause).
    const auto type = l_->eventTypes.constFind(e.type);
    if (type == l_->eventTypes.constEnd() || type->code != QLatin1String("OCCU"))
        return nullptr;
    for (size_t i = 0; i < facts.size(); ++i) {
        const Fact& f = facts[i];
        const QString value = f.valueText.trimmed();
        if (taken[i] || value.isEmpty() || l_->factTypes.value(f.type).code.compare(type->code, Qt::CaseInsensitive) != 0)
            continue;
        if (dateText(f.dateId) != dateText(e.dateId) || f.placeId != e.placeId)
            continue;
        const QString notes = e.notes.trimmed();
        if (notes != value && !notes.startsWith(value + QLatin1Char(' ')))
            continue;
        taken[i] = true;
        return &f;
    }
    return nullptr;
}

QString GedcomPersonWriter::factValue(const Fact& f, const FactType& t) const
{
    // Read from where the import stores it, by the same table.
    switch (gedcom::factColumn(t.columnType).kind) {
    case gedcom::FactValueKind::Text:
        return f.valueText;
    case gedcom::FactValueKind::Integer:
    case gedcom::FactValueKind::Number:
        return f.number.isValid() ? QString::number(f.number.toDouble(), 'f', QLocale::FloatingPointShortest) : QString();
    case gedcom::FactValueKind::Memo:
        return f.memo;
    case gedcom::FactValueKind::Bool:
        return f.number.isValid() && f.number.toDouble() == 1 ? QStringLiteral("true") : QStringLiteral("false");
    case gedcom::FactValueKind::Place:
        return f.number.isValid() ? l_->places.value(f.number.toLongLong()).name : QString();
    case gedcom::FactValueKind::Date:
        // The date as a DATE line writes it, so that it reads back as one.
        return f.number.isValid() ? QString::fromUtf8(dateText(f.number.toLongLong()).toByteArray()) : QString();
    }
    return {};
}

void GedcomPersonWriter::nameParts(const Statement& row, const QString& givn, const QString& midn, const QString& surn)
{
    // The persons query and the names query both give 6 NPFX, 7 NICK,
    // 8 SPFX, 9 NSFX and 10 ALIA.
    if (!str(row, 6).isEmpty())
        w_.line(2, "NPFX", str(row, 6));
    givenLines(givn, midn);
    if (!str(row, 7).isEmpty())
        w_.line(2, "NICK", str(row, 7));
    if (!str(row, 8).isEmpty())
        w_.line(2, "SPFX", str(row, 8));
    if (!surn.isEmpty())
        w_.line(2, "SURN", surn);
    if (!str(row, 9).isEmpty())
        w_.line(2, "NSFX", str(row, 9));
    if (!str(row, 10).isEmpty())
        w_.line(2, "_RNAME", str(row, 10));
}

bool GedcomPersonWriter::keptName(const QHash<qint64, GedcomShared::KeptName>& kept, qint64 key, const QVariantList& fields)
{
    const auto it = kept.constFind(key);
    if (it == kept.constEnd() || it->fields != nameFieldsDigest(fields))
        return false;
    const std::vector<gedcom::HeldLine> lines = gedcom::splitHeldLines(it->lines);
    if (lines.empty() || lines.front().tag != QLatin1String("NAME"))
        return false;
    // Levels counted from the NAME line, which stands below the record.
    const int shift = 1 - lines.front().level;
    for (const gedcom::HeldLine& l : lines)
        if (l.level + shift >= 1)
            w_.line(l.level + shift, l.tag.toLatin1().constData(), l.value);
    return true;
}

void GedcomPersonWriter::mainName(const Statement& pers, qint64 id)
{
    // Columns of the persons query: 2 GIVN, 3 MIDN, 4 SURN, 5 MAR_SURN,
    // 6 NPFX, 7 NICK, 8 SPFX, 9 NSFX, 10 ALIA.
    mainKeptLines_.clear();
    if (keptName(l_->keptMain, id, {str(pers, 4), str(pers, 2), str(pers, 3), str(pers, 5), str(pers, 6), str(pers, 7),
                                 str(pers, 8), str(pers, 9), str(pers, 10)})) {
        mainKeptLines_ = l_->keptMain.value(id).lines;
        citations(2, find(l_->mainNameCit, id));
        return;
    }
    const QString givn = str(pers, 2), midn = str(pers, 3), surn = str(pers, 4), marSurn = str(pers, 5);
    // A person without any name has no NAME line to give, unless a
    // citation of the name stands below it.
    bool named = false;
    for (int i = 2; i <= 10; ++i)
        named = named || !str(pers, i).trimmed().isEmpty();
    if (!named && !find(l_->mainNameCit, id))
        return;
    const bool married = !surn.isEmpty() && !marSurn.isEmpty() && surn != marSurn;
    const QString main = married ? marSurn : surn;
    nameLines(givn, midn, main, str(pers, 9));
    nameParts(pers, givn, midn, main);
    if (married)
        w_.line(2, "_MARNM", surn);
    citations(2, find(l_->mainNameCit, id));
}

void GedcomPersonWriter::otherName(const Statement& n)
{
    const QString g = str(n, 3), m = str(n, 4), s = str(n, 5);
    // Only the person's first name row can be its main name again.
    const QString mainLines = std::exchange(mainKeptLines_, QString());
    if (aliasLine(n))
        return;
    const qint64 nameId = n.int64(1);
    const QVariantList fields = {str(n, 2), s, g, m, str(n, 6), str(n, 9), str(n, 7), str(n, 8), str(n, 10)};
    const auto kept = l_->keptOther.constFind(nameId);
    if (!mainLines.isEmpty() && kept != l_->keptOther.constEnd() && kept->lines == mainLines
        && kept->fields == nameFieldsDigest(fields)) {
        // The main name itself, typed: what it has beyond the main name.
        w_.text(2, "NOTE", str(n, 11));
        citations(2, find(l_->nameCit, nameId));
        return;
    }
    if (!keptName(l_->keptOther, nameId, fields)) {
        nameLines(g, m, s, str(n, 9));
        if (!n.isNull(2))
            w_.line(2, "TYPE", GedcomNameType(static_cast<int>(n.int64(2))));
        nameParts(n, g, m, s);
    }
    w_.text(2, "NOTE", str(n, 11));
    citations(2, find(l_->nameCit, nameId));
}

void GedcomPersonWriter::writeFacts(const std::vector<Fact>& facts, const std::vector<bool>& taken)
{
    std::vector<Fact> residence;
    std::vector<bool> done = taken;
    std::vector<gedcom::HeldLine> kept;
    for (size_t i = 0; i < facts.size(); ++i) {
        if (done[i])
            continue;
        const Fact& f = facts[i];
        // Phones and addresses a file wrote inside a residence line go back
        // there unchanged; an id would make our own files read a residence.
        if (const std::vector<size_t> made = contactsInResidence(facts, done, i, kept); !made.empty()) {
            writeContactsInResidence(facts, made, kept);
            for (const size_t k : made)
                done[k] = true;
            continue;
        }
        const FactType t = l_->factTypes.value(f.type);
        // A person's web and e-mail addresses are facts of their own:
        // under RESI readers would make a residence of them.
        const QString upper = t.code.toUpper();
        const bool webOrMail = upper.startsWith(QLatin1String("WWW")) || upper.startsWith(QLatin1String("EMAIL"));
        if (isResidenceCode(t.code) && !webOrMail) {
            residence.push_back(f);
            continue;
        }
        if (webOrMail && f.valueText.trimmed().isEmpty())
            continue;
        const QString value = factValue(f, t);
        // A reference number is a line of its own kind, which has no
        // record id below it.
        const bool refn = t.code.compare(QLatin1String("REFN"), Qt::CaseInsensitive) == 0;
        if (refn) {
            w_.line(1, "REFN", value);
        } else if (const char* tag = gedcom::factTagFor(t.code); *tag) {
            // Height, weight and the like: each its own line, plain text.
            w_.line(1, tag, f.valueText);
        } else if (isGedcomIndividualTag(t.code)) {
            w_.line(1, t.code.toLatin1().constData(), value);
        } else {
            w_.line(1, "FACT", value);
            w_.line(2, "TYPE", t.name.isEmpty() ? t.code : t.name);
        }
        // A fact without a value has no record id either: our own files
        // mark an event record of a fact's tag by its id and no value.
        if (!refn && !value.isEmpty())
            w_.bytes(2, "_UID", gedcomUid(l_->uidSeed, 'A', f.id));
        factDetails(f);
    }
    if (!residence.empty()) {
        w_.line(1, "RESI");
        for (const Fact& f : residence) {
            const QString code = l_->factTypes.value(f.type).code.toUpper();
            if (code == QLatin1String("RESI")) {
                const QString name = f.number.isValid() ? l_->places.value(f.number.toLongLong()).name : QString();
                if (!name.isEmpty())
                    w_.line(2, "ADDR", name);
            } else if (code.startsWith(QLatin1String("PHON"))) {
                if (f.valueText.trimmed().isEmpty())
                    continue;
                w_.line(2, "PHON", f.valueText);
                if (const QString kind = gedcom::phoneKindWord(code); !kind.isEmpty())
                    w_.line(3, "_TYPE", kind);
            } else if (!f.valueText.trimmed().isEmpty()) {
                const char* tag = code.startsWith(QLatin1String("FAX"))     ? "FAX"
                                : code.startsWith(QLatin1String("EMAIL")) ? "EMAIL"
                                                                          : "WWW";
                w_.line(2, tag, f.valueText);
            }
        }
        for (const Fact& f : residence) {
            citations(2, find(l_->factCit, f.id));
            media(2, find(l_->factDocs, f.id));
        }
    }
}

std::vector<size_t> GedcomPersonWriter::contactsInResidence(const std::vector<Fact>& facts, const std::vector<bool>& done, size_t at,
                                                             std::vector<gedcom::HeldLine>& lines) const
{
    const auto it = l_->keptFacts.constFind(facts[at].id);
    if (it == l_->keptFacts.constEnd())
        return {};
    const std::optional<GedcomFactFields> fields = readGedcomFactFields(it->fields);
    if (!fields)
        return {};
    std::vector<size_t> made{at};
    for (const qint64 other : fields->others) {
        const auto found = std::find_if(facts.begin(), facts.end(), [other](const Fact& f) { return f.id == other; });
        const auto k = static_cast<size_t>(found - facts.begin());
        if (found == facts.end() || done[k] || std::find(made.begin(), made.end(), k) != made.end())
            return {};
        made.push_back(k);
    }
    // Only the lines the import keeps, each naming its fact's own kind and
    // value in the order of the facts: a damaged row writes nothing of its own.
    lines = gedcom::splitHeldLines(it->lines);
    if (lines.empty() || lines[0].level != 1 || lines[0].tag != QLatin1String("RESI") || !lines[0].value.isEmpty())
        return {};
    QVariantList digest;
    size_t next = 0;
    bool phone = false;
    for (size_t n = 1; n < lines.size(); ++n) {
        const gedcom::HeldLine& l = lines[n];
        if (l.level == 3 && phone && (l.tag == QLatin1String("_TYPE") || l.tag == QLatin1String("TYPE")))
            continue;
        if (l.level != 2 || next >= made.size())
            return {};
        const Fact& f = facts[made[next++]];
        const QString code = l_->factTypes.value(f.type).code.toUpper();
        phone = l.tag == QLatin1String("PHON");
        if (!(phone || l.tag == QLatin1String("EMAIL") || l.tag == QLatin1String("WWW")) || !code.startsWith(l.tag)
            || l.value != f.valueText)
            return {};
        // The line gave them no date, place or note: one given since makes
        // them facts of their own, which a residence line would not read
        // back as theirs.
        if (f.dateId > 0 || f.placeId > 0 || !f.notes.isEmpty())
            return {};
        digest << QString::number(f.type) << f.valueText;
    }
    if (next != made.size() || nameFieldsDigest(digest) != fields->digest)
        return {};
    return made;
}

void GedcomPersonWriter::contactsInEvent(const Event& e, const std::vector<Fact>& facts, std::vector<bool>& taken)
{
    if (l_->keptFacts.isEmpty() || !l_->keptEvents.contains(e.id))
        return;
    const KeptEvent kept = keptEvent(e);
    if (!kept.kept || kept.contacts.empty())
        return;
    std::vector<gedcom::HeldLine> lines;
    for (size_t i = 0; i < facts.size(); ++i) {
        if (taken[i] || !l_->keptFacts.contains(facts[i].id))
            continue;
        const std::vector<size_t> made = contactsInResidence(facts, taken, i, lines);
        // The same lines as the residence's, each fact still nothing but its
        // kind and value: the residence's date, place and sources are its own.
        const bool same = !made.empty() && lines.size() == kept.contacts.size() + 1
                          && std::equal(kept.contacts.begin(), kept.contacts.end(), lines.begin() + 1,
                                        [](const gedcom::HeldLine& a, const gedcom::HeldLine& b) {
                                            return a.level == b.level && a.tag == b.tag && a.value == b.value;
                                        });
        if (!same || !std::all_of(made.begin(), made.end(), [&](size_t k) { return bareFact(facts[k]); }))
            continue;
        for (const size_t k : made)
            taken[k] = true;
        contactsInside_ = kept.contacts;
        return;
    }
}

bool GedcomPersonWriter::bareFact(const Fact& f) const
{
    return f.dateId <= 0 && f.placeId <= 0 && f.resn == 0 && f.notes.isEmpty() && f.memo.isEmpty() && !find(l_->factCit, f.id)
           && !find(l_->factDocs, f.id);
}

// What a fact's line holds below its value: date, place, restriction, note,
// citations and documents.
void GedcomPersonWriter::factDetails(const Fact& f)
{
    date(2, f.dateId);
    place(f.placeId);
    if (!GedcomResn(f.resn).isEmpty())
        w_.line(2, "RESN", GedcomResn(f.resn));
    w_.text(2, "NOTE", f.notes);
    citations(2, find(l_->factCit, f.id));
    media(2, find(l_->factDocs, f.id));
}

void GedcomPersonWriter::writeContactsInResidence(const std::vector<Fact>& facts, const std::vector<size_t>& made,
                                                  const std::vector<gedcom::HeldLine>& lines)
{
    // The tags were checked: each one of these.
    static const char* const kTags[] = {"RESI", "PHON", "EMAIL", "WWW", "_TYPE", "TYPE"};
    for (const gedcom::HeldLine& l : lines)
        for (const char* tag : kTags)
            if (l.tag == QLatin1String(tag)) {
                w_.line(l.level, tag, l.value);
                break;
            }
    for (const size_t k : made)
        factDetails(facts[k]);
}

bool GedcomPersonWriter::keptParentTies(int tie)
{
    const std::initializer_list<QLatin1StringView> tags = {QLatin1StringView("_FREL"), QLatin1StringView("_MREL"),
                                                           QLatin1StringView("PEDI")};
    int keptWith = 0;
    const std::vector<gedcom::HeldLine> kept = held_->heldBelowLast(tags, &keptWith);
    if (kept.empty())
        return false;
    // Kept beside the tie the family's line gave: while it is still that one.
    if (keptWith != 0) {
        if (keptWith == tie)
            return true;
        held_->dropBelowLast(tags);
        return false;
    }
    // As the import reads them: an adoption by either parent, else the
    // PEDI's tie, else the first parent's tie that is not natural.
    QStringList words;
    bool adopted = false;
    int pedigree = 1;
    for (const gedcom::HeldLine& l : kept) {
        if (l.tag == QLatin1String("PEDI")) {
            pedigree = ChildTypeOfPedigree(l.value);
            continue;
        }
        words << l.value;
        adopted = adopted || l.value.trimmed().compare(QLatin1String("adopted"), Qt::CaseInsensitive) == 0;
    }
    const int given = adopted ? 2 : pedigree != 1 ? pedigree : ChildTypeOfPedigree(gedcom::childTieWord(words));
    if (given == tie)
        return true;
    held_->dropBelowLast(tags);
    return false;
}

void GedcomPersonWriter::personChunk(qint64 first, qint64 last)
{
    const QString range = QStringLiteral("PERS_ID BETWEEN %1 AND %2").arg(first).arg(last);
    Stepper names(c_, QStringLiteral("SELECT PERS_ID, PERS_NAME_ID, TYPE_ID, GIVN, MIDN, SURN, NPFX, NICK, SPFX, NSFX, ALIA, "
                                     "NOTES, FULL_NAME FROM PERS_NAME WHERE %1 ORDER BY PERS_ID, PERS_NAME_ID")
                              .arg(range));
    Stepper events(c_, QStringLiteral("SELECT PERS_ID, PERS_EVEN_ID, EVEN_TYPE_ID, DATE_ID, PLACE_ID, RESN, NOTES, PERS_ID2 "
                                      "FROM PERS_EVEN WHERE %1 AND %2 ORDER BY PERS_ID, PERS_EVEN_ID")
                               .arg(privacy(""), range));
    Stepper facts(c_, QStringLiteral("SELECT PERS_ID, PERS_FACT_ID, FACT_TYPE_ID, DATE_ID, PLACE_ID, RESN, VALUE_TEXT, "
                                     "VALUE_NUMBER, VALUE_MEMO, NOTES FROM PERS_FACT WHERE %1 AND %2 "
                                     "ORDER BY PERS_ID, PERS_FACT_ID")
                              .arg(privacy(""), range));
    // Natural parents first, then adoptive and other kinds.
    Stepper children(c_, QStringLiteral("SELECT PERS_ID, FAM_ID, TYPE_ID, NOTES FROM CHILD WHERE %1 "
                                        "ORDER BY PERS_ID, CASE WHEN TYPE_ID = 1 THEN 0 ELSE 1 END, CHILD_ID")
                                 .arg(range));
    Statement pers(c_, QStringLiteral("SELECT PERS_ID, SEX, GIVN, MIDN, SURN, MAR_SURN, NPFX, NICK, SPFX, NSFX, ALIA, "
                                      "IS_LIFE, RESN, CREATE_DATE, MODIFY_DATE, NOTES, %2 FROM PERS WHERE %1 AND %3 "
                                      "ORDER BY PERS_ID")
                           .arg(privacy(""), o_.includeMedia ? QStringLiteral("IMAGE_FOTO") : QStringLiteral("NULL"), range));
    while (pers.step()) {
        const qint64 id = pers.int64(0);
        if (!inScope(id))
            continue;
        const bool hidden = o_.hideLiving && intOr(pers, 11) != 0;
        if (!hidden)
            held_->nextRecord("INDI", id);
        w_.slot(0, "INDI", 'I', id, true);
        // 7.0 has one sex a person: a second line a file gave stays out.
        if (o_.gedcom7 && !hidden && (str(pers, 1) == QLatin1String("M") || str(pers, 1) == QLatin1String("F")))
            held_->dropBelowLast({QLatin1StringView("SEX")});
        // The id the file gave the person leaves in place of one of ours.
        if (hidden || !held_->recordHolds(u"_UID"))
            w_.bytes(1, "_UID", gedcomUid(l_->uidSeed, 'I', id));
        const int resn = intOr(pers, 12);
        if (!GedcomResn(resn).isEmpty())
            w_.line(1, "RESN", GedcomResn(resn));

        // Main name.
        if (hidden)
            w_.line(1, "NAME", QStringLiteral("Living People"));
        else
            mainName(pers, id);
        // Other names.
        names.each(id, [&](const Statement& n) {
            if (hidden)
                w_.line(1, "NAME", QStringLiteral("Living People"));
            else
                otherName(n);
        });
        const QString sex = str(pers, 1);
        // An unknown sex is the file's own line where it gave one ("SEX U",
        // "SEX X", which 5.5.1 readers take as unknown); none where it gave
        // none.
        const bool known = sex == QLatin1String("M") || sex == QLatin1String("F");
        if (known)
            w_.line(1, "SEX", sex);
        else if (hidden)
            w_.line(1, "SEX", QStringLiteral("U"));

        // The facts first, so that an event says what its twin fact says.
        std::vector<Fact> personFacts;
        facts.each(id, [&](const Statement& s) {
            if (hidden)
                return;
            Fact f;
            f.id = s.int64(1);
            f.type = idOr(s, 2);
            f.dateId = idOr(s, 3);
            f.placeId = idOr(s, 4);
            f.resn = intOr(s, 5);
            f.valueText = str(s, 6);
            f.number = s.isNull(7) ? QVariant() : QVariant(s.real(7));
            f.memo = str(s, 8);
            f.notes = str(s, 9);
            personFacts.push_back(std::move(f));
        });
        std::vector<bool> taken(personFacts.size(), false);
        // Events, then facts.
        events.each(id, [&](const Statement& s) {
            if (hidden)
                return;
            Event e = eventRow(s, 1);
            if (inFamilyRecord(id, idOr(s, 7), e.type))
                return;
            e.twin = twinFact(e, personFacts, taken);
            contactsInEvent(e, personFacts, taken);
            event(1, e, false);
            contactsInside_.clear();
        });
        // The living flag is the program's guess from age, not a death the
        // project holds: a person without a death event gets no death line.
        writeFacts(personFacts, taken);

        w_.bytes(1, "RIN", QByteArray::number(id));
        change(str(pers, 13), str(pers, 14));
        if (!hidden) {
            w_.text(1, "NOTE", str(pers, 15));
            citations(1, find(l_->persCit, id));
            if (o_.includeMedia) {
                if (!pers.isNull(16)) {
                    const QString path = l_->media->bytes(QStringLiteral("PERS_%1_AVATAR.jpg").arg(id), pers.blob(16));
                    w_.line(1, "OBJE");
                    w_.line(2, "FILE", path);
                    w_.line(3, "FORM", QStringLiteral("jpg"));
                    w_.line(3, "TITL", QFileInfo(path).fileName());
                    w_.line(2, "_PRIM", QStringLiteral("Y"));
                }
                media(1, find(l_->persDocs, id));
            }
        }
        if (const auto* fams = l_->fams.find(id))
            for (const QString& f : *fams)
                w_.raw(1, {}, "FAMS", f);
        children.each(id, [&](const Statement& s) {
            const QString fam = l_->families.find(idOr(s, 1));
            if (fam.isEmpty())
                return;
            w_.raw(1, {}, "FAMC", fam);
            const int tie = intOr(s, 2, 1);
            // The father's and the mother's ties as the file wrote them say
            // the tie while it is the one they give.
            const bool keptTies = !hidden && keptParentTies(tie);
            const QString pedigree = GedcomPedigree(tie);
            if (!pedigree.isEmpty() && !keptTies)
                w_.line(2, "PEDI", pedigree);
            const QString word = GedcomTieWord(tie);
            if (!word.isEmpty() && !keptTies) {
                w_.line(2, "_FREL", word);
                w_.line(2, "_MREL", word);
            }
            // The note of the child's link to the family.
            if (!hidden)
                w_.text(2, "NOTE", str(s, 3));
        });
    }
}

} // namespace kl::exchange::gedcomout
