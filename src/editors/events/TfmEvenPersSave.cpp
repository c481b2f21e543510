// Saving the event editor: the checks and refusals, then the event, its
// picture, history, participants, custom values, documents, citations and the
// person and family columns of the fixed types in one transaction.
#include "editors/events/TfmEvenPers.h"

#include "common/MainState.h"
#include "common/dates/DateClock.h"
#include "common/dates/TcxDateEditM.h"
#include "common/places/TcxPlaceEditM.h"
#include "common/report/ShowTrace.h"
#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
#include "database/dates/SaveDateEdit.h"
#include "database/persons/EventRoleLimit.h"
#include "database/persons/LivingPersons.h"
#include "database/persons/MainEvents.h"
#include "database/places/FindOrCreatePlace.h"
#include "database/relations/RelationSql.h"
#include "editors/panels/CitationsPanel.h"
#include "editors/panels/DocumentsPanel.h"
#include "editors/person/PersonSupport.h"
#include "platform/core/Error.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/WaitCursor.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>

#include <cmath>

namespace kl {

using rel::firstRow;

namespace {

// A null that still carries its type, so the bound parameter is an empty integer and not an
// untyped value.
QVariant nullInt()
{
    return QVariant(QMetaType::fromType<int>());
}

// Main persons are held as plain ints where 0 or less means nobody; such an id goes to the
// database as null, so no row refers to person 0.
QVariant idOrNull(int id)
{
    return id > 0 ? QVariant(id) : nullInt();
}

QVariant optId(std::optional<int> id)
{
    return id ? QVariant(*id) : nullInt();
}

// The VALUE_NUMBER column holds every numeric kind as a double, so its empty value is a null of
// that type.
QVariant nullNumber()
{
    return QVariant(QMetaType::fromType<double>());
}

// Half to even at two decimals, on the decimal text so that 12.345 rounds as written.
double roundHalfEven2(double v)
{
    const double scaled = v * 100.0;
    const double floorV = std::floor(scaled);
    // The distance from the lower cent decides the case. A binary double rarely holds exactly .5
    // here, hence the 1e-9 tolerance. 12.345 gives about 1234.5, whose floor 1234 is even, so the
    // result is 12.34; 12.355 gives 1235.5, whose floor is odd, so it goes up to 12.36.
    const double diff = scaled - floorV;
    double r;
    if (std::fabs(diff - 0.5) < 1e-9)
        r = std::fmod(floorV, 2.0) == 0.0 ? floorV : floorV + 1.0;
    else
        r = std::round(scaled);
    return r / 100.0;
}

} // namespace

// Parses with the C locale, so the decimal sign is a point whatever the system locale;
// loadFieldValues formats with the same locale. Blank text gives no value, unreadable text throws,
// and the rest is rounded to two decimals.
std::optional<double> TfmEvenPers::numberValue(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    if (!ok)
        throw Error(QStringLiteral("'%1' is not a valid number").arg(t));
    const double r = roundHalfEven2(v);
    // Zero counts as no value, and the test comes after rounding: 0.004 and 0.005 both round to 0
    // and are stored as null, just like a blank field.
    if (r == 0.0)
        return std::nullopt;
    return r;
}

// Marks the missing required fields and returns false if there are any. While fHeld is set no
// message box appears, and neither the type id nor the second person is demanded.
bool TfmEvenPers::validate()
{
    bool ok = true;
    // Runs for filled fields too, passing their state to markRequired each time, and does not stop
    // at the first gap, so one attempt marks all missing fields together.
    auto check = [&](QLineEdit* edit, bool missing) {
        markRequired(edit, missing, GetUIString(LocRes::sRequestField));
        if (missing)
            ok = false;
    };
    // Typed text alone is not enough outside held mode: the type must also have been resolved to
    // an id above 0, because the id is what gets stored.
    check(edEvenType, edEvenType->text().trimmed().isEmpty() || (!fHeld && fEvenTypeId <= 0));
    check(edMainMember1, edMainMember1->text().trimmed().isEmpty());
    // The second person is required only while its layout item is shown, that is, not explicitly
    // hidden.
    if (!fHeld && !lcEvenPersItemMM2->isHidden())
        check(edMainMember2, edMainMember2->text().trimmed().isEmpty());
    if (!ok && !fHeld)
        ui::messageBox(GetUIString(LocRes::sRequestField), GetUIString(LocRes::sWarning), static_cast<int>(ui::Button::Ok),
                       ui::Icon::Warning, ui::Button::Ok, this);
    return ok;
}

// Asked for new events only, and before the transaction opens, so its message boxes do not wait
// inside one. Types 67 and 83 are refused outright; other types are checked against the limit of
// events per person.
bool TfmEvenPers::mayCreate()
{
    if (fEvenTypeId == 67 || fEvenTypeId == 83) {
        ui::messageBox(GetUIString(LocRes::sWarnManualBirthWedd), GetUIString(LocRes::sWarning), static_cast<int>(ui::Button::Ok),
                       ui::Icon::Warning, ui::Button::Ok, this);
        return false;
    }
    // A count of 0 or none means the type has no limit, as the pick dialog reads it.
    const auto limit = eventRoleLimit(dmMain->ADOConnection, fEvenTypeId);
    if (!limit)
        return true;
    // Each main person is counted separately, and one at the limit is enough to refuse. Only
    // participations in a role with a nonzero STATUS count. With a limit of 1, one stored event
    // gives 1 >= 1 and stops the save.
    for (int persId : {fMainPers1, fMainPers2}) {
        if (persId <= 0)
            continue;
        const auto r = firstRow(QStringLiteral("SELECT COUNT(*) FROM (PERS_EVEN_MEM AS M INNER JOIN PERS_EVEN AS E ON "
                                               "M.PERS_EVEN_ID = E.PERS_EVEN_ID) INNER JOIN EVEN_TYPE_MEM AS R ON "
                                               "M.EVEN_TYPE_MEM_ID = R.EVEN_TYPE_MEM_ID WHERE M.PERS_ID = ? AND E.EVEN_TYPE_ID = ? "
                                               "AND R.STATUS <> 0"),
                                {{{}, persId}, {{}, fEvenTypeId}});
        if (!r.empty() && r[0].toInt() >= *limit) {
            ui::messageBox(GetUIString(LocRes::sEventFreqExceeded), GetUIString(LocRes::sError), static_cast<int>(ui::Button::Ok),
                           ui::Icon::Error, ui::Button::Ok, this);
            return false;
        }
    }
    return true;
}

// Returns true when the editor may be treated as saved. The steps depend on their order: date and
// place come first because the event row needs their ids, then the event itself because all
// dependent rows need fEvenId, and the editor's own state moves on only after the commit.
bool TfmEvenPers::SaveEvent()
{
    if (!validate())
        return false;
    // A held editor writes nothing to the database here; passing validate() is all that success
    // means.
    if (fHeld)
        return true;
    const bool isNew = fMode == ModeNew;
    if (isNew && !mayCreate())
        return false;

    // What a failed save must give back: the new event's id and the date
    // records the save wrote keys into.
    const int evenIdBefore = fEvenId;
    std::vector<std::pair<TcxDateEditM*, TDateStruct>> dates;
    // findChildren searches the whole widget tree, so date edits nested in panels are captured
    // along with those placed directly on the form.
    for (TcxDateEditM* e : findChildren<TcxDateEditM*>())
        dates.emplace_back(e, e->DateRec);

    ui::WaitScope wait;
    try {
        // Declared inside the try block, so an exception destroys the transaction without reaching
        // commit() before the handler below runs.
        db::Transaction t(dmMain->ADOConnection);
        QString idText;
        const QVariant dateId = optId(SaveDateEdit(*edDate, idText));
        const QVariant placeId = optId(FindOrCreatePlace(*edPlace));
        const QVariant resn = fResn > 0 ? QVariant(fResn) : nullInt();
        // The order must match the placeholders of both statements below. The insert uses these
        // seven values as they stand; the update appends the event id as the eighth, for its WHERE
        // clause.
        db::Params values{{{}, fEvenTypeId},     {{}, idOrNull(fMainPers1)}, {{}, idOrNull(fMainPers2)}, {{}, dateId},
                          {{}, placeId},         {{}, edNotes->toPlainText()}, {{}, resn}};
        if (isNew) {
            rel::exec(QStringLiteral("INSERT INTO PERS_EVEN (EVEN_TYPE_ID, PERS_ID, PERS_ID2, DATE_ID, PLACE_ID, NOTES, RESN, CREATE_DATE) "
                                     "VALUES (?, ?, ?, ?, ?, ?, ?, now())"),
                      values);
            // Must follow the insert directly: the picture, history, participants, field values
            // and both panels are all keyed by this id.
            fEvenId = dmMain->GetMaxID(QStringLiteral("PERS_EVEN"), QStringLiteral("PERS_EVEN_ID"));
        } else {
            values.push_back({{}, fEvenId});
            rel::exec(QStringLiteral("UPDATE PERS_EVEN SET EVEN_TYPE_ID = ?, PERS_ID = ?, PERS_ID2 = ?, DATE_ID = ?, PLACE_ID = ?, "
                                     "NOTES = ?, RESN = ?, MODIFY_DATE = now() WHERE PERS_EVEN_ID = ?"),
                      values);
        }
        // The picture column is written only when the user changed the
        // picture: re-encoding an unchanged one at every save would lose
        // quality, and a removed one must go.
        if (fPictureTouched) {
            // A removed picture is a null image here and is written as a null blob, which clears
            // the stored one.
            const QVariant blob = fPicture.isNull() ? QVariant(QMetaType::fromType<QByteArray>())
                                                    : QVariant(encodeEventPicture(fPicture, mainState().JpegQuality));
            rel::exec(QStringLiteral("UPDATE PERS_EVEN SET IMAGE_FOTO = ? WHERE PERS_EVEN_ID = ?"), {{{}, blob}, {{}, fEvenId}});
        }
        // Each successful save adds one history row, with action 0 for a new event and 1 for a
        // changed one.
        rel::exec(QStringLiteral("INSERT INTO PERS_EVEN_HIST (PERS_EVEN_ID, ACTION_ID, ACTION_DATE) VALUES (?, ?, now())"),
                  {{{}, fEvenId}, {{}, isNew ? 0 : 1}});
        saveParticipants(isNew);
        saveFieldValues(isNew);
        documents->save(fEvenId, isNew);
        sources->save(fEvenId, isNew);

        // At most one branch of the chain below runs. An absent person is bound as null, and an
        // SQL comparison with null matches no row, so an event lacking one of the two persons
        // leaves FAM unchanged. The pair must also stand in the same order as PERS1_ID and
        // PERS2_ID.
        const QVariant p1 = idOrNull(fMainPers1), p2 = idOrNull(fMainPers2);
        if (fEvenTypeId == 85)
            rel::exec(QStringLiteral("UPDATE FAM SET IS_RAZVOD = 1, DATE_RAZ_ID = ?, PLACE_RAZ_ID = ? WHERE PERS1_ID = ? AND PERS2_ID = ?"),
                      {{{}, dateId}, {{}, placeId}, {{}, p1}, {{}, p2}});
        // Of several births or deaths the first is the person's: only that
        // one sets the person row's date and place.
        else if (fEvenTypeId == 69 && !isMainEvent(dmMain->ADOConnection, fEvenId, 69, fMainPers1))
            rel::exec(QStringLiteral("UPDATE PERS SET IS_LIFE = 0 WHERE PERS_ID = ?"), {{{}, p1}});
        else if (fEvenTypeId == 69)
            rel::exec(QStringLiteral("UPDATE PERS SET IS_LIFE = 0, DEAD_DATE_ID = ?, DEAD_PLACE_ID = ? WHERE PERS_ID = ?"),
                      {{{}, dateId}, {{}, placeId}, {{}, p1}});
        else if (!isNew && fEvenTypeId == 67 && isMainEvent(dmMain->ADOConnection, fEvenId, 67, fMainPers1))
            rel::exec(QStringLiteral("UPDATE PERS SET BIRTH_DATE_ID = ?, BIRTH_PLACE_ID = ? WHERE PERS_ID = ?"),
                      {{{}, dateId}, {{}, placeId}, {{}, p1}});
        else if (fEvenTypeId == 83 || fEvenTypeId == 84)
            // The family row shows the date and place of its kind's marriage,
            // a new marriage event's as well as a changed one's.
            rel::exec(QStringLiteral("UPDATE FAM SET DATE_START_ID = ?, PLACE_START_ID = ? WHERE PERS1_ID = ? AND PERS2_ID = ? "
                                     "AND COALESCE(TYPE_ID, 1) = ?"),
                      {{{}, dateId}, {{}, placeId}, {{}, p1}, {{}, p2}, {{}, fEvenTypeId == 84 ? 2 : 1}});
        // A birth, death or burial saved here may show the person cannot be living.
        markPersonNotLiving(dmMain->ADOConnection, fMainPers1, dateClockToday().year());
        // Kept after the last write, so that the living mark set just above stands or falls with
        // the event.
        t.commit();
    } catch (const std::exception& e) {
        // The mode is still ModeNew at this point, because SetMode runs only after a commit. With
        // the old id back, another attempt inserts the event afresh instead of relying on an id
        // that was never committed.
        fEvenId = evenIdBefore;
        for (auto& [edit, rec] : dates)
            edit->DateRec = rec;
        // A ReportedError ends the save without a trace; other standard exceptions are shown.
        if (!dynamic_cast<const ReportedError*>(&e))
            ShowTrace(e);
        return false;
    }
    // Stored now: later saves of this editor update what was inserted.
    if (isNew)
        SetMode(ModeEdit, QStringLiteral("%1, [%2]").arg(GetUIString(LocRes::sEditEvenCaption)).arg(fEvenId));
    // Emptied only after the commit, so a failed save keeps its list of rows to delete for the
    // next attempt.
    dxMemDelete.clear();
    fPictureTouched = false;
    fModified = false;
    // The main window's event and document lists show what was written.
    person::afterPersonSaved(fMainPers1);
    return true;
}

// Keeps the participant row of a main person in step with the event's own person columns. A new
// event only inserts, and only if both role and person are set. For a stored event the role's row
// is inserted, updated or deleted as needed; a role of 0 or less means there is nothing to keep.
void TfmEvenPers::saveMainRole(int role, int persId, bool isNew)
{
    if (isNew) {
        if (persId > 0 && role > 0)
            rel::exec(QStringLiteral("INSERT INTO PERS_EVEN_MEM (PERS_EVEN_ID, EVEN_TYPE_MEM_ID, PERS_ID) VALUES (?, ?, ?)"),
                      {{{}, fEvenId}, {{}, role}, {{}, persId}});
        return;
    }
    if (role <= 0)
        return;
    // Clearing the person removes all rows of this role from the event, not just the first.
    if (persId < 1) {
        rel::exec(QStringLiteral("DELETE FROM PERS_EVEN_MEM WHERE PERS_EVEN_ID = ? AND EVEN_TYPE_MEM_ID = ?"), {{{}, fEvenId}, {{}, role}});
        return;
    }
    // If several rows share the role, the one with the lowest key is taken over and the others
    // stay untouched.
    const auto found = firstRow(QStringLiteral("SELECT PERS_EVEN_MEM_ID FROM PERS_EVEN_MEM WHERE PERS_EVEN_ID = ? AND EVEN_TYPE_MEM_ID = ? "
                                               "ORDER BY PERS_EVEN_MEM_ID"),
                                {{{}, fEvenId}, {{}, role}});
    if (found.empty())
        rel::exec(QStringLiteral("INSERT INTO PERS_EVEN_MEM (PERS_EVEN_ID, EVEN_TYPE_MEM_ID, PERS_ID) VALUES (?, ?, ?)"),
                  {{{}, fEvenId}, {{}, role}, {{}, persId}});
    else
        rel::exec(QStringLiteral("UPDATE PERS_EVEN_MEM SET PERS_EVEN_ID = ?, EVEN_TYPE_MEM_ID = ?, PERS_ID = ? WHERE PERS_EVEN_MEM_ID = ?"),
                  {{{}, fEvenId}, {{}, role}, {{}, persId}, {{}, found[0]}});
}

// Writes the two main roles, then the listed participants, then the deletions, and finally gives
// the newly inserted list rows their keys. Needs a valid fEvenId.
void TfmEvenPers::saveParticipants(bool isNew)
{
    saveMainRole(fMainRole1, fMainPers1, isNew);
    saveMainRole(fMainRole2, fMainPers2, isNew);
    for (EventMemRow& m : dxMem) {
        if (isNew || m.PERS_EVEN_MEM_ID.isNull()) {
            rel::exec(QStringLiteral("INSERT INTO PERS_EVEN_MEM (PERS_EVEN_ID, EVEN_TYPE_MEM_ID, PERS_ID) VALUES (?, ?, ?)"),
                      {{{}, fEvenId}, {{}, m.EVEN_TYPE_MEM_ID}, {{}, m.PERS_ID}});
        } else {
            rel::exec(QStringLiteral("UPDATE PERS_EVEN_MEM SET PERS_EVEN_ID = ?, EVEN_TYPE_MEM_ID = ?, PERS_ID = ? WHERE PERS_EVEN_MEM_ID = ?"),
                      {{{}, fEvenId}, {{}, m.EVEN_TYPE_MEM_ID}, {{}, m.PERS_ID}, {{}, m.PERS_EVEN_MEM_ID}});
        }
    }
    // Deletions concern rows already stored, so a new event has none to carry out.
    if (!isNew)
        for (int id : dxMemDelete)
            rel::exec(QStringLiteral("DELETE FROM PERS_EVEN_MEM WHERE PERS_EVEN_MEM_ID = ?"), {{{}, id}});
    // The keys of rows written now are read back at the next load; until then a
    // second save of this editor must not insert them again.
    if (!dxMem.empty()) {
        const auto stored = rel::rows(QStringLiteral("SELECT PERS_EVEN_MEM_ID, EVEN_TYPE_MEM_ID, PERS_ID FROM PERS_EVEN_MEM WHERE "
                                                     "PERS_EVEN_ID = ? ORDER BY PERS_EVEN_MEM_ID"),
                                      {{{}, fEvenId}});
        // Prevents one stored row from being given to two list rows. Keys already known are ticked
        // off first, and only then are the rest matched by role and person. If the same person is
        // listed twice in one role and rows 11 and 12 were inserted, the first entry takes 11 and
        // the second 12.
        std::vector<bool> used(stored.size(), false);
        for (EventMemRow& m : dxMem) {
            if (!m.PERS_EVEN_MEM_ID.isNull()) {
                for (size_t i = 0; i < stored.size(); ++i)
                    if (stored[i][0] == m.PERS_EVEN_MEM_ID)
                        used[i] = true;
            }
        }
        for (EventMemRow& m : dxMem) {
            if (!m.PERS_EVEN_MEM_ID.isNull())
                continue;
            for (size_t i = 0; i < stored.size(); ++i) {
                // Rows in a main role are passed over because saveMainRole looks after them; their
                // keys must not end up in the list.
                if (!used[i] && stored[i][1].toInt() == m.EVEN_TYPE_MEM_ID && stored[i][2].toInt() == m.PERS_ID
                    && stored[i][1].toInt() != fMainRole1 && stored[i][1].toInt() != fMainRole2) {
                    used[i] = true;
                    m.PERS_EVEN_MEM_ID = stored[i][0];
                    break;
                }
            }
        }
    }
}

void TfmEvenPers::loadFieldValues()
{
    // Inserting into the map replaces an earlier entry, so with the rowid order the latest row
    // wins if a field has several.
    QMap<int, std::vector<QVariant>> stored;
    for (const auto& v : rel::rows(QStringLiteral("SELECT EVEN_TYPE_FIELD_ID, VALUE_NUMBER, VALUE_TEXT, VALUE_MEMO FROM PERS_EVEN_VALUE "
                                                  "WHERE PERS_EVEN_ID = ? ORDER BY rowid"),
                                   {{{}, fEvenId}}))
        stored.insert(v[0].toInt(), v);
    for (const FieldRow& f : dxFields) {
        QWidget* editor = fieldEditors_.value(f.FIELD_NAME);
        // The field id is the number that follows the first six characters of the name; saving
        // reads it the same way, so both must change together.
        const int id = f.FIELD_NAME.mid(6).toInt();
        // A field without a stored row leaves its editor as it is.
        if (!editor || !stored.contains(id))
            continue;
        const auto& v = stored[id];
        const QString& kind = f.FIELD_TYPE;
        // Setting a loaded value must not run the slots that react to the editor's own change
        // signals.
        const QSignalBlocker block(editor);
        if (kind == QStringLiteral("MEMO"))
            setEditorText(editor, v[3].toString());
        else if (kind == QStringLiteral("BOOL") || kind == QStringLiteral("TEXT") || kind == QStringLiteral("URL")
                 || kind == QStringLiteral("EMAIL"))
            setEditorText(editor, v[2].toString());
        else if (kind == QStringLiteral("INTEGER"))
            static_cast<QLineEdit*>(editor)->setText(v[1].isNull() ? QString() : QString::number(v[1].toLongLong()));
        else if (kind == QStringLiteral("NUMBER"))
            static_cast<QLineEdit*>(editor)->setText(v[1].isNull() ? QString() : QLocale::c().toString(v[1].toDouble(), 'f', 2));
        else if (kind == QStringLiteral("DICT"))
            setDictValue(editor, v[1].isNull() ? 0 : static_cast<int>(v[1].toDouble()));
        else if (kind == QStringLiteral("PLACE") || kind == QStringLiteral("DATE"))
            setEditorText(editor, v[1].isNull() ? QString() : QString::number(static_cast<qint64>(v[1].toDouble())));
    }
}

// Stores one row per field that has an editor, in the column its kind calls for. It runs inside
// SaveEvent's transaction, so a number that cannot be read throws and abandons the whole save, not
// just this field.
void TfmEvenPers::saveFieldValues(bool isNew)
{
    for (const FieldRow& f : dxFields) {
        QWidget* editor = fieldEditors_.value(f.FIELD_NAME);
        if (!editor)
            continue;
        const int id = f.FIELD_NAME.mid(6).toInt();
        const QString& kind = f.FIELD_TYPE;
        const char* column = "VALUE_NUMBER";
        QVariant value;
        if (kind == QStringLiteral("MEMO")) {
            column = "VALUE_MEMO";
            value = static_cast<QPlainTextEdit*>(editor)->toPlainText();
        } else if (kind == QStringLiteral("BOOL")) {
            column = "VALUE_TEXT";
            value = static_cast<QCheckBox*>(editor)->isChecked() ? QStringLiteral("True") : QStringLiteral("False");
        } else if (kind == QStringLiteral("INTEGER")) {
            const QString t = static_cast<QLineEdit*>(editor)->text().trimmed();
            bool ok = true;
            const qlonglong n = t.toLongLong(&ok);
            if (!t.isEmpty() && !ok)
                throw Error(QStringLiteral("'%1' is not a valid integer").arg(t));
            // Blank text also fails toLongLong, which is why emptiness is tested separately: blank
            // becomes null, while a typed 0 is stored as 0, unlike in a NUMBER field.
            value = t.isEmpty() ? nullNumber() : QVariant(static_cast<double>(n));
        } else if (kind == QStringLiteral("NUMBER")) {
            const auto n = numberValue(static_cast<QLineEdit*>(editor)->text());
            value = n ? QVariant(*n) : nullNumber();
        } else if (kind == QStringLiteral("PLACE")) {
            // Place and date fields store the id of their record as a number; the record itself
            // may be written here, within the same transaction.
            const auto p = FindOrCreatePlace(*static_cast<TcxPlaceEditM*>(editor));
            value = p ? QVariant(static_cast<double>(*p)) : nullNumber();
        } else if (kind == QStringLiteral("DATE")) {
            QString idText;
            const auto d = SaveDateEdit(*static_cast<TcxDateEditM*>(editor), idText);
            value = d ? QVariant(static_cast<double>(*d)) : nullNumber();
        } else if (kind == QStringLiteral("DICT")) {
            // An editor without this property yields 0, which is stored as null like any
            // unselected entry.
            const int rec = editor->property("recordId").toInt();
            value = rec > 0 ? QVariant(static_cast<double>(rec)) : nullNumber();
        } else {
            column = "VALUE_TEXT";
            value = static_cast<QLineEdit*>(editor)->text();
        }
        // A column name cannot be a bound parameter, so it goes into the statement text; it is
        // always one of the three literals chosen above, while the value itself is bound.
        const QString col = QString::fromLatin1(column);
        // A new event has no values yet, so the lookup is skipped. Empty fields are written as
        // well, so clearing a field overwrites its old value.
        bool exists = false;
        if (!isNew) {
            const auto r = firstRow(QStringLiteral("SELECT COUNT(*) FROM PERS_EVEN_VALUE WHERE PERS_EVEN_ID = ? AND EVEN_TYPE_FIELD_ID = ?"),
                                    {{{}, fEvenId}, {{}, id}});
            exists = !r.empty() && r[0].toInt() > 0;
        }
        if (exists)
            rel::exec(QStringLiteral("UPDATE PERS_EVEN_VALUE SET %1 = ? WHERE PERS_EVEN_ID = ? AND EVEN_TYPE_FIELD_ID = ?").arg(col),
                      {{{}, value}, {{}, fEvenId}, {{}, id}});
        else
            rel::exec(QStringLiteral("INSERT INTO PERS_EVEN_VALUE (PERS_EVEN_ID, EVEN_TYPE_FIELD_ID, %1) VALUES (?, ?, ?)").arg(col),
                      {{{}, fEvenId}, {{}, id}, {{}, value}});
    }
}

} // namespace kl
