#include "sync/SyncConflicts.h"

#include "common/strings/FormatText.h"
#include "common/strings/UIStrings.h"
#include "database/dates/SaveDateEdit.h"
#include "database/persons/DisplayNames.h"
#include "database/persons/MainEvents.h"
#include "database/relations/DeleteCascade.h"
#include "database/schema/ProjectUpgrade.h"
#include "platform/core/Error.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <iterator>

namespace kl::sync {

namespace {

const QString kTable = QStringLiteral("MOBILE_CONFLICT");

// A person's texts as HeldTexts numbers them, by their PERS columns.
const char* const kPersonColumns[] = {"SURN", "GIVN", "MIDN", "MAR_SURN", "NOTES"};
const char* const kPlaceColumns[] = {"SHORT_NAME", "LONG_NAME", "NOTES"};

QVariant one(db::Connection& c, const QString& sql, const QVariant& key)
{
    return c.scalar(sql, {{{}, key}});
}

// Writes text `field` of a record (columns from the fixed lists above),
// stamping the record's change and history as an edit does.
void writeText(db::Connection& c, HeldKind kind, int id, int field, const QString& value)
{
    const QVariant key = QVariant::fromValue(id);
    if (kind == HeldKind::Person && field >= 0 && field < int(std::size(kPersonColumns))) {
        c.exec(QStringLiteral("UPDATE PERS SET %1 = ?, MODIFY_DATE = now() WHERE PERS_ID = ?")
                   .arg(QLatin1String(kPersonColumns[field])),
               {{{}, value}, {{}, key}});
        if (field < 4) {
            db::Statement st(c, QStringLiteral("SELECT SEX, SURN, GIVN, MIDN, MAR_SURN, NPFX, NICK, SPFX, NSFX, ALIA "
                                               "FROM PERS WHERE PERS_ID = ?"));
            st.bind(1, id);
            if (st.step()) {
                const PersonNameParts parts = personNameParts(st.text(1), st.text(2), st.text(3), st.text(4), st.text(5),
                                                              st.text(6), st.text(7), st.text(8), st.text(9));
                const QString sex = st.text(0);
                st.reset();
                c.exec(QStringLiteral("UPDATE PERS SET DISPLAY_NAME = ? WHERE PERS_ID = ?"),
                       {{{}, keptOrBuiltDisplayName(c, id, sex, parts)}, {{}, key}});
            }
        }
        c.exec(QStringLiteral("INSERT INTO PERS_HIST (PERS_ID, ACTION_ID, ACTION_DATE) VALUES (?, 1, now())"), {{{}, key}});
    } else if (kind == HeldKind::Family && field == 0) {
        c.exec(QStringLiteral("UPDATE FAM SET NOTES = ?, MODIFY_DATE = now() WHERE FAM_ID = ?"), {{{}, value}, {{}, key}});
        c.exec(QStringLiteral("INSERT INTO FAM_HIST (FAM_ID, ACTION_ID, ACTION_DATE) VALUES (?, 1, now())"), {{{}, key}});
    } else if (kind == HeldKind::Place && field >= 0 && field < int(std::size(kPlaceColumns))) {
        c.exec(QStringLiteral("UPDATE PLACE SET %1 = ?, MODIFY_DATE = now() WHERE PLACE_ID = ?")
                   .arg(QLatin1String(kPlaceColumns[field])),
               {{{}, value}, {{}, key}});
        c.exec(QStringLiteral("INSERT INTO PLACE_HIST (PLACE_ID, ACTION_ID, ACTION_DATE) VALUES (?, 1, now())"), {{{}, key}});
    }
}

QString readText(db::Connection& c, HeldKind kind, int id, int field)
{
    if (kind == HeldKind::Person && field >= 0 && field < int(std::size(kPersonColumns)))
        return one(c, QStringLiteral("SELECT %1 FROM PERS WHERE PERS_ID = ?").arg(QLatin1String(kPersonColumns[field])), id)
            .toString();
    if (kind == HeldKind::Family && field == 0)
        return one(c, QStringLiteral("SELECT NOTES FROM FAM WHERE FAM_ID = ?"), id).toString();
    if (kind == HeldKind::Place && field >= 0 && field < int(std::size(kPlaceColumns)))
        return one(c, QStringLiteral("SELECT %1 FROM PLACE WHERE PLACE_ID = ?").arg(QLatin1String(kPlaceColumns[field])), id)
            .toString();
    return QString();
}

// A person's birth (field 5) or death (6) made what `data` (lifeEventData)
// says: the person's date row takes the values (or goes), the place is set,
// and the event the main date came from follows, as a receive does.
void writeLifeEvent(db::Connection& c, int persId, int field, const QString& data)
{
    const bool birth = field == kPersonHeldTexts;
    const QLatin1String dateColumn(birth ? "BIRTH_DATE_ID" : "DEAD_DATE_ID");
    const QLatin1String placeColumn(birth ? "BIRTH_PLACE_ID" : "DEAD_PLACE_ID");
    const QJsonObject o = QJsonDocument::fromJson(data.toUtf8()).object();
    const QJsonArray values = o.value(QStringLiteral("date")).toArray();
    QVariant place = o.value(QStringLiteral("place")).toVariant();
    if (!place.isNull() && one(c, QStringLiteral("SELECT PLACE_ID FROM PLACE WHERE PLACE_ID = ?"), place).isNull())
        place = QVariant();
    const QVariant oldDate = one(c, QStringLiteral("SELECT %1 FROM PERS WHERE PERS_ID = ?").arg(dateColumn), persId);
    QVariant date;
    QList<int> unused;
    if (values.size() == 11) {
        db::Params p;
        for (const QJsonValue& v : values)
            p.push_back({{}, v.toVariant()});
        if (!oldDate.isNull()) {
            p.push_back({{}, oldDate});
            c.exec(QStringLiteral("UPDATE DATES SET STYLE_ID = ?, TYPE_ID = ?, TYPE_D1 = ?, D1 = ?, M1 = ?, Y1 = ?, "
                                  "TYPE_D2 = ?, D2 = ?, M2 = ?, Y2 = ?, DATE_STR = ? WHERE DATE_ID = ?"),
                   p);
            date = oldDate;
        } else {
            c.exec(QStringLiteral("INSERT INTO DATES (STYLE_ID, TYPE_ID, TYPE_D1, D1, M1, Y1, TYPE_D2, D2, M2, Y2, "
                                  "DATE_STR) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                   p);
            date = c.lastInsertIdFor(QStringLiteral("DATES"));
        }
    } else if (!oldDate.isNull()) {
        unused.append(oldDate.toInt());
    }
    c.exec(QStringLiteral("UPDATE PERS SET %1 = ?, %2 = ?, MODIFY_DATE = now() WHERE PERS_ID = ?").arg(dateColumn, placeColumn),
           {{{}, date}, {{}, place}, {{}, persId}});
    c.exec(QStringLiteral("INSERT INTO PERS_HIST (PERS_ID, ACTION_ID, ACTION_DATE) VALUES (?, 1, now())"), {{{}, persId}});
    if (const qint64 ev = mainEventOf(c, persId, birth ? 67 : 69)) {
        const QVariant evDate = one(c, QStringLiteral("SELECT DATE_ID FROM PERS_EVEN WHERE PERS_EVEN_ID = ?"), ev);
        if (!evDate.isNull() && evDate.toLongLong() != date.toLongLong())
            unused.append(evDate.toInt());
        c.exec(QStringLiteral("UPDATE PERS_EVEN SET DATE_ID = ?, PLACE_ID = ?, MODIFY_DATE = now() WHERE PERS_EVEN_ID = ?"),
               {{{}, date}, {{}, place}, {{}, ev}});
        c.exec(QStringLiteral("INSERT INTO PERS_EVEN_HIST (PERS_EVEN_ID, ACTION_ID, ACTION_DATE) VALUES (?, 1, now())"),
               {{{}, ev}});
    }
    deleteUnusedDates(c, unused);
}

void deleteRecord(db::Connection& c, HeldKind kind, int id)
{
    if (kind == HeldKind::Person && !one(c, QStringLiteral("SELECT PERS_ID FROM PERS WHERE PERS_ID = ?"), id).isNull())
        deletePersonCascade(c, id);
    else if (kind == HeldKind::Family && !one(c, QStringLiteral("SELECT FAM_ID FROM FAM WHERE FAM_ID = ?"), id).isNull())
        deleteFamilyCascade(c, id);
    else if (kind == HeldKind::Place && !one(c, QStringLiteral("SELECT PLACE_ID FROM PLACE WHERE PLACE_ID = ?"), id).isNull())
        deletePlaceCascade(c, id);
}

} // namespace

MobileConflict textConflict(HeldKind kind, int id, int field, const QString& desktop, const QString& received,
                            const QString& left)
{
    MobileConflict c = mobileConflict(kind, id, field, phoneTextAsWritten(received, desktop));
    c.desktop = desktop;
    const bool phoneBlank = c.phone.trimmed().isEmpty(), desktopBlank = desktop.trimmed().isEmpty();
    c.what = phoneBlank && !desktopBlank   ? ConflictCase::DeletedOnPhone
           : desktopBlank && !phoneBlank ? ConflictCase::DeletedHere
                                         : ConflictCase::BothChanged;
    if (isHeldNote(kind, field))
        c.left = heldDigest(left);
    return c;
}

QString conflictFieldName(HeldKind kind, int field, ConflictCase what)
{
    if (field < 0)
        return GetUIString(what == ConflictCase::DeletedHere ? LocRes::sSyncDeletedHere : LocRes::sSyncDeletedOnPhone);
    if (kind == HeldKind::Person) {
        static const LocRes names[] = {LocRes::sSyncFieldSurname, LocRes::sSyncFieldGiven,  LocRes::sSyncFieldMiddle,
                                       LocRes::sSyncFieldMarried, LocRes::sSyncFieldNotes,  LocRes::sSyncFieldBirth,
                                       LocRes::sSyncFieldDeath};
        return field < int(std::size(names)) ? GetUIString(names[field]) : QString();
    }
    if (kind == HeldKind::Place) {
        static const LocRes names[] = {LocRes::sSyncFieldShortName, LocRes::sSyncFieldLongName, LocRes::sSyncFieldNotes};
        return field < int(std::size(names)) ? GetUIString(names[field]) : QString();
    }
    return GetUIString(LocRes::sSyncFieldNotes);
}

QString conflictRecordName(db::Connection& project, HeldKind kind, int id)
{
    const QVariant v = QVariant::fromValue(id);
    switch (kind) {
    case HeldKind::Person:
        return QString(formatText(GetUIString(LocRes::sSyncConflictPerson), {QString::number(id)}) + QLatin1Char(' ')
                       + one(project, QStringLiteral("SELECT DISPLAY_NAME FROM PERS WHERE PERS_ID = ?"), v).toString())
            .trimmed();
    case HeldKind::Family: {
        // A family by its partners' names.
        const QString partners =
            one(project,
                QStringLiteral("SELECT trim(ifnull(A.DISPLAY_NAME, '') || ' – ' || ifnull(B.DISPLAY_NAME, ''), ' –') "
                               "FROM FAM AS F LEFT JOIN PERS AS A ON A.PERS_ID = F.PERS1_ID "
                               "LEFT JOIN PERS AS B ON B.PERS_ID = F.PERS2_ID WHERE F.FAM_ID = ?"),
                v)
                .toString();
        return QString(formatText(GetUIString(LocRes::sSyncConflictFamily), {QString::number(id)}) + QLatin1Char(' ') + partners)
            .trimmed();
    }
    case HeldKind::Place:
        return QString(formatText(GetUIString(LocRes::sSyncConflictPlace), {QString::number(id)}) + QLatin1Char(' ')
                       + one(project, QStringLiteral("SELECT SHORT_NAME FROM PLACE WHERE PLACE_ID = ?"), v).toString())
            .trimmed();
    default:
        // Keys of records a phone made, and child links, hold no texts of their own.
        break;
    }
    return QString();
}

QString lifeEventShown(db::Connection& project, const std::vector<QVariant>& date, const QVariant& place)
{
    QStringList parts;
    if (date.size() == 11 && !date[10].toString().trimmed().isEmpty())
        parts << date[10].toString().trimmed();
    else if (date.size() == 11 && date[5].toInt() != 0)
        parts << QString::number(date[5].toInt());
    if (!place.isNull()) {
        const QString name = one(project, QStringLiteral("SELECT SHORT_NAME FROM PLACE WHERE PLACE_ID = ?"), place).toString();
        if (!name.isEmpty())
            parts << name;
    }
    return parts.isEmpty() ? GetUIString(LocRes::sSyncNoValue) : parts.join(QStringLiteral(", "));
}

QString lifeEventData(const std::vector<QVariant>& date, const QVariant& place)
{
    QJsonObject o;
    QJsonArray values;
    if (date.size() == 11)
        for (const QVariant& v : date)
            values.append(QJsonValue::fromVariant(v));
    o.insert(QStringLiteral("date"), values);
    o.insert(QStringLiteral("place"), place.isNull() ? QJsonValue() : QJsonValue(place.toLongLong()));
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

void rememberConflicts(db::Connection& project, const QString& clientNo, const std::vector<MobileConflict>& conflicts)
{
    if (conflicts.empty())
        return;
    addLaterTables(project);
    db::Statement put(project,
                      QStringLiteral("INSERT INTO MOBILE_CONFLICT (CLIENT_NO, REC_KIND, REC_ID, FIELD, CONFLICT_CASE, DESKTOP_VALUE, "
                                     "PHONE_VALUE, PHONE_DATA, LEFT_DIGEST, CREATE_DATE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, now()) "
                                     "ON CONFLICT (CLIENT_NO, REC_KIND, REC_ID, FIELD) DO UPDATE SET "
                                     "CONFLICT_CASE = excluded.CONFLICT_CASE, DESKTOP_VALUE = excluded.DESKTOP_VALUE, "
                                     "PHONE_VALUE = excluded.PHONE_VALUE, PHONE_DATA = excluded.PHONE_DATA, "
                                     "LEFT_DIGEST = excluded.LEFT_DIGEST WHERE CONFLICT_CASE IS NOT excluded.CONFLICT_CASE "
                                     "OR DESKTOP_VALUE IS NOT excluded.DESKTOP_VALUE OR PHONE_VALUE IS NOT excluded.PHONE_VALUE "
                                     "OR PHONE_DATA IS NOT excluded.PHONE_DATA OR LEFT_DIGEST IS NOT excluded.LEFT_DIGEST"));
    // A row as it stands is not written again: the same receive twice
    // changes nothing, its key sequence included.
    db::Statement same(project, QStringLiteral("SELECT COUNT(*) FROM MOBILE_CONFLICT WHERE CLIENT_NO = ? AND REC_KIND = ? "
                                               "AND REC_ID = ? AND FIELD = ? AND CONFLICT_CASE = ? AND DESKTOP_VALUE IS ? "
                                               "AND PHONE_VALUE IS ? AND PHONE_DATA IS ? AND LEFT_DIGEST IS ?"));
    for (const MobileConflict& c : conflicts) {
        const db::Params values{{{}, clientNo},
                                {{}, int(c.kind)},
                                {{}, c.id},
                                {{}, c.field},
                                {{}, int(c.what)},
                                {{}, c.desktop},
                                {{}, c.phone},
                                {{}, c.phoneData.isEmpty() ? QVariant() : QVariant(c.phoneData)},
                                {{}, c.left.isEmpty() ? QVariant() : QVariant(QString::fromLatin1(c.left))}};
        same.reset();
        same.clearBindings();
        same.bindAll(values);
        if (same.step() && same.int64(0) > 0)
            continue;
        put.reset();
        put.clearBindings();
        put.bindAll(values);
        put.execute();
    }
}

std::vector<StoredConflict> storedConflicts(db::Connection& project)
{
    std::vector<StoredConflict> out;
    if (!project.tableExists(kTable))
        return out;
    db::Statement st(project, QStringLiteral("SELECT CONFLICT_ID, CLIENT_NO, REC_KIND, REC_ID, FIELD, CONFLICT_CASE, DESKTOP_VALUE, "
                                             "PHONE_VALUE, PHONE_DATA, LEFT_DIGEST FROM MOBILE_CONFLICT ORDER BY CONFLICT_ID"));
    while (st.step()) {
        StoredConflict s;
        s.conflictId = int(st.int64(0));
        s.clientNo = st.text(1);
        s.c.kind = HeldKind(st.int64(2));
        s.c.id = int(st.int64(3));
        s.c.field = int(st.int64(4));
        const qint64 what = st.int64(5);
        s.c.what = what == 1 ? ConflictCase::DeletedOnPhone : what == 2 ? ConflictCase::DeletedHere : ConflictCase::BothChanged;
        s.c.desktop = st.text(6);
        s.c.phone = st.text(7);
        s.c.phoneData = st.text(8);
        s.c.left = st.text(9).toLatin1();
        out.push_back(std::move(s));
    }
    for (StoredConflict& s : out) {
        s.record = conflictRecordName(project, s.c.kind, s.c.id);
        s.field = conflictFieldName(s.c.kind, s.c.field, s.c.what);
    }
    return out;
}

void resolveConflict(db::Connection& project, int conflictId, bool phone)
{
    const std::vector<StoredConflict> all = storedConflicts(project);
    const auto it = std::find_if(all.begin(), all.end(), [&](const StoredConflict& s) { return s.conflictId == conflictId; });
    if (it == all.end())
        throw Error(QStringLiteral("The conflict %1 is no longer listed").arg(conflictId));
    const MobileConflict& c = it->c;
    db::Transaction tr(project);
    if (c.field < 0) {
        // The side that deleted the record wins by deleting it again.
        if (phone == (c.what == ConflictCase::DeletedOnPhone))
            deleteRecord(project, c.kind, c.id);
        // Kept over the phone's delete: the phone no longer holds it, and its
        // next receive leaves it as one made here.
        else if (c.what == ConflictCase::DeletedOnPhone && project.tableExists(QStringLiteral("MOBILE_HELD")))
            project.exec(QStringLiteral("DELETE FROM MOBILE_HELD WHERE CLIENT_NO = ? AND REC_KIND = ? AND REC_ID = ?"),
                         {{{}, it->clientNo}, {{}, int(c.kind)}, {{}, c.id}});
    } else if (c.kind == HeldKind::Person && c.field >= kPersonHeldTexts) {
        if (phone)
            writeLifeEvent(project, c.id, c.field, c.phoneData);
    } else if (phone) {
        writeText(project, c.kind, c.id, c.field, c.phone);
    } else if (c.kind == HeldKind::Place) {
        // What a phone sends back of a place is not kept as what it holds
        // (it may hold a place several times): its value is, now that the
        // user has seen it.
        rememberPhoneValue(project, it->clientNo, c.kind, c.id, c.field, c.phone);
    } else if (!c.left.isEmpty() && heldDigest(readText(project, c.kind, c.id, c.field)) == c.left) {
        // The note as the receive left it (both texts): the desktop's alone.
        // One edited since keeps the edit.
        writeText(project, c.kind, c.id, c.field, c.desktop);
    }
    project.exec(QStringLiteral("DELETE FROM MOBILE_CONFLICT WHERE CONFLICT_ID = ?"), {{{}, conflictId}});
    tr.commit();
}

} // namespace kl::sync
