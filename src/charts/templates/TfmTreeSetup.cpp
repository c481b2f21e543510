#include "charts/templates/TfmTreeSetup.h"
#include "charts/templates/TfmBackSetup.h"

#include "charts/engine/ChartContext.h"
#include "charts/engine/fan/FanChart.h"
#include "charts/templates/TemplatePreview.h"
#include "charts/window/Background.h"
#include "common/MainState.h"
#include "common/report/ShowTrace.h"
#include "common/strings/UIStrings.h"
#include "common/utils/LangCodes.h"
#include "common/utils/OutputFolder.h"
#include "common/strings/FormatText.h"
#include "platform/core/Paths.h"
#include "database/TdmMain.h"
#include "platform/core/Error.h"
#include "platform/db/Statement.h"
#include "platform/settings/Registry.h"
#include "platform/ui/DataImage.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/OkCancel.h"
#include "platform/ui/ThemeIcon.h"
#include "platform/ui/WaitCursor.h"
#include "platform/web/BrowserView.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QLocale>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QShowEvent>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace kl::charts {

namespace {

db::Connection* masterDb() { return dmMain && dmMain->ADOConnectionM.isOpen() ? &dmMain->ADOConnectionM : nullptr; }
db::Connection* projectDb() { return dmMain && dmMain->ADOConnection.isOpen() ? &dmMain->ADOConnection : nullptr; }

QString S(LocRes key) { return GetUIString(key); }

// A theme icon, or a drawn mark where the desktop's theme has none.
QIcon icon(const char* name)
{
    static const std::pair<const char*, const char*> marks[] = {
        {"go-up", "\u2191"},       {"go-down", "\u2193"},       {"go-previous", "\u2190"},  {"go-next", "\u2192"},
        {"list-add", "+"},         {"list-remove", "\u2212"},   {"document-open", "\u2026"}, {"transform-move", "\u2725"},
    };
    QString mark = QStringLiteral("?");
    for (const auto& [theme, m] : marks)
        if (qstrcmp(theme, name) == 0)
            mark = QString::fromUtf8(m);
    return ui::themedIcon({QString::fromLatin1(name)}, ui::badgeIcon(mark, QColor(0x3a, 0x6e, 0xa5)));
}

// Where the dialog keeps its place and size.
const char kPlacementKey[] = "SOFTWARE\\KL\\fmTreeSetup";

// A combo box item: its code, " - " and the text.
void fillCodes(QComboBox* box, const QStringList& texts)
{
    box->clear();
    for (int i = 0; i < texts.size(); ++i)
        box->addItem(QStringLiteral("%1 - %2").arg(i).arg(texts.at(i)), i);
}

QStringList dashTexts() { return {S(LocRes::sSolid), S(LocRes::sDot), S(LocRes::sDotted), S(LocRes::sDotDash)}; }

QSpinBox* spin(QWidget* parent, const char* name, int min, int max)
{
    auto* s = new QSpinBox(parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(min, max);
    return s;
}

QComboBox* combo(QWidget* parent, const char* name)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

ColorPicker* picker(QWidget* parent, const char* name)
{
    auto* c = new ColorPicker(parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

template<class W>
W* named(W* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

void setIndex(QComboBox* box, int code) { box->setCurrentIndex(std::max(0, box->findData(code))); }
int code(const QComboBox* box) { return box->currentIndex() < 0 ? 0 : box->currentData().toInt(); }

QString fieldCaption(int tag)
{
    if (tag < 0)
        return GetUIString(LocRes::sEmptyRow);
    QString caption;
    CardFieldCaption(tag, caption);
    return caption;
}

// The card texts of the preview's sample persons: each field shows its own name.
std::vector<std::pair<int, QString>> previewSampleTexts()
{
    const std::pair<int, LocRes> keys[] = {
        {1, LocRes::sFullName},       {0, LocRes::sRelationDegree}, {2, LocRes::sSurName2},
        {3, LocRes::sSurnameBirth2},  {4, LocRes::sName2},          {5, LocRes::sMiddleName2},
        {7, LocRes::sSex},            {9, LocRes::sNotAlive},       {11, LocRes::sDatesLife},
        {12, LocRes::sYearsLife},     {14, LocRes::sBirthDate},     {15, LocRes::sBirthYear},
        {16, LocRes::sBirthPlace},    {19, LocRes::sDeathDate},     {20, LocRes::sDeathYear},
        {21, LocRes::sDeathCaus},     {22, LocRes::sDeathPlace},    {23, LocRes::sFuneralPlace},
        {24, LocRes::sLifeExpShort},  {25, LocRes::sNamePrefix2},   {26, LocRes::sNameSuffix2},
        {27, LocRes::sDyna},          {28, LocRes::sFactResi},      {29, LocRes::sMainOccu},
        {30, LocRes::sPhone},         {32, LocRes::sFavorite},
    };
    std::vector<std::pair<int, QString>> out;
    for (const auto& [tag, key] : keys)
        out.emplace_back(tag, GetUIString(key));
    out.emplace_back(8, QStringLiteral("1"));
    out.emplace_back(31, QStringLiteral("Email"));
    const QDateTime now = QDateTime::currentDateTime();
    out.emplace_back(34, QLocale().toString(now.date(), QLocale::ShortFormat));
    out.emplace_back(35, QLocale().toString(now.time(), QLocale::ShortFormat));
    return out;
}

} // namespace

TfmTreeSetup::TfmTreeSetup(TreeSetupHost& host, int mode, int kind, QWidget* parent)
    : QDialog(parent)
    , host_(host)
    , mode_(mode)
    , kind_(kind)
{
    setObjectName(QStringLiteral("TfmTreeSetup"));
    redrawTimer_ = new QTimer(this);
    redrawTimer_->setSingleShot(true);
    redrawTimer_->setInterval(300);
    connect(redrawTimer_, &QTimer::timeout, this, &TfmTreeSetup::redrawNow);
    // The preview folder: no fallback, the dialog cannot show its preview elsewhere.
    previewFolder_ = outputSubFolder(QStringLiteral("setup"));
    buildUi();
    LocalizeCaptions();
    applyMainFont(this);
}

TfmTreeSetup::~TfmTreeSetup() = default;

void TfmTreeSetup::buildUi()
{
    auto* layout = new QVBoxLayout(this);
    auto* split = new QSplitter(Qt::Horizontal, this);
    pages = new QTabWidget(split);
    pages->setObjectName(QStringLiteral("pcSetup"));
    pages->addTab(buildGeneralPage(), QString());
    pages->addTab(buildCardViewPage(), QString());
    pages->addTab(buildCardContentPage(), QString());
    pages->addTab(buildBackgroundPage(), QString());
    pages->addTab(buildLinesPage(), QString());
    pages->addTab(buildSectorPage(), QString());
    auto* previewBox = new QGroupBox(split);
    previewBox->setObjectName(QStringLiteral("gbExample"));
    auto* previewLayout = new QVBoxLayout(previewBox);
    WebBrowser = new web::BrowserView(previewBox);
    WebBrowser->setObjectName(QStringLiteral("WebBrowser"));
    WebBrowser->setMinimumSize(420, 360);
    previewLayout->addWidget(WebBrowser);
    split->addWidget(pages);
    split->addWidget(previewBox);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    layout->addWidget(split, 1);
    auto buttons = ui::addOkCancel(this, layout);
    bnOk = buttons.ok;
    bnCancel = buttons.cancel;
    connect(WebBrowser, &web::BrowserView::pageLoaded, this, [this] {
        FitPreviewToBrowser();
        previewReady_ = true;
        if (redrawAfterLoad_) {
            redrawAfterLoad_ = false;
            redrawNow();
        }
    });
    resize(1180, 720);
}

QWidget* TfmTreeSetup::buildGeneralPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsGeneral"));
    auto* form = new QFormLayout(page);
    edTemplName = named(new QLineEdit(page), "edTemplName");
    edTemplName->setMaxLength(255);
    cbCategory = combo(page, "cbCategory");
    cbShowTitle = named(new QCheckBox(page), "cbShowTitle");
    edTitle = named(new QPlainTextEdit(page), "edTitle");
    edTitle->setMaximumHeight(60);
    lblFontTitle = named(new QPushButton(page), "lblFontTitle");
    edFooter = named(new QPlainTextEdit(page), "edFooter");
    edFooter->setMaximumHeight(60);
    // The ancestors' side in a row of its own, hidden whole where the kind has no choice.
    auto* orderRow = named(new QWidget(page), "pnParentsOrder");
    auto* order = new QHBoxLayout(orderRow);
    order->setContentsMargins(0, 0, 0, 0);
    bnParentsUp = named(new QToolButton(orderRow), "bnParentsUp");
    bnParentsDown = named(new QToolButton(orderRow), "bnParentsDown");
    for (QToolButton* b : {bnParentsUp, bnParentsDown}) {
        b->setCheckable(true);
        b->setAutoExclusive(true);
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        order->addWidget(b);
    }
    bnParentsUp->setIcon(icon("go-up"));
    bnParentsDown->setIcon(icon("go-down"));
    bnParentsUp->setChecked(true);
    order->addStretch();
    cbShowAdopChilds = named(new QCheckBox(page), "cbShowAdopChilds");
    cbShowAdopParents = named(new QCheckBox(page), "cbShowAdopParents");
    cbShowFormerSpouse = named(new QCheckBox(page), "cbShowFormerSpouse");
    cbShowFormerSpouseType = combo(page, "cbShowFormerSpouseType");
    cbShowNoOfficialSpouse = named(new QCheckBox(page), "cbShowNoOfficialSpouse");
    cbShowNoOfficialSpouseType = combo(page, "cbShowNoOfficialSpouseType");
    cbStatCommon = named(new QCheckBox(page), "cbStatCommon");
    cbStatLevel = named(new QCheckBox(page), "cbStatLevel");
    cbChildSort = combo(page, "cbChildSort");
    cbMWLine = combo(page, "cbMWLine");
    cbShowSpouse = named(new QCheckBox(page), "cbShowSpouse");
    pnPartnersT5 = named(new QWidget(page), "pnPartnersT5");
    {
        auto* grid = new QGridLayout(pnPartnersT5);
        grid->setContentsMargins(0, 0, 0, 0);
        rbT5_1 = named(new QRadioButton(pnPartnersT5), "rbT5_1");
        rbT5_2 = named(new QRadioButton(pnPartnersT5), "rbT5_2");
        cbSelPartner = combo(pnPartnersT5, "cbSelPartner");
        grdPartnerT5 = named(new QTableWidget(0, 1, pnPartnersT5), "grdPartnerT5");
        grdPartnerT5->setSelectionBehavior(QAbstractItemView::SelectRows);
        grdPartnerT5->setSelectionMode(QAbstractItemView::SingleSelection);
        grdPartnerT5->setEditTriggers(QAbstractItemView::NoEditTriggers);
        grdPartnerT5->verticalHeader()->hide();
        grdPartnerT5->horizontalHeader()->setStretchLastSection(true);
        grdPartnerT5->setMaximumHeight(110);
        bnPartnerT5Up = named(new QToolButton(pnPartnersT5), "bnPartnerT5Up");
        bnPartnerT5Down = named(new QToolButton(pnPartnersT5), "bnPartnerT5Down");
        bnPartnerT5Up->setIcon(icon("go-up"));
        bnPartnerT5Down->setIcon(icon("go-down"));
        auto* moves = new QVBoxLayout;
        moves->addWidget(bnPartnerT5Up);
        moves->addWidget(bnPartnerT5Down);
        moves->addStretch();
        grid->addWidget(rbT5_1, 0, 0);
        grid->addWidget(cbSelPartner, 0, 1);
        grid->addWidget(rbT5_2, 1, 0, 1, 2);
        grid->addWidget(grdPartnerT5, 2, 0, 1, 2);
        grid->addLayout(moves, 2, 2);
        grid->setColumnStretch(1, 1);
        for (QRadioButton* r : {rbT5_1, rbT5_2})
            connect(r, &QRadioButton::clicked, this, [this] {
                partnersChanged_ = true;
                updatePartnerEnabling();
            });
        connect(cbSelPartner, &QComboBox::activated, this, [this] { partnersChanged_ = true; });
        connect(bnPartnerT5Up, &QToolButton::clicked, this, [this] { movePartner(-1); });
        connect(bnPartnerT5Down, &QToolButton::clicked, this, [this] { movePartner(1); });
    }
    form->addRow(QStringLiteral("-"), edTemplName);
    form->addRow(QStringLiteral("-"), cbCategory);
    form->addRow(cbShowTitle, edTitle);
    form->addRow(QStringLiteral("-"), lblFontTitle);
    form->addRow(QStringLiteral("-"), edFooter);
    form->addRow(QString(), orderRow);
    form->addRow(QString(), cbShowAdopChilds);
    form->addRow(QString(), cbShowAdopParents);
    form->addRow(cbShowFormerSpouse, cbShowFormerSpouseType);
    form->addRow(cbShowNoOfficialSpouse, cbShowNoOfficialSpouseType);
    form->addRow(QString(), cbStatCommon);
    form->addRow(QString(), cbStatLevel);
    form->addRow(QStringLiteral("-"), cbChildSort);
    form->addRow(QStringLiteral("-"), cbMWLine);
    form->addRow(QString(), cbShowSpouse);
    form->addRow(pnPartnersT5);
    // The rows keep together at the top; the spare height stays below them.
    auto* rest = new QVBoxLayout;
    rest->addStretch(1);
    form->addRow(rest);
    connect(lblFontTitle, &QPushButton::clicked, this, [this] {
        if (editTemplateFont(titleFont, this)) {
            showFontLabels();
            onChanged();
        }
    });
    for (QCheckBox* c : {cbShowTitle})
        connect(c, &QCheckBox::toggled, this, &TfmTreeSetup::onChanged);
    connect(edTitle, &QPlainTextEdit::textChanged, this, &TfmTreeSetup::onChanged);
    connect(edFooter, &QPlainTextEdit::textChanged, this, &TfmTreeSetup::onChanged);
    connect(bnParentsUp, &QToolButton::toggled, this, &TfmTreeSetup::onChanged);
    return page;
}

QWidget* TfmTreeSetup::buildCardViewPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsCardView"));
    auto* grid = new QGridLayout(page);
    auto* frame = named(new QGroupBox(page), "gbFrame");
    auto* fl = new QGridLayout(frame);
    rbFrameType1 = named(new QRadioButton(frame), "rbFrameType1");
    rbFrameType2 = named(new QRadioButton(frame), "rbFrameType2");
    cbFrameType = combo(frame, "cbFrameType");
    edFrameThick = spin(frame, "edFrameThick", 0, 50);
    cbFrameColor = picker(frame, "cbFrameColor");
    cbFrameForm = combo(frame, "cbFrameForm");
    edFrameRadius = spin(frame, "edFrameRadius", 0, 200);
    cbFrameTypeGraph = combo(frame, "cbFrameTypeGraph");
    cbFrameTypeGraph->setIconSize(QSize(48, 32));
    fl->addWidget(rbFrameType1, 0, 0);
    fl->addWidget(cbFrameType, 0, 1);
    fl->addWidget(edFrameThick, 0, 2);
    fl->addWidget(cbFrameColor, 0, 3);
    fl->addWidget(cbFrameForm, 1, 1);
    fl->addWidget(edFrameRadius, 1, 2);
    fl->addWidget(rbFrameType2, 2, 0);
    fl->addWidget(cbFrameTypeGraph, 2, 1, 1, 3);
    cbShowShadow = named(new QCheckBox(frame), "cbShowShadow");
    edShadowOffset = spin(frame, "edShadowOffset", 0, 50);
    fl->addWidget(cbShowShadow, 3, 0);
    fl->addWidget(edShadowOffset, 3, 1);
    grid->addWidget(frame, 0, 0, 1, 2);

    auto* fill = named(new QGroupBox(page), "gbCardFill");
    auto* cl = new QGridLayout(fill);
    rbBackgroundCardType1 = named(new QRadioButton(fill), "rbBackgroundCardType1");
    rbBackgroundCardType2 = named(new QRadioButton(fill), "rbBackgroundCardType2");
    rbBackgroundCardType3 = named(new QRadioButton(fill), "rbBackgroundCardType3");
    cbCardColor = picker(fill, "cbCardColor");
    cbCardColorMen = picker(fill, "cbCardColorMen");
    cbCardColorMiss = picker(fill, "cbCardColorMiss");
    tbOpacity = named(new QSlider(Qt::Horizontal, fill), "tbOpacity");
    tbOpacity->setRange(1, 100);
    tbOpacity->setTickInterval(5);
    tbOpacity->setTickPosition(QSlider::TicksBelow);
    cl->addWidget(rbBackgroundCardType1, 0, 0);
    cl->addWidget(rbBackgroundCardType2, 1, 0);
    cl->addWidget(cbCardColor, 1, 1);
    cl->addWidget(rbBackgroundCardType3, 2, 0);
    cl->addWidget(cbCardColorMen, 2, 1);
    cl->addWidget(cbCardColorMiss, 2, 2);
    cl->addWidget(named(new QLabel(fill), "lblOpacity"), 3, 0);
    cl->addWidget(tbOpacity, 3, 1, 1, 2);
    grid->addWidget(fill, 1, 0, 1, 2);

    auto* size = named(new QGroupBox(page), "gbCardSize");
    auto* sl = new QFormLayout(size);
    edCardWidth = spin(size, "edCardWidth", 1, 2000);
    edCardHeight = spin(size, "edCardHeight", 1, 2000);
    edCardDelta = spin(size, "edCardDelta", 1, 1000);
    edLevelOffset = spin(size, "edLevelOffset", 1, 1000);
    sl->addRow(QStringLiteral("-"), edCardWidth);
    sl->addRow(QStringLiteral("-"), edCardHeight);
    sl->addRow(QStringLiteral("-"), edCardDelta);
    sl->addRow(QStringLiteral("-"), edLevelOffset);
    grid->addWidget(size, 2, 0);

    auto* marks = named(new QGroupBox(page), "gbMarks");
    auto* ml = new QGridLayout(marks);
    lblFontCard = named(new QPushButton(marks), "lblFontCard");
    cbShowDeath = named(new QCheckBox(marks), "cbShowDeath");
    cbShowFavorite = named(new QCheckBox(marks), "cbShowFavorite");
    cbShowRoot = named(new QCheckBox(marks), "cbShowRoot");
    cbRootColor = picker(marks, "cbRootColor");
    cbCollapseStyle = named(new QCheckBox(marks), "cbCollapseStyle");
    ml->addWidget(lblFontCard, 0, 0, 1, 2);
    ml->addWidget(cbShowDeath, 1, 0);
    ml->addWidget(cbShowFavorite, 2, 0);
    ml->addWidget(cbShowRoot, 3, 0);
    ml->addWidget(cbRootColor, 3, 1);
    ml->addWidget(cbCollapseStyle, 4, 0, 1, 2);
    grid->addWidget(marks, 2, 1);
    grid->setRowStretch(3, 1);

    for (QRadioButton* r : {rbFrameType1, rbFrameType2}) {
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            if (on) {
                FitCardSize();
                onChanged();
            }
        });
    }
    connect(cbFrameTypeGraph, &QComboBox::currentIndexChanged, this, [this] {
        FitCardSize();
        onChanged();
    });
    connect(cbFrameForm, &QComboBox::currentIndexChanged, this, [this] {
        const bool rounded = code(cbFrameForm) == 1;
        edFrameRadius->setVisible(rounded);
        if (rounded && edFrameRadius->value() == 0 && loaded_)
            edFrameRadius->setValue(15);
        onChanged();
    });
    for (QComboBox* c : {cbFrameType})
        connect(c, &QComboBox::currentIndexChanged, this, &TfmTreeSetup::onChanged);
    for (QSpinBox* s : {edFrameThick, edFrameRadius, edShadowOffset, edCardWidth, edCardHeight, edCardDelta, edLevelOffset})
        connect(s, &QSpinBox::valueChanged, this, &TfmTreeSetup::onChanged);
    for (ColorPicker* p : {cbFrameColor, cbCardColor, cbCardColorMen, cbCardColorMiss, cbRootColor})
        connect(p, &ColorPicker::colorChanged, this, &TfmTreeSetup::onChanged);
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{cbShowShadow, rbBackgroundCardType1, rbBackgroundCardType2,
                                                                      rbBackgroundCardType3, cbShowDeath, cbShowFavorite,
                                                                      cbShowRoot, cbCollapseStyle})
        connect(b, &QAbstractButton::toggled, this, &TfmTreeSetup::onChanged);
    connect(tbOpacity, &QSlider::valueChanged, this, &TfmTreeSetup::onChanged);
    connect(lblFontCard, &QPushButton::clicked, this, [this] {
        if (editTemplateFont(cardFont, this)) {
            showFontLabels();
            FitCardSize();
            onChanged();
        }
    });
    return page;
}

QWidget* TfmTreeSetup::buildCardContentPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsCardContent"));
    auto* layout = new QVBoxLayout(page);
    auto* tools = new QHBoxLayout;
    bnAddField = named(new QToolButton(page), "bnAddField");
    bnAddField->setIcon(icon("list-add"));
    bnAddField->setPopupMode(QToolButton::InstantPopup);
    bnAddField->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    pmFields = new QMenu(bnAddField);
    bnAddField->setMenu(pmFields);
    bnDelField = named(new QToolButton(page), "bnDelField");
    bnDelField->setIcon(icon("list-remove"));
    bnUpField = named(new QToolButton(page), "bnUpField");
    bnUpField->setIcon(icon("go-up"));
    bnDownField = named(new QToolButton(page), "bnDownField");
    bnDownField->setIcon(icon("go-down"));
    for (QToolButton* b : {bnAddField, bnDelField, bnUpField, bnDownField})
        tools->addWidget(b);
    tools->addStretch();
    layout->addLayout(tools);
    grdCardField = named(new QTableWidget(page), "grdCardField");
    grdCardField->setColumnCount(7);
    grdCardField->verticalHeader()->hide();
    grdCardField->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdCardField->setSelectionMode(QAbstractItemView::SingleSelection);
    grdCardField->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    layout->addWidget(grdCardField, 1);
    auto* photo = named(new QGroupBox(page), "gbPhoto");
    auto* pl = new QGridLayout(photo);
    cbPhoto = combo(photo, "cbPhoto");
    cbShowPhoto = combo(photo, "cbShowPhoto");
    bnFotoLeft = named(new QToolButton(photo), "bnFotoLeft");
    bnFotoTop = named(new QToolButton(photo), "bnFotoTop");
    bnFotoRight = named(new QToolButton(photo), "bnFotoRight");
    bnFotoBottom = named(new QToolButton(photo), "bnFotoBottom");
    const char* icons[] = {"go-previous", "go-up", "go-next", "go-down"};
    int i = 0;
    auto* place = new QHBoxLayout;
    for (QToolButton* b : {bnFotoLeft, bnFotoTop, bnFotoRight, bnFotoBottom}) {
        b->setCheckable(true);
        b->setAutoExclusive(true);
        b->setIcon(icon(icons[i++]));
        place->addWidget(b);
        connect(b, &QToolButton::toggled, this, [this](bool on) {
            if (on) {
                FitCardSize();
                onChanged();
            }
        });
    }
    place->addStretch();
    cbShowEmpty = named(new QCheckBox(photo), "cbShowEmpty");
    pl->addWidget(named(new QLabel(photo), "lblPhoto"), 0, 0);
    pl->addWidget(cbPhoto, 0, 1);
    pl->addLayout(place, 1, 1);
    pl->addWidget(named(new QLabel(photo), "lblPhotoClip"), 2, 0);
    pl->addWidget(cbShowPhoto, 2, 1);
    pl->addWidget(cbShowEmpty, 3, 0, 1, 2);
    layout->addWidget(photo);
    connect(bnDelField, &QToolButton::clicked, this, &TfmTreeSetup::bnDelFieldClick);
    connect(bnUpField, &QToolButton::clicked, this, [this] { moveField(-1); });
    connect(bnDownField, &QToolButton::clicked, this, [this] { moveField(1); });
    connect(cbPhoto, &QComboBox::currentIndexChanged, this, [this] {
        FitCardSize();
        onChanged();
    });
    connect(cbShowPhoto, &QComboBox::currentIndexChanged, this, &TfmTreeSetup::onChanged);
    connect(grdCardField, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        const int row = item->row();
        if (row < 0 || row >= static_cast<int>(dxCardFields.size()))
            return;
        CardFieldRow& f = dxCardFields[static_cast<size_t>(row)];
        if (item->column() == 1)
            f.PREF = item->text();
        else if (item->column() == 2)
            f.SUFX = item->text();
        else if (item->column() == 5 && f.FIELD_TAG >= 0) {
            f.NEW_STR = item->checkState() == Qt::Checked;
            FitCardSize();
        } else
            return;
        onChanged();
    });
    return page;
}

QWidget* TfmTreeSetup::buildBackgroundPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsBackground"));
    auto* grid = new QGridLayout(page);
    rbBackgroundType1 = named(new QRadioButton(page), "rbBackgroundType1");
    rbBackgroundType2 = named(new QRadioButton(page), "rbBackgroundType2");
    rbBackgroundType3 = named(new QRadioButton(page), "rbBackgroundType3");
    rbBackgroundType4 = named(new QRadioButton(page), "rbBackgroundType4");
    cbBackgroundColor1 = picker(page, "cbBackgroundColor1");
    cbBackgroundColor2_1 = picker(page, "cbBackgroundColor2_1");
    cbBackgroundColor2_2 = picker(page, "cbBackgroundColor2_2");
    imgBackgroundSample = named(new QLabel(page), "imgBackgroundSample");
    imgBackgroundSample->setFixedSize(240, 160);
    imgBackgroundSample->setFrameShape(QFrame::StyledPanel);
    imgBackgroundSample->setAlignment(Qt::AlignCenter);
    bnOpenImage = named(new QPushButton(page), "bnOpenImage");
    bnOpenImage->setIcon(icon("document-open"));
    bnBackSetup = named(new QPushButton(page), "bnBackSetup");
    bnBackSetup->setIcon(icon("transform-move"));
    grid->addWidget(rbBackgroundType1, 0, 0);
    grid->addWidget(rbBackgroundType2, 1, 0);
    grid->addWidget(cbBackgroundColor1, 1, 1);
    grid->addWidget(rbBackgroundType3, 2, 0);
    grid->addWidget(cbBackgroundColor2_1, 2, 1);
    grid->addWidget(cbBackgroundColor2_2, 2, 2);
    grid->addWidget(rbBackgroundType4, 3, 0);
    grid->addWidget(imgBackgroundSample, 4, 0, 1, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(bnOpenImage);
    buttons->addWidget(bnBackSetup);
    buttons->addStretch();
    grid->addLayout(buttons, 5, 0, 1, 3);
    grid->setRowStretch(6, 1);
    grid->setColumnStretch(3, 1);
    for (QRadioButton* r : {rbBackgroundType1, rbBackgroundType2, rbBackgroundType3, rbBackgroundType4})
        connect(r, &QRadioButton::toggled, this, &TfmTreeSetup::onChanged);
    for (ColorPicker* p : {cbBackgroundColor1, cbBackgroundColor2_1, cbBackgroundColor2_2})
        connect(p, &ColorPicker::colorChanged, this, &TfmTreeSetup::onChanged);
    connect(bnOpenImage, &QPushButton::clicked, this, &TfmTreeSetup::bnOpenImageClick);
    connect(bnBackSetup, &QPushButton::clicked, this, &TfmTreeSetup::bnBackSetupClick);
    return page;
}

QWidget* TfmTreeSetup::buildLinesPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsLines"));
    auto* grid = new QGridLayout(page);
    auto* colors = named(new QGroupBox(page), "gbLineColors");
    auto* cl = new QVBoxLayout(colors);
    cbLineStyle1 = named(new QRadioButton(colors), "cbLineStyle1");
    cbLineStyle2 = named(new QRadioButton(colors), "cbLineStyle2");
    cbLineStyle3 = named(new QRadioButton(colors), "cbLineStyle3");
    cl->addWidget(cbLineStyle1);
    cl->addWidget(cbLineStyle2);
    cl->addWidget(cbLineStyle3);
    grid->addWidget(colors, 0, 0, 1, 4);
    edVShiftLine = spin(page, "edVShiftLine", 1, 500);
    cbLineStyle = combo(page, "cbLineStyle");
    edRadius = spin(page, "edRadius", 1, 500);
    int row = 1;
    auto line = [&](const char* caption, QComboBox* type, QSpinBox* thick, ColorPicker* color) {
        grid->addWidget(named(new QLabel(page), caption), row, 0);
        grid->addWidget(type, row, 1);
        grid->addWidget(thick, row, 2);
        if (color)
            grid->addWidget(color, row, 3);
        ++row;
    };
    line("lblVShift", cbLineStyle, edRadius, nullptr);
    grid->addWidget(named(new QLabel(page), "lblVShiftLine"), row, 0);
    grid->addWidget(edVShiftLine, row++, 1);
    cbLineType = combo(page, "cbLineType");
    edLineThick = spin(page, "edLineThick", 1, 50);
    cbLineColor = picker(page, "cbLineColor");
    line("lblLineChild", cbLineType, edLineThick, cbLineColor);
    cbMarkChild = combo(page, "cbMarkChild");
    edSizeChild = spin(page, "edSizeChild", 1, 50);
    line("lblMarkChild", cbMarkChild, edSizeChild, nullptr);
    cbLineTypeAdop = combo(page, "cbLineTypeAdop");
    edLineThickAdop = spin(page, "edLineThickAdop", 1, 50);
    cbLineColorAdop = picker(page, "cbLineColorAdop");
    line("lblLineAdop", cbLineTypeAdop, edLineThickAdop, cbLineColorAdop);
    cbLineType1 = combo(page, "cbLineType1");
    edLineThick1 = spin(page, "edLineThick1", 1, 50);
    cbLineColor1 = picker(page, "cbLineColor1");
    line("lblLineSpouse", cbLineType1, edLineThick1, cbLineColor1);
    cbLineType3 = combo(page, "cbLineType3");
    edLineThick3 = spin(page, "edLineThick3", 1, 50);
    cbLineColor3 = picker(page, "cbLineColor3");
    line("lblLineCivil", cbLineType3, edLineThick3, cbLineColor3);
    cbLineType2 = combo(page, "cbLineType2");
    edLineThick2 = spin(page, "edLineThick2", 1, 50);
    cbLineColor2 = picker(page, "cbLineColor2");
    line("lblLineDivorced", cbLineType2, edLineThick2, cbLineColor2);
    cbMarkRazvod = combo(page, "cbMarkRazvod");
    edSizeRazvod = spin(page, "edSizeRazvod", 1, 50);
    cbColorRazvod = picker(page, "cbColorRazvod");
    line("lblMarkRazvod", cbMarkRazvod, edSizeRazvod, cbColorRazvod);
    grid->setRowStretch(row, 1);
    for (QRadioButton* r : {cbLineStyle1, cbLineStyle2, cbLineStyle3})
        connect(r, &QRadioButton::toggled, this, &TfmTreeSetup::onChanged);
    for (QComboBox* c : {cbLineStyle, cbLineType, cbMarkChild, cbLineType1})
        connect(c, &QComboBox::currentIndexChanged, this, &TfmTreeSetup::onChanged);
    for (QSpinBox* s : {edRadius, edLineThick, edSizeChild, edLineThick1})
        connect(s, &QSpinBox::valueChanged, this, &TfmTreeSetup::onChanged);
    for (ColorPicker* p : {cbLineColor, cbLineColor1})
        connect(p, &ColorPicker::colorChanged, this, &TfmTreeSetup::onChanged);
    return page;
}

QWidget* TfmTreeSetup::buildSectorPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsSector"));
    auto* grid = new QGridLayout(page);
    cbTypeT4 = combo(page, "cbTypeT4");
    edRadius1 = spin(page, "edRadius1", 10, 1000);
    edRadius2 = spin(page, "edRadius2", 10, 1000);
    edDelta = spin(page, "edDelta", 0, 1000);
    edDeltaR = spin(page, "edDeltaR", 0, 100);
    cbColorT4 = combo(page, "cbColorT4");
    cbColor1_T4 = picker(page, "cbColor1_T4");
    cbColor2_T4 = picker(page, "cbColor2_T4");
    cbColor3_T4 = picker(page, "cbColor3_T4");
    cbColor4_T4 = picker(page, "cbColor4_T4");
    cbFrameTypeT4 = combo(page, "cbFrameTypeT4");
    edFrameThickT4 = spin(page, "edFrameThickT4", 1, 100);
    cbFrameColorT4 = picker(page, "cbFrameColorT4");
    cbLineTypeT4 = combo(page, "cbLineTypeT4");
    edLineThickT4 = spin(page, "edLineThickT4", 1, 100);
    cbLineColorT4 = picker(page, "cbLineColorT4");
    lblFontCardSection = named(new QPushButton(page), "lblFontCardSection");
    int row = 0;
    auto add = [&](const char* caption, QWidget* a, QWidget* b = nullptr, QWidget* c = nullptr) {
        grid->addWidget(named(new QLabel(page), caption), row, 0);
        grid->addWidget(a, row, 1);
        if (b)
            grid->addWidget(b, row, 2);
        if (c)
            grid->addWidget(c, row, 3);
        ++row;
    };
    add("lblTypeT4", cbTypeT4);
    add("lblRadius1", edRadius1);
    add("lblRadius2", edRadius2);
    add("lblDelta", edDelta);
    add("lblDeltaR", edDeltaR);
    add("lblColorT4", cbColorT4);
    auto* colours = new QHBoxLayout;
    for (ColorPicker* p : {cbColor1_T4, cbColor2_T4, cbColor3_T4, cbColor4_T4})
        colours->addWidget(p);
    colours->addStretch();
    grid->addLayout(colours, row++, 1, 1, 3);
    add("lblFrameT4", cbFrameTypeT4, edFrameThickT4, cbFrameColorT4);
    add("lblLineT4", cbLineTypeT4, edLineThickT4, cbLineColorT4);
    grid->addWidget(lblFontCardSection, row++, 0, 1, 4);
    grid->setRowStretch(row, 1);
    connect(cbColorT4, &QComboBox::activated, this, [this](int index) { fanColorKindChanged(index); });
    connect(cbTypeT4, &QComboBox::currentIndexChanged, this, [this] {
        const bool cellular = code(cbTypeT4) == 2;
        edDeltaR->setEnabled(cellular);
        for (QWidget* w : std::initializer_list<QWidget*>{cbLineTypeT4, edLineThickT4, cbLineColorT4})
            w->setEnabled(cellular);
        onChanged();
    });
    for (QComboBox* c : {cbFrameTypeT4, cbLineTypeT4})
        connect(c, &QComboBox::currentIndexChanged, this, &TfmTreeSetup::onChanged);
    for (QSpinBox* s : {edRadius1, edRadius2, edDelta, edDeltaR, edFrameThickT4, edLineThickT4})
        connect(s, &QSpinBox::valueChanged, this, &TfmTreeSetup::onChanged);
    for (ColorPicker* p : {cbColor1_T4, cbColor2_T4, cbColor3_T4, cbColor4_T4, cbFrameColorT4, cbLineColorT4})
        connect(p, &ColorPicker::colorChanged, this, &TfmTreeSetup::onChanged);
    connect(lblFontCardSection, &QPushButton::clicked, this, [this] {
        if (editTemplateFont(cardFont, this)) {
            showFontLabels();
            onChanged();
        }
    });
    return page;
}

void TfmTreeSetup::LocalizeCaptions()
{
    setWindowTitle(S(LocRes::sSettingsTree));
    pages->setTabText(0, S(LocRes::sGeneral));
    pages->setTabText(1, S(LocRes::sCardView) + QStringLiteral(" - ") + S(LocRes::sView));
    pages->setTabText(2, S(LocRes::sCardView) + QStringLiteral(" - ") + S(LocRes::sContent));
    pages->setTabText(3, S(LocRes::sBackground));
    pages->setTabText(4, S(LocRes::sLines));
    pages->setTabText(5, S(LocRes::sSector));
    findChild<QGroupBox*>(QStringLiteral("gbExample"))->setTitle(S(LocRes::sExample));
    auto label = [this](QWidget* field, const QString& text) {
        if (auto* form = qobject_cast<QFormLayout*>(field->parentWidget()->layout()))
            if (auto* l = qobject_cast<QLabel*>(form->labelForField(field)))
                l->setText(text);
    };
    label(edTemplName, S(LocRes::sTemplName));
    label(cbCategory, S(LocRes::sCategory));
    label(lblFontTitle, S(LocRes::sFont));
    label(edFooter, S(LocRes::sFooter));
    label(cbChildSort, S(LocRes::sChildSort));
    label(cbMWLine, S(LocRes::sLayout));
    label(edCardWidth, S(LocRes::sWidth));
    label(edCardHeight, S(LocRes::sHeight));
    label(edCardDelta, S(LocRes::sBetweenSpouses));
    label(edLevelOffset, S(LocRes::sBetweenGenerations));
    cbShowTitle->setText(S(LocRes::sTitleCaption));
    bnParentsUp->setText(S(LocRes::sParentsUp));
    bnParentsDown->setText(S(LocRes::sParentsDown));
    cbShowAdopChilds->setText(S(LocRes::sShowAdopChild));
    cbShowAdopParents->setText(S(LocRes::sShowAdopParents));
    cbShowFormerSpouse->setText(S(LocRes::sShowFormerSpouse));
    cbShowNoOfficialSpouse->setText(S(LocRes::sShowNoOfficialSpouse));
    const QStringList where{S(LocRes::sShowForAllNodes), S(LocRes::sShowForRootNode), S(LocRes::sShowExceptRootNode)};
    fillCodes(cbShowFormerSpouseType, where);
    fillCodes(cbShowNoOfficialSpouseType, where);
    cbStatCommon->setText(S(LocRes::sGeneralStat));
    cbStatLevel->setText(S(LocRes::sShowStatLevel));
    fillCodes(cbChildSort, {S(LocRes::sChildOrderEntryAsc), S(LocRes::sChildOrderEntryDesc),
                            S(LocRes::sChildOrderBirthAsc), S(LocRes::sChildOrderBirthDesc), S(LocRes::sChildOrderNone)});
    fillCodes(cbMWLine, {S(LocRes::sMWLine1), S(LocRes::sMWLine2), S(LocRes::sMWLine3)});
    cbShowSpouse->setText(S(LocRes::sShowSpouse));
    rbT5_1->setText(S(LocRes::sShowSpouse1));
    rbT5_2->setText(S(LocRes::sShowSpouse2));
    grdPartnerT5->setHorizontalHeaderLabels({S(LocRes::sSpouseFullName)});
    bnPartnerT5Up->setToolTip(S(LocRes::sUp));
    bnPartnerT5Down->setToolTip(S(LocRes::sDown));

    findChild<QGroupBox*>(QStringLiteral("gbFrame"))->setTitle(S(LocRes::sFrame));
    rbFrameType1->setText(S(LocRes::sSimpleFrame));
    rbFrameType2->setText(S(LocRes::sGraphicFrame));
    fillCodes(cbFrameType, dashTexts());
    fillCodes(cbFrameForm, {S(LocRes::sPhotoRect), S(LocRes::sPhotoRectRound)});
    cbShowShadow->setText(S(LocRes::sShadow));
    findChild<QGroupBox*>(QStringLiteral("gbCardFill"))->setTitle(S(LocRes::sBackground));
    rbBackgroundCardType1->setText(S(LocRes::sWithoutColor));
    rbBackgroundCardType2->setText(S(LocRes::sOneColor));
    rbBackgroundCardType3->setText(S(LocRes::sSelectColorGender));
    findChild<QLabel*>(QStringLiteral("lblOpacity"))->setText(S(LocRes::sTransparency));
    findChild<QGroupBox*>(QStringLiteral("gbCardSize"))->setTitle(S(LocRes::sCardSize));
    findChild<QGroupBox*>(QStringLiteral("gbMarks"))->setTitle(S(LocRes::sMarker));
    cbShowDeath->setText(S(LocRes::sMarkDead));
    cbShowFavorite->setText(S(LocRes::sMarkFav));
    cbShowRoot->setText(S(LocRes::sColorRootNode));
    cbCollapseStyle->setText(S(LocRes::sCollapseStyle));

    bnAddField->setText(S(LocRes::sAdd));
    bnDelField->setToolTip(S(LocRes::sDel));
    bnUpField->setToolTip(S(LocRes::sUp));
    bnDownField->setToolTip(S(LocRes::sDown));
    grdCardField->setHorizontalHeaderLabels({S(LocRes::sFieldName), S(LocRes::sPrefix), S(LocRes::sSuffix), S(LocRes::sSex),
                                             S(LocRes::sLiveDead), S(LocRes::sNewLine), S(LocRes::sFont)});
    findChild<QGroupBox*>(QStringLiteral("gbPhoto"))->setTitle(S(LocRes::sPhoto));
    findChild<QLabel*>(QStringLiteral("lblPhoto"))->setText(S(LocRes::sShowPhoto));
    findChild<QLabel*>(QStringLiteral("lblPhotoClip"))->setText(S(LocRes::sFrame));
    fillCodes(cbPhoto, {S(LocRes::sShow), S(LocRes::sShowPhoto1), S(LocRes::sShowPhoto2)});
    fillCodes(cbShowPhoto, {S(LocRes::sPhotoRect), S(LocRes::sPhotoEllipse), S(LocRes::sPhotoRectRound),
                            S(LocRes::sPhotoCircle)});
    bnFotoLeft->setToolTip(S(LocRes::sFotoLeft));
    bnFotoTop->setToolTip(S(LocRes::sFotoTop));
    bnFotoRight->setToolTip(S(LocRes::sFotoRight));
    bnFotoBottom->setToolTip(S(LocRes::sFotoBottom));
    cbShowEmpty->setText(S(LocRes::sShowEmptyValue));

    rbBackgroundType1->setText(S(LocRes::sWithoutBackground));
    rbBackgroundType2->setText(S(LocRes::sOneColorBack));
    rbBackgroundType3->setText(S(LocRes::sTwoColorBack));
    rbBackgroundType4->setText(S(LocRes::sBackgroundImage));
    bnOpenImage->setText(S(LocRes::sOpen));
    bnBackSetup->setText(S(LocRes::sBackMode));

    findChild<QGroupBox*>(QStringLiteral("gbLineColors"))->setTitle(S(LocRes::sLineColor));
    cbLineStyle1->setText(S(LocRes::sLineStyle1));
    cbLineStyle2->setText(S(LocRes::sLineStyle2));
    cbLineStyle3->setText(S(LocRes::sLineStyle3));
    fillCodes(cbLineStyle, {S(LocRes::sStraightLine), S(LocRes::sPolyline), S(LocRes::sPolylineCorner)});
    for (QComboBox* c : {cbLineType, cbLineTypeAdop, cbLineType1, cbLineType2, cbLineType3, cbFrameTypeT4, cbLineTypeT4})
        fillCodes(c, dashTexts());
    fillCodes(cbMarkChild, {S(LocRes::sHide), S(LocRes::sCircle), S(LocRes::sSquare)});
    fillCodes(cbMarkRazvod, {S(LocRes::sHide), S(LocRes::sCross), S(LocRes::sCircle), S(LocRes::sSquare)});
    const std::pair<const char*, LocRes> lineCaptions[] = {
        {"lblVShift", LocRes::sLines},
        {"lblVShiftLine", LocRes::sVShift},
        {"lblLineChild", LocRes::sLinesBetweenParChild},
        {"lblMarkChild", LocRes::sMarker},
        {"lblLineAdop", LocRes::sLinesBetweenParChildAdop},
        {"lblLineSpouse", LocRes::sLinesBetweenSpouses},
        {"lblLineCivil", LocRes::sLinesBetweenFamily},
        {"lblLineDivorced", LocRes::sLinesBetweenDspouses},
        {"lblMarkRazvod", LocRes::sMarker},
        {"lblTypeT4", LocRes::sType},
        {"lblRadius1", LocRes::sRadius},
        {"lblRadius2", LocRes::sWidth},
        {"lblDelta", LocRes::sOffset},
        {"lblDeltaR", LocRes::sCircleDelta},
        {"lblColorT4", LocRes::sColor},
        {"lblFrameT4", LocRes::sFrame},
        {"lblLineT4", LocRes::sLines},
    };
    for (const auto& [name, key] : lineCaptions)
        if (auto* l = findChild<QLabel*>(QString::fromLatin1(name)))
            l->setText(S(key));
    fillCodes(cbTypeT4, {S(LocRes::sFanFullCircle), S(LocRes::sFanSectoral), S(LocRes::sFanCellular)});
    fillCodes(cbColorT4, {S(LocRes::sFanColorTransparent), S(LocRes::sFanColorMono), S(LocRes::sFanColorTwo),
                          S(LocRes::sFanColorMulti)});
    bnCancel->setText(S(LocRes::sCancel));
    rebuildFieldMenu();
}

void TfmTreeSetup::load(int templId, int sourceTemplId, const TBackData& background)
{
    ui::WaitScope wait;
    back = background;
    db::Connection* m = masterDb();
    if (!m)
        throw Error(QStringLiteral("The master database is not open."));
    cbCategory->clear();
    for (const auto& [id, name] : templateCategories())
        cbCategory->addItem(name, id);
    const bool fan = kind_ == 4;
    const int id = mode_ == 1 ? templId : sourceTemplId;
    source_ = fan ? TemplateRow::loadFan(*m, id) : TemplateRow::load(*m, id);
    // The frame list of the graphic frames.
    {
        QSignalBlocker block(cbFrameTypeGraph);
        cbFrameTypeGraph->clear();
        // Frame names are stored in Russian and in English; Ukrainian reads the Russian one, as the
        // category names do.
        const QString lang = GetLangCode();
        const bool russian = lang == QLatin1String("RU") || lang == QLatin1String("UA");
        db::Statement st(*m, russian ? QStringLiteral("SELECT FRAME_ID, FRAME_NAME, FRAME_IMAGE FROM FRAME ORDER BY FRAME_ID")
                                     : QStringLiteral("SELECT FRAME_ID, FRAME_NAME_EN, FRAME_IMAGE FROM FRAME ORDER BY FRAME_ID"));
        while (st.step()) {
            const QImage img = ui::decodeDataImage(st.blob(2));
            cbFrameTypeGraph->addItem(img.isNull() ? QIcon() : QIcon(QPixmap::fromImage(img)), st.text(1),
                                      static_cast<int>(st.int64(0)));
        }
    }
    // Card fields.
    dxCardFields.clear();
    tagsBefore_.clear();
    for (const TField& f : loadCardFields(*m)) {
        CardFieldRow r;
        r.FIELD_TAG = f.TagId < 0 ? -1 : f.TagId;
        r.FIELD_NAME = fieldCaption(r.FIELD_TAG);
        r.PREF = f.Pref;
        r.SUFX = f.Sufx;
        r.SHOW_FOR_SEX = f.ShowSex;
        r.SHOW_FOR_LIFE = f.ShowLife;
        r.NEW_STR = f.TagId >= 0 && f.NewStr;
        r.FONT_STYLE = f.FontStyle;
        r.FONT_CROSS = f.FontCross;
        r.FONT_UNDERLINE = f.FontUnderline;
        r.FONT_COLOR = f.FontColor;
        dxCardFields.push_back(r);
        tagsBefore_.push_back(r.FIELD_TAG);
    }
    if (mode_ == 1) {
        templId_ = templId;
        isMain_ = source_.IS_MAIN;
        edTemplName->setText(source_.name(GetLangCode()));
        setIndex(cbCategory, source_.CAT_ID);
        edTemplName->setEnabled(!isMain_);
        cbCategory->setEnabled(!isMain_);
        bnOk->setText(isMain_ ? S(LocRes::sSaveAs) : S(LocRes::sSave));
    } else {
        templId_ = -1;
        isMain_ = false;
        edTemplName->setText(S(LocRes::sCopy) + QStringLiteral(" ") + source_.name(GetLangCode()));
        setIndex(cbCategory, kUserCategory);
        bnOk->setText(S(LocRes::sSave));
    }
    pages->setCurrentIndex(0);
    applyKindVisibility();
    loadTabOptions();
    if (kind_ == 5 && host_.tab && host_.tab->HasSeveralPartners)
        fillPartners();
    {
        const QSignalBlocker block(edTitle);
        edTitle->setPlainText(source_.TITLE);
        const QSignalBlocker block2(edFooter);
        edFooter->setPlainText(source_.FOOTER);
    }
    if (fan) {
        fanSample_ = FillFanSample();
        loadFanControls(source_);
    } else {
        loadCardControls(source_);
    }
    refillFieldGrid();
    loaded_ = true;
    updateEnabling();
    redrawNow();
}

namespace {

// Hides a control with its form row, so that no empty row stays behind.
void showRow(QWidget* w, bool on)
{
    if (auto* form = qobject_cast<QFormLayout*>(w->parentWidget()->layout())) {
        int row = -1;
        QFormLayout::ItemRole role;
        form->getWidgetPosition(w, &row, &role);
        if (row >= 0) {
            form->setRowVisible(row, on);
            return;
        }
    }
    w->setVisible(on);
}

} // namespace

void TfmTreeSetup::applyKindVisibility()
{
    const bool fan = kind_ == 4;
    const bool butterfly = kind_ == 5;
    pages->setTabVisible(1, !fan);
    pages->setTabVisible(2, !fan);
    pages->setTabVisible(4, !fan);
    pages->setTabVisible(5, fan);
    for (QWidget* w : std::initializer_list<QWidget*>{cbChildSort, cbShowAdopChilds, cbStatCommon, cbStatLevel, cbShowEmpty,
                                                      rbBackgroundType3, cbBackgroundColor2_1, cbBackgroundColor2_2})
        showRow(w, !fan);
    for (QWidget* w : std::initializer_list<QWidget*>{cbShowAdopParents, cbShowFormerSpouse, cbShowNoOfficialSpouse})
        showRow(w, !fan && !butterfly);
    showRow(bnParentsUp->parentWidget(), !fan && !butterfly);
    cbStatCommon->setEnabled(!butterfly);
    cbStatLevel->setEnabled(!butterfly);
    showRow(pnPartnersT5, butterfly && host_.tab && host_.tab->HasSeveralPartners);
}

void TfmTreeSetup::fillPartners()
{
    dxPartnersT5.clear();
    const TTabData* t = host_.tab;
    if (!t || !dmMain || !dmMain->ADOConnection.isOpen())
        return;
    db::Connection& c = dmMain->ADOConnection;
    QString sex;
    {
        db::Statement st(c, QStringLiteral("SELECT SEX FROM PERS WHERE PERS_ID = ?"));
        st.bind(1, t->PersID);
        if (st.step())
            sex = st.text(0);
    }
    // A root of neither sex has no partner list.
    if (sex == QLatin1String("M") || sex == QLatin1String("F")) {
        const bool man = sex == QLatin1String("M");
        db::Statement st(c, man ? QStringLiteral("SELECT P.PERS_ID, P.DISPLAY_NAME FROM FAM AS F INNER JOIN PERS AS P "
                                                 "ON F.PERS2_ID = P.PERS_ID WHERE F.PERS1_ID = ? ORDER BY F.PERS2_ID DESC")
                                : QStringLiteral("SELECT P.PERS_ID, P.DISPLAY_NAME FROM FAM AS F INNER JOIN PERS AS P "
                                                 "ON F.PERS1_ID = P.PERS_ID WHERE F.PERS2_ID = ? ORDER BY F.PERS1_ID DESC"));
        st.bind(1, t->PersID);
        while (st.step())
            dxPartnersT5.push_back({static_cast<int>(st.int64(0)), st.text(1), 0});
    }
    // All partners: the order the chart was drawn in; partners it did not
    // list follow in the query's order.
    const QStringList order = t->PartnerOrder.split(QLatin1Char(','), Qt::SkipEmptyParts);
    int next = 1;
    for (PartnerRow& p : dxPartnersT5) {
        const qsizetype at = t->PartnerMode == 2 ? order.indexOf(QString::number(p.PERS_ID)) : -1;
        p.SORT_NO = at >= 0 ? static_cast<int>(at) + 1 : static_cast<int>(order.size()) + next;
        ++next;
    }
    std::stable_sort(dxPartnersT5.begin(), dxPartnersT5.end(),
                     [](const PartnerRow& a, const PartnerRow& b) { return a.SORT_NO < b.SORT_NO; });
    for (std::size_t i = 0; i < dxPartnersT5.size(); ++i)
        dxPartnersT5[i].SORT_NO = static_cast<int>(i) + 1;
    {
        const QSignalBlocker block(cbSelPartner);
        cbSelPartner->clear();
        for (const PartnerRow& p : dxPartnersT5)
            cbSelPartner->addItem(p.PERS_NAME, p.PERS_ID);
        cbSelPartner->setCurrentIndex(cbSelPartner->count() - 1);
        if (t->PartnerMode == 1)
            if (const int i = cbSelPartner->findData(t->PartnerID); i >= 0)
                cbSelPartner->setCurrentIndex(i);
    }
    refillPartnerGrid(0);
    if (t->PartnerMode == 1)
        rbT5_1->setChecked(true);
    else if (t->PartnerMode == 2)
        rbT5_2->setChecked(true);
    updatePartnerEnabling();
    partnersChanged_ = false;
}

void TfmTreeSetup::refillPartnerGrid(int current)
{
    grdPartnerT5->setRowCount(static_cast<int>(dxPartnersT5.size()));
    for (int i = 0; i < grdPartnerT5->rowCount(); ++i) {
        auto* item = new QTableWidgetItem(dxPartnersT5[static_cast<std::size_t>(i)].PERS_NAME);
        grdPartnerT5->setItem(i, 0, item);
    }
    if (current >= 0 && current < grdPartnerT5->rowCount())
        grdPartnerT5->setCurrentCell(current, 0);
}

void TfmTreeSetup::updatePartnerEnabling()
{
    const bool one = rbT5_1->isChecked(), all = rbT5_2->isChecked();
    cbSelPartner->setEnabled(one);
    for (QWidget* w : std::initializer_list<QWidget*>{grdPartnerT5, bnPartnerT5Up, bnPartnerT5Down})
        w->setEnabled(all);
}

void TfmTreeSetup::movePartner(int delta)
{
    const int row = grdPartnerT5->currentRow();
    const int other = row + delta;
    if (row < 0 || other < 0 || other >= static_cast<int>(dxPartnersT5.size()))
        return;
    std::swap(dxPartnersT5[static_cast<std::size_t>(row)], dxPartnersT5[static_cast<std::size_t>(other)]);
    for (std::size_t i = 0; i < dxPartnersT5.size(); ++i)
        dxPartnersT5[i].SORT_NO = static_cast<int>(i) + 1;
    refillPartnerGrid(other);
    partnersChanged_ = true;
}

void TfmTreeSetup::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (placed_)
        return;
    placed_ = true;
    // The stored place and size; a first opening fits the screen.
    if (!Registry::restorePlacement(this, QString::fromLatin1(kPlacementKey))) {
        if (const QScreen* screen = this->screen()) {
            const QRect area = screen->availableGeometry();
            if (area.height() <= 768)
                resize(width(), std::min(768, area.height()));
            resize(std::min(width(), area.width()), std::min(height(), area.height()));
        }
    }
}

void TfmTreeSetup::loadTabOptions()
{
    const TTabData* t = host_.tab;
    if (!t)
        return;
    const QSignalBlocker b1(bnParentsUp), b2(bnParentsDown);
    cbShowAdopChilds->setChecked(t->ShowAdopChilds);
    cbShowAdopParents->setChecked(t->ShowAdopParents);
    cbShowFormerSpouse->setChecked(t->ShowFormerSpouse);
    setIndex(cbShowFormerSpouseType, t->ShowFormerSpouseTypeId);
    cbShowNoOfficialSpouse->setChecked(t->ShowNoOfficialSpouse);
    setIndex(cbShowNoOfficialSpouseType, t->ShowNoOfficialSpouseTypeId);
    cbStatCommon->setChecked(t->ShowStatC);
    cbStatLevel->setChecked(t->ShowStatL);
    cbShowEmpty->setChecked(t->ShowEmpty);
    setIndex(cbChildSort, t->ChildOrder);
    cbCollapseStyle->setChecked(t->CollapseStyle);
    setIndex(cbMWLine, t->MWLine);
    cbShowSpouse->setChecked(t->ShowSpouse);
    if (t->OrderType == 2)
        bnParentsDown->setChecked(true);
    else
        bnParentsUp->setChecked(true);
}

void TfmTreeSetup::loadCardControls(const TemplateRow& t)
{
    titleFont = {t.TITLE_FONT_NAME, t.TITLE_FONT_SIZE, t.TITLE_FONT_STYLE, t.TitleColor};
    cardFont = {t.CARD_FONT_NAME, t.CARD_FONT_SIZE, t.CARD_FONT_STYLE, t.CardColor};
    showFontLabels();
    cbShowTitle->setChecked(t.SHOW_TITLE);
    if (host_.lineStyle) {
        const int ls = *host_.lineStyle;
        (ls == 0 ? cbLineStyle1 : ls == 1 ? cbLineStyle2 : cbLineStyle3)->setChecked(true);
    } else
        cbLineStyle1->setChecked(true);
    edVShiftLine->setValue(host_.vShift ? *host_.vShift : 6);
    edRadius->setValue(host_.radius ? *host_.radius : 10);
    (t.CARD_FRAME_TYPE == 1 || (t.CARD_FRM2_STYLE > 0 && !t.HasFrame) ? rbFrameType2 : rbFrameType1)->setChecked(true);
    if (t.CARD_FRAME_TYPE != 1)
        rbFrameType1->setChecked(true);
    setIndex(cbFrameType, t.CARD_FRM1_STYLE);
    edFrameThick->setValue(t.CARD_FRM1_THICK);
    cbFrameColor->setColor(t.CARD_FRM1_COLOR);
    setIndex(cbFrameForm, t.CARD_FRM1_FORM);
    edFrameRadius->setValue(t.CARD_FRM1_RADIUS);
    edFrameRadius->setVisible(t.CARD_FRM1_FORM == 1);
    if (t.CARD_FRM2_STYLE > 0)
        cbFrameTypeGraph->setCurrentIndex(cbFrameTypeGraph->findData(t.CARD_FRM2_STYLE));
    cbShowShadow->setChecked(t.SHADOW_SHOW == 0);
    edShadowOffset->setValue(t.SHADOW_OFFSET);
    (t.CARD_BGR_TYPE == 1 ? rbBackgroundCardType2 : t.CARD_BGR_TYPE == 2 ? rbBackgroundCardType3 : rbBackgroundCardType1)
        ->setChecked(true);
    cbCardColor->setColor(t.CARD_BGR_TYPE2_COLOR);
    cbCardColorMen->setColor(t.CARD_BGR_TYPE3_COLM);
    cbCardColorMiss->setColor(t.CARD_BGR_TYPE3_COLF);
    tbOpacity->setValue(t.CARD_OPACITY);
    edCardWidth->setValue(t.CARD_WIDTH);
    edCardHeight->setValue(t.CARD_HEIGHT);
    edCardDelta->setValue(t.CARD_OFFSET);
    edLevelOffset->setValue(t.LEVEL_OFFSET);
    cbShowDeath->setChecked(t.MARK_DEATH);
    cbShowFavorite->setChecked(t.MARK_FAV);
    cbShowRoot->setChecked(t.SHOW_ROOT == 1);
    cbRootColor->setColor(t.ROOT_COLOR);
    setIndex(cbPhoto, t.SHOW_FOTO);
    (t.LAYOUT_FOTO == 1 ? bnFotoTop : t.LAYOUT_FOTO == 2 ? bnFotoRight : t.LAYOUT_FOTO == 3 ? bnFotoBottom : bnFotoLeft)
        ->setChecked(true);
    setIndex(cbShowPhoto, t.FOTO_CLIP);
    setIndex(cbLineStyle, t.LINE1_STYLE);
    setIndex(cbLineType, t.LINE1_TYPE);
    edLineThick->setValue(t.LINE1_THICK);
    cbLineColor->setColor(t.LINE1_COLOR);
    setIndex(cbMarkChild, t.CHILD_MARK);
    edSizeChild->setValue(t.CHILD_SIZE);
    setIndex(cbLineTypeAdop, t.LINE1_TYPE_A);
    edLineThickAdop->setValue(t.LINE1_THICK_A);
    cbLineColorAdop->setColor(t.LINE1_COLOR_A);
    setIndex(cbLineType1, t.LINE2_TYPE);
    edLineThick1->setValue(t.LINE2_THICK);
    cbLineColor1->setColor(t.LINE2_COLOR);
    setIndex(cbLineType2, t.LINE3_TYPE);
    edLineThick2->setValue(t.LINE3_THICK);
    cbLineColor2->setColor(t.LINE3_COLOR);
    setIndex(cbLineType3, t.LINE4_TYPE);
    edLineThick3->setValue(t.LINE4_THICK);
    cbLineColor3->setColor(t.LINE4_COLOR);
    setIndex(cbMarkRazvod, t.RAZ_MARK);
    edSizeRazvod->setValue(t.RAZ_SIZE);
    cbColorRazvod->setColor(t.RAZ_COLOR);
    (t.BGR_TYPE == 1   ? rbBackgroundType2
     : t.BGR_TYPE == 2 ? rbBackgroundType3
     : t.BGR_TYPE == 3 ? rbBackgroundType4
                       : rbBackgroundType1)
        ->setChecked(true);
    cbBackgroundColor1->setColor(t.BGR_TYPE1_COLOR);
    cbBackgroundColor2_1->setColor(t.BGR_TYPE2_COLOR1);
    cbBackgroundColor2_2->setColor(t.BGR_TYPE2_COLOR2);
    if (t.BGR_TYPE == 3) {
        // The template's picture, copied into the preview folder; a missing or
        // unreadable one leaves the sample empty.
        const QString file = backgroundFile(QDir(dataDir()).filePath(QStringLiteral("BGR")), t.BGR_IMAGE_FILE);
        if (!file.isEmpty() && pictureSize(file).isValid()) {
            const QString copy = QDir(previewFolder_).filePath(QFileInfo(file).fileName());
            QFile::remove(copy);
            if (QFile::copy(file, copy)) {
                back.ImageFile = copy;
                back.ImageStyle = t.BGR_IMAGE_STYLE;
                const QSize size = pictureSize(copy);
                back.ImageW = size.width();
                back.ImageH = size.height();
                back.Enabled = true;
                imgBackgroundSample->setPixmap(
                    QPixmap(copy).scaled(imgBackgroundSample->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
            }
        }
    }
}

void TfmTreeSetup::loadFanControls(const TemplateRow& t)
{
    titleFont = {t.TITLE_FONT_NAME, t.TITLE_FONT_SIZE, t.TITLE_FONT_STYLE, t.TitleColor};
    cardFont = {t.CARD_FONT_NAME, t.CARD_FONT_SIZE, t.CARD_FONT_STYLE, t.CardColor};
    showFontLabels();
    cbShowTitle->setChecked(t.SHOW_TITLE);
    setIndex(cbTypeT4, t.CIRCLE_TYPE);
    edRadius1->setValue(t.WIDTH_1);
    edRadius2->setValue(t.WIDTH_2);
    edDelta->setValue(t.DELTA);
    edDeltaR->setValue(t.DELTA_R);
    setIndex(cbColorT4, t.CIRCLE_COLOR);
    cbColor1_T4->setColor(t.COLOR_1);
    cbColor2_T4->setColor(t.COLOR_2);
    cbColor3_T4->setColor(t.COLOR_3);
    cbColor4_T4->setColor(t.COLOR_4);
    const int k = code(cbColorT4);
    cbColor1_T4->setEnabled(k >= 1);
    cbColor2_T4->setEnabled(k >= 2);
    cbColor3_T4->setEnabled(k >= 3);
    cbColor4_T4->setEnabled(k >= 3);
    setIndex(cbFrameTypeT4, t.FRAME_STYLE);
    edFrameThickT4->setValue(t.FRAME_THICK);
    cbFrameColorT4->setColor(t.FrameColor);
    setIndex(cbLineTypeT4, t.LINE_TYPE);
    edLineThickT4->setValue(t.LINE_THICK);
    cbLineColorT4->setColor(t.LineColor);
    (t.BGR_TYPE == 1 ? rbBackgroundType2 : t.BGR_TYPE == 3 ? rbBackgroundType4 : rbBackgroundType1)->setChecked(true);
    cbBackgroundColor1->setColor(t.BGR_TYPE1_COLOR);
}

void TfmTreeSetup::fanColorKindChanged(int kind)
{
    static const int presets[4][4] = {{0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF},
                                      {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF},
                                      {0xB8824D, 0x4463D8, 0xFFFFFF, 0xFFFFFF},
                                      {0xB8824D, 0x97A776, 0x72C4EE, 0x4463D8}};
    if (kind < 0 || kind > 3)
        return;
    ColorPicker* pickers[] = {cbColor1_T4, cbColor2_T4, cbColor3_T4, cbColor4_T4};
    for (int i = 0; i < 4; ++i) {
        pickers[i]->setColor(presets[kind][i]);
        pickers[i]->setEnabled(kind == 3 || (kind == 2 && i < 2) || (kind == 1 && i == 0));
    }
    onChanged();
}

void TfmTreeSetup::showFontLabels()
{
    for (QPushButton* l : {lblFontTitle, lblFontCard, lblFontCardSection}) {
        const TemplateFont& f = l == lblFontTitle ? titleFont : cardFont;
        l->setText(f.text());
        l->setStyleSheet(QStringLiteral("color: %1; text-align: left; padding: 3px 6px;").arg(storedToColor(f.color).name()));
    }
}

void TfmTreeSetup::rebuildFieldMenu()
{
    pmFields->clear();
    QAction* empty = pmFields->addAction(S(LocRes::sEmptyRow));
    empty->setObjectName(QStringLiteral("F_X"));
    connect(empty, &QAction::triggered, this, [this] { addField(-1); });
    pmFields->addSeparator();
    QMenu* more = nullptr;
    for (int tag = 0; tag <= 35; ++tag) {
        if (tag == 6 || tag == 10 || tag == 13 || tag == 18 || tag == 33)
            continue;
        if (tag == 25) {
            more = pmFields->addMenu(S(LocRes::sMore2));
            more->setObjectName(QStringLiteral("F_MORE"));
        }
        QMenu* into = more ? more : pmFields;
        QAction* a = into->addAction(fieldCaption(tag));
        a->setObjectName(QStringLiteral("F_%1").arg(tag));
        a->setCheckable(true);
        connect(a, &QAction::toggled, this, [this, tag](bool on) {
            if (on)
                addField(tag);
            else
                removeFieldTag(tag);
        });
        if (tag == 5 || tag == 9 || tag == 12 || tag == 17 || tag == 32)
            into->addSeparator();
    }
}

void TfmTreeSetup::refillFieldGrid()
{
    const QSignalBlocker block(grdCardField);
    const int current = std::max(0, grdCardField->currentRow());
    grdCardField->setRowCount(static_cast<int>(dxCardFields.size()));
    const QStringList sexes{S(LocRes::sAllPersons), S(LocRes::sMen), S(LocRes::sWomen)};
    const QStringList lives{S(LocRes::sAllPersons), S(LocRes::sAlive), S(LocRes::sNotAlive)};
    for (int i = 0; i < static_cast<int>(dxCardFields.size()); ++i) {
        const CardFieldRow& f = dxCardFields[static_cast<size_t>(i)];
        auto* name = new QTableWidgetItem(f.FIELD_NAME);
        name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        grdCardField->setItem(i, 0, name);
        grdCardField->setItem(i, 1, new QTableWidgetItem(f.PREF));
        grdCardField->setItem(i, 2, new QTableWidgetItem(f.SUFX));
        for (int c = 3; c <= 4; ++c) {
            auto* box = new QComboBox(grdCardField);
            box->addItems(c == 3 ? sexes : lives);
            box->setCurrentIndex(c == 3 ? f.SHOW_FOR_SEX : f.SHOW_FOR_LIFE);
            connect(box, &QComboBox::currentIndexChanged, this, [this, i, c](int v) {
                if (i >= static_cast<int>(dxCardFields.size()))
                    return;
                (c == 3 ? dxCardFields[static_cast<size_t>(i)].SHOW_FOR_SEX
                        : dxCardFields[static_cast<size_t>(i)].SHOW_FOR_LIFE) = v;
                onChanged();
            });
            grdCardField->setCellWidget(i, c, box);
        }
        auto* newLine = new QTableWidgetItem;
        if (f.FIELD_TAG >= 0) {
            newLine->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            newLine->setCheckState(f.NEW_STR ? Qt::Checked : Qt::Unchecked);
        } else {
            newLine->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        }
        grdCardField->setItem(i, 5, newLine);
        if (f.FIELD_TAG >= 0) {
            auto* font = new QPushButton(S(LocRes::sFont), grdCardField);
            QFont ff = font->font();
            ff.setItalic(f.FONT_STYLE == 1 || f.FONT_STYLE == 3);
            ff.setBold(f.FONT_STYLE == 2 || f.FONT_STYLE == 3);
            ff.setStrikeOut(f.FONT_CROSS);
            ff.setUnderline(f.FONT_UNDERLINE);
            font->setFont(ff);
            font->setStyleSheet(QStringLiteral("color: %1;").arg(storedToColor(f.FONT_COLOR).name()));
            connect(font, &QPushButton::clicked, this, [this, i] { editFieldFont(i); });
            grdCardField->setCellWidget(i, 6, font);
        } else {
            grdCardField->removeCellWidget(i, 6);
            auto* none = new QTableWidgetItem;
            none->setFlags(Qt::ItemIsEnabled);
            grdCardField->setItem(i, 6, none);
        }
    }
    grdCardField->resizeColumnsToContents();
    grdCardField->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    if (!dxCardFields.empty())
        grdCardField->selectRow(std::min(current, static_cast<int>(dxCardFields.size()) - 1));
    // The add menu ticks the tags the grid holds.
    for (QAction* a : pmFields->findChildren<QAction*>()) {
        if (!a->isCheckable())
            continue;
        const int tag = a->objectName().mid(2).toInt();
        const QSignalBlocker b(a);
        a->setChecked(std::any_of(dxCardFields.begin(), dxCardFields.end(),
                                  [tag](const CardFieldRow& r) { return r.FIELD_TAG == tag; }));
    }
}

void TfmTreeSetup::addField(int tag)
{
    CardFieldRow r;
    r.FIELD_TAG = tag;
    r.FIELD_NAME = tag < 0 ? S(LocRes::sEmptyRow) : fieldCaption(tag);
    r.NEW_STR = tag >= 0;
    dxCardFields.push_back(r);
    refillFieldGrid();
    grdCardField->selectRow(static_cast<int>(dxCardFields.size()) - 1);
    FitCardSize();
    onChanged();
}

void TfmTreeSetup::removeFieldTag(int tag)
{
    dxCardFields.erase(std::remove_if(dxCardFields.begin(), dxCardFields.end(),
                                      [tag](const CardFieldRow& r) { return r.FIELD_TAG == tag; }),
                       dxCardFields.end());
    refillFieldGrid();
    FitCardSize();
    onChanged();
}

void TfmTreeSetup::bnDelFieldClick()
{
    const int row = grdCardField->currentRow();
    if (dxCardFields.empty() || row < 0 || row >= static_cast<int>(dxCardFields.size()))
        return;
    if (ui::messageBox(formatText(S(LocRes::sWarnEvenType4), {dxCardFields[static_cast<size_t>(row)].FIELD_NAME}),
                       S(LocRes::sConfirmation), ui::Button::Yes | ui::Button::No, ui::Icon::Question, ui::Button::No,
                       this)
        != ui::Button::Yes)
        return;
    dxCardFields.erase(dxCardFields.begin() + row);
    refillFieldGrid();
    if (!dxCardFields.empty())
        grdCardField->selectRow(0);
    onChanged();
}

void TfmTreeSetup::moveField(int delta)
{
    const int row = grdCardField->currentRow();
    const int other = row + delta;
    if (row < 0 || other < 0 || other >= static_cast<int>(dxCardFields.size()))
        return;
    std::swap(dxCardFields[static_cast<size_t>(row)], dxCardFields[static_cast<size_t>(other)]);
    for (CardFieldRow* r : {&dxCardFields[static_cast<size_t>(row)], &dxCardFields[static_cast<size_t>(other)]})
        if (r->FIELD_TAG < 0)
            r->NEW_STR = false;
    refillFieldGrid();
    grdCardField->selectRow(other);
    onChanged();
}

void TfmTreeSetup::editFieldFont(int row)
{
    if (row < 0 || row >= static_cast<int>(dxCardFields.size()))
        return;
    CardFieldRow& f = dxCardFields[static_cast<size_t>(row)];
    if (!ShowFontSetup(f.FONT_STYLE, f.FONT_CROSS, f.FONT_UNDERLINE, f.FONT_COLOR))
        return;
    refillFieldGrid();
    onChanged();
}

std::vector<TField> TfmTreeSetup::cardFieldList() const
{
    std::vector<TField> out;
    for (const CardFieldRow& r : dxCardFields) {
        TField f;
        f.TagId = r.FIELD_TAG < 0 ? -1 : r.FIELD_TAG;
        f.Pref = r.PREF;
        f.Sufx = r.SUFX;
        f.NewStr = r.NEW_STR;
        f.ShowSex = r.SHOW_FOR_SEX;
        f.ShowLife = r.SHOW_FOR_LIFE;
        f.FontStyle = r.FONT_STYLE;
        f.FontColor = r.FONT_COLOR;
        f.FontCross = r.FONT_CROSS;
        f.FontUnderline = r.FONT_UNDERLINE;
        out.push_back(f);
    }
    numberCardLines(out);
    return out;
}

TemplateRow TfmTreeSetup::frameRow(int frameId) const
{
    TemplateRow t;
    db::Connection* m = masterDb();
    if (!m || frameId <= 0)
        return t;
    db::Statement st(*m, QStringLiteral("SELECT SVG_CODE, STYLE_CODE, SOUR_W, SOUR_H, OFFSET_INRECT_X, OFFSET_INRECT_Y, "
                                        "INRECT_W, INRECT_H, OFFSET_PHOTO_X, OFFSET_PHOTO_Y, OFFSET_LINE_X, "
                                        "OFFSET_LINE_Y FROM FRAME WHERE FRAME_ID = ?"));
    st.bind(1, frameId);
    if (!st.step())
        return t;
    t.HasFrame = true;
    t.SVG_CODE = st.text(0);
    t.STYLE_CODE = st.text(1);
    t.SOUR_W = static_cast<int>(st.int64(2));
    t.SOUR_H = static_cast<int>(st.int64(3));
    t.OFFSET_INRECT_X = st.real(4);
    t.OFFSET_INRECT_Y = st.real(5);
    t.INRECT_W = st.real(6);
    t.INRECT_H = st.real(7);
    t.OFFSET_PHOTO_X = static_cast<int>(st.int64(8));
    t.OFFSET_PHOTO_Y = static_cast<int>(st.int64(9));
    t.OFFSET_LINE_X = static_cast<int>(st.int64(10));
    t.OFFSET_LINE_Y = static_cast<int>(st.int64(11));
    return t;
}

TemplateRow TfmTreeSetup::currentValues() const
{
    TemplateRow t = source_;
    t.TITLE = edTitle->toPlainText();
    t.FOOTER = edFooter->toPlainText();
    t.SHOW_TITLE = cbShowTitle->isChecked();
    t.TITLE_FONT_NAME = titleFont.name;
    t.TITLE_FONT_SIZE = titleFont.size;
    t.TITLE_FONT_STYLE = titleFont.style;
    t.setTitleColor(titleFont.color);
    t.CARD_FONT_NAME = cardFont.name;
    t.CARD_FONT_SIZE = cardFont.size;
    t.CARD_FONT_STYLE = cardFont.style;
    t.setCardColor(cardFont.color);
    t.BGR_TYPE = rbBackgroundType2->isChecked()   ? 1
                 : rbBackgroundType3->isChecked() ? 2
                 : rbBackgroundType4->isChecked() ? 3
                                                  : 0;
    t.BGR_TYPE1_COLOR = cbBackgroundColor1->color();
    t.BGR_TYPE2_COLOR1 = cbBackgroundColor2_1->color();
    t.BGR_TYPE2_COLOR2 = cbBackgroundColor2_2->color();
    if (kind_ == 4) {
        t.CIRCLE_TYPE = code(cbTypeT4);
        t.WIDTH_1 = edRadius1->value();
        t.WIDTH_2 = edRadius2->value();
        t.DELTA = edDelta->value();
        t.DELTA_R = edDeltaR->value();
        t.CIRCLE_COLOR = code(cbColorT4);
        t.COLOR_1 = cbColor1_T4->color();
        t.COLOR_2 = cbColor2_T4->color();
        t.COLOR_3 = cbColor3_T4->color();
        t.COLOR_4 = cbColor4_T4->color();
        t.FRAME_STYLE = code(cbFrameTypeT4);
        t.FRAME_THICK = edFrameThickT4->value();
        t.setFrameColor(cbFrameColorT4->color());
        t.LINE_TYPE = code(cbLineTypeT4);
        t.LINE_THICK = edLineThickT4->value();
        t.setLineColor(cbLineColorT4->color());
        return t;
    }
    t.SHOW_FOTO = code(cbPhoto);
    t.LAYOUT_FOTO = bnFotoBottom->isChecked() ? 3 : bnFotoRight->isChecked() ? 2 : bnFotoTop->isChecked() ? 1 : 0;
    t.FOTO_CLIP = code(cbShowPhoto);
    t.CARD_FRAME_TYPE = rbFrameType2->isChecked() ? 1 : 0;
    t.CARD_FRM1_FORM = code(cbFrameForm);
    t.CARD_FRM1_RADIUS = edFrameRadius->value();
    t.CARD_FRM1_STYLE = code(cbFrameType);
    t.CARD_FRM1_THICK = edFrameThick->value();
    t.CARD_FRM1_COLOR = cbFrameColor->color();
    t.CARD_FRM2_STYLE = cbFrameTypeGraph->currentIndex() < 0 ? 0 : cbFrameTypeGraph->currentData().toInt();
    t.SHADOW_SHOW = cbShowShadow->isChecked() ? 0 : 1;
    t.SHADOW_OFFSET = edShadowOffset->value();
    t.CARD_BGR_TYPE = rbBackgroundCardType2->isChecked() ? 1 : rbBackgroundCardType3->isChecked() ? 2 : 0;
    t.CARD_BGR_TYPE2_COLOR = cbCardColor->color();
    t.CARD_BGR_TYPE3_COLM = cbCardColorMen->color();
    t.CARD_BGR_TYPE3_COLF = cbCardColorMiss->color();
    t.CARD_OPACITY = tbOpacity->value();
    t.CARD_WIDTH = edCardWidth->value();
    t.CARD_HEIGHT = edCardHeight->value();
    t.CARD_OFFSET = edCardDelta->value();
    t.LEVEL_OFFSET = edLevelOffset->value();
    t.MARK_DEATH = cbShowDeath->isChecked();
    t.MARK_FAV = cbShowFavorite->isChecked();
    t.SHOW_ROOT = cbShowRoot->isChecked() ? 1 : 0;
    t.ROOT_COLOR = cbRootColor->color();
    t.LINE1_STYLE = code(cbLineStyle);
    t.LINE1_TYPE = code(cbLineType);
    t.LINE1_THICK = edLineThick->value();
    t.LINE1_COLOR = cbLineColor->color();
    t.LINE1_TYPE_A = code(cbLineTypeAdop);
    t.LINE1_THICK_A = edLineThickAdop->value();
    t.LINE1_COLOR_A = cbLineColorAdop->color();
    t.LINE2_TYPE = code(cbLineType1);
    t.LINE2_THICK = edLineThick1->value();
    t.LINE2_COLOR = cbLineColor1->color();
    t.LINE3_TYPE = code(cbLineType2);
    t.LINE3_THICK = edLineThick2->value();
    t.LINE3_COLOR = cbLineColor2->color();
    t.LINE4_TYPE = code(cbLineType3);
    t.LINE4_THICK = edLineThick3->value();
    t.LINE4_COLOR = cbLineColor3->color();
    t.CHILD_MARK = code(cbMarkChild);
    t.CHILD_SIZE = edSizeChild->value();
    t.RAZ_MARK = code(cbMarkRazvod);
    t.RAZ_SIZE = edSizeRazvod->value();
    t.RAZ_COLOR = cbColorRazvod->color();
    return t;
}

TemplateSave TfmTreeSetup::collectSave() const
{
    TemplateSave s;
    s.fan = kind_ == 4;
    s.values = currentValues();
    s.BGR_IMAGE_STYLE = back.ImageStyle;
    s.back = back;
    s.cardFields = cardFieldList();
    s.persId = host_.tab ? host_.tab->PersID : 0;
    s.kind = kind_;
    if (mode_ == 0 || isMain_) {
        s.insert = true;
        s.name = isMain_ ? newName_ : edTemplName->text();
        s.catId = isMain_ ? newCategory_ : code(cbCategory);
        s.thumbnail = [&] {
            QFile f(s.fan ? QStringLiteral(":/db/templ_c.png") : QStringLiteral(":/db/templ_76.png"));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        if (s.thumbnail.isEmpty() && masterDb())
            s.thumbnail = masterDb()
                              ->scalar(QStringLiteral("SELECT TEMPL_IMAGE FROM %1 WHERE TEMPL_ID = ?")
                                           .arg(s.fan ? QStringLiteral("TEMPL_C") : QStringLiteral("TEMPL")),
                                       {{{}, kFallbackTemplId}})
                              .toByteArray();
    } else {
        s.templId = templId_;
        s.name = edTemplName->text();
        s.catId = code(cbCategory);
    }
    return s;
}

bool TfmTreeSetup::FormCloseQuery()
{
    if (rbBackgroundType4->isChecked() && (back.ImageFile.isEmpty() || !QFileInfo(back.ImageFile).isFile())) {
        ui::messageBox(S(LocRes::sSelectBackImage), S(LocRes::sWarning), static_cast<int>(ui::Button::Ok),
                       ui::Icon::Warning, ui::Button::None, this);
        pages->setCurrentIndex(3);
        return false;
    }
    if (mode_ == 1 && isMain_) {
        TfmNewTempl dialog(templateCategories(), kUserCategory, this);
        if (ui::execModal(dialog) != QDialog::Accepted)
            return false;
        newName_ = dialog.name();
        newCategory_ = dialog.category();
    } else if (edTemplName->text().simplified().isEmpty()) {
        // A blank name would leave the template nameless in every list.
        ui::messageBox(S(LocRes::sRequestField), S(LocRes::sWarning), static_cast<int>(ui::Button::Ok),
                       ui::Icon::Warning, ui::Button::None, this);
        pages->setCurrentIndex(0);
        edTemplName->setFocus();
        return false;
    }
    return kind_ == 4 ? SaveFanTemplate() : SaveTemplate();
}

bool TfmTreeSetup::saveCommon(bool fan)
{
    db::Connection* m = masterDb();
    if (!m)
        return false;
    ui::WaitScope wait;
    try {
        const TemplateSave s = collectSave();
        const SavedTemplate saved = saveTemplate(*m, projectDb(), QDir(dataDir()).filePath(QStringLiteral("BGR")), s);
        templId_ = saved.templId;
        // The window's settings change only once the rows are committed.
        if (!fan) {
            if (host_.lineStyle)
                *host_.lineStyle = cbLineStyle2->isChecked() ? 1 : cbLineStyle3->isChecked() ? 2 : 0;
            if (host_.vShift)
                *host_.vShift = edVShiftLine->value();
            if (host_.radius)
                *host_.radius = edRadius->value();
        }
        if (host_.saved)
            host_.saved(saved.templId, s.insert);
        return true;
    } catch (const std::exception& e) {
        ShowTrace(e);
        return false;
    }
}

bool TfmTreeSetup::SaveTemplate() { return saveCommon(false); }

bool TfmTreeSetup::SaveFanTemplate() { return saveCommon(true); }

void TfmTreeSetup::done(int result)
{
    if (result == QDialog::Accepted && !FormCloseQuery())
        return;
    if (placed_)
        Registry::savePlacement(this, QString::fromLatin1(kPlacementKey));
    QDialog::done(result);
}

void TfmTreeSetup::onChanged()
{
    if (!loaded_)
        return;
    updateEnabling();
    schedulePreview();
}

void TfmTreeSetup::updateEnabling()
{
    const bool picture = rbBackgroundType4->isChecked();
    bnOpenImage->setEnabled(picture);
    bnBackSetup->setEnabled(picture);
    tbOpacity->setEnabled(!rbBackgroundCardType1->isChecked());
    edRadius->setEnabled(code(cbLineStyle) == 2);
    const bool bySettings = cbLineStyle1->isChecked();
    for (ColorPicker* p : {cbLineColor, cbLineColor1, cbLineColor2, cbLineColor3})
        p->setEnabled(bySettings);
    cbCardColor->setEnabled(rbBackgroundCardType2->isChecked());
    cbCardColorMen->setEnabled(rbBackgroundCardType3->isChecked());
    cbCardColorMiss->setEnabled(rbBackgroundCardType3->isChecked());
    cbFrameTypeGraph->setEnabled(rbFrameType2->isChecked());
    for (QWidget* w : std::initializer_list<QWidget*>{cbFrameType, edFrameThick, cbFrameColor, cbFrameForm, edFrameRadius})
        w->setEnabled(rbFrameType1->isChecked());
}

void TfmTreeSetup::schedulePreview()
{
    // Every change restarts the pause; the last state is always drawn.
    redrawTimer_->start();
}

void TfmTreeSetup::redrawNow()
{
    if (!loaded_)
        return;
    if (!previewReady_) {
        redrawAfterLoad_ = true;
        return;
    }
    if (kind_ == 4)
        RedrawFanPreview();
    else
        RedrawCardPreview();
}

void TfmTreeSetup::RedrawCardPreview()
{
    if (!loaded_)
        return;
    CardPreviewInput in;
    in.t = currentValues();
    if (in.t.CARD_FRAME_TYPE == 1) {
        const TemplateRow frame = frameRow(in.t.CARD_FRM2_STYLE);
        // A graphic frame with none chosen previews as a simple frame.
        in.graphicFrame = frame.HasFrame && frame.SOUR_W > 0 && frame.SOUR_H > 0;
        if (in.graphicFrame) {
            in.t.SVG_CODE = frame.SVG_CODE;
            in.t.STYLE_CODE = frame.STYLE_CODE;
            in.t.SOUR_W = frame.SOUR_W;
            in.t.SOUR_H = frame.SOUR_H;
            in.t.OFFSET_INRECT_X = frame.OFFSET_INRECT_X;
            in.t.OFFSET_INRECT_Y = frame.OFFSET_INRECT_Y;
            in.t.INRECT_W = frame.INRECT_W;
            in.t.INRECT_H = frame.INRECT_H;
            in.t.OFFSET_PHOTO_X = frame.OFFSET_PHOTO_X;
            in.t.OFFSET_PHOTO_Y = frame.OFFSET_PHOTO_Y;
            in.t.OFFSET_LINE_X = frame.OFFSET_LINE_X;
            in.t.OFFSET_LINE_Y = frame.OFFSET_LINE_Y;
        }
    }
    in.parentsUp = !bnParentsDown->isChecked();
    in.lineColors = cbLineStyle2->isChecked() ? 1 : cbLineStyle3->isChecked() ? 2 : 0;
    in.radius = edRadius->value();
    in.fields = cardFieldList();
    in.back = back;
    in.hasPicture = !imgBackgroundSample->pixmap().isNull();
    in.header = S(LocRes::sTableHeader);
    in.favoriteCaption = S(LocRes::sFavorite);
    in.sampleTexts = previewSampleTexts();
    const QStringList page = charts::RedrawCardPreview(in, random_);
    previewPath_ = savePreviewPage(previewFolder_, page);
    ++redraws_;
    previewReady_ = false;
    WebBrowser->reloadUrl(QUrl::fromLocalFile(previewPath_));
}

void TfmTreeSetup::RedrawFanPreview()
{
    if (!loaded_)
        return;
    db::Connection* project = projectDb();
    if (!project)
        return;
    TTabData tab;
    tab.Folder = previewFolder_;
    tab.TreeType = 4;
    tab.Back = back;
    tab.Back.Enabled = rbBackgroundType4->isChecked() && !imgBackgroundSample->pixmap().isNull();
    ChartContext ctx;
    ctx.project = project;
    ctx.templ = currentValues();
    ctx.tab = &tab;
    FanChart fan(ctx);
    fan.dxMemData = fanSample_;
    if (cbShowTitle->isChecked())
        fan.TitleLines = {S(LocRes::sTableHeader)};
    fan.TitleMargin = kFanPreviewTitleMargin;
    fan.RenderFanChart(templId_);
    previewPath_ = savePreviewPage(previewFolder_, fan.PageLines);
    ++redraws_;
    previewReady_ = false;
    WebBrowser->reloadUrl(QUrl::fromLocalFile(previewPath_));
}

void TfmTreeSetup::FitPreviewToBrowser()
{
    const bool fan = kind_ == 4;
    const int dw = fan ? (4 * edRadius1->value() + edDelta->value()) * 2 : 2 * edCardWidth->value() + edCardDelta->value();
    const int oy = fan ? GetPreviewTitleHeight(cbShowTitle->isChecked(), titleFont.size, true) : 0;
    if (const auto call = charts::FitPreviewToBrowser(WebBrowser->size(), dw, oy))
        WebBrowser->runScript(*call);
}

void TfmTreeSetup::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    if (previewReady_ && loaded_)
        FitPreviewToBrowser();
}

void TfmTreeSetup::FitCardSize()
{
    if (!loaded_ || kind_ == 4)
        return;
    int sourW = 0, sourH = 0, ox = 0, oy = 0;
    const bool graphic = rbFrameType2->isChecked();
    if (graphic && cbFrameTypeGraph->currentIndex() >= 0) {
        const TemplateRow f = frameRow(cbFrameTypeGraph->currentData().toInt());
        sourW = f.SOUR_W;
        sourH = f.SOUR_H;
        ox = f.OFFSET_PHOTO_X;
        oy = f.OFFSET_PHOTO_Y;
    }
    std::vector<TField> fields = cardFieldList();
    const int layout = bnFotoBottom->isChecked() ? 3 : bnFotoRight->isChecked() ? 2 : bnFotoTop->isChecked() ? 1 : 0;
    const QSize size = charts::FitCardSize(cardFont.size, fields, code(cbPhoto), layout, graphic, edFrameThick->value(),
                                           sourW, sourH, ox, oy);
    const QSignalBlocker bw(edCardWidth), bh(edCardHeight);
    edCardWidth->setValue(size.width());
    edCardHeight->setValue(size.height());
}

bool TfmTreeSetup::choosePicture(const QString& file)
{
    // An unreadable or empty picture cannot be placed: the background stays.
    const QSize size = pictureSize(file);
    if (!size.isValid()) {
        ui::messageBox(formatText(S(LocRes::sPictureUnreadable), {QDir::toNativeSeparators(file)}), S(LocRes::sError),
                       static_cast<int>(ui::Button::Ok), ui::Icon::Error, ui::Button::None, this);
        return false;
    }
    const QString target = QDir(previewFolder_).filePath(QFileInfo(file).fileName());
    if (QFileInfo(file).absoluteFilePath() != QFileInfo(target).absoluteFilePath()) {
        QFile::remove(target);
        if (!QFile::copy(file, target)) {
            ui::messageBox(formatText(S(LocRes::sPictureUnreadable), {QDir::toNativeSeparators(file)}),
                           S(LocRes::sError), static_cast<int>(ui::Button::Ok), ui::Icon::Error, ui::Button::None, this);
            return false;
        }
    }
    back.Enabled = true;
    back.ImageFile = target;
    int chartW = host_.chartW, chartH = host_.chartH;
    if (host_.tab && chartW <= 0) {
        chartW = host_.tab->ChartWidth + host_.tab->ShiftRight - host_.tab->ShiftLeft;
        chartH = host_.tab->ChartHeight + host_.tab->ShiftBottom;
    }
    placeOnBackground(back, size, chartW, chartH, host_.titleHeight, std::nullopt);
    imgBackgroundSample->setPixmap(
        QPixmap(target).scaled(imgBackgroundSample->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    onChanged();
    return true;
}

void TfmTreeSetup::bnOpenImageClick()
{
    const QString file = ui::dialogs().openFileName(this, QStringLiteral("Выбор фона"), QString(),
                                                    QStringLiteral("Images|*.jpg;*.jpeg;*.png;*.bmp;*.gif"));
    if (!file.isEmpty())
        choosePicture(file);
}

void TfmTreeSetup::bnBackSetupClick()
{
    if (back.ImageFile.isEmpty()) {
        ui::messageBox(S(LocRes::sSelectBackImage), S(LocRes::sWarning), static_cast<int>(ui::Button::Ok),
                       ui::Icon::Warning, ui::Button::None, this);
        return;
    }
    TBackData copy = back;
    if (!ShowBackSetup(copy))
        return;
    const bool styleChanged = copy.ImageStyle != back.ImageStyle;
    const QString file = back.ImageFile;
    back = copy;
    back.ImageFile = file;
    if (styleChanged)
        onChanged();
}

void TfmTreeSetup::applyResults(TBackData& background, QStringList& newTags, bool& layoutChanged, int& templId)
{
    templId = templId_;
    const QString callerFile = background.ImageFile;
    background = back;
    background.ImageFile = callerFile;
    background.Modified = false;
    TTabData* t = host_.tab;
    layoutChanged = false;
    if (t) {
        const bool changed = cbShowAdopChilds->isChecked() != t->ShowAdopChilds
                             || cbShowAdopParents->isChecked() != t->ShowAdopParents
                             || cbShowFormerSpouse->isChecked() != t->ShowFormerSpouse
                             || code(cbShowFormerSpouseType) != t->ShowFormerSpouseTypeId
                             || cbShowNoOfficialSpouse->isChecked() != t->ShowNoOfficialSpouse
                             || code(cbShowNoOfficialSpouseType) != t->ShowNoOfficialSpouseTypeId
                             || code(cbChildSort) != t->ChildOrder || code(cbMWLine) != t->MWLine
                             || cbShowSpouse->isChecked() != t->ShowSpouse
                             || cbCollapseStyle->isChecked() != t->CollapseStyle;
        layoutChanged = changed;
        t->ShowAdopChilds = cbShowAdopChilds->isChecked();
        t->ShowAdopParents = cbShowAdopParents->isChecked();
        t->ShowFormerSpouse = cbShowFormerSpouse->isChecked();
        t->ShowFormerSpouseTypeId = code(cbShowFormerSpouseType);
        t->ShowNoOfficialSpouse = cbShowNoOfficialSpouse->isChecked();
        t->ShowNoOfficialSpouseTypeId = code(cbShowNoOfficialSpouseType);
        t->ChildOrder = code(cbChildSort);
        t->MWLine = code(cbMWLine);
        t->ShowSpouse = cbShowSpouse->isChecked();
        t->CollapseStyle = cbCollapseStyle->isChecked();
        t->ShowStatC = cbStatCommon->isChecked();
        t->ShowStatL = cbStatLevel->isChecked();
        t->ShowEmpty = cbShowEmpty->isChecked();
        if (kind_ <= 3) {
            if (bnParentsUp->isChecked())
                t->OrderType = 1;
            else if (bnParentsDown->isChecked())
                t->OrderType = 2;
        }
        if (kind_ == 5) {
            if (!layoutChanged)
                layoutChanged = partnersChanged_;
            if (rbT5_1->isChecked()) {
                t->PartnerMode = 1;
                t->PartnerID = cbSelPartner->currentData().toInt();
            } else if (rbT5_2->isChecked()) {
                QStringList ids;
                for (const PartnerRow& p : dxPartnersT5)
                    ids << QString::number(p.PERS_ID);
                t->PartnerMode = 2;
                t->PartnerOrder = ids.join(QLatin1Char(','));
            }
        }
    }
    newTags.clear();
    for (const CardFieldRow& r : dxCardFields)
        if (std::find(tagsBefore_.begin(), tagsBefore_.end(), r.FIELD_TAG) == tagsBefore_.end()
            && !newTags.contains(QString::number(r.FIELD_TAG)))
            newTags << QString::number(r.FIELD_TAG);
}

bool ShowTreeSetup(TreeSetupHost& host, int mode, int sourceTemplId, int kind, TBackData& background,
                   QStringList& newTags, bool& layoutChanged, int& templId)
{
    newTags.clear();
    layoutChanged = false;
    TfmTreeSetup dialog(host, mode, kind);
    dialog.load(templId, sourceTemplId, background);
    if (ui::execModal(dialog) != QDialog::Accepted)
        return false;
    dialog.applyResults(background, newTags, layoutChanged, templId);
    return true;
}

} // namespace kl::charts
