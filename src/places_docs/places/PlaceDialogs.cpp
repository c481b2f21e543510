#include "places_docs/places/PlaceDialogs.h"

#include "common/MainState.h"
#include "common/strings/UIStrings.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ThemeIcon.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace kl {

namespace {

QString s(LocRes k)
{
    return GetUIString(k);
}

void okCancel(QDialog* d, QPushButton*& ok, QPushButton*& cancel, QLayout* into)
{
    auto* box = new QDialogButtonBox(d);
    ok = box->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("bnOk"));
    ok->setDefault(true);
    ok->setIcon(d->style()->standardIcon(QStyle::SP_DialogOkButton));
    cancel = box->addButton(s(LocRes::sCancel).remove(QLatin1Char('&')), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("bnCancel"));
    cancel->setIcon(d->style()->standardIcon(QStyle::SP_DialogCancelButton));
    QObject::connect(ok, &QPushButton::clicked, d, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, d, &QDialog::reject);
    into->addWidget(box);
}

} // namespace

// ---- TfmLatLng ----

TfmLatLng::TfmLatLng(bool latitude, double value, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fmLatLng"));
    const QString caption = latitude ? s(LocRes::sLatitude) : s(LocRes::sLongitude);
    setWindowTitle(caption);
    auto* outer = new QVBoxLayout(this);
    gbCoord = new QGroupBox(caption, this);
    auto* form = new QFormLayout(gbCoord);
    lblFormat1 = new QLabel(s(LocRes::sLatLngDms), gbCoord);
    auto* dms = new QHBoxLayout;
    edDMS1 = new QSpinBox(gbCoord);
    edDMS1->setObjectName(QStringLiteral("edDMS1"));
    edDMS1->setRange(0, latitude ? 89 : 179);
    edDMS2 = new QSpinBox(gbCoord);
    edDMS2->setObjectName(QStringLiteral("edDMS2"));
    edDMS2->setRange(0, 59);
    edDMS3 = new QDoubleSpinBox(gbCoord);
    edDMS3->setObjectName(QStringLiteral("edDMS3"));
    edDMS3->setDecimals(6);
    edDMS3->setRange(0, 59.999999);
    rbN = new QRadioButton(latitude ? s(LocRes::sHemN) : s(LocRes::sHemE), gbCoord);
    rbN->setObjectName(QStringLiteral("rbN"));
    rbN->setToolTip(latitude ? s(LocRes::sHemNHint) : s(LocRes::sHemEHint));
    rbS = new QRadioButton(latitude ? s(LocRes::sHemS) : s(LocRes::sHemW), gbCoord);
    rbS->setObjectName(QStringLiteral("rbS"));
    rbS->setToolTip(latitude ? s(LocRes::sHemSHint) : s(LocRes::sHemWHint));
    rbN->setChecked(true);
    dms->addWidget(edDMS1);
    dms->addWidget(new QLabel(QStringLiteral("°"), gbCoord));
    dms->addWidget(edDMS2);
    dms->addWidget(new QLabel(QStringLiteral("ʹ"), gbCoord));
    dms->addWidget(edDMS3);
    dms->addWidget(new QLabel(QStringLiteral("ʺ"), gbCoord));
    dms->addWidget(rbN);
    dms->addWidget(rbS);
    form->addRow(lblFormat1, dms);
    lblFormat2 = new QLabel(s(LocRes::sLatLngDd), gbCoord);
    edDD5 = new QDoubleSpinBox(gbCoord);
    edDD5->setObjectName(QStringLiteral("edDD5"));
    // Without bounds in practice; the spin box keeps nine decimals of the value.
    edDD5->setDecimals(9);
    edDD5->setRange(-1e9, 1e9);
    edDD5->setButtonSymbols(QAbstractSpinBox::NoButtons);
    form->addRow(lblFormat2, edDD5);
    outer->addWidget(gbCoord);
    okCancel(this, bnOk, bnCancel, outer);
    applyMainFont(this);

    connect(edDD5, &QDoubleSpinBox::valueChanged, this, [this] { DecimalToDms(); });
    connect(edDMS1, &QSpinBox::valueChanged, this, [this] { DmsToDecimal(); });
    connect(edDMS2, &QSpinBox::valueChanged, this, [this] { DmsToDecimal(); });
    connect(edDMS3, &QDoubleSpinBox::valueChanged, this, [this] { DmsToDecimal(); });
    connect(rbN, &QRadioButton::clicked, this, [this] { DmsToDecimal(); });
    connect(rbS, &QRadioButton::clicked, this, [this] { DmsToDecimal(); });
    edDD5->setValue(value);
    DecimalToDms();
}

double TfmLatLng::value() const
{
    return edDD5->value();
}

void TfmLatLng::DecimalToDms()
{
    if (converting_)
        return;
    converting_ = true;
    const DmsValue d = decimalToDms(edDD5->value());
    QSignalBlocker b1(edDMS1), b2(edDMS2), b3(edDMS3), b4(rbN), b5(rbS);
    (d.negative ? rbS : rbN)->setChecked(true);
    edDMS1->setValue(d.degrees);
    edDMS2->setValue(d.minutes);
    edDMS3->setValue(d.seconds);
    converting_ = false;
}

void TfmLatLng::DmsToDecimal()
{
    if (converting_)
        return;
    converting_ = true;
    QSignalBlocker b(edDD5);
    edDD5->setValue(dmsToDecimal({edDMS1->value(), edDMS2->value(), edDMS3->value(), rbS->isChecked()}));
    converting_ = false;
}

// ---- TfmPlaceName ----

namespace {
QDateEdit* dateField(QWidget* parent, const char* name)
{
    auto* e = new QDateEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setCalendarPopup(true);
    // The lowest date stands for "no date".
    e->setMinimumDate(QDate(100, 1, 1));
    e->setSpecialValueText(QStringLiteral(" "));
    e->setDate(e->minimumDate());
    return e;
}
} // namespace

TfmPlaceName::TfmPlaceName(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fmPlaceName"));
    auto* outer = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    edPlaceName = new QLineEdit(this);
    edPlaceName->setObjectName(QStringLiteral("edPlaceName"));
    edPlaceName->setReadOnly(true);
    edDateStart = dateField(this, "edDateStart");
    edDateEnd = dateField(this, "edDateEnd");
    edPlaceNameHistory = new QLineEdit(this);
    edPlaceNameHistory->setObjectName(QStringLiteral("edPlaceNameHistory"));
    edPlaceNameShortHistory = new QLineEdit(this);
    edPlaceNameShortHistory->setObjectName(QStringLiteral("edPlaceNameShortHistory"));
    edNotes = new QPlainTextEdit(this);
    edNotes->setObjectName(QStringLiteral("edNotes"));
    form->addRow(s(LocRes::sOriginalName), edPlaceName);
    form->addRow(s(LocRes::sDateStart), edDateStart);
    form->addRow(s(LocRes::sDateEnd), edDateEnd);
    form->addRow(s(LocRes::sHistName), edPlaceNameHistory);
    form->addRow(s(LocRes::sHistShortName), edPlaceNameShortHistory);
    form->addRow(s(LocRes::sNote), edNotes);
    outer->addLayout(form);
    okCancel(this, bnOk, bnCancel, outer);
    applyMainFont(this);
    edDateStart->setFocus();
}

QDate TfmPlaceName::dateStart() const
{
    return edDateStart->date() == edDateStart->minimumDate() ? QDate() : edDateStart->date();
}

QDate TfmPlaceName::dateEnd() const
{
    return edDateEnd->date() == edDateEnd->minimumDate() ? QDate() : edDateEnd->date();
}

void TfmPlaceName::setDates(const QDate& start, const QDate& end)
{
    edDateStart->setDate(start.isValid() ? start : edDateStart->minimumDate());
    edDateEnd->setDate(end.isValid() ? end : edDateEnd->minimumDate());
}

void TfmPlaceName::accept()
{
    const QString required = s(LocRes::sRequestField);
    bool ok = true;
    auto check = [&](QWidget* w, bool missing) {
        w->setToolTip(missing ? required : QString());
        w->setStyleSheet(missing ? QStringLiteral("border: 1px solid #d04040;") : QString());
        ok = ok && !missing;
    };
    check(edDateStart, !dateStart().isValid());
    check(edDateEnd, !dateEnd().isValid());
    check(edPlaceNameHistory, edPlaceNameHistory->text().trimmed().isEmpty());
    if (!ok)
        return;
    if (dateEnd() <= dateStart()) {
        ui::messageBox(s(LocRes::sWarnHistDates), s(LocRes::sWarning), static_cast<int>(ui::Button::Ok), ui::Icon::Warning, ui::Button::Ok, this);
        edDateEnd->setFocus();
        return;
    }
    QDialog::accept();
}

// ---- TfmPlaceFullName ----

TfmPlaceFullName::TfmPlaceFullName(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fmPlaceFullName"));
    setWindowTitle(s(LocRes::sPlaceFullNameSetup));
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(new QLabel(s(LocRes::sPlaceFullNameLabel), this));
    edFullName = new QLineEdit(this);
    edFullName->setObjectName(QStringLiteral("edFullName"));
    edFullName->setReadOnly(true);
    outer->addWidget(edFullName);
    auto* hint = new QLabel(s(LocRes::sPlaceFullNameHint), this);
    hint->setWordWrap(true);
    outer->addWidget(hint);
    auto* row = new QHBoxLayout;
    grdPlaces = new QTableWidget(0, 4, this);
    grdPlaces->setObjectName(QStringLiteral("grdPlaces"));
    grdPlaces->setHorizontalHeaderLabels({s(LocRes::sShow), s(LocRes::sEvenTypeName), s(LocRes::sShortName), s(LocRes::sUse)});
    grdPlaces->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdPlaces->setSelectionMode(QAbstractItemView::SingleSelection);
    grdPlaces->horizontalHeader()->setStretchLastSection(true);
    row->addWidget(grdPlaces, 1);
    auto* buttons = new QVBoxLayout;
    bnUp = new QToolButton(this);
    bnUp->setObjectName(QStringLiteral("bnUp"));
    bnUp->setIcon(ui::themedIcon({QStringLiteral("go-up")}, ui::badgeIcon(QStringLiteral("↑"), Qt::darkBlue)));
    bnUp->setToolTip(s(LocRes::sUp));
    bnDown = new QToolButton(this);
    bnDown->setObjectName(QStringLiteral("bnDown"));
    bnDown->setIcon(ui::themedIcon({QStringLiteral("go-down")}, ui::badgeIcon(QStringLiteral("↓"), Qt::darkBlue)));
    bnDown->setToolTip(s(LocRes::sDown));
    buttons->addWidget(bnUp);
    buttons->addWidget(bnDown);
    buttons->addStretch(1);
    row->addLayout(buttons);
    outer->addLayout(row, 1);
    okCancel(this, bnOk, bnCancel, outer);
    applyMainFont(this);
    connect(bnUp, &QToolButton::clicked, this, &TfmPlaceFullName::bnUpClick);
    connect(bnDown, &QToolButton::clicked, this, &TfmPlaceFullName::bnDownClick);
    connect(grdPlaces, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (filling_ || item->column() != 0)
            return;
        setShown(item->row(), item->checkState() == Qt::Checked);
    });
    resize(560, 360);
}

void TfmPlaceFullName::setParts(std::vector<FullNamePart> parts, const QString& current)
{
    std::stable_sort(parts.begin(), parts.end(), [](const FullNamePart& a, const FullNamePart& b) { return a.SORT_NO < b.SORT_NO; });
    dxMemDataPlace = std::move(parts);
    refresh(0);
    if (!current.trimmed().isEmpty())
        edFullName->setText(current);
    else
        BuildFullName();
}

void TfmPlaceFullName::refresh(int current)
{
    filling_ = true;
    grdPlaces->setRowCount(static_cast<int>(dxMemDataPlace.size()));
    for (int r = 0; r < static_cast<int>(dxMemDataPlace.size()); ++r) {
        const FullNamePart& p = dxMemDataPlace[r];
        auto* show = new QTableWidgetItem;
        show->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        show->setCheckState(p.IS_SHOW ? Qt::Checked : Qt::Unchecked);
        grdPlaces->setItem(r, 0, show);
        for (int c = 1; c <= 2; ++c) {
            auto* item = new QTableWidgetItem(c == 1 ? p.LONG_NAME : p.SHORT_NAME);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            grdPlaces->setItem(r, c, item);
        }
        auto* use = new QComboBox(grdPlaces);
        use->addItems({s(LocRes::sLongName), s(LocRes::sShortName)});
        use->setCurrentIndex(p.TYPE_ID != 0 ? 1 : 0);
        connect(use, &QComboBox::currentIndexChanged, this, [this, r](int i) { setUseShort(r, i == 1); });
        grdPlaces->setCellWidget(r, 3, use);
    }
    if (!dxMemDataPlace.empty())
        grdPlaces->setCurrentCell(std::clamp(current, 0, static_cast<int>(dxMemDataPlace.size()) - 1), 1);
    filling_ = false;
}

void TfmPlaceFullName::BuildFullName()
{
    edFullName->setText(buildFullName(dxMemDataPlace));
}

void TfmPlaceFullName::setShown(int row, bool shown)
{
    if (row < 0 || row >= static_cast<int>(dxMemDataPlace.size()))
        return;
    dxMemDataPlace[row].IS_SHOW = shown;
    BuildFullName();
}

void TfmPlaceFullName::setUseShort(int row, bool useShort)
{
    if (row < 0 || row >= static_cast<int>(dxMemDataPlace.size()))
        return;
    dxMemDataPlace[row].TYPE_ID = useShort ? 1 : 0;
    BuildFullName();
}

void TfmPlaceFullName::bnUpClick()
{
    const int row = grdPlaces->currentRow();
    if (row <= 0 || row >= static_cast<int>(dxMemDataPlace.size()))
        return;
    std::swap(dxMemDataPlace[row - 1].SORT_NO, dxMemDataPlace[row].SORT_NO);
    std::swap(dxMemDataPlace[row - 1], dxMemDataPlace[row]);
    refresh(row - 1);
    BuildFullName();
}

void TfmPlaceFullName::bnDownClick()
{
    const int row = grdPlaces->currentRow();
    if (row < 0 || row + 1 >= static_cast<int>(dxMemDataPlace.size()))
        return;
    std::swap(dxMemDataPlace[row + 1].SORT_NO, dxMemDataPlace[row].SORT_NO);
    std::swap(dxMemDataPlace[row + 1], dxMemDataPlace[row]);
    refresh(row + 1);
    BuildFullName();
}

} // namespace kl
