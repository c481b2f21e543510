// The families the import writes: the family row, its children and the
// couple's events.
#include "exchange/import/FamilyWriter.h"

#include "exchange/import/ChildTieLines.h"
#include "exchange/import/CitationWriter.h"
#include "exchange/import/ImportLookups.h"
#include "exchange/import/ImportValues.h"
#include "exchange/import/MediaCopier.h"
#include "exchange/import/PersonWriter.h"
#include "exchange/import/RecordBatches.h"
#include "exchange/import/RecordKeys.h"

#include "exchange/export/GedcomValues.h"

#include "platform/db/Connection.h"

#include <algorithm>
#include <vector>

namespace kl::gedcom {

namespace {

// The couple events the family row follows.
constexpr int kMarriageType = 83;
constexpr int kCivilMarriageType = 84;
constexpr int kDivorceType = 85;
// The parents' roles of the birth and adoption types.
constexpr int kFatherAtBirth = 3;
constexpr int kMotherAtBirth = 2;
constexpr int kFatherAtAdoption = 140;
constexpr int kMotherAtAdoption = 141;

} // namespace

FamilyWriter::FamilyWriter(ImportRunState& run, const RecordKeys& keys, ImportLookups& lookups, CitationWriter& citations,
                           MediaCopier& media, RecordBatches& batches, const PersonWriter& persons)
    : ImportPart(run), keys_(keys), lookups_(lookups), citations_(citations), media_(media), batches_(batches),
      pendingFamilies_(run.rows.pendingFamilies()), birthEvent_(persons.birthEvents()), adoptionEvent_(persons.adoptionEvents())
{
}

std::shared_ptr<void> FamilyWriter::takeLookups()
{
    struct Couples {
        QHash<QString, qint64> couples;
        QSet<QString> oneSided;
    };
    auto out = std::make_shared<Couples>();
    out->couples.swap(familyOfCouple_);
    out->oneSided.swap(oneSidedCouples_);
    return out;
}

void FamilyWriter::writeFamilies()
{
    const std::vector<int> order = writeOrder();
    batches_.writeBatched(
        QStringLiteral("FAM"), m_.FamList.size(),
        [this, &order](int i) -> RecordBase& { return m_.FamList.items[static_cast<size_t>(order[static_cast<size_t>(i)])]; },
        [this, &order](int i) {
            const int at = order[static_cast<size_t>(i)];
            writeFamily(m_.FamList.items[static_cast<size_t>(at)], at);
        });
}

// The list holds the families in the order the file first names them (a
// child's link may name a couple's second marriage before the first). The
// export gives a couple's events to the couple's family of the lowest key,
// and the reader keeps them with the couple's first record in the file: so
// among the records of one couple of a 7.0 file the keys follow the file's
// own record order. Every other family keeps its place.
std::vector<int> FamilyWriter::writeOrder() const
{
    const int count = m_.FamList.size();
    std::vector<int> order(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        order[static_cast<size_t>(i)] = i;
    if (!m_.gedcom7)
        return order;
    QHash<QPair<int, int>, std::vector<int>> couples;
    for (int i = 0; i < count; ++i) {
        const TFAM& f = m_.FamList.items[static_cast<size_t>(i)];
        if (f.defined && f.HusbIndex >= 0 && f.WifeIndex >= 0)
            couples[{f.HusbIndex, f.WifeIndex}].push_back(i);
    }
    for (const std::vector<int>& places : std::as_const(couples)) {
        if (places.size() < 2)
            continue;
        std::vector<int> records = places;
        std::stable_sort(records.begin(), records.end(), [this](int a, int b) {
            return m_.FamList.items[static_cast<size_t>(a)].line < m_.FamList.items[static_cast<size_t>(b)].line;
        });
        for (size_t k = 0; k < places.size(); ++k)
            order[static_cast<size_t>(places[k])] = records[k];
    }
    return order;
}

void FamilyWriter::addFamilyNotes(qint64 famId, const QString& notes)
{
    if (notes.isEmpty())
        return;
    const auto waiting = pendingFamilies_.constFind(famId);
    if (waiting == pendingFamilies_.constEnd()) {
        exec(QStringLiteral("UPDATE FAM SET NOTES = CASE WHEN NOTES IS NULL OR NOTES = '' THEN ? ELSE NOTES || ? END "
                            "WHERE FAM_ID = ?"),
             {notes, QString(QStringLiteral("\r\n") + notes), famId});
        return;
    }
    // The NOTES of the row's insert (column 6).
    db::BoundValue& value = pendingValue(*waiting, 6);
    const QString before = value.kind() == db::BoundValue::Kind::Text ? QString::fromUtf8(value.bytes()) : QString();
    value = before.isEmpty() ? notes : before + QStringLiteral("\r\n") + notes;
}

void FamilyWriter::writeFamilyChildren(const TFAM& fam, int famIndex, qint64 famId, qint64 husb, qint64 wife)
{
    for (size_t c = 0; c < fam.Children.size(); ++c) {
        const int child = fam.Children[c];
        const qint64 childId = keys_.indiPersId(child);
        if (childId <= 0)
            continue;
        const int type = ChildTieLines::storedType(m_, fam, famIndex, c);
        QString linkNote;
        for (const TChildFamilyLink& link : m_.IndiList.items[static_cast<size_t>(child)].ChildLinks)
            if (link.FamIndex == famIndex)
                linkNote = keys_.resolveNote(link.NoteText, link.NoteIndex);
        insertLater(QStringLiteral("INSERT INTO CHILD (FAM_ID, PERS_ID, TYPE_ID, NOTES) VALUES (?, ?, ?, ?)"),
             {famId, childId, type, linkNote});
        // Natural children have their parents at their birth, adopted ones
        // theirs at their adoption.
        if (type != 1 && type != 2)
            continue;
        const qint64 event = (type == 1 ? birthEvent_ : adoptionEvent_).value(childId, 0);
        if (event <= 0)
            continue;
        const int fatherRole = type == 1 ? kFatherAtBirth : kFatherAtAdoption;
        const int motherRole = type == 1 ? kMotherAtBirth : kMotherAtAdoption;
        if (husb > 0)
            insertLater(QStringLiteral("INSERT INTO PERS_EVEN_MEM (PERS_EVEN_ID, EVEN_TYPE_MEM_ID, PERS_ID) VALUES (?, ?, ?)"),
                        {event, fatherRole, husb});
        if (wife > 0)
            insertLater(QStringLiteral("INSERT INTO PERS_EVEN_MEM (PERS_EVEN_ID, EVEN_TYPE_MEM_ID, PERS_ID) VALUES (?, ?, ?)"),
                        {event, motherRole, wife});
    }
}

void FamilyWriter::writeFamily(TFAM& fam, int famIndex)
{
    const QString notes = keys_.joinedNotes(fam.Notes);
    const qint64 husb = keys_.indiPersId(fam.HusbIndex);
    const qint64 wife = keys_.indiPersId(fam.WifeIndex);
    const QVariant husbV = husb > 0 ? QVariant(husb) : QVariant();
    const QVariant wifeV = wife > 0 ? QVariant(wife) : QVariant();
    qint64 famId = 0;
    const QString couple = QStringLiteral("%1/%2").arg(husb).arg(wife);
    // Two family records of one couple are one family, unless the file is
    // 7.0, where a second record is a second marriage.
    const bool oneFamilyPerCouple = husb > 0 && wife > 0 && !m_.gedcom7;
    if (oneFamilyPerCouple)
        famId = familyOfCouple_.value(couple, 0);
    if (famId == 0) {
        famId = newKey(Key::Fam);
        const PendingRow row = insertLater(
            QStringLiteral("INSERT INTO FAM (FAM_ID, PERS1_ID, PERS2_ID, TYPE_ID, IS_RAZVOD, RESN, NOTES, CREATE_DATE, MODIFY_DATE, "
                           "DATE_START_ID, PLACE_START_ID, DATE_RAZ_ID, PLACE_RAZ_ID) VALUES (?, ?, ?, ?, ?, ?, ?, now(), ?, ?, "
                           "?, ?, ?)"),
            {famId, husbV, wifeV, 1, 0, ImportValues::RestrictionToResn(fam.Resn), notes, changeDate(fam), {}, {}, {}, {}});
        pendingFamilies_.insert(famId, row);
        if (oneFamilyPerCouple) {
            familyOfCouple_.insert(couple, famId);
            undo_.push_back([this, couple] { familyOfCouple_.remove(couple); });
        }
    } else {
        // A second record of the couple: its notes join the family's.
        addFamilyNotes(famId, notes);
    }
    insertLater(QStringLiteral("INSERT INTO FAM_HIST (FAM_ID, ACTION_ID, ACTION_DATE) VALUES (?, 0, now())"), {famId});
    if (o_.afterRecordRow)
        o_.afterRecordRow(QStringLiteral("FAM"), fam.Xref);
    writeFamilyChildren(fam, famIndex, famId, husb, wife);
    for (const TMultimediaLink& link : fam.Media) {
        const qint64 docId = media_.mediaLink(link, false, true, fam.line, nullptr);
        if (docId > 0)
            exec(QStringLiteral("INSERT INTO FAM_DOC (FAM_ID, DOC_ID) VALUES (?, ?)"), {famId, docId});
    }
    for (const TSourceCitation& cit : fam.Citations)
        citations_.citationRow(QStringLiteral("FAM_SOUR"), QStringLiteral("EVEN_TYPE_ID"), famId, cit, CitationWriter::citationText(cit),
                    keys_.resolveNote(cit.NoteText, cit.NoteIndex));
    // A family event is tied to its family by the couple's ids: a family
    // without partners, or with one partner that an earlier family of the
    // file has alone too, has no ids of its own, and keeps its first marriage
    // and divorce in its own row; its other events are listed.
    bool ownCouple = husb > 0 || wife > 0;
    if (ownCouple && !(husb > 0 && wife > 0)) {
        if (oneSidedCouples_.contains(couple)) {
            ownCouple = false;
        } else {
            oneSidedCouples_.insert(couple);
            undo_.push_back([this, couple] { oneSidedCouples_.remove(couple); });
        }
    }
    bool started = false, divorced = false;
    for (const TEvent& e : fam.Events) {
        const int type = lookups_.eventTypeId(e.Tag, e.Type);
        const QVariant date = lookups_.dateId(e.Date, nullptr, e.DateLine);
        const QVariant place = lookups_.placeId(e.Plac, e.Lati, e.Long);
        // The family row shows its first marriage and divorce, as the family
        // editor keeps them; a civil marriage makes the family a civil one.
        // A row still waiting takes them in place (the columns of its insert:
        // 3 TYPE_ID, 4 IS_RAZVOD, 8 DATE_START_ID, 9 PLACE_START_ID,
        // 10 DATE_RAZ_ID, 11 PLACE_RAZ_ID).
        const auto waiting = pendingFamilies_.constFind(famId);
        const bool inRow = ((type == kMarriageType || type == kCivilMarriageType) && !started)
                           || (type == kDivorceType && !divorced);
        if (!ownCouple && (!inRow || !e.Notes.empty() || !e.Citations.empty() || !e.Media.empty()))
            notes_.push_back({e.line, {}, e.Tag, 1});
        if ((type == kMarriageType || type == kCivilMarriageType) && !started) {
            started = true;
            const int famType = type == kCivilMarriageType ? 2 : 1;
            if (waiting != pendingFamilies_.constEnd()) {
                pendingValue(*waiting, 3) = famType;
                pendingValue(*waiting, 8) = date;
                pendingValue(*waiting, 9) = place;
            } else {
                exec(QStringLiteral("UPDATE FAM SET DATE_START_ID = ?, PLACE_START_ID = ?, TYPE_ID = ? WHERE FAM_ID = ?"),
                     {date, place, famType, famId});
            }
        } else if (type == kDivorceType && !divorced) {
            divorced = true;
            if (waiting != pendingFamilies_.constEnd()) {
                pendingValue(*waiting, 4) = 1;
                pendingValue(*waiting, 10) = date;
                pendingValue(*waiting, 11) = place;
            } else {
                exec(QStringLiteral("UPDATE FAM SET IS_RAZVOD = 1, DATE_RAZ_ID = ?, PLACE_RAZ_ID = ? WHERE FAM_ID = ?"),
                     {date, place, famId});
            }
        }
        if (!ownCouple)
            continue;
        // What the line itself says ("1 EVEN Inquest") opens the notes, as a
        // person's event keeps it; "Y" only says that it happened.
        const QString said = e.Value == QLatin1String("Y") ? QString() : e.Value.trimmed();
        const QString notes = keys_.joinedNotes(e.Notes);
        const qint64 evenId = newKey(Key::PersEven);
        const QString evenNotes = said.isEmpty() ? notes : notes.isEmpty() ? said : said + QLatin1Char(' ') + notes;
        insertLater(QStringLiteral("INSERT INTO PERS_EVEN (PERS_EVEN_ID, EVEN_TYPE_ID, PERS_ID, PERS_ID2, DATE_ID, PLACE_ID, "
                                   "NOTES, RESN, CREATE_DATE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, now())"),
                    {evenId, type, husbV, wifeV, date, place, evenNotes, ImportValues::RestrictionToResn(e.more().Resn)});
        keepEventAsWritten(keys_, e, evenId, type, evenNotes);
        if (husb > 0)
            if (const auto role = lookups_.roleOf(type, 1))
                insertLater(QStringLiteral("INSERT INTO PERS_EVEN_MEM (PERS_EVEN_ID, EVEN_TYPE_MEM_ID, PERS_ID) VALUES (?, ?, ?)"),
                        {evenId, *role, husb});
        if (wife > 0)
            if (const auto role = lookups_.roleOf(type, 2))
                insertLater(QStringLiteral("INSERT INTO PERS_EVEN_MEM (PERS_EVEN_ID, EVEN_TYPE_MEM_ID, PERS_ID) VALUES (?, ?, ?)"),
                        {evenId, *role, wife});
        for (const TMultimediaLink& link : e.Media) {
            const qint64 docId = media_.mediaLink(link, false, true, e.line, nullptr);
            if (docId > 0)
                exec(QStringLiteral("INSERT INTO PERS_EVEN_DOC (PERS_EVEN_ID, DOC_ID) VALUES (?, ?)"), {evenId, docId});
        }
        citations_.eventCitationRows(QStringLiteral("PERS_EVEN_SOUR"), evenId, e);
    }
    fam.DbId = famId;
}

} // namespace kl::gedcom
