// Opening the person editor: the burial fields, loading a stored person, the
// presets of a new person or relative, the display-name template, the fixed
// events' details and the facts panel.
#include "editors/person/PersonLoader.h"
#include "editors/person/TfmPers.h"
#include "editors/StoredText.h"

#include "common/MainState.h"
#include "common/dates/DateArithmetic.h"
#include "common/dates/DateField.h"
#include "common/dates/TcxDateEditM.h"
#include "common/places/TcxPlaceEditM.h"
#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
#include "database/dates/SaveDateEdit.h"
#include "database/persons/DisplayNames.h"
#include "database/relations/RelationSql.h"
#include "editors/PlaceFieldController.h"
#include "editors/panels/FileLinesPanel.h"
#include "editors/person/PersonRules.h"
#include "platform/core/Error.h"
#include "platform/settings/Registry.h"
#include "platform/ui/WaitCursor.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolButton>

namespace kl {

using rel::firstRow;
using rel::rows;

namespace {

// Prefers the first name and falls back to the second when the first is null, empty or only
// blanks. The chosen text is returned untrimmed: a first name of two spaces yields the second,
// while " Rome" comes back with its space.
QString placeName(const QVariant& google, const QVariant& longName)
{
    const QString g = google.toString();
    return g.trimmed().isEmpty() ? longName.toString() : g;
}

// The default covers null and invalid values only. Text that is no number still gives 0, because
// QVariant::toInt returns that on failure.
int toInt(const QVariant& v, int def = 0)
{
    return v.isNull() || !v.isValid() ? def : v.toInt();
}

// An empty or unknown kind falls back to the caption for a new person. The static map holds
// resource ids, not texts, so the text is looked up afresh on each call.
QString kindCaption(const QString& kind)
{
    static const QMap<QString, LocRes> captions = {
        {QStringLiteral("FATHER"), LocRes::sCreatingFather},    {QStringLiteral("FATHER_ADOP"), LocRes::sCreatingAdopFather},
        {QStringLiteral("MOTHER"), LocRes::sCreatingMother},    {QStringLiteral("MOTHER_ADOP"), LocRes::sCreatingAdopMother},
        {QStringLiteral("SON"), LocRes::sCreatingSon},          {QStringLiteral("DAU"), LocRes::sCreatingDau},
        {QStringLiteral("SON_ADOP"), LocRes::sCreatingSonAdop}, {QStringLiteral("DAU_ADOP"), LocRes::sCreatingDauAdop},
        {QStringLiteral("WIFE"), LocRes::sCreatingWife},        {QStringLiteral("HUSBAND"), LocRes::sCreatingHusb},
        {QStringLiteral("M"), LocRes::sCreationMan},            {QStringLiteral("F"), LocRes::sCreationWoman}};
    return GetUIString(captions.value(kind, LocRes::sNewPers));
}

// The id of the burial type's field with this code, inserted when missing.
int burialField(const QString& code, const QString& kind, const QString& name, int sortNo, const QVariant& dict)
{
    // The lowest id wins when several fields carry the code, so repeated openings settle on the
    // same field.
    if (auto id = rel::firstInt(QStringLiteral("SELECT EVEN_TYPE_FIELD_ID FROM EVEN_TYPE_FIELD WHERE EVEN_TYPE_ID = 58 AND "
                                               "GED_CODE = ? ORDER BY EVEN_TYPE_FIELD_ID"),
                                {{{}, code}}))
        return *id;
    rel::exec(QStringLiteral("INSERT INTO EVEN_TYPE_FIELD (EVEN_TYPE_ID, FIELD_TYPE, FIELD_NAME, GED_CODE, SORT_NO, DICT_ID) "
                             "VALUES (58, ?, ?, ?, ?, ?)"),
              {{{}, kind}, {{}, name}, {{}, code}, {{}, sortNo}, {{}, dict}});
    // Takes the highest id in the table for the row just inserted, so no other insert may come
    // between the two statements.
    return dmMain->GetMaxID(QStringLiteral("EVEN_TYPE_FIELD"), QStringLiteral("EVEN_TYPE_FIELD_ID"));
}

} // namespace

// Opens the editor in a fixed order: relation and person ids, burial field ids, mode, then the
// presets or the stored person, and the fixed events last. Each step reads what the earlier ones
// left in the editor. A missing person throws from LoadPerson, and the steps after it are then
// skipped.
void PersonLoader::prepare(int mode, const QString& kind, int relPersId, int secondPersId, int persId)
{
    ui::WaitScope wait;
    fm.edNotes->setLineWrapMode(mainState().WordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    // The kind of relative matters for a new person only; the other modes clear it so that no
    // preset is applied by mistake.
    fm.fRelKind = mode == RecordEditor::ModeNew ? kind : QString();
    // Ids of zero or below become -1, so later code can test for a relative with a plain > 0.
    fm.fRelPersId = relPersId > 0 ? relPersId : -1;
    fm.fSecondPersId = secondPersId > 0 ? secondPersId : -1;
    // Must come before the load, because loadDeath reads the cemetery and the plot number through
    // these two ids. The call may insert the missing field definitions, in any mode.
    fm.fCemetFieldId = burialField(QStringLiteral("CEMET"), QStringLiteral("DICT"), GetUIString(LocRes::sCemetery), 3, 4);
    fm.fCemetNoFieldId = burialField(QStringLiteral("CEMETNO"), QStringLiteral("TEXT"), GetUIString(LocRes::sPlotNo), 4, QVariant());
    // A new person has the id -1 until it is stored, whatever persId the caller passed.
    fm.fPersId = mode == RecordEditor::ModeNew ? -1 : persId;
    // SetMode before the load so that handlers see the mode; the caption is final below.
    fm.SetMode(mode, QString());
    // Both branches fill the same fields, one from the relative and the other from the stored
    // record.
    if (mode == RecordEditor::ModeNew)
        ApplyNewPersonPresets();
    else
        LoadPerson();
    // For a stored person the caption ends in the id in brackets, for example "[12]" for person
    // 12.
    fm.SetMode(mode, mode == RecordEditor::ModeNew ? kindCaption(kind)
                                  : QStringLiteral("%1, [%2]").arg(GetUIString(mode == RecordEditor::ModeEdit ? LocRes::sEditPerson : LocRes::sViewPerson))
                                        .arg(fm.fPersId));
    // Comes after the fields are filled, because AddDefaultEventRole takes the sex and the display
    // name from the editor.
    LoadFixedEvents();
    // Set last, since filling the fields may have touched the flags. A new person counts as
    // modified from the start, yet not as edited by the user.
    fm.fModified = mode == RecordEditor::ModeNew;
    fm.fUserEdited = false;
}

// A null id or one below 1 loads an empty date instead of returning early, so a date left from
// before cannot stay in the field.
void PersonLoader::loadDateField(TcxDateEditM* edit, DateField* field, const QVariant& dateId)
{
    Q_UNUSED(edit);
    if (dateId.isNull() || dateId.toInt() < 1)
        field->load(std::nullopt);
    else
        field->load(ReadDateRecord(dateId.toInt()));
}

// The life span, the cause of death and the burial of a person stored as dead.
void PersonLoader::loadDeath(const std::vector<QVariant>& p)
{
    // The indexes into p follow the column list in LoadPerson: 13 and 15 are the birth and death
    // date ids, 20 is the life span and 21 its type.
    const int type = toInt(p[21]);
    fm.edLifeTime->setProperty("tag", type);
    const double stored = p[20].isNull() ? 0.0 : p[20].toDouble();
    const auto decoded = person::decodeLifeTime(stored);
    // Keep the change handlers of the two controls from running while stored values are put in.
    // Both blockers last until the method returns, so the code below is covered as well.
    const QSignalBlocker b1(fm.edLifeTime);
    const QSignalBlocker b2(fm.cbTypeResult);
    // With both dates on record the span is not open to input: the field is read only, its menu is
    // disabled and the type is 0. The text comes from the stored span, not from the dates.
    if (toInt(p[13]) > 0 && toInt(p[15]) > 0) {
        fm.edLifeTime->setReadOnly(true);
        fm.pmLifeTime->setEnabled(false);
        fm.fLifeTimeType = 0;
        fm.fLifeTime = decoded.value;
        fm.fLifeTimeUnit = decoded.unit;
        // Unit 2 goes into the second argument of AgeText and unit 3 into the first, so 7 in unit
        // 2 becomes AgeText(0, 7, 0, ...). Any other unit shows the bare number, and a null column
        // leaves the text empty.
        QString text;
        if (p[20].isNull())
            text.clear();
        else if (decoded.unit == 2)
            AgeText(0, static_cast<quint16>(decoded.value), 0, false, text);
        else if (decoded.unit == 3)
            AgeText(static_cast<quint16>(decoded.value), 0, 0, false, text);
        else
            text = QString::number(decoded.value);
        fm.edLifeTime->setText(text);
    } else if (type >= 1 && type <= 8) {
        // Types 1 to 8 are the bands of the life span menu. The band itself is the answer, so the
        // decoded number is not copied to the field.
        fm.applyLifeItem(type);
    } else if (type == -1 || type == -2) {
        // The list starts at 0 and the units at 1, so unit 3 selects entry 2.
        fm.cbTypeResult->setCurrentIndex(decoded.unit - 1);
        fm.applyLifeItem(type);
        // Value, unit and text are written after applyLifeItem, so the stored ones have the last
        // word over anything it sets.
        fm.fLifeTime = decoded.value;
        fm.fLifeTimeUnit = decoded.unit;
        fm.edLifeTime->setText(QString::number(decoded.value));
    }
    // Called once the value and unit are settled, because the unit words have to agree with the
    // number shown.
    fm.captionLifeUnits();
    // The cause is kept as the text of field 21 of the person's event of type 69. Without such a
    // row the field is left as it is.
    const auto cause = firstRow(QStringLiteral("SELECT PEV.VALUE_TEXT FROM PERS_EVEN AS PE INNER JOIN PERS_EVEN_VALUE AS PEV "
                                               "ON PE.PERS_EVEN_ID = PEV.PERS_EVEN_ID WHERE PE.PERS_ID = ? AND "
                                               "PE.EVEN_TYPE_ID = 69 AND PEV.EVEN_TYPE_FIELD_ID = 21"),
                                {{{}, fm.fPersId}});
    if (!cause.empty())
        fm.edDeathCaus->setText(cause[0].toString());
    // If a person has several burial events, the one with the lowest id is shown. The outer join
    // keeps a burial that has no place.
    const auto burial = firstRow(QStringLiteral("SELECT PE.PERS_EVEN_ID, PE.DATE_ID, PE.PLACE_ID, PL.LONG_NAME, PL.GOOGLE_NAME "
                                                "FROM PERS_EVEN AS PE LEFT OUTER JOIN PLACE AS PL ON PE.PLACE_ID = PL.PLACE_ID "
                                                "WHERE PE.PERS_ID = ? AND PE.EVEN_TYPE_ID = 58 ORDER BY PE.PERS_EVEN_ID"),
                                 {{{}, fm.fPersId}});
    if (burial.empty()) {
        fm.funeralDate->load(std::nullopt);
    } else {
        loadDateField(fm.edFuneralDay, fm.funeralDate, burial[1]);
        if (toInt(burial[2]) > 0)
            fm.edFuneralPlace->setStoredPlace(burial[2].toInt(), placeName(burial[4], burial[3]));
        // Reads one field of the burial found above and returns number and text together, since
        // the cemetery is stored as a number and the plot as text. An empty row means nothing is
        // stored.
        const auto value = [&](int field) {
            return firstRow(QStringLiteral("SELECT VALUE_NUMBER, VALUE_TEXT FROM PERS_EVEN_VALUE WHERE PERS_EVEN_ID = ? AND "
                                           "EVEN_TYPE_FIELD_ID = ?"),
                            {{{}, burial[0]}, {{}, field}});
        };
        const auto cem = value(fm.fCemetFieldId);
        // The number is a CEMETERY id. The id and name are taken over only when that record still
        // exists, so a stale id leaves the field empty.
        if (!cem.empty() && toInt(cem[0]) > 0) {
            const auto c = firstRow(QStringLiteral("SELECT CEMETERY_ID, CEMETERY_NAME FROM CEMETERY WHERE CEMETERY_ID = ?"),
                                    {{{}, cem[0].toInt()}});
            if (!c.empty()) {
                fm.fCemeteryId = c[0].toInt();
                fm.edCemetery->setText(c[1].toString());
            }
        }
        const auto plot = value(fm.fCemetNoFieldId);
        if (!plot.empty())
            fm.edCemeteryNo->setText(plot[1].toString());
    }
}

// Fills the whole editor from one wide row and then from the tables that hang on the person. The
// order matters in places: the display name is put in after the sex and template, so the stored
// name prevails, and the flag is cleared at the very end.
void PersonLoader::LoadPerson()
{
    // The columns are read by position: 0 sex, 1-2 dynasty, 3-11 name parts, 12 alive, 13-16 dates
    // and places, 17 restriction, 18 notes, 19 photo, 20-21 life span, 22-25 place names, 26
    // display name. A column inserted in the middle shifts the later indexes here and in
    // loadDeath, so add new ones at the end. The outer joins keep a person without dynasty or
    // places.
    const auto p = firstRow(QStringLiteral("SELECT P.SEX, P.DYNASTY_ID, D.DYNASTY_NAME, P.SURN, P.GIVN, P.MIDN, P.MAR_SURN, P.NPFX, "
                                           "P.NICK, P.SPFX, P.NSFX, P.ALIA, P.IS_LIFE, P.BIRTH_DATE_ID, P.BIRTH_PLACE_ID, "
                                           "P.DEAD_DATE_ID, P.DEAD_PLACE_ID, P.RESN, P.NOTES, P.IMAGE_FOTO, P.LIFE_TIME, "
                                           "P.LIFE_TIME_TYPE, PL1.LONG_NAME, PL1.GOOGLE_NAME, PL2.LONG_NAME, PL2.GOOGLE_NAME, P.DISPLAY_NAME "
                                           "FROM PERS AS P LEFT OUTER JOIN DYNASTY AS D ON P.DYNASTY_ID = D.DYNASTY_ID "
                                           "LEFT OUTER JOIN PLACE AS PL1 ON P.BIRTH_PLACE_ID = PL1.PLACE_ID "
                                           "LEFT OUTER JOIN PLACE AS PL2 ON P.DEAD_PLACE_ID = PL2.PLACE_ID WHERE P.PERS_ID = ?"),
                            {{{}, fm.fPersId}});
    // Editing a person that is gone would write events and history for no one.
    if (p.empty())
        throw Error(QStringLiteral("The person %1 does not exist in the project").arg(fm.fPersId));
    // Must stay in the order of columns 3 to 11. It differs from the order of the rows on the tab:
    // here edNick comes sixth, which matches p[8].
    QLineEdit* names[] = {fm.edSurn, fm.edGivn, fm.edMidn, fm.edMarSurn, fm.edNpfx, fm.edNick, fm.edSPFX, fm.edNsfx, fm.edAlia};
    for (int i = 0; i < 9; ++i) {
        const QSignalBlocker block(names[i]);
        showStoredText(names[i], p[3 + i].toString());
    }
    const QString sex = p[0].toString();
    LoadNameTemplate(sex);
    // A stored M or F is final here and locks the box. Any other value selects entry 2 and leaves
    // the box as it is, so the sex can still be filled in.
    if (sex == QStringLiteral("M") || sex == QStringLiteral("F")) {
        fm.setSexIndex(sex == QStringLiteral("M") ? 0 : 1);
        fm.cbSex->setEnabled(false);
    } else {
        fm.setSexIndex(2);
    }
    // The person keeps the name it is stored under until a name part, the
    // sex or the template changes: opening and saving renames no one.
    if (!p[26].toString().isEmpty())
        fm.edDisplayName->setText(p[26].toString());
    // Taken from the fields and not from the row, so these are the surname, given and middle name
    // as shown, without outer blanks.
    fm.fLoadedNames = {names[0]->text().trimmed(), names[1]->text().trimmed(), names[2]->text().trimmed()};
    fm.fDynastyId = toInt(p[1], 0);
    fm.edDyna->setText(p[2].toString());
    fm.setResn(toInt(p[17]));
    // A null column reads as 0, so such a person is treated as dead and goes through loadDeath.
    const bool alive = toInt(p[12]) != 0;
    fm.setAlive(alive);

    loadDateField(fm.edBirthDay, fm.birthDate, p[13]);
    // Without a valid place id the field is not touched, unlike the dates, which are loaded as
    // empty.
    if (toInt(p[14]) > 0)
        fm.edBirthPlace->setStoredPlace(p[14].toInt(), placeName(p[23], p[22]));
    loadDateField(fm.edDeadDay, fm.deathDate, p[15]);
    if (toInt(p[16]) > 0)
        fm.edDeadPlace->setStoredPlace(p[16].toInt(), placeName(p[25], p[24]));

    // Death date and place are loaded above for everyone; the life span, cause and burial are read
    // just for a person marked as dead.
    if (!alive)
        loadDeath(p);
    {
        // Blocks the text change signal, so that showing the stored notes does not look like
        // typing.
        const QSignalBlocker block(fm.edNotes);
        showStoredText(fm.edNotes, p[18].toString());
    }

    // Portraits: the main photo, then the further ones; none without a main photo.
    fm.fPortraitItems.clear();
    fm.fDeletedAvatIds.clear();
    // An empty blob counts like a null one. The index -1 means that no portrait of the person's
    // own is on display.
    if (p[19].isNull() || p[19].toByteArray().isEmpty()) {
        fm.fPortraitIndex = -1;
        fm.ShowStockPortrait();
    } else {
        // The main photo lives in PERS itself and gets the key "0"; the further ones carry their
        // PERS_AVAT_ID as text. The main photo therefore has to stay first in the list.
        fm.fPortraitItems.push_back({QStringLiteral("0"), p[19].toByteArray()});
        for (const auto& r : rows(QStringLiteral("SELECT PERS_AVAT_ID, IMAGE_FOTO FROM PERS_AVAT WHERE PERS_ID = ? ORDER BY PERS_AVAT_ID"),
                                  {{{}, fm.fPersId}}))
            fm.fPortraitItems.push_back({r[0].toString(), r[1].toByteArray()});
        fm.fPortraitIndex = 0;
        fm.showPortrait(0);
    }
    // Needs the final list and index, so it follows both branches.
    fm.refreshPortraitButtons();

    fm.dxName.clear();
    // The name parts stand in another order than in the query above: here 6 to 9 are NPFX, NSFX,
    // NICK and SPFX. The outer join keeps a name whose type no longer exists, with an empty type
    // name.
    for (const auto& r : rows(QStringLiteral("SELECT PN.PERS_NAME_ID, PN.TYPE_ID, PNT.PERS_NAME_TYPE_NAME, PN.SURN, PN.GIVN, PN.MIDN, "
                                             "PN.NPFX, PN.NSFX, PN.NICK, PN.SPFX, PN.ALIA, PN.NOTES FROM PERS_NAME AS PN LEFT OUTER "
                                             "JOIN PERS_NAME_TYPE AS PNT ON PNT.PERS_NAME_TYPE_ID = PN.TYPE_ID WHERE PN.PERS_ID = ? "
                                             "ORDER BY PN.PERS_NAME_ID"),
                              {{{}, fm.fPersId}})) {
        PersNameRow n;
        n.PERS_NAME_ID = r[0];
        n.TYPE_ID = toInt(r[1]);
        n.TYPE_NAME = r[2].toString();
        n.SURN = r[3].toString();
        n.GIVN = r[4].toString();
        n.MIDN = r[5].toString();
        n.NPFX = r[6].toString();
        n.NSFX = r[7].toString();
        n.NICK = r[8].toString();
        n.SPFX = r[9].toString();
        n.ALIA = r[10].toString();
        n.NOTES = r[11].toString();
        fm.dxName.push_back(n);
    }

    fm.documents->load(fm.fPersId);
    fm.sources->load(fm.fPersId);
    fm.fileLines->load("INDI", fm.fPersId);
    // Clears whatever the loading steps have marked, so a person just opened does not count as
    // changed.
    fm.fModified = false;
}

// Chooses presets by the kind of relative, reading the related person where names can be carried
// over. A kind that matches no branch gets only the common settings at the end. If the related
// person is not found, the names stay blank and the sex is still set.
void PersonLoader::ApplyNewPersonPresets()
{
    // Hidden by hand, because the check box below is set with its signals blocked and its handler
    // does not run.
    fm.lcPersDeathGroup->setVisible(false);
    {
        const QSignalBlocker block(fm.cbIsLife);
        fm.cbIsLife->setChecked(true);
    }
    const QString kind = fm.fRelKind;
    // A relative's kind decides the sex, so it is set and the box is locked. The capture refers to
    // the editor itself and does not hold this loader.
    auto male = [&fm = fm] {
        fm.setSexIndex(0);
        fm.cbSex->setEnabled(false);
    };
    auto female = [&fm = fm] {
        fm.setSexIndex(1);
        fm.cbSex->setEnabled(false);
    };
    // Presets go in with signals blocked, so they do not pass for something the user typed.
    auto setText = [](QLineEdit* e, const QString& t) {
        const QSignalBlocker block(e);
        e->setText(t);
    };
    // Without a valid id neither the dynasty nor its text is touched.
    auto dynasty = [&fm = fm](const QVariant& id, const QVariant& name) {
        if (toInt(id) > 0) {
            fm.fDynastyId = id.toInt();
            fm.edDyna->setText(name.toString());
        }
    };
    auto lookup = [](const QString& column, const QString& result, const QString& value) -> QString {
        // Column names come from this fixed list only.
        const auto r = firstRow(QStringLiteral("SELECT %1 FROM NAME_O WHERE UCASE(%2) = UCASE(?)").arg(result, column), {{{}, value}});
        // A name missing from the table gives an empty string, and the callers then set an empty
        // field.
        return r.empty() ? QString() : r[0].toString();
    };

    // Nothing is known about the person, not even the sex: the box stays open and is marked as
    // required, and the name template for sex "N" is used until then.
    if (kind.isEmpty()) {
        fm.setNamePartVisible(4, false);
        LoadNameTemplate(QStringLiteral("N"));
        fm.imgFoto->setPixmap(dmMain->cxImageCollectionMen.pixmap());
        fm.markRequired(fm.cbSex, true, GetUIString(LocRes::sRequestField));
    } else if (kind == QStringLiteral("M") || kind == QStringLiteral("FATHER_ADOP") || kind == QStringLiteral("HUSBAND")
               || kind == QStringLiteral("SON_ADOP")) {
        // For these kinds the sex alone is preset; no surname, dynasty or middle name is taken
        // from the related person.
        male();
    } else if (kind == QStringLiteral("F") || kind == QStringLiteral("MOTHER_ADOP") || kind == QStringLiteral("DAU_ADOP")) {
        female();
    } else if (kind == QStringLiteral("FATHER")) {
        // Here the related person is the child. The father's given name is found backwards from
        // the child's middle name: if a NAME_O row pairs Ivan with the male form Ivanovich, a son
        // with the middle name Ivanovich gives the father the name Ivan. A daughter's middle name
        // is looked up in the female column instead.
        const auto c = firstRow(QStringLiteral("SELECT P.SEX, P.SURN, P.GIVN, P.MIDN, P.MAR_SURN, P.DYNASTY_ID, D.DYNASTY_NAME FROM PERS "
                                               "AS P LEFT OUTER JOIN DYNASTY AS D ON P.DYNASTY_ID = D.DYNASTY_ID WHERE P.PERS_ID = ?"),
                                {{{}, fm.fRelPersId}});
        if (!c.empty() && c[0].toString() == QStringLiteral("M")) {
            if (!c[1].toString().isEmpty())
                setText(fm.edSurn, c[1].toString());
            dynasty(c[5], c[6]);
            if (!c[3].toString().isEmpty())
                setText(fm.edGivn, lookup(QStringLiteral("OTCH_NAME_M"), QStringLiteral("NAME_MAIN"), c[3].toString()));
        } else if (!c.empty() && c[0].toString() == QStringLiteral("F")) {
            // A daughter's MAR_SURN is preferred, the column that the DAU branch below fills with
            // the surname derived from the father. SURN serves when it is empty. The father's form
            // is derived for projects in "RU" only; otherwise the surname stays blank.
            const QString surname = c[4].toString().isEmpty() ? c[1].toString() : c[4].toString();
            if (fm.projectLang() == QStringLiteral("RU") && !surname.isEmpty())
                setText(fm.edSurn, person::fatherFromDaughter(surname));
            dynasty(c[5], c[6]);
            if (!c[3].toString().isEmpty())
                setText(fm.edGivn, lookup(QStringLiteral("OTCH_NAME_F"), QStringLiteral("NAME_MAIN"), c[3].toString()));
        }
        male();
    } else if (kind == QStringLiteral("MOTHER")) {
        // A son's surname is turned into its feminine form, while a daughter's MAR_SURN is copied
        // unchanged. No dynasty is set for a mother.
        const auto c = firstRow(QStringLiteral("SELECT SEX, SURN, MAR_SURN FROM PERS WHERE PERS_ID = ?"), {{{}, fm.fRelPersId}});
        if (!c.empty() && c[0].toString() == QStringLiteral("M"))
            setText(fm.edSurn, person::feminineOfMale(c[1].toString()));
        else if (!c.empty() && c[0].toString() == QStringLiteral("F"))
            setText(fm.edSurn, c[2].toString());
        female();
    } else if (kind == QStringLiteral("WIFE")) {
        // The surname is derived only when the related person is recorded as M; otherwise it stays
        // blank.
        const auto c = firstRow(QStringLiteral("SELECT SEX, SURN FROM PERS WHERE PERS_ID = ?"), {{{}, fm.fRelPersId}});
        if (!c.empty() && c[0].toString() == QStringLiteral("M"))
            setText(fm.edSurn, person::feminineOfMale(c[1].toString()));
        female();
    } else if (kind == QStringLiteral("SON") || kind == QStringLiteral("DAU")) {
        const bool son = kind == QStringLiteral("SON");
        // Without a known parent the child gets its sex and nothing else.
        if (fm.fRelPersId > 0) {
            const auto f = firstRow(QStringLiteral("SELECT P.SURN, P.DYNASTY_ID, D.DYNASTY_NAME, P.GIVN FROM PERS AS P LEFT OUTER JOIN "
                                                   "DYNASTY AS D ON P.DYNASTY_ID = D.DYNASTY_ID WHERE P.PERS_ID = ?"),
                                    {{{}, fm.fRelPersId}});
            if (!f.empty()) {
                // A son takes the surname as it stands, in SURN. For a daughter the derived form
                // goes into MAR_SURN and SURN stays empty.
                if (son) {
                    if (!f[0].toString().isEmpty())
                        setText(fm.edSurn, f[0].toString());
                } else {
                    setText(fm.edMarSurn, person::daughterFromFather(f[0].toString()));
                }
                dynasty(f[1], f[2]);
                // The same name table as in the FATHER branch, read the other way: from the
                // parent's given name to the male or female middle name.
                if (!f[3].toString().isEmpty())
                    setText(fm.edMidn, lookup(QStringLiteral("NAME_MAIN"), son ? QStringLiteral("OTCH_NAME_M") : QStringLiteral("OTCH_NAME_F"),
                                           f[3].toString()));
            }
        }
        if (son)
            male();
        else
            female();
    }

    // A new person has no portrait yet; the buttons are refreshed right after so that they match.
    fm.fPortraitIndex = -1;
    fm.refreshPortraitButtons();
    fm.setResn(0);
    {
        // Starts with the first unit, years, without running the handler of the list.
        const QSignalBlocker block(fm.cbTypeResult);
        fm.cbTypeResult->setCurrentIndex(0);
    }
    // Sets the life span to the same choice that is checked when the tab is built.
    fm.applyLifeItem(-1);
    fm.fModified = true;
    fm.fUserEdited = false;
}

// Replaces the parts and the surname mode together, since they belong to one template. The display
// name is not rebuilt here.
void PersonLoader::LoadNameTemplate(const QString& sex)
{
    DisplayNameTemplate t = loadNameTemplate(dmMain->ADOConnection, sex);
    fm.fNameItems = std::move(t.items);
    fm.fSurnameMode = t.mode;
}

// Fills the lists behind the three fixed events: dxMem with the people and their roles, dxFields
// with one entry per defined field, and the holder with notes and restriction. An event not stored
// yet gets a default role and empty fields, so later code finds entries for each type either way.
void PersonLoader::LoadFixedEvents()
{
    // The lists hold rows of all three types, so they are emptied once before the loop and not
    // inside it.
    fm.dxFields.clear();
    fm.dxMem.clear();
    fm.dxMemDelete.clear();
    for (int type : {67, 69, 58}) {
        if (fm.fMode == RecordEditor::ModeNew) {
            AddDefaultEventRole(type);
            continue;
        }
        // Of several events of one type the lowest id is used, the same choice that loadDeath
        // makes for the burial.
        const auto ev = firstRow(QStringLiteral("SELECT PERS_EVEN_ID, NOTES, RESN FROM PERS_EVEN WHERE EVEN_TYPE_ID = ? AND PERS_ID = ? "
                                                "ORDER BY PERS_EVEN_ID"),
                                 {{{}, type}, {{}, fm.fPersId}});
        if (ev.empty()) {
            AddDefaultEventRole(type);
            continue;
        }
        fm.holder(type).Notes = ev[1].toString();
        fm.holder(type).Resn = toInt(ev[2]);
        // The inner joins leave out a member whose person or role no longer exists. Higher STATUS
        // values come first.
        for (const auto& m : rows(QStringLiteral("SELECT PEM.PERS_EVEN_MEM_ID, ETM.EVEN_TYPE_MEM_ID, ETM.MEM_NAME_MEN, ETM.MEM_NAME_MISS, "
                                                 "PEM.PERS_ID, P.DISPLAY_NAME, P.SEX, ETM.STATUS FROM (PERS_EVEN_MEM AS PEM INNER JOIN "
                                                 "EVEN_TYPE_MEM AS ETM ON PEM.EVEN_TYPE_MEM_ID = ETM.EVEN_TYPE_MEM_ID) INNER JOIN PERS AS "
                                                 "P ON PEM.PERS_ID = P.PERS_ID WHERE PEM.PERS_EVEN_ID = ? ORDER BY ETM.STATUS DESC, "
                                                 "ETM.MEM_COUNT, PEM.PERS_EVEN_MEM_ID"),
                                  {{{}, ev[0]}})) {
            EventMemRow row;
            row.PERS_EVEN_MEM_ID = m[0];
            row.EVEN_TYPE_MEM_ID = m[1].toInt();
            // Only an M gets the male form of the role name; a missing or other sex gets the
            // second form.
            row.MEM_NAME = m[6].toString() == QStringLiteral("M") ? m[2].toString() : m[3].toString();
            row.PERS_ID = m[4].toInt();
            row.PERS_NAME = m[5].toString();
            row.STATUS = toInt(m[7]);
            row.EVEN_TYPE_ID = type;
            fm.dxMem.push_back(row);
        }
        for (const auto& f : rows(QStringLiteral("SELECT EVEN_TYPE_FIELD_ID, FIELD_TYPE FROM EVEN_TYPE_FIELD WHERE EVEN_TYPE_ID = ? "
                                                 "ORDER BY SORT_NO, EVEN_TYPE_FIELD_ID"),
                                  {{{}, type}})) {
            // Fields without a stored value still get an entry below, with an empty text. If a
            // value was stored twice, the lowest id counts.
            const auto v = firstRow(QStringLiteral("SELECT VALUE_NUMBER, VALUE_TEXT, VALUE_MEMO FROM PERS_EVEN_VALUE WHERE PERS_EVEN_ID = ? "
                                                   "AND EVEN_TYPE_FIELD_ID = ? ORDER BY PERS_EVEN_VAL_ID"),
                                    {{{}, ev[0]}, {{}, f[0]}});
            const QString kind = f[1].toString().toUpper();
            QString held;
            if (!v.empty()) {
                // The kind decides which column holds the value: MEMO uses VALUE_MEMO; numbers,
                // places, dates and dictionary entries use VALUE_NUMBER; the rest use VALUE_TEXT.
                // Fifteen digits keep large ids whole: 1234567 stays "1234567", where the default
                // six would give "1.23457e+06".
                if (kind == QStringLiteral("MEMO"))
                    held = v[2].toString();
                else if (kind == QStringLiteral("INTEGER") || kind == QStringLiteral("NUMBER") || kind == QStringLiteral("PLACE")
                         || kind == QStringLiteral("DATE") || kind == QStringLiteral("DICT"))
                    held = v[0].isNull() ? QString() : QString::number(v[0].toDouble(), 'g', 15);
                else
                    held = v[1].toString();
            }
            // The key is built from the field id, so field 21 is kept as FIELD_21.
            // AddDefaultEventRole builds the same keys.
            fm.dxFields.push_back({QStringLiteral("FIELD_%1").arg(f[0].toInt()), held, kind, type});
        }
    }
}

// Enters the person as the default participant of an event that is not stored yet, then adds an
// empty value for each of its fields. If the type has no role with a status other than 0, no
// participant is added but the fields still are.
void PersonLoader::AddDefaultEventRole(int type)
{
    const QString sex = fm.sexCode();
    const auto roles = rows(QStringLiteral("SELECT EVEN_TYPE_MEM_ID, MEM_NAME_MEN, MEM_NAME_MISS, STATUS FROM EVEN_TYPE_MEM WHERE "
                                           "EVEN_TYPE_ID = ? AND STATUS <> 0 ORDER BY EVEN_TYPE_MEM_ID"),
                            {{{}, type}});
    if (!roles.empty()) {
        const std::vector<QVariant>* role = &roles[0];
        // Only a pair of roles is told apart by sex: status 1 for M and status 2 for the others.
        // With one role, with three or more, or with no match, the first role by id stands.
        if (roles.size() == 2)
            for (const auto& r : roles)
                if (toInt(r[3]) == (sex == QStringLiteral("M") ? 1 : 2))
                    role = &r;
        EventMemRow row;
        row.EVEN_TYPE_MEM_ID = (*role)[0].toInt();
        row.MEM_NAME = sex == QStringLiteral("M") ? (*role)[1].toString() : (*role)[2].toString();
        // For a new person this is still -1, the id that prepare has set.
        row.PERS_ID = fm.fPersId;
        row.PERS_NAME = fm.edDisplayName->text();
        row.STATUS = toInt((*role)[3]);
        row.EVEN_TYPE_ID = type;
        fm.dxMem.push_back(row);
    }
    for (const auto& f : rows(QStringLiteral("SELECT EVEN_TYPE_FIELD_ID, FIELD_TYPE FROM EVEN_TYPE_FIELD WHERE EVEN_TYPE_ID = ? "
                                             "ORDER BY SORT_NO, EVEN_TYPE_FIELD_ID"),
                              {{{}, type}}))
        fm.dxFields.push_back({QStringLiteral("FIELD_%1").arg(f[0].toInt()), QString(), f[1].toString().toUpper(), type});
}

// Taking out a form row deletes its widgets, and clearing the menu deletes the actions it owns.
// The entries of dxFact point to both, so the three are emptied together and nobody may use an old
// entry afterwards.
void PersonLoader::clearFactsPanel()
{
    while (fm.factsForm()->rowCount() > 0)
        fm.factsForm()->removeRow(0);
    fm.pmFacts->clear();
    fm.dxFact.clear();
}

// Rebuilds the panel from scratch: for each category a menu section, and for each fact type in it
// an editor row, a menu item that shows or hides the row, and an entry in dxFact that ties them
// together. Editors get their value before their signals are connected, so filling them does not
// mark the person as changed.
void PersonLoader::BuildFactsPanel()
{
    clearFactsPanel();
    Registry reg;
    // Opened without creating it. When the key does not exist, the defaults below decide which
    // facts are visible.
    const bool haveKey = reg.openKey(fm.registryKey(), false);
    const auto categories = rows(QStringLiteral("SELECT FACT_TYPE_CAT_ID, FACT_TYPE_CAT_NAME FROM FACT_TYPE_CAT ORDER BY SORT_NO, "
                                                "FACT_TYPE_CAT_ID"));
    // The lowest stored value of each type shows; the save removes the others.
    const auto facts = rows(QStringLiteral("SELECT FT.FACT_TYPE_ID, FT.FACT_TYPE_CODE, FT.FACT_TYPE_NAME, FT.SHOW_IN_TBL, FT.COLUMN_TYPE, "
                                           "FT.COLUMN_SIZE, FT.COLUMN_NAME, FT.FACT_TYPE_CAT_ID, PF.PERS_FACT_ID, PF.VALUE_TEXT, "
                                           "PF.VALUE_NUMBER, PF.VALUE_MEMO FROM FACT_TYPE AS FT LEFT OUTER JOIN PERS_FACT AS PF ON "
                                           "PF.PERS_FACT_ID = (SELECT MIN(X.PERS_FACT_ID) FROM PERS_FACT AS X WHERE X.PERS_ID = ? AND "
                                           "X.FACT_TYPE_ID = FT.FACT_TYPE_ID) ORDER BY FT.FACT_TYPE_CAT_ID, FT.SORT_NO, FT.FACT_TYPE_ID"),
                            {{{}, fm.fPersId}});
    // A new person shows empty editors, whatever the query returned.
    const bool showValues = fm.fMode != RecordEditor::ModeNew;
    for (const auto& cat : categories) {
        QAction* caption = fm.pmFacts->addSection(cat[1].toString());
        caption->setObjectName(QStringLiteral("bnFactCat_%1").arg(cat[0].toInt()));
        // Runs through all facts for each category, keeping their sort order. A fact type whose
        // category is not in the list gets no row.
        for (const auto& r : facts) {
            if (toInt(r[7]) != cat[0].toInt())
                continue;
            const int id = r[0].toInt();
            // Keeps a fact type from getting a second row and a second entry.
            if (fm.fact(id))
                continue;
            FactRow row;
            row.FACT_TYPE_ID = id;
            row.FACT_TYPE_CODE = r[1].toString();
            row.FACT_TYPE_NAME = r[2].toString();
            row.SHOW_IN_TBL = toInt(r[3]) != 0;
            row.COLUMN_TYPE = r[4].toString().toUpper();
            row.COLUMN_SIZE = toInt(r[5]);
            row.COLUMN_NAME = r[6].toString();
            // Stays null when the person has no value of this type yet.
            row.PERS_FACT_ID = r[8];
            const QString valueName = QStringLiteral("Fact_%1_Visible").arg(id);
            const bool def = id == 7 || id == 8 || id == 12 || id == 17 || id == 18;
            // The choice stored for a type beats its default: Fact_7_Visible set to false hides
            // type 7, which is shown otherwise.
            const bool visible = haveKey && reg.valueExists(valueName) ? reg.readBool(valueName, def) : def;

            QWidget* editor = nullptr;
            const QString& kind = row.COLUMN_TYPE;
            // The values sit in columns 9 to 11 as text, number and memo; each editor below reads
            // the one that suits its kind.
            const bool stored = showValues && !r[8].isNull();
            if (kind == QStringLiteral("INTEGER")) {
                auto* e = new QSpinBox(fm.lcFacts);
                e->setRange(-2147483647, 2147483647);
                // A spin box shows this text in place of its minimum, so the minimum stands for
                // "no value" and looks blank. It is a space because an empty text switches the
                // feature off.
                e->setSpecialValueText(QStringLiteral(" "));
                // Lowers the minimum by one to -2147483648, which leaves the whole range from
                // -2147483647 for real numbers. A stored 0 therefore shows as 0 and a missing
                // value as blank.
                e->setMinimum(std::numeric_limits<int>::min());
                e->setValue(stored && !r[10].isNull() ? r[10].toInt() : e->minimum());
                // The lambda refers to the editor and not to this loader; with the editor as
                // context, the connection ends when either side is destroyed.
                QObject::connect(e, &QSpinBox::valueChanged, &fm, [&fm = fm] { fm.markChanged(); });
                editor = e;
            } else if (kind == QStringLiteral("NUMBER")) {
                auto* e = new QDoubleSpinBox(fm.lcFacts);
                // Has to come before setValue: with the default two decimals a stored 1.2345 would
                // be rounded to 1.23.
                e->setDecimals(4);
                e->setRange(-1e12, 1e12);
                e->setMinimum(-1e12);
                e->setSpecialValueText(QStringLiteral(" "));
                // As with whole numbers, the minimum means "no value", here -1e12.
                e->setValue(stored && !r[10].isNull() ? r[10].toDouble() : e->minimum());
                QObject::connect(e, &QDoubleSpinBox::valueChanged, &fm, [&fm = fm] { fm.markChanged(); });
                editor = e;
            } else if (kind == QStringLiteral("BOOL")) {
                auto* e = new QCheckBox(fm.lcFacts);
                // A missing value and a stored 0 both appear unchecked.
                e->setChecked(stored && toInt(r[10]) != 0);
                QObject::connect(e, &QCheckBox::toggled, &fm, [&fm = fm] { fm.markChanged(); });
                editor = e;
            } else if (kind == QStringLiteral("PLACE")) {
                auto* e = new TcxPlaceEditM(fm.lcFacts);
                if (stored && toInt(r[10]) > 0) {
                    // VALUE_NUMBER holds the place id. If the place is gone, the field stays
                    // empty.
                    const auto pl = firstRow(QStringLiteral("SELECT LONG_NAME, GOOGLE_NAME FROM PLACE WHERE PLACE_ID = ?"), {{{}, r[10].toInt()}});
                    if (!pl.empty())
                        e->setStoredPlace(r[10].toInt(), placeName(pl[1], pl[0]));
                }
                // The one kind without a change connection here; the field is handed to the place
                // controller instead, after its stored place is set.
                fm.places->attach(e);
                editor = e;
            } else if (kind == QStringLiteral("DATE")) {
                auto* e = new TcxDateEditM(fm.lcFacts);
                auto* field = new DateField(e, e);
                // Like loadDateField, an id below 1 or a missing value loads an empty date.
                field->load(stored && toInt(r[10]) > 0 ? ReadDateRecord(r[10].toInt()) : std::nullopt);
                QObject::connect(field, &DateField::modified, &fm, [&fm = fm] { fm.markChanged(); });
                editor = e;
            } else if (kind == QStringLiteral("MEMO")) {
                auto* e = new QPlainTextEdit(fm.lcFacts);
                e->setPlainText(stored ? r[11].toString() : QString());
                e->setMaximumHeight(80);
                QObject::connect(e, &QPlainTextEdit::textChanged, &fm, [&fm = fm] { fm.markChanged(); });
                editor = e;
            } else if (kind == QStringLiteral("LIST")) {
                auto* e = new QComboBox(fm.lcFacts);
                e->setEditable(true);
                for (const auto& v : rows(QStringLiteral("SELECT VALUE_TEXT FROM FACT_TYPE_LIST WHERE FACT_TYPE_ID = ? ORDER BY VALUE_TEXT"),
                                          {{{}, id}}))
                    e->addItem(v[0].toString());
                // Adding the first item puts its text into the edit line, so the text is set after
                // the list is filled. As the box is editable, a stored value that the list lacks
                // is shown too.
                e->setCurrentText(stored ? r[9].toString() : QString());
                QObject::connect(e, &QComboBox::editTextChanged, &fm, [&fm = fm] { fm.markChanged(); });
                // A value typed that the list lacks joins the list at once, saved or not.
                QObject::connect(e->lineEdit(), &QLineEdit::editingFinished, &fm, [e, id] {
                    const QString text = e->currentText();
                    // The search is exact and minds upper and lower case, so "smith" is added
                    // beside "Smith". Blank input is not added.
                    if (text.trimmed().isEmpty() || e->findText(text) >= 0)
                        return;
                    // Asks the table as well, since the value may have been stored there after
                    // this list was filled.
                    if (!rel::firstInt(QStringLiteral("SELECT FACT_TYPE_LIST_ID FROM FACT_TYPE_LIST WHERE FACT_TYPE_ID = ? AND VALUE_TEXT = ?"),
                                       {{{}, id}, {{}, text}}))
                        rel::exec(QStringLiteral("INSERT INTO FACT_TYPE_LIST (FACT_TYPE_ID, VALUE_TEXT) VALUES (?, ?)"), {{{}, id}, {{}, text}});
                    // With the text now in the list, finishing the same input again stops at the
                    // check above.
                    e->addItem(text);
                });
                editor = e;
            } else {
                auto* e = new QLineEdit(fm.lcFacts);
                // A size of 0 or null sets no limit and leaves the default of the line edit.
                if (row.COLUMN_SIZE > 0)
                    e->setMaxLength(row.COLUMN_SIZE);
                e->setText(stored ? r[9].toString() : QString());
                QObject::connect(e, &QLineEdit::textChanged, &fm, [&fm = fm] { fm.markChanged(); });
                editor = e;
            }
            // Lets code that holds only the widget find its fact type.
            editor->setProperty("factTypeId", id);
            editor->setObjectName(QStringLiteral("edFact_%1").arg(id));
            auto* label = new QLabel(row.FACT_TYPE_NAME, fm.lcFacts);
            // The name is data from the project; by default a label would render text that looks
            // like HTML as markup.
            label->setTextFormat(Qt::PlainText);
            // Label and editor share one container, so hiding it removes the whole line from the
            // form.
            auto* item = new QWidget(fm.lcFacts);
            item->setObjectName(QStringLiteral("LI_FACT_%1").arg(id));
            auto* itemLayout = new QHBoxLayout(item);
            itemLayout->setContentsMargins(0, 0, 0, 0);
            label->setParent(item);
            label->setMinimumWidth(150);
            editor->setParent(item);
            itemLayout->addWidget(label);
            itemLayout->addWidget(editor, 1);
            fm.factsForm()->addRow(item);
            item->setVisible(visible);
            row.editor = editor;
            row.item = item;
            QAction* a = fm.pmFacts->addAction(row.FACT_TYPE_NAME);
            a->setObjectName(QStringLiteral("bnFact_%1").arg(id));
            a->setCheckable(true);
            // Checked before the connection is made, so building the menu does not call
            // setFactVisible.
            a->setChecked(visible);
            QObject::connect(a, &QAction::toggled, &fm, [&fm = fm, id](bool on) { fm.setFactVisible(id, on); });
            row.menuItem = a;
            // Added last, when editor, container and menu item are all in the row.
            fm.dxFact.push_back(row);
        }
    }
    // The entry appears only where a set-up window is offered, as with the button in the display
    // name field.
    if (editorServices().showSetup) {
        fm.pmFacts->addSeparator();
        QAction* setup = fm.pmFacts->addAction(GetUIString(LocRes::sSetup) + QStringLiteral("..."));
        setup->setObjectName(QStringLiteral("bnFactSetup"));
        QObject::connect(setup, &QAction::triggered, &fm, [&fm = fm] {
            // A false result from the set-up leaves the panel as it is; after true it is rebuilt
            // from the fact types now stored.
            if (editorServices().showSetup && editorServices().showSetup(1))
                fm.BuildFactsPanel();
        });
    }
}

} // namespace kl
