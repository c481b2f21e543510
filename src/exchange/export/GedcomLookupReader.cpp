// What the GEDCOM export reads of a project before it writes: dates, places,
// event and fact types, causes and agencies, citations and documents.
#include "exchange/export/GedcomLookupReader.h"

#include "exchange/HeldStore.h"
#include "database/schema/GedcomTexts.h"

#include "exchange/export/GedcomRecordLines.h"

#include "database/schema/GedcomEvents.h"
#include "database/schema/GedcomNames.h"
#include "exchange/GedcomTags.h"
#include "exchange/export/GedcomWorkers.h"
#include "platform/core/Error.h"

#include <QFileInfo>

#include <algorithm>

namespace kl::exchange::gedcomout {

namespace {

// The DATE texts of the DATES rows whose keys lie from `first` to `last`.
struct DateTexts {
    QByteArray texts;
    std::vector<std::pair<qint64, quint64>> at; // DATE_ID, offset << 16 | length in `texts`
};

DateTexts readDateTexts(db::Connection& c, qint64 first, qint64 last)
{
    DateTexts out;
    Statement s(c, QStringLiteral("SELECT DATE_ID, STYLE_ID, TYPE_ID, TYPE_D1, D1, M1, Y1, TYPE_D2, D2, M2, Y2, "
                                  "DATE_STR FROM DATES WHERE DATE_ID BETWEEN %1 AND %2")
                       .arg(first)
                       .arg(last));
    while (s.step()) {
        GedcomDateRow r;
        r.style = intOr(s, 1);
        r.kind = intOr(s, 2);
        r.q1 = intOr(s, 3, 1);
        r.d1 = intOr(s, 4, -1);
        r.m1 = intOr(s, 5, -1);
        r.y1 = intOr(s, 6, -1);
        r.q2 = intOr(s, 7, 1);
        r.d2 = intOr(s, 8, -1);
        r.m2 = intOr(s, 9, -1);
        r.y2 = intOr(s, 10, -1);
        // The display text gives a date without a 5.5.1 form and the
        // dual years of one with it.
        if (!s.isNull(11))
            r.text = s.text(11);
        const QByteArray text = DatesToGedcomUtf8(r);
        if (!text.isEmpty()) {
            const quint64 at = static_cast<quint64>(out.texts.size());
            out.texts += text.left(0xFFFF);
            out.at.emplace_back(s.int64(0), at << 16 | static_cast<quint64>(std::min<qsizetype>(text.size(), 0xFFFF)));
        }
    }
    return out;
}

} // namespace

void GedcomLookupReader::readInParallel()
{
    // The date texts in ranges of keys, each table of citations and the
    // other lookups, on the threads the run writes with; the largest first.
    constexpr int kDateRanges = 16;
    constexpr int kOthers = 10; // the tasks before the date ranges
    const qint64 firstDate = c_.scalar(QStringLiteral("SELECT MIN(DATE_ID) FROM DATES")).toLongLong();
    const qint64 lastDate = c_.scalar(QStringLiteral("SELECT MAX(DATE_ID) FROM DATES")).toLongLong();
    // In unsigned steps: the keys of a damaged file may span every value.
    const quint64 width = static_cast<quint64>(lastDate) - static_cast<quint64>(firstDate);
    const quint64 span = width / kDateRanges + 1;
    std::vector<DateTexts> dates(kDateRanges);
    const auto task = [&](db::Connection& c, int t) {
        switch (t) {
        case 0: l_->persCit = loadCitations(c, "PERS_SOUR", "PERS_ID", "PERS_SOUR_ID", &l_->mainNameCit); return;
        case 1: l_->nameCit = loadCitations(c, "PERS_NAME_SOUR", "PERS_NAME_ID", "PERS_NAME_SOUR_ID"); return;
        case 2: l_->evenCit = loadCitations(c, "PERS_EVEN_SOUR", "PERS_EVEN_ID", "PERS_EVEN_SOUR_ID"); return;
        case 3: l_->factCit = loadCitations(c, "PERS_FACT_SOUR", "PERS_FACT_ID", "PERS_FACT_SOUR_ID"); return;
        case 4: l_->famCit = loadCitations(c, "FAM_SOUR", "FAM_ID", "FAM_SOUR_ID"); return;
        case 5: readFamilyEvents(c); return;
        case 6: numberFamilies(c); return;
        case 7: readEventValues(c); return;
        case 8: readPlaces(c); return;
        case 9: readTypes(c); return;
        default: {
            const quint64 offset = static_cast<quint64>(t - kOthers) * span;
            if (lastDate < firstDate || offset > width)
                return;
            const qint64 from = static_cast<qint64>(static_cast<quint64>(firstDate) + offset);
            const qint64 to = width - offset < span ? lastDate : static_cast<qint64>(static_cast<quint64>(from) + span - 1);
            dates[static_cast<size_t>(t - kOthers)] = readDateTexts(c, from, to);
        }
        }
    };
    runGedcomTasks(c_, threads_, kOthers + kDateRanges,
                   [&task](db::Connection& c) -> GedcomTaskRunner { return [&task, &c](int t) { task(c, t); }; }, [] {});
    for (DateTexts& d : dates) {
        const quint64 base = static_cast<quint64>(l_->dateTexts.size());
        l_->dateTexts += d.texts;
        for (const auto& [id, at] : d.at)
            l_->dates[id] = at + (base << 16);
    }
}

void GedcomLookupReader::readPlaces(db::Connection& c)
{
    {
        Statement s(c, QStringLiteral("SELECT P.PLACE_ID, P.GOOGLE_NAME, P.LONG_NAME, P.LATITUDE, P.LONGITUDE, P.NOTES, "
                                       "P.PARENT_ID, P.SHORT_NAME, COALESCE(NULLIF(TRIM(T.TYPE_NAME_EN), ''), "
                                       "CASE WHEN P.PLACE_TYPE_ID = 1 THEN '' ELSE T.TYPE_NAME END) FROM PLACE P "
                                       "LEFT JOIN PLACE_TYPE T ON T.PLACE_TYPE_ID = P.PLACE_TYPE_ID"));
        while (s.step()) {
            Place p;
            const QString google = str(s, 1).trimmed();
            p.longName = str(s, 2).trimmed();
            p.name = google.isEmpty() ? p.longName : google;
            p.lat = s.isNull(3) ? QByteArray() : gedcomLatitude(s.real(3)).toLatin1();
            p.lon = s.isNull(4) ? QByteArray() : gedcomLongitude(s.real(4)).toLatin1();
            p.notes = str(s, 5);
            p.parent = idOr(s, 6);
            p.shortName = str(s, 7).trimmed();
            p.type = str(s, 8).trimmed();
            l_->places.insert(s.int64(0), p);
        }
    }
}

void GedcomLookupReader::readTypes(db::Connection& c)
{
    {
        Statement s(c, QStringLiteral("SELECT EVEN_TYPE_ID, GED_CODE, EVEN_TYPE_NAME, SYSTEM FROM EVEN_TYPE"));
        while (s.step()) {
            EventType t;
            t.code = str(s, 1).trimmed();
            t.name = str(s, 2);
            // Written in family records, never in individual ones.
            t.family = gedcom::isFamilyEventCode(t.code);
            // Built-in types with a 5.5.1 tag (or a well-formed own tag) keep
            // it; so does a type made for another program's own tag, which
            // that program reads back as it wrote it.
            t.asTag = t.family || ((intOr(s, 3) != 0 || isGedcomUserTag(t.code)) && isGedcomIndividualTag(t.code));
            t.tag = t.asTag ? t.code.toLatin1() : QByteArrayLiteral("EVEN");
            if (t.name.isEmpty())
                t.name = QStringLiteral("Event");
            t.typeWords = eventTypeWords(t.code, t.name);
            l_->eventTypes.insert(s.int64(0), t);
        }
    }
    {
        Statement s(c, QStringLiteral("SELECT FACT_TYPE_ID, FACT_TYPE_CODE, FACT_TYPE_NAME, COLUMN_TYPE FROM FACT_TYPE"));
        while (s.step())
            l_->factTypes.insert(s.int64(0), {str(s, 1).trimmed(), str(s, 2), str(s, 3)});
    }
    // The project's first records were made at a time of their own.
    l_->uidSeed = c.scalar(QStringLiteral("SELECT COALESCE((SELECT MIN(CREATE_DATE) FROM PERS), '') || '/' || "
                                        "COALESCE((SELECT MIN(CREATE_DATE) FROM FAM), '')"))
                   .toString()
                   .toUtf8();
}

void GedcomLookupReader::readEventValues(db::Connection& c)
{
    {
        // The first cause and agency value of each event, from fields of the
        // event's own type.
        Statement s(c, QStringLiteral("SELECT PEV.PERS_EVEN_ID, PEV.VALUE_TEXT, ETF.GED_CODE FROM PERS_EVEN_VALUE AS PEV "
                                       "INNER JOIN EVEN_TYPE_FIELD AS ETF ON PEV.EVEN_TYPE_FIELD_ID = ETF.EVEN_TYPE_FIELD_ID "
                                       "INNER JOIN PERS_EVEN AS PE ON PE.PERS_EVEN_ID = PEV.PERS_EVEN_ID "
                                       "WHERE ETF.GED_CODE IN ('CAUS', 'AGNC') AND ETF.EVEN_TYPE_ID = PE.EVEN_TYPE_ID "
                                       "ORDER BY PEV.PERS_EVEN_VAL_ID"));
        while (s.step()) {
            QHash<qint64, QString>& values = str(s, 2) == QLatin1String("AGNC") ? l_->agencies : l_->causes;
            if (!values.contains(s.int64(0)))
                values.insert(s.int64(0), str(s, 1));
        }
    }
}

void GedcomLookupReader::readFamilyEvents(db::Connection& c)
{
    {
        // Family events by their two participants; a missing partner matches NULL.
        Statement s(c, QStringLiteral("SELECT PE.PERS_ID, PE.PERS_ID2, PE.PERS_EVEN_ID, PE.EVEN_TYPE_ID, PE.DATE_ID, "
                                       "PE.PLACE_ID, PE.RESN, PE.NOTES FROM PERS_EVEN AS PE INNER JOIN EVEN_TYPE AS ET "
                                       "ON PE.EVEN_TYPE_ID = ET.EVEN_TYPE_ID WHERE (ET.GED_CODE IN (%2) OR PE.PERS_ID2 IS NOT "
                                       "NULL) AND %1 ORDER BY PE.PERS_EVEN_ID")
                            .arg(privacy("PE."), gedcom::familyEventCodesSql()));
        while (s.step())
            l_->famEvents[{idOr(s, 0), idOr(s, 1)}].push_back(eventRow(s, 2));
    }
}

void GedcomLookupReader::loadLookups()
{
    readInParallel();
    if (o_.hideLiving) {
        Statement s(c_, QStringLiteral("SELECT PERS_ID FROM PERS WHERE IS_LIFE <> 0"));
        while (s.step())
            l_->living.insert(s.int64(0));
    }
    // What imported files wrote, kept as they wrote it.
    const gedcom::HeldStore store(c_);
    store.writtenNames(l_->keptMain, l_->keptOther);
    l_->keptEvents = store.writtenEvents();
    l_->keptFacts = store.writtenFacts();
    l_->markupTexts = readGedcomTexts(c_);
    if (o_.includeMedia) {
        const QHash<qint64, QString> asWritten = store.documentLines();
        Statement s(c_, QStringLiteral("SELECT DOC_ID, DOC_NAME, FILE_NAME, FILE_PATH, FILE_EXT, NOTES, CREATE_DATE, "
                                       "MODIFY_DATE FROM DOC ORDER BY DOC_ID"));
        while (s.step()) {
            Doc d{str(s, 1), str(s, 2), str(s, 3), str(s, 4), str(s, 5), str(s, 6), str(s, 7)};
            // A document whose file is not there to copy would leave a name
            // no reader can open: it is left out, links and all, and listed.
            // (A document that names no file at all is a record of its own.)
            const QString name = d.fileName.trimmed().isEmpty() ? QFileInfo(d.filePath).fileName() : d.fileName;
            if (!name.trimmed().isEmpty() && !l_->media->available(name, d.filePath)) {
                if (o_.leftOut)
                    o_.leftOut->append(d.name.trimmed().isEmpty() ? name : d.name.trimmed() + QStringLiteral(" (") + name + QLatin1Char(')'));
                // Its lines as an imported file wrote them leave all the
                // same, where the document would: a media record stays one.
                if (const auto it = asWritten.constFind(s.int64(0)); it != asWritten.constEnd()) {
                    l_->docLines.insert(s.int64(0), it.value());
                    if (docLinesAreRecord(it.value()))
                        l_->docOrder.push_back(s.int64(0));
                }
                continue;
            }
            l_->docs.insert(s.int64(0), d);
            l_->docOrder.push_back(s.int64(0));
        }
        l_->docCit = loadCitations(c_, "DOC_SOUR", "DOC_ID", "DOC_SOUR_ID");
        l_->persDocs = loadDocLinks("PERS_DOC", "PERS_ID", "PERS_DOC_ID");
        l_->evenDocs = loadDocLinks("PERS_EVEN_DOC", "PERS_EVEN_ID", "PERS_EVEN_DOC_ID");
        l_->factDocs = loadDocLinks("PERS_FACT_DOC", "PERS_FACT_ID", "PERS_FACT_DOC_ID");
        l_->famDocs = loadDocLinks("FAM_DOC", "FAM_ID", "FAM_DOC_ID");
    }
}

// Identifiers come from the fixed lists of the callers above.
ById<std::vector<Citation>> GedcomLookupReader::loadCitations(db::Connection& c, const char* table, const char* owner, const char* key,
                                                     ById<std::vector<Citation>>* ofMainName)
{
    ById<std::vector<Citation>> out;
    const QStringList columns = c.columns(QString::fromLatin1(table));
    // The cited event's column is named two ways.
    const QString eventColumn = columns.contains(QStringLiteral("EVENT_TYPE_ID")) ? QStringLiteral("EVENT_TYPE_ID")
                                                                                  : QStringLiteral("EVEN_TYPE_ID");
    const QString nameColumn = ofMainName && columns.contains(QStringLiteral("NAME_CITED")) ? QStringLiteral("NAME_CITED")
                                                                                            : QStringLiteral("NULL");
    Statement s(c, QStringLiteral("SELECT %2, SOUR_ID, PAGE, SOUR_DATE, SOUR_TEXT, NOTES, QUAY, %4, ROLE_ID, %5 FROM %1 "
                                   "WHERE SOUR_ID IS NOT NULL ORDER BY %2, %3")
                        .arg(QString::fromLatin1(table), QString::fromLatin1(owner), QString::fromLatin1(key), eventColumn,
                             nameColumn));
    while (s.step()) {
        if (s.isNull(0))
            continue;
        Citation cit;
        cit.source = s.int64(1);
        cit.page = str(s, 2);
        cit.date = str(s, 3).trimmed();
        cit.text = str(s, 4);
        cit.notes = str(s, 5);
        cit.quay = intOr(s, 6, -1);
        cit.event = str(s, 7).trimmed();
        cit.role = str(s, 8).trimmed();
        (intOr(s, 9) != 0 ? *ofMainName : out)[s.int64(0)].push_back(std::move(cit));
    }
    return out;
}

ById<std::vector<qint64>> GedcomLookupReader::loadDocLinks(const char* table, const char* owner, const char* key)
{
    ById<std::vector<qint64>> out;
    Statement s(c_, QStringLiteral("SELECT %2, DOC_ID FROM %1 WHERE DOC_ID IS NOT NULL ORDER BY %2, %3")
                        .arg(QString::fromLatin1(table), QString::fromLatin1(owner), QString::fromLatin1(key)));
    while (s.step())
        if (!s.isNull(0))
            out[s.int64(0)].push_back(s.int64(1));
    return out;
}

void GedcomLookupReader::numberFamilies(db::Connection& c)
{
    // The family records are written from these rows, so the numbers match.
    Statement s(c, QStringLiteral("SELECT FAM_ID, PERS1_ID, PERS2_ID, RESN, NOTES, CREATE_DATE, MODIFY_DATE, DATE_START_ID, "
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
        if (!l_->couples.contains({f.p1, f.p2}))
            l_->couples.insert({f.p1, f.p2}, f.id);
        const QString xref = l_->families.add(f.id);
        if (f.p1 > 0)
            l_->fams[f.p1].push_back(xref);
        if (f.p2 > 0 && f.p2 != f.p1)
            l_->fams[f.p2].push_back(xref);
        l_->familyRows.push_back(std::move(f));
    }
}

QString GedcomLookupReader::privacy(const char* prefix) const
{
    return GedcomRecordLines::privacyFilter(o_, prefix);
}

} // namespace kl::exchange::gedcomout
