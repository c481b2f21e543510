#include "editors/reference/TfmCemetery.h"

#include "common/places/TcxPlaceEditM.h"
#include "common/report/ShowTrace.h"
#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
#include "database/places/FindOrCreatePlace.h"
#include "database/relations/RelationSql.h"
#include "platform/core/Error.h"
#include "editors/PlaceFieldController.h"
#include "editors/reference/ReferenceFields.h"
#include "editors/reference/ShowReferenceEditor.h"
#include "platform/ui/WaitCursor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <stdexcept>

namespace kl {

namespace {

// The area column is DECIMAL(7,4): three digits before the point.
constexpr double kMaxArea = 1000.0;

} // namespace

TfmCemetery::TfmCemetery(QWidget* parent)
    : ReferenceEditor(QStringLiteral("SOFTWARE\\KL\\fmCemetery"), parent)
{
    setObjectName(QStringLiteral("fmCemetery"));
    setHelpContexts(1041, 1041);
    auto* root = new QHBoxLayout;
    auto* basic = new QGroupBox(this);
    basic->setObjectName(QStringLiteral("gbBasic"));
    auto* form = new QFormLayout(basic);
    edName = textField(basic, "edName", 90);
    cbKind = new QComboBox(basic);
    cbKind->setObjectName(QStringLiteral("cbKind"));
    fillDictionaryBox(cbKind, 4);
    cbType = new QComboBox(basic);
    cbType->setObjectName(QStringLiteral("cbType"));
    fillDictionaryBox(cbType, 3);
    edCity = textField(basic, "edCity", 60);
    edPlace = new TcxPlaceEditM(basic);
    edPlace->setObjectName(QStringLiteral("edPlace"));
    edOpenYear = new QSpinBox(basic);
    edOpenYear->setObjectName(QStringLiteral("edOpenYear"));
    edOpenYear->setRange(0, 9999);
    edOpenYear->setSpecialValueText(QStringLiteral(" "));
    edSquare = textField(basic, "edSquare");
    cbIsColumb = new QCheckBox(basic);
    cbIsColumb->setObjectName(QStringLiteral("cbIsColumb"));
    edNotes = new QPlainTextEdit(basic);
    edNotes->setObjectName(QStringLiteral("edNotes"));
    addRows(form, {{edName, LocRes::sEvenTypeName}, {cbKind, LocRes::sView}, {cbType, LocRes::sType}, {edCity, LocRes::sCity},
                   {edPlace, LocRes::sPlace}, {edOpenYear, LocRes::sYearOpen}, {edSquare, LocRes::sArea}});
    form->addRow(cbIsColumb);
    addRows(form, {{edNotes, LocRes::sNote}});
    root->addWidget(basic, 2);
    root->addWidget(makePictureBox(QStringLiteral("gbFoto"), [] { return dmMain->cxImageCollectionCemetery.image(); }), 1);

    auto* outer = new QVBoxLayout(this);
    outer->addLayout(root, 1);
    addButtonRow(outer);

    places_ = new PlaceFieldController(this, [this] { changed(); });
    places_->attach(edPlace);
    watch({edName, edCity, cbKind, cbType, edOpenYear, cbIsColumb, edNotes});
    connect(edName, &QLineEdit::textChanged, this, [this] { markRequired(edName, false, QString()); });
    connect(edSquare, &QLineEdit::textEdited, this, [this](const QString& t) {
        // 0 is no area: the field empties.
        bool ok = false;
        if (QLocale().toDouble(t.trimmed(), &ok) == 0.0 && ok && !t.trimmed().endsWith(QLocale().decimalPoint()))
            edSquare->clear();
        markRequired(edSquare, false, QString());
        changed();
    });
    resize(820, 520);
    Localize();
}

void TfmCemetery::Localize()
{
    auto s = [](LocRes k) { return GetUIString(k); };
    localizeRows();
    cbIsColumb->setText(s(LocRes::sColumbar));
    findChild<QGroupBox*>(QStringLiteral("gbBasic"))->setTitle(s(LocRes::sBasicData));
    localizePictureGroup(findChild<QGroupBox*>(QStringLiteral("gbFoto")), s(LocRes::sPhoto));
}

void TfmCemetery::PrepareNewCemetery()
{
    beginFill();
    SetMode(ModeNew, GetUIString(LocRes::sNewCemet));
    fCemeteryId = -1;
    clearPicture();
    endFill(true);
}

void TfmCemetery::LoadCemetery(int cemeteryId)
{
    beginFill();
    fCemeteryId = cemeteryId;
    setEditMode(LocRes::sEditCemet, cemeteryId);
    const auto r = loadRow(QStringLiteral("CEMETERY"), QStringLiteral("CEMETERY_ID"), cemeteryId,
                           {QStringLiteral("CEMETERY_NAME"), QStringLiteral("CITY_NAME"), QStringLiteral("NOTES"), QStringLiteral("KIND_ID"),
                            QStringLiteral("TYPE_ID"), QStringLiteral("OPEN_YEAR"), QStringLiteral("SQUARE"), QStringLiteral("IS_COLUMB"),
                            QStringLiteral("PLACE_ID"), QStringLiteral("IMAGE_FOTO")});
    if (!r.empty()) {
        edName->setText(r[0].toString());
        edCity->setText(r[1].toString());
        edNotes->setPlainText(r[2].toString());
        selectValue(cbKind, r[3]);
        selectValue(cbType, r[4]);
        edOpenYear->setValue(r[5].toInt());
        const double area = r[6].toDouble();
        edSquare->setText(r[6].isNull() || area == 0.0 ? QString() : QLocale().toString(area, 'g', 8));
        cbIsColumb->setChecked(r[7].toInt() != 0);
        showStoredPlace(edPlace, r[8]);
        foto_.load(r[9]);
        showPicture();
    }
    endFill(false);
}

bool TfmCemetery::save()
{
    if (!requireText(edName))
        return false;
    QVariant area = QVariant(QMetaType::fromType<double>());
    if (const QString t = edSquare->text().trimmed(); !t.isEmpty()) {
        bool ok = false;
        const double value = QLocale().toDouble(t, &ok);
        if (!ok || value < 0) {
            markRequired(edSquare, true, GetUIString(LocRes::sRequestField));
            return false;
        }
        if (value != 0.0)
            area = value;
    }
    int id = -1;
    const bool saved = runSave([&] {
        // The place is created inside the transaction so that a failed save leaves none behind.
        const std::optional<int> place = FindOrCreatePlace(*edPlace);
        if (!area.isNull() && area.toDouble() >= kMaxArea)
            throw std::runtime_error(QStringLiteral("The area %1 does not fit the column SQUARE DECIMAL(7,4)")
                                         .arg(area.toDouble())
                                         .toStdString());
        id = writeRow(QStringLiteral("CEMETERY"), QStringLiteral("CEMETERY_ID"), fMode == ModeNew ? -1 : fCemeteryId,
                      {{QStringLiteral("KIND_ID"), chosenValue(cbKind)},
                       {QStringLiteral("TYPE_ID"), chosenValue(cbType)},
                       {QStringLiteral("CEMETERY_NAME"), edName->text()},
                       {QStringLiteral("CITY_NAME"), edCity->text()},
                       {QStringLiteral("PLACE_ID"), keyValue(place)},
                       {QStringLiteral("OPEN_YEAR"), edOpenYear->value() > 0 ? QVariant(edOpenYear->value()) : noKey()},
                       {QStringLiteral("SQUARE"), area},
                       {QStringLiteral("IS_COLUMB"), cbIsColumb->isChecked() ? 1 : 0},
                       {QStringLiteral("NOTES"), edNotes->toPlainText()},
                       {QStringLiteral("IMAGE_FOTO"), foto_.value(PictureStore::Jpeg400)}});
    });
    if (saved)
        fCemeteryId = id;
    return saved;
}

bool ShowCemetery(bool edit, int& id)
{
    return showReferenceEditor(edit, id, &TfmCemetery::LoadCemetery, &TfmCemetery::PrepareNewCemetery, &TfmCemetery::fCemeteryId);
}

} // namespace kl
