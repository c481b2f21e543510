// The stand-alone event editor: preparing a new event, loading a stored one,
// the main participants, the type pick, dictionary fields, the picture and the
// layout that follows the type.
#include "editors/events/TfmEvenPers.h"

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

// Gives the picture as PNG bytes in memory. "Save as" uses it when the held bytes are in no
// recognised format, as with a pasted picture, which arrives without bytes.
QByteArray encodedPng(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Tells whether the type's date row is captioned as a period instead of a date. A type missing
// from the list gets the plain date caption.
bool periodType(int type)
{
    static const int kPeriod[] = {46, 59, 68, 79, 93, 94, 102};
    return std::find(std::begin(kPeriod), std::end(kPeriod), type) != std::end(kPeriod);
}

// Fills a main participant's field and sets whether its pick button can be used. The edit's
// signals are blocked, so filling a field from code does not reach the handlers that listen for
// typing. A slot with `fixed` true keeps its person, because its button is disabled.
void setFixed(QLineEdit* edit, QAction* button, const QString& name, bool fixed)
{
    const QSignalBlocker block(edit);
    edit->setText(name);
    button->setEnabled(!fixed);
}

} // namespace

// Joins the two names only when both are given and differ: "Father" and "Mother" give
// "Father/Mother", "Witness" twice gives "Witness", and an empty name yields the other one. Two
// empty names give an empty caption.
QString TfmEvenPers::roleCaption(const QString& men, const QString& miss)
{
    if (!men.isEmpty() && !miss.isEmpty())
        return men == miss ? men : men + QLatin1Char('/') + miss;
    return men.isEmpty() ? miss : men;
}

// Reads fEvenTypeId, so it has to run after the type is set. The caption and the place row are
// decided separately: type 79 gets the period caption and loses its place row, while type 51 loses
// the place row but keeps the date caption.
void TfmEvenPers::applyTypeLayout()
{
    // Before the widgets are built there is no row to adjust.
    if (!dateLabel_)
        return;
    dateLabel_->setText(GetUIString(periodType(fEvenTypeId) ? LocRes::sPeriod : LocRes::sDate));
    const bool noPlace = fEvenTypeId == 51 || fEvenTypeId == 79;
    placeLabel_->setVisible(!noPlace);
    edPlace->setVisible(!noPlace);
}

// ---- roles and main participants ----

void TfmEvenPers::setupRoles(bool loading)
{
    // The participants refer to roles of the previous type, so both the current list and the list
    // of pending deletions are dropped before the new roles are read. Whoever fills dxMem must
    // therefore do it after this method.
    dxMem.clear();
    dxMemDelete.clear();
    // Clearing the menu deletes the role actions it owns, and roles_ holds plain pointers to them,
    // so the two are emptied together.
    pmRoles->clear();
    roles_.clear();
    // The order of the rows becomes the order of the menu items and of roles_.
    const QString order = loading ? QStringLiteral("IS_MAIN DESC, MEM_COUNT, STATUS") : QStringLiteral("STATUS, MEM_COUNT");
    QString men1, miss1, miss2;
    int role1 = 0, role2 = -1;
    for (const auto& r : rows(QStringLiteral("SELECT EVEN_TYPE_MEM_ID, MEM_NAME_MEN, MEM_NAME_MISS, STATUS, MEM_COUNT FROM "
                                             "EVEN_TYPE_MEM WHERE EVEN_TYPE_ID = ? ORDER BY ")
                                  + order,
                              {{{}, fEvenTypeId}})) {
        // A role without a stored MEM_COUNT takes one person; a stored number, zero included, is
        // kept as it is. The action stays null for the two main roles, which have their own fields
        // and no menu item.
        Role role{r[0].toInt(), r[1].toString(), r[2].toString(), r[3].toInt(), r[4].isNull() ? 1 : r[4].toInt(), nullptr};
        if (role.status == 1) {
            role1 = role.id;
            men1 = role.men;
            miss1 = role.miss;
        } else if (role.status == 2) {
            role2 = role.id;
            miss2 = role.miss;
            miss1 = role.miss;
        } else {
            // The action is set before the push_back below, since roles_ receives a copy of this
            // Role.
            role.action = pmRoles->addAction(roleCaption(role.men, role.miss));
            role.action->setObjectName(QStringLiteral("pmNewRole%1").arg(role.id));
            // The id is copied for the lambda because `role` ends with this pass of the loop, long
            // before the menu item is triggered.
            const int id = role.id;
            connect(role.action, &QAction::triggered, this, [this, id] { addParticipant(id); });
        }
        roles_.push_back(role);
    }
    // With no main role found these become 0 and -1. The rest of the editor takes fMainRole2 > 0
    // to mean that the type has two main participants.
    fMainRole1 = role1;
    fMainRole2 = role2;
    if (role2 > 0) {
        lcEvenPersItemMM2->show();
        lcEvenPersItemMM1->setText(men1);
        lcEvenPersItemMM2Caption->setText(miss2);
        // Only a loaded event has its buttons set here; LoadEvent then disables the button of each
        // slot that has a stored person. For a new event placeMainPerson decides instead, after
        // this method.
        if (loading) {
            bnMainMember1->setEnabled(true);
            bnMainMember2->setEnabled(true);
        }
    } else {
        // A type with one main participant hides the second row and also forgets its person, so a
        // choice made under a two-person type does not linger behind the hidden row. The caption
        // takes the women's name only for sex "F"; an empty or other value takes the men's.
        lcEvenPersItemMM2->hide();
        lcEvenPersItemMM1->setText(fPersSex == QStringLiteral("F") ? miss1 : men1);
        fMainPers2 = -1;
        edMainMember2->clear();
        if (loading) {
            bnMainMember1->setEnabled(true);
            bnMainMember2->setEnabled(false);
        }
    }
    refreshMembers();
}

// Puts the person the event was opened for into a main slot and locks it, leaving the other slot
// empty and open to a pick. It needs fMainRole2 from setupRoles, and without such a person it
// leaves both slots as they are.
void TfmEvenPers::placeMainPerson()
{
    if (fPersId <= 0)
        return;
    const auto p = firstRow(QStringLiteral("SELECT DISPLAY_NAME FROM PERS WHERE PERS_ID = ?"), {{{}, fPersId}});
    const QString name = p.empty() ? QString() : p[0].toString();
    // A man, or anyone when the type has a single main role, goes first. With fMainRole2 = 12 a
    // person of sex "F" goes to the second slot; with fMainRole2 = -1 the same person goes to the
    // first. An unknown sex is treated like "F" here.
    if (fPersSex == QStringLiteral("M") || fMainRole2 <= 0) {
        fMainPers1 = fPersId;
        setFixed(edMainMember1, bnMainMember1, name, true);
        fMainPers2 = -1;
        setFixed(edMainMember2, bnMainMember2, QString(), false);
    } else {
        fMainPers2 = fPersId;
        setFixed(edMainMember2, bnMainMember2, name, true);
        fMainPers1 = -1;
        setFixed(edMainMember1, bnMainMember1, QString(), false);
    }
}

// Any `which` other than 2 means the first participant. The id and the shown name change together,
// and the required mark is taken off because the slot is now filled.
void TfmEvenPers::setMainMember(int which, int persId, const QString& name)
{
    (which == 2 ? fMainPers2 : fMainPers1) = persId;
    (which == 2 ? edMainMember2 : edMainMember1)->setText(name);
    markRequired(which == 2 ? edMainMember2 : edMainMember1, false, QString());
    markChanged();
}

// The search is given the event type and the role being filled, along with the person now in the
// slot. Cancelling, or confirming without a choice, leaves the slot unchanged.
void TfmEvenPers::edMainMemberPropertiesButtonClick(int which)
{
    TPersParam param;
    param.Role = QStringLiteral("EVENT");
    param.ID1 = fEvenTypeId;
    param.ID2 = which == 2 ? fMainRole2 : fMainRole1;
    SearchResult chosen;
    const int current = which == 2 ? fMainPers2 : fMainPers1;
    if (!ShowSearch(SearchKindId::Person, current, param, chosen, false) || chosen.isEmpty())
        return;
    setMainMember(which, chosen.firstKey(), chosen.first());
}

// ---- the type ----

void TfmEvenPers::chooseType(int evenTypeId, const QString& name)
{
    // The order matters: the type id comes first because the steps below read it, the roles must
    // be known before the main person can be placed, and the field editors must exist before they
    // are prefilled. Participants added under the former type are lost in setupRoles.
    fEvenTypeId = evenTypeId;
    {
        // The change is reported once, by markChanged at the end, and not through the edit's own
        // signals.
        const QSignalBlocker block(edEvenType);
        edEvenType->setText(name);
    }
    markRequired(edEvenType, false, QString());
    setupRoles(false);
    BuildFieldEditors();
    prefillDictFields();
    placeMainPerson();
    UpdateRoleMenu();
    applyTypeLayout();
    markChanged();
}

void TfmEvenPers::edEvenTypePropertiesButtonClick()
{
    SearchResult chosen;
    if (!ShowSearch(SearchKindId::EventType, fEvenTypeId, TPersParam{}, chosen, false) || chosen.isEmpty())
        return;
    chooseType(chosen.firstKey(), chosen.first());
}

// ---- dictionary fields ----

void TfmEvenPers::setDictValue(QWidget* editor, int recordId)
{
    // Dictionary fields are line edits that carry their record in the "recordId" property; other
    // editors are left alone.
    auto* e = qobject_cast<QLineEdit*>(editor);
    if (!e)
        return;
    const auto dict = eventDictionary(editor->property("dictId").toInt());
    // The name is looked up first, so id and text always agree: an unknown dictionary, an id of
    // zero or less, or a record without a name gives recordId 0 and an empty text. Since signals
    // are blocked, a caller acting for the user has to call markChanged itself.
    const auto name = dict && recordId > 0 ? dictRecordName(*dict, recordId) : std::nullopt;
    const QSignalBlocker block(e);
    e->setProperty("recordId", name ? recordId : 0);
    e->setText(name.value_or(QString()));
}

void TfmEvenPers::edDictPropertiesButtonClick(QWidget* editor)
{
    const auto dict = eventDictionary(editor->property("dictId").toInt());
    if (!dict)
        return;
    SearchResult chosen;
    if (!ShowSearch(dict->pickKind, editor->property("recordId").toInt(), TPersParam{}, chosen, false) || chosen.isEmpty())
        return;
    setDictValue(editor, chosen.firstKey());
    markChanged();
}

void TfmEvenPers::prefillDictFields()
{
    // Only the fields of the caller's own kind take its record: a church given
    // to a type with a reward field leaves that field alone.
    if (fMode != ModeNew || fDictKind <= 0 || fDictRecordId <= 0)
        return;
    // Every field of that dictionary takes the record, not just the first one.
    for (QWidget* editor : std::as_const(fieldEditors_)) {
        if (editor->property("fieldKind").toString() != QStringLiteral("DICT") || editor->property("dictId").toInt() != fDictKind)
            continue;
        setDictValue(editor, fDictRecordId);
        // The pick is locked only when the record was really found. If setDictValue ended with
        // recordId 0, the field stays open so that the user can fill it.
        if (editor->property("recordId").toInt() > 0)
            if (auto* action = editor->findChild<QAction*>(QStringLiteral("bnDict")))
                action->setEnabled(false);
    }
}

// ---- new and stored events ----

void TfmEvenPers::PrepareNewEvent(int persId, int dictKind, int dictRecordId)
{
    // fEvenTypeId is an input as well: set to 1 or more beforehand, it fixes the type; below 1 the
    // user picks the type in the editor.
    fHeld = false;
    fEvenId = -1;
    SetMode(ModeNew, GetUIString(LocRes::sNewEven));
    fDictKind = dictKind;
    fDictRecordId = dictRecordId;
    fPersId = -1;
    fPersSex.clear();
    if (persId >= 1) {
        const auto p = firstRow(QStringLiteral("SELECT SEX, DISPLAY_NAME FROM PERS WHERE PERS_ID = ?"), {{{}, persId}});
        // An id with no stored person is treated like no person at all, so fPersId stays -1.
        if (!p.empty()) {
            fPersId = persId;
            fPersSex = p[0].toString();
        }
    }
    // Without a type there are no roles yet, so both participant picks stay disabled. A given
    // person is shown in the first slot for the time being; chooseType later calls
    // placeMainPerson, which may move that person to the second.
    if (fEvenTypeId < 1) {
        fEvenTypeId = 0;
        edEvenType->clear();
        bnEvenType->setEnabled(true);
        lcEvenPersItemMM2->hide();
        fMainRole1 = 0;
        fMainRole2 = -1;
        if (fPersId > 0) {
            const auto p = firstRow(QStringLiteral("SELECT DISPLAY_NAME FROM PERS WHERE PERS_ID = ?"), {{{}, fPersId}});
            fMainPers1 = fPersId;
            setFixed(edMainMember1, bnMainMember1, p.empty() ? QString() : p[0].toString(), true);
        } else {
            bnMainMember1->setEnabled(false);
        }
        fMainPers2 = -1;
        setFixed(edMainMember2, bnMainMember2, QString(), true);
        lcEvenPersItemMM1->setText(GetUIString(LocRes::sParticipant));
    } else {
        const auto t = firstRow(QStringLiteral("SELECT EVEN_TYPE_NAME FROM EVEN_TYPE WHERE EVEN_TYPE_ID = ?"), {{{}, fEvenTypeId}});
        edEvenType->setText(t.empty() ? QString() : t[0].toString());
        bnEvenType->setEnabled(false);
        // Both picks are opened first; placeMainPerson then locks the slot of the given person.
        // Without one, both remain open.
        bnMainMember1->setEnabled(true);
        bnMainMember2->setEnabled(true);
        setupRoles(false);
        placeMainPerson();
        UpdateRoleMenu();
    }
    BuildFieldEditors();
    prefillDictFields();
    bnNoResnClick(0);
    // The fields are reset directly and not through setPicture, which would flag the picture as
    // touched and the event as edited by the user.
    fPicture = QImage();
    fPictureBytes.clear();
    fPictureTouched = false;
    showPicture();
    applyTypeLayout();
    // Set last, to override whatever the filling above has marked. An untouched new event still
    // counts as modified, but not as edited by the user.
    fModified = true;
    fUserEdited = false;
}

// Fills the editor from the stored event, in dependency order: the type and simple columns, then
// the roles, the participants who need those roles, and the custom fields with their values. The
// change flags are reset at the very end, after everything that might set them.
void TfmEvenPers::LoadEvent(int evenId)
{
    fHeld = false;
    fEvenId = evenId;
    SetMode(ModeEdit, QStringLiteral("%1, [%2]").arg(GetUIString(LocRes::sEditEvenCaption)).arg(evenId));
    fPersId = -1;
    fPersSex.clear();
    const auto r = firstRow(QStringLiteral("SELECT PE.EVEN_TYPE_ID, ET.EVEN_TYPE_NAME, PE.DATE_ID, PE.PLACE_ID, PL.LONG_NAME, "
                                           "PL.GOOGLE_NAME, PE.NOTES, PE.IMAGE_FOTO, PE.RESN FROM ((PERS_EVEN AS PE INNER JOIN "
                                           "EVEN_TYPE AS ET ON PE.EVEN_TYPE_ID = ET.EVEN_TYPE_ID) LEFT OUTER JOIN PLACE AS PL ON "
                                           "PE.PLACE_ID = PL.PLACE_ID) WHERE PE.PERS_EVEN_ID = ?"),
                            {{{}, evenId}});
    // An id without a row leaves the rest of the editor unfilled.
    if (r.empty())
        return;
    fEvenTypeId = r[0].toInt();
    edEvenType->setText(r[1].toString());
    bnEvenType->setEnabled(false);
    // Only 1 to 3 are accepted as stored; NULL or a number such as 5 falls back to 0.
    const int resn = r[8].toInt();
    bnNoResnClick(resn >= 1 && resn <= 3 ? resn : 0);
    {
        const QSignalBlocker block(edNotes);
        edNotes->setPlainText(r[6].toString());
    }
    // The raw bytes are kept beside the decoded image: they are what "Save as" writes back, and
    // what a metafile is drawn from when decoding gives no image.
    fPicture = r[7].isNull() ? QImage() : image::decode(r[7].toByteArray());
    fPictureBytes = r[7].isNull() ? QByteArray() : r[7].toByteArray();
    fPictureTouched = false;
    showPicture();
    if (fPicture.isNull() && image::metafileKind(fPictureBytes.left(64)) != image::MetafileKind::None) {
        // A metafile is drawn on a worker, shown if the editor still holds it.
        image::drawMetafileLater(this, fPictureBytes, {}, [this, bytes = fPictureBytes](const QImage& drawn) {
            // By the time the drawing is ready the editor may have moved on. The result is dropped
            // if drawing failed, if a picture has been set meanwhile, for example by pasting, or
            // if other bytes are now held. It is assigned directly, so fPictureTouched stays false
            // and merely viewing a metafile does not cause it to be rewritten.
            if (drawn.isNull() || !fPicture.isNull() || fPictureBytes != bytes)
                return;
            fPicture = drawn;
            showPicture();
        });
    }
    {
        const QSignalBlocker block(edDate);
        const auto d = r[2].isNull() ? std::nullopt : ReadDateRecord(r[2].toInt());
        // The record and its text are set as a pair. A missing or unreadable date gives an empty
        // text and a DATE_ID of -1.
        if (d) {
            edDate->DateRec = *d;
            edDate->setText(DateRecordToText(*d));
        } else {
            edDate->DateRec = TDateStruct{};
            edDate->DateRec.DATE_ID = -1;
            edDate->clear();
        }
    }
    // A NULL place reads as 0 and is skipped. GOOGLE_NAME is preferred, but one made only of
    // spaces counts as empty and LONG_NAME is shown.
    if (r[3].toInt() > 0) {
        const QSignalBlocker block(edPlace);
        const QString google = r[5].toString();
        edPlace->setStoredPlace(r[3].toInt(), google.trimmed().isEmpty() ? r[4].toString() : google);
    }
    fMainPers1 = fMainPers2 = -1;
    edMainMember1->clear();
    edMainMember2->clear();
    // Has to come before the participants are read, because it empties dxMem and reopens the main
    // picks that the loop below closes again.
    setupRoles(true);
    for (const auto& m : rows(QStringLiteral("SELECT M.EVEN_TYPE_MEM_ID, R.MEM_NAME_MEN, R.MEM_NAME_MISS, M.PERS_EVEN_MEM_ID, M.PERS_ID, "
                                             "P.DISPLAY_NAME, P.SEX, R.STATUS FROM (PERS_EVEN_MEM AS M INNER JOIN EVEN_TYPE_MEM AS R ON "
                                             "M.EVEN_TYPE_MEM_ID = R.EVEN_TYPE_MEM_ID) INNER JOIN PERS AS P ON M.PERS_ID = P.PERS_ID "
                                             "WHERE M.PERS_EVEN_ID = ? ORDER BY R.STATUS DESC, R.MEM_COUNT, M.PERS_EVEN_MEM_ID"),
                              {{{}, evenId}})) {
        // Statuses 1 and 2 go to the two main fields and never into dxMem; the rest become rows of
        // the participant grid. For example, a status 2 row sets fMainPers2 and locks the second
        // pick.
        const int status = m[7].toInt();
        if (status == 1 || status == 2) {
            (status == 1 ? fMainPers1 : fMainPers2) = m[4].toInt();
            setFixed(status == 1 ? edMainMember1 : edMainMember2, status == 1 ? bnMainMember1 : bnMainMember2, m[5].toString(), true);
            continue;
        }
        EventMemRow row;
        row.PERS_EVEN_MEM_ID = m[3];
        row.EVEN_TYPE_MEM_ID = m[0].toInt();
        // Only sex "M" takes the men's name of the role; an unknown sex takes the women's, unlike
        // the caption of a single main role in setupRoles.
        row.MEM_NAME = m[6].toString() == QStringLiteral("M") ? m[1].toString() : m[2].toString();
        row.PERS_ID = m[4].toInt();
        row.PERS_NAME = m[5].toString();
        row.STATUS = status;
        row.EVEN_TYPE_ID = fEvenTypeId;
        dxMem.push_back(row);
    }
    refreshMembers();
    // The editors are made for the type first, as loadFieldValues fills those that exist.
    BuildFieldEditors();
    loadFieldValues();
    documents->load(evenId);
    sources->load(evenId);
    applyTypeLayout();
    fModified = false;
    fUserEdited = false;
}

// ---- the picture ----

void TfmEvenPers::showPicture()
{
    fHasPicture = !fPicture.isNull();
    if (fHasPicture)
        imgFoto->setPixmap(QPixmap::fromImage(fPicture));
    else if (dmMain)
        imgFoto->setPixmap(dmMain->cxImageCollectionPersEven.pixmap());
    else
        imgFoto->clear();
    // The actions are null until buildPictureMenu has run.
    for (QAction* a : {bnFotoCut, bnFotoCopy, bnFotoDelete, bnFotoSaveAs})
        if (a)
            a->setEnabled(fHasPicture);
}

// The way in for every change the user makes to the picture: it sets the touched flag and marks
// the event changed. Loading and resetting bypass it for that reason. Calling it without bytes
// drops the former ones, so they cannot be saved in place of the new image.
void TfmEvenPers::setPicture(const QImage& image, const QByteArray& bytes)
{
    fPicture = image;
    fPictureBytes = bytes;
    fPictureTouched = true;
    showPicture();
    markChanged();
}

// A null image still counts as a touched picture, which is what lets a removal be told apart from
// a picture left alone.
void TfmEvenPers::clearPicture()
{
    setPicture(QImage());
}

QByteArray TfmEvenPers::encodeEventPicture(const QImage& image, int quality)
{
    return storedPicture(image, {}, PictureStore::Jpeg400, quality);
}

void TfmEvenPers::bnImgSelectClick()
{
    TPersParam param;
    param.Role = QStringLiteral("ONLY_IMAGE");
    SearchResult chosen;
    if (!ShowSearch(SearchKindId::Document, -1, param, chosen, false) || chosen.isEmpty())
        return;
    // The document's file from inside the documents folder, else its stored
    // preview, decoded in memory: no temporary file is named from data.
    const QByteArray bytes = projectPictureBytes(dmMain->ADOConnection, chosen.lastKey(), mainState().fProjectDocPath);
    // A metafile is decoded later, so the method returns and the current picture stays until the
    // drawing succeeds. The original bytes are kept with the drawn image.
    if (image::metafileKind(bytes.left(64)) != image::MetafileKind::None) {
        decodePickedPictureLater(this, bytes, [this, bytes](const QImage& drawn) {
            if (!drawn.isNull())
                setPicture(drawn, bytes);
        });
        return;
    }
    const QImage loaded = image::loadData(bytes).image;
    if (!loaded.isNull())
        setPicture(loaded, bytes);
}

// Creates the actions without texts; localizePictureMenu supplies them and therefore has to be
// called afterwards.
void TfmEvenPers::buildPictureMenu()
{
    auto* menu = new QMenu(bnFoto);
    bnFotoLoad = menu->addAction(QString());
    bnFotoLoad->setObjectName(QStringLiteral("bnImgLoad"));
    connect(bnFotoLoad, &QAction::triggered, this, [this] {
        const QString path = ui::dialogs().openFileName(this, GetUIString(LocRes::sSelectFoto), QString(),
                                                        QStringLiteral("Images|*.jpg;*.jpeg;*.png;*.bmp;*.gif;*.tif;*.tiff"));
        if (path.isEmpty())
            return;
        QFile file(path);
        // At most 64 MiB are read into memory. A file that cannot be opened gives empty bytes,
        // which fail to decode and so end in the same error message as an unreadable picture.
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.read(64 * 1024 * 1024) : QByteArray();
        const QImage loaded = image::loadData(bytes).image;
        if (loaded.isNull()) {
            ui::showMessage(GetUIString(LocRes::sSelectFoto), GetUIString(LocRes::sError), ui::Icon::Error);
            return;
        }
        setPicture(loaded, bytes);
    });
    bnFotoSelect = menu->addAction(QString());
    bnFotoSelect->setObjectName(QStringLiteral("bnImgSelect"));
    connect(bnFotoSelect, &QAction::triggered, this, [this] { bnImgSelectClick(); });
    menu->addSeparator();
    bnFotoCut = menu->addAction(QString());
    bnFotoCut->setObjectName(QStringLiteral("bnImgCut"));
    connect(bnFotoCut, &QAction::triggered, this, [this] {
        // Copied before clearing, since clearPicture replaces fPicture with a null image.
        QApplication::clipboard()->setImage(fPicture);
        clearPicture();
    });
    bnFotoCopy = menu->addAction(QString());
    bnFotoCopy->setObjectName(QStringLiteral("bnImgCopy"));
    connect(bnFotoCopy, &QAction::triggered, this, [this] { QApplication::clipboard()->setImage(fPicture); });
    bnFotoPaste = menu->addAction(QString());
    bnFotoPaste->setObjectName(QStringLiteral("bnImgPaste"));
    connect(bnFotoPaste, &QAction::triggered, this, [this] {
        const QImage pasted = QApplication::clipboard()->image();
        if (!pasted.isNull())
            setPicture(pasted);
    });
    bnFotoDelete = menu->addAction(QString());
    bnFotoDelete->setObjectName(QStringLiteral("bnImgDelete"));
    connect(bnFotoDelete, &QAction::triggered, this, [this] {
        if (ui::messageBox(GetUIString(LocRes::sWarnDelImage), GetUIString(LocRes::sConfirmation), ui::Button::Yes | ui::Button::No,
                           ui::Icon::Question, ui::Button::No, this)
            == ui::Button::Yes)
            clearPicture();
    });
    menu->addSeparator();
    bnFotoSaveAs = menu->addAction(QString());
    bnFotoSaveAs->setObjectName(QStringLiteral("bnImgSaveAs"));
    connect(bnFotoSaveAs, &QAction::triggered, this, [this] {
        // The picture is written as it is held: its own bytes when known, else PNG.
        const image::Format format = image::detectFormat(fPictureBytes);
        // A recognised format means the held bytes are written unchanged, without another round of
        // compression. A JPEG is offered as "event.jpg" with the filter "JPG|*.jpg"; a pasted
        // picture, having no bytes, is encoded and offered as "event.png".
        const bool own = format != image::Format::Unknown;
        const QString ext = format == image::Format::Jpeg ? QStringLiteral("jpg")
                          : format == image::Format::Bmp  ? QStringLiteral("bmp")
                          : format == image::Format::Gif  ? QStringLiteral("gif")
                                                          : QStringLiteral("png");
        const QString path = ui::dialogs().saveFileName(this, GetUIString(LocRes::sSaveAs), QStringLiteral("event.") + ext,
                                                        ext.toUpper() + QStringLiteral("|*.") + ext, ext);
        if (path.isEmpty())
            return;
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(own ? fPictureBytes : encodedPng(fPicture)) < 0)
            ui::showMessage(out.errorString(), GetUIString(LocRes::sError), ui::Icon::Error);
    });
    // The clipboard can change while the editor is open, so paste is enabled or disabled each time
    // the menu opens.
    connect(menu, &QMenu::aboutToShow, this, [this] { bnFotoPaste->setEnabled(ClipboardHasPicture()); });
    bnFoto->setMenu(menu);
}

// Sets texts only, so it can be repeated after a change of language without rebuilding the menu.
void TfmEvenPers::localizePictureMenu()
{
    bnFotoLoad->setText(GetUIString(LocRes::sSelectFromDisk));
    bnFotoSelect->setText(GetUIString(LocRes::sSelecFromProject));
    bnFotoCut->setText(GetUIString(LocRes::sCut));
    bnFotoCopy->setText(GetUIString(LocRes::sCopy));
    bnFotoPaste->setText(GetUIString(LocRes::sPaste));
    bnFotoDelete->setText(GetUIString(LocRes::sDel));
    bnFotoSaveAs->setText(GetUIString(LocRes::sSaveAs));
}

// ---- grid header menus ----

void TfmEvenPers::showGridHeaderMenu(QTableWidget* grid, const QPoint& pos)
{
    // The grid's header menu: its columns to show or hide, and the main
    // window's auto-width command when the program has one.
    auto* menu = new QMenu(grid);
    // popup() returns at once while the menu is still open, so the menu deletes itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QHeaderView* header = grid->horizontalHeader();
    for (int c = 0; c < grid->columnCount(); ++c) {
        const QTableWidgetItem* h = grid->horizontalHeaderItem(c);
        // A column without a header item is listed by its number, counted from 1.
        QAction* a = menu->addAction(h ? h->text() : QString::number(c + 1));
        a->setCheckable(true);
        a->setChecked(!header->isSectionHidden(c));
        // Connected after setChecked, so that showing the current state does not itself toggle the
        // column.
        connect(a, &QAction::toggled, grid, [header, c](bool on) { header->setSectionHidden(c, !on); });
    }
    if (editorServices().extendGridHeaderMenu)
        editorServices().extendGridHeaderMenu(menu, grid);
    menu->popup(header->viewport()->mapToGlobal(pos));
}

// ---- placement ----

QString TfmEvenPers::layoutKey() const
{
    // The language code belongs to the stand-alone branch only: held, the key ends in
    // "\lcEvenPers_SV"; otherwise in "\lcEvenPersV2_" followed by the code.
    return registryKey() + (fHeld ? QStringLiteral("\\lcEvenPers_SV") : QStringLiteral("\\lcEvenPersV2_") + GetLangCode());
}

void TfmEvenPers::firstShow()
{
    // The suffix keeps the held window's position apart from that of the stand-alone one.
    const QString suffix = fHeld ? QStringLiteral("_SV") : QString();
    const bool placed = Registry::restorePlacement(this, registryKey(), suffix);
    {
        Registry layout;
        // Opened without creating it: when no layout was ever stored, the splitter keeps its
        // initial state.
        if (layout.openKey(layoutKey(), false))
            lcEvenPersSplitter->restoreState(layout.readBinary(QStringLiteral("Splitter")));
    }
    applyMainFont(this);
    ui::applyTabStyle(pcEvenPers->tabBar(), mainState().TabStyle);
    // A window never placed before must not reach past the screen's work area.
    if (!placed && screen())
        fitToWorkArea(this, screen()->availableGeometry());
    pcEvenPers->setCurrentIndex(0);
    // The held editor shows the first tab only, and so the grid layouts below are restored for the
    // stand-alone editor alone.
    pcEvenPers->setTabVisible(1, !fHeld);
    pcEvenPers->setTabVisible(2, !fHeld);
    if (!fHeld) {
        documents->restoreView(registryKey(), QStringLiteral("Even"), QStringLiteral("grdDoc"));
        ui::restoreGridLayout(sources->grdSour->horizontalHeader(), kSourFields, registryKey() + QStringLiteral("\\grdSour_V1"));
    }
    // The first showing is the baseline: a new event is always written on OK.
    if (!fHeld) {
        fUserEdited = false;
        fModified = fMode == ModeNew;
    }
}

// The counterpart of firstShow: suffix, keys and value names must match there and here, or a
// stored layout is not found again.
void TfmEvenPers::storeSettings()
{
    const QString suffix = fHeld ? QStringLiteral("_SV") : QString();
    Registry::savePlacement(this, registryKey(), suffix);
    {
        Registry layout;
        layout.openKey(layoutKey(), true);
        layout.writeBinary(QStringLiteral("Splitter"), lcEvenPersSplitter->saveState());
    }
    // The grid layouts have one key for both uses of the editor. The held editor never restored
    // them, so storing its grids would overwrite the layout of the stand-alone one.
    if (fHeld)
        return;
    documents->storeView(registryKey(), QStringLiteral("Even"), QStringLiteral("grdDoc"));
    ui::saveGridLayout(sources->grdSour->horizontalHeader(), kSourFields, registryKey() + QStringLiteral("\\grdSour_V1"));
}

} // namespace kl
