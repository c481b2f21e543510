// The pages of the template settings dialog: their controls, how a change redraws the preview, and their captions.
#include "charts/templates/TreeSetupPageBuilder.h"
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

// Fills the dialog's public control pointers and returns the page without a parent, so the caller
// has to place it in the dialog. Only the title, its font, the footer and the ancestors' side call
// onChanged from here. The adoption, former spouse, statistics, sorting and layout controls get no
// connection on this page, and the partner controls only record that the user changed them.
QWidget* TreeSetupPageBuilder::buildGeneralPage()
{
    auto* page = new QWidget;
    // The object names set here and through named() are lookup keys: LocalizeCaptions finds labels
    // and group boxes by them, so a renamed one has to be changed in both places.
    page->setObjectName(QStringLiteral("tsGeneral"));
    auto* form = new QFormLayout(page);
    fm.edTemplName = named(new QLineEdit(page), "edTemplName");
    // QLineEdit cuts longer text at this limit, whether it is typed or set by code, so a name read
    // back from the field has at most 255 characters.
    fm.edTemplName->setMaxLength(255);
    fm.cbCategory = combo(page, "cbCategory");
    fm.cbShowTitle = named(new QCheckBox(page), "cbShowTitle");
    fm.edTitle = named(new QPlainTextEdit(page), "edTitle");
    fm.edTitle->setMaximumHeight(60);
    fm.lblFontTitle = named(new QPushButton(page), "lblFontTitle");
    fm.edFooter = named(new QPlainTextEdit(page), "edFooter");
    fm.edFooter->setMaximumHeight(60);
    // The ancestors' side in a row of its own, hidden whole where the kind has no choice.
    auto* orderRow = named(new QWidget(page), "pnParentsOrder");
    auto* order = new QHBoxLayout(orderRow);
    order->setContentsMargins(0, 0, 0, 0);
    fm.bnParentsUp = named(new QToolButton(orderRow), "bnParentsUp");
    fm.bnParentsDown = named(new QToolButton(orderRow), "bnParentsDown");
    // Auto-exclusive buttons form a group with their siblings under the same parent. Since
    // orderRow holds just these two, checking one unchecks the other and no other button on the
    // page is touched.
    for (QToolButton* b : {fm.bnParentsUp, fm.bnParentsDown}) {
        b->setCheckable(true);
        b->setAutoExclusive(true);
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        order->addWidget(b);
    }
    fm.bnParentsUp->setIcon(icon("go-up"));
    fm.bnParentsDown->setIcon(icon("go-down"));
    // An auto-exclusive group starts with nothing checked, so one side is chosen here. This
    // happens before the toggled connection is made further down, so it does not count as a
    // change.
    fm.bnParentsUp->setChecked(true);
    order->addStretch();
    fm.cbShowAdopChilds = named(new QCheckBox(page), "cbShowAdopChilds");
    fm.cbShowAdopParents = named(new QCheckBox(page), "cbShowAdopParents");
    fm.cbShowFormerSpouse = named(new QCheckBox(page), "cbShowFormerSpouse");
    fm.cbShowFormerSpouseType = combo(page, "cbShowFormerSpouseType");
    fm.cbShowNoOfficialSpouse = named(new QCheckBox(page), "cbShowNoOfficialSpouse");
    fm.cbShowNoOfficialSpouseType = combo(page, "cbShowNoOfficialSpouseType");
    fm.cbStatCommon = named(new QCheckBox(page), "cbStatCommon");
    fm.cbStatLevel = named(new QCheckBox(page), "cbStatLevel");
    fm.cbChildSort = combo(page, "cbChildSort");
    fm.cbMWLine = combo(page, "cbMWLine");
    fm.cbShowSpouse = named(new QCheckBox(page), "cbShowSpouse");
    fm.pnPartnersT5 = named(new QWidget(page), "pnPartnersT5");
    {
        auto* grid = new QGridLayout(fm.pnPartnersT5);
        grid->setContentsMargins(0, 0, 0, 0);
        // The two radio buttons exclude each other because they share pnPartnersT5 as parent;
        // radio buttons placed directly on the page would not join them.
        fm.rbT5_1 = named(new QRadioButton(fm.pnPartnersT5), "rbT5_1");
        fm.rbT5_2 = named(new QRadioButton(fm.pnPartnersT5), "rbT5_2");
        fm.cbSelPartner = combo(fm.pnPartnersT5, "cbSelPartner");
        // The list starts with no rows and one column, whose header text comes from
        // LocalizeCaptions. It is read-only with single-row selection, because the two arrow
        // buttons work on one current partner.
        fm.grdPartnerT5 = named(new QTableWidget(0, 1, fm.pnPartnersT5), "grdPartnerT5");
        fm.grdPartnerT5->setSelectionBehavior(QAbstractItemView::SelectRows);
        fm.grdPartnerT5->setSelectionMode(QAbstractItemView::SingleSelection);
        fm.grdPartnerT5->setEditTriggers(QAbstractItemView::NoEditTriggers);
        fm.grdPartnerT5->verticalHeader()->hide();
        fm.grdPartnerT5->horizontalHeader()->setStretchLastSection(true);
        fm.grdPartnerT5->setMaximumHeight(110);
        fm.bnPartnerT5Up = named(new QToolButton(fm.pnPartnersT5), "bnPartnerT5Up");
        fm.bnPartnerT5Down = named(new QToolButton(fm.pnPartnersT5), "bnPartnerT5Down");
        fm.bnPartnerT5Up->setIcon(icon("go-up"));
        fm.bnPartnerT5Down->setIcon(icon("go-down"));
        auto* moves = new QVBoxLayout;
        moves->addWidget(fm.bnPartnerT5Up);
        moves->addWidget(fm.bnPartnerT5Down);
        moves->addStretch();
        grid->addWidget(fm.rbT5_1, 0, 0);
        grid->addWidget(fm.cbSelPartner, 0, 1);
        grid->addWidget(fm.rbT5_2, 1, 0, 1, 2);
        grid->addWidget(fm.grdPartnerT5, 2, 0, 1, 2);
        grid->addLayout(moves, 2, 2);
        grid->setColumnStretch(1, 1);
        // Uses clicked rather than toggled: clicked is not emitted when code calls setChecked, so
        // presetting a choice while loading does not mark the partners as changed. The enabling is
        // refreshed here because no call to onChanged follows.
        for (QRadioButton* r : {fm.rbT5_1, fm.rbT5_2})
            QObject::connect(r, &QRadioButton::clicked, &fm, [this] {
                fm.markPartnersChanged();
                fm.updatePartnerEnabling();
            });
        // QComboBox emits activated only when the user picks an entry, even the one already
        // current. Filling the list or selecting from code therefore leaves the changed mark
        // alone.
        QObject::connect(fm.cbSelPartner, &QComboBox::activated, &fm, [this] { fm.markPartnersChanged(); });
        QObject::connect(fm.bnPartnerT5Up, &QToolButton::clicked, &fm, [this] { fm.movePartner(-1); });
        QObject::connect(fm.bnPartnerT5Down, &QToolButton::clicked, &fm, [this] { fm.movePartner(1); });
    }
    // The "-" is a placeholder that must not be empty: QFormLayout creates a label only for
    // non-empty text, and LocalizeCaptions later looks that label up to put the real caption in
    // it.
    form->addRow(QStringLiteral("-"), fm.edTemplName);
    form->addRow(QStringLiteral("-"), fm.cbCategory);
    // Here the check box itself stands in the label column. The label lookup in LocalizeCaptions
    // accepts only a QLabel, so such rows get their caption through the check box's own setText.
    form->addRow(fm.cbShowTitle, fm.edTitle);
    form->addRow(QStringLiteral("-"), fm.lblFontTitle);
    form->addRow(QStringLiteral("-"), fm.edFooter);
    // An empty label text creates no label at all, but the control still sits in the field column,
    // in line with the fields above it.
    form->addRow(QString(), orderRow);
    form->addRow(QString(), fm.cbShowAdopChilds);
    form->addRow(QString(), fm.cbShowAdopParents);
    form->addRow(fm.cbShowFormerSpouse, fm.cbShowFormerSpouseType);
    form->addRow(fm.cbShowNoOfficialSpouse, fm.cbShowNoOfficialSpouseType);
    form->addRow(QString(), fm.cbStatCommon);
    form->addRow(QString(), fm.cbStatLevel);
    form->addRow(QStringLiteral("-"), fm.cbChildSort);
    form->addRow(QStringLiteral("-"), fm.cbMWLine);
    form->addRow(QString(), fm.cbShowSpouse);
    // A row added without a label spans both columns, which gives the partner list the full width
    // of the form.
    form->addRow(fm.pnPartnersT5);
    // The rows keep together at the top; the spare height stays below them.
    auto* rest = new QVBoxLayout;
    rest->addStretch(1);
    form->addRow(rest);
    // The dialog is the receiver, but the lambda captures the builder to reach fm. The dialog owns
    // the builder through pageBuilder_, and the builder has to live as long as these controls can
    // emit signals. The title font does not go through FitCardSize, unlike the card font.
    QObject::connect(fm.lblFontTitle, &QPushButton::clicked, &fm, [this] {
        if (editTemplateFont(fm.titleFont, &fm)) {
            fm.showFontLabels();
            fm.onChanged();
        }
    });
    for (QCheckBox* c : {fm.cbShowTitle})
        QObject::connect(c, &QCheckBox::toggled, &fm, &TfmTreeSetup::onChanged);
    // textChanged also fires when code sets the text, so loading a template runs through this
    // connection too; telling that apart from an edit is left to onChanged.
    QObject::connect(fm.edTitle, &QPlainTextEdit::textChanged, &fm, &TfmTreeSetup::onChanged);
    QObject::connect(fm.edFooter, &QPlainTextEdit::textChanged, &fm, &TfmTreeSetup::onChanged);
    // One connection covers both buttons. They exclude each other, so bnParentsUp toggles exactly
    // once whichever of them is clicked; connecting bnParentsDown as well would report each switch
    // twice.
    QObject::connect(fm.bnParentsUp, &QToolButton::toggled, &fm, &TfmTreeSetup::onChanged);
    return page;
}

// Builds four group boxes: frame, fill, size and marks. A change of frame type, graphic frame or
// card font calls FitCardSize before onChanged, so the sizes are settled by the time the redraw is
// requested. The other controls call onChanged alone.
QWidget* TreeSetupPageBuilder::buildCardViewPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsCardView"));
    auto* grid = new QGridLayout(page);
    auto* frame = named(new QGroupBox(page), "gbFrame");
    auto* fl = new QGridLayout(frame);
    // Each set of radio buttons has its group box as parent, which keeps the frame choice and the
    // fill choice independent. With the page as common parent, picking a fill would clear the
    // frame type.
    fm.rbFrameType1 = named(new QRadioButton(frame), "rbFrameType1");
    fm.rbFrameType2 = named(new QRadioButton(frame), "rbFrameType2");
    fm.cbFrameType = combo(frame, "cbFrameType");
    fm.edFrameThick = spin(frame, "edFrameThick", 0, 50);
    fm.cbFrameColor = picker(frame, "cbFrameColor");
    fm.cbFrameForm = combo(frame, "cbFrameForm");
    // The lower bound of 0 matters: the handler of cbFrameForm treats a radius of 0 as not yet
    // chosen and replaces it when the user switches to rounded corners.
    fm.edFrameRadius = spin(frame, "edFrameRadius", 0, 200);
    fm.cbFrameTypeGraph = combo(frame, "cbFrameTypeGraph");
    fm.cbFrameTypeGraph->setIconSize(QSize(48, 32));
    fl->addWidget(fm.rbFrameType1, 0, 0);
    fl->addWidget(fm.cbFrameType, 0, 1);
    fl->addWidget(fm.edFrameThick, 0, 2);
    fl->addWidget(fm.cbFrameColor, 0, 3);
    fl->addWidget(fm.cbFrameForm, 1, 1);
    fl->addWidget(fm.edFrameRadius, 1, 2);
    fl->addWidget(fm.rbFrameType2, 2, 0);
    fl->addWidget(fm.cbFrameTypeGraph, 2, 1, 1, 3);
    fm.cbShowShadow = named(new QCheckBox(frame), "cbShowShadow");
    fm.edShadowOffset = spin(frame, "edShadowOffset", 0, 50);
    fl->addWidget(fm.cbShowShadow, 3, 0);
    fl->addWidget(fm.edShadowOffset, 3, 1);
    grid->addWidget(frame, 0, 0, 1, 2);

    auto* fill = named(new QGroupBox(page), "gbCardFill");
    auto* cl = new QGridLayout(fill);
    fm.rbBackgroundCardType1 = named(new QRadioButton(fill), "rbBackgroundCardType1");
    fm.rbBackgroundCardType2 = named(new QRadioButton(fill), "rbBackgroundCardType2");
    fm.rbBackgroundCardType3 = named(new QRadioButton(fill), "rbBackgroundCardType3");
    fm.cbCardColor = picker(fill, "cbCardColor");
    fm.cbCardColorMen = picker(fill, "cbCardColorMen");
    fm.cbCardColorMiss = picker(fill, "cbCardColorMiss");
    fm.tbOpacity = named(new QSlider(Qt::Horizontal, fill), "tbOpacity");
    // The slider cannot reach 0: QSlider clamps a value set from code as well, so a 0 put into it
    // reads back as 1. The tick interval only spaces the marks; values between them stay
    // selectable.
    fm.tbOpacity->setRange(1, 100);
    fm.tbOpacity->setTickInterval(5);
    fm.tbOpacity->setTickPosition(QSlider::TicksBelow);
    cl->addWidget(fm.rbBackgroundCardType1, 0, 0);
    cl->addWidget(fm.rbBackgroundCardType2, 1, 0);
    cl->addWidget(fm.cbCardColor, 1, 1);
    cl->addWidget(fm.rbBackgroundCardType3, 2, 0);
    cl->addWidget(fm.cbCardColorMen, 2, 1);
    cl->addWidget(fm.cbCardColorMiss, 2, 2);
    cl->addWidget(named(new QLabel(fill), "lblOpacity"), 3, 0);
    cl->addWidget(fm.tbOpacity, 3, 1, 1, 2);
    grid->addWidget(fill, 1, 0, 1, 2);

    auto* size = named(new QGroupBox(page), "gbCardSize");
    auto* sl = new QFormLayout(size);
    // The lower bound of 1 keeps the sizes and gaps positive. A spin box also clamps what code
    // sets, so a width of 2500 would be shown, and later read back, as 2000.
    fm.edCardWidth = spin(size, "edCardWidth", 1, 2000);
    fm.edCardHeight = spin(size, "edCardHeight", 1, 2000);
    fm.edCardDelta = spin(size, "edCardDelta", 1, 1000);
    fm.edLevelOffset = spin(size, "edLevelOffset", 1, 1000);
    // These rows use the same "-" placeholder as the general page. The label lookup works here
    // because it starts from each field's own parent, which is this group box with its form
    // layout.
    sl->addRow(QStringLiteral("-"), fm.edCardWidth);
    sl->addRow(QStringLiteral("-"), fm.edCardHeight);
    sl->addRow(QStringLiteral("-"), fm.edCardDelta);
    sl->addRow(QStringLiteral("-"), fm.edLevelOffset);
    grid->addWidget(size, 2, 0);

    auto* marks = named(new QGroupBox(page), "gbMarks");
    auto* ml = new QGridLayout(marks);
    fm.lblFontCard = named(new QPushButton(marks), "lblFontCard");
    fm.cbShowDeath = named(new QCheckBox(marks), "cbShowDeath");
    fm.cbShowFavorite = named(new QCheckBox(marks), "cbShowFavorite");
    fm.cbShowRoot = named(new QCheckBox(marks), "cbShowRoot");
    fm.cbRootColor = picker(marks, "cbRootColor");
    fm.cbCollapseStyle = named(new QCheckBox(marks), "cbCollapseStyle");
    ml->addWidget(fm.lblFontCard, 0, 0, 1, 2);
    ml->addWidget(fm.cbShowDeath, 1, 0);
    ml->addWidget(fm.cbShowFavorite, 2, 0);
    ml->addWidget(fm.cbShowRoot, 3, 0);
    ml->addWidget(fm.cbRootColor, 3, 1);
    ml->addWidget(fm.cbCollapseStyle, 4, 0, 1, 2);
    grid->addWidget(marks, 2, 1);
    // The groups occupy rows 0 to 2. The empty row 3 takes the spare height, so the groups stay at
    // the top instead of being stretched.
    grid->setRowStretch(3, 1);

    // Switching between the two buttons emits toggled twice, once for the button going off and
    // once for the one going on. The test of the argument keeps just the second, so the card is
    // fitted once, after the new choice is in place.
    for (QRadioButton* r : {fm.rbFrameType1, fm.rbFrameType2}) {
        QObject::connect(r, &QRadioButton::toggled, &fm, [this](bool on) {
            if (on) {
                fm.FitCardSize();
                fm.onChanged();
            }
        });
    }
    // currentIndexChanged reports changes made by code as well as by the user, so filling this
    // list or selecting a stored frame can also run the handler.
    QObject::connect(fm.cbFrameTypeGraph, &QComboBox::currentIndexChanged, &fm, [this] {
        fm.FitCardSize();
        fm.onChanged();
    });
    // Code 1 is the rounded form, and the radius field shows only for it. Once values are loaded,
    // a radius of 0 becomes 15 on switching to rounded, while a radius of 8 is kept. During
    // loading a stored 0 stays 0, since replacing it would alter the template without the user
    // asking.
    QObject::connect(fm.cbFrameForm, &QComboBox::currentIndexChanged, &fm, [this] {
        const bool rounded = code(fm.cbFrameForm) == 1;
        fm.edFrameRadius->setVisible(rounded);
        if (rounded && fm.edFrameRadius->value() == 0 && fm.loaded())
            fm.edFrameRadius->setValue(15);
        // Needed even when the radius was just set. Going from 0 to 15 already calls onChanged
        // through the spin box, but with an unchanged radius this is the only call that reports
        // the new form.
        fm.onChanged();
    });
    for (QComboBox* c : {fm.cbFrameType})
        QObject::connect(c, &QComboBox::currentIndexChanged, &fm, &TfmTreeSetup::onChanged);
    // The sizes deliberately stop at onChanged. A width or height entered here is not passed to
    // FitCardSize by these connections, so the user's number is not refitted by the very edit that
    // entered it.
    for (QSpinBox* s : {fm.edFrameThick, fm.edFrameRadius, fm.edShadowOffset, fm.edCardWidth, fm.edCardHeight, fm.edCardDelta, fm.edLevelOffset})
        QObject::connect(s, &QSpinBox::valueChanged, &fm, &TfmTreeSetup::onChanged);
    for (ColorPicker* p : {fm.cbFrameColor, fm.cbCardColor, fm.cbCardColorMen, fm.cbCardColorMiss, fm.cbRootColor})
        QObject::connect(p, &ColorPicker::colorChanged, &fm, &TfmTreeSetup::onChanged);
    // The element type has to be spelled out, because check boxes and radio buttons give no common
    // type to deduce from a braced list. Switching a fill type calls onChanged twice, for the
    // button going off and the one going on, so onChanged has to tolerate repeated calls.
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{fm.cbShowShadow, fm.rbBackgroundCardType1, fm.rbBackgroundCardType2,
                                                                      fm.rbBackgroundCardType3, fm.cbShowDeath, fm.cbShowFavorite,
                                                                      fm.cbShowRoot, fm.cbCollapseStyle})
        QObject::connect(b, &QAbstractButton::toggled, &fm, &TfmTreeSetup::onChanged);
    QObject::connect(fm.tbOpacity, &QSlider::valueChanged, &fm, &TfmTreeSetup::onChanged);
    // The card font changes how much room the texts need, so an accepted font goes through
    // FitCardSize before the redraw. When editTemplateFont returns false, nothing is refreshed.
    QObject::connect(fm.lblFontCard, &QPushButton::clicked, &fm, [this] {
        if (editTemplateFont(fm.cardFont, &fm)) {
            fm.showFontLabels();
            fm.FitCardSize();
            fm.onChanged();
        }
    });
    return page;
}

// Builds the field grid with its toolbar and the photo group. Each grid row stands for the entry
// of dxCardFields with the same index, and edits of the prefix, suffix and new-line cells are
// copied straight into that entry. The grid and the vector therefore have to be kept in the same
// order.
QWidget* TreeSetupPageBuilder::buildCardContentPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsCardContent"));
    auto* layout = new QVBoxLayout(page);
    auto* tools = new QHBoxLayout;
    fm.bnAddField = named(new QToolButton(page), "bnAddField");
    fm.bnAddField->setIcon(icon("list-add"));
    // With InstantPopup a click opens the menu at once, so bnAddField needs no clicked handler.
    // The menu is empty at this point; LocalizeCaptions ends by calling rebuildFieldMenu.
    fm.bnAddField->setPopupMode(QToolButton::InstantPopup);
    fm.bnAddField->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    fm.pmFields = new QMenu(fm.bnAddField);
    fm.bnAddField->setMenu(fm.pmFields);
    fm.bnDelField = named(new QToolButton(page), "bnDelField");
    fm.bnDelField->setIcon(icon("list-remove"));
    fm.bnUpField = named(new QToolButton(page), "bnUpField");
    fm.bnUpField->setIcon(icon("go-up"));
    fm.bnDownField = named(new QToolButton(page), "bnDownField");
    fm.bnDownField->setIcon(icon("go-down"));
    for (QToolButton* b : {fm.bnAddField, fm.bnDelField, fm.bnUpField, fm.bnDownField})
        tools->addWidget(b);
    tools->addStretch();
    layout->addLayout(tools);
    fm.grdCardField = named(new QTableWidget(page), "grdCardField");
    // The count has to agree with the seven header texts in LocalizeCaptions and with the column
    // numbers tested in the itemChanged handler below. Inserting a column means changing all
    // three.
    fm.grdCardField->setColumnCount(7);
    fm.grdCardField->verticalHeader()->hide();
    fm.grdCardField->setSelectionBehavior(QAbstractItemView::SelectRows);
    fm.grdCardField->setSelectionMode(QAbstractItemView::SingleSelection);
    fm.grdCardField->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    layout->addWidget(fm.grdCardField, 1);
    auto* photo = named(new QGroupBox(page), "gbPhoto");
    auto* pl = new QGridLayout(photo);
    fm.cbPhoto = combo(photo, "cbPhoto");
    fm.cbShowPhoto = combo(photo, "cbShowPhoto");
    fm.bnFotoLeft = named(new QToolButton(photo), "bnFotoLeft");
    fm.bnFotoTop = named(new QToolButton(photo), "bnFotoTop");
    fm.bnFotoRight = named(new QToolButton(photo), "bnFotoRight");
    fm.bnFotoBottom = named(new QToolButton(photo), "bnFotoBottom");
    // The icons pair with the buttons of the loop below by position: left, top, right, bottom.
    // Reordering one list without the other would put the wrong arrow on a button.
    const char* icons[] = {"go-previous", "go-up", "go-next", "go-down"};
    int i = 0;
    auto* place = new QHBoxLayout;
    // All four buttons have the photo group box as parent, so they form one exclusive group and at
    // most one photo side is checked.
    for (QToolButton* b : {fm.bnFotoLeft, fm.bnFotoTop, fm.bnFotoRight, fm.bnFotoBottom}) {
        b->setCheckable(true);
        b->setAutoExclusive(true);
        b->setIcon(icon(icons[i++]));
        place->addWidget(b);
        // Only the button being switched on reacts. Moving the photo from left to top emits two
        // signals but fits the card once, when the new side is already checked.
        QObject::connect(b, &QToolButton::toggled, &fm, [this](bool on) {
            if (on) {
                fm.FitCardSize();
                fm.onChanged();
            }
        });
    }
    place->addStretch();
    fm.cbShowEmpty = named(new QCheckBox(photo), "cbShowEmpty");
    pl->addWidget(named(new QLabel(photo), "lblPhoto"), 0, 0);
    pl->addWidget(fm.cbPhoto, 0, 1);
    pl->addLayout(place, 1, 1);
    pl->addWidget(named(new QLabel(photo), "lblPhotoClip"), 2, 0);
    pl->addWidget(fm.cbShowPhoto, 2, 1);
    pl->addWidget(fm.cbShowEmpty, 3, 0, 1, 2);
    layout->addWidget(photo);
    QObject::connect(fm.bnDelField, &QToolButton::clicked, &fm, &TfmTreeSetup::bnDelFieldClick);
    QObject::connect(fm.bnUpField, &QToolButton::clicked, &fm, [this] { fm.moveField(-1); });
    QObject::connect(fm.bnDownField, &QToolButton::clicked, &fm, [this] { fm.moveField(1); });
    // Whether and how a photo is shown affects the space a card needs, so this list fits the card
    // first. The clip shape in cbShowPhoto below only asks for a redraw.
    QObject::connect(fm.cbPhoto, &QComboBox::currentIndexChanged, &fm, [this] {
        fm.FitCardSize();
        fm.onChanged();
    });
    QObject::connect(fm.cbShowPhoto, &QComboBox::currentIndexChanged, &fm, &TfmTreeSetup::onChanged);
    // QTableWidget emits itemChanged for changes made by code too, so this also runs while cells
    // are being filled.
    QObject::connect(fm.grdCardField, &QTableWidget::itemChanged, &fm, [this](QTableWidgetItem* item) {
        const int row = item->row();
        // Guards against a cell without a matching entry, for example while the grid and the
        // vector differ in length. With three fields, rows 0 to 2 pass and row 3 is ignored; an
        // item that is not in a table reports row -1.
        if (row < 0 || row >= static_cast<int>(fm.dxCardFields.size()))
            return;
        // The reference points into the vector, so it must not be used after anything that adds or
        // removes card fields.
        CardFieldRow& f = fm.dxCardFields[static_cast<size_t>(row)];
        if (item->column() == 1)
            f.PREF = item->text();
        else if (item->column() == 2)
            f.SUFX = item->text();
        else if (item->column() == 5 && f.FIELD_TAG >= 0) {
            // Reached only for column 5 of a row with a tag of 0 or more. A row with a negative
            // tag, such as the default -1, falls to the return below and its flag stays as it was.
            // Starting a new line changes the card's layout, hence the fit, which prefix and
            // suffix edits do not request here.
            f.NEW_STR = item->checkState() == Qt::Checked;
            fm.FitCardSize();
        } else
            return;
        // Reached only when one of the three handled columns was stored; a change in another
        // column has returned before this, so it causes no redraw.
        fm.onChanged();
    });
    return page;
}

// Lays out four kinds of background, each with the controls it needs in the same row where it has
// any: one colour for the second, two for the third. The picture sample and its buttons follow
// below. Changes of kind or colour go to onChanged, while the two picture buttons hand over to the
// dialog's own handlers.
QWidget* TreeSetupPageBuilder::buildBackgroundPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsBackground"));
    auto* grid = new QGridLayout(page);
    fm.rbBackgroundType1 = named(new QRadioButton(page), "rbBackgroundType1");
    fm.rbBackgroundType2 = named(new QRadioButton(page), "rbBackgroundType2");
    fm.rbBackgroundType3 = named(new QRadioButton(page), "rbBackgroundType3");
    fm.rbBackgroundType4 = named(new QRadioButton(page), "rbBackgroundType4");
    fm.cbBackgroundColor1 = picker(page, "cbBackgroundColor1");
    fm.cbBackgroundColor2_1 = picker(page, "cbBackgroundColor2_1");
    fm.cbBackgroundColor2_2 = picker(page, "cbBackgroundColor2_2");
    fm.imgBackgroundSample = named(new QLabel(page), "imgBackgroundSample");
    // The fixed size keeps the layout steady whatever picture the label shows: a large picture
    // cannot push the buttons down or widen the page.
    fm.imgBackgroundSample->setFixedSize(240, 160);
    fm.imgBackgroundSample->setFrameShape(QFrame::StyledPanel);
    fm.imgBackgroundSample->setAlignment(Qt::AlignCenter);
    fm.bnOpenImage = named(new QPushButton(page), "bnOpenImage");
    fm.bnOpenImage->setIcon(icon("document-open"));
    fm.bnBackSetup = named(new QPushButton(page), "bnBackSetup");
    fm.bnBackSetup->setIcon(icon("transform-move"));
    grid->addWidget(fm.rbBackgroundType1, 0, 0);
    grid->addWidget(fm.rbBackgroundType2, 1, 0);
    grid->addWidget(fm.cbBackgroundColor1, 1, 1);
    grid->addWidget(fm.rbBackgroundType3, 2, 0);
    grid->addWidget(fm.cbBackgroundColor2_1, 2, 1);
    grid->addWidget(fm.cbBackgroundColor2_2, 2, 2);
    grid->addWidget(fm.rbBackgroundType4, 3, 0);
    grid->addWidget(fm.imgBackgroundSample, 4, 0, 1, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(fm.bnOpenImage);
    buttons->addWidget(fm.bnBackSetup);
    buttons->addStretch();
    grid->addLayout(buttons, 5, 0, 1, 3);
    // Row 6 and column 3 hold no control. Giving them the stretch gathers the spare space at the
    // bottom and on the right.
    grid->setRowStretch(6, 1);
    grid->setColumnStretch(3, 1);
    // The four buttons are the only radio buttons directly on this page, so sharing it as parent
    // is enough to make them exclusive. A switch reports twice, for the old and the new choice.
    for (QRadioButton* r : {fm.rbBackgroundType1, fm.rbBackgroundType2, fm.rbBackgroundType3, fm.rbBackgroundType4})
        QObject::connect(r, &QRadioButton::toggled, &fm, &TfmTreeSetup::onChanged);
    for (ColorPicker* p : {fm.cbBackgroundColor1, fm.cbBackgroundColor2_1, fm.cbBackgroundColor2_2})
        QObject::connect(p, &ColorPicker::colorChanged, &fm, &TfmTreeSetup::onChanged);
    QObject::connect(fm.bnOpenImage, &QPushButton::clicked, &fm, &TfmTreeSetup::bnOpenImageClick);
    QObject::connect(fm.bnBackSetup, &QPushButton::clicked, &fm, &TfmTreeSetup::bnBackSetupClick);
    return page;
}

// Builds the fixed controls by hand and the remaining rows from the lineRows() table, whose
// entries name the dialog members to fill. A further line kind of the same shape needs a table
// entry rather than new layout code here, plus its caption and list texts in LocalizeCaptions.
QWidget* TreeSetupPageBuilder::buildLinesPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsLines"));
    auto* grid = new QGridLayout(page);
    auto* colors = named(new QGroupBox(page), "gbLineColors");
    auto* cl = new QVBoxLayout(colors);
    fm.cbLineStyle1 = named(new QRadioButton(colors), "cbLineStyle1");
    fm.cbLineStyle2 = named(new QRadioButton(colors), "cbLineStyle2");
    fm.cbLineStyle3 = named(new QRadioButton(colors), "cbLineStyle3");
    cl->addWidget(fm.cbLineStyle1);
    cl->addWidget(fm.cbLineStyle2);
    cl->addWidget(fm.cbLineStyle3);
    grid->addWidget(colors, 0, 0, 1, 4);
    fm.edVShiftLine = spin(page, "edVShiftLine", 1, 500);
    fm.cbLineStyle = combo(page, "cbLineStyle");
    fm.edRadius = spin(page, "edRadius", 1, 500);
    // Row 0 is taken by the colour group. The counter is captured by reference in the helper below
    // and also advanced directly, so the order of the calls decides the order on the page.
    int row = 1;
    auto line = [&](const char* caption, QComboBox* type, QSpinBox* thick, ColorPicker* color) {
        grid->addWidget(named(new QLabel(page), caption), row, 0);
        grid->addWidget(type, row, 1);
        grid->addWidget(thick, row, 2);
        if (color)
            grid->addWidget(color, row, 3);
        ++row;
    };
    // This row lands in grid row 1 and has no colour, so column 3 stays empty. The shift field
    // then takes row 2, and the table's entries start at row 3.
    line("lblVShift", fm.cbLineStyle, fm.edRadius, nullptr);
    grid->addWidget(named(new QLabel(page), "lblVShiftLine"), row, 0);
    grid->addWidget(fm.edVShiftLine, row++, 1);
    for (const LineRow& r : lineRows()) {
        // The table holds pointers to members, so this assigns the dialog field that the entry
        // names. The member access r.type binds before the .* operator, which is why no
        // parentheses are needed.
        fm.*r.type = combo(page, r.typeName);
        fm.*r.size = spin(page, r.sizeName, 1, 50);
        // A null color member means that the row has no colour picker. It has to be tested before
        // each use, since applying a null pointer to member is undefined; the conditional in the
        // call below does the same.
        if (r.color)
            fm.*r.color = picker(page, r.colorName);
        line(r.caption, fm.*r.type, fm.*r.size, r.color ? fm.*r.color : nullptr);
        // A row that is not previewed is still created and laid out, but its controls get no
        // connection, so changing them asks for no redraw.
        if (!r.previewed)
            continue;
        QObject::connect(fm.*r.type, &QComboBox::currentIndexChanged, &fm, &TfmTreeSetup::onChanged);
        QObject::connect(fm.*r.size, &QSpinBox::valueChanged, &fm, &TfmTreeSetup::onChanged);
        if (r.color)
            QObject::connect(fm.*r.color, &ColorPicker::colorChanged, &fm, &TfmTreeSetup::onChanged);
    }
    // After the loop the counter stands one past the last filled row, so the stretch goes to an
    // empty row however many entries the table has.
    grid->setRowStretch(row, 1);
    for (QRadioButton* r : {fm.cbLineStyle1, fm.cbLineStyle2, fm.cbLineStyle3})
        QObject::connect(r, &QRadioButton::toggled, &fm, &TfmTreeSetup::onChanged);
    QObject::connect(fm.cbLineStyle, &QComboBox::currentIndexChanged, &fm, &TfmTreeSetup::onChanged);
    QObject::connect(fm.edRadius, &QSpinBox::valueChanged, &fm, &TfmTreeSetup::onChanged);
    return page;
}

// Builds the fan chart's controls as one grid with a running row counter. Choosing the colour kind
// has its own handler, and the fan type also decides which of the other controls are enabled; the
// rest go to onChanged.
QWidget* TreeSetupPageBuilder::buildSectorPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsSector"));
    auto* grid = new QGridLayout(page);
    fm.cbTypeT4 = combo(page, "cbTypeT4");
    fm.edRadius1 = spin(page, "edRadius1", 10, 1000);
    fm.edRadius2 = spin(page, "edRadius2", 10, 1000);
    fm.edDelta = spin(page, "edDelta", 0, 1000);
    fm.edDeltaR = spin(page, "edDeltaR", 0, 100);
    fm.cbColorT4 = combo(page, "cbColorT4");
    fm.cbColor1_T4 = picker(page, "cbColor1_T4");
    fm.cbColor2_T4 = picker(page, "cbColor2_T4");
    fm.cbColor3_T4 = picker(page, "cbColor3_T4");
    fm.cbColor4_T4 = picker(page, "cbColor4_T4");
    fm.cbFrameTypeT4 = combo(page, "cbFrameTypeT4");
    fm.edFrameThickT4 = spin(page, "edFrameThickT4", 1, 100);
    fm.cbFrameColorT4 = picker(page, "cbFrameColorT4");
    fm.cbLineTypeT4 = combo(page, "cbLineTypeT4");
    fm.edLineThickT4 = spin(page, "edLineThickT4", 1, 100);
    fm.cbLineColorT4 = picker(page, "cbLineColorT4");
    fm.lblFontCardSection = named(new QPushButton(page), "lblFontCardSection");
    int row = 0;
    // Puts a named, still empty label in column 0 and up to three controls in columns 1 to 3, then
    // moves to the next row. Omitted controls default to null and leave their cells free.
    auto add = [&](const char* caption, QWidget* a, QWidget* b = nullptr, QWidget* c = nullptr) {
        grid->addWidget(named(new QLabel(page), caption), row, 0);
        grid->addWidget(a, row, 1);
        if (b)
            grid->addWidget(b, row, 2);
        if (c)
            grid->addWidget(c, row, 3);
        ++row;
    };
    add("lblTypeT4", fm.cbTypeT4);
    add("lblRadius1", fm.edRadius1);
    add("lblRadius2", fm.edRadius2);
    add("lblDelta", fm.edDelta);
    add("lblDeltaR", fm.edDeltaR);
    add("lblColorT4", fm.cbColorT4);
    auto* colours = new QHBoxLayout;
    for (ColorPicker* p : {fm.cbColor1_T4, fm.cbColor2_T4, fm.cbColor3_T4, fm.cbColor4_T4})
        colours->addWidget(p);
    colours->addStretch();
    // The four pickers share one cell of three columns, so their widths do not affect the columns
    // of the other rows. They have no label of their own and continue the colour row above.
    grid->addLayout(colours, row++, 1, 1, 3);
    add("lblFrameT4", fm.cbFrameTypeT4, fm.edFrameThickT4, fm.cbFrameColorT4);
    add("lblLineT4", fm.cbLineTypeT4, fm.edLineThickT4, fm.cbLineColorT4);
    grid->addWidget(fm.lblFontCardSection, row++, 0, 1, 4);
    grid->setRowStretch(row, 1);
    // activated fires only for a choice by the user, so selecting a stored colour kind from code
    // does not run fanColorKindChanged. The index follows the order of the texts in
    // LocalizeCaptions: 0 transparent, 1 one colour, 2 two colours, 3 many.
    QObject::connect(fm.cbColorT4, &QComboBox::activated, &fm, [this](int index) { fm.fanColorKindChanged(index); });
    QObject::connect(fm.cbTypeT4, &QComboBox::currentIndexChanged, &fm, [this] {
        // Code 2 is the cellular fan, the third text given to this list in LocalizeCaptions. The
        // ring gap and the connecting line settings are enabled only for it; with code 0 or 1 they
        // are greyed out but keep their values.
        const bool cellular = code(fm.cbTypeT4) == 2;
        fm.edDeltaR->setEnabled(cellular);
        for (QWidget* w : std::initializer_list<QWidget*>{fm.cbLineTypeT4, fm.edLineThickT4, fm.cbLineColorT4})
            w->setEnabled(cellular);
        fm.onChanged();
    });
    for (QComboBox* c : {fm.cbFrameTypeT4, fm.cbLineTypeT4})
        QObject::connect(c, &QComboBox::currentIndexChanged, &fm, &TfmTreeSetup::onChanged);
    for (QSpinBox* s : {fm.edRadius1, fm.edRadius2, fm.edDelta, fm.edDeltaR, fm.edFrameThickT4, fm.edLineThickT4})
        QObject::connect(s, &QSpinBox::valueChanged, &fm, &TfmTreeSetup::onChanged);
    for (ColorPicker* p : {fm.cbColor1_T4, fm.cbColor2_T4, fm.cbColor3_T4, fm.cbColor4_T4, fm.cbFrameColorT4, fm.cbLineColorT4})
        QObject::connect(p, &ColorPicker::colorChanged, &fm, &TfmTreeSetup::onChanged);
    // Edits the same cardFont as the button on the card view page, so a font chosen in either
    // place applies to both. Here there is no card to fit, so FitCardSize is not called.
    QObject::connect(fm.lblFontCardSection, &QPushButton::clicked, &fm, [this] {
        if (editTemplateFont(fm.cardFont, &fm)) {
            fm.showFontLabels();
            fm.onChanged();
        }
    });
    return page;
}

// Sets the texts of controls that already exist, so it has to run after the pages are built and
// added: the dialog's pointers are used without a check. It also fills most of the fixed choice
// lists, so those lists are empty until it has run.
void TreeSetupPageBuilder::LocalizeCaptions()
{
    fm.setWindowTitle(S(LocRes::sSettingsTree));
    // Tabs are addressed by position, so the pages have to be added in this order: general, card
    // view, card content, background, lines, sector. A different order would put captions on the
    // wrong pages.
    fm.pages->setTabText(0, S(LocRes::sGeneral));
    fm.pages->setTabText(1, S(LocRes::sCardView) + QStringLiteral(" - ") + S(LocRes::sView));
    fm.pages->setTabText(2, S(LocRes::sCardView) + QStringLiteral(" - ") + S(LocRes::sContent));
    fm.pages->setTabText(3, S(LocRes::sBackground));
    fm.pages->setTabText(4, S(LocRes::sLines));
    fm.pages->setTabText(5, S(LocRes::sSector));
    // The group is found by its object name and used without a null check, so it must already be
    // in the dialog. The page methods above do not create it.
    fm.findChild<QGroupBox*>(QStringLiteral("gbExample"))->setTitle(S(LocRes::sExample));
    // Finds the label that QFormLayout made for a field, by way of the layout of the field's
    // parent. If that layout is not a form, or the label column holds something other than a
    // QLabel, nothing happens, so a field moved into a grid would silently lose its caption.
    auto label = [this](QWidget* field, const QString& text) {
        if (auto* form = qobject_cast<QFormLayout*>(field->parentWidget()->layout()))
            if (auto* l = qobject_cast<QLabel*>(form->labelForField(field)))
                l->setText(text);
    };
    label(fm.edTemplName, S(LocRes::sTemplName));
    label(fm.cbCategory, S(LocRes::sCategory));
    label(fm.lblFontTitle, S(LocRes::sFont));
    label(fm.edFooter, S(LocRes::sFooter));
    label(fm.cbChildSort, S(LocRes::sChildSort));
    label(fm.cbMWLine, S(LocRes::sLayout));
    label(fm.edCardWidth, S(LocRes::sWidth));
    label(fm.edCardHeight, S(LocRes::sHeight));
    label(fm.edCardDelta, S(LocRes::sBetweenSpouses));
    label(fm.edLevelOffset, S(LocRes::sBetweenGenerations));
    fm.cbShowTitle->setText(S(LocRes::sTitleCaption));
    fm.bnParentsUp->setText(S(LocRes::sParentsUp));
    fm.bnParentsDown->setText(S(LocRes::sParentsDown));
    fm.cbShowAdopChilds->setText(S(LocRes::sShowAdopChild));
    fm.cbShowAdopParents->setText(S(LocRes::sShowAdopParents));
    fm.cbShowFormerSpouse->setText(S(LocRes::sShowFormerSpouse));
    fm.cbShowNoOfficialSpouse->setText(S(LocRes::sShowNoOfficialSpouse));
    // Both lists share these texts and their order, so the same position means the same scope for
    // former and for unofficial partners.
    const QStringList where{S(LocRes::sShowForAllNodes), S(LocRes::sShowForRootNode), S(LocRes::sShowExceptRootNode)};
    fillCodes(fm.cbShowFormerSpouseType, where);
    fillCodes(fm.cbShowNoOfficialSpouseType, where);
    fm.cbStatCommon->setText(S(LocRes::sGeneralStat));
    fm.cbStatLevel->setText(S(LocRes::sShowStatLevel));
    fillCodes(fm.cbChildSort, {S(LocRes::sChildOrderEntryAsc), S(LocRes::sChildOrderEntryDesc),
                            S(LocRes::sChildOrderBirthAsc), S(LocRes::sChildOrderBirthDesc), S(LocRes::sChildOrderNone)});
    fillCodes(fm.cbMWLine, {S(LocRes::sMWLine1), S(LocRes::sMWLine2), S(LocRes::sMWLine3)});
    fm.cbShowSpouse->setText(S(LocRes::sShowSpouse));
    fm.rbT5_1->setText(S(LocRes::sShowSpouse1));
    fm.rbT5_2->setText(S(LocRes::sShowSpouse2));
    fm.grdPartnerT5->setHorizontalHeaderLabels({S(LocRes::sSpouseFullName)});
    fm.bnPartnerT5Up->setToolTip(S(LocRes::sUp));
    fm.bnPartnerT5Down->setToolTip(S(LocRes::sDown));

    fm.findChild<QGroupBox*>(QStringLiteral("gbFrame"))->setTitle(S(LocRes::sFrame));
    fm.rbFrameType1->setText(S(LocRes::sSimpleFrame));
    fm.rbFrameType2->setText(S(LocRes::sGraphicFrame));
    fillCodes(fm.cbFrameType, dashTexts());
    // The order counts: the handler of cbFrameForm takes code 1, the second text, as rounded
    // corners. Putting another form between the two would shift that meaning.
    fillCodes(fm.cbFrameForm, {S(LocRes::sPhotoRect), S(LocRes::sPhotoRectRound)});
    fm.cbShowShadow->setText(S(LocRes::sShadow));
    fm.findChild<QGroupBox*>(QStringLiteral("gbCardFill"))->setTitle(S(LocRes::sBackground));
    fm.rbBackgroundCardType1->setText(S(LocRes::sWithoutColor));
    fm.rbBackgroundCardType2->setText(S(LocRes::sOneColor));
    fm.rbBackgroundCardType3->setText(S(LocRes::sSelectColorGender));
    fm.findChild<QLabel*>(QStringLiteral("lblOpacity"))->setText(S(LocRes::sTransparency));
    fm.findChild<QGroupBox*>(QStringLiteral("gbCardSize"))->setTitle(S(LocRes::sCardSize));
    fm.findChild<QGroupBox*>(QStringLiteral("gbMarks"))->setTitle(S(LocRes::sMarker));
    fm.cbShowDeath->setText(S(LocRes::sMarkDead));
    fm.cbShowFavorite->setText(S(LocRes::sMarkFav));
    fm.cbShowRoot->setText(S(LocRes::sColorRootNode));
    fm.cbCollapseStyle->setText(S(LocRes::sCollapseStyle));

    fm.bnAddField->setText(S(LocRes::sAdd));
    fm.bnDelField->setToolTip(S(LocRes::sDel));
    fm.bnUpField->setToolTip(S(LocRes::sUp));
    fm.bnDownField->setToolTip(S(LocRes::sDown));
    fm.grdCardField->setHorizontalHeaderLabels({S(LocRes::sFieldName), S(LocRes::sPrefix), S(LocRes::sSuffix), S(LocRes::sSex),
                                             S(LocRes::sLiveDead), S(LocRes::sNewLine), S(LocRes::sFont)});
    fm.findChild<QGroupBox*>(QStringLiteral("gbPhoto"))->setTitle(S(LocRes::sPhoto));
    fm.findChild<QLabel*>(QStringLiteral("lblPhoto"))->setText(S(LocRes::sShowPhoto));
    fm.findChild<QLabel*>(QStringLiteral("lblPhotoClip"))->setText(S(LocRes::sFrame));
    fillCodes(fm.cbPhoto, {S(LocRes::sShow), S(LocRes::sShowPhoto1), S(LocRes::sShowPhoto2)});
    fillCodes(fm.cbShowPhoto, {S(LocRes::sPhotoRect), S(LocRes::sPhotoEllipse), S(LocRes::sPhotoRectRound),
                            S(LocRes::sPhotoCircle)});
    fm.bnFotoLeft->setToolTip(S(LocRes::sFotoLeft));
    fm.bnFotoTop->setToolTip(S(LocRes::sFotoTop));
    fm.bnFotoRight->setToolTip(S(LocRes::sFotoRight));
    fm.bnFotoBottom->setToolTip(S(LocRes::sFotoBottom));
    fm.cbShowEmpty->setText(S(LocRes::sShowEmptyValue));

    fm.rbBackgroundType1->setText(S(LocRes::sWithoutBackground));
    fm.rbBackgroundType2->setText(S(LocRes::sOneColorBack));
    fm.rbBackgroundType3->setText(S(LocRes::sTwoColorBack));
    fm.rbBackgroundType4->setText(S(LocRes::sBackgroundImage));
    fm.bnOpenImage->setText(S(LocRes::sOpen));
    fm.bnBackSetup->setText(S(LocRes::sBackMode));

    fm.findChild<QGroupBox*>(QStringLiteral("gbLineColors"))->setTitle(S(LocRes::sLineColor));
    // Despite their prefix, these three are radio buttons that choose how lines are coloured. The
    // similarly named cbLineStyle below is a combo box for the shape of the lines.
    fm.cbLineStyle1->setText(S(LocRes::sLineStyle1));
    fm.cbLineStyle2->setText(S(LocRes::sLineStyle2));
    fm.cbLineStyle3->setText(S(LocRes::sLineStyle3));
    fillCodes(fm.cbLineStyle, {S(LocRes::sStraightLine), S(LocRes::sPolyline), S(LocRes::sPolylineCorner)});
    // The simple frame's list and these seven share dashTexts(), so the same position means the
    // same dash pattern in each of them.
    for (QComboBox* c : {fm.cbLineType, fm.cbLineTypeAdop, fm.cbLineType1, fm.cbLineType2, fm.cbLineType3, fm.cbFrameTypeT4, fm.cbLineTypeT4})
        fillCodes(c, dashTexts());
    // The two marker lists are not interchangeable. Both start with hiding, but a circle is the
    // second entry for children and the third for divorces, where a cross comes before it.
    fillCodes(fm.cbMarkChild, {S(LocRes::sHide), S(LocRes::sCircle), S(LocRes::sSquare)});
    fillCodes(fm.cbMarkRazvod, {S(LocRes::sHide), S(LocRes::sCross), S(LocRes::sCircle), S(LocRes::sSquare)});
    // Pairs label object names from the lines and sector pages with their texts. The names have to
    // match those given when the labels were made, some of which come from the captions in
    // lineRows().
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
    // A name without a matching label is skipped, unlike the direct lookups above, so a misspelt
    // entry shows up only as a label left blank.
    for (const auto& [name, key] : lineCaptions)
        if (auto* l = fm.findChild<QLabel*>(QString::fromLatin1(name)))
            l->setText(S(key));
    // The cellular type has to stay third, because buildSectorPage compares the code with 2 to
    // enable the ring gap and the line controls.
    fillCodes(fm.cbTypeT4, {S(LocRes::sFanFullCircle), S(LocRes::sFanSectoral), S(LocRes::sFanCellular)});
    fillCodes(fm.cbColorT4, {S(LocRes::sFanColorTransparent), S(LocRes::sFanColorMono), S(LocRes::sFanColorTwo),
                          S(LocRes::sFanColorMulti)});
    fm.bnCancel->setText(S(LocRes::sCancel));
    // Comes last and needs pmFields, which buildCardContentPage creates without entries.
    fm.rebuildFieldMenu();
}

} // namespace kl::charts
