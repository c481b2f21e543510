/*
 * Builds the form for one child and keeps its rows in step with the sex, the alive box and the
 * photo. The constructor creates and connects the widgets first and then translates them and sets
 * the starting state, since those steps touch the finished form. The sex decides the birth surname
 * row and the silhouette until a photo is set; from then on fPhotoSet freezes both. Load, paste
 * and camera all end in setPhoto, and OK closes the dialog only when validate passes.
 */
#include "editors/wizard/TfmChild.h"

#include "common/MainState.h"
#include "common/dates/DateField.h"
#include "common/dates/TcxDateEditM.h"
#include "common/places/TcxPlaceEditM.h"
#include "common/strings/UIStrings.h"
#include "common/utils/LangCodes.h"
#include "database/TdmMain.h"
#include "editors/PlaceFieldController.h"
#include "editors/RecordEditor.h"
#include "common/ui/PortraitImage.h"
#include "common/ui/TfmSelectImage.h"
#include "editors/wizard/PastedPortrait.h"
#include "editors/wizard/WizardNames.h"
#include "platform/image/ImageFile.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/OkCancel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace kl {

void capitalizeFirstLetter(QLineEdit* edit)
{
    if (!mainState().FirstChar || !edit || edit->text().isEmpty())
        return;
    const QString text = edit->text();
    const QString upper = text.left(1).toUpper();
    // A first character that has no other capital form, or is one already, needs no setText, which
    // would drop the undo history.
    if (upper == text.left(1))
        return;
    // setText moves the cursor to the end, so the position is read before it and put back after.
    // The blocker keeps this correction from reaching the edit's listeners as another change.
    const int caret = edit->cursorPosition();
    const QSignalBlocker block(edit);
    edit->setText(upper + text.mid(1));
    edit->setCursorPosition(caret);
}

namespace {
// These values index labels_ and the constructor's fields array, and the form rows are added in
// the same order, so all of them must change together.
enum Row { rSex, rLast, rFirst, rMiddle, rMaiden, rBirthDay, rBirthPlace, rAlive, rDeathDay, rDeathPlace };
}

TfmChild::TfmChild(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fmChild"));
    auto* layout = new QHBoxLayout(this);
    auto* group = new QGroupBox(this);
    group->setObjectName(QStringLiteral("lcChildGroup2"));
    auto* inner = new QHBoxLayout(group);
    form_ = new QFormLayout;
    cbSex = new QComboBox(group);
    cbSex->setObjectName(QStringLiteral("cbSex"));
    edLastName = new QLineEdit(group);
    edLastName->setObjectName(QStringLiteral("edLastName"));
    edFirstName = new QLineEdit(group);
    edFirstName->setObjectName(QStringLiteral("edFirstName"));
    edMiddleName = new QLineEdit(group);
    edMiddleName->setObjectName(QStringLiteral("edMiddleName"));
    edBirthLastName = new QLineEdit(group);
    edBirthLastName->setObjectName(QStringLiteral("edBirthLastName"));
    edBirthDay = new TcxDateEditM(group);
    edBirthDay->setObjectName(QStringLiteral("edBirthDay"));
    edBirthPlace = new TcxPlaceEditM(group);
    edBirthPlace->setObjectName(QStringLiteral("edBirthPlace"));
    cbIsLife = new QCheckBox(group);
    cbIsLife->setObjectName(QStringLiteral("cbIsLife"));
    edDeathday = new TcxDateEditM(group);
    edDeathday->setObjectName(QStringLiteral("edDeathday"));
    edDeathplace = new TcxPlaceEditM(group);
    edDeathplace->setObjectName(QStringLiteral("edDeathplace"));
    QWidget* fields[10] = {cbSex, edLastName, edFirstName, edMiddleName, edBirthLastName, edBirthDay, edBirthPlace,
                           cbIsLife, edDeathday, edDeathplace};
    for (int i = 0; i < 10; ++i) {
        labels_[i] = new QLabel(group);
        // The checkbox carries its own caption, so its row has an empty label. labels_[rAlive] is
        // created but gets neither a place in the form nor a text.
        if (i == rAlive)
            form_->addRow(QString(), fields[i]);
        else
            form_->addRow(labels_[i], fields[i]);
    }
    inner->addLayout(form_, 1);
    auto* photo = new QVBoxLayout;
    imgFoto = new QLabel(group);
    imgFoto->setObjectName(QStringLiteral("imgFoto"));
    imgFoto->setFixedSize(kPortraitWidth / 2 + 20, kPortraitHeight / 2 + 20);
    imgFoto->setAlignment(Qt::AlignCenter);
    imgFoto->setFrameShape(QFrame::StyledPanel);
    photo->addWidget(imgFoto);
    bnLoadFoto = new QPushButton(group);
    bnLoadFoto->setObjectName(QStringLiteral("bnLoadFoto"));
    bnClearFoto = new QPushButton(group);
    bnClearFoto->setObjectName(QStringLiteral("bnClearFoto"));
    bnPasteFoto = new QPushButton(group);
    bnPasteFoto->setObjectName(QStringLiteral("bnPasteFoto"));
    bnCameraFoto = new QPushButton(group);
    bnCameraFoto->setObjectName(QStringLiteral("bnCameraFoto"));
    photo->addWidget(bnLoadFoto);
    photo->addWidget(bnPasteFoto);
    photo->addWidget(bnCameraFoto);
    photo->addWidget(bnClearFoto);
    photo->addStretch(1);
    inner->addLayout(photo);
    layout->addWidget(group, 1);
    connect(bnLoadFoto, &QPushButton::clicked, this, [this] { loadPhoto(); });
    connect(bnClearFoto, &QPushButton::clicked, this, [this] { setPhoto({}); });
    connect(bnPasteFoto, &QPushButton::clicked, this, [this] { pastePhoto(); });
    connect(bnCameraFoto, &QPushButton::clicked, this, [this] { cameraPhoto(); });

    const ui::OkCancel okCancel = ui::addOkCancel(this, layout, Qt::Vertical);
    bnOk = okCancel.ok;
    bnCancel = okCancel.cancel;

    // The sex list: "M", "F", "N" in that order.
    for (const char* code : {"M", "F", "N"}) {
        // The code is kept as the item's data, so sexCode does not depend on the language. A
        // display text that is empty or just repeats the code counts as no translation, and the
        // interface strings step in. The item order matters too: index 1 is read as female below
        // and in the wizard.
        const QString c = QString::fromLatin1(code);
        QString text = dmMain ? dmMain->edrepSex.displayText(c) : QString();
        if (text.isEmpty() || text == c)
            text = c == QLatin1String("M") ? GetUIString(LocRes::sMale) : c == QLatin1String("F") ? GetUIString(LocRes::sFemale) : QStringLiteral("?");
        cbSex->addItem(text, c);
    }
    // Adding the first item to an empty combo selects it, so the choice is taken back here for
    // validate to be able to ask for one. The handler is connected afterwards and does not see
    // this.
    cbSex->setCurrentIndex(-1);
    connect(cbSex, &QComboBox::currentIndexChanged, this, [this] {
        RecordEditor::markRequired(cbSex, false, {});
        onSexChanged();
    });
    for (QLineEdit* e : {edLastName, edFirstName, edMiddleName, edBirthLastName})
        connect(e, &QLineEdit::textEdited, this, [e] { capitalizeFirstLetter(e); });
    connect(cbIsLife, &QCheckBox::toggled, this, [this](bool on) { setAlive(on); });

    birthDate = new DateField(edBirthDay, this);
    deathDate = new DateField(edDeathday, this);
    places = new PlaceFieldController(this, {});
    places->attach(edBirthPlace);
    places->attach(edDeathplace);

    Localize();
    // The new checkbox is unticked, so this call both ticks it and hides the two death rows.
    setAlive(true);
    onSexChanged();
    // Names in the order the interface language writes them.
    if (GetLangCode() != QLatin1String("RU")) {
        // The surname moves behind the middle name. Taking row 1 leaves the first name at 1 and
        // the middle name at 2, so inserting at 3 puts the surname right after them. takeRow hands
        // the layout items to the caller but keeps the widgets alive, so the widgets are reused
        // and the items deleted.
        QFormLayout::TakeRowResult row = form_->takeRow(rLast);
        form_->insertRow(rMiddle, row.labelItem->widget(), row.fieldItem->widget());
        delete row.labelItem;
        delete row.fieldItem;
    }
    applyMainFont(this);
}

TfmChild::~TfmChild() = default;

void TfmChild::Localize()
{
    auto s = [](LocRes k) { return GetUIString(k); };
    findChild<QGroupBox*>(QStringLiteral("lcChildGroup2"))->setTitle(s(LocRes::sChild));
    labels_[rSex]->setText(s(LocRes::sSex));
    labels_[rLast]->setText(s(LocRes::sSurName));
    labels_[rFirst]->setText(s(LocRes::sName));
    labels_[rMiddle]->setText(s(LocRes::sMiddleName));
    labels_[rMaiden]->setText(s(LocRes::sSurnameBirth));
    labels_[rBirthDay]->setText(s(LocRes::sBirthDate));
    labels_[rBirthPlace]->setText(s(LocRes::sBirthPlace));
    cbIsLife->setText(s(LocRes::sAlive));
    labels_[rDeathDay]->setText(s(LocRes::sDeathDate));
    labels_[rDeathPlace]->setText(s(LocRes::sDeathPlace));
    bnLoadFoto->setText(s(LocRes::sLoad) + QStringLiteral("..."));
    bnClearFoto->setText(s(LocRes::sDel));
    bnPasteFoto->setText(s(LocRes::sPaste));
    bnCameraFoto->setText(s(LocRes::sAssignCamera) + QStringLiteral("..."));
    for (TcxDateEditM* e : {edBirthDay, edDeathday})
        if (e->buttonAction())
            e->buttonAction()->setToolTip(s(LocRes::sSelectDate));
    // The ampersand marks a shortcut key in the shared string; this button shows the plain word.
    bnCancel->setText(s(LocRes::sCancel).remove(QLatin1Char('&')));
}

QString TfmChild::sexCode() const
{
    return cbSex->currentIndex() < 0 ? QString() : cbSex->currentData().toString();
}

// The combo emits nothing when the index is already current, so onSexChanged is called directly as
// well. After a real change it runs twice, with the same result.
void TfmChild::setSexIndex(int index)
{
    cbSex->setCurrentIndex(index);
    onSexChanged();
}

void TfmChild::onSexChanged()
{
    // A chosen photo keeps the dialog as it is.
    if (fPhotoSet)
        return;
    form_->setRowVisible(edBirthLastName, cbSex->currentIndex() == 1);
    showSilhouette();
}

void TfmChild::showSilhouette()
{
    if (!dmMain)
        return;
    // No choice and "N" fall to the men's picture, as only index 1 counts as female.
    const bool female = cbSex->currentIndex() == 1;
    imgFoto->setPixmap((female ? dmMain->cxImageCollectionMiss : dmMain->cxImageCollectionMen).pixmap());
}

// Reached from code and from the checkbox itself. The box is changed only when it differs, with
// its signal blocked so that the call does not come back here, while the rows are set in either
// case. Hidden death fields keep their text.
void TfmChild::setAlive(bool alive)
{
    if (cbIsLife->isChecked() != alive) {
        const QSignalBlocker block(cbIsLife);
        cbIsLife->setChecked(alive);
    }
    form_->setRowVisible(edDeathday, !alive);
    form_->setRowVisible(edDeathplace, !alive);
}

void TfmChild::setPhoto(const QImage& photo)
{
    // The full image stays in fPhoto for the wizard to store; only the label gets a reduced copy,
    // 8 pixels smaller than the frame.
    fPhoto = photo;
    fPhotoSet = !photo.isNull();
    if (fPhotoSet)
        imgFoto->setPixmap(QPixmap::fromImage(photo.scaled(imgFoto->size() - QSize(8, 8), Qt::KeepAspectRatio,
                                                           Qt::SmoothTransformation)));
    else
        showSilhouette();
}

void TfmChild::loadPhoto()
{
    if (!dmMain || !dmMain->OpenPictureDialog.execute(this))
        return;
    // Through the crop dialog, from the frame every new portrait starts with.
    if (const auto portrait = cropPortraitFromFile(this, dmMain->OpenPictureDialog.fileName(), false))
        setPhoto(*portrait);
}

void TfmChild::pastePhoto()
{
    // A cancelled crop or an empty clipboard leaves the present photo in place.
    if (const auto portrait = portraitFromClipboard(this))
        setPhoto(*portrait);
}

void TfmChild::cameraPhoto()
{
    if (const auto portrait = portraitFromCamera(this))
        setPhoto(*portrait);
}

// The keys are the same names as the PERS columns these texts are stored in. The template is
// loaded at each call for the sex passed in, which need not be the one in the combo.
QString TfmChild::MakeDisplayName(const QString& sex) const
{
    const QHash<QString, QString> fields = {{QStringLiteral("SURN"), edLastName->text()},
                                            {QStringLiteral("GIVN"), edFirstName->text()},
                                            {QStringLiteral("MIDN"), edMiddleName->text()},
                                            {QStringLiteral("MAR_SURN"), edBirthLastName->text()}};
    return childDisplayName(loadNameTemplate(sex), fields);
}

bool TfmChild::validate()
{
    // The marks are set on each call, so a corrected field loses its old one. Either name is
    // enough: an empty last name with "Anna" passes, but spaces alone do not count.
    const bool noSex = cbSex->currentIndex() < 0;
    RecordEditor::markRequired(cbSex, noSex, GetUIString(LocRes::sRequestField));
    const bool noName = edLastName->text().trimmed().isEmpty() && edFirstName->text().trimmed().isEmpty();
    RecordEditor::markRequired(edLastName, noName, GetUIString(LocRes::sWarnPers10));
    RecordEditor::markRequired(edFirstName, noName, GetUIString(LocRes::sWarnPers10));
    return !noSex && !noName;
}

void TfmChild::accept()
{
    if (!validate())
        return;
    QDialog::accept();
}

void TfmChild::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The wizard chooses this field before showing a new child. It is null when a child is edited,
    // and then Qt's own focus order applies.
    if (fFocusEdit)
        fFocusEdit->setFocus();
}

} // namespace kl
