// The pages of the template settings dialog: their controls, how a change redraws the preview, and their captions.
#include "charts/templates/TfmTreeSetup.h"
#include "charts/templates/TfmBackSetup.h"

#include "charts/engine/ChartContext.h"
#include "charts/engine/fan/FanChart.h"
#include "charts/templates/TemplatePreview.h"
#include "charts/templates/TreeSetupParts.h"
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
#include "platform/image/DataImage.h"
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

using namespace tree_setup;

// Builds the first tab and stores its controls in the dialog's fields. The page is created without
// a parent, so the caller has to put it into the dialog. No captions are set here:
// LocalizeCaptions adds them later and needs these controls to exist. Changes to the title, its
// check box, the footer, the title font and the ancestors' side lead to onChanged; the other
// controls on this page get no such connection here.
QWidget* TfmTreeSetup::buildGeneralPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsGeneral"));
    auto* form = new QFormLayout(page);
    edTemplName = named(new QLineEdit(page), "edTemplName");
    // Typing or pasting stops at 255 characters, because the line edit cuts off what goes beyond
    // its limit.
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
    // Auto-exclusive buttons form a group with their siblings under the same parent. These two
    // have orderRow to themselves, so checking one unchecks the other and no other button on the
    // page is affected.
    for (QToolButton* b : {bnParentsUp, bnParentsDown}) {
        b->setCheckable(true);
        b->setAutoExclusive(true);
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        order->addWidget(b);
    }
    bnParentsUp->setIcon(icon("go-up"));
    bnParentsDown->setIcon(icon("go-down"));
    // One side has to be checked from the start. This happens before the toggled signal is
    // connected further down, so it does not ask for a preview while the page is still being
    // built.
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
    // The partner controls get a panel of their own, which lets them be shown, hidden or enabled
    // together. It is also the parent that keeps rbT5_1 and rbT5_2 exclusive to each other.
    pnPartnersT5 = named(new QWidget(page), "pnPartnersT5");
    {
        auto* grid = new QGridLayout(pnPartnersT5);
        grid->setContentsMargins(0, 0, 0, 0);
        rbT5_1 = named(new QRadioButton(pnPartnersT5), "rbT5_1");
        rbT5_2 = named(new QRadioButton(pnPartnersT5), "rbT5_2");
        cbSelPartner = combo(pnPartnersT5, "cbSelPartner");
        // The table starts with one column and no rows. Its cells cannot be edited and one whole
        // row is selected at a time, which suits the two move buttons beside it.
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
        // The clicked signal comes from the user and not from setChecked, so filling the dialog in
        // code does not set partnersChanged_. A click on the radio that is already checked still
        // counts as a change.
        for (QRadioButton* r : {rbT5_1, rbT5_2})
            connect(r, &QRadioButton::clicked, this, [this] {
                partnersChanged_ = true;
                updatePartnerEnabling();
            });
        // As with the radios, activated reports a choice by the user and stays silent when code
        // sets the index. Picking the same entry again also sets partnersChanged_.
        connect(cbSelPartner, &QComboBox::activated, this, [this] { partnersChanged_ = true; });
        connect(bnPartnerT5Up, &QToolButton::clicked, this, [this] { movePartner(-1); });
        connect(bnPartnerT5Down, &QToolButton::clicked, this, [this] { movePartner(1); });
    }
    // The dash is a placeholder. QFormLayout creates a label for a row only when the text is not
    // empty, and LocalizeCaptions later finds that label through its field and replaces the text.
    // With an empty text there would be no label to fill.
    form->addRow(QStringLiteral("-"), edTemplName);
    form->addRow(QStringLiteral("-"), cbCategory);
    // Here the check box itself sits in the label column, so its own text serves as the caption of
    // the field next to it. The two spouse rows below work the same way.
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
    // The preview is refreshed only when editTemplateFont returns true. The font labels are
    // updated first, so that the button and the preview change together.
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
    // One connection covers both buttons: they are exclusive, so choosing either one toggles
    // bnParentsUp. Connecting bnParentsDown as well would call onChanged twice for one switch.
    connect(bnParentsUp, &QToolButton::toggled, this, &TfmTreeSetup::onChanged);
    return page;
}

// Builds the tab for the look of a card from four group boxes: frame, fill, size and marks.
// Changes that go through FitCardSize (frame kind, graphic frame, card font) call it before
// onChanged, so that the preview is asked for after the card has been fitted. The remaining
// controls call onChanged directly.
QWidget* TfmTreeSetup::buildCardViewPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsCardView"));
    auto* grid = new QGridLayout(page);
    auto* frame = named(new QGroupBox(page), "gbFrame");
    auto* fl = new QGridLayout(frame);
    // The frame radios belong to this group box and the three fill radios to the next one. Radio
    // buttons exclude each other per parent, so giving both sets the same parent would turn two
    // choices into one.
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
    // The lowest position is 1, so the slider cannot deliver 0. Ticks are drawn every 5 steps but
    // do not restrict the value.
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
    // This box needs a form layout: LocalizeCaptions finds the four captions by asking the layout
    // of the field's parent for the matching label. With another kind of layout the dashes would
    // stay.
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

    // Switching emits toggled from both radios, with false from the one being left and true from
    // the one being chosen. Testing the flag gives one refit and one preview request per switch.
    for (QRadioButton* r : {rbFrameType1, rbFrameType2}) {
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            if (on) {
                FitCardSize();
                onChanged();
            }
        });
    }
    // This signal also fires when code changes the index, for example while the list is being
    // filled, so the handler must cope with running outside a user action.
    connect(cbFrameTypeGraph, &QComboBox::currentIndexChanged, this, [this] {
        FitCardSize();
        onChanged();
    });
    // The corner radius matters only for the form with code 1, so its field is hidden for the
    // others. Its value is kept while hidden and comes back when the rounded form is chosen again.
    connect(cbFrameForm, &QComboBox::currentIndexChanged, this, [this] {
        const bool rounded = code(cbFrameForm) == 1;
        edFrameRadius->setVisible(rounded);
        // A rounded frame with radius 0 would look square, so a user who picks it gets 15 to start
        // with. A radius of 8 stays 8, and before loaded_ is set a 0 is left as it is, so loading
        // does not alter the template's value. Setting 15 also emits valueChanged, which calls
        // onChanged in addition to the call below.
        if (rounded && edFrameRadius->value() == 0 && loaded_)
            edFrameRadius->setValue(15);
        onChanged();
    });
    for (QComboBox* c : {cbFrameType})
        connect(c, &QComboBox::currentIndexChanged, this, &TfmTreeSetup::onChanged);
    // Spin boxes emit valueChanged for code as well as for the user, but only when the number
    // really differs.
    for (QSpinBox* s : {edFrameThick, edFrameRadius, edShadowOffset, edCardWidth, edCardHeight, edCardDelta, edLevelOffset})
        connect(s, &QSpinBox::valueChanged, this, &TfmTreeSetup::onChanged);
    for (ColorPicker* p : {cbFrameColor, cbCardColor, cbCardColorMen, cbCardColorMiss, cbRootColor})
        connect(p, &ColorPicker::colorChanged, this, &TfmTreeSetup::onChanged);
    // The list type is spelled out because check boxes and radio buttons are different pointer
    // types and the compiler could not deduce a common one. The fill radios are connected without
    // testing their state, so moving from one to another reports twice: once for the radio left
    // and once for the radio chosen.
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{cbShowShadow, rbBackgroundCardType1, rbBackgroundCardType2,
                                                                      rbBackgroundCardType3, cbShowDeath, cbShowFavorite,
                                                                      cbShowRoot, cbCollapseStyle})
        connect(b, &QAbstractButton::toggled, this, &TfmTreeSetup::onChanged);
    connect(tbOpacity, &QSlider::valueChanged, this, &TfmTreeSetup::onChanged);
    // This edits the same cardFont as the font button on the sector page, so a change made on
    // either page applies to both. Here the card is also refitted, since a different font changes
    // the space its text needs.
    connect(lblFontCard, &QPushButton::clicked, this, [this] {
        if (editTemplateFont(cardFont, this)) {
            showFontLabels();
            FitCardSize();
            onChanged();
        }
    });
    return page;
}

// Builds the tab for what a card contains: a tool row, the table of fields and the photo group.
// The table rows correspond by index to dxCardFields, and edits in a cell are written back to that
// list by the itemChanged handler below.
QWidget* TfmTreeSetup::buildCardContentPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsCardContent"));
    auto* layout = new QVBoxLayout(page);
    auto* tools = new QHBoxLayout;
    bnAddField = named(new QToolButton(page), "bnAddField");
    bnAddField->setIcon(icon("list-add"));
    // With an instant popup, pressing the button opens the menu at once, so there is no clicked
    // handler for it.
    bnAddField->setPopupMode(QToolButton::InstantPopup);
    bnAddField->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The menu is created empty and rebuildFieldMenu, called at the end of LocalizeCaptions,
    // supplies its entries. Making the button its parent settles ownership, because setMenu does
    // not take it over.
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
    // The count must match the seven header texts in LocalizeCaptions, and the itemChanged handler
    // relies on the positions too: 1 is the prefix, 2 the suffix and 5 the new line mark.
    grdCardField->setColumnCount(7);
    grdCardField->verticalHeader()->hide();
    grdCardField->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdCardField->setSelectionMode(QAbstractItemView::SingleSelection);
    // The first column takes the width the others leave. This has to follow setColumnCount, since
    // a resize mode can be set only for a section that exists.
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
    // These names run parallel to the button list in the loop below and are matched by counting:
    // the first icon goes to bnFotoLeft, the second to bnFotoTop, and so on. A change to the order
    // of one list has to be made in the other as well.
    const char* icons[] = {"go-previous", "go-up", "go-next", "go-down"};
    int i = 0;
    auto* place = new QHBoxLayout;
    for (QToolButton* b : {bnFotoLeft, bnFotoTop, bnFotoRight, bnFotoBottom}) {
        b->setCheckable(true);
        b->setAutoExclusive(true);
        b->setIcon(icon(icons[i++]));
        place->addWidget(b);
        // Choosing a side also unchecks the previous one, which emits its own signal. Acting only
        // on the checked state refits the card once per choice.
        connect(b, &QToolButton::toggled, this, [this](bool on) {
            if (on) {
                FitCardSize();
                onChanged();
            }
        });
    }
    place->addStretch();
    // This check box shares its parent with the four side buttons but is not auto-exclusive, so it
    // can be set independently of them.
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
    // Whether photos are shown affects the room a card needs, so this choice refits the card. The
    // clip shape in cbShowPhoto only asks for a new preview.
    connect(cbPhoto, &QComboBox::currentIndexChanged, this, [this] {
        FitCardSize();
        onChanged();
    });
    connect(cbShowPhoto, &QComboBox::currentIndexChanged, this, &TfmTreeSetup::onChanged);
    // Copies a cell edit into the matching entry of dxCardFields. The signal also fires when code
    // fills or changes cells, so the handler checks the row before it touches the list.
    connect(grdCardField, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        const int row = item->row();
        // A cell without a matching entry is ignored, which covers moments when the table and the
        // list have different lengths. With three entries, rows 0 to 2 pass and row 3 returns.
        if (row < 0 || row >= static_cast<int>(dxCardFields.size()))
            return;
        // A reference is needed here: the assignments below must reach the stored entry and not a
        // copy of it.
        CardFieldRow& f = dxCardFields[static_cast<size_t>(row)];
        if (item->column() == 1)
            f.PREF = item->text();
        else if (item->column() == 2)
            f.SUFX = item->text();
        else if (item->column() == 5 && f.FIELD_TAG >= 0) {
            // The check mark counts only for entries whose FIELD_TAG is not negative; for the
            // others column 5 falls through to the return. A line break changes the card's layout,
            // so this case refits it, while a prefix or suffix only leads to onChanged. An edit in
            // column 3, for instance, stores nothing and requests no preview.
            f.NEW_STR = item->checkState() == Qt::Checked;
            FitCardSize();
        } else
            return;
        onChanged();
    });
    return page;
}

// Builds the background tab: four exclusive kinds with their colours, a sample picture and two
// buttons. Colours and kinds report straight to onChanged, while opening and arranging the image
// are left to their own click handlers.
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
    // The fixed size keeps the page from shifting when pictures of different sizes are shown in
    // the label.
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
    // Row 6 and column 3 hold nothing. Giving them the stretch makes them absorb spare space, so
    // the controls stay together at the top left.
    grid->setRowStretch(6, 1);
    grid->setColumnStretch(3, 1);
    // The state is not tested here, so changing the kind calls onChanged for the radio switched
    // off and again for the one switched on.
    for (QRadioButton* r : {rbBackgroundType1, rbBackgroundType2, rbBackgroundType3, rbBackgroundType4})
        connect(r, &QRadioButton::toggled, this, &TfmTreeSetup::onChanged);
    for (ColorPicker* p : {cbBackgroundColor1, cbBackgroundColor2_1, cbBackgroundColor2_2})
        connect(p, &ColorPicker::colorChanged, this, &TfmTreeSetup::onChanged);
    connect(bnOpenImage, &QPushButton::clicked, this, &TfmTreeSetup::bnOpenImageClick);
    connect(bnBackSetup, &QPushButton::clicked, this, &TfmTreeSetup::bnBackSetupClick);
    return page;
}

// Builds the lines tab. The upper part is written out by hand, and the rest comes from the table
// returned by lineRows, which says for each line which dialog fields to fill, under which object
// names, and whether the preview depends on them.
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
    // Places one row and moves on to the next; row is captured by reference, so the code after it
    // continues from the right place. The caption argument is the label's object name, not its
    // text, which LocalizeCaptions looks up later. A null colour leaves the fourth column empty.
    auto line = [&](const char* caption, QComboBox* type, QSpinBox* thick, ColorPicker* color) {
        grid->addWidget(named(new QLabel(page), caption), row, 0);
        grid->addWidget(type, row, 1);
        grid->addWidget(thick, row, 2);
        if (color)
            grid->addWidget(color, row, 3);
        ++row;
    };
    // The counter starts at 1 because the colour group fills row 0. This call uses row 1, the
    // shift field below takes row 2, and the first entry from lineRows therefore lands in row 3.
    line("lblVShift", cbLineStyle, edRadius, nullptr);
    grid->addWidget(named(new QLabel(page), "lblVShiftLine"), row, 0);
    grid->addWidget(edVShiftLine, row++, 1);
    for (const LineRow& r : lineRows()) {
        // The table holds pointers to members, so this assignment sets the dialog's own field.
        // LocalizeCaptions later fills such combo boxes through those fields, which is why the
        // page must be built before it runs.
        this->*r.type = combo(page, r.typeName);
        this->*r.size = spin(page, r.sizeName, 1, 50);
        // A row may have no colour. Its member pointer is then null and must not be applied to the
        // dialog, hence the same test here, in the call below and at the connection.
        if (r.color)
            this->*r.color = picker(page, r.colorName);
        line(r.caption, this->*r.type, this->*r.size, r.color ? this->*r.color : nullptr);
        // Rows that are not previewed still get their controls, but editing them does not call
        // onChanged.
        if (!r.previewed)
            continue;
        connect(this->*r.type, &QComboBox::currentIndexChanged, this, &TfmTreeSetup::onChanged);
        connect(this->*r.size, &QSpinBox::valueChanged, this, &TfmTreeSetup::onChanged);
        if (r.color)
            connect(this->*r.color, &ColorPicker::colorChanged, this, &TfmTreeSetup::onChanged);
    }
    // After the loop, row is the first free one, so the stretch lands below the last line however
    // many entries the table has.
    grid->setRowStretch(row, 1);
    for (QRadioButton* r : {cbLineStyle1, cbLineStyle2, cbLineStyle3})
        connect(r, &QRadioButton::toggled, this, &TfmTreeSetup::onChanged);
    connect(cbLineStyle, &QComboBox::currentIndexChanged, this, &TfmTreeSetup::onChanged);
    connect(edRadius, &QSpinBox::valueChanged, this, &TfmTreeSetup::onChanged);
    return page;
}

// Builds the fan chart tab. The kind of fan decides which controls are usable, the colour kind
// goes to fanColorKindChanged, and the other value controls call onChanged directly.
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
    // Adds a caption and one to three controls in columns 1 to 3, then advances the shared row
    // counter. Omitted controls are null and leave their cells empty. As on the lines page, the
    // caption is an object name that LocalizeCaptions uses to find the label.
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
    // The colour pickers have no caption of their own and continue the row above. The six calls
    // before this fill rows 0 to 5, so they go into row 6 and the frame and line settings follow
    // in rows 7 and 8.
    grid->addLayout(colours, row++, 1, 1, 3);
    add("lblFrameT4", cbFrameTypeT4, edFrameThickT4, cbFrameColorT4);
    add("lblLineT4", cbLineTypeT4, edLineThickT4, cbLineColorT4);
    grid->addWidget(lblFontCardSection, row++, 0, 1, 4);
    grid->setRowStretch(row, 1);
    // Because activated is used, fanColorKindChanged runs for a choice by the user and not when a
    // loaded template sets the index in code.
    connect(cbColorT4, &QComboBox::activated, this, [this](int index) { fanColorKindChanged(index); });
    // The gap between rings and the three line settings apply to the kind with code 2, so they are
    // greyed out for the others. As this signal also follows index changes made in code, loading a
    // template that moves the index updates the enabled state too.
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
    // Edits cardFont, the font shared with the card view page, which is why showFontLabels
    // refreshes the labels. Unlike the button there, this one does not refit the card.
    connect(lblFontCardSection, &QPushButton::clicked, this, [this] {
        if (editTemplateFont(cardFont, this)) {
            showFontLabels();
            onChanged();
        }
    });
    return page;
}

// Puts the texts of the interface language on the controls the page builders made. It requires the
// pages to be built, stored in the dialog's fields and placed in the tab widget, since it reaches
// controls both through those fields and by searching the dialog's children. The tab numbers below
// assume the order general, card view, card content, background, lines, sector.
void TfmTreeSetup::LocalizeCaptions()
{
    setWindowTitle(S(LocRes::sSettingsTree));
    pages->setTabText(0, S(LocRes::sGeneral));
    pages->setTabText(1, S(LocRes::sCardView) + QStringLiteral(" - ") + S(LocRes::sView));
    pages->setTabText(2, S(LocRes::sCardView) + QStringLiteral(" - ") + S(LocRes::sContent));
    pages->setTabText(3, S(LocRes::sBackground));
    pages->setTabText(4, S(LocRes::sLines));
    pages->setTabText(5, S(LocRes::sSector));
    // The search goes by object name and its result is used directly, so the box must already be
    // in the dialog under exactly this name. The same holds for the other group boxes and for the
    // labels addressed singly below; renaming one in its builder means renaming it here.
    findChild<QGroupBox*>(QStringLiteral("gbExample"))->setTitle(S(LocRes::sExample));
    // Finds the caption of a field through the form layout of its parent and sets the text. If the
    // parent has another layout, or the label cell holds something other than a QLabel, nothing
    // happens.
    auto label = [this](QWidget* field, const QString& text) {
        if (auto* form = qobject_cast<QFormLayout*>(field->parentWidget()->layout()))
            if (auto* l = qobject_cast<QLabel*>(form->labelForField(field)))
                l->setText(text);
    };
    // The first six calls reach the form on the general page and the last four the form in the
    // card size box. Their labels have no object names, so they can be found only through the
    // field.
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
    // Both spouse options offer the same three scopes, so they share one list and their entries
    // stay in the same order.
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
    // The order of these texts matters: the handler for cbFrameForm shows the radius field for
    // code 1, which counted from zero is the rounded rectangle, the second entry.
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
    // The texts follow the column order. Prefix, suffix and new line stand at positions 1, 2 and
    // 5, the positions the itemChanged handler tests, so columns cannot be rearranged here alone.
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
    // Line and frame styles on the lines and sector pages use the same dash list as cbFrameType on
    // the card view page, so an entry has the same place in all of them.
    for (QComboBox* c : {cbLineType, cbLineTypeAdop, cbLineType1, cbLineType2, cbLineType3, cbFrameTypeT4, cbLineTypeT4})
        fillCodes(c, dashTexts());
    fillCodes(cbMarkChild, {S(LocRes::sHide), S(LocRes::sCircle), S(LocRes::sSquare)});
    fillCodes(cbMarkRazvod, {S(LocRes::sHide), S(LocRes::sCross), S(LocRes::sCircle), S(LocRes::sSquare)});
    // Pairs a label's object name with the text it gets. The name alone can mislead: lblVShift
    // carries the general lines caption, while the shift itself belongs to lblVShiftLine, and
    // lblRadius2 is shown as a width. A new row on the lines or sector page needs an entry here,
    // or its label stays without one of these texts.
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
    // Unlike the direct searches above, this one tests the result, so an entry whose label was not
    // created is skipped.
    for (const auto& [name, key] : lineCaptions)
        if (auto* l = findChild<QLabel*>(QString::fromLatin1(name)))
            l->setText(S(key));
    // The cellular fan has to stay the third entry: counted from zero it is 2, the code the sector
    // page compares with when it enables the ring gap and line controls.
    fillCodes(cbTypeT4, {S(LocRes::sFanFullCircle), S(LocRes::sFanSectoral), S(LocRes::sFanCellular)});
    fillCodes(cbColorT4, {S(LocRes::sFanColorTransparent), S(LocRes::sFanColorMono), S(LocRes::sFanColorTwo),
                          S(LocRes::sFanColorMulti)});
    bnCancel->setText(S(LocRes::sCancel));
    // The menu of fields to add was created empty with its page, so it is built here, once the
    // other captions are in place.
    rebuildFieldMenu();
}

} // namespace kl::charts
