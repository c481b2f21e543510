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

using rel::firstRow;

namespace {

QVariant nullInt()
{
    return QVariant(QMetaType::fromType<int>());
}

QVariant dictionaryValue(const QComboBox* box)
{
    return box->currentIndex() >= 0 ? box->currentData() : nullInt();
}

// The area column is DECIMAL(7,4): three digits before the point.
constexpr double kMaxArea = 1000.0;

} // namespace

TfmCemetery::TfmCemetery(QWidget* parent)
    : RecordEditor(QStringLiteral("SOFTWARE\\KL\\fmCemetery"), parent)
{
    setObjectName(QStringLiteral("fmCemetery"));
    setHelpContexts(1041, 1041);
    auto* root = new QHBoxLayout;
    auto* basic = new QGroupBox(this);
    basic->setObjectName(QStringLiteral("gbBasic"));
    auto* form = new QFormLayout(basic);
    edName = new QLineEdit(basic);
    edName->setObjectName(QStringLiteral("edName"));
    edName->setMaxLength(90);
    cbKind = new QComboBox(basic);
    cbKind->setObjectName(QStringLiteral("cbKind"));
    fillDictionaryBox(cbKind, 4);
    cbType = new QComboBox(basic);
    cbType->setObjectName(QStringLiteral("cbType"));
    fillDictionaryBox(cbType, 3);
    edCity = new QLineEdit(basic);
    edCity->setObjectName(QStringLiteral("edCity"));
    edCity->setMaxLength(60);
    edPlace = new TcxPlaceEditM(basic);
    edPlace->setObjectName(QStringLiteral("edPlace"));
    edOpenYear = new QSpinBox(basic);
    edOpenYear->setObjectName(QStringLiteral("edOpenYear"));
    edOpenYear->setRange(0, 9999);
    edOpenYear->setSpecialValueText(QStringLiteral(" "));
    edSquare = new QLineEdit(basic);
    edSquare->setObjectName(QStringLiteral("edSquare"));
    cbIsColumb = new QCheckBox(basic);
    cbIsColumb->setObjectName(QStringLiteral("cbIsColumb"));
    edNotes = new QPlainTextEdit(basic);
    edNotes->setObjectName(QStringLiteral("edNotes"));
    for (QWidget* w : std::initializer_list<QWidget*>{edName, cbKind, cbType, edCity, edPlace, edOpenYear, edSquare})
        form->addRow(new QLabel(basic), w);
    form->addRow(cbIsColumb);
    form->addRow(new QLabel(basic), edNotes);
    root->addWidget(basic, 2);
    root->addWidget(makeFilePictureGroup(
                        this, QStringLiteral("gbFoto"), imgFoto, [this](const QImage& image) { setPicture(image); },
                        [this] { markChanged(); }, [this]() -> const EditorPicture& { return foto_; }),
                    1);
    imgFoto->setObjectName(QStringLiteral("imgFoto"));

    auto* outer = new QVBoxLayout(this);
    outer->addLayout(root, 1);
    createButtons();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(bnOk);
    buttons->addWidget(bnCancel);
    outer->addLayout(buttons);

    places_ = new PlaceFieldController(this, [this] { changed(); });
    places_->attach(edPlace);
    for (QLineEdit* e : {edName, edCity})
        connect(e, &QLineEdit::textChanged, this, [this] { changed(); });
    connect(edName, &QLineEdit::textChanged, this, [this] { markRequired(edName, false, QString()); });
    connect(edSquare, &QLineEdit::textEdited, this, [this](const QString& t) {
        // 0 is no area: the field empties.
        bool ok = false;
        if (QLocale().toDouble(t.trimmed(), &ok) == 0.0 && ok && !t.trimmed().endsWith(QLocale().decimalPoint()))
            edSquare->clear();
        markRequired(edSquare, false, QString());
        changed();
    });
    for (QComboBox* c : {cbKind, cbType})
        connect(c, &QComboBox::currentIndexChanged, this, [this] { changed(); });
    connect(edOpenYear, &QSpinBox::valueChanged, this, [this] { changed(); });
    connect(cbIsColumb, &QCheckBox::toggled, this, [this] { changed(); });
    connect(edNotes, &QPlainTextEdit::textChanged, this, [this] { changed(); });
    resize(820, 520);
    Localize();
}

void TfmCemetery::Localize()
{
    auto s = [](LocRes k) { return GetUIString(k); };
    auto* gb = findChild<QGroupBox*>(QStringLiteral("gbBasic"));
    auto* form = static_cast<QFormLayout*>(gb->layout());
    const std::pair<QWidget*, LocRes> labels[] = {{edName, LocRes::sEvenTypeName}, {cbKind, LocRes::sView},   {cbType, LocRes::sType},
                                                  {edCity, LocRes::sCity},         {edPlace, LocRes::sPlace}, {edOpenYear, LocRes::sYearOpen},
                                                  {edSquare, LocRes::sArea},       {edNotes, LocRes::sNote}};
    for (const auto& [w, key] : labels)
        if (auto* l = qobject_cast<QLabel*>(form->labelForField(w)))
            l->setText(s(key));
    cbIsColumb->setText(s(LocRes::sColumbar));
    gb->setTitle(s(LocRes::sBasicData));
    localizePictureGroup(findChild<QGroupBox*>(QStringLiteral("gbFoto")), s(LocRes::sPhoto));
    bnCancel->setText(s(LocRes::sCancel));
}

void TfmCemetery::changed()
{
    if (!filling_)
        markChanged();
}

void TfmCemetery::showPicture()
{
    showEditorPicture(imgFoto, foto_, dmMain->cxImageCollectionCemetery.image());
}

void TfmCemetery::setPicture(const QImage& image)
{
    foto_.set(image);
    showPicture();
    changed();
}

void TfmCemetery::PrepareNewCemetery()
{
    filling_ = true;
    SetMode(ModeNew, GetUIString(LocRes::sNewCemet));
    fCemeteryId = -1;
    foto_ = {};
    showPicture();
    filling_ = false;
    fModified = true;
    fUserEdited = false;
}

void TfmCemetery::LoadCemetery(int cemeteryId)
{
    filling_ = true;
    fCemeteryId = cemeteryId;
    SetMode(ModeEdit, QStringLiteral("%1, [%2]").arg(GetUIString(LocRes::sEditCemet)).arg(cemeteryId));
    const auto r = firstRow(QStringLiteral("SELECT C.CEMETERY_NAME, C.CITY_NAME, C.NOTES, C.KIND_ID, C.TYPE_ID, C.OPEN_YEAR, C.SQUARE, "
                                           "C.IS_COLUMB, C.PLACE_ID, P.LONG_NAME, P.GOOGLE_NAME, C.IMAGE_FOTO FROM CEMETERY AS C "
                                           "LEFT OUTER JOIN PLACE AS P ON C.PLACE_ID = P.PLACE_ID WHERE C.CEMETERY_ID = ?"),
                            {{{}, cemeteryId}});
    if (!r.empty()) {
        edName->setText(r[0].toString());
        edCity->setText(r[1].toString());
        edNotes->setPlainText(r[2].toString());
        cbKind->setCurrentIndex(r[3].isNull() ? -1 : cbKind->findData(r[3].toInt()));
        cbType->setCurrentIndex(r[4].isNull() ? -1 : cbType->findData(r[4].toInt()));
        edOpenYear->setValue(r[5].toInt());
        const double area = r[6].toDouble();
        edSquare->setText(r[6].isNull() || area == 0.0 ? QString() : QLocale().toString(area, 'g', 8));
        cbIsColumb->setChecked(r[7].toInt() != 0);
        if (r[8].toInt() > 0) {
            const QSignalBlocker block(edPlace);
            const QString google = r[10].toString();
            edPlace->setStoredPlace(r[8].toInt(), google.trimmed().isEmpty() ? r[9].toString() : google);
        }
        foto_.load(r[11]);
        showPicture();
    }
    filling_ = false;
    fModified = false;
    fUserEdited = false;
}

bool TfmCemetery::save()
{
    if (edName->text().trimmed().isEmpty()) {
        markRequired(edName, true, GetUIString(LocRes::sRequestField));
        return false;
    }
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
    const bool isNew = fMode == ModeNew;
    ui::WaitScope wait;
    try {
        db::Transaction t(dmMain->ADOConnection);
        // The place is created inside the transaction so that a failed save leaves none behind.
        const std::optional<int> place = FindOrCreatePlace(*edPlace);
        if (!area.isNull() && area.toDouble() >= kMaxArea)
            throw std::runtime_error(QStringLiteral("The area %1 does not fit the column SQUARE DECIMAL(7,4)")
                                         .arg(area.toDouble())
                                         .toStdString());
        db::Params values{{{}, dictionaryValue(cbKind)},
                          {{}, dictionaryValue(cbType)},
                          {{}, edName->text()},
                          {{}, edCity->text()},
                          {{}, place ? QVariant(*place) : nullInt()},
                          {{}, edOpenYear->value() > 0 ? QVariant(edOpenYear->value()) : nullInt()},
                          {{}, area},
                          {{}, cbIsColumb->isChecked() ? 1 : 0},
                          {{}, edNotes->toPlainText()},
                          {{}, foto_.value(PictureStore::Jpeg400)}};
        if (isNew) {
            rel::exec(QStringLiteral("INSERT INTO CEMETERY (KIND_ID, TYPE_ID, CEMETERY_NAME, CITY_NAME, PLACE_ID, OPEN_YEAR, SQUARE, "
                                     "IS_COLUMB, NOTES, IMAGE_FOTO) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                      values);
        } else {
            values.push_back({{}, fCemeteryId});
            rel::exec(QStringLiteral("UPDATE CEMETERY SET KIND_ID = ?, TYPE_ID = ?, CEMETERY_NAME = ?, CITY_NAME = ?, PLACE_ID = ?, "
                                     "OPEN_YEAR = ?, SQUARE = ?, IS_COLUMB = ?, NOTES = ?, IMAGE_FOTO = ? WHERE CEMETERY_ID = ?"),
                      values);
        }
        const int id = isNew ? dmMain->GetMaxID(QStringLiteral("CEMETERY"), QStringLiteral("CEMETERY_ID")) : fCemeteryId;
        t.commit();
        fCemeteryId = id;
    } catch (const std::exception& e) {
        if (!dynamic_cast<const ReportedError*>(&e))
            ShowTrace(e);
        return false;
    }
    fModified = false;
    return true;
}

bool ShowCemetery(bool edit, int& id)
{
    return showReferenceEditor(edit, id, &TfmCemetery::LoadCemetery, &TfmCemetery::PrepareNewCemetery, &TfmCemetery::fCemeteryId);
}

} // namespace kl
