// Saving the person editor: the checks, then the person, its portraits,
// history, facts, names, documents, citations and fixed events in one
// transaction, and the link to the relative the new person was made for.
#include "editors/person/PersonSaver.h"
#include "editors/person/TfmPers.h"
#include "editors/StoredText.h"

#include "common/strings/CountedText.h"
#include "common/MainState.h"
#include "common/dates/DateArithmetic.h"
#include "common/dates/DateClock.h"
#include "common/dates/TcxDateEditM.h"
#include "common/places/TcxPlaceEditM.h"
#include "common/report/ShowTrace.h"
#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
#include "database/dates/SaveDateEdit.h"
#include "database/persons/LivingPersons.h"
#include "database/persons/PersonNameIndex.h"
#include "database/places/FindOrCreatePlace.h"
#include "database/schema/FactColumns.h"
#include "database/schema/GedcomEvents.h"
#include "database/schema/GedcomNames.h"
#include "database/relations/RelationOps.h"
#include "database/relations/RelationSql.h"
#include "editors/person/PersonSupport.h"
#include "editors/person/PersonRules.h"
#include "platform/core/Error.h"
#include "platform/text/Format.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/WaitCursor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QSpinBox>

#include <algorithm>

namespace kl {

using rel::firstRow;
using rel::keepUnchanged;
using rel::sameValue;
using rel::rows;

namespace {

// Turns an optional row id into a value to bind. Without an id it gives a null typed as int, not
// an invalid QVariant, so the parameter still carries a type when the column is set to NULL.
QVariant nullId(std::optional<int> id)
{
    return id ? QVariant(*id) : QVariant(QMetaType::fromType<int>());
}

QString trimmed(const QLineEdit* e)
{
    return e->text().trimmed();
}

// Prefers DATE_STR and falls back to the typed text. Both can be empty, and checkRelative tests
// for that.
QString dateText(const TDateStruct& d)
{
    return d.DATE_STR.isEmpty() ? d.TypedText : d.DATE_STR;
}


// The name and birth date of a stored person, as checkRelative compares them with the person being
// entered.
struct Relative {
    QString name;
    TDateStruct birth;
};

// Reads a stored person for checkRelative. A missing person leaves the name empty, and a null or
// non-positive date id or a date that cannot be read leaves DATE_ID at -1, so the caller gets a
// usable record in each of these cases.
Relative relative(int persId)
{
    Relative r;
    r.birth.DATE_ID = -1;
    const auto p = firstRow(QStringLiteral("SELECT DISPLAY_NAME, BIRTH_DATE_ID FROM PERS WHERE PERS_ID = ?"), {{{}, persId}});
    if (p.empty())
        return r;
    r.name = p[0].toString();
    if (!p[1].isNull() && p[1].toInt() > 0)
        if (auto d = ReadDateRecord(p[1].toInt()))
            r.birth = *d;
    return r;
}

} // namespace

// Looks for other persons with the same surname, given name and middle name, and asks the user
// whether to go on. It returns true when there is nothing to ask or the answer is Yes; it runs
// before the transaction, so stopping here leaves the database as it was.
bool PersonSaver::checkDuplicates()
{
    const QString surn = trimmed(fm.edSurn);
    const QString givn = trimmed(fm.edGivn);
    const QString midn = trimmed(fm.edMidn);
    // A stored person whose name was not changed is not asked about it: the
    // question is whether to change the name.
    if (fm.fMode != RecordEditor::ModeNew && fm.fLoadedNames.size() == 3 && fm.fLoadedNames[0].compare(surn, Qt::CaseInsensitive) == 0
        && fm.fLoadedNames[1].compare(givn, Qt::CaseInsensitive) == 0 && fm.fLoadedNames[2].compare(midn, Qt::CaseInsensitive) == 0)
        return true;
    // One pass over PERS: the name parts compare without regard to case.
    const auto found = rows(QStringLiteral("SELECT P.PERS_ID, P.SURN, P.GIVN, P.MIDN, DB.DATE_STR, DD.DATE_STR FROM PERS AS P LEFT OUTER "
                                           "JOIN DATES AS DB ON P.BIRTH_DATE_ID = DB.DATE_ID LEFT OUTER JOIN DATES AS DD ON "
                                           "P.DEAD_DATE_ID = DD.DATE_ID WHERE UCASE(P.SURN) = UCASE(?) AND UCASE(P.GIVN) = UCASE(?) "
                                           "AND UCASE(P.MIDN) = UCASE(?) AND P.PERS_ID <> ? ORDER BY P.PERS_ID"),
                            {{{}, surn}, {{}, givn}, {{}, midn}, {{}, fm.fMode == RecordEditor::ModeNew ? -1 : fm.fPersId}});
    if (found.empty())
        return true;
    const int n = static_cast<int>(found.size());
    // The wording follows the number found, while the closing question depends on whether the
    // person is new or already stored.
    const LocRes textKey = countedKey(n, LocRes::sWarnPers14, LocRes::sWarnPers15, LocRes::sWarnPers16);
    const QString question = GetUIString(fm.fMode == RecordEditor::ModeNew ? LocRes::sWarnPers11 : LocRes::sWarnPers12);
    const QString text = text::Format(GetUIString(textKey), {n, question});
    QString list;
    for (const auto& r : found) {
        // Column 0 is the id, 1 to 3 the name parts, 4 and 5 the birth and death texts. A missing
        // date drops its label too, so no label stands without a date.
        const QString birth = r[4].toString().isEmpty() ? QString() : GetUIString(LocRes::sBirthDateShort) + QLatin1Char(' ') + r[4].toString();
        const QString death = r[5].toString().isEmpty() ? QString() : GetUIString(LocRes::sDeathDateShort) + QLatin1Char(' ') + r[5].toString();
        list += QStringLiteral("● ") + r[1].toString() + QLatin1Char(' ') + r[2].toString() + QLatin1Char(' ') + r[3].toString()
              + QLatin1Char(' ') + birth + QLatin1Char(' ') + death + QStringLiteral("\r\n");
    }
    // Missing parts leave runs of blanks in the list. Without a middle name and dates, three
    // blanks follow the given name and collapseBlanks leaves one; the line breaks between persons
    // stay.
    const ui::Button answer = person::askDuplicates(&fm, GetUIString(LocRes::sWarning), GetUIString(LocRes::sWarnPers13),
                                                    person::collapseBlanks(text), GetUIString(LocRes::sShowFoundPers),
                                                    person::collapseBlanks(list));
    // No returns to the editor like Cancel: nothing is stored and nothing typed is lost.
    return answer == ui::Button::Yes;
}

// Checks a new person against the relative it is made for. Parents and children are compared by
// birth dates, while a wife or husband is looked up among the relative's existing spouses. A kind
// without a branch here, such as SON_ADOP, passes.
bool PersonSaver::checkRelative()
{
    const TDateStruct own = fm.edBirthDay->DateRec;
    // The messages quote this text; when the date record holds no text, they show what stands in
    // the field.
    const QString ownText = dateText(own).isEmpty() ? fm.edBirthDay->text() : dateText(own);
    auto fail = [&fm = fm](const QString& text) {
        ui::messageBox(text, GetUIString(LocRes::sError), static_cast<int>(ui::Button::Ok), ui::Icon::Error, ui::Button::Ok, &fm);
        return false;
    };
    const MainState& s = mainState();
    const QString& k = fm.fRelKind;
    if (k == QStringLiteral("FATHER") || k == QStringLiteral("MOTHER")) {
        const bool father = k == QStringLiteral("FATHER");
        const Relative child = relative(fm.fRelPersId);
        const int mn = father ? s.FatherAgeMin : s.MotherAgeMin;
        const int mx = father ? s.FatherAgeMax : s.MotherAgeMax;
        // CheckParentAge takes the parent's date first. Here the new person is the parent; in the
        // SON and DAU branch the new person is the child, so its date moves to second place.
        if (!CheckParentAge(own, child.birth, mn, mx))
            return fail(text::Format(GetUIString(father ? LocRes::sWarnPers2 : LocRes::sWarnPers4),
                               {ownText, child.name, dateText(child.birth), QString::number(mn), QString::number(mx)}));
    } else if (k == QStringLiteral("FATHER_ADOP") || k == QStringLiteral("MOTHER_ADOP")) {
        // No age limits from MainState apply to an adoptive parent: the check gets just the two
        // dates, and the message quotes only those.
        const Relative child = relative(fm.fRelPersId);
        if (!CheckAdoptiveParentAge(own, child.birth))
            return fail(text::Format(GetUIString(k == QStringLiteral("FATHER_ADOP") ? LocRes::sWarnPers3 : LocRes::sWarnPers5),
                               {ownText, dateText(child.birth)}));
    } else if (k == QStringLiteral("SON") || k == QStringLiteral("DAU")) {
        // fRelPersId is taken as the father and fSecondPersId as the mother, the same order in
        // which linkRelative hands them to AddChild. An id of 0 or less means that this parent is
        // not given. The first parent who fails ends the check.
        for (auto [parent, father] : {std::pair{fm.fRelPersId, true}, std::pair{fm.fSecondPersId, false}}) {
            if (parent <= 0)
                continue;
            const Relative p = relative(parent);
            const int mn = father ? s.FatherAgeMin : s.MotherAgeMin;
            const int mx = father ? s.FatherAgeMax : s.MotherAgeMax;
            if (!CheckParentAge(p.birth, own, mn, mx))
                return fail(text::Format(GetUIString(LocRes::sWarnPers6),
                                   {ownText, p.name, dateText(p.birth), QString::number(mn), QString::number(mx)}));
        }
    } else if (k == QStringLiteral("WIFE") || k == QStringLiteral("HUSBAND")) {
        const bool wife = k == QStringLiteral("WIFE");
        // FAM keeps the husband in PERS1_ID and the wife in PERS2_ID. A new wife is therefore
        // compared with the PERS2 side of the families whose PERS1 is the relative, and a new
        // husband the other way round.
        QString sql = wife ? QStringLiteral("SELECT P.DISPLAY_NAME, D.DATE_STR FROM (FAM AS F INNER JOIN PERS AS P ON F.PERS2_ID = P.PERS_ID) "
                                            "LEFT OUTER JOIN DATES AS D ON P.BIRTH_DATE_ID = D.DATE_ID WHERE F.PERS1_ID = ?")
                           : QStringLiteral("SELECT P.DISPLAY_NAME, D.DATE_STR FROM (FAM AS F INNER JOIN PERS AS P ON F.PERS1_ID = P.PERS_ID) "
                                            "LEFT OUTER JOIN DATES AS D ON P.BIRTH_DATE_ID = D.DATE_ID WHERE F.PERS2_ID = ?");
        db::Params params{{{}, fm.fRelPersId}};
        const std::pair<const char*, QLineEdit*> parts[] = {{"SURN", fm.edSurn}, {"GIVN", fm.edGivn}, {"MIDN", fm.edMidn}};
        for (const auto& [column, field] : parts) {
            // Only name parts that are filled in narrow the search. Each one adds its condition
            // and its parameter together, which keeps the placeholders and the parameters in step:
            // with surname and given name typed, there are two extra conditions and three
            // parameters in all.
            if (trimmed(field).isEmpty())
                continue;
            sql += QStringLiteral(" AND UCASE(P.%1) = UCASE(?)").arg(QString::fromLatin1(column));
            params.push_back({{}, trimmed(field)});
        }
        const auto r = firstRow(sql + QStringLiteral(" ORDER BY F.FAM_ID"), params);
        if (!r.empty()) {
            const QString born = r[1].toString().isEmpty() ? QString() : text::Format(QStringLiteral("(г.р. %s)"), {r[1].toString()});
            // Unlike the age checks, which refuse the save, a spouse of the same name is a
            // question the user may answer with Yes. No is the default button.
            if (ui::messageBox(text::Format(GetUIString(wife ? LocRes::sWarnPers7 : LocRes::sWarnPers8), {r[0].toString(), born}),
                               GetUIString(LocRes::sConfirmation), ui::Button::Yes | ui::Button::No, ui::Icon::Question,
                               ui::Button::No, &fm)
                != ui::Button::Yes)
                return false;
        }
    }
    return true;
}

// Runs the checks that can stop a save and ends at the first that fails. The user has seen a
// message or question by then, so the caller shows nothing more. Nothing is written to the
// database here.
bool PersonSaver::checkBeforeSave()
{
    // An index of -1 means that no sex is chosen. The field is marked as well, so that the user
    // can find it after closing the message.
    if (fm.cbSex->currentIndex() < 0) {
        fm.markRequired(fm.cbSex, true, GetUIString(LocRes::sRequestField));
        ui::messageBox(GetUIString(LocRes::sRequestField), GetUIString(LocRes::sWarning), static_cast<int>(ui::Button::Ok), ui::Icon::Warning,
                       ui::Button::Ok, &fm);
        return false;
    }
    if (!checkDuplicates())
        return false;
    // Only a new person gets linked to a relative by this save, so a stored one has nothing to be
    // compared with.
    if (fm.fMode == RecordEditor::ModeNew && !checkRelative())
        return false;
    if (!fm.cbIsLife->isChecked()) {
        auto fail = [&fm = fm](LocRes key) {
            ui::messageBox(GetUIString(key), GetUIString(LocRes::sError), static_cast<int>(ui::Button::Ok), ui::Icon::Error, ui::Button::Ok, &fm);
            return false;
        };
        // The adoptive-parent check serves here as a plain comparison of two dates: birth against
        // death, then death against burial. A living person skips both, since storePerson ignores
        // the death and burial fields then.
        if (!CheckAdoptiveParentAge(fm.edBirthDay->DateRec, fm.edDeadDay->DateRec))
            return fail(LocRes::sWarnDatePers1);
        if (!CheckAdoptiveParentAge(fm.edDeadDay->DateRec, fm.edFuneralDay->DateRec))
            return fail(LocRes::sWarnDatePers2);
    }
    return true;
}

// Runs the whole save: the checks, one transaction around storePerson and linkRelative, and after
// the commit the editor's flags. It returns true once the person is stored, and also in view mode,
// where nothing is written. After a failed transaction the editor gets back its former id and date
// records, so the user can correct the input and save again.
bool PersonSaver::SavePerson()
{
    if (fm.fMode == RecordEditor::ModeView)
        return true;
    if (!checkBeforeSave())
        return false;

    // What a failed save must give back: the new person's id and the date
    // records the save wrote keys into.
    const int persIdBefore = fm.fPersId;
    // The copies must be taken before the first write. findChildren searches the whole widget
    // tree, so date editors nested inside panels are covered along with the birth, death and
    // burial ones.
    std::vector<std::pair<TcxDateEditM*, TDateStruct>> dates;
    for (TcxDateEditM* e : fm.findChildren<TcxDateEditM*>())
        dates.emplace_back(e, e->DateRec);

    ui::WaitScope wait;
    db::Connection& c = dmMain->ADOConnection;
    try {
        db::Transaction t(c);
        storePerson();
        // The name index follows the commit (and forgets this on a rollback).
        if (fm.fMode == RecordEditor::ModeNew)
            PersonNameIndex::ofProject().addPerson(fm.fPersId, fm.edDisplayName->text());
        else
            PersonNameIndex::ofProject().updatePerson(fm.fPersId, fm.edDisplayName->text());
        // The link belongs to the same transaction, so that a refused link takes the new person
        // back with it. It needs fPersId, which storePerson has set by now.
        if (fm.fMode == RecordEditor::ModeNew && !linkRelative(fm.fPersId)) {
            t.rollback();
            // After the rollback the new id and the date keys point to rows that do not exist.
            // Left in the editor, they would be used by the next save.
            fm.fPersId = persIdBefore;
            for (auto& [edit, rec] : dates)
                edit->DateRec = rec;
            return false;
        }
        t.commit();
    } catch (const std::exception& e) {
        // The same restoring is needed after an exception, whether it came from a statement, the
        // link or the commit. A ReportedError is not passed to ShowTrace; other exceptions are.
        fm.fPersId = persIdBefore;
        for (auto& [edit, rec] : dates)
            edit->DateRec = rec;
        if (!dynamic_cast<const ReportedError*>(&e))
            ShowTrace(e);
        return false;
    }
    // Cleared only after the commit, so a failed save does not drop the mark of unsaved changes.
    fm.fModified = false;
    // The living rule may have found the person cannot be living: the
    // editor's mark tells the caller so.
    if (fm.cbIsLife->isChecked() && rel::firstInt(QStringLiteral("SELECT IS_LIFE FROM PERS WHERE PERS_ID = ?"), {{{}, fm.fPersId}}).value_or(1) == 0) {
        // The box's signals are held back, so that this correction does not run the handlers of a
        // click by the user.
        const QSignalBlocker block(fm.cbIsLife);
        fm.cbIsLife->setChecked(false);
    }
    person::afterPersonSaved(fm.fPersId);
    return true;
}

// Writes the person and what belongs to it in an order set by the ids. Dates and places come first
// because PERS refers to them, then the PERS row, which gives a new person its id, then the rows
// that carry this id. It opens no transaction and returns no result: SavePerson supplies the
// transaction and catches what is thrown.
void PersonSaver::storePerson()
{
    const bool isNew = fm.fMode == RecordEditor::ModeNew;
    const bool alive = fm.cbIsLife->isChecked();
    QString idText;
    const QVariant birthDate = nullId(SaveDateEdit(*fm.edBirthDay, idText));
    const QVariant birthPlace = nullId(FindOrCreatePlace(*fm.edBirthPlace));
    // These stay null for a living person, whatever the death and burial fields still hold. The
    // burial pair has no column in the PERS statements below and goes only to the burial event.
    QVariant deathDate = nullId(std::nullopt), deathPlace = nullId(std::nullopt);
    QVariant burialDate = nullId(std::nullopt), burialPlace = nullId(std::nullopt);
    if (!alive) {
        deathDate = nullId(SaveDateEdit(*fm.edDeadDay, idText));
        deathPlace = nullId(FindOrCreatePlace(*fm.edDeadPlace));
        burialDate = nullId(SaveDateEdit(*fm.edFuneralDay, idText));
        burialPlace = nullId(FindOrCreatePlace(*fm.edFuneralPlace));
    }
    const auto life = person::encodeLifeTime(alive, fm.edLifeTime->text().trimmed().isEmpty(), fm.fLifeTimeType, fm.fLifeTime, fm.fLifeTimeUnit);
    const QString sex = fm.sexCode();
    const QVariant dynasty = fm.fDynastyId > 0 ? QVariant(fm.fDynastyId) : nullId(std::nullopt);
    const QVariant resn = fm.fResn > 0 ? QVariant(fm.fResn) : nullId(std::nullopt);
    // The order is shared by the INSERT, SELECT and UPDATE below, so a new column must be added at
    // the same place in all of them. There are 21 values, with IS_LIFE at index 12 and the life
    // span in the last two. CREATE_DATE and MODIFY_DATE come from now() in the SQL and take no
    // parameter.
    db::Params values = {{{}, sex},
                               {{}, dynasty},
                               {{}, fm.edDisplayName->text()},
                               {{}, storedOrEdited(fm.edSurn)},
                               {{}, storedOrEdited(fm.edGivn)},
                               {{}, storedOrEdited(fm.edMidn)},
                               {{}, storedOrEdited(fm.edMarSurn)},
                               {{}, storedOrEdited(fm.edNpfx)},
                               {{}, storedOrEdited(fm.edNick)},
                               {{}, storedOrEdited(fm.edSPFX)},
                               {{}, storedOrEdited(fm.edNsfx)},
                               {{}, storedOrEdited(fm.edAlia)},
                               {{}, alive ? 1 : 0},
                               {{}, birthDate},
                               {{}, birthPlace},
                               {{}, deathDate},
                               {{}, deathPlace},
                               {{}, resn},
                               {{}, storedOrEdited(fm.edNotes)},
                               {{}, life.lifeTime},
                               {{}, life.lifeTimeType}};
    if (isNew) {
        rel::exec(QStringLiteral("INSERT INTO PERS (SEX, DYNASTY_ID, DISPLAY_NAME, SURN, GIVN, MIDN, MAR_SURN, NPFX, NICK, SPFX, NSFX, "
                                 "ALIA, IS_LIFE, BIRTH_DATE_ID, BIRTH_PLACE_ID, DEAD_DATE_ID, DEAD_PLACE_ID, RESN, NOTES, CREATE_DATE, "
                                 "LIFE_TIME, LIFE_TIME_TYPE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, now(), ?, ?)"),
                  values);
        // The new id is read back as the highest PERS_ID, so this has to follow the INSERT before
        // another person is added. Everything stored below uses it.
        fm.fPersId = dmMain->GetMaxID(QStringLiteral("PERS"), QStringLiteral("PERS_ID"));
    } else {
        // The stored row is matched with the values by position, which is why the SELECT repeats
        // their order. The index passed separately, 12, is IS_LIFE.
        keepUnchanged(values,
                      firstRow(QStringLiteral("SELECT SEX, DYNASTY_ID, DISPLAY_NAME, SURN, GIVN, MIDN, MAR_SURN, NPFX, NICK, SPFX, NSFX, "
                                              "ALIA, IS_LIFE, BIRTH_DATE_ID, BIRTH_PLACE_ID, DEAD_DATE_ID, DEAD_PLACE_ID, RESN, NOTES, "
                                              "LIFE_TIME, LIFE_TIME_TYPE FROM PERS WHERE PERS_ID = ?"),
                               {{{}, fm.fPersId}}),
                      {12});
        db::Params p = values;
        // The id fills the WHERE clause and has no counterpart in the SELECT, so it is added only
        // after the comparison.
        p.push_back({{}, fm.fPersId});
        rel::exec(QStringLiteral("UPDATE PERS SET SEX = ?, DYNASTY_ID = ?, DISPLAY_NAME = ?, SURN = ?, GIVN = ?, MIDN = ?, MAR_SURN = ?, "
                                 "NPFX = ?, NICK = ?, SPFX = ?, NSFX = ?, ALIA = ?, IS_LIFE = ?, BIRTH_DATE_ID = ?, BIRTH_PLACE_ID = ?, "
                                 "DEAD_DATE_ID = ?, DEAD_PLACE_ID = ?, RESN = ?, NOTES = ?, MODIFY_DATE = now(), LIFE_TIME = ?, "
                                 "LIFE_TIME_TYPE = ? WHERE PERS_ID = ?"),
                  p);
    }
    savePortraits(isNew);
    // The history records a new person with action 0 and a changed one with action 1.
    rel::exec(QStringLiteral("INSERT INTO PERS_HIST (PERS_ID, ACTION_ID, ACTION_DATE) VALUES (?, ?, now())"),
              {{{}, fm.fPersId}, {{}, isNew ? 0 : 1}});
    saveFacts(isNew);
    saveNames();
    fm.documents->save(fm.fPersId, isNew);
    fm.sources->save(fm.fPersId, isNew);
    // The birth event is handled for the living and the dead alike, and shares the date and place
    // ids just written to PERS.
    SaveFixedEvent(67, fm.fPersId, birthDate, birthPlace);
    if (isNew) {
        if (!alive) {
            SaveFixedEvent(69, fm.fPersId, deathDate, deathPlace);
            SaveFixedEvent(58, fm.fPersId, burialDate, burialPlace);
        }
    } else {
        // A stored person now marked as living may still have a death and a burial event, which
        // these calls remove. A new person has none, so the branch above simply stores nothing for
        // the living.
        SaveOrDeleteFixedEvent(alive, 69, deathDate, deathPlace, fm.fPersId);
        SaveOrDeleteFixedEvent(alive, 58, burialDate, burialPlace, fm.fPersId);
    }
    // Whoever cannot be living by the dates saved is not, whatever the mark.
    markPersonNotLiving(dmMain->ADOConnection, fm.fPersId, dateClockToday().year());
}

// Splits the portraits over two places: the one at fPortraitIndex goes into PERS.IMAGE_FOTO, the
// others into PERS_AVAT. An item's key is its PERS_AVAT_ID, and a key below 1 means it has no row
// yet. For a stored person with keys 0, 7 and 9 and index 1, the first is inserted, 7 moves into
// PERS and loses its row, and 9 is updated.
void PersonSaver::savePortraits(bool isNew)
{
    if (fm.fPortraitItems.empty()) {
        // An empty list must clear the portrait of a stored person; the row of a new one was
        // inserted without any.
        if (!isNew)
            rel::exec(QStringLiteral("UPDATE PERS SET IMAGE_FOTO = NULL WHERE PERS_ID = ?"), {{{}, fm.fPersId}});
    } else {
        for (int i = 0; i < static_cast<int>(fm.fPortraitItems.size()); ++i) {
            const TAvatItem& item = fm.fPortraitItems[i];
            const int k = item.key.toInt();
            if (i == fm.fPortraitIndex) {
                rel::exec(QStringLiteral("UPDATE PERS SET IMAGE_FOTO = ? WHERE PERS_ID = ?"), {{{}, item.jpeg}, {{}, fm.fPersId}});
                // The chosen portrait now lives in PERS. If its old row stayed, the same picture
                // would be stored twice.
                if (k > 0 && !isNew)
                    rel::exec(QStringLiteral("DELETE FROM PERS_AVAT WHERE PERS_AVAT_ID = ?"), {{{}, k}});
            } else if (k < 1 || isNew) {
                // A new person has no PERS_AVAT rows of its own, so its items are inserted even
                // when they carry a key.
                rel::exec(QStringLiteral("INSERT INTO PERS_AVAT (PERS_ID, IMAGE_FOTO) VALUES (?, ?)"), {{{}, fm.fPersId}, {{}, item.jpeg}});
            } else {
                rel::exec(QStringLiteral("UPDATE PERS_AVAT SET IMAGE_FOTO = ? WHERE PERS_AVAT_ID = ?"), {{{}, item.jpeg}, {{}, k}});
            }
        }
    }
    // Portraits the user removed are no longer in the list above, so their rows are deleted by the
    // remembered ids. The PERS_ID condition keeps this to the person being saved.
    if (!isNew)
        for (const QString& id : fm.fDeletedAvatIds)
            rel::exec(QStringLiteral("DELETE FROM PERS_AVAT WHERE PERS_AVAT_ID = ? AND PERS_ID = ?"), {{{}, id.toInt()}, {{}, fm.fPersId}});
}

// Gives the content of a fact's editor as text, whatever its widget, with an empty text meaning no
// value. For a place or a date it also stores the record and returns its id as text, so it has to
// run inside the save's transaction and just once for a row.
QString PersonSaver::factValueText(const FactRow& row, std::optional<int>& id)
{
    const QString& kind = row.COLUMN_TYPE;
    QWidget* e = row.editor;
    // A spin box has no empty state, so its minimum stands for a value that is not set.
    if (auto* s = qobject_cast<QSpinBox*>(e))
        return s->value() == s->minimum() ? QString() : QString::number(s->value());
    if (auto* s = qobject_cast<QDoubleSpinBox*>(e))
        return s->value() == s->minimum() ? QString() : QString::number(s->value(), 'g', 15);
    // A check box gives a text either way, so saveFacts treats a BOOL fact as present even when it
    // is unchecked.
    if (auto* b = qobject_cast<QCheckBox*>(e))
        return b->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    // Places and dates are recognised by kind before the text widgets are tried, because the fact
    // needs the id of the stored record and not the text on screen.
    if (kind == QStringLiteral("PLACE")) {
        id = FindOrCreatePlace(*static_cast<TcxPlaceEditM*>(e));
        return id ? QString::number(*id) : QString();
    }
    if (kind == QStringLiteral("DATE")) {
        QString idText;
        id = SaveDateEdit(*static_cast<TcxDateEditM*>(e), idText);
        return id ? QString::number(*id) : QString();
    }
    if (auto* m = qobject_cast<QPlainTextEdit*>(e))
        return m->toPlainText();
    if (auto* cb = qobject_cast<QComboBox*>(e))
        return cb->currentText();
    if (auto* l = qobject_cast<QLineEdit*>(e))
        return l->text();
    return {};
}

// Stores the facts that have an item in the panel. Whether a row had an id and whether it now has
// a value decide between insert, update, delete and nothing at all. A fact that also has a column
// in PERS is copied there, so both places must change together.
void PersonSaver::saveFacts(bool isNew)
{
    for (const FactRow& row : fm.dxFact) {
        if (!row.item)
            continue;
        std::optional<int> id;
        const QString text = factValueText(row, id);
        const bool present = !text.isEmpty();
        const QString& kind = row.COLUMN_TYPE;
        // These kinds are stored as a double: a place with id 42 arrives as the text "42" and goes
        // into VALUE_NUMBER as 42.0. MEMO has its own column, and the remaining kinds share
        // VALUE_TEXT.
        const bool number = kind == QStringLiteral("INTEGER") || kind == QStringLiteral("NUMBER") || kind == QStringLiteral("PLACE")
                         || kind == QStringLiteral("DATE") || kind == QStringLiteral("BOOL");
        const QString column = number ? QStringLiteral("VALUE_NUMBER") : kind == QStringLiteral("MEMO") ? QStringLiteral("VALUE_MEMO")
                                                                                                         : QStringLiteral("VALUE_TEXT");
        const QVariant value = number ? QVariant(text.toDouble()) : QVariant(text);
        // A column name cannot be bound as a parameter and is put into the SQL text of the PERS
        // updates below, so isFactColumn has to accept it first.
        const bool copy = row.SHOW_IN_TBL && isFactColumn(dmMain->ADOConnection, row.COLUMN_NAME);
        if (!isNew && !row.PERS_FACT_ID.isNull()) {
            // Stored duplicates of the type go with their dependent rows; the shown one stays.
            const db::Params dup{{{}, fm.fPersId}, {{}, row.FACT_TYPE_ID}, {{}, row.PERS_FACT_ID}};
            // The deletes below use this query to find the duplicates, so PERS_FACT itself must be
            // cleared last. Once its rows are gone the query yields no ids, and the dependent rows
            // would be left behind.
            const QString others = QStringLiteral("SELECT PERS_FACT_ID FROM PERS_FACT WHERE PERS_ID = ? AND FACT_TYPE_ID = ? AND PERS_FACT_ID <> ?");
            for (const char* t : {"PERS_FACT_DOC", "PERS_FACT_HIST", "PERS_FACT_SOUR"})
                rel::exec(QStringLiteral("DELETE FROM %1 WHERE PERS_FACT_ID IN (%2)").arg(QString::fromLatin1(t), others), dup);
            deleteGedcomFacts(dmMain->ADOConnection, others, dup);
            rel::exec(QStringLiteral("DELETE FROM PERS_FACT WHERE PERS_ID = ? AND FACT_TYPE_ID = ? AND PERS_FACT_ID <> ?"), dup);
        }
        if (isNew || row.PERS_FACT_ID.isNull()) {
            // A fact that has no row and no value needs neither a PERS_FACT row nor a change to
            // its column in PERS.
            if (!present)
                continue;
            rel::exec(QStringLiteral("INSERT INTO PERS_FACT (FACT_TYPE_ID, PERS_ID, %1, DATE_ID, PLACE_ID, NOTES) VALUES (?, ?, ?, NULL, NULL, NULL)")
                          .arg(column),
                      {{{}, row.FACT_TYPE_ID}, {{}, fm.fPersId}, {{}, value}});
        } else if (present) {
            rel::exec(QStringLiteral("UPDATE PERS_FACT SET %1 = ? WHERE PERS_FACT_ID = ?").arg(column), {{{}, value}, {{}, row.PERS_FACT_ID}});
        } else {
            // An emptied value removes the stored fact, dependent rows first, and sets its copy in
            // PERS to NULL. The continue below matters: the last step would otherwise write the
            // converted empty text, which is 0 for a number.
            for (const char* t : {"PERS_FACT_DOC", "PERS_FACT_HIST", "PERS_FACT_SOUR"})
                rel::exec(QStringLiteral("DELETE FROM %1 WHERE PERS_FACT_ID = ?").arg(QString::fromLatin1(t)), {{{}, row.PERS_FACT_ID}});
            deleteGedcomFact(dmMain->ADOConnection, row.PERS_FACT_ID.toLongLong());
            rel::exec(QStringLiteral("DELETE FROM PERS_FACT WHERE PERS_FACT_ID = ?"), {{{}, row.PERS_FACT_ID}});
            if (copy)
                rel::exec(QStringLiteral("UPDATE PERS SET %1 = NULL WHERE PERS_ID = ?").arg(row.COLUMN_NAME), {{{}, fm.fPersId}});
            continue;
        }
        if (copy)
            rel::exec(QStringLiteral("UPDATE PERS SET %1 = ? WHERE PERS_ID = ?").arg(row.COLUMN_NAME), {{{}, value}, {{}, fm.fPersId}});
    }
}

// Stores the rows of dxName, then removes those the user deleted. For a new person each row is
// inserted, even one that carries an id, because such an id does not belong to this person. For a
// stored person the id decides between insert and update.
void PersonSaver::saveNames()
{
    for (const PersNameRow& n : fm.dxName) {
        const db::Params v = {{{}, fm.fPersId}, {{}, n.TYPE_ID}, {{}, n.SURN}, {{}, n.GIVN}, {{}, n.MIDN}, {{}, n.NPFX},
                              {{}, n.NSFX},  {{}, n.NICK},    {{}, n.SPFX}, {{}, n.ALIA}, {{}, n.NOTES}};
        if (n.PERS_NAME_ID.isNull() || fm.fMode == RecordEditor::ModeNew) {
            rel::exec(QStringLiteral("INSERT INTO PERS_NAME (PERS_ID, TYPE_ID, SURN, GIVN, MIDN, NPFX, NSFX, NICK, SPFX, ALIA, NOTES) "
                                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                      v);
        } else {
            db::Params p = v;
            // The SELECT has to list the columns in the order of the parameters; the row's own id
            // joins them only afterwards, for the WHERE clause.
            keepUnchanged(p, firstRow(QStringLiteral("SELECT PERS_ID, TYPE_ID, SURN, GIVN, MIDN, NPFX, NSFX, NICK, SPFX, ALIA, NOTES "
                                                     "FROM PERS_NAME WHERE PERS_NAME_ID = ?"),
                                      {{{}, n.PERS_NAME_ID}}));
            p.push_back({{}, n.PERS_NAME_ID});
            rel::exec(QStringLiteral("UPDATE PERS_NAME SET PERS_ID = ?, TYPE_ID = ?, SURN = ?, GIVN = ?, MIDN = ?, NPFX = ?, NSFX = ?, "
                                     "NICK = ?, SPFX = ?, ALIA = ?, NOTES = ? WHERE PERS_NAME_ID = ?"),
                      p);
        }
    }
    for (int id : fm.dxNameDelete) {
        // The citations and GEDCOM data refer to the name by its id, so they go before the name
        // itself.
        rel::exec(QStringLiteral("DELETE FROM PERS_NAME_SOUR WHERE PERS_NAME_ID = ?"), {{{}, id}});
        deleteGedcomName(dmMain->ADOConnection, id);
        rel::exec(QStringLiteral("DELETE FROM PERS_NAME WHERE PERS_NAME_ID = ?"), {{{}, id}});
    }
}

// Gives the value of one event field and, through column, the PERS_EVEN_VALUE column it belongs
// in. fixedEventEmpty and SaveFixedEvent both use it, so they judge a field by the same value. For
// an unknown kind column comes back empty, and the caller must skip the field, since the name goes
// straight into its SQL.
QVariant PersonSaver::fieldValue(const EventFieldRow& row, QString& column) const
{
    const int id = row.fieldId();
    QString held = row.FIELD_VALUE;
    // Two values are typed in boxes of their own, and their text replaces the one held in the row:
    // field 21 of the death event and the cemetery number of the burial event. The kind of the
    // field still decides below how the text is stored.
    if (row.EVEN_TYPE_ID == 69 && id == 21)
        held = fm.edDeathCaus->text();
    else if (row.EVEN_TYPE_ID == 58 && id == fm.fCemetNoFieldId)
        held = fm.edCemeteryNo->text();
    // The cemetery is stored as an id in the number column, whatever the kind of the field says.
    // An id of 0 or less means none is chosen and gives a null.
    if (row.EVEN_TYPE_ID == 58 && id == fm.fCemetFieldId) {
        column = QStringLiteral("VALUE_NUMBER");
        return fm.fCemeteryId > 0 ? QVariant(static_cast<double>(fm.fCemeteryId)) : QVariant(QMetaType::fromType<double>());
    }
    const QString& kind = row.COLUMN_TYPE;
    if (kind == QStringLiteral("TEXT") || kind == QStringLiteral("URL") || kind == QStringLiteral("EMAIL")) {
        column = QStringLiteral("VALUE_TEXT");
        return held;
    }
    if (kind == QStringLiteral("MEMO")) {
        column = QStringLiteral("VALUE_MEMO");
        return held;
    }
    if (kind == QStringLiteral("BOOL")) {
        column = QStringLiteral("VALUE_TEXT");
        // Whatever is not "true" in some letter case, an empty text included, counts as False.
        // Both callers compare with these exact spellings.
        return held.compare(QStringLiteral("TRUE"), Qt::CaseInsensitive) == 0 ? QStringLiteral("True") : QStringLiteral("False");
    }
    if (kind == QStringLiteral("INTEGER") || kind == QStringLiteral("NUMBER") || kind == QStringLiteral("DICT")
        || kind == QStringLiteral("DATE") || kind == QStringLiteral("PLACE")) {
        column = QStringLiteral("VALUE_NUMBER");
        bool ok = false;
        // The C locale keeps the decimal point independent of the user's settings: " 12.5 " gives
        // 12.5. A text that is not a number, or is empty, gives a null and not 0.
        const double v = QLocale::c().toDouble(held.trimmed(), &ok);
        return ok ? QVariant(v) : QVariant(QMetaType::fromType<double>());
    }
    column.clear();
    return {};
}

// Tells whether an event has nothing to store: no date, place, positive Resn, notes, members or
// field values. Notes and texts made of blanks count as nothing, and so does an unchecked BOOL
// field. SaveFixedEvent asks this only when the event has no row yet.
bool PersonSaver::fixedEventEmpty(int type, const QVariant& dateId, const QVariant& placeId)
{
    if (!dateId.isNull() || !placeId.isNull())
        return false;
    const TSimpleEven& h = fm.holder(type);
    if (h.Resn > 0 || !h.Notes.trimmed().isEmpty())
        return false;
    // Only members with STATUS 0 count, the same ones SaveFixedEvent writes from this list. The
    // person's own membership is added there and does not make an event worth storing.
    for (const EventMemRow& m : fm.dxMem)
        if (m.EVEN_TYPE_ID == type && m.STATUS == 0)
            return false;
    for (const EventFieldRow& f : fm.dxFields) {
        if (f.EVEN_TYPE_ID != type)
            continue;
        QString column;
        const QVariant value = fieldValue(f, column);
        if (column.isEmpty() || value.isNull())
            continue;
        if (f.COLUMN_TYPE == QStringLiteral("BOOL") ? value.toString() == QStringLiteral("True") : !value.toString().trimmed().isEmpty())
            return false;
    }
    return true;
}

// Stores one fixed event with its members and field values; storePerson calls it with 67 for
// birth, 69 for death and 58 for burial. If the person has several events of the type, the one
// with the lowest id is used. An existing event is updated in place, and a missing one is created
// unless fixedEventEmpty finds nothing in it.
void PersonSaver::SaveFixedEvent(int type, int persId, const QVariant& dateId, const QVariant& placeId)
{
    const TSimpleEven& h = fm.holder(type);
    const QVariant resn = h.Resn > 0 ? QVariant(h.Resn) : nullId(std::nullopt);
    const auto ev = firstRow(QStringLiteral("SELECT PERS_EVEN_ID FROM PERS_EVEN WHERE EVEN_TYPE_ID = ? AND PERS_ID = ? ORDER BY PERS_EVEN_ID"),
                             {{{}, type}, {{}, persId}});
    auto addMember = [](int evenId, int role, int pers) {
        rel::exec(QStringLiteral("INSERT INTO PERS_EVEN_MEM (PERS_EVEN_ID, EVEN_TYPE_MEM_ID, PERS_ID) VALUES (?, ?, ?)"),
                  {{{}, evenId}, {{}, role}, {{}, pers}});
    };
    int evenId = 0;
    const bool found = !ev.empty();
    // A birth, death or burial of which nothing is known is not stored:
    // every save of a person would add one. A stored one stays.
    if (!found && fixedEventEmpty(type, dateId, placeId))
        return;
    if (found) {
        evenId = ev[0].toInt();
        db::Params p = {{{}, dateId}, {{}, placeId}, {{}, h.Notes}, {{}, resn}};
        const auto stored = firstRow(QStringLiteral("SELECT DATE_ID, PLACE_ID, NOTES, RESN FROM PERS_EVEN WHERE PERS_EVEN_ID = ?"),
                                     {{{}, evenId}});
        keepUnchanged(p, stored);
        // The UPDATE runs only if one of the four values still differs from the stored row. The id
        // is added after this test, because a fifth entry would make the two ranges unequal every
        // time.
        if (!std::equal(p.begin(), p.end(), stored.begin(), stored.end(), [](const auto& a, const QVariant& b) { return a.second == b; })) {
            p.push_back({{}, evenId});
            rel::exec(QStringLiteral("UPDATE PERS_EVEN SET DATE_ID = ?, PLACE_ID = ?, NOTES = ?, RESN = ? WHERE PERS_EVEN_ID = ?"), p);
        }
        // A member with a PERS_EVEN_MEM_ID already has its row, so only those without one are
        // added; otherwise each save would double the list.
        for (const EventMemRow& m : fm.dxMem)
            if (m.EVEN_TYPE_ID == type && m.STATUS == 0 && m.PERS_EVEN_MEM_ID.isNull())
                addMember(evenId, m.EVEN_TYPE_MEM_ID, m.PERS_ID);
        // The list of deleted members is not divided by event type and is walked for each event
        // saved. The PERS_EVEN_ID condition makes each call remove only the members of its own
        // event.
        for (int id : fm.dxMemDelete)
            rel::exec(QStringLiteral("DELETE FROM PERS_EVEN_MEM WHERE PERS_EVEN_MEM_ID = ? AND PERS_EVEN_ID = ?"), {{{}, id}, {{}, evenId}});
    } else {
        rel::exec(QStringLiteral("INSERT INTO PERS_EVEN (EVEN_TYPE_ID, PERS_ID, PERS_ID2, DATE_ID, PLACE_ID, NOTES, RESN, CREATE_DATE) "
                                 "VALUES (?, ?, NULL, ?, ?, ?, ?, now())"),
                  {{{}, type}, {{}, persId}, {{}, dateId}, {{}, placeId}, {{}, h.Notes}, {{}, resn}});
        evenId = dmMain->GetMaxID(QStringLiteral("PERS_EVEN"), QStringLiteral("PERS_EVEN_ID"));
        rel::exec(QStringLiteral("INSERT INTO PERS_EVEN_HIST (PERS_EVEN_ID, ACTION_ID, ACTION_DATE) VALUES (?, 0, now())"), {{{}, evenId}});
        // The person itself joins the new event in the type's role with STATUS 1, the lowest id if
        // there are several. A type without such a role gets no row for the person.
        if (auto role = rel::firstInt(QStringLiteral("SELECT EVEN_TYPE_MEM_ID FROM EVEN_TYPE_MEM WHERE EVEN_TYPE_ID = ? AND STATUS = 1 "
                                                     "ORDER BY EVEN_TYPE_MEM_ID"),
                                      {{{}, type}}))
            addMember(evenId, *role, persId);
        // A new event has no member rows yet, so the listed members are added whether or not they
        // carry an id.
        for (const EventMemRow& m : fm.dxMem)
            if (m.EVEN_TYPE_ID == type && m.STATUS == 0)
                addMember(evenId, m.EVEN_TYPE_MEM_ID, m.PERS_ID);
    }
    for (const EventFieldRow& f : fm.dxFields) {
        if (f.EVEN_TYPE_ID != type)
            continue;
        QString column;
        const QVariant value = fieldValue(f, column);
        if (column.isEmpty())
            continue;
        // An event created just now cannot have stored values, so the query is skipped and the
        // field is treated as having no row.
        const auto stored = found ? firstRow(QStringLiteral("SELECT %1 FROM PERS_EVEN_VALUE WHERE PERS_EVEN_ID = ? AND "
                                                            "EVEN_TYPE_FIELD_ID = ?")
                                                 .arg(column),
                                             {{{}, evenId}, {{}, f.fieldId()}})
                                  : std::vector<QVariant>{};
        // A field the user gave nothing stores no row; a stored value the
        // user left as it was is not written again.
        if (stored.empty() ? sameValue({}, value) || value == QVariant(QStringLiteral("False")) : sameValue(stored[0], value))
            continue;
        // A row that exists is kept and overwritten even when the user emptied the field: a
        // cleared number becomes NULL, a cleared text an empty text.
        if (!stored.empty())
            rel::exec(QStringLiteral("UPDATE PERS_EVEN_VALUE SET %1 = ? WHERE PERS_EVEN_ID = ? AND EVEN_TYPE_FIELD_ID = ?").arg(column),
                      {{{}, value}, {{}, evenId}, {{}, f.fieldId()}});
        else
            rel::exec(QStringLiteral("INSERT INTO PERS_EVEN_VALUE (PERS_EVEN_ID, EVEN_TYPE_FIELD_ID, %1) VALUES (?, ?, ?)").arg(column),
                      {{{}, evenId}, {{}, f.fieldId()}, {{}, value}});
    }
}

// Stores an event of an existing person, or removes it when del is set; storePerson passes the
// living mark as del. The date and place are not used for a removal. Mind the argument order:
// persId comes last here but second in SaveFixedEvent.
void PersonSaver::SaveOrDeleteFixedEvent(bool del, int type, const QVariant& dateId, const QVariant& placeId, int persId)
{
    if (!del) {
        SaveFixedEvent(type, persId, dateId, placeId);
        return;
    }
    // The lowest id is picked, as in SaveFixedEvent, so both work on the same event. It is read
    // before the deletes, which then no longer need the PERS_EVEN row and can remove it first.
    const auto ev = rel::firstInt(QStringLiteral("SELECT PERS_EVEN_ID FROM PERS_EVEN WHERE EVEN_TYPE_ID = ? AND PERS_ID = ? ORDER BY PERS_EVEN_ID"),
                                  {{{}, type}, {{}, persId}});
    if (!ev)
        return;
    for (const char* t : {"PERS_EVEN", "PERS_EVEN_HIST", "PERS_EVEN_SOUR", "PERS_EVEN_DOC", "PERS_EVEN_VALUE", "PERS_EVEN_MEM"})
        rel::exec(QStringLiteral("DELETE FROM %1 WHERE PERS_EVEN_ID = ?").arg(QString::fromLatin1(t)), {{{}, *ev}});
    // EVEN_SORT calls the key EVEN_ID, so it cannot share the loop above.
    rel::exec(QStringLiteral("DELETE FROM EVEN_SORT WHERE EVEN_ID = ?"), {{{}, *ev}});
}

// Links the new person to the relative it was made for, by the kind in fRelKind. A false result
// makes SavePerson roll back the whole save. An empty kind, or one not listed here, needs no link
// and counts as success.
bool PersonSaver::linkRelative(int id)
{
    const QString& k = fm.fRelKind;
    // The four parent calls take the existing child first and the new parent second.
    if (k == QStringLiteral("FATHER"))
        return AddFather(fm.fRelPersId, id);
    if (k == QStringLiteral("MOTHER"))
        return AddMother(fm.fRelPersId, id);
    if (k == QStringLiteral("FATHER_ADOP"))
        return AddAdopFather(fm.fRelPersId, id);
    if (k == QStringLiteral("MOTHER_ADOP"))
        return AddAdopMother(fm.fRelPersId, id);
    // Here the new person is the child and comes first, followed by the two parents in the order
    // checkRelative assumes: father, then mother.
    if (k == QStringLiteral("SON") || k == QStringLiteral("DAU"))
        return AddChild(id, fm.fRelPersId, fm.fSecondPersId);
    if (k == QStringLiteral("SON_ADOP") || k == QStringLiteral("DAU_ADOP"))
        return AddAdopChild(id, fm.fRelPersId, fm.fSecondPersId);
    // Both spouse calls take the husband first and the wife second, so the new person's id changes
    // its place between them.
    if (k == QStringLiteral("HUSBAND"))
        return AddHusband(id, fm.fRelPersId);
    if (k == QStringLiteral("WIFE"))
        return AddWife(fm.fRelPersId, id);
    return true;
}

} // namespace kl
