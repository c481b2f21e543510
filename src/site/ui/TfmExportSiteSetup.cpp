#include "site/ui/TfmExportSiteSetup.h"

#include "common/MainState.h"
#include "common/strings/UIStrings.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ThemeIcon.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSvgRenderer>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QDialogButtonBox>

namespace kl::site {

namespace {

enum Column { colText, colBack, colShowButton, colCaption, colLink };
constexpr int kLinkLength = 25;

// Thumbnail N-1 of the slide backgrounds (90 x 31), drawn from the package's drawing.
QIcon backgroundIcon(int n)
{
    QSvgRenderer svg(QStringLiteral(":/site/bg%1.svg").arg(n));
    QImage img(90, 31, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    svg.render(&p);
    p.end();
    return QIcon(QPixmap::fromImage(img));
}

} // namespace

std::vector<TSliderData> defaultSlidesNow()
{
    return defaultSlides(GetUIString(sSiteMessage1), GetUIString(sdpPersList), GetUIString(sSiteMessage2),
                         GetUIString(sdpFamList));
}

TfmExportSiteSetup::TfmExportSiteSetup(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmExportSiteSetup"));
    auto* main = new QVBoxLayout(this);

    auto* slider = new QGroupBox(this);
    slider->setObjectName(QStringLiteral("gbSlider"));
    sliderGroup_ = slider;
    auto* sl = new QVBoxLayout(slider);
    auto* radios = new QHBoxLayout;
    rbSliderShow = new QRadioButton(slider);
    rbSliderShow->setObjectName(QStringLiteral("rbSliderShow"));
    rbSliderHide = new QRadioButton(slider);
    rbSliderHide->setObjectName(QStringLiteral("rbSliderHide"));
    rbSliderShow->setChecked(true);
    radios->addWidget(rbSliderShow);
    radios->addWidget(rbSliderHide);
    radios->addStretch(1);
    sl->addLayout(radios);
    auto* gridRow = new QHBoxLayout;
    grdSliders = new QTableWidget(0, 5, slider);
    grdSliders->setObjectName(QStringLiteral("grdSliders"));
    grdSliders->verticalHeader()->setDefaultSectionSize(40);
    grdSliders->horizontalHeader()->setStretchLastSection(true);
    grdSliders->setColumnWidth(colText, 260);
    grdSliders->setColumnWidth(colBack, 120);
    grdSliders->setColumnWidth(colShowButton, 120);
    grdSliders->setColumnWidth(colCaption, 170);
    grdSliders->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdSliders->setSelectionMode(QAbstractItemView::SingleSelection);
    grdSliders->setMinimumSize(820, 180);
    gridRow->addWidget(grdSliders, 1);
    auto* buttons = new QVBoxLayout;
    auto tool = [slider, buttons](const char* name, const char* icon) {
        auto* b = new QToolButton(slider);
        b->setObjectName(QLatin1String(name));
        b->setIcon(ui::fromTheme({QLatin1String(icon)}));
        b->setIconSize(QSize(20, 20));
        buttons->addWidget(b);
        return b;
    };
    bnNew = tool("bnNew", "list-add");
    bnDel = tool("bnDel", "list-remove");
    bnReset = tool("bnReset", "edit-undo");
    buttons->addStretch(1);
    gridRow->addLayout(buttons);
    sl->addLayout(gridRow);
    main->addWidget(slider);

    auto* body = new QGroupBox(this);
    body->setObjectName(QStringLiteral("gbBody"));
    bodyGroup_ = body;
    auto* bl = new QVBoxLayout(body);
    rbBodyStandart = new QRadioButton(body);
    rbBodyStandart->setObjectName(QStringLiteral("rbBodyStandart"));
    rbBodyCustom = new QRadioButton(body);
    rbBodyCustom->setObjectName(QStringLiteral("rbBodyCustom"));
    rbBodyStandart->setChecked(true);
    auto* bradios = new QHBoxLayout;
    bradios->addWidget(rbBodyStandart);
    bradios->addWidget(rbBodyCustom);
    bradios->addStretch(1);
    bl->addLayout(bradios);
    edBodyText = new QPlainTextEdit(body);
    edBodyText->setObjectName(QStringLiteral("edBodyText"));
    edBodyText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edBodyText->setMinimumHeight(100);
    bl->addWidget(edBodyText);
    lblBodyError = new QLabel(body);
    lblBodyError->setObjectName(QStringLiteral("lblBodyError"));
    lblBodyError->setTextFormat(Qt::PlainText);
    lblBodyError->setStyleSheet(QStringLiteral("color: #b00020;"));
    lblBodyError->hide();
    bl->addWidget(lblBodyError);
    main->addWidget(body);

    cbShowHeader = new QCheckBox(this);
    cbShowHeader->setObjectName(QStringLiteral("cbShowHeader"));
    cbShowFooter = new QCheckBox(this);
    cbShowFooter->setObjectName(QStringLiteral("cbShowFooter"));
    cbShowSetup = new QCheckBox(this);
    cbShowSetup->setObjectName(QStringLiteral("cbShowSetup"));
    for (QCheckBox* c : {cbShowHeader, cbShowFooter, cbShowSetup})
        main->addWidget(c);

    auto* box = new QDialogButtonBox(this);
    auto* ok = box->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("bnOk"));
    ok->setDefault(true);
    auto* cancel = box->addButton(QString(), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("bnCancel"));
    main->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, this, &TfmExportSiteSetup::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);

    connect(rbSliderShow, &QRadioButton::toggled, this, [this] { rbSliderShowClick(); });
    connect(rbBodyStandart, &QRadioButton::toggled, this, [this] { rbBodyStandartClick(); });
    connect(bnNew, &QToolButton::clicked, this, [this] { bnNewClick(); });
    connect(bnDel, &QToolButton::clicked, this, [this] { bnDelClick(); });
    connect(bnReset, &QToolButton::clicked, this, [this] { bnResetClick(); });
    Localize();
    applyMainFont(this);
    rbSliderShowClick();
    rbBodyStandartClick();
}

void TfmExportSiteSetup::Localize()
{
    setWindowTitle(GetUIString(sSettMainPage));
    static_cast<QGroupBox*>(sliderGroup_)->setTitle(GetUIString(sSlider));
    rbSliderShow->setText(GetUIString(sShowSlider));
    rbSliderHide->setText(GetUIString(sShowPhoto2));
    grdSliders->setHorizontalHeaderLabels({GetUIString(sText), GetUIString(sBackground), GetUIString(sShowButton),
                                           GetUIString(sTextButton), GetUIString(sTypeLink)});
    bnNew->setToolTip(GetUIString(sAdd));
    bnDel->setToolTip(GetUIString(sDel));
    bnReset->setToolTip(GetUIString(sResetLayout));
    static_cast<QGroupBox*>(bodyGroup_)->setTitle(GetUIString(sBodyPage));
    rbBodyStandart->setText(GetUIString(sBodyStandart));
    rbBodyCustom->setText(GetUIString(sCustomText));
    cbShowHeader->setText(GetUIString(mShowHeader));
    cbShowFooter->setText(GetUIString(mShowFooter));
    cbShowSetup->setText(GetUIString(mShowSetupButton));
    if (auto* c = findChild<QPushButton*>(QStringLiteral("bnCancel")))
        c->setText(GetUIString(sCancel));
}

void TfmExportSiteSetup::appendRow(const TSliderData& s)
{
    const int r = grdSliders->rowCount();
    grdSliders->insertRow(r);
    grdSliders->setItem(r, colText, new QTableWidgetItem(QString(s.SliderText).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))));
    auto* back = new QComboBox(grdSliders);
    back->setIconSize(QSize(90, 31));
    back->setMaxVisibleItems(11);
    for (int n = 1; n <= 11; ++n)
        back->addItem(backgroundIcon(n), QString(), n);
    back->setCurrentIndex(qBound(1, s.BackImageId, 11) - 1);
    grdSliders->setCellWidget(r, colBack, back);
    auto* show = new QTableWidgetItem;
    show->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    show->setCheckState(s.ShowButton ? Qt::Checked : Qt::Unchecked);
    grdSliders->setItem(r, colShowButton, show);
    grdSliders->setItem(r, colCaption, new QTableWidgetItem(s.ButtonCaption));
    auto* link = new QComboBox(grdSliders);
    link->setEditable(true);
    link->addItems({QStringLiteral("persons.html"), QStringLiteral("families.html"), QStringLiteral("events.html"),
                    QStringLiteral("docs.html"), QStringLiteral("contact.html"), QStringLiteral("stat.html")});
    link->lineEdit()->setMaxLength(kLinkLength);
    link->setEditText(s.ButtonLink.left(kLinkLength));
    grdSliders->setCellWidget(r, colLink, link);
    grdSliders->setCurrentCell(r, colText);
}

TSliderData TfmExportSiteSetup::row(int r) const
{
    TSliderData s;
    if (auto* t = grdSliders->item(r, colText))
        s.SliderText = t->text().replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    if (auto* b = qobject_cast<QComboBox*>(grdSliders->cellWidget(r, colBack)))
        s.BackImageId = b->currentData().toInt();
    if (auto* c = grdSliders->item(r, colShowButton))
        s.ShowButton = c->checkState() == Qt::Checked;
    if (auto* c = grdSliders->item(r, colCaption))
        s.ButtonCaption = c->text();
    if (auto* l = qobject_cast<QComboBox*>(grdSliders->cellWidget(r, colLink)))
        s.ButtonLink = l->currentText().left(kLinkLength);
    return s;
}

void TfmExportSiteSetup::load(const HomePageSettings& s)
{
    (s.fShowSlider ? rbSliderShow : rbSliderHide)->setChecked(true);
    rbSliderShowClick();
    (s.fBodyStandard ? rbBodyStandart : rbBodyCustom)->setChecked(true);
    rbBodyStandartClick();
    edBodyText->setPlainText(s.fCustomBodyText);
    cbShowHeader->setChecked(s.fShowHeader);
    cbShowFooter->setChecked(s.fShowFooter);
    cbShowSetup->setChecked(s.fShowSetup);
    grdSliders->setRowCount(0);
    for (const TSliderData& d : s.fSlides)
        appendRow(d);
    if (grdSliders->rowCount() > 0)
        grdSliders->setCurrentCell(0, colText);
}

HomePageSettings TfmExportSiteSetup::result() const
{
    HomePageSettings s;
    s.fShowSlider = rbSliderShow->isChecked();
    if (s.fShowSlider)
        for (int r = 0; r < grdSliders->rowCount(); ++r)
            s.fSlides.push_back(row(r));
    s.fBodyStandard = rbBodyStandart->isChecked();
    s.fCustomBodyText = s.fBodyStandard ? QString() : edBodyText->toPlainText();
    s.fShowHeader = cbShowHeader->isChecked();
    s.fShowFooter = cbShowFooter->isChecked();
    s.fShowSetup = cbShowSetup->isChecked();
    return s;
}

void TfmExportSiteSetup::rbSliderShowClick()
{
    const bool on = rbSliderShow->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(grdSliders), static_cast<QWidget*>(bnNew), static_cast<QWidget*>(bnDel),
                       static_cast<QWidget*>(bnReset)})
        w->setEnabled(on);
}

void TfmExportSiteSetup::rbBodyStandartClick()
{
    edBodyText->setEnabled(!rbBodyStandart->isChecked());
    if (rbBodyStandart->isChecked())
        lblBodyError->hide();
}

void TfmExportSiteSetup::bnNewClick()
{
    TSliderData s;
    s.SliderText = GetUIString(sText);
    appendRow(s);
}

void TfmExportSiteSetup::bnDelClick()
{
    if (grdSliders->rowCount() == 0)
        return;
    if (ui::messageBox(GetUIString(sSliderWarn1), GetUIString(sConfirmation), ui::Button::Yes | ui::Button::No,
                       ui::Icon::Question, ui::Button::None, this)
        != ui::Button::Yes)
        return;
    grdSliders->removeRow(qMax(0, grdSliders->currentRow()));
}

void TfmExportSiteSetup::bnResetClick()
{
    if (ui::messageBox(GetUIString(sSliderWarn2), GetUIString(sConfirmation), ui::Button::Yes | ui::Button::No,
                       ui::Icon::Question, ui::Button::None, this)
        != ui::Button::Yes)
        return;
    grdSliders->setRowCount(0);
    for (const TSliderData& d : defaultSlidesNow())
        appendRow(d);
    grdSliders->setCurrentCell(0, colText);
}

bool TfmExportSiteSetup::FormCloseQuery()
{
    // A cell still being edited is part of the result.
    if (QWidget* editor = grdSliders->focusWidget(); editor && grdSliders->isAncestorOf(editor))
        grdSliders->setFocus();
    bool ok = true;
    if (rbSliderShow->isChecked() && grdSliders->rowCount() == 0) {
        ui::messageBox(GetUIString(sSliderWarn3), GetUIString(sError), static_cast<ui::Buttons>(ui::Button::Ok), ui::Icon::Error,
                       ui::Button::None, this);
        ok = false;
    }
    if (rbBodyCustom->isChecked() && edBodyText->toPlainText().trimmed().isEmpty()) {
        lblBodyError->setText(GetUIString(sRequestField));
        lblBodyError->show();
        ok = false;
    } else {
        lblBodyError->hide();
    }
    return ok;
}

void TfmExportSiteSetup::accept()
{
    if (FormCloseQuery())
        QDialog::accept();
}

} // namespace kl::site
