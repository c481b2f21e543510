#include "editors/TfmParamFam.h"
#include "editors/UnionCaptions.h"
#include "platform/ui/OkCancel.h"

#include "common/MainState.h"
#include "common/dates/DateField.h"
#include "common/places/TcxPlaceEditM.h"
#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
#include "database/dates/SaveDateEdit.h"
#include "database/places/FindOrCreatePlace.h"
#include "editors/PlaceFieldController.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kl {

TfmParamFam::TfmParamFam(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fmParamFam"));
    auto* layout = new QVBoxLayout(this);

    auto* partners = new QFormLayout;
    edHusband = new QLineEdit(this);
    edHusband->setObjectName(QStringLiteral("edHusband"));
    edWife = new QLineEdit(this);
    edWife->setObjectName(QStringLiteral("edWife"));
    for (QLineEdit* e : {edHusband, edWife}) {
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
    }
    cbType = new QComboBox(this);
    cbType->setObjectName(QStringLiteral("cbType"));
    lblHusband_ = new QLabel(this);
    lblWife_ = new QLabel(this);
    lblType_ = new QLabel(this);
    partners->addRow(lblHusband_, edHusband);
    partners->addRow(lblWife_, edWife);
    partners->addRow(lblType_, cbType);
    layout->addLayout(partners);

    DateField::Options dateOptions;
    // Emptying a date keeps the record the date dialog last filled.
    dateOptions.resetOnClear = false;

    dxLayoutControl1Group1 = new QGroupBox(this);
    dxLayoutControl1Group1->setObjectName(QStringLiteral("dxLayoutControl1Group1"));
    auto* wedding = new QFormLayout(dxLayoutControl1Group1);
    edDateReg = new TcxDateEditM(dxLayoutControl1Group1);
    edDateReg->setObjectName(QStringLiteral("edDateReg"));
    edPlaceReg = new TcxPlaceEditM(dxLayoutControl1Group1);
    edPlaceReg->setObjectName(QStringLiteral("edPlaceReg"));
    dxLayoutControl1Item9 = new QLabel(dxLayoutControl1Group1);
    dxLayoutControl1Item10 = new QLabel(dxLayoutControl1Group1);
    wedding->addRow(dxLayoutControl1Item9, edDateReg);
    wedding->addRow(dxLayoutControl1Item10, edPlaceReg);
    layout->addWidget(dxLayoutControl1Group1);
    dateReg_ = new DateField(edDateReg, dateOptions, this);

    cbTypeRazvod = new QCheckBox(this);
    cbTypeRazvod->setObjectName(QStringLiteral("cbTypeRazvod"));
    layout->addWidget(cbTypeRazvod);

    dxLayoutControl1Group7 = new QGroupBox(this);
    dxLayoutControl1Group7->setObjectName(QStringLiteral("dxLayoutControl1Group7"));
    auto* divorce = new QFormLayout(dxLayoutControl1Group7);
    edDataRaz = new TcxDateEditM(dxLayoutControl1Group7);
    edDataRaz->setObjectName(QStringLiteral("edDataRaz"));
    edPlaceRaz = new TcxPlaceEditM(dxLayoutControl1Group7);
    edPlaceRaz->setObjectName(QStringLiteral("edPlaceRaz"));
    lblDateRaz_ = new QLabel(dxLayoutControl1Group7);
    lblPlaceRaz_ = new QLabel(dxLayoutControl1Group7);
    divorce->addRow(lblDateRaz_, edDataRaz);
    divorce->addRow(lblPlaceRaz_, edPlaceRaz);
    layout->addWidget(dxLayoutControl1Group7);
    dateRaz_ = new DateField(edDataRaz, dateOptions, this);
    layout->addStretch(1);

    const ui::OkCancel okCancel = ui::addOkCancel(this, layout);
    bnOk = okCancel.ok;
    bnCancel = okCancel.cancel;

    // The kinds of union of the project's dictionary (item 0 registered, item 1 civil).
    const auto& kinds = dmMain ? dmMain->edrepFamType.items() : QList<ui::ImageComboItem::Entry>();
    if (kinds.size() >= 2) {
        for (const auto& k : kinds)
            cbType->addItem(k.description);
    } else {
        cbType->addItem(GetUIString(LocRes::sWedding3));
        cbType->addItem(GetUIString(LocRes::sCivilMarriage));
    }
    connect(cbType, &QComboBox::currentIndexChanged, this, [this] { UpdateTypeCaptions(); });
    connect(cbTypeRazvod, &QCheckBox::toggled, this, [this] { UpdateTypeCaptions(); });

    places = new PlaceFieldController(this, {});
    places->attach(edPlaceReg);
    places->attach(edPlaceRaz);

    setFont(mainState().mFontMain);
    Localize();
    UpdateTypeCaptions();
}

TfmParamFam::~TfmParamFam() = default;

void TfmParamFam::prepare(const QString& husbandName, const QString& wifeName)
{
    setWindowTitle(GetUIString(LocRes::sFamilyOption));
    edHusband->setText(husbandName);
    edWife->setText(wifeName);
    cbType->setCurrentIndex(0);
    cbTypeRazvod->setChecked(false);
    UpdateTypeCaptions();
}

void TfmParamFam::Localize()
{
    setWindowTitle(GetUIString(LocRes::sFamilyOption));
    lblHusband_->setText(GetUIString(LocRes::sHusb));
    lblWife_->setText(GetUIString(LocRes::sWife));
    lblType_->setText(GetUIString(LocRes::sTypeMarriage));
    dxLayoutControl1Group1->setTitle(GetUIString(LocRes::sWedding3));
    dxLayoutControl1Item9->setText(GetUIString(LocRes::sRegisterDate));
    dxLayoutControl1Item10->setText(GetUIString(LocRes::sRegisterPlace));
    cbTypeRazvod->setText(GetUIString(LocRes::sDivorced));
    dxLayoutControl1Group7->setTitle(GetUIString(LocRes::sDivorce));
    lblDateRaz_->setText(GetUIString(LocRes::sDateDivorsed));
    lblPlaceRaz_->setText(GetUIString(LocRes::sPlaceDivorce));
    for (TcxDateEditM* e : {edDateReg, edDataRaz})
        if (e->buttonAction())
            e->buttonAction()->setToolTip(GetUIString(LocRes::sSelectDate));
    edPlaceReg->setToolTip(GetUIString(LocRes::sSelectPlace));
    edPlaceRaz->setToolTip(GetUIString(LocRes::sSelectPlace));
    bnCancel->setText(GetUIString(LocRes::sCancel));
}

void TfmParamFam::UpdateTypeCaptions()
{
    if (const auto captions = unionCaptions(cbType->currentIndex())) {
        dxLayoutControl1Group1->setTitle(captions->group);
        dxLayoutControl1Item9->setText(captions->date);
        dxLayoutControl1Item10->setText(captions->place);
    }
    const bool divorced = cbTypeRazvod->isChecked();
    dxLayoutControl1Group7->setVisible(divorced);
    setFixedHeight(divorced ? kHeightDivorced : kHeightMarried);
}

FamilyParams TfmParamFam::store()
{
    FamilyParams p;
    QString idText;
    p.dateReg = SaveDateEdit(*edDateReg, idText);
    p.placeReg = FindOrCreatePlace(*edPlaceReg);
    p.divorced = cbTypeRazvod->isChecked();
    if (p.divorced) {
        p.dateRaz = SaveDateEdit(*edDataRaz, idText);
        p.placeRaz = FindOrCreatePlace(*edPlaceRaz);
    }
    p.typeIndex = cbType->currentIndex();
    return p;
}

} // namespace kl
