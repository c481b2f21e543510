/*
 * Collects a father, a mother, their marriage and any number of children in one form and writes
 * them to the database in one transaction. Each child is edited in a TfmChild dialog and copied
 * into dxChild, the list behind the grid; nothing is stored before the save. SaveFamily stores
 * both parents, then the couple with its events, then the children, because the later rows need
 * the earlier ids. fModified records edits so that reject can ask before dropping them. A failed
 * save gives the date records back and leaves the form open for another try.
 */
#include "editors/wizard/TfmFamilyWizard.h"

#include "common/MainState.h"
#include "common/dates/DateArithmetic.h"
#include "common/dates/DateClock.h"
#include "common/dates/DateField.h"
#include "common/dates/DateParse.h"
#include "common/dates/TcxDateEditM.h"
#include "common/places/TcxPlaceEditM.h"
#include "common/report/ShowTrace.h"
#include "common/strings/UIStrings.h"
#include "common/utils/LangCodes.h"
#include "database/PersonEvents.h"
#include "database/TdmMain.h"
#include "database/dates/SaveDateEdit.h"
#include "database/persons/LivingPersons.h"
#include "database/persons/PersonNameIndex.h"
#include "database/places/FindOrCreatePlace.h"
#include "database/relations/CoupleEvents.h"
#include "database/relations/RelationOps.h"
#include "database/relations/RelationSql.h"
#include "editors/PlaceFieldController.h"
#include "editors/RecordEditor.h"
#include "common/ui/PortraitImage.h"
#include "common/ui/TfmSelectImage.h"
#include "editors/wizard/TfmChild.h"
#include "editors/wizard/PastedPortrait.h"
#include "editors/wizard/WizardNames.h"
#include "platform/core/Error.h"
#include "platform/db/Connection.h"
#include "platform/image/ImageFile.h"
#include "platform/text/Format.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/ThemeIcon.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/OkCancel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace kl {

// The four editors have no parent widget and serve as containers. Each keeps the text together
// with its DateRec or PlaceData, which is the form SaveDateEdit and FindOrCreatePlace take, so a
// child can be stored long after its dialog is gone.
TChildInfo::TChildInfo()
    : BirthDate(std::make_unique<TcxDateEditM>())
    , DeathDate(std::make_unique<TcxDateEditM>())
    , BirthPlace(std::make_unique<TcxPlaceEditM>())
    , DeathPlace(std::make_unique<TcxPlaceEditM>())
{
}

TChildInfo::~TChildInfo() = default;

namespace {

// Record and text are copied as a pair, since the text alone would lose what DateRec holds. The
// target's signals are blocked so that its listeners do not take the copy for an edit.
void copyDate(const TcxDateEditM& from, TcxDateEditM& to)
{
    const QSignalBlocker block(&to);
    to.DateRec = from.DateRec;
    to.setText(from.text());
}

// Works as copyDate does, with PlaceData as the part that the text alone would lose.
void copyPlace(const TcxPlaceEditM& from, TcxPlaceEditM& to)
{
    const QSignalBlocker block(&to);
    to.PlaceData = from.PlaceData;
    to.setText(from.text());
}

// A missing id becomes an empty QVariant, so no made-up number such as 0 gets into an id column.
QVariant nullId(const std::optional<int>& id)
{
    return id ? QVariant(*id) : QVariant();
}

// The stored life span of a parent who died: years, months as hundredths,
// days as ten-thousandths; none without both years.
QVariant lifeTime(TcxDateEditM& birth, TcxDateEditM& death)
{
    if (birth.text().isEmpty() || death.text().isEmpty())
        return {};
    quint16 by = 0, bm = 0, bd = 0, dy = 0, dm = 0, dd = 0;
    EditTextToDate(birth, by, bm, bd);
    EditTextToDate(death, dy, dm, dd);
    // A date may lack its year, for example when only a day and month are known. A year of 0 on
    // either side means that no span can be worked out.
    if (by == 0 || dy == 0)
        return {};
    quint16 unit = 0;
    const int value = CheckLifeSpan(by, bm, bd, dy, dm, dd, unit);
    // The unit is folded into the size of the number. A value of 7 is stored as 0.07 for unit 2,
    // as 0.0007 for unit 3 and as plain 7 for any other unit.
    switch (unit) {
    case 2:
        return value / 100.0;
    case 3:
        return value / 10000.0;
    default:
        return value;
    }
}

} // namespace

TfmFamilyWizard::TfmFamilyWizard(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fmFamilyWizard"));
    resize(1120, 640);
    // Has to exist before the groups are built, because they attach their place fields to it.
    places = new PlaceFieldController(this, [this] { fModified = true; });
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    // The order of these calls fixes the order of labels_, which Localize matches to its captions
    // by position: father, mother, marriage.
    gFather_ = personGroup(true);
    gMother_ = personGroup(false);
    gMarriage_ = marriageGroup();
    gChildren_ = childrenGroup();
    grid->addWidget(gFather_, 0, 0);
    grid->addWidget(gMother_, 0, 1);
    grid->addWidget(gMarriage_, 1, 0);
    grid->addWidget(gChildren_, 1, 1);
    layout->addLayout(grid, 1);
    const ui::OkCancel okCancel = ui::addOkCancel(this, layout);
    bnOk = okCancel.ok;
    bnCancel = okCancel.cancel;

    Localize();
    LoadNameTemplates();
    // Follows Localize, which writes the registration captions without looking at the marriage
    // type. This call corrects them for the chosen type and hides the divorce rows.
    UpdateMarriageFields();
    applyMainFont(this);
    // Nothing done during the setup counts as an edit, so closing an untouched wizard asks no
    // question.
    fModified = false;
}

TfmFamilyWizard::~TfmFamilyWizard() = default;

// Builds the box of either parent from one recipe. The local pointers such as last, birth and life
// stand for the members of the chosen side, so the layout and the connections below are written
// once. The mother has one field more, the birth surname, which is handled apart.
QGroupBox* TfmFamilyWizard::personGroup(bool father)
{
    auto* g = new QGroupBox(this);
    g->setObjectName(father ? QStringLiteral("lcFamilyWizardGroup1") : QStringLiteral("lcFamilyWizardGroup2"));
    auto* h = new QHBoxLayout(g);
    auto* form = new QFormLayout;
    auto edit = [g](const char* name) {
        auto* e = new QLineEdit(g);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    auto date = [g](const char* name) {
        auto* e = new TcxDateEditM(g);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    auto place = [g](const char* name) {
        auto* e = new TcxPlaceEditM(g);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    // Each row built here adds its label to labels_, and Localize relies on that order. The alive
    // checkbox is added without this helper because it carries its own caption, so it takes no
    // place in the list.
    auto row = [this, g, form](QWidget* w) {
        auto* l = new QLabel(g);
        labels_.push_back(l);
        form->addRow(l, w);
    };
    QLineEdit *last, *first, *middle;
    TcxDateEditM *birth, *death;
    TcxPlaceEditM *birthPlace, *deathPlace;
    QCheckBox* life;
    QLabel* img;
    if (father) {
        last = edFatherLastName = edit("edFatherLastName");
        first = edFatherFirstName = edit("edFatherFirstName");
        middle = edFatherMiddleName = edit("edFatherMiddleName");
        birth = edFatherBirthday = date("edFatherBirthday");
        birthPlace = edFatherBirthplace = place("edFatherBirthplace");
        life = cbFatherLife = new QCheckBox(g);
        death = edFatherDeathday = date("edFatherDeathday");
        deathPlace = edFatherDeathplace = place("edFatherDeathplace");
        img = imgFather = new QLabel(g);
        fatherForm_ = form;
    } else {
        last = edMotherLastName = edit("edMotherLastName");
        first = edMotherFirstName = edit("edMotherFirstName");
        middle = edMotherMiddleName = edit("edMotherMiddleName");
        edBirthLastName = edit("edBirthLastName");
        birth = edMotherBirthday = date("edMotherBirthday");
        birthPlace = edMotherBirthplace = place("edMotherBirthplace");
        life = cbMotherLife = new QCheckBox(g);
        death = edMotherDeathday = date("edMotherDeathday");
        deathPlace = edMotherDeathplace = place("edMotherDeathplace");
        img = imgMother = new QLabel(g);
        motherForm_ = form;
    }
    life->setObjectName(father ? QStringLiteral("cbFatherLife") : QStringLiteral("cbMotherLife"));
    img->setObjectName(father ? QStringLiteral("imgFather") : QStringLiteral("imgMother"));
    // Names in the order the interface language writes them.
    const bool ru = GetLangCode() == QLatin1String("RU");
    // Localize puts the name captions in order by the same language test. The two must agree, or
    // the captions would stand beside the wrong fields.
    if (ru)
        row(last);
    row(first);
    row(middle);
    if (!ru)
        row(last);
    if (!father)
        row(edBirthLastName);
    row(birth);
    row(birthPlace);
    form->addRow(QString(), life);
    row(death);
    row(deathPlace);
    h->addLayout(form, 1);
    auto* photo = new QVBoxLayout;
    img->setFixedSize(kPortraitWidth / 2 + 10, kPortraitHeight / 2 + 10);
    img->setAlignment(Qt::AlignCenter);
    img->setFrameShape(QFrame::StyledPanel);
    if (dmMain)
        img->setPixmap((father ? dmMain->cxImageCollectionMen : dmMain->cxImageCollectionMiss).pixmap());
    photo->addWidget(img);
    // The photo buttons: load from disk, paste, take with the camera; each
    // caption is set by its property when the wizard is translated.
    auto button = [&](const QString& name, const char* kind, auto run) {
        auto* b = new QPushButton(g);
        // Gives object names such as bnFatherFoto or bnMotherCamera.
        b->setObjectName((father ? QStringLiteral("bnFather") : QStringLiteral("bnMother")) + name);
        b->setProperty(kind, true);
        connect(b, &QPushButton::clicked, this, run);
        photo->addWidget(b);
    };
    button(QStringLiteral("Foto"), "klLoad", [this, father] { loadParentPhoto(father); });
    button(QStringLiteral("Paste"), "klPaste", [this, father] {
        // A cancelled crop or an empty clipboard leaves the parent's present photo alone.
        if (const auto portrait = portraitFromClipboard(this))
            setParentPhoto(father, *portrait);
    });
    button(QStringLiteral("Camera"), "klCamera", [this, father] {
        if (const auto portrait = portraitFromCamera(this))
            setParentPhoto(father, *portrait);
    });
    photo->addStretch(1);
    h->addLayout(photo);

    // textEdited reports typing but not setText, so the correction made by capitalizeFirstLetter
    // does not come back here.
    for (QLineEdit* e : {last, first, middle})
        connect(e, &QLineEdit::textEdited, this, [this, e] {
            capitalizeFirstLetter(e);
            fModified = true;
        });
    if (!father)
        connect(edBirthLastName, &QLineEdit::textEdited, this, [this] {
            capitalizeFirstLetter(edBirthLastName);
            fModified = true;
        });
    // The starting state is set before the handler is connected, so it does not count as a change.
    // The handler only hides the death rows: a date typed there stays in the field, but
    // storeParent ignores it while the box is ticked.
    life->setChecked(true);
    form->setRowVisible(death, false);
    form->setRowVisible(deathPlace, false);
    connect(life, &QCheckBox::toggled, this, [this, form, death, deathPlace](bool alive) {
        fModified = true;
        form->setRowVisible(death, !alive);
        form->setRowVisible(deathPlace, !alive);
    });
    for (TcxDateEditM* d : {birth, death}) {
        auto* f = new DateField(d, this);
        dates_.push_back(f);
        connect(f, &DateField::modified, this, [this] { fModified = true; });
    }
    places->attach(birthPlace);
    places->attach(deathPlace);
    return g;
}

QGroupBox* TfmFamilyWizard::marriageGroup()
{
    auto* g = new QGroupBox(this);
    g->setObjectName(QStringLiteral("lcFamilyWizardGroup12"));
    marriageForm_ = new QFormLayout(g);
    auto row = [this, g](QWidget* w) {
        auto* l = new QLabel(g);
        labels_.push_back(l);
        marriageForm_->addRow(l, w);
    };
    cbFamType = new QComboBox(g);
    cbFamType->setObjectName(QStringLiteral("cbFamType"));
    const auto& kinds = dmMain ? dmMain->edrepFamType.items() : QList<ui::ImageComboItem::Entry>();
    // The list is used only if it has two entries or more, because index 1 is read as the civil
    // marriage elsewhere. Otherwise two interface strings fill the combo in that same order.
    if (kinds.size() >= 2) {
        for (const auto& k : kinds)
            cbFamType->addItem(k.description);
    } else {
        cbFamType->addItem(GetUIString(LocRes::sWedding3));
        cbFamType->addItem(GetUIString(LocRes::sCivilMarriage));
    }
    cbFamType->setCurrentIndex(0);
    cbTypeRazvod = new QComboBox(g);
    cbTypeRazvod->setObjectName(QStringLiteral("cbTypeRazvod"));
    // Localize fills the blank items with yes, no and unknown. Index 0 alone counts as divorced,
    // and a new family starts as unknown.
    cbTypeRazvod->addItems({QString(), QString(), QString()});
    cbTypeRazvod->setCurrentIndex(2);
    edFamRegDate = new TcxDateEditM(g);
    edFamRegDate->setObjectName(QStringLiteral("edFamRegDate"));
    edFamRegPlace = new TcxPlaceEditM(g);
    edFamRegPlace->setObjectName(QStringLiteral("edFamRegPlace"));
    edRazvodDate = new TcxDateEditM(g);
    edRazvodDate->setObjectName(QStringLiteral("edRazvodDate"));
    edRazvodPlace = new TcxPlaceEditM(g);
    edRazvodPlace->setObjectName(QStringLiteral("edRazvodPlace"));
    row(cbFamType);
    row(cbTypeRazvod);
    row(edFamRegDate);
    row(edFamRegPlace);
    row(edRazvodDate);
    row(edRazvodPlace);
    // Connected after the starting indexes are set and the rows exist, because
    // UpdateMarriageFields looks up the labels of those rows.
    for (QComboBox* c : {cbFamType, cbTypeRazvod})
        connect(c, &QComboBox::currentIndexChanged, this, [this] {
            fModified = true;
            UpdateMarriageFields();
        });
    for (TcxDateEditM* d : {edFamRegDate, edRazvodDate}) {
        auto* f = new DateField(d, this);
        dates_.push_back(f);
        connect(f, &DateField::modified, this, [this] { fModified = true; });
    }
    places->attach(edFamRegPlace);
    places->attach(edRazvodPlace);
    return g;
}

QGroupBox* TfmFamilyWizard::childrenGroup()
{
    auto* g = new QGroupBox(this);
    g->setObjectName(QStringLiteral("lcFamilyWizardGroup3"));
    auto* v = new QVBoxLayout(g);
    auto* bar = new QHBoxLayout;
    bnAddChild = new QToolButton(g);
    bnAddChild->setObjectName(QStringLiteral("bnAddChild"));
    bnAddChild->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bnAddChild->setIcon(ui::themedIcon({QStringLiteral("list-add")}, ui::badgeIcon(QStringLiteral("+"), Qt::darkGreen)));
    bnAddChild->setPopupMode(QToolButton::InstantPopup);
    // The tag passed on is 1 for a son and 2 for a daughter. Localize names the two entries by
    // position, so the son has to stay first.
    auto* pmChild = new QMenu(bnAddChild);
    QAction* son = pmChild->addAction(QString());
    son->setObjectName(QStringLiteral("bnAddSon"));
    QAction* dau = pmChild->addAction(QString());
    dau->setObjectName(QStringLiteral("bnAddDau"));
    connect(son, &QAction::triggered, this, [this] { bnAddSonClick(1); });
    connect(dau, &QAction::triggered, this, [this] { bnAddSonClick(2); });
    bnAddChild->setMenu(pmChild);
    bnEditChild = new QPushButton(ui::themedIcon({QStringLiteral("document-edit")}, ui::badgeIcon(QStringLiteral("E"), QColor(0x3a, 0x6e, 0xa5))),
                                  QString(), g);
    bnEditChild->setObjectName(QStringLiteral("bnEditChild"));
    bnDelChild = new QPushButton(ui::themedIcon({QStringLiteral("list-remove")}, ui::badgeIcon(QStringLiteral("-"), Qt::darkRed)),
                                 QString(), g);
    bnDelChild->setObjectName(QStringLiteral("bnDelChild"));
    // Qt makes a focused auto-default button the one that Enter presses. Without this, Enter could
    // open or delete a child instead of confirming the wizard.
    for (QPushButton* b : {bnEditChild, bnDelChild})
        b->setAutoDefault(false);
    connect(bnEditChild, &QPushButton::clicked, this, [this] { bnEditChildClick(); });
    connect(bnDelChild, &QPushButton::clicked, this, [this] { bnDelChildClick(); });
    bar->addWidget(bnAddChild);
    bar->addWidget(bnEditChild);
    bar->addWidget(bnDelChild);
    bar->addStretch(1);
    v->addLayout(bar);
    // The six columns follow the order in which refreshChildGrid fills them and Localize names
    // them. Cells cannot be edited in place, because the data lives in dxChild and changes only
    // through the child dialog.
    grdChilds = new QTableWidget(0, 6, g);
    grdChilds->setObjectName(QStringLiteral("grdChilds"));
    grdChilds->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdChilds->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdChilds->setSelectionMode(QAbstractItemView::SingleSelection);
    grdChilds->verticalHeader()->setVisible(false);
    grdChilds->horizontalHeader()->setStretchLastSection(true);
    connect(grdChilds, &QTableWidget::cellDoubleClicked, this, [this] { bnEditChildClick(); });
    v->addWidget(grdChilds, 1);
    return g;
}

void TfmFamilyWizard::Localize()
{
    auto s = [](LocRes k) { return GetUIString(k); };
    setWindowTitle(s(LocRes::sFamWizard));
    gFather_->setTitle(s(LocRes::sFather));
    gMother_->setTitle(s(LocRes::sMother));
    gChildren_->setTitle(s(LocRes::sChildren));
    // The general Russian caption for a birth surname is replaced by the usual one for a married
    // woman's. The test looks at the start only, so a caption with something after these words is
    // replaced as well.
    QString maiden = s(LocRes::sSurnameBirth);
    if (maiden.startsWith(QStringLiteral("Фамилия при рождении")))
        maiden = QStringLiteral("Девичья фамилия");
    const bool ru = GetLangCode() == QLatin1String("RU");
    QStringList names = ru ? QStringList{s(LocRes::sSurName), s(LocRes::sName), s(LocRes::sMiddleName)}
                           : QStringList{s(LocRes::sName), s(LocRes::sMiddleName), s(LocRes::sSurName)};
    const QStringList life = {s(LocRes::sBirthDate), s(LocRes::sBirthPlace), s(LocRes::sDeathDate), s(LocRes::sDeathPlace)};
    const QStringList father = names + life;
    const QStringList mother = names + QStringList{maiden} + life;
    const QStringList marriage = {s(LocRes::sTypeMarriage), s(LocRes::sDivorced),     s(LocRes::sRegisterDate),
                                  s(LocRes::sRegisterPlace), s(LocRes::sDateDivorsed), s(LocRes::sPlaceDivorce)};
    // One flat list that runs parallel to labels_: 7 captions for the father, 8 for the mother and
    // 6 for the marriage, 21 in all. The mother's birth surname is therefore at index 10 and the
    // marriage type at 15. A new row in a group needs its caption at the same place here.
    const QStringList all = father + mother + marriage;
    for (size_t i = 0; i < labels_.size() && i < static_cast<size_t>(all.size()); ++i)
        labels_[i]->setText(all[static_cast<int>(i)]);
    cbFatherLife->setText(s(LocRes::sAlive));
    cbMotherLife->setText(s(LocRes::sAlive));
    cbTypeRazvod->setItemText(0, s(LocRes::sYes));
    cbTypeRazvod->setItemText(1, s(LocRes::sNo));
    cbTypeRazvod->setItemText(2, s(LocRes::sUnknown));
    bnAddChild->setText(s(LocRes::sAdd));
    bnAddChild->setToolTip(s(LocRes::sAddChild));
    // The actions are taken by position, son first, as childrenGroup adds them.
    bnAddChild->menu()->actions()[0]->setText(s(LocRes::sSon2));
    bnAddChild->menu()->actions()[1]->setText(s(LocRes::sDaughter));
    bnEditChild->setText(s(LocRes::sEdit));
    bnEditChild->setToolTip(s(LocRes::sEdit));
    bnDelChild->setText(s(LocRes::sDel));
    bnDelChild->setToolTip(s(LocRes::sDelChild));
    grdChilds->setHorizontalHeaderLabels({s(LocRes::sSurName), s(LocRes::sName), s(LocRes::sMiddleName), s(LocRes::sSex),
                                          s(LocRes::sBirthDate), s(LocRes::sAlive)});
    for (QPushButton* b : findChildren<QPushButton*>())
        if (b->property("klLoad").toBool())
            b->setText(s(LocRes::sLoad) + QStringLiteral("..."));
        else if (b->property("klPaste").toBool())
            b->setText(s(LocRes::sPaste));
        else if (b->property("klCamera").toBool())
            b->setText(s(LocRes::sAssignCamera) + QStringLiteral("..."));
    for (TcxDateEditM* d : findChildren<TcxDateEditM*>())
        if (d->buttonAction())
            d->buttonAction()->setToolTip(s(LocRes::sSelectDate));
    bnCancel->setText(s(LocRes::sCancel).remove(QLatin1Char('&')));
}

void TfmFamilyWizard::UpdateMarriageFields()
{
    QLabel* regDate = qobject_cast<QLabel*>(marriageForm_->labelForField(edFamRegDate));
    QLabel* regPlace = qobject_cast<QLabel*>(marriageForm_->labelForField(edFamRegPlace));
    // A civil marriage is not registered, so the same two fields are then called just date and
    // place.
    if (cbFamType->currentIndex() == 1) {
        regDate->setText(GetUIString(LocRes::sDate));
        regPlace->setText(GetUIString(LocRes::sPlace));
    } else {
        regDate->setText(GetUIString(LocRes::sRegisterDate));
        regPlace->setText(GetUIString(LocRes::sRegisterPlace));
    }
    // "No" and "unknown" both hide the divorce rows. Text already typed there stays in the fields,
    // but SaveFamily leaves it out unless the combo says yes.
    const bool divorced = cbTypeRazvod->currentIndex() == 0;
    marriageForm_->setRowVisible(edRazvodDate, divorced);
    marriageForm_->setRowVisible(edRazvodPlace, divorced);
}

// The templates are read when the wizard is built and kept, so both parents are named by them
// later, during the save.
void TfmFamilyWizard::LoadNameTemplates()
{
    fFatherNameItems = loadNameTemplate(QStringLiteral("M"));
    fMotherNameItems = loadNameTemplate(QStringLiteral("F"));
}

QString TfmFamilyWizard::MakeParentDisplayName(const QString& sex) const
{
    // Any sex other than "M" takes the mother's fields. Only her list has the birth surname, since
    // the father's box has no such field.
    if (sex == QLatin1String("M"))
        return parentDisplayName(fFatherNameItems, {{QStringLiteral("SURN"), edFatherLastName->text()},
                                                    {QStringLiteral("GIVN"), edFatherFirstName->text()},
                                                    {QStringLiteral("MIDN"), edFatherMiddleName->text()}});
    return parentDisplayName(fMotherNameItems, {{QStringLiteral("SURN"), edMotherLastName->text()},
                                                {QStringLiteral("GIVN"), edMotherFirstName->text()},
                                                {QStringLiteral("MIDN"), edMotherMiddleName->text()},
                                                {QStringLiteral("MAR_SURN"), edBirthLastName->text()}});
}

// ---- photos ----

void TfmFamilyWizard::setParentPhoto(bool father, const QImage& photo)
{
    // The full image and its flag are kept for storeParent, and the label shows only a reduced
    // copy. A null image clears the flag and, if dmMain exists, brings the silhouette back.
    QLabel* img = father ? imgFather : imgMother;
    (father ? fFatherPhoto : fMotherPhoto) = photo;
    (father ? fFatherPhotoSet : fMotherPhotoSet) = !photo.isNull();
    if (!photo.isNull())
        img->setPixmap(QPixmap::fromImage(photo.scaled(img->size() - QSize(6, 6), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    else if (dmMain)
        img->setPixmap((father ? dmMain->cxImageCollectionMen : dmMain->cxImageCollectionMiss).pixmap());
    fModified = true;
}

void TfmFamilyWizard::loadParentPhoto(bool father)
{
    if (!dmMain || !dmMain->OpenPictureDialog.execute(this))
        return;
    // Through the crop dialog, from the frame every new portrait starts with.
    if (const auto portrait = cropPortraitFromFile(this, dmMain->OpenPictureDialog.fileName(), false))
        setParentPhoto(father, *portrait);
}

// ---- children ----

void TfmFamilyWizard::refreshChildGrid()
{
    // Rebuilds the whole table from dxChild, so row r shows child r. Edit and delete depend on
    // this when they use the current row as an index. setItem deletes the cell it replaces, so
    // repeated refreshes do not pile up items.
    grdChilds->setRowCount(static_cast<int>(dxChild.size()));
    for (int r = 0; r < static_cast<int>(dxChild.size()); ++r) {
        const auto& c = dxChild[r];
        const QString sex = dmMain ? dmMain->edrepSex.displayText(c.SEX) : c.SEX;
        const QStringList cells = {c.LAST_NAME, c.FIRST_NAME, c.MIDDLE_NAME, sex, c.BIRTHDAY,
                                   c.IS_LIFE ? GetUIString(LocRes::sYes) : GetUIString(LocRes::sNo)};
        for (int col = 0; col < cells.size(); ++col)
            grdChilds->setItem(r, col, new QTableWidgetItem(cells[col]));
    }
    grdChilds->resizeColumnsToContents();
}

void TfmFamilyWizard::presetChild(TfmChild& d, int tag) const
{
    d.setWindowTitle(GetUIString(LocRes::sAddChild));
    d.setAlive(true);
    const QString fatherLast = edFatherLastName->text();
    const bool daughter = tag == 2;
    // The flag has to be off before setSexIndex, because onSexChanged returns at once while it is
    // on and would leave the birth surname row and the silhouette as they were.
    d.fPhotoSet = false;
    d.setSexIndex(daughter ? 1 : 0);
    // A son takes the father's surname as it stands, and typing starts at his first name; if the
    // father has none yet, it starts at the last name. A daughter's last name is left open and
    // gets the focus, while her birth surname is derived from the father's.
    if (!daughter) {
        if (!fatherLast.trimmed().isEmpty()) {
            d.edLastName->setText(fatherLast);
            d.fFocusEdit = d.edFirstName;
        } else {
            d.fFocusEdit = d.edLastName;
        }
    } else {
        d.fFocusEdit = d.edLastName;
        d.edBirthLastName->setText(daughterMaidenName(fatherLast, d.edBirthLastName->text()));
    }
    // An empty result means no patronymic could be formed, and the middle name is then left alone.
    const QString patronymic = patronymicOf(edFatherFirstName->text(), daughter);
    if (!patronymic.isEmpty())
        d.edMiddleName->setText(patronymic);
}

void TfmFamilyWizard::appendChild(const TfmChild& d)
{
    WizardChildRow row;
    // updateChild writes through info, so it has to exist before that call. Copies of a row share
    // this one object.
    row.info = std::make_shared<TChildInfo>();
    dxChild.push_back(row);
    updateChild(static_cast<int>(dxChild.size()) - 1, d);
}

// Copies everything out of the dialog, which is a local variable of the caller and soon gone.
// Adding and editing both end here, so a new field of the child needs its line here and in
// fillChildDialog.
void TfmFamilyWizard::updateChild(int index, const TfmChild& d)
{
    WizardChildRow& row = dxChild[index];
    row.LAST_NAME = d.edLastName->text();
    row.FIRST_NAME = d.edFirstName->text();
    row.MIDDLE_NAME = d.edMiddleName->text();
    row.SEX = d.sexCode();
    row.IS_LIFE = d.cbIsLife->isChecked();
    row.BIRTHDAY = d.edBirthDay->text();
    // The template is chosen by the sex, so SEX has to be taken over first.
    row.DISPLAY_NAME = d.MakeDisplayName(row.SEX);
    row.BIRTH_LAST_NAME = d.edBirthLastName->text();
    row.info->Photo = d.fPhoto;
    row.info->PhotoSet = d.fPhotoSet;
    copyDate(*d.edBirthDay, *row.info->BirthDate);
    // Death values are copied for a living child too; storeChild looks at IS_LIFE and skips them.
    copyDate(*d.edDeathday, *row.info->DeathDate);
    copyPlace(*d.edBirthPlace, *row.info->BirthPlace);
    copyPlace(*d.edDeathplace, *row.info->DeathPlace);
    fModified = true;
    refreshChildGrid();
    // A row just added gets its place in the table only through the refresh, so it cannot be
    // selected earlier.
    grdChilds->setCurrentCell(index, 0);
}

void TfmFamilyWizard::fillChildDialog(TfmChild& d, int index) const
{
    const WizardChildRow& row = dxChild[index];
    d.setWindowTitle(GetUIString(LocRes::sEditChild));
    d.edLastName->setText(row.LAST_NAME);
    d.edFirstName->setText(row.FIRST_NAME);
    d.edMiddleName->setText(row.MIDDLE_NAME);
    d.edBirthLastName->setText(row.BIRTH_LAST_NAME);
    // Turns the stored code back into the combo's order: "F" is 1, "N" is 2 and any other code is
    // 0.
    d.setSexIndex(row.SEX == QLatin1String("F") ? 1 : row.SEX == QLatin1String("N") ? 2 : 0);
    // Set after setSexIndex on purpose. With the flag already on, onSexChanged would do nothing
    // and the birth surname row would not follow the child's sex.
    d.fPhotoSet = row.info->PhotoSet;
    d.setAlive(row.IS_LIFE);
    // The death fields of a living child are hidden, so their stored values are not brought back
    // into the dialog.
    if (!row.IS_LIFE) {
        copyDate(*row.info->DeathDate, *d.edDeathday);
        copyPlace(*row.info->DeathPlace, *d.edDeathplace);
    }
    copyDate(*row.info->BirthDate, *d.edBirthDay);
    copyPlace(*row.info->BirthPlace, *d.edBirthPlace);
    if (row.info->PhotoSet)
        d.setPhoto(row.info->Photo);
}

void TfmFamilyWizard::bnAddSonClick(int tag)
{
    TfmChild d(this);
    presetChild(d, tag);
    // Cancel just drops the dialog, and dxChild stays untouched.
    if (ui::execModal(d) == QDialog::Accepted)
        appendChild(d);
}

void TfmFamilyWizard::bnEditChildClick()
{
    const int row = grdChilds->currentRow();
    // currentRow is -1 while no cell is current, for example in an empty table. A valid row is the
    // child's index in dxChild.
    if (dxChild.empty() || row < 0 || row >= static_cast<int>(dxChild.size()))
        return;
    TfmChild d(this);
    fillChildDialog(d, row);
    if (ui::execModal(d) == QDialog::Accepted)
        updateChild(row, d);
}

void TfmFamilyWizard::bnDelChildClick()
{
    const int row = grdChilds->currentRow();
    if (dxChild.empty() || row < 0 || row >= static_cast<int>(dxChild.size()))
        return;
    // "No" is preselected, and any answer other than an explicit "Yes" keeps the child.
    if (ui::messageBox(text::Format(GetUIString(LocRes::sWarnDelChild), {dxChild[row].LAST_NAME}),
                       GetUIString(LocRes::sConfirmation), ui::Button::Yes | ui::Button::No, ui::Icon::Question,
                       ui::Button::No, this)
        != ui::Button::Yes)
        return;
    // The children behind the deleted one move up by one, so the table is rebuilt at once to keep
    // rows and indexes equal.
    dxChild.erase(dxChild.begin() + row);
    refreshChildGrid();
}

// ---- save ----

void TfmFamilyWizard::storePhoto(int persId, const QImage& photo)
{
    // If the portrait gives no JPEG data, the person is simply stored without a photo and the save
    // goes on. The command is shared through dmMain, so both parameters are set anew for each
    // person. The PERS row has to exist already, as the command finds it by id.
    const QByteArray jpeg = portraitJpeg(photo);
    if (jpeg.isEmpty())
        return;
    dmMain->cmdEditFoto.setParam(QStringLiteral("IMAGE_FOTO"), jpeg);
    dmMain->cmdEditFoto.setParam(QStringLiteral("PERS_ID"), persId);
    dmMain->cmdEditFoto.execute();
}

// Stores one parent and returns the new PERS id. It writes to several tables and counts on
// SaveFamily's transaction to undo them together, so it should not be called outside one. Dates
// and places are saved first because the PERS row refers to them by id.
int TfmFamilyWizard::storeParent(bool father)
{
    TcxDateEditM* birth = father ? edFatherBirthday : edMotherBirthday;
    TcxPlaceEditM* birthPlace = father ? edFatherBirthplace : edMotherBirthplace;
    TcxDateEditM* death = father ? edFatherDeathday : edMotherDeathday;
    TcxPlaceEditM* deathPlace = father ? edFatherDeathplace : edMotherDeathplace;
    const bool alive = (father ? cbFatherLife : cbMotherLife)->isChecked();
    QString idText;
    const std::optional<int> birthId = SaveDateEdit(*birth, idText);
    const std::optional<int> birthPlaceId = FindOrCreatePlace(*birthPlace);
    std::optional<int> deathId, deathPlaceId;
    QVariant life;
    // For a living parent the death date, the death place and the life span stay empty in the row,
    // whatever the hidden fields contain.
    if (!alive) {
        deathId = SaveDateEdit(*death, idText);
        deathPlaceId = FindOrCreatePlace(*deathPlace);
        life = lifeTime(*birth, *death);
    }
    const QString sex = father ? QStringLiteral("M") : QStringLiteral("F");
    const QString display = MakeParentDisplayName(sex);
    // Values are matched to the question marks by position. Of the 14 columns, DYNASTY_ID and
    // CREATE_DATE are written in the SQL itself, which leaves 12 values. A new column has to go
    // into the column list, the marks and the values at the same place.
    rel::exec(QStringLiteral("INSERT INTO PERS (SEX, DYNASTY_ID, DISPLAY_NAME, SURN, GIVN, MIDN, MAR_SURN, IS_LIFE, "
                             "BIRTH_DATE_ID, BIRTH_PLACE_ID, DEAD_DATE_ID, DEAD_PLACE_ID, CREATE_DATE, LIFE_TIME) VALUES "
                             "(?, NULL, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, now(), ?)"),
              {{{}, sex},
               {{}, display},
               {{}, (father ? edFatherLastName : edMotherLastName)->text()},
               {{}, (father ? edFatherFirstName : edMotherFirstName)->text()},
               {{}, (father ? edFatherMiddleName : edMotherMiddleName)->text()},
               {{}, father ? QVariant() : QVariant(edBirthLastName->text())},
               {{}, alive ? 1 : 0},
               {{}, nullId(birthId)},
               {{}, nullId(birthPlaceId)},
               {{}, nullId(deathId)},
               {{}, nullId(deathPlaceId)},
               {{}, life}});
    // Read right after the insert, because a later insert, such as the one into PERS_HIST, could
    // replace the value.
    const int id = static_cast<int>(dmMain->ADOConnection.lastInsertId());
    if (father ? fFatherPhotoSet : fMotherPhotoSet)
        storePhoto(id, father ? fFatherPhoto : fMotherPhoto);
    rel::exec(QStringLiteral("INSERT INTO PERS_HIST (PERS_ID, ACTION_ID, ACTION_DATE) VALUES (?, 0, now())"), {{{}, id}});
    // Event 67 carries the birth date and place and event 69 those of the death. The second is
    // written only for a parent who is not alive.
    SetPersEvent(67, id, birthId, birthPlaceId);
    if (!alive)
        SetPersEvent(69, id, deathId, deathPlaceId);
    markPersonNotLiving(dmMain->ADOConnection, id, dateClockToday().year());
    PersonNameIndex::ofProject().addPerson(id, display);
    return id;
}

// Takes the same steps as storeParent, but reads the row and its info instead of the form. The
// display name was made when the child dialog was accepted, and LIFE_TIME is not among the columns
// written here. The row is const, yet the dates behind info are not: saving them changes their
// DateRec, which is why SaveFamily keeps copies.
int TfmFamilyWizard::storeChild(const WizardChildRow& row)
{
    TChildInfo& info = *row.info;
    QString idText;
    const std::optional<int> birthId = SaveDateEdit(*info.BirthDate, idText);
    const std::optional<int> birthPlaceId = FindOrCreatePlace(*info.BirthPlace);
    std::optional<int> deathId, deathPlaceId;
    if (!row.IS_LIFE) {
        deathId = SaveDateEdit(*info.DeathDate, idText);
        deathPlaceId = FindOrCreatePlace(*info.DeathPlace);
    }
    rel::exec(QStringLiteral("INSERT INTO PERS (SEX, DYNASTY_ID, DISPLAY_NAME, SURN, GIVN, MIDN, MAR_SURN, IS_LIFE, "
                             "BIRTH_DATE_ID, BIRTH_PLACE_ID, DEAD_DATE_ID, DEAD_PLACE_ID, CREATE_DATE) VALUES "
                             "(?, NULL, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, now())"),
              {{{}, row.SEX},
               {{}, row.DISPLAY_NAME},
               {{}, row.LAST_NAME},
               {{}, row.FIRST_NAME},
               {{}, row.MIDDLE_NAME},
               {{}, row.BIRTH_LAST_NAME},
               {{}, row.IS_LIFE ? 1 : 0},
               {{}, nullId(birthId)},
               {{}, nullId(birthPlaceId)},
               {{}, nullId(deathId)},
               {{}, nullId(deathPlaceId)}});
    const int id = static_cast<int>(dmMain->ADOConnection.lastInsertId());
    if (info.PhotoSet)
        storePhoto(id, info.Photo);
    rel::exec(QStringLiteral("INSERT INTO PERS_HIST (PERS_ID, ACTION_ID, ACTION_DATE) VALUES (?, 0, now())"), {{{}, id}});
    SetPersEvent(67, id, birthId, birthPlaceId);
    if (!row.IS_LIFE)
        SetPersEvent(69, id, deathId, deathPlaceId);
    markPersonNotLiving(dmMain->ADOConnection, id, dateClockToday().year());
    PersonNameIndex::ofProject().addPerson(id, row.DISPLAY_NAME);
    return id;
}

bool TfmFamilyWizard::SaveFamily()
{
    const QString hint = GetUIString(LocRes::sRequestField);
    // Only the two surnames are required, and spaces alone do not count. Both fields are marked
    // before returning, so the user sees everything that is missing at once.
    const bool noFather = edFatherLastName->text().trimmed().isEmpty();
    const bool noMother = edMotherLastName->text().trimmed().isEmpty();
    RecordEditor::markRequired(edFatherLastName, noFather, hint);
    RecordEditor::markRequired(edMotherLastName, noMother, hint);
    if (noFather || noMother)
        return false;

    // Every date field's record gets keys during the save; a rollback gives them back.
    std::vector<std::pair<TcxDateEditM*, TDateStruct>> dates;
    // Finds the date fields of the parents and the marriage, which are all child widgets of the
    // wizard.
    for (TcxDateEditM* e : findChildren<TcxDateEditM*>())
        dates.emplace_back(e, e->DateRec);
    // The children's dates have no parent widget, so findChildren does not reach them and they are
    // added by hand.
    for (const auto& c : dxChild)
        for (TcxDateEditM* e : {c.info->BirthDate.get(), c.info->DeathDate.get()})
            dates.emplace_back(e, e->DateRec);

    ui::WaitScope wait;
    try {
        // Declared inside the try block so that an exception destroys it, without a commit, before
        // the catch body starts to restore the form.
        db::Transaction t(dmMain->ADOConnection);
        fFatherID = storeParent(true);
        fMotherID = storeParent(false);
        QString idText;
        const std::optional<int> regDate = SaveDateEdit(*edFamRegDate, idText);
        const std::optional<int> regPlace = FindOrCreatePlace(*edFamRegPlace);
        const bool divorced = cbTypeRazvod->currentIndex() == 0;
        std::optional<int> razDate, razPlace;
        // Without a divorce both ids stay empty, even if the hidden fields still have text from an
        // earlier choice.
        if (divorced) {
            razDate = SaveDateEdit(*edRazvodDate, idText);
            razPlace = FindOrCreatePlace(*edRazvodPlace);
        }
        // The combo's index 1 is stored as TYPE_ID 2 and any other index as 1. IS_RAZVOD cannot
        // tell "no" from "unknown", since both are written as 0.
        rel::exec(QStringLiteral("INSERT INTO FAM (PERS1_ID, PERS2_ID, TYPE_ID, IS_RAZVOD, CREATE_DATE, DATE_START_ID, "
                                 "PLACE_START_ID, DATE_RAZ_ID, PLACE_RAZ_ID) VALUES (?, ?, ?, ?, now(), ?, ?, ?, ?)"),
                  {{{}, fFatherID},
                   {{}, fMotherID},
                   {{}, cbFamType->currentIndex() == 1 ? 2 : 1},
                   {{}, divorced ? 1 : 0},
                   {{}, nullId(regDate)},
                   {{}, nullId(regPlace)},
                   {{}, nullId(razDate)},
                   {{}, nullId(razPlace)}});
        const int famId = static_cast<int>(dmMain->ADOConnection.lastInsertId());
        rel::exec(QStringLiteral("INSERT INTO FAM_HIST (FAM_ID, ACTION_ID, ACTION_DATE) VALUES (?, 0, now())"), {{{}, famId}});
        if (cbFamType->currentIndex() == 1)
            SetCivilMarriageEvent(fFatherID, fMotherID, regDate, regPlace);
        else
            SetMarriageEvent(fFatherID, fMotherID, regDate, regPlace);
        if (divorced)
            SetDivorceEvent(fFatherID, fMotherID, razDate, razPlace);
        // The children come last because AddChild links each of them to both parents, whose ids
        // and FAM row exist by now.
        for (const WizardChildRow& row : dxChild) {
            const int childId = storeChild(row);
            // A false result has to become an exception here: only that skips the commit and
            // undoes the whole family instead of leaving out one child. The catch block shows no
            // trace for a ReportedError.
            if (!AddChild(childId, fFatherID, fMotherID))
                throw ReportedError(QStringLiteral("The child could not be linked to the family."));
        }
        t.commit();
    } catch (const std::exception& e) {
        for (auto& [edit, rec] : dates)
            edit->DateRec = rec;
        // The ids belong to rows that were rolled back, so they are reset and nobody can read them
        // as stored persons.
        fFatherID = fMotherID = -1;
        if (!dynamic_cast<const ReportedError*>(&e))
            ShowTrace(e);
        return false;
    }
    // The shared lists follow only a committed save.
    if (dmMain) {
        // Counts are refreshed only for queries that are open at the moment.
        if (dmMain->qryFam && dmMain->qryFam->isActive())
            dmMain->UpdateNavCounts(dmMain->qryFam, QStringLiteral("FAM_ID"));
        if (dmMain->qryEvenPers && dmMain->qryEvenPers->isActive())
            dmMain->UpdateNavCounts(dmMain->qryEvenPers, QStringLiteral("PERS_EVEN_ID"));
    }
    fModified = false;
    return true;
}

void TfmFamilyWizard::accept()
{
    // After a failed save the wizard stays open with the entries as they were.
    if (SaveFamily())
        QDialog::accept();
}

void TfmFamilyWizard::reject()
{
    // Escape and the window's close button also arrive here, as Qt routes them through reject.
    if (!fModified) {
        QDialog::reject();
        return;
    }
    const ui::Button answer = ui::messageBox(GetUIString(LocRes::sWarnSaveChanges), GetUIString(LocRes::sConfirmation),
                                             ui::Button::Yes | ui::Button::No | ui::Button::Cancel, ui::Icon::Question,
                                             ui::Button::Yes, this);
    // "No" drops the entries and "Yes" closes only after a successful save, while "Cancel" or a
    // failed save returns to the form. The base class's accept is called directly, because the
    // wizard's own would save the family a second time.
    if (answer == ui::Button::No)
        QDialog::reject();
    else if (answer == ui::Button::Yes && SaveFamily())
        QDialog::accept();
}

bool ShowFamilyWizard(int& fatherId, int& motherId)
{
    TfmFamilyWizard wizard(QApplication::activeWindow());
    // The dialog is accepted only after SaveFamily succeeded, so the ids read below belong to
    // committed rows. In any other case the caller's variables keep their values.
    if (ui::execModal(wizard) != QDialog::Accepted)
        return false;
    fatherId = wizard.fFatherID;
    motherId = wizard.fMotherID;
    return true;
}

} // namespace kl
