#include "exchange/copy/PeopleCopy.h"

#include "common/strings/UIStrings.h"
#include "database/schema/GedcomLines.h"
#include "database/schema/GedcomEvents.h"
#include "database/schema/GedcomNames.h"
#include "database/schema/GedcomTexts.h"
#include "exchange/GedcomHeld.h"
#include "exchange/HeldStore.h"
#include "platform/db/Statement.h"

#include <QPair>
#include <QSet>

namespace kl::copy {

void PeopleCopy::run()
{
    persons();
    families();
    children();
    events();
    tasks();
    gedcomLines();
    gedcomNames();
    gedcomEvents();
    gedcomFacts();
    gedcomTexts();
}

void PeopleCopy::persons()
{
    r_.step("persons", sCopyMsg1, sProcessMerge1, false);
    auto tc = r_.prepare(QStringLiteral("PERS"), QStringLiteral("PERS_ID"),
                         {{"DYNASTY_ID", Ref, DynastyMap},
                          {"BIRTH_DATE_ID", Date},
                          {"DEAD_DATE_ID", Date},
                          {"BIRTH_PLACE_ID", Ref, PlaceMap},
                          {"DEAD_PLACE_ID", Ref, PlaceMap},
                          {"FAVORITE", Skip}});
    if (!tc)
        return;
    r_.copyRows(*tc, PersMap, true,
                [this](std::vector<QVariant>&, qint64 key) { return !r_.selecting() || r_.takenPersons_.contains(key); });
    const Rule owner{"PERS_ID", Ref, PersMap};
    r_.children(QStringLiteral("PERS_HIST"), QStringLiteral("PERS_HIST_ID"), {owner}, "PERS_ID");
    r_.children(QStringLiteral("PERS_NAME"), QStringLiteral("PERS_NAME_ID"), {owner}, "PERS_ID", NameMap);
    {
        // Facts: a "PLACE" or "DATE" fact's number names a place or a date.
        auto probe = r_.prepare(QStringLiteral("PERS_FACT"), QStringLiteral("PERS_FACT_ID"), {});
        const int typeCol = probe ? probe->index("FACT_TYPE_ID") : -1;
        const int numberCol = probe ? probe->index("VALUE_NUMBER") : -1;
        probe.reset();
        r_.children(QStringLiteral("PERS_FACT"), QStringLiteral("PERS_FACT_ID"),
                    {owner, {"FACT_TYPE_ID", Ref, FactTypeMap}, {"DATE_ID", Date}, {"PLACE_ID", Ref, PlaceMap}}, "PERS_ID",
                    PersFactMap, [&](std::vector<QVariant>& row, qint64 k) {
                        if (typeCol >= 0 && numberCol >= 0) {
                            const QString kind = r_.factKinds_.value(row[typeCol].toLongLong());
                            if (kind == QLatin1String("PLACE") || kind == QLatin1String("DATE"))
                                row[numberCol] = r_.mapNumber(kind, 0, row[numberCol], QStringLiteral("PERS_FACT"), k);
                        }
                        return true;
                    });
    }
    r_.children(QStringLiteral("PERS_AVAT"), QStringLiteral("PERS_AVAT_ID"), {owner}, "PERS_ID");
    r_.children(QStringLiteral("PERS_SOUR"), QStringLiteral("PERS_SOUR_ID"), r_.citationRules("PERS_ID", PersMap), "PERS_ID");
    r_.children(QStringLiteral("PERS_DOC"), QStringLiteral("PERS_DOC_ID"), {owner, {"DOC_ID", Ref, DocMap}}, "PERS_ID");
    r_.children(QStringLiteral("PERS_FACT_SOUR"), QStringLiteral("PERS_FACT_SOUR_ID"), r_.citationRules("PERS_FACT_ID", PersFactMap),
                "PERS_FACT_ID");
    r_.children(QStringLiteral("PERS_FACT_DOC"), QStringLiteral("PERS_FACT_DOC_ID"),
                {{"PERS_FACT_ID", Ref, PersFactMap}, {"DOC_ID", Ref, DocMap}}, "PERS_FACT_ID");
    r_.children(QStringLiteral("PERS_NAME_SOUR"), QStringLiteral("PERS_NAME_SOUR_ID"), r_.citationRules("PERS_NAME_ID", NameMap),
                "PERS_NAME_ID");
}

void PeopleCopy::families()
{
    r_.step("families", sCopyMsg2, sProcessMerge2, false);
    copyOwnedByPersons(QStringLiteral("FAM"), QStringLiteral("FAM_ID"),
                       {{"PERS1_ID", Ref, PersMap},
                        {"PERS2_ID", Ref, PersMap},
                        {"DATE_START_ID", Date},
                        {"DATE_RAZ_ID", Date},
                        {"PLACE_START_ID", Ref, PlaceMap},
                        {"PLACE_RAZ_ID", Ref, PlaceMap},
                        {"FAVORITE", Skip}},
                       FamMap, "PERS1_ID", "PERS2_ID");
    const Rule owner{"FAM_ID", Ref, FamMap};
    r_.children(QStringLiteral("FAM_HIST"), QStringLiteral("FAM_HIST_ID"), {owner}, "FAM_ID");
    r_.children(QStringLiteral("FAM_SOUR"), QStringLiteral("FAM_SOUR_ID"), r_.citationRules("FAM_ID", FamMap), "FAM_ID");
    r_.children(QStringLiteral("FAM_DOC"), QStringLiteral("FAM_DOC_ID"), {owner, {"DOC_ID", Ref, DocMap}}, "FAM_ID");
}

void PeopleCopy::children()
{
    r_.step("r_.children", sCopyChildren, sProcessMerge3, false);
    auto tc = r_.prepare(QStringLiteral("CHILD"), QStringLiteral("CHILD_ID"),
                         {{"FAM_ID", Ref, FamMap}, {"PERS_ID", Ref, PersMap}, {"TWINS_ID", Null}});
    if (!tc)
        return;
    const int fam = tc->index("FAM_ID");
    const int pers = tc->index("PERS_ID");
    r_.copyRows(*tc, -1, true, [&](std::vector<QVariant>& row, qint64) {
        if (!r_.selecting())
            return true;
        bool wrong = false;
        const std::optional<qint64> f = fam >= 0 ? asKey(row[fam], &wrong) : std::nullopt;
        return f && r_.maps_[FamMap].keys.contains(*f) && pers >= 0 && r_.personTaken(row[pers]);
    });
}

void PeopleCopy::events()
{
    r_.step("events", sCopyMsg3, sProcessMerge4, false);
    copyOwnedByPersons(QStringLiteral("PERS_EVEN"), QStringLiteral("PERS_EVEN_ID"),
                       {{"EVEN_TYPE_ID", Ref, EvenTypeMap},
                        {"PERS_ID", Ref, PersMap},
                        {"PERS_ID2", Ref, PersMap},
                        {"DATE_ID", Date},
                        {"PLACE_ID", Ref, PlaceMap}},
                       PersEvenMap, "PERS_ID", "PERS_ID2");
    const Rule owner{"PERS_EVEN_ID", Ref, PersEvenMap};
    r_.children(QStringLiteral("PERS_EVEN_HIST"), QStringLiteral("PERS_EVEN_HIST_ID"), {owner}, "PERS_EVEN_ID");
    r_.children(QStringLiteral("PERS_EVEN_SOUR"), QStringLiteral("PERS_EVEN_SOUR_ID"), r_.citationRules("PERS_EVEN_ID", PersEvenMap),
                "PERS_EVEN_ID");
    r_.children(QStringLiteral("PERS_EVEN_DOC"), QStringLiteral("PERS_EVEN_DOC_ID"), {owner, {"DOC_ID", Ref, DocMap}},
                "PERS_EVEN_ID");
    // Participants: one whose role is gone is dropped, noted.
    {
        auto probe = r_.prepare(QStringLiteral("PERS_EVEN_MEM"), QStringLiteral("PERS_EVEN_MEM_ID"), {});
        const int roleCol = probe ? probe->index("EVEN_TYPE_MEM_ID") : -1;
        probe.reset();
        r_.children(QStringLiteral("PERS_EVEN_MEM"), QStringLiteral("PERS_EVEN_MEM_ID"),
                    {owner, {"EVEN_TYPE_MEM_ID", QuietRef, EvenTypeMemMap}, {"PERS_ID", Ref, PersMap}}, "PERS_EVEN_ID", -1,
                    [&](std::vector<QVariant>& row, qint64 k) {
                        bool wrong = false;
                        const std::optional<qint64> role = roleCol >= 0 ? asKey(row[roleCol], &wrong) : std::nullopt;
                        if (!role || !r_.maps_[EvenTypeMemMap].keys.contains(*role)) {
                            r_.note(QStringLiteral("PERS_EVEN_MEM"), k, sCopyNoRole);
                            return false;
                        }
                        return true;
                    });
    }
    // Custom values: one whose field is gone is dropped; numbers naming a
    // place, a date or a reference-book row follow that row.
    {
        auto probe = r_.prepare(QStringLiteral("PERS_EVEN_VALUE"), QStringLiteral("PERS_EVEN_VAL_ID"), {});
        const int fieldCol = probe ? probe->index("EVEN_TYPE_FIELD_ID") : -1;
        const int numberCol = probe ? probe->index("VALUE_NUMBER") : -1;
        probe.reset();
        r_.children(QStringLiteral("PERS_EVEN_VALUE"), QStringLiteral("PERS_EVEN_VAL_ID"),
                    {owner, {"EVEN_TYPE_FIELD_ID", QuietRef, EvenTypeFieldMap}}, "PERS_EVEN_ID", -1,
                    [&](std::vector<QVariant>& row, qint64 k) {
                        bool wrong = false;
                        const std::optional<qint64> field = fieldCol >= 0 ? asKey(row[fieldCol], &wrong) : std::nullopt;
                        if (!field || !r_.maps_[EvenTypeFieldMap].keys.contains(*field)) {
                            r_.note(QStringLiteral("PERS_EVEN_VALUE"), k, sCopyNoField);
                            return false;
                        }
                        if (numberCol >= 0) {
                            const auto kind = r_.fieldKinds_.value(*field);
                            row[numberCol] = r_.mapNumber(kind.first, kind.second, row[numberCol], QStringLiteral("PERS_EVEN_VALUE"), k);
                        }
                        return true;
                    });
    }
}

void PeopleCopy::tasks()
{
    r_.step("tasks", kNoCaption, kNoCaption, false);
    r_.plainTable(QStringLiteral("TASK"), QStringLiteral("TASK_ID"), {{"PERS_ID", Ref, PersMap}}, -1);
}

// The lines kept from imported GEDCOM files go with their records, their
// pointers naming the copies; a line pointing at a record left out goes.
// A NOTE record's lines, name and links are known by its text, not by a
// record: they go too, once (a row the target has already stays one). The
// header's and the submitter's stay the target's, as its submitter does.
// Records kept whole go along, their pointers naming the copies.
void PeopleCopy::gedcomLines()
{
    if (!r_.hasTable(QString::fromLatin1(kGedcomLinesTable)))
        return;
    const auto mapOf = [](const QString& kind) {
        return kind == QLatin1String("INDI")   ? PersMap
               : kind == QLatin1String("FAM")  ? FamMap
               : kind == QLatin1String("SOUR") ? SourMap
               : kind == QLatin1String("REPO") ? RepoMap
               : kind == QLatin1String("OBJE") ? DocMap
                                               : -1;
    };
    const auto newKey = [&](const QString& kind, qint64 id) -> qint64 {
        const int map = mapOf(kind);
        return map < 0 ? 0 : r_.maps_[map].keys.value(id, 0);
    };
    const auto mapped = [&](const QString& lines) {
        return gedcom::joinHeldLines(gedcom::resolveHeldLines(lines, [&](const QString& kind, qint64 id) {
            const qint64 to = newKey(kind, id);
            return to > 0 ? gedcom::heldPointer(kind, to) : QString();
        }));
    };
    gedcom::HeldSet in = gedcom::HeldStore(r_.src_).read();
    gedcom::HeldSet out;
    for (gedcom::HeldLines& r : in.lines) {
        r_.checkCancel();
        if (r.kind == QLatin1String("NOTE")) {
            if (r.recId != 0 || r.holder.isEmpty())
                continue;
        } else {
            r.recId = newKey(r.kind, r.recId);
            if (r.recId <= 0)
                continue;
        }
        r.lines = mapped(r.lines);
        if (!r.lines.isEmpty())
            out.lines.push_back(std::move(r));
    }
    for (gedcom::HeldRecord& r : in.records) {
        r.lines = mapped(r.lines);
        if (!r.lines.isEmpty())
            out.records.push_back(std::move(r));
    }
    for (gedcom::HeldDocument& d : in.documents) {
        d.docId = newKey(QStringLiteral("OBJE"), d.docId);
        d.lines = mapped(d.lines);
        if (d.docId > 0 && !d.lines.isEmpty())
            out.documents.push_back(std::move(d));
    }
    out.noteNames = std::move(in.noteNames);
    // A NOTE record's link to a record left out still says the note had a
    // list of the records pointing to it: it names no one.
    for (gedcom::HeldNoteLink& l : in.noteLinks) {
        l.recId = l.kind.isEmpty() ? 0 : newKey(l.kind, l.recId);
        if (l.recId <= 0)
            l.kind.clear();
        out.noteLinks.push_back(std::move(l));
    }
    uniqueNoteRows(out);
    gedcom::HeldStore(r_.tgt_).add(out);
}

// A NOTE record's rows stand once in the target, whichever copy or import
// brought them.
void PeopleCopy::uniqueNoteRows(gedcom::HeldSet& set)
{
    gedcom::HeldStore(r_.tgt_).dropKnown(set);
    QSet<QStringList> seen;
    const auto once = [&seen](const QStringList& key) {
        if (seen.contains(key))
            return false;
        seen.insert(key);
        return true;
    };
    std::erase_if(set.lines, [&](const gedcom::HeldLines& r) {
        return r.kind == QLatin1String("NOTE") && !once({QStringLiteral("L"), r.holder, r.lines});
    });
    std::erase_if(set.noteNames, [&](const gedcom::HeldNoteName& n) { return !once({QStringLiteral("N"), n.digest, n.xref}); });
    std::erase_if(set.noteLinks, [&](const gedcom::HeldNoteLink& l) {
        return !once({QStringLiteral("P"), l.digest, l.kind, QString::number(l.recId)});
    });
}

// The names as an imported file wrote them go with their persons and name
// rows. The digest of the fields is taken over as it stands: the copy's
// name fields are the source's, so a name no one changed still leaves as it
// came, and one changed before the copy is still composed. A row whose name
// row was not copied goes: with a null name row it would stand for the
// person's main name.
void PeopleCopy::gedcomNames()
{
    if (!r_.hasTable(QString::fromLatin1(kGedcomNamesTable)))
        return;
    auto probe = r_.prepare(QString::fromLatin1(kGedcomNamesTable), QStringLiteral("GEDCOM_NAMES_ID"), {});
    const int nameCol = probe ? probe->index("PERS_NAME_ID") : -1;
    probe.reset();
    if (nameCol < 0)
        return;
    r_.children(QString::fromLatin1(kGedcomNamesTable), QStringLiteral("GEDCOM_NAMES_ID"),
                {{"PERS_ID", Ref, PersMap}, {"PERS_NAME_ID", Ref, NameMap}}, "PERS_ID", -1,
                [&](std::vector<QVariant>& row, qint64) {
                    bool wrong = false;
                    const std::optional<qint64> name = asKey(row[nameCol], &wrong);
                    if (wrong)
                        return false;
                    return !name || r_.maps_[NameMap].keys.contains(*name);
                });
}

// The events' own words as an imported file wrote them go with their events.
// Their digest names the event's type by its key, which the copy may change:
// a row still true of its source event gets the digest of the copy's
// event; one of an event changed since the import goes, the export composes
// that event from its fields as before.
void PeopleCopy::gedcomEvents()
{
    if (!r_.hasTable(QString::fromLatin1(kGedcomEventsTable)))
        return;
    QHash<qint64, std::pair<qint64, QString>> source; // PERS_EVEN_ID -> type, notes
    {
        db::Statement st(r_.src_, QStringLiteral("SELECT E.PERS_EVEN_ID, E.EVEN_TYPE_ID, E.NOTES FROM PERS_EVEN E WHERE "
                                                 "E.PERS_EVEN_ID IN (SELECT PERS_EVEN_ID FROM GEDCOM_EVENTS)"));
        while (st.step()) {
            r_.checkCancel();
            bool wrong = false;
            const std::optional<qint64> id = asKey(st.value(0), &wrong);
            const std::optional<qint64> type = asKey(st.value(1), &wrong);
            if (id && type)
                source.insert(*id, {*type, st.isNull(2) ? QString() : st.text(2)});
        }
    }
    auto probe = r_.prepare(QString::fromLatin1(kGedcomEventsTable), QStringLiteral("GEDCOM_EVENTS_ID"), {});
    const int eventCol = probe ? probe->index("PERS_EVEN_ID") : -1;
    const int fieldsCol = probe ? probe->index("FIELDS") : -1;
    probe.reset();
    if (eventCol < 0 || fieldsCol < 0)
        return;
    r_.children(QString::fromLatin1(kGedcomEventsTable), QStringLiteral("GEDCOM_EVENTS_ID"), {{"PERS_EVEN_ID", Ref, PersEvenMap}},
                "PERS_EVEN_ID", -1, [&](std::vector<QVariant>& row, qint64) {
                    bool wrong = false;
                    const std::optional<qint64> even = asKey(row[eventCol], &wrong);
                    const auto it = even ? source.constFind(*even) : source.constEnd();
                    if (it == source.constEnd())
                        return false;
                    const QString& notes = it->second;
                    if (row[fieldsCol].toString() != nameFieldsDigest({QString::number(it->first), notes}))
                        return false;
                    const qint64 type = r_.maps_[EvenTypeMap].keys.value(it->first, 0);
                    if (type <= 0)
                        return false;
                    row[fieldsCol] = nameFieldsDigest({QString::number(type), notes});
                    return true;
                });
}

// The facts a file wrote inside another line go with their facts, in the
// same way: a row still true of its source facts gets the keys and the
// digest of the copies; one that names a fact not copied, or changed since
// the import, goes, and the export writes those facts in its own form.
void PeopleCopy::gedcomFacts()
{
    if (!r_.hasTable(QString::fromLatin1(kGedcomFactsTable)))
        return;
    auto probe = r_.prepare(QString::fromLatin1(kGedcomFactsTable), QStringLiteral("GEDCOM_FACTS_ID"), {});
    const int factCol = probe ? probe->index("PERS_FACT_ID") : -1;
    const int fieldsCol = probe ? probe->index("FIELDS") : -1;
    probe.reset();
    if (factCol < 0 || fieldsCol < 0)
        return;
    db::Statement fact(r_.src_, QStringLiteral("SELECT FACT_TYPE_ID, VALUE_TEXT FROM PERS_FACT WHERE PERS_FACT_ID = ?"));
    const KeyMap& facts = r_.maps_[PersFactMap];
    r_.children(QString::fromLatin1(kGedcomFactsTable), QStringLiteral("GEDCOM_FACTS_ID"), {{"PERS_FACT_ID", Ref, PersFactMap}},
                "PERS_FACT_ID", -1, [&](std::vector<QVariant>& row, qint64) {
                    bool wrong = false;
                    const std::optional<qint64> first = asKey(row[factCol], &wrong);
                    const std::optional<GedcomFactFields> fields = readGedcomFactFields(row[fieldsCol].toString());
                    if (!first || !fields)
                        return false;
                    QList<qint64> made{*first};
                    made << fields->others;
                    QVariantList source, copied;
                    QList<qint64> others;
                    for (const qint64 id : made) {
                        fact.reset();
                        fact.bind(1, id);
                        const qint64 to = facts.keys.value(id, 0);
                        if (to <= 0 || !fact.step())
                            return false;
                        const std::optional<qint64> type = asKey(fact.value(0), &wrong);
                        const qint64 toType = type ? r_.maps_[FactTypeMap].keys.value(*type, 0) : 0;
                        if (toType <= 0)
                            return false;
                        const QString value = fact.isNull(1) ? QString() : fact.text(1);
                        source << QString::number(*type) << value;
                        copied << QString::number(toType) << value;
                        if (id != *first)
                            others.append(to);
                    }
                    if (nameFieldsDigest(source) != fields->digest)
                        return false;
                    row[fieldsCol] = gedcomFactFields(copied, others);
                    return true;
                });
}

// The notes as imported files wrote them in markup are known by their plain
// text: those of no record all go, and a copied note still as the import
// made it leaves in its file's markup; the form of one record's notes goes
// with its record under the copy's key. One the target knows in another
// markup keeps neither (see addGedcomTextRows).
void PeopleCopy::gedcomTexts()
{
    if (!r_.hasTable(QString::fromLatin1(kGedcomTextsTable)))
        return;
    r_.checkCancel();
    std::vector<GedcomTextRow> rows = readGedcomTextRows(r_.src_);
    std::erase_if(rows, [&](GedcomTextRow& r) {
        if (r.kind.isEmpty())
            return false;
        const int map = r.kind == QLatin1String("INDI")   ? PersMap
                        : r.kind == QLatin1String("FAM")  ? FamMap
                        : r.kind == QLatin1String("SOUR") ? SourMap
                        : r.kind == QLatin1String("REPO") ? RepoMap
                        : r.kind == QLatin1String("OBJE") ? DocMap
                                                          : -1;
        r.id = map < 0 ? 0 : r_.maps_[map].keys.value(r.id, 0);
        return r.id <= 0;
    });
    addGedcomTextRows(r_.tgt_, rows);
}

void PeopleCopy::copyOwnedByPersons(const QString& table, const QString& keyColumn, std::vector<Rule> rules, int map,
                                    const char* person1, const char* person2)
{
    auto tc = r_.prepare(table, keyColumn, std::move(rules));
    if (!tc)
        return;
    const int p1 = tc->index(person1);
    const int p2 = tc->index(person2);
    r_.copyRows(*tc, map, true, [&](std::vector<QVariant>& row, qint64) {
        return !r_.selecting() || (p1 >= 0 && r_.personTaken(row[p1])) || (p2 >= 0 && r_.personTaken(row[p2]));
    });
}

} // namespace kl::copy
