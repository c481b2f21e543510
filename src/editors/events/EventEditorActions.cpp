// The stand-alone event editor: preparing a new event, loading a stored one,
// the main participants, the type pick, dictionary fields, the picture and the
// layout that follows the type.
#include "editors/events/EventEditorActions.h"

#include "common/MainState.h"
#include "common/dates/DateField.h"
#include "common/dates/DateText.h"
#include "platform/settings/Registry.h"
#include "common/dates/TcxDateEditM.h"
#include "common/utils/LangCodes.h"
#include "common/places/TcxPlaceEditM.h"
#include "common/strings/UIStrings.h"
#include "common/utils/ClipboardPicture.h"
#include "database/TdmMain.h"
#include "database/dates/SaveDateEdit.h"
#include "database/relations/RelationSql.h"
#include "editors/EditorServices.h"
#include "editors/events/EventDictionaries.h"
#include "editors/panels/CitationsPanel.h"
#include "editors/panels/DocumentsPanel.h"
#include "editors/panels/PicturePolicy.h"
#include "editors/reference/ReferencePicture.h"
#include "editors/search/ShowSearch.h"
#include "platform/image/ImageFile.h"
#include "platform/image/Metafile.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/GridLayout.h"
#include "platform/ui/TabStyle.h"
#include "platform/ui/WaitCursor.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHeaderView>
#include <QTableWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSplitter>
#include <QTabBar>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QToolButton>

namespace kl {

using rel::firstRow;
using rel::rows;

namespace {

// The fields behind the columns of the document and citation grids, as their layouts are stored.
const QStringList kSourFields = {QStringLiteral("SOUR_NAME"), QStringLiteral("PAGE"), QStringLiteral("SOUR_TEXT"), QStringLiteral("QUAY")};

QByteArray encodedPng(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Decides whether applyTypeLayout captions the date as a period; the numbers are EVEN_TYPE_ID
// values, so 46 gives true and 47 false.
bool periodType(int type)
{
    static const int kPeriod[] = {46, 59, 68, 79, 93, 94, 102};
    return std::find(std::begin(kPeriod), std::end(kPeriod), type) != std::end(kPeriod);
}

// Fills a main participant's field from code. A true "fixed" disables the pick button, so the
// person shown cannot be exchanged. The edit's signals are blocked, so filling it does not run the
// handlers meant for user input.
void setFixed(QLineEdit* edit, QAction* button, const QString& name, bool fixed)
{
    const QSignalBlocker block(edit);
    edit->setText(name);
    button->setEnabled(!fixed);
}

} // namespace

// Joins the two forms of a role name: "Husband" and "Wife" give "Husband/Wife", two equal forms
// give the word once, and an empty form leaves the other alone.
QString EventEditorActions::roleCaption(const QString& men, const QString& miss)
{
    if (!men.isEmpty() && !miss.isEmpty())
        return men == miss ? men : men + QLatin1Char('/') + miss;
    return men.isEmpty() ? miss : men;
}

void EventEditorActions::applyTypeLayout()
{
    // Without a date label there is nothing to caption yet, and the place row is left as it is.
    if (!fm.dateLabel())
        return;
    fm.dateLabel()->setText(GetUIString(periodType(fm.fEvenTypeId) ? LocRes::sPeriod : LocRes::sDate));
    // These two types show no place. The row is only hidden, so text already in edPlace stays
    // there. Type 79 is also a period type and gets both effects.
    const bool noPlace = fm.fEvenTypeId == 51 || fm.fEvenTypeId == 79;
    fm.placeLabel()->setVisible(!noPlace);
    fm.edPlace->setVisible(!noPlace);
}

// ---- roles and main participants ----

void EventEditorActions::setupRoles(bool loading)
{
    // The members and roles of the previous type go together. QMenu::clear deletes the actions the
    // menu owns, so the Role entries pointing at them must not outlive this step. LoadEvent relies
    // on the emptied dxMem and calls this before adding its rows.
    fm.dxMem.clear();
    fm.dxMemDelete.clear();
    fm.pmRoles->clear();
    fm.roles().clear();
    // The order decides how the added roles follow one another in the menu, and which row wins if
    // two share status 1 or 2, since the later one overwrites the earlier.
    const QString order = loading ? QStringLiteral("IS_MAIN DESC, MEM_COUNT, STATUS") : QStringLiteral("STATUS, MEM_COUNT");
    QString men1, miss1, miss2;
    int role1 = 0, role2 = -1;
    for (const auto& r : rows(QStringLiteral("SELECT EVEN_TYPE_MEM_ID, MEM_NAME_MEN, MEM_NAME_MISS, STATUS, MEM_COUNT FROM "
                                             "EVEN_TYPE_MEM WHERE EVEN_TYPE_ID = ? ORDER BY ")
                                  + order,
                              {{{}, fm.fEvenTypeId}})) {
        // A NULL MEM_COUNT is taken as 1. The action stays null for the main roles, which get no
        // menu entry.
        TfmEvenPers::Role role{r[0].toInt(), r[1].toString(), r[2].toString(), r[3].toInt(), r[4].isNull() ? 1 : r[4].toInt(), nullptr};
        // Status 1 and 2 are the main roles with their own fields on the form; a role of another
        // status becomes a menu entry that adds a participant.
        if (role.status == 1) {
            role1 = role.id;
            men1 = role.men;
            miss1 = role.miss;
        } else if (role.status == 2) {
            role2 = role.id;
            miss2 = role.miss;
            miss1 = role.miss;
        } else {
            role.action = fm.pmRoles->addAction(roleCaption(role.men, role.miss));
            role.action->setObjectName(QStringLiteral("pmNewRole%1").arg(role.id));
            // The id is copied for the lambda because role is gone after this round, while the
            // action can be triggered much later.
            const int id = role.id;
            QObject::connect(role.action, &QAction::triggered, &fm, [this, id] { fm.addParticipant(id); });
        }
        fm.roles().push_back(role);
    }
    // With no matching row these stay 0 and -1. Other methods test fMainRole2 for being above 0 to
    // learn whether the type has a second main role.
    fm.fMainRole1 = role1;
    fm.fMainRole2 = role2;
    // Two main roles show both fields, the first captioned with its male form and the second with
    // its female form. A single role hides the second field, forgets its person and takes its
    // caption from fPersSex: "F" gives the female form, everything else, empty included, the male
    // one.
    if (role2 > 0) {
        fm.lcEvenPersItemMM2->show();
        fm.lcEvenPersItemMM1->setText(men1);
        fm.lcEvenPersItemMM2Caption->setText(miss2);
        // While loading, the pick buttons are opened here and LoadEvent then locks the ones whose
        // person is stored, so a main role without a person can still be filled. For a new event
        // the buttons are left to the caller.
        if (loading) {
            fm.bnMainMember1->setEnabled(true);
            fm.bnMainMember2->setEnabled(true);
        }
    } else {
        fm.lcEvenPersItemMM2->hide();
        fm.lcEvenPersItemMM1->setText(fm.fPersSex == QStringLiteral("F") ? miss1 : men1);
        fm.fMainPers2 = -1;
        fm.edMainMember2->clear();
        if (loading) {
            fm.bnMainMember1->setEnabled(true);
            fm.bnMainMember2->setEnabled(false);
        }
    }
    fm.refreshMembers();
}

void EventEditorActions::placeMainPerson()
{
    // With no person to start from, both main fields and their buttons stay as the caller set
    // them.
    if (fm.fPersId <= 0)
        return;
    const auto p = firstRow(QStringLiteral("SELECT DISPLAY_NAME FROM PERS WHERE PERS_ID = ?"), {{{}, fm.fPersId}});
    const QString name = p.empty() ? QString() : p[0].toString();
    // Needs setupRoles to have run, as it reads fMainRole2. With two main roles a person of sex
    // "M" takes the first field and anyone else the second; with one role the person takes the
    // first whatever the sex. The field not taken is emptied, its id set to -1 and its button
    // opened.
    if (fm.fPersSex == QStringLiteral("M") || fm.fMainRole2 <= 0) {
        fm.fMainPers1 = fm.fPersId;
        setFixed(fm.edMainMember1, fm.bnMainMember1, name, true);
        fm.fMainPers2 = -1;
        setFixed(fm.edMainMember2, fm.bnMainMember2, QString(), false);
    } else {
        fm.fMainPers2 = fm.fPersId;
        setFixed(fm.edMainMember2, fm.bnMainMember2, name, true);
        fm.fMainPers1 = -1;
        setFixed(fm.edMainMember1, fm.bnMainMember1, QString(), false);
    }
}

void EventEditorActions::setMainMember(int which, int persId, const QString& name)
{
    (which == 2 ? fm.fMainPers2 : fm.fMainPers1) = persId;
    (which == 2 ? fm.edMainMember2 : fm.edMainMember1)->setText(name);
    // A person now stands in the field, so its missing-value mark is taken off.
    fm.markRequired(which == 2 ? fm.edMainMember2 : fm.edMainMember1, false, QString());
    fm.markChanged();
}

// Searches for a person for one main role, passing the event type and that role along with the
// person now set. The result goes through setMainMember, so the id and the name shown change
// together.
void EventEditorActions::edMainMemberPropertiesButtonClick(int which)
{
    TPersParam param;
    param.Role = QStringLiteral("EVENT");
    param.ID1 = fm.fEvenTypeId;
    param.ID2 = which == 2 ? fm.fMainRole2 : fm.fMainRole1;
    SearchResult chosen;
    const int current = which == 2 ? fm.fMainPers2 : fm.fMainPers1;
    // A cancelled search and an empty choice both leave the field and the change flags untouched.
    if (!ShowSearch(SearchKindId::Person, current, param, chosen, false) || chosen.isEmpty())
        return;
    setMainMember(which, chosen.firstKey(), chosen.first());
}

// ---- the type ----

void EventEditorActions::chooseType(int evenTypeId, const QString& name)
{
    // The id is set before anything else because setupRoles and applyTypeLayout read it from the
    // form.
    fm.fEvenTypeId = evenTypeId;
    {
        const QSignalBlocker block(fm.edEvenType);
        fm.edEvenType->setText(name);
    }
    fm.markRequired(fm.edEvenType, false, QString());
    // The order of these steps matters: setupRoles finds the main roles that placeMainPerson
    // depends on, and BuildFieldEditors makes the editors that prefillDictFields walks through.
    // Participants added under the former type are dropped by setupRoles.
    setupRoles(false);
    fm.BuildFieldEditors();
    prefillDictFields();
    placeMainPerson();
    fm.UpdateRoleMenu();
    applyTypeLayout();
    fm.markChanged();
}

// Picking the type that is already set is not treated as a special case: chooseType runs in full
// and empties the participant list again.
void EventEditorActions::edEvenTypePropertiesButtonClick()
{
    SearchResult chosen;
    if (!ShowSearch(SearchKindId::EventType, fm.fEvenTypeId, TPersParam{}, chosen, false) || chosen.isEmpty())
        return;
    chooseType(chosen.firstKey(), chosen.first());
}

// ---- dictionary fields ----

void EventEditorActions::setDictValue(QWidget* editor, int recordId)
{
    // Only line edits can show a dictionary record; another kind of editor is left alone.
    auto* e = qobject_cast<QLineEdit*>(editor);
    if (!e)
        return;
    const auto dict = eventDictionary(editor->property("dictId").toInt());
    // There is no name when the dictionary id is unknown, the record id is 0 or less, or the
    // record does not exist. The property then becomes 0 and the text empty, so the editor does
    // not keep an id whose record was not found.
    const auto name = dict && recordId > 0 ? dictRecordName(*dict, recordId) : std::nullopt;
    const QSignalBlocker block(e);
    e->setProperty("recordId", name ? recordId : 0);
    e->setText(name.value_or(QString()));
}

// Opens the search that belongs to the editor's dictionary, with its present record. Of the choice
// only the key is used; setDictValue reads the name from the table again.
void EventEditorActions::edDictPropertiesButtonClick(QWidget* editor)
{
    const auto dict = eventDictionary(editor->property("dictId").toInt());
    if (!dict)
        return;
    SearchResult chosen;
    if (!ShowSearch(dict->pickKind, editor->property("recordId").toInt(), TPersParam{}, chosen, false) || chosen.isEmpty())
        return;
    setDictValue(editor, chosen.firstKey());
    // setDictValue blocks the edit's signals, so the change has to be reported here.
    fm.markChanged();
}

void EventEditorActions::prefillDictFields()
{
    // Only the fields of the caller's own kind take its record: a church given
    // to a type with a reward field leaves that field alone.
    if (fm.fMode != RecordEditor::ModeNew || fm.fDictKind <= 0 || fm.fDictRecordId <= 0)
        return;
    for (QWidget* editor : std::as_const(fm.fieldEditors())) {
        // With fDictKind 8, for example, only DICT fields whose dictId is 8 are filled, and if the
        // type has two of them both get the record.
        if (editor->property("fieldKind").toString() != QStringLiteral("DICT") || editor->property("dictId").toInt() != fm.fDictKind)
            continue;
        setDictValue(editor, fm.fDictRecordId);
        // The pick button is locked only if the record was found; after a failed lookup recordId
        // is 0 and the user can still choose.
        if (editor->property("recordId").toInt() > 0)
            if (auto* action = editor->findChild<QAction*>(QStringLiteral("bnDict")))
                action->setEnabled(false);
    }
}

// ---- new and stored events ----

void EventEditorActions::PrepareNewEvent(int persId, int dictKind, int dictRecordId)
{
    // Reads fEvenTypeId as an input: the caller sets it beforehand, and a value below 1 means the
    // user is still to choose the type. The person and the dictionary record are optional too,
    // with ids below 1 standing for none.
    fm.fHeld = false;
    fm.fEvenId = -1;
    fm.SetMode(RecordEditor::ModeNew, GetUIString(LocRes::sNewEven));
    fm.fDictKind = dictKind;
    fm.fDictRecordId = dictRecordId;
    fm.fPersId = -1;
    fm.fPersSex.clear();
    if (persId >= 1) {
        const auto p = firstRow(QStringLiteral("SELECT SEX, DISPLAY_NAME FROM PERS WHERE PERS_ID = ?"), {{{}, persId}});
        // The id is kept only when the row exists, so an fPersId above 0 stands for a person that
        // was found.
        if (!p.empty()) {
            fm.fPersId = persId;
            fm.fPersSex = p[0].toString();
        }
    }
    // Without a type there are no roles yet, so a given person is put in the first field whatever
    // the sex. When chooseType later sets a type with two main roles, placeMainPerson moves a
    // woman to the second field.
    if (fm.fEvenTypeId < 1) {
        fm.fEvenTypeId = 0;
        fm.edEvenType->clear();
        fm.bnEvenType->setEnabled(true);
        fm.lcEvenPersItemMM2->hide();
        fm.fMainRole1 = 0;
        fm.fMainRole2 = -1;
        if (fm.fPersId > 0) {
            const auto p = firstRow(QStringLiteral("SELECT DISPLAY_NAME FROM PERS WHERE PERS_ID = ?"), {{{}, fm.fPersId}});
            fm.fMainPers1 = fm.fPersId;
            setFixed(fm.edMainMember1, fm.bnMainMember1, p.empty() ? QString() : p[0].toString(), true);
        } else {
            fm.bnMainMember1->setEnabled(false);
        }
        fm.fMainPers2 = -1;
        setFixed(fm.edMainMember2, fm.bnMainMember2, QString(), true);
        fm.lcEvenPersItemMM1->setText(GetUIString(LocRes::sParticipant));
    } else {
        const auto t = firstRow(QStringLiteral("SELECT EVEN_TYPE_NAME FROM EVEN_TYPE WHERE EVEN_TYPE_ID = ?"), {{{}, fm.fEvenTypeId}});
        fm.edEvenType->setText(t.empty() ? QString() : t[0].toString());
        fm.bnEvenType->setEnabled(false);
        // Both buttons are opened first; placeMainPerson then locks the one beside the given
        // person. If there is no such person it returns early and both stay open.
        fm.bnMainMember1->setEnabled(true);
        fm.bnMainMember2->setEnabled(true);
        setupRoles(false);
        placeMainPerson();
        fm.UpdateRoleMenu();
    }
    fm.BuildFieldEditors();
    // Runs after BuildFieldEditors, since it fills the editors made there.
    prefillDictFields();
    fm.bnNoResnClick(0);
    fm.fPicture = QImage();
    fm.fPictureBytes.clear();
    fm.fPictureTouched = false;
    showPicture();
    applyTypeLayout();
    // Set at the end, so these values hold whatever the steps above did to the flags.
    fm.fModified = true;
    fm.fUserEdited = false;
}

void EventEditorActions::LoadEvent(int evenId)
{
    // Loads in a fixed order: the event's own row, then the roles of its type, then the members
    // sorted into those roles, and last the custom fields, documents and sources. The flags are
    // cleared at the end, so filling the form does not count as an edit.
    fm.fHeld = false;
    fm.fEvenId = evenId;
    fm.SetMode(RecordEditor::ModeEdit, QStringLiteral("%1, [%2]").arg(GetUIString(LocRes::sEditEvenCaption)).arg(evenId));
    fm.fPersId = -1;
    fm.fPersSex.clear();
    // The outer join keeps an event that has no place. The inner join means an event whose type
    // row is missing gives no result.
    const auto r = firstRow(QStringLiteral("SELECT PE.EVEN_TYPE_ID, ET.EVEN_TYPE_NAME, PE.DATE_ID, PE.PLACE_ID, PL.LONG_NAME, "
                                           "PL.GOOGLE_NAME, PE.NOTES, PE.IMAGE_FOTO, PE.RESN FROM ((PERS_EVEN AS PE INNER JOIN "
                                           "EVEN_TYPE AS ET ON PE.EVEN_TYPE_ID = ET.EVEN_TYPE_ID) LEFT OUTER JOIN PLACE AS PL ON "
                                           "PE.PLACE_ID = PL.PLACE_ID) WHERE PE.PERS_EVEN_ID = ?"),
                            {{{}, evenId}});
    if (r.empty())
        return;
    fm.fEvenTypeId = r[0].toInt();
    fm.edEvenType->setText(r[1].toString());
    fm.bnEvenType->setEnabled(false);
    const int resn = r[8].toInt();
    // NULL reads as 0, and a stored value outside 1 to 3, such as 7, is shown as 0 too.
    fm.bnNoResnClick(resn >= 1 && resn <= 3 ? resn : 0);
    {
        const QSignalBlocker block(fm.edNotes);
        fm.edNotes->setPlainText(r[6].toString());
    }
    fm.fPicture = r[7].isNull() ? QImage() : image::decode(r[7].toByteArray());
    // The stored bytes are kept beside the decoded image: the metafile test below needs them, and
    // saving to a file can write them unchanged.
    fm.fPictureBytes = r[7].isNull() ? QByteArray() : r[7].toByteArray();
    // Tells a picture that was only loaded from one changed through setPicture, which sets this to
    // true.
    fm.fPictureTouched = false;
    showPicture();
    if (fm.fPicture.isNull() && image::metafileKind(fm.fPictureBytes.left(64)) != image::MetafileKind::None) {
        // A metafile is drawn on a worker, shown if the editor still holds it.
        image::drawMetafileLater(&fm, fm.fPictureBytes, {}, [this, bytes = fm.fPictureBytes](const QImage& drawn) {
            // The drawing may arrive after the editor has moved on. It is dropped if it failed, if
            // a picture is already shown, or if the bytes held now are not the ones it was made
            // from.
            if (drawn.isNull() || !fm.fPicture.isNull() || fm.fPictureBytes != bytes)
                return;
            // Assigned directly and not through setPicture, which would mark the event as changed
            // by the user.
            fm.fPicture = drawn;
            showPicture();
        });
    }
    {
        const QSignalBlocker block(fm.edDate);
        // A NULL date id and a record that cannot be read end the same way: an empty field whose
        // DATE_ID is -1.
        const auto d = r[2].isNull() ? std::nullopt : ReadDateRecord(r[2].toInt());
        if (d) {
            fm.edDate->DateRec = *d;
            fm.edDate->setText(DateRecordToText(*d));
        } else {
            fm.edDate->DateRec = TDateStruct{};
            fm.edDate->DateRec.DATE_ID = -1;
            fm.edDate->clear();
        }
    }
    if (r[3].toInt() > 0) {
        const QSignalBlocker block(fm.edPlace);
        // GOOGLE_NAME is shown when it has text; if it is empty or only spaces, LONG_NAME is used
        // instead.
        const QString google = r[5].toString();
        fm.edPlace->setStoredPlace(r[3].toInt(), google.trimmed().isEmpty() ? r[4].toString() : google);
    }
    // Reset before the members are read, so a main role with no stored member keeps -1.
    fm.fMainPers1 = fm.fMainPers2 = -1;
    fm.edMainMember1->clear();
    fm.edMainMember2->clear();
    // Has to come before the loop: it empties dxMem, which the loop fills, and opens the pick
    // buttons that the loop locks again.
    setupRoles(true);
    for (const auto& m : rows(QStringLiteral("SELECT M.EVEN_TYPE_MEM_ID, R.MEM_NAME_MEN, R.MEM_NAME_MISS, M.PERS_EVEN_MEM_ID, M.PERS_ID, "
                                             "P.DISPLAY_NAME, P.SEX, R.STATUS FROM (PERS_EVEN_MEM AS M INNER JOIN EVEN_TYPE_MEM AS R ON "
                                             "M.EVEN_TYPE_MEM_ID = R.EVEN_TYPE_MEM_ID) INNER JOIN PERS AS P ON M.PERS_ID = P.PERS_ID "
                                             "WHERE M.PERS_EVEN_ID = ? ORDER BY R.STATUS DESC, R.MEM_COUNT, M.PERS_EVEN_MEM_ID"),
                              {{{}, evenId}})) {
        const int status = m[7].toInt();
        // A main participant goes to its own field and is left out of the list, with its button
        // locked.
        if (status == 1 || status == 2) {
            (status == 1 ? fm.fMainPers1 : fm.fMainPers2) = m[4].toInt();
            setFixed(status == 1 ? fm.edMainMember1 : fm.edMainMember2, status == 1 ? fm.bnMainMember1 : fm.bnMainMember2, m[5].toString(), true);
            continue;
        }
        EventMemRow row;
        row.PERS_EVEN_MEM_ID = m[3];
        row.EVEN_TYPE_MEM_ID = m[0].toInt();
        // The male form of the role is used for sex "M" only; an empty or other value takes the
        // female form.
        row.MEM_NAME = m[6].toString() == QStringLiteral("M") ? m[1].toString() : m[2].toString();
        row.PERS_ID = m[4].toInt();
        row.PERS_NAME = m[5].toString();
        row.STATUS = status;
        row.EVEN_TYPE_ID = fm.fEvenTypeId;
        fm.dxMem.push_back(row);
    }
    fm.refreshMembers();
    fm.BuildFieldEditors();
    // The values go into editors that BuildFieldEditors has just made for this type, so the two
    // calls cannot change places.
    fm.loadFieldValues();
    fm.documents->load(evenId);
    fm.sources->load(evenId);
    applyTypeLayout();
    fm.fModified = false;
    fm.fUserEdited = false;
}

// ---- the picture ----

void EventEditorActions::showPicture()
{
    // Brings the form in line with fPicture: the flag, the image shown and the actions that need a
    // picture. It leaves the change flags alone, so loading can use it too. Code that assigns
    // fPicture has to call it afterwards.
    fm.fHasPicture = !fm.fPicture.isNull();
    if (fm.fHasPicture)
        fm.imgFoto->setPixmap(QPixmap::fromImage(fm.fPicture));
    else if (dmMain)
        fm.imgFoto->setPixmap(dmMain->cxImageCollectionPersEven.pixmap());
    else
        fm.imgFoto->clear();
    // The null test lets this run before buildPictureMenu has made the actions. Loading, selecting
    // and pasting are not in the list because they work without a picture.
    for (QAction* a : {fm.bnFotoCut, fm.bnFotoCopy, fm.bnFotoDelete, fm.bnFotoSaveAs})
        if (a)
            a->setEnabled(fm.fHasPicture);
}

// The path for a user's change of picture. The image and its encoded bytes are replaced together,
// so bytes of an earlier picture never stay beside a new image. A pasted image comes without
// bytes.
void EventEditorActions::setPicture(const QImage& image, const QByteArray& bytes)
{
    fm.fPicture = image;
    fm.fPictureBytes = bytes;
    fm.fPictureTouched = true;
    showPicture();
    fm.markChanged();
}

void EventEditorActions::clearPicture()
{
    // Passing a null image also drops the old bytes and sets fPictureTouched, which is how a
    // removed picture differs from one that was never there.
    setPicture(QImage());
}

QByteArray EventEditorActions::encodeEventPicture(const QImage& image, int quality)
{
    return storedPicture(image, {}, PictureStore::Jpeg400, quality);
}

void EventEditorActions::bnImgSelectClick()
{
    TPersParam param;
    param.Role = QStringLiteral("ONLY_IMAGE");
    SearchResult chosen;
    if (!ShowSearch(SearchKindId::Document, -1, param, chosen, false) || chosen.isEmpty())
        return;
    // The document's file from inside the documents folder, else its stored
    // preview, decoded in memory: no temporary file is named from data.
    const QByteArray bytes = projectPictureBytes(dmMain->ADOConnection, chosen.lastKey(), mainState().fProjectDocPath);
    // A metafile is drawn later, so the callback carries its own copy of the bytes and sets the
    // picture only when the drawing succeeded. The return keeps the ordinary decoder below from
    // being tried on it.
    if (image::metafileKind(bytes.left(64)) != image::MetafileKind::None) {
        decodePickedPictureLater(&fm, bytes, [this, bytes](const QImage& drawn) {
            if (!drawn.isNull())
                setPicture(drawn, bytes);
        });
        return;
    }
    const QImage loaded = image::loadData(bytes).image;
    // A document that cannot be decoded leaves the present picture in place.
    if (!loaded.isNull())
        setPicture(loaded, bytes);
}

void EventEditorActions::buildPictureMenu()
{
    // The actions are made without texts, so localizePictureMenu has to run afterwards to name
    // them. The menu belongs to the button and goes with it. With fm as the context object, the
    // connections end when the form is destroyed.
    auto* menu = new QMenu(fm.bnFoto);
    fm.bnFotoLoad = menu->addAction(QString());
    fm.bnFotoLoad->setObjectName(QStringLiteral("bnImgLoad"));
    QObject::connect(fm.bnFotoLoad, &QAction::triggered, &fm, [this] {
        const QString path = ui::dialogs().openFileName(&fm, GetUIString(LocRes::sSelectFoto), QString(),
                                                        QStringLiteral("Images|*.jpg;*.jpeg;*.png;*.bmp;*.gif;*.tif;*.tiff"));
        if (path.isEmpty())
            return;
        QFile file(path);
        // At most 64 MiB (67,108,864 bytes) is read into memory. A file that cannot be opened
        // gives empty bytes, which yield no image and so end in the same error message as an
        // unreadable picture.
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.read(64 * 1024 * 1024) : QByteArray();
        const QImage loaded = image::loadData(bytes).image;
        if (loaded.isNull()) {
            ui::showMessage(GetUIString(LocRes::sSelectFoto), GetUIString(LocRes::sError), ui::Icon::Error);
            return;
        }
        setPicture(loaded, bytes);
    });
    fm.bnFotoSelect = menu->addAction(QString());
    fm.bnFotoSelect->setObjectName(QStringLiteral("bnImgSelect"));
    QObject::connect(fm.bnFotoSelect, &QAction::triggered, &fm, [this] { bnImgSelectClick(); });
    menu->addSeparator();
    fm.bnFotoCut = menu->addAction(QString());
    fm.bnFotoCut->setObjectName(QStringLiteral("bnImgCut"));
    QObject::connect(fm.bnFotoCut, &QAction::triggered, &fm, [this] {
        // The image goes to the clipboard first, because clearPicture empties fPicture.
        QApplication::clipboard()->setImage(fm.fPicture);
        clearPicture();
    });
    fm.bnFotoCopy = menu->addAction(QString());
    fm.bnFotoCopy->setObjectName(QStringLiteral("bnImgCopy"));
    QObject::connect(fm.bnFotoCopy, &QAction::triggered, &fm, [this] { QApplication::clipboard()->setImage(fm.fPicture); });
    fm.bnFotoPaste = menu->addAction(QString());
    fm.bnFotoPaste->setObjectName(QStringLiteral("bnImgPaste"));
    QObject::connect(fm.bnFotoPaste, &QAction::triggered, &fm, [this] {
        // The clipboard may have changed since the menu opened, so a null image is tested for here
        // as well.
        const QImage pasted = QApplication::clipboard()->image();
        if (!pasted.isNull())
            setPicture(pasted);
    });
    fm.bnFotoDelete = menu->addAction(QString());
    fm.bnFotoDelete->setObjectName(QStringLiteral("bnImgDelete"));
    QObject::connect(fm.bnFotoDelete, &QAction::triggered, &fm, [this] {
        // "No" is the default button, so pressing Enter keeps the picture.
        if (ui::messageBox(GetUIString(LocRes::sWarnDelImage), GetUIString(LocRes::sConfirmation), ui::Button::Yes | ui::Button::No,
                           ui::Icon::Question, ui::Button::No, &fm)
            == ui::Button::Yes)
            clearPicture();
    });
    menu->addSeparator();
    fm.bnFotoSaveAs = menu->addAction(QString());
    fm.bnFotoSaveAs->setObjectName(QStringLiteral("bnImgSaveAs"));
    QObject::connect(fm.bnFotoSaveAs, &QAction::triggered, &fm, [this] {
        // The picture is written as it is held: its own bytes when known, else PNG.
        const image::Format format = image::detectFormat(fm.fPictureBytes);
        const bool own = format != image::Format::Unknown;
        const QString ext = format == image::Format::Jpeg ? QStringLiteral("jpg")
                          : format == image::Format::Bmp  ? QStringLiteral("bmp")
                          : format == image::Format::Gif  ? QStringLiteral("gif")
                                                          : QStringLiteral("png");
        // For a JPEG this suggests "event.jpg" and builds the filter "JPG|*.jpg".
        const QString path = ui::dialogs().saveFileName(&fm, GetUIString(LocRes::sSaveAs), QStringLiteral("event.") + ext,
                                                        ext.toUpper() + QStringLiteral("|*.") + ext, ext);
        if (path.isEmpty())
            return;
        QFile out(path);
        // The open and the write share one message, since errorString describes whichever of them
        // failed.
        if (!out.open(QIODevice::WriteOnly) || out.write(own ? fm.fPictureBytes : encodedPng(fm.fPicture)) < 0)
            ui::showMessage(out.errorString(), GetUIString(LocRes::sError), ui::Icon::Error);
    });
    // Other programs can change the clipboard at any time, so pasting is enabled or disabled each
    // time the menu opens; showPicture looks after the actions that need a picture.
    QObject::connect(menu, &QMenu::aboutToShow, &fm, [this] { fm.bnFotoPaste->setEnabled(ClipboardHasPicture()); });
    fm.bnFoto->setMenu(menu);
}

void EventEditorActions::localizePictureMenu()
{
    // Uses the actions without a null test, so buildPictureMenu must have run. It can be repeated
    // after a change of language.
    fm.bnFotoLoad->setText(GetUIString(LocRes::sSelectFromDisk));
    fm.bnFotoSelect->setText(GetUIString(LocRes::sSelecFromProject));
    fm.bnFotoCut->setText(GetUIString(LocRes::sCut));
    fm.bnFotoCopy->setText(GetUIString(LocRes::sCopy));
    fm.bnFotoPaste->setText(GetUIString(LocRes::sPaste));
    fm.bnFotoDelete->setText(GetUIString(LocRes::sDel));
    fm.bnFotoSaveAs->setText(GetUIString(LocRes::sSaveAs));
}

// ---- grid header menus ----

void EventEditorActions::showGridHeaderMenu(QTableWidget* grid, const QPoint& pos)
{
    // The grid's header menu: its columns to show or hide, and the main
    // window's auto-width command when the program has one.
    auto* menu = new QMenu(grid);
    // popup returns while the menu is still open, so the menu has to be on the heap and delete
    // itself when closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QHeaderView* header = grid->horizontalHeader();
    for (int c = 0; c < grid->columnCount(); ++c) {
        // A column without a header item is listed by its number counted from 1, so column 0
        // appears as "1".
        const QTableWidgetItem* h = grid->horizontalHeaderItem(c);
        QAction* a = menu->addAction(h ? h->text() : QString::number(c + 1));
        a->setCheckable(true);
        // The check is set before toggled is connected, so building the menu does not hide or show
        // a column.
        a->setChecked(!header->isSectionHidden(c));
        QObject::connect(a, &QAction::toggled, grid, [header, c](bool on) { header->setSectionHidden(c, !on); });
    }
    if (editorServices().extendGridHeaderMenu)
        editorServices().extendGridHeaderMenu(menu, grid);
    // The position is taken as relative to the header's viewport, while popup expects screen
    // coordinates.
    menu->popup(header->viewport()->mapToGlobal(pos));
}

// ---- placement ----

QString EventEditorActions::layoutKey() const
{
    // A held editor has one key for all languages; otherwise each language code has its own.
    // firstShow and storeSettings both take the key from here, so the splitter is read from where
    // it was written.
    return fm.registryKey() + (fm.fHeld ? QStringLiteral("\\lcEvenPers_SV") : QStringLiteral("\\lcEvenPersV2_") + GetLangCode());
}

void EventEditorActions::firstShow()
{
    // The suffix keeps the placement of a held editor apart from the ordinary one; storeSettings
    // forms it the same way.
    const QString suffix = fm.fHeld ? QStringLiteral("_SV") : QString();
    const bool placed = Registry::restorePlacement(&fm, fm.registryKey(), suffix);
    {
        Registry layout;
        // If the key does not open, the splitter keeps the position it was built with.
        if (layout.openKey(layoutKey(), false))
            fm.lcEvenPersSplitter->restoreState(layout.readBinary(QStringLiteral("Splitter")));
    }
    applyMainFont(&fm);
    ui::applyTabStyle(fm.pcEvenPers->tabBar(), mainState().TabStyle);
    // A window never placed before must not reach past the screen's work area.
    if (!placed && fm.screen())
        fitToWorkArea(&fm, fm.screen()->availableGeometry());
    // The first page is selected before the other two may be hidden, so the current page is not
    // one that disappears.
    fm.pcEvenPers->setCurrentIndex(0);
    fm.pcEvenPers->setTabVisible(1, !fm.fHeld);
    fm.pcEvenPers->setTabVisible(2, !fm.fHeld);
    if (!fm.fHeld) {
        fm.documents->restoreView(fm.registryKey(), QStringLiteral("Even"), QStringLiteral("grdDoc"));
        ui::restoreGridLayout(fm.sources->grdSour->horizontalHeader(), kSourFields, fm.registryKey() + QStringLiteral("\\grdSour_V1"));
    }
    // The first showing is the baseline: a new event is always written on OK.
    if (!fm.fHeld) {
        fm.fUserEdited = false;
        fm.fModified = fm.fMode == RecordEditor::ModeNew;
    }
}

// The counterpart of firstShow: suffix, keys, grid names and kSourFields must match there, or what
// is stored here is not found at the next showing.
void EventEditorActions::storeSettings()
{
    const QString suffix = fm.fHeld ? QStringLiteral("_SV") : QString();
    Registry::savePlacement(&fm, fm.registryKey(), suffix);
    {
        Registry layout;
        layout.openKey(layoutKey(), true);
        layout.writeBinary(QStringLiteral("Splitter"), fm.lcEvenPersSplitter->saveState());
    }
    // A held editor hides the document and source pages and never restores their views, so it
    // leaves the stored ones of the ordinary editor alone.
    if (fm.fHeld)
        return;
    fm.documents->storeView(fm.registryKey(), QStringLiteral("Even"), QStringLiteral("grdDoc"));
    ui::saveGridLayout(fm.sources->grdSour->horizontalHeader(), kSourFields, fm.registryKey() + QStringLiteral("\\grdSour_V1"));
}

} // namespace kl
