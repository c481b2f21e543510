// The settings dialog's frame: pages, captions, opening and closing.
#include "mainwindow/setup/TfmSetup.h"
#include "mainwindow/setup/SetupValues.h"
#include "mainwindow/setup/SetupListCommands.h"

#include "mainwindow/backstage/CommandIcons.h"

#include "common/MainState.h"
#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
#include "mainwindow/TfmMain.h"
#include "platform/settings/Registry.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/WaitCursor.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kl {

namespace {

// done() writes the window's placement under this key and showEvent() reads it back, so both must
// use the same one.
const QString kSetupKey = QStringLiteral("SOFTWARE\\KL\\fmSetup");

// Returns the pointer it was given, with its own type, so that a control can be created, named and
// stored in one expression. The name is more than a debugging aid: LocalizeCaptions finds the
// controls by it, so a name changed here must change in kCaptions as well.
template <typename T>
T* named(T* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// Makes a page heading in bold at 1.3 times the inherited size, so 10 points become 13. Its text
// stays empty until LocalizeCaptions sets it by name.
QLabel* titleLabel(QWidget* page, const char* name)
{
    auto* l = named(new QLabel(page), name);
    QFont f = l->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    l->setFont(f);
    return l;
}

// A label for `field`, named "lbl" + the field's name, so that the captions find it.
QLabel* labelFor(QWidget* field)
{
    // The field must already have its parent and its object name, as both are read here. A field
    // named later would get a label called just "lbl_", which no caption finds.
    auto* l = new QLabel(field->parentWidget());
    l->setObjectName(QStringLiteral("lbl_") + field->objectName());
    l->setBuddy(field);
    return l;
}

// The name does double duty: it is the object name for the captions and the key passed to
// commandIcon, so renaming a button also changes which icon is asked for. OK and Cancel are left
// without an icon.
QPushButton* button(QWidget* parent, const char* name)
{
    QPushButton* b = named(new QPushButton(parent), name);
    // The list commands show their kind's icon, as the main window's do.
    const QString n = QString::fromLatin1(name);
    if (n != QLatin1String("bnOk") && n != QLatin1String("bnCancel"))
        b->setIcon(commandIcon(n));
    return b;
}

// The table starts without rows. Selection is by whole row and one row at a time, so the commands
// beside a grid have a single row to act on.
QTableWidget* grid(QWidget* parent, const char* name, int columns)
{
    auto* g = named(new QTableWidget(0, columns, parent), name);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->verticalHeader()->setVisible(false);
    g->horizontalHeader()->setStretchLastSection(true);
    return g;
}

// The stretch at the end keeps the buttons together at the top when the grid beside them grows.
// The layout comes back without an owner, so the caller has to add it to another layout, which
// then takes it over.
QVBoxLayout* buttonColumn(std::initializer_list<QPushButton*> buttons)
{
    auto* col = new QVBoxLayout;
    for (QPushButton* b : buttons)
        col->addWidget(b);
    col->addStretch();
    return col;
}

// Which text of a control a caption goes to.
enum class Target { Text, Hint, TextHint, Label, Column, Item, Items };

// One text for one place on a control. The object is looked up by name, and the same object may
// have several entries, such as a text, a hint and column headers. The index counts only for
// Column, Item and Items. Item serves the navigation list and combo boxes, while Items serves
// combo boxes only and may put a number before the text.
struct Caption {
    const char* object;
    LocRes key;
    Target target = Target::Text;
    int index = 0; // column or item
};

// The captions in the order the dialog sets them, page by page.
const Caption kCaptions[] = {
    {"fmSetup", sPreferences},
    {"bnCancel", sCancel},
    {"nbSetup", sGeneral, Target::Item, 0},
    {"nbSetup", sPersons, Target::Item, 2},
    {"nbSetup", sNamesOpt, Target::Item, 3},
    {"nbSetup", sDocs, Target::Item, 4},
    {"nbSetup", sPlaces, Target::Item, 5},
    {"nbSetup", sNotif, Target::Item, 6},
    {"nbSetup", sSystem, Target::Item, 7},
    // General
    {"edFolderProject", sFolderProject, Target::Label},
    {"bnSelectFolder", sSelect},
    {"bnSelectFolder", sSelectFolder, Target::Hint},
    {"lblCaptionPage1", sGenAppSetting},
    {"gbAgeFather", sAgeFather},
    {"gbAgeMother", sAgeMother},
    {"edMinF", sMinAgeFather, Target::Label},
    {"edMaxF", sMaxAgeFather, Target::Label},
    {"edMinM", sMinAgeMother, Target::Label},
    {"edMaxM", sMaxAgeMother, Target::Label},
    {"gbDate", sDate},
    {"cbDateFormat", sDateFormat, Target::Label},
    {"cbJulianDate", sJulianDateFormat, Target::Label},
    {"cbDateStrFormat", sDataStrFormat, Target::Label},
    {"lblDataStrExample", sExample, Target::Label},
    {"cbDateStrFormat", sDataStrFormatVar1, Target::Items, 0},
    {"cbDateStrFormat", sDataStrFormatVar2, Target::Items, 1},
    {"cbDateStrFormat", sDataStrFormatVar3, Target::Items, 2},
    {"cbJulianDate", sJulianDate1, Target::Items, 0},
    {"cbJulianDate", sJulianDate2, Target::Items, 1},
    {"cbJulianDate", sJulianDate3, Target::Items, 2},
    {"cbAutoSepar", sAutoSepar},
    {"cbScale", sScaleImage, Target::Label},
    {"cbFirstChar", sFirstChar},
    {"cbConfirmArch", sZipConfirm},
    {"cbConfirmAfterExport", sAfterExportConfirm},
    {"cbConfirmAfterSiteExport3", sAfterSiteExportConfirm},
    // Persons
    {"lblCaptionPage2", sSettingPers},
    {"tlFactType", sSetPersText, Target::Label},
    {"bnAddFactTypeCat", sAddCategory, Target::TextHint},
    {"bnAddFactType", sCreate},
    {"bnAddFactType", sAddNewFactHint, Target::Hint},
    {"bnDelFactType", sDel},
    {"bnDelFactType", sDelFactHint, Target::Hint},
    {"bnEditList", sValues},
    {"bnEditList", sValuesEditHint, Target::Hint},
    {"bnUp", sUp, Target::TextHint},
    {"bnDown", sDown, Target::TextHint},
    {"tlFactType", sEvenTypeName, Target::Column, 0},
    {"tlFactType", sTypeColumn, Target::Column, 1},
    {"tlFactType", sSize, Target::Column, 2},
    {"tlFactType", sShowInTable, Target::Column, 3},
    {"tlFactType", sShowInStat, Target::Column, 4},
    {"tlFactType", sGedcomCode, Target::Column, 5},
    // Names
    {"lblCaptionPage3", sSettingNames},
    {"grdTempl", sTemplateList, Target::Label},
    {"grdTempl", sTemplate, Target::Column, 0},
    {"grdTempl", sUseForMen, Target::Column, 1},
    {"grdTempl", sUseForWomen, Target::Column, 2},
    {"grdTempl", sUseForOther, Target::Column, 3},
    {"bnAddTempl", sCreate},
    {"bnAddTempl", sAddTemplHint, Target::Hint},
    {"bnEditTempl", sEdit},
    {"bnEditTempl", sEditTemplHint, Target::Hint},
    {"bnDelTempl", sDel},
    {"bnDelTempl", sDelTemplHint, Target::Hint},
    // Documents
    {"lblCaptionPage4", sSettingDoc},
    {"gbFrame", sCaptionFrameParam},
    {"cbLineType", sTypeLine, Target::Label},
    {"cbLineType", sSolid, Target::Items, 0},
    {"cbLineType", sDash, Target::Items, 1},
    {"cbLineType", sDotted, Target::Items, 2},
    {"cbLineType", sDashDotted, Target::Items, 3},
    {"cbLineType", sStrokeTwoDotted, Target::Items, 4},
    {"edLineThick", sLineThick, Target::Label},
    {"cbLineColor", sLineColor, Target::Label},
    {"cbShowCaption", sNameObject, Target::Label},
    {"cbShowCaption", sCaptionHide, Target::Items, 0},
    {"cbShowCaption", sCaptionTop, Target::Items, 1},
    {"cbShowCaption", sCaptionBottom, Target::Items, 2},
    {"cbLineColorAuto", sRandomColor},
    {"cbCreateDoc", sClickAction, Target::Label},
    {"cbCreateDoc", sCreateDocView1, Target::Item, 0},
    {"cbCreateDoc", sCreateDocView2, Target::Item, 1},
    {"cbClickDoc", sDblClickAction, Target::Label},
    {"cbClickDoc", sClickDocView, Target::Item, 0},
    {"cbClickDoc", sClickDocEdit, Target::Item, 1},
    {"grdDocTabs", sCatPhoto, Target::Label},
    {"grdDocTabs", sIcon, Target::Column, 0},
    {"grdDocTabs", sEvenTypeName, Target::Column, 1},
    {"grdDocTabs", sHints, Target::Column, 2},
    {"bnAddDocTab", sCreate},
    {"bnDelDocTab", sDel},
    {"bnUpDocTab", sUp},
    {"bnDownDocTab", sDown},
    {"grdDocType", sFileTypes, Target::Label},
    {"grdDocType", sFileExt, Target::Column, 0},
    {"grdDocType", sFileType, Target::Column, 1},
    {"grdDocType", sTypeDoc, Target::Column, 2},
    {"bnAddDocType", sCreate},
    {"bnAddDocType", sAddDocTypeHint, Target::Hint},
    {"tbQuality", sQuality, Target::Label},
    // Places
    {"cbTypeMap", sMapType, Target::Label},
    {"cbTypeMap", sGoogleMaps, Target::Item, 0},
    {"cbTypeMap", sYandexMaps, Target::Item, 1},
    {"cbTypeMap", sNoMaps, Target::Item, 2},
    {"cbUseGoogleMaps", sUseGoogleMap},
    {"edLetterCount", sLetterCount, Target::Label},
    {"lblCaptionPage5", sSettingPlace},
    {"grdPlaceType", sTypePlaces, Target::Label},
    {"grdPlaceType", sIcon, Target::Column, 0},
    {"grdPlaceType", sTypeName, Target::Column, 1},
    {"grdPlaceType", sGoogleGeoCode, Target::Column, 2},
    {"grdPlaceType", sDescription, Target::Column, 3},
    {"bnAddPlaceType", sCreate, Target::TextHint},
    {"bnDelPlaceType", sDel, Target::TextHint},
    // Notifications
    {"lblCaptionPage6", sSettingNotify},
    {"lblTextNotification", sWarnSetup},
    {"grdNotify", sTypeEven, Target::Column, 0},
    {"grdNotify", sWhenDisplay, Target::Column, 1},
    {"bnAddNotify", sCreate},
    {"bnAddNotify", sAddNotifHint, Target::Hint},
    {"bnDelNotify", sDel},
    {"bnDelNotify", sDelNotifHint, Target::Hint},
    // System
    {"lblCaptionPage7", sSystemCaption},
    {"edPortNo", sPortNo, Target::Label},
    {"cbCheckUpdate", sCheckUpdate},
    {"gbProxy", sProxyServer},
    {"rbProxyNo", sProxyNo},
    {"rbProxyYes", sProxyYes},
    {"edProxyHost", sHost, Target::Label},
    {"edProxyPort", sPort, Target::Label},
    {"cbProxyAuth", sProxyAuth},
    {"edProxyLogin", sLogin, Target::Label},
    {"edProxyPass", sPassword, Target::Label},
    // Appearance
    {"nbSetup", sInterface, Target::Item, 8},
    {"lblCaptionPage8", sInterfaceSetup},
    {"gbFont", sProgramFont},
    {"cbFontName", sFont, Target::Label},
    {"cbFontSize", sSize, Target::Label},
    {"lblFontMain", sExample, Target::Label},
    {"cxLabel2", sWarnFonts},
    {"cbShowHeader", sShowHeader},
    {"cbShowHeaderTree", sShowHeaderTree},
    {"cbHeaderImage1", sHeaderImage1, Target::Items, 0},
    {"cbHeaderImage1", sHeaderImage2, Target::Items, 1},
    {"cbHeaderImage1", sHeaderImage3, Target::Items, 2},
    {"cbHeaderImage2", sHeaderImage1, Target::Items, 0},
    {"cbHeaderImage2", sHeaderImage2, Target::Items, 1},
    {"cbHeaderImage2", sHeaderImage3, Target::Items, 2},
    {"cbHeaderImage1", sBackgroundImage, Target::Label},
    {"cbHeaderImage2", sBackgroundImage, Target::Label},
    {"cbSmallIcons", sSmallIcons},
    {"cbWordWrap", sWordWrapComment},
    {"cbFontSize", sFontSmall, Target::Item, 0},
    {"cbFontSize", sFontMedium, Target::Item, 1},
    {"cbFontSize", sFontLarge, Target::Item, 2},
    {"tbPhotoZoom", sPhotoScale, Target::Label},
    {"cbTabStyle", sTabStyle1, Target::Items, 0},
    {"cbTabStyle", sTabStyle2, Target::Items, 1},
    {"cbTabStyle", sTabStyle3, Target::Items, 2},
    {"cbTabStyle", sTabStyle, Target::Label},
    // Types of events
    {"nbSetup", sEventTypes, Target::Item, 9},
    {"lblCaptionPage9", sEvenTabSetup},
    {"grdEvenTabs", sTabs, Target::Label},
    {"grdEvenTabs", sIcon, Target::Column, 0},
    {"grdEvenTabs", sEvenTypeName, Target::Column, 1},
    {"grdEvenTabs", sHints, Target::Column, 2},
    {"grdEvenTabs", sSetColumns, Target::Column, 3},
    {"bnAddEvenTab", sCreate},
    {"bnDelEvenTab", sDel},
    {"bnUpEvenTab", sUp, Target::Hint},
    {"bnDownEvenTab", sDown, Target::Hint},
    {"grdEvents", sEvenInType, Target::Label},
    {"grdEvents", sTypeEven, Target::Column, 0},
    {"bnAddEven", sCreate},
    {"bnDelEven", sDel},
    {"bnUpEven", sUp, Target::Hint},
    {"bnDownEven", sDown, Target::Hint},
};

} // namespace

// Returns true only if the dialog was closed by an accept that passed confirm(). Cancelling or
// closing the window gives false.
bool ShowSetup(int page)
{
    TfmSetup dialog(fmMain);
    {
        // The inner block ends the wait scope as soon as the values are loaded. Without it, the
        // scope would last for the whole modal run below.
        ui::WaitScope wait;
        dialog.load(page);
    }
    return ui::execModal(dialog) == QDialog::Accepted;
}

// The order matters. Both helpers exist before the pages, because the slots connected while
// building forward to them. The pages come before connectFlags(), which needs the control
// pointers. Captions and values are not set here: LocalizeCaptions and load() do that on the
// finished controls.
TfmSetup::TfmSetup(QWidget* parent)
    : QDialog(parent)
    , listCommands_(std::make_unique<SetupListCommands>(*this))
    , values_(std::make_unique<SetupValues>(*this))
{
    setObjectName(QStringLiteral("fmSetup"));
    setProperty("helpContext", 1079);
    nbSetup = named(new QListWidget(this), "nbSetup");
    // Nine pages with a separator after General; an item's tag is its page + 1.
    for (int i = 0; i < 10; ++i) {
        auto* item = new QListWidgetItem(nbSetup);
        // Row 1 is the separator. It can't be selected and gets no tag, so the handler of
        // currentRowChanged ignores it even if it becomes current.
        if (i == 1) {
            item->setFlags(Qt::NoItemFlags);
            item->setSizeHint(QSize(10, 8));
            continue;
        }
        // Row 0 gets tag 1, row 2 gets tag 2 and row 9 gets tag 9. Less one, these are the pages
        // 0, 1 and 8. The separator takes up the one step between row and page from row 2 on.
        item->setData(Qt::UserRole, i == 0 ? 1 : i);
    }
    pages = named(new QStackedWidget(this), "dxLayoutControl1Group1");
    const char* const groups[] = {"dxLayoutControl1Group2", "dxLayoutControl1Group3", "dxLayoutControl1Group4",
                                  "dxLayoutControl1Group12", "dxLayoutControl1Group15", "dxLayoutControl1Group18",
                                  "dxLayoutControl1Group20", "dxLayoutControl1Group22", "dxLayoutControl1Group40"};
    QWidget* page[9];
    // Pages enter the stack in array order, so the index here is the page number that showPage()
    // and currentPage() use. Moving a page means changing the build calls below, the rows of the
    // navigation list and its captions together.
    for (int i = 0; i < 9; ++i) {
        page[i] = named(new QWidget(pages), groups[i]);
        pages->addWidget(page[i]);
    }
    buildGeneral(page[0]);
    buildPersons(page[1]);
    buildNames(page[2]);
    buildDocuments(page[3]);
    buildPlaces(page[4]);
    buildNotify(page[5]);
    buildSystem(page[6]);
    buildInterface(page[7]);
    buildEvents(page[8]);

    bnOk = button(this, "bnOk");
    bnOk->setText(QStringLiteral("&OK"));
    bnOk->setDefault(true);
    bnCancel = button(this, "bnCancel");
    // accept() is virtual, so this click runs TfmSetup::accept and its check first, although the
    // connection names the base class.
    connect(bnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(bnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addWidget(nbSetup);
    row->addWidget(pages, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bnOk);
    buttons->addWidget(bnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row, 1);
    layout->addLayout(buttons);
    resize(1180, 760);
    // While loading_ is set, a row change made by the program must not turn the page. The row is
    // -1 when the list has no current item, and item(-1) would be null.
    connect(nbSetup, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row < 0)
            return;
        const QVariant tag = nbSetup->item(row)->data(Qt::UserRole);
        if (tag.isValid() && !loading_)
            showPage(tag.toInt() - 1);
    });
    // Connected last, when the build functions have created the controls. The changes they make
    // themselves, such as setting ranges and adding items, therefore raise no change flag.
    connectFlags();
}

// Defined in this file, where both helper classes are complete types: std::unique_ptr needs the
// full type to delete its object.
TfmSetup::~TfmSetup() = default;

// Sets the pattern for the other build functions: create a control with its parent, name it, then
// make its label with labelFor, which reads both. Translated texts are left empty here. Only texts
// that are the same in all languages, such as date patterns and percentages, are written directly.
void TfmSetup::buildGeneral(QWidget* page)
{
    auto* v = new QVBoxLayout(page);
    v->addWidget(titleLabel(page, "lblCaptionPage1"));
    auto* form = new QFormLayout;
    edFolderProject = named(new QLineEdit(page), "edFolderProject");
    // The folder can't be typed. The user changes it through the button next to it, which calls
    // bnSelectFolderClick.
    edFolderProject->setReadOnly(true);
    bnSelectFolder = button(page, "bnSelectFolder");
    auto* folder = new QHBoxLayout;
    folder->addWidget(edFolderProject, 1);
    folder->addWidget(bnSelectFolder);
    form->addRow(labelFor(edFolderProject), folder);
    v->addLayout(form);
    auto* ages = new QHBoxLayout;
    // Takes the two member pointers by reference, so that one call creates a group box and also
    // fills in the members. Each spin box is limited to 0 to 150 by itself. The calls below give
    // the father's and the mother's boxes the same layout.
    auto ageBox = [page](const char* name, QSpinBox*& min, const char* minName, QSpinBox*& max, const char* maxName) {
        auto* box = named(new QGroupBox(page), name);
        auto* f = new QFormLayout(box);
        min = named(new QSpinBox(box), minName);
        max = named(new QSpinBox(box), maxName);
        for (QSpinBox* s : {min, max})
            s->setRange(0, 150);
        f->addRow(labelFor(min), min);
        f->addRow(labelFor(max), max);
        return box;
    };
    ages->addWidget(ageBox("gbAgeFather", edMinF, "edMinF", edMaxF, "edMaxF"));
    ages->addWidget(ageBox("gbAgeMother", edMinM, "edMinM", edMaxM, "edMaxM"));
    v->addLayout(ages);
    auto* date = named(new QGroupBox(page), "gbDate");
    auto* df = new QFormLayout(date);
    cbDateFormat = named(new QComboBox(date), "cbDateFormat");
    // These patterns are not in kCaptions, so they keep the text given here in every language.
    for (const char* f : {"DD.MM.YYYY", "DD-MM-YYYY", "DD/MM/YYYY", "YYYY.MM.DD", "YYYY-MM-DD", "YYYY/MM/DD",
                          "MM.DD.YYYY", "MM-DD-YYYY", "MM/DD/YYYY"})
        cbDateFormat->addItem(QString::fromLatin1(f));
    cbJulianDate = named(new QComboBox(date), "cbJulianDate");
    // Three empty rows are placeholders. LocalizeCaptions uses setItemText, which changes existing
    // rows and adds none, so the number of rows must match the Items entries in kCaptions.
    cbJulianDate->addItems({QString(), QString(), QString()});
    cbDateStrFormat = named(new QComboBox(date), "cbDateStrFormat");
    cbDateStrFormat->addItems({QString(), QString(), QString()});
    lblDataStrExample = named(new QLabel(date), "lblDataStrExample");
    // Plain text keeps QLabel from guessing the format: an example that contains angle brackets is
    // shown as it is and not read as markup.
    lblDataStrExample->setTextFormat(Qt::PlainText);
    cbAutoSepar = named(new QCheckBox(date), "cbAutoSepar");
    df->addRow(labelFor(cbDateFormat), cbDateFormat);
    df->addRow(labelFor(cbJulianDate), cbJulianDate);
    df->addRow(labelFor(cbDateStrFormat), cbDateStrFormat);
    df->addRow(labelFor(lblDataStrExample), lblDataStrExample);
    df->addRow(cbAutoSepar);
    v->addWidget(date);
    auto* rest = new QFormLayout;
    cbScale = named(new QComboBox(page), "cbScale");
    for (const char* s : {"50%", "75%", "100%", "200%", "300%", "400%", "500%", "600%", "700%", "800%", "900%", "1000%"})
        cbScale->addItem(QString::fromLatin1(s));
    rest->addRow(labelFor(cbScale), cbScale);
    v->addLayout(rest);
    cbFirstChar = named(new QCheckBox(page), "cbFirstChar");
    cbConfirmArch = named(new QCheckBox(page), "cbConfirmArch");
    cbConfirmAfterExport = named(new QCheckBox(page), "cbConfirmAfterExport");
    cbConfirmAfterSiteExport3 = named(new QCheckBox(page), "cbConfirmAfterSiteExport3");
    for (QCheckBox* c : {cbFirstChar, cbConfirmArch, cbConfirmAfterExport, cbConfirmAfterSiteExport3})
        v->addWidget(c);
    v->addStretch();
    connect(bnSelectFolder, &QPushButton::clicked, this, &TfmSetup::bnSelectFolderClick);
}

// Builds the tree of fact types and the commands that act on its current row. Unlike the grids on
// other pages it is a tree, since fact types stand under categories, so it is set up here and not
// by grid().
void TfmSetup::buildPersons(QWidget* page)
{
    auto* v = new QVBoxLayout(page);
    v->addWidget(titleLabel(page, "lblCaptionPage2"));
    tlFactType = named(new QTreeWidget(page), "tlFactType");
    tlFactType->setColumnCount(6);
    tlFactType->setRootIsDecorated(true);
    tlFactType->header()->setSectionsMovable(false);
    // Fact types are dragged between categories; our drop handler moves the row.
    tlFactType->setDragDropMode(QAbstractItemView::InternalMove);
    tlFactType->setDropIndicatorShown(true);
    tlFactType->viewport()->setAcceptDrops(true);
    // Drag and drop events of an item view arrive at its viewport, not at the view itself. The
    // filter has to sit there for eventFilter() to see them before the tree does.
    tlFactType->viewport()->installEventFilter(this);
    v->addWidget(labelFor(tlFactType));
    // The commands stand above the tree, which needs the whole width for its columns.
    auto* row = new QHBoxLayout;
    bnAddFactTypeCat = button(page, "bnAddFactTypeCat");
    bnAddFactType = button(page, "bnAddFactType");
    bnDelFactType = button(page, "bnDelFactType");
    bnEditList = button(page, "bnEditList");
    bnUp = button(page, "bnUp");
    bnDown = button(page, "bnDown");
    for (QPushButton* b : {bnAddFactTypeCat, bnAddFactType, bnDelFactType, bnEditList, bnUp, bnDown})
        row->addWidget(b);
    row->addStretch();
    v->addLayout(row);
    v->addWidget(tlFactType, 1);
    connect(bnAddFactTypeCat, &QPushButton::clicked, this, &TfmSetup::bnAddFactTypeCatClick);
    connect(bnAddFactType, &QPushButton::clicked, this, &TfmSetup::bnAddFactTypeClick);
    connect(bnDelFactType, &QPushButton::clicked, this, &TfmSetup::bnDelFactTypeClick);
    connect(bnEditList, &QPushButton::clicked, this, &TfmSetup::bnEditListClick);
    connect(bnUp, &QPushButton::clicked, this, &TfmSetup::bnUpClick);
    connect(bnDown, &QPushButton::clicked, this, &TfmSetup::bnDownClick);
    // Moving to another row calls updateFactCommands, so that the commands can follow the row that
    // is current.
    connect(tlFactType, &QTreeWidget::currentItemChanged, this, &TfmSetup::updateFactCommands);
}

void TfmSetup::buildNames(QWidget* page)
{
    auto* v = new QVBoxLayout(page);
    v->addWidget(titleLabel(page, "lblCaptionPage3"));
    grdTempl = named(new QTreeWidget(page), "grdTempl");
    grdTempl->setColumnCount(4);
    // The three sex columns are as wide as their captions, which differ by language.
    for (int c = 1; c <= 3; ++c)
        grdTempl->header()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    // The heading above the tree is found as "lbl_grdTempl", so the tree must have been named
    // before this call.
    v->addWidget(labelFor(grdTempl));
    auto* row = new QHBoxLayout;
    row->addWidget(grdTempl, 1);
    bnAddTempl = button(page, "bnAddTempl");
    bnEditTempl = button(page, "bnEditTempl");
    bnDelTempl = button(page, "bnDelTempl");
    row->addLayout(buttonColumn({bnAddTempl, bnEditTempl, bnDelTempl}));
    v->addLayout(row, 1);
    connect(bnAddTempl, &QPushButton::clicked, this, &TfmSetup::bnAddTemplClick);
    connect(bnEditTempl, &QPushButton::clicked, this, &TfmSetup::bnEditTemplClick);
    connect(bnDelTempl, &QPushButton::clicked, this, &TfmSetup::bnDelTemplClick);
}

void TfmSetup::buildDocuments(QWidget* page)
{
    auto* v = new QVBoxLayout(page);
    v->addWidget(titleLabel(page, "lblCaptionPage4"));
    auto* frame = named(new QGroupBox(page), "gbFrame");
    auto* ff = new QFormLayout(frame);
    cbLineType = named(new QComboBox(frame), "cbLineType");
    // Five empty rows for the five line types in kCaptions. LocalizeCaptions puts the index before
    // each word, so row 0 reads "0 - " followed by its caption.
    cbLineType->addItems({QString(), QString(), QString(), QString(), QString()});
    edLineThick = named(new QSpinBox(frame), "edLineThick");
    edLineThick->setRange(1, 20);
    // No rows are added here, and the captions touch only this box's label. Its choices have to be
    // filled in before the user can pick one.
    cbLineColor = named(new QComboBox(frame), "cbLineColor");
    cbShowCaption = named(new QComboBox(frame), "cbShowCaption");
    cbShowCaption->addItems({QString(), QString(), QString()});
    cbLineColorAuto = named(new QCheckBox(frame), "cbLineColorAuto");
    ff->addRow(labelFor(cbLineType), cbLineType);
    ff->addRow(labelFor(edLineThick), edLineThick);
    ff->addRow(labelFor(cbLineColor), cbLineColor);
    ff->addRow(cbLineColorAuto);
    ff->addRow(labelFor(cbShowCaption), cbShowCaption);
    v->addWidget(frame);
    auto* form = new QFormLayout;
    cbCreateDoc = named(new QComboBox(page), "cbCreateDoc");
    // Two rows to match the two Item entries in kCaptions. These get the bare text, without the
    // number that the line type and caption boxes show.
    cbCreateDoc->addItems({QString(), QString()});
    cbClickDoc = named(new QComboBox(page), "cbClickDoc");
    cbClickDoc->addItems({QString(), QString()});
    tbQuality = named(new QSlider(Qt::Horizontal, page), "tbQuality");
    tbQuality->setRange(0, 100);
    tbQuality->setTickInterval(10);
    tbQuality->setTickPosition(QSlider::TicksBelow);
    form->addRow(labelFor(cbCreateDoc), cbCreateDoc);
    form->addRow(labelFor(cbClickDoc), cbClickDoc);
    form->addRow(labelFor(tbQuality), tbQuality);
    v->addLayout(form);
    // The three columns match column indexes 0 to 2 in kCaptions. The header texts are set there,
    // so adding a column needs an entry for it too.
    grdDocTabs = grid(page, "grdDocTabs", 3);
    v->addWidget(labelFor(grdDocTabs));
    auto* tabs = new QHBoxLayout;
    tabs->addWidget(grdDocTabs, 1);
    bnAddDocTab = button(page, "bnAddDocTab");
    bnDelDocTab = button(page, "bnDelDocTab");
    bnUpDocTab = button(page, "bnUpDocTab");
    bnDownDocTab = button(page, "bnDownDocTab");
    tabs->addLayout(buttonColumn({bnAddDocTab, bnDelDocTab, bnUpDocTab, bnDownDocTab}));
    v->addLayout(tabs, 1);
    grdDocType = grid(page, "grdDocType", 3);
    v->addWidget(labelFor(grdDocType));
    auto* types = new QHBoxLayout;
    types->addWidget(grdDocType, 1);
    bnAddDocType = button(page, "bnAddDocType");
    types->addLayout(buttonColumn({bnAddDocType}));
    v->addLayout(types, 1);
    connect(bnAddDocTab, &QPushButton::clicked, this, &TfmSetup::bnAddDocTabClick);
    connect(bnDelDocTab, &QPushButton::clicked, this, &TfmSetup::bnDelDocTabClick);
    connect(bnUpDocTab, &QPushButton::clicked, this, &TfmSetup::bnUpDocTabClick);
    connect(bnDownDocTab, &QPushButton::clicked, this, &TfmSetup::bnDownDocTabClick);
    connect(bnAddDocType, &QPushButton::clicked, this, &TfmSetup::bnAddDocTypeClick);
}

void TfmSetup::buildPlaces(QWidget* page)
{
    auto* v = new QVBoxLayout(page);
    v->addWidget(titleLabel(page, "lblCaptionPage5"));
    auto* form = new QFormLayout;
    cbTypeMap = named(new QComboBox(page), "cbTypeMap");
    // Three rows for the map choices. Their position matters, as kCaptions names them by index:
    // the last row, 2, is the one for no maps.
    cbTypeMap->addItems({QString(), QString(), QString()});
    cbUseGoogleMaps = named(new QCheckBox(page), "cbUseGoogleMaps");
    edLetterCount = named(new QSpinBox(page), "edLetterCount");
    // The spin box itself holds the value between 2 and 20; a value set outside the range is moved
    // to the nearer limit.
    edLetterCount->setRange(2, 20);
    form->addRow(labelFor(cbTypeMap), cbTypeMap);
    form->addRow(cbUseGoogleMaps);
    form->addRow(labelFor(edLetterCount), edLetterCount);
    v->addLayout(form);
    grdPlaceType = grid(page, "grdPlaceType", 4);
    v->addWidget(labelFor(grdPlaceType));
    auto* row = new QHBoxLayout;
    row->addWidget(grdPlaceType, 1);
    bnAddPlaceType = button(page, "bnAddPlaceType");
    bnDelPlaceType = button(page, "bnDelPlaceType");
    row->addLayout(buttonColumn({bnAddPlaceType, bnDelPlaceType}));
    v->addLayout(row, 1);
    connect(bnAddPlaceType, &QPushButton::clicked, this, &TfmSetup::bnAddPlaceTypeClick);
    connect(bnDelPlaceType, &QPushButton::clicked, this, &TfmSetup::bnDelPlaceTypeClick);
}

void TfmSetup::buildNotify(QWidget* page)
{
    auto* v = new QVBoxLayout(page);
    v->addWidget(titleLabel(page, "lblCaptionPage6"));
    auto* text = named(new QLabel(page), "lblTextNotification");
    // The text is a whole sentence or more in some languages, so it wraps. A QLabel without
    // wrapping would ask for the full width of the line and widen the dialog.
    text->setWordWrap(true);
    v->addWidget(text);
    grdNotify = grid(page, "grdNotify", 2);
    auto* row = new QHBoxLayout;
    row->addWidget(grdNotify, 1);
    bnAddNotify = button(page, "bnAddNotify");
    bnDelNotify = button(page, "bnDelNotify");
    row->addLayout(buttonColumn({bnAddNotify, bnDelNotify}));
    v->addLayout(row, 1);
    connect(bnAddNotify, &QPushButton::clicked, this, &TfmSetup::bnAddNotifyClick);
    connect(bnDelNotify, &QPushButton::clicked, this, &TfmSetup::bnDelNotifyClick);
}

void TfmSetup::buildSystem(QWidget* page)
{
    auto* v = new QVBoxLayout(page);
    v->addWidget(titleLabel(page, "lblCaptionPage7"));
    auto* form = new QFormLayout;
    edPortNo = named(new QSpinBox(page), "edPortNo");
    edPortNo->setRange(0, 999999);
    form->addRow(labelFor(edPortNo), edPortNo);
    v->addLayout(form);
    cbCheckUpdate = named(new QCheckBox(page), "cbCheckUpdate");
    v->addWidget(cbCheckUpdate);
    auto* proxy = named(new QGroupBox(page), "gbProxy");
    auto* pv = new QVBoxLayout(proxy);
    rbProxyNo = named(new QRadioButton(proxy), "rbProxyNo");
    rbProxyYes = named(new QRadioButton(proxy), "rbProxyYes");
    pv->addWidget(rbProxyNo);
    pv->addWidget(rbProxyYes);
    auto* pf = new QFormLayout;
    edProxyHost = named(new QLineEdit(proxy), "edProxyHost");
    edProxyPort = named(new QSpinBox(proxy), "edProxyPort");
    // The upper limit is the highest number a TCP port can have.
    edProxyPort->setRange(0, 65535);
    cbProxyAuth = named(new QCheckBox(proxy), "cbProxyAuth");
    edProxyLogin = named(new QLineEdit(proxy), "edProxyLogin");
    edProxyPass = named(new QLineEdit(proxy), "edProxyPass");
    // The characters are masked on screen only; text() still returns what was typed.
    edProxyPass->setEchoMode(QLineEdit::Password);
    pf->addRow(labelFor(edProxyHost), edProxyHost);
    pf->addRow(labelFor(edProxyPort), edProxyPort);
    pf->addRow(cbProxyAuth);
    pf->addRow(labelFor(edProxyLogin), edProxyLogin);
    pf->addRow(labelFor(edProxyPass), edProxyPass);
    pv->addLayout(pf);
    v->addWidget(proxy);
    v->addStretch();
    // Radio buttons with the same parent exclude each other, so choosing rbProxyYes switches
    // rbProxyNo off and emits this signal as well. One connection covers both choices.
    connect(rbProxyNo, &QRadioButton::toggled, this, [this] { rbProxyNoClick(); });
    connect(cbProxyAuth, &QCheckBox::toggled, this, [this] { cbProxyAuthClick(); });
}

void TfmSetup::buildInterface(QWidget* page)
{
    auto* v = new QVBoxLayout(page);
    v->addWidget(titleLabel(page, "lblCaptionPage8"));
    auto* font = named(new QGroupBox(page), "gbFont");
    auto* ff = new QFormLayout(font);
    // QFontComboBox lists the installed fonts by itself, so it needs neither rows nor captions
    // here, apart from its label.
    cbFontName = named(new QFontComboBox(font), "cbFontName");
    cbFontSize = named(new QComboBox(font), "cbFontSize");
    cbFontSize->addItems({QString(), QString(), QString()});
    lblFontMain = named(new QLabel(font), "lblFontMain");
    lblFontMain->setTextFormat(Qt::PlainText);
    auto* warn = named(new QLabel(font), "cxLabel2");
    warn->setWordWrap(true);
    ff->addRow(labelFor(cbFontName), cbFontName);
    ff->addRow(labelFor(cbFontSize), cbFontSize);
    ff->addRow(labelFor(lblFontMain), lblFontMain);
    ff->addRow(warn);
    v->addWidget(font);
    cbShowHeader = named(new QCheckBox(page), "cbShowHeader");
    cbHeaderImage1 = named(new QComboBox(page), "cbHeaderImage1");
    cbShowHeaderTree = named(new QCheckBox(page), "cbShowHeaderTree");
    cbHeaderImage2 = named(new QComboBox(page), "cbHeaderImage2");
    for (QComboBox* c : {cbHeaderImage1, cbHeaderImage2})
        c->addItems({QString(), QString(), QString()});
    auto* form = new QFormLayout;
    form->addRow(cbShowHeader);
    form->addRow(labelFor(cbHeaderImage1), cbHeaderImage1);
    form->addRow(cbShowHeaderTree);
    form->addRow(labelFor(cbHeaderImage2), cbHeaderImage2);
    cbWordWrap = named(new QCheckBox(page), "cbWordWrap");
    form->addRow(cbWordWrap);
    tbPhotoZoom = named(new QSlider(Qt::Horizontal, page), "tbPhotoZoom");
    // The steps of 5 apply to the keys and to clicks beside the handle. Dragging can still stop
    // between them, for instance at 63, so readers of the value must accept any whole number from
    // 25 to 100.
    tbPhotoZoom->setRange(25, 100);
    tbPhotoZoom->setSingleStep(5);
    tbPhotoZoom->setPageStep(5);
    form->addRow(labelFor(tbPhotoZoom), tbPhotoZoom);
    cbTabStyle = named(new QComboBox(page), "cbTabStyle");
    cbTabStyle->addItems({QString(), QString(), QString()});
    form->addRow(labelFor(cbTabStyle), cbTabStyle);
    cbSmallIcons = named(new QCheckBox(page), "cbSmallIcons");
    form->addRow(cbSmallIcons);
    v->addLayout(form);
    v->addStretch();
}

void TfmSetup::buildEvents(QWidget* page)
{
    auto* v = new QVBoxLayout(page);
    v->addWidget(titleLabel(page, "lblCaptionPage9"));
    grdEvenTabs = grid(page, "grdEvenTabs", 4);
    v->addWidget(labelFor(grdEvenTabs));
    auto* tabs = new QHBoxLayout;
    tabs->addWidget(grdEvenTabs, 1);
    bnAddEvenTab = button(page, "bnAddEvenTab");
    bnDelEvenTab = button(page, "bnDelEvenTab");
    bnUpEvenTab = button(page, "bnUpEvenTab");
    bnDownEvenTab = button(page, "bnDownEvenTab");
    // The arrows need no translation. kCaptions gives these buttons a Hint entry only, so
    // LocalizeCaptions sets the tooltip and leaves the arrow in place.
    bnUpEvenTab->setText(QStringLiteral("▲"));
    bnDownEvenTab->setText(QStringLiteral("▼"));
    tabs->addLayout(buttonColumn({bnAddEvenTab, bnDelEvenTab, bnUpEvenTab, bnDownEvenTab}));
    v->addLayout(tabs, 1);
    grdEvents = grid(page, "grdEvents", 1);
    // The event types can't be edited in the cells; the grid of tabs above keeps the default edit
    // triggers of its class.
    grdEvents->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->addWidget(labelFor(grdEvents));
    auto* events = new QHBoxLayout;
    events->addWidget(grdEvents, 1);
    bnAddEven = button(page, "bnAddEven");
    bnDelEven = button(page, "bnDelEven");
    bnUpEven = button(page, "bnUpEven");
    bnDownEven = button(page, "bnDownEven");
    bnUpEven->setText(QStringLiteral("▲"));
    bnDownEven->setText(QStringLiteral("▼"));
    events->addLayout(buttonColumn({bnAddEven, bnDelEven, bnUpEven, bnDownEven}));
    v->addLayout(events, 1);
    // The event types shown are those of the current tab.
    connect(grdEvenTabs, &QTableWidget::currentCellChanged, this, &TfmSetup::refreshEvents);
    connect(bnAddEvenTab, &QPushButton::clicked, this, &TfmSetup::bnAddEvenTabClick);
    connect(bnDelEvenTab, &QPushButton::clicked, this, &TfmSetup::bnDelEvenTabClick);
    connect(bnUpEvenTab, &QPushButton::clicked, this, &TfmSetup::bnUpEvenTabClick);
    connect(bnDownEvenTab, &QPushButton::clicked, this, &TfmSetup::bnDownEvenTabClick);
    connect(bnAddEven, &QPushButton::clicked, this, &TfmSetup::bnAddEvenClick);
    connect(bnDelEven, &QPushButton::clicked, this, &TfmSetup::bnDelEvenClick);
    connect(bnUpEven, &QPushButton::clicked, this, &TfmSetup::bnUpEvenClick);
    connect(bnDownEven, &QPushButton::clicked, this, &TfmSetup::bnDownEvenClick);
}

// Connects the controls to five change flags, one for each group of settings: common, documents,
// places, system and interface. A flag is only raised here, never cleared, and it stays raised
// when the user puts the old value back. A new control on a page needs a connection here, or a
// change to it alone leaves the group's flag as it was.
void TfmSetup::connectFlags()
{
    // Makes a handler for one flag. The captured reference leads to the member itself and not to
    // the parameter, so it stays valid after this lambda has returned. The test of loading_ is
    // made when the signal arrives, so filling the controls during a load doesn't count as a
    // change.
    auto flag = [this](bool& f) {
        return [this, &f] {
            if (!loading_)
                f = true;
        };
    };
    for (QSpinBox* s : {edMinF, edMaxF, edMinM, edMaxM})
        connect(s, &QSpinBox::valueChanged, this, flag(fChangedCommon));
    for (QComboBox* c : {cbDateFormat, cbJulianDate, cbScale})
        connect(c, &QComboBox::currentIndexChanged, this, flag(fChangedCommon));
    // Kept apart from the loop above because the example must follow the format even during a
    // load, when the flag stays down.
    connect(cbDateStrFormat, &QComboBox::currentIndexChanged, this, [this] {
        if (!loading_)
            fChangedCommon = true;
        updateDateStrExample();
    });
    for (QCheckBox* c : {cbAutoSepar, cbFirstChar, cbConfirmArch, cbConfirmAfterExport, cbConfirmAfterSiteExport3})
        connect(c, &QCheckBox::toggled, this, flag(fChangedCommon));
    for (QComboBox* c : {cbLineType, cbClickDoc, cbShowCaption, cbLineColor, cbCreateDoc})
        connect(c, &QComboBox::currentIndexChanged, this, flag(fChangedDoc));
    connect(tbQuality, &QSlider::valueChanged, this, flag(fChangedDoc));
    connect(edLineThick, &QSpinBox::valueChanged, this, flag(fChangedDoc));
    connect(cbLineColorAuto, &QCheckBox::toggled, this, flag(fChangedDoc));
    connect(cbUseGoogleMaps, &QCheckBox::toggled, this, flag(fChangedPlace));
    connect(edLetterCount, &QSpinBox::valueChanged, this, flag(fChangedPlace));
    connect(cbTypeMap, &QComboBox::currentIndexChanged, this, flag(fChangedPlace));
    connect(edPortNo, &QSpinBox::valueChanged, this, flag(fChangedSystem));
    connect(edProxyPort, &QSpinBox::valueChanged, this, flag(fChangedSystem));
    connect(cbCheckUpdate, &QCheckBox::toggled, this, flag(fChangedSystem));
    for (QLineEdit* e : {edProxyHost, edProxyLogin, edProxyPass})
        connect(e, &QLineEdit::textChanged, this, flag(fChangedSystem));
    connect(cbProxyAuth, &QCheckBox::toggled, this, flag(fChangedSystem));
    // The shared handler for the interface page. As with the date example, the font example is
    // refreshed during a load too, while the flag waits for a change by the user.
    auto mode = [this] {
        if (!loading_)
            fChangedInterface = true;
        updateFontExample();
    };
    connect(cbFontName, &QFontComboBox::currentFontChanged, this, mode);
    for (QComboBox* c : {cbFontSize, cbHeaderImage1, cbHeaderImage2, cbTabStyle})
        connect(c, &QComboBox::currentIndexChanged, this, mode);
    for (QCheckBox* c : {cbShowHeader, cbShowHeaderTree, cbSmallIcons, cbWordWrap})
        connect(c, &QCheckBox::toggled, this, mode);
    connect(tbPhotoZoom, &QSlider::valueChanged, this, mode);
}

// Puts the texts of the current language into the finished controls. Each entry replaces the text
// that was there before, so the method can be called again on the same dialog after a change of
// language.
void TfmSetup::LocalizeCaptions()
{
    // Runs when the method is left, after the loop has set the captions, since the width of the
    // navigation list depends on the new texts.
    const auto fit = qScopeGuard([this] { fitNavigation(); });
    for (const Caption& c : kCaptions) {
        const QString name = QString::fromLatin1(c.object);
        const QString text = GetUIString(c.key);
        // findChild searches the descendants only, so the dialog's own name has to be compared
        // separately. A name that matches no control is skipped.
        QObject* o = name == objectName() ? this : findChild<QObject*>(name);
        if (!o)
            continue;
        switch (c.target) {
        case Target::Text:
        case Target::TextHint:
            // The kinds of control have no common method for their text, so the type is tried in
            // turn. A Text entry for another kind of control changes nothing.
            if (o == this)
                setWindowTitle(text);
            else if (auto* l = qobject_cast<QLabel*>(o))
                l->setText(text);
            else if (auto* b = qobject_cast<QAbstractButton*>(o))
                b->setText(text);
            else if (auto* g = qobject_cast<QGroupBox*>(o))
                g->setTitle(text);
            if (c.target == Target::TextHint)
                static_cast<QWidget*>(o)->setToolTip(text);
            break;
        case Target::Hint:
            // The cast is unchecked: objects named in Hint and TextHint entries must be widgets.
            static_cast<QWidget*>(o)->setToolTip(text);
            break;
        case Target::Label:
            // Here the entry names the field, but the text goes to the label that labelFor made
            // for it. For edMinF that is "lbl_edMinF".
            if (auto* l = findChild<QLabel*>(QStringLiteral("lbl_") + name))
                l->setText(text);
            break;
        case Target::Column:
            // A tree keeps its column texts in one header item. A table takes an item per column,
            // owns it and deletes the one it replaces, so repeated calls don't pile up items.
            if (auto* t = qobject_cast<QTreeWidget*>(o))
                t->headerItem()->setText(c.index, text);
            else if (auto* g = qobject_cast<QTableWidget*>(o))
                g->setHorizontalHeaderItem(c.index, new QTableWidgetItem(text));
            break;
        case Target::Item:
            // item() returns null for a row outside the list, so an index in kCaptions must be an
            // existing navigation row, 0 to 9. A combo box ignores an index it doesn't have.
            if (auto* l = qobject_cast<QListWidget*>(o))
                l->item(c.index)->setText(text);
            else if (auto* b = qobject_cast<QComboBox*>(o))
                b->setItemText(c.index, text);
            break;
        case Target::Items:
            if (auto* b = qobject_cast<QComboBox*>(o)) {
                // Numbered items keep their number in front of the word in every language.
                const bool numbered = name == QLatin1String("cbLineType") || name == QLatin1String("cbShowCaption");
                // With index 2 the result is "2 - " and the caption. The text is inserted last, so
                // a percent sign followed by a digit inside it is not taken for a placeholder.
                b->setItemText(c.index, numbered ? QStringLiteral("%1 - %2").arg(c.index).arg(text) : text);
            }
            break;
        }
    }
}

void TfmSetup::fitNavigation()
{
    // The navigation list is as wide as its longest caption in the dialog's font.
    nbSetup->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The frame counts on both sides and 16 pixels are spare. A hint of 180 with a frame of 1
    // gives 180 + 2 + 16 = 198; a hint of 100 gives 118, which is raised to the minimum of 150.
    nbSetup->setFixedWidth(qMax(150, nbSetup->sizeHintForColumn(0) + 2 * nbSetup->frameWidth() + 16));
}

int TfmSetup::currentPage() const
{
    return pages->currentIndex();
}

// Shows a page by its number, 0 to 8, and keeps the navigation list in step, whether the call came
// from that list or from the program. A number outside the range leads to the first page.
void TfmSetup::showPage(int page)
{
    if (page < 0 || page > 8)
        page = 0;
    pages->setCurrentIndex(page);
    // Undoes the shift caused by the separator: page 0 is row 0, page 1 is row 2 and page 8 is row
    // 9.
    const int row = page == 0 ? 0 : page + 1;
    if (nbSetup->currentRow() != row) {
        // Blocks currentRowChanged, whose handler would call showPage() again for the page being
        // shown. The blocker ends with this block, so later clicks in the list work as usual.
        const QSignalBlocker block(nbSetup);
        nbSetup->setCurrentRow(row);
    }
    // The file types are read on the first visit of the Documents page.
    if (page == pgDoc && hasProject_ && !lists.fileExtLoaded && dmMain) {
        // Reading the file types needs an open project and the database module. Without either,
        // the page is shown and nothing is read, so a later visit tries again.
        ui::WaitScope wait;
        setup::loadFileExt(dmMain->ADOConnection, lists);
        // The old state is put back rather than set to false, because showPage() may run while a
        // load has loading_ set; clearing it would let the rest of that load raise change flags.
        const bool was = loading_;
        loading_ = true;
        refreshFileExt();
        loading_ = was;
    }
}

// If confirm() returns false, the base class is not called and the dialog stays open with the
// user's input.
void TfmSetup::accept()
{
    if (confirm())
        QDialog::accept();
}

// Accepting and rejecting both come through here, so the placement is saved even when the settings
// are cancelled. It has to be written before the base class hides the window.
void TfmSetup::done(int result)
{
    Registry::savePlacement(this, kSetupKey);
    QDialog::done(result);
}

void TfmSetup::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The saved placement is restored at the first showing only. If the dialog is hidden and shown
    // again, it keeps the place the user gave it meanwhile.
    if (!fShown) {
        fShown = true;
        Registry::restorePlacement(this, kSetupKey);
    }
    applyMainFont(this);
    // Has to follow applyMainFont, since the width is measured with the font in use.
    fitNavigation();
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        // Comes last, because the restored placement may stem from a larger screen. With the
        // starting size of 1180 by 760 and 1024 by 700 available, the dialog is asked to become
        // 1024 by 700. A side that fits keeps its length.
        if (area.width() < width() || area.height() < height())
            resize(qMin(width(), area.width()), qMin(height(), area.height()));
    }
}

// Takes over the dropping of fact types on the tree. The list behind the tree is the real order,
// so the move is made there and the tree's own drop code never runs. Events of other objects, and
// other events of the viewport, go on to the base class.
bool TfmSetup::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != tlFactType->viewport())
        return QDialog::eventFilter(watched, event);
    // Turns a point in the viewport into an index of lists.dxFactType, by way of the record id
    // stored in the item. The result is -1 where no item lies under the point.
    auto rowAt = [this](const QPoint& at) {
        const QTreeWidgetItem* item = tlFactType->itemAt(at);
        return item ? factIndex(item->data(0, Qt::UserRole).toInt()) : -1;
    };
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
        // The drag enter and drag move events both derive from QDropEvent, so the one cast fits
        // both.
        auto* e = static_cast<QDropEvent*>(event);
        const int dragged = currentFactRow();
        // Only fact types are dragged, and only onto a row.
        const bool ok = dragged >= 0 && !lists.dxFactType[static_cast<size_t>(dragged)].isCategory()
                        && rowAt(e->position().toPoint()) >= 0;
        if (ok)
            e->acceptProposedAction();
        else
            e->ignore();
        // A refused move is kept from the tree, which could otherwise accept it by its own rules.
        // Accepted moves go on to it, so that it can draw the drop indicator. The enter event goes
        // on either way, because a drag may start over a bad spot and reach a good one later.
        return !ok && event->type() == QEvent::DragMove;
    }
    if (event->type() == QEvent::Drop) {
        auto* e = static_cast<QDropEvent*>(event);
        // The target may be -1 here, when the drop lands on no row, and it is passed on as it is.
        dropFactType(currentFactRow(), rowAt(e->position().toPoint()));
        // After a drag that ends as a move, an item view removes the dragged rows itself. The
        // ignore action prevents that, as dropFactType is in charge of moving the row.
        e->setDropAction(Qt::IgnoreAction);
        e->accept();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// F1 opens the same help topic, 1079, that the constructor stores in the helpContext property, so
// the two should change together. Other keys go to QDialog, which handles Enter and Escape.
void TfmSetup::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        if (fmMain)
            fmMain->ShowHelp(this, 1079);
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// This and the following methods up to bnSelectFolderClick pass the call to the list commands
// object. They stay members of the dialog so that the build functions can connect to them and
// eventFilter() can call them. The argument is a record id and the result an index; eventFilter()
// takes a negative one as not found.
int TfmSetup::factIndex(int recId) const
{
    return listCommands_->factIndex(recId);
}

void TfmSetup::refreshAll()
{
    listCommands_->refreshAll();
}

// Called on each change of the tree's current item, so it also runs while the program refills the
// tree.
void TfmSetup::updateFactCommands()
{
    listCommands_->updateFactCommands();
}

// The result is an index into lists.dxFactType, not a position in the tree. The caller must test
// for a negative value before using it, as eventFilter() does while dragging.
int TfmSetup::currentFactRow() const
{
    return listCommands_->currentFactRow();
}

void TfmSetup::setCurrentFactRow(int row)
{
    listCommands_->setCurrentFactRow(row);
}

void TfmSetup::bnAddFactTypeCatClick()
{
    listCommands_->bnAddFactTypeCatClick();
}

void TfmSetup::bnAddFactTypeClick()
{
    listCommands_->bnAddFactTypeClick();
}

void TfmSetup::bnDelFactTypeClick()
{
    listCommands_->bnDelFactTypeClick();
}

void TfmSetup::bnUpClick()
{
    listCommands_->bnUpClick();
}

void TfmSetup::bnDownClick()
{
    listCommands_->bnDownClick();
}

// Both arguments are indexes into lists.dxFactType, and either may be negative: the drop handler
// doesn't repeat the tests made while dragging.
bool TfmSetup::dropFactType(int dragged, int target)
{
    return listCommands_->dropFactType(dragged, target);
}

void TfmSetup::bnEditListClick()
{
    listCommands_->bnEditListClick();
}

void TfmSetup::setTemplSex(int row, int sex, bool on)
{
    listCommands_->setTemplSex(row, sex, on);
}

void TfmSetup::bnAddTemplClick()
{
    listCommands_->bnAddTemplClick();
}

void TfmSetup::bnEditTemplClick()
{
    listCommands_->bnEditTemplClick();
}

void TfmSetup::bnDelTemplClick()
{
    listCommands_->bnDelTemplClick();
}

// showPage() calls this with loading_ set, right after the file types have been read.
void TfmSetup::refreshFileExt()
{
    listCommands_->refreshFileExt();
}

void TfmSetup::bnAddDocTabClick()
{
    listCommands_->bnAddDocTabClick();
}

void TfmSetup::bnDelDocTabClick()
{
    listCommands_->bnDelDocTabClick();
}

void TfmSetup::bnUpDocTabClick()
{
    listCommands_->bnUpDocTabClick();
}

void TfmSetup::bnDownDocTabClick()
{
    listCommands_->bnDownDocTabClick();
}

void TfmSetup::bnAddDocTypeClick()
{
    listCommands_->bnAddDocTypeClick();
}

void TfmSetup::bnAddPlaceTypeClick()
{
    listCommands_->bnAddPlaceTypeClick();
}

void TfmSetup::bnDelPlaceTypeClick()
{
    listCommands_->bnDelPlaceTypeClick();
}

void TfmSetup::bnAddNotifyClick()
{
    listCommands_->bnAddNotifyClick();
}

void TfmSetup::bnDelNotifyClick()
{
    listCommands_->bnDelNotifyClick();
}

// Connected to currentCellChanged, so it also runs when only the column changes within the same
// tab.
void TfmSetup::refreshEvents()
{
    listCommands_->refreshEvents();
}

void TfmSetup::setCurrentEvenTabRow(int row)
{
    listCommands_->setCurrentEvenTabRow(row);
}

void TfmSetup::bnAddEvenTabClick()
{
    listCommands_->bnAddEvenTabClick();
}

void TfmSetup::bnDelEvenTabClick()
{
    listCommands_->bnDelEvenTabClick();
}

void TfmSetup::bnUpEvenTabClick()
{
    listCommands_->bnUpEvenTabClick();
}

void TfmSetup::bnDownEvenTabClick()
{
    listCommands_->bnDownEvenTabClick();
}

void TfmSetup::bnAddEvenClick()
{
    listCommands_->bnAddEvenClick();
}

void TfmSetup::bnDelEvenClick()
{
    listCommands_->bnDelEvenClick();
}

void TfmSetup::bnUpEvenClick()
{
    listCommands_->bnUpEvenClick();
}

void TfmSetup::bnDownEvenClick()
{
    listCommands_->bnDownEvenClick();
}

void TfmSetup::bnSelectFolderClick()
{
    listCommands_->bnSelectFolderClick();
}

// From here on the calls go to the values object, which reads and fills this dialog's controls.
// ShowSetup calls load() before the dialog is shown.
void TfmSetup::load(int page)
{
    values_->load(page);
}

// Runs for any change on the interface page, not only for the font, because the controls share one
// handler.
void TfmSetup::updateFontExample()
{
    values_->updateFontExample();
}

void TfmSetup::updateDateStrExample()
{
    values_->updateDateStrExample();
}

// Runs when the button is switched on and also when it is switched off, so it must go by the
// button's state and not assume a click on it.
void TfmSetup::rbProxyNoClick()
{
    values_->rbProxyNoClick();
}

void TfmSetup::cbProxyAuthClick()
{
    values_->cbProxyAuthClick();
}

// The answer decides whether accept() may close the dialog.
bool TfmSetup::confirm()
{
    return values_->confirm();
}

} // namespace kl
