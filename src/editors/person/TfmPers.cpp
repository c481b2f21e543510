// The person editor: its window and tabs, and its handlers for sex, names,
// life span, living status, portraits, documents, citations, facts and
// name-part visibility, and the settings read at the first showing and
// written at closing. Loading and saving are PersonLoader's and PersonSaver's.
#include "editors/person/TfmPers.h"
#include "editors/person/PersBasicTab.h"
#include "editors/person/PersonLoader.h"
#include "editors/person/PersonSaver.h"

#include "common/MainState.h"
#include "common/dates/DateArithmetic.h"
#include "common/dates/DateClock.h"
#include "common/dates/DateField.h"
#include "common/dates/DateParse.h"
#include "common/dates/TcxDateEditM.h"
#include "common/places/TcxPlaceEditM.h"
#include "common/strings/CountedText.h"
#include "common/strings/UIStrings.h"
#include "common/ui/CameraPicture.h"
#include "common/ui/PortraitImage.h"
#include "common/ui/TfmSelectImage.h"
#include "common/utils/ClipboardPicture.h"
#include "common/utils/LangCodes.h"
#include "database/TdmMain.h"
#include "database/persons/LivingPersons.h"
#include "database/panels/Portraits.h"
#include "database/relations/RelationSql.h"
#include "editors/PlaceFieldController.h"
#include "editors/ResnButton.h"
#include "editors/events/TfmEvenPers.h"
#include "editors/panels/FileLinesPanel.h"
#include "editors/person/PersonRules.h"
#include "editors/search/ShowSearch.h"
#include "platform/image/DataImage.h"
#include "platform/image/GifFile.h"
#include "platform/image/ImageFile.h"
#include "platform/settings/Registry.h"
#include "platform/shell/Folders.h"
#include "platform/text/Format.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ThemeIcon.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace kl {

// Settings value names for the visibility of the ten name parts, indexed by tag - 1, so the order
// must match bnNameParts and nameRows_. A suffix for the sex is appended: tag 4 with "_F" is
// stored as "showBirthName_F". Respelling a stem loses the choices already stored under it.
const char* const TfmPers::kNameStems[10] = {"showLastName", "showFirstName", "showMiddleName", "showBirthName",
                                             "showNamePrf",  "showNameSfx",   "showLNamePrf",   "showNameNick",
                                             "showNameAlt",  "showFullName"};


// The order matters: buildWindow creates the controls that the connect calls, the place controller
// and Localize work on. Localize comes last because it writes captions into tabs, labels and menu
// items that must exist by then.
TfmPers::TfmPers(QWidget* parent)
    : RecordEditor(QString::fromLatin1(kRegistryKey), parent)
{
    setObjectName(QStringLiteral("fmPers"));
    setHelpContexts(1036, 1045);
    setMinimumSize(583, 585);
    buildWindow();
    connectPortraitCommands();
    connectPickers();
    places = new PlaceFieldController(this, [this] { markChanged(); });
    for (TcxPlaceEditM* p : {edBirthPlace, edDeadPlace, edFuneralPlace})
        places->attach(p);
    Localize();
}

TfmPers::~TfmPers() = default;

// Finds the event held by the editor for an event type: 69 is death, 58 burial. Any other id, 67
// among them, gives the birth event, so a caller has to pass one of these three ids.
TSimpleEven& TfmPers::holder(int evenTypeId)
{
    if (evenTypeId == 69)
        return fDeathEvent;
    if (evenTypeId == 58)
        return fBurialEvent;
    return fBirthEvent;
}

// Builds the tabs and the button row. adoptBasicTab has to run before the two wire calls, since
// they connect the member pointers it fills in.
void TfmPers::buildWindow()
{
    auto* root = new QVBoxLayout(this);
    lcPersGroup10 = new QTabWidget(this);
    lcPersGroup10->setObjectName(QStringLiteral("lcPersGroup10"));
    // Every tab's caption whole: the window is as wide as the tabs need.
    lcPersGroup10->tabBar()->setUsesScrollButtons(false);
    root->addWidget(lcPersGroup10, 1);

    auto* basic = new PersBasicTab(this);
    lcPersGroup2 = basic;
    adoptBasicTab(*basic);
    wireNamesAndPortrait(*basic);
    wireLifeAndEvents();
    lcPersGroup18 = new QWidget;
    lcPersGroup18->setObjectName(QStringLiteral("lcPersGroup18"));
    new QVBoxLayout(lcPersGroup18);
    lcPersGroup14 = new QWidget;
    lcPersGroup14->setObjectName(QStringLiteral("lcPersGroup14"));
    grdName = new QTableWidget(0, 10, lcPersGroup14);
    grdName->setObjectName(QStringLiteral("grdName"));
    (new QVBoxLayout(lcPersGroup14))->addWidget(grdName);
    documents = new DocumentsPanel({QStringLiteral("PERS_DOC"), QStringLiteral("PERS_DOC_ID"), QStringLiteral("PERS_ID")});
    documents->setObjectName(QStringLiteral("lcPersGroup4"));
    lcPersGroup4 = documents;
    sources = new CitationsPanel(CitationKind::Pers);
    sources->setObjectName(QStringLiteral("lcPersGroup5"));
    lcPersGroup5 = sources;
    connect(documents, &DocumentsPanel::changed, this, [this] { markChanged(); });
    connect(sources, &CitationsPanel::changed, this, [this] { markChanged(); });
    lcPersGroup9 = new QWidget;
    lcPersGroup9->setObjectName(QStringLiteral("lcPersGroup9"));
    edNotes = new QPlainTextEdit(lcPersGroup9);
    edNotes->setObjectName(QStringLiteral("edNotes"));
    (new QVBoxLayout(lcPersGroup9))->addWidget(edNotes);
    connect(edNotes, &QPlainTextEdit::textChanged, this, [this] { markChanged(); });

    // Captions stay empty here; Localize sets them for indexes 0 to 5. firstShow also addresses
    // tabs 1 and 2 by number, so a tab inserted among these six shifts the meaning of those
    // indexes. The file lines tab comes after them.
    lcPersGroup10->addTab(lcPersGroup2, PersBasicTab::icon({QStringLiteral("user-info"), QStringLiteral("contact-new")}, QStringLiteral("B")), {});
    lcPersGroup10->addTab(lcPersGroup18, PersBasicTab::icon({QStringLiteral("view-list-details")}, QStringLiteral("P")), {});
    lcPersGroup10->addTab(lcPersGroup14, PersBasicTab::icon({QStringLiteral("text-x-generic")}, QStringLiteral("N")), {});
    lcPersGroup10->addTab(lcPersGroup4, PersBasicTab::icon({QStringLiteral("folder-pictures"), QStringLiteral("image-x-generic")}, QStringLiteral("D")), {});
    lcPersGroup10->addTab(lcPersGroup5, PersBasicTab::icon({QStringLiteral("bookmark-new"), QStringLiteral("accessories-dictionary")}, QStringLiteral("S")), {});
    lcPersGroup10->addTab(lcPersGroup9, PersBasicTab::icon({QStringLiteral("accessories-text-editor")}, QStringLiteral("T")), {});
    fileLines = new FileLinesPanel;
    fileLines->addAsTab(lcPersGroup10);

    addButtonRow(root);
}

// Copies the tab's control pointers into the editor's own members, so the rest of the editor and
// its helpers need not go through the tab. The controls keep their parents. A control added to the
// tab needs a line here before a member of the editor can point to it.
void TfmPers::adoptBasicTab(const PersBasicTab& tab)
{
    cbSex = tab.cbSex;
    bnResn = tab.bnResn;
    pmResn = tab.pmResn;
    std::copy(std::begin(tab.bnResnItems), std::end(tab.bnResnItems), bnResnItems);
    pmNames = tab.pmNames;
    std::copy(std::begin(tab.bnNameParts), std::end(tab.bnNameParts), bnNameParts);
    edSurn = tab.edSurn;
    edGivn = tab.edGivn;
    edMidn = tab.edMidn;
    edMarSurn = tab.edMarSurn;
    edNpfx = tab.edNpfx;
    edNsfx = tab.edNsfx;
    edSPFX = tab.edSPFX;
    edNick = tab.edNick;
    edAlia = tab.edAlia;
    edDisplayName = tab.edDisplayName;
    nameForm_ = tab.nameForm;
    std::copy(std::begin(tab.nameRows), std::end(tab.nameRows), nameRows_);
    fieldsByCode_ = tab.fieldsByCode;
    edBirthDay = tab.edBirthDay;
    edBirthPlace = tab.edBirthPlace;
    bnBirthEvent = tab.bnBirthEvent;
    cbIsLife = tab.cbIsLife;
    imgFoto = tab.imgFoto;
    bnPrevFoto = tab.bnPrevFoto;
    bnNextFoto = tab.bnNextFoto;
    bnFotoMenu = tab.bnFotoMenu;
    edDyna = tab.edDyna;
    pmFoto = tab.pmFoto;
    bnImgLoad = tab.bnImgLoad;
    bnImgSelect = tab.bnImgSelect;
    bnImgCut = tab.bnImgCut;
    bnImgCopy = tab.bnImgCopy;
    bnImgPaste = tab.bnImgPaste;
    bnImgDelete = tab.bnImgDelete;
    bnImgCamera = tab.bnImgCamera;
    bnImgSaveAs = tab.bnImgSaveAs;
    lcPersDeathGroup = tab.lcPersDeathGroup;
    edDeadDay = tab.edDeadDay;
    edDeadPlace = tab.edDeadPlace;
    edDeathCaus = tab.edDeathCaus;
    edLifeTime = tab.edLifeTime;
    cbTypeResult = tab.cbTypeResult;
    pmLifeTime = tab.pmLifeTime;
    std::copy(std::begin(tab.bnLife), std::end(tab.bnLife), bnLife);
    bnDeathEvent = tab.bnDeathEvent;
    edFuneralDay = tab.edFuneralDay;
    edFuneralPlace = tab.edFuneralPlace;
    edCemetery = tab.edCemetery;
    edCemeteryNo = tab.edCemeteryNo;
    bnBurialEvent = tab.bnBurialEvent;
    lcPersFacts = tab.lcPersFacts;
    pmFacts = tab.pmFacts;
    lcFacts = tab.lcFacts;
    factsForm_ = tab.factsForm;
}

// The first tab's names, sex, life span and portrait strip act on the person held here.
void TfmPers::wireNamesAndPortrait(const PersBasicTab& tab)
{
    for (int i = 0; i < 4; ++i)
        connect(bnResnItems[i], &QAction::triggered, this, [this, i] {
            setResn(i);
            markChanged();
        });
    // Tags count from 1, hence i + 1. Showing or hiding a row does not mark the person as changed:
    // the choice is a window setting, written by storeSettings.
    for (int i = 0; i < 10; ++i)
        connect(bnNameParts[i], &QAction::toggled, this, [this, i](bool on) { setNamePartVisible(i + 1, on); });
    if (tab.displayNameSetup)
        connect(tab.displayNameSetup, &QAction::triggered, this, [this] {
            // showSetup is an optional callback, so it is tested before the call. When it returns
            // true, the name template is read again and the display name rebuilt from it.
            if (editorServices().showSetup && editorServices().showSetup(2)) {
                LoadNameTemplate(sexCode());
                edDisplayName->setText(BuildEditorDisplayName());
                markChanged();
            }
        });
    // textEdited is sent for the user's typing and not for setText, so filling these fields from
    // code neither rebuilds the display name nor marks the person as changed.
    for (QLineEdit* e : {edSurn, edGivn, edMidn, edMarSurn})
        connect(e, &QLineEdit::textEdited, this, [this, e] { onNameEdited(e); });
    for (QLineEdit* e : {edNpfx, edNsfx, edSPFX, edNick, edAlia})
        connect(e, &QLineEdit::textEdited, this, [this] { markChanged(); });
    // activated is sent when the user picks an entry, not when code sets the index. Code that
    // needs the effects of a change of sex has to call setSexIndex itself.
    connect(cbSex, &QComboBox::activated, this, [this](int index) { setSexIndex(index); });
    connect(cbIsLife, &QCheckBox::toggled, this, [this](bool on) { setAlive(on); });
    connect(bnPrevFoto, &QToolButton::clicked, this, [this] { bnPrevFotoClick(); });
    connect(bnNextFoto, &QToolButton::clicked, this, [this] { bnNextFotoClick(); });
    connect(imgFoto, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) { pmFoto->popup(imgFoto->mapToGlobal(p)); });
}

// The first tab's life span, death and burial controls, and its three date fields.
void TfmPers::wireLifeAndEvents()
{
    // A tag's action sits at index tag + 2: -2 is at 0, -1 at 1, 1 at 3 and 8 at 10. Index 2 would
    // belong to tag 0, the span computed from dates, which has no menu command here.
    for (int tag : {-1, -2, 1, 2, 3, 4, 5, 6, 7, 8})
        connect(bnLife[tag + 2], &QAction::triggered, this, [this, tag] {
            applyLifeItem(tag);
            markChanged();
        });
    connect(cbTypeResult, &QComboBox::activated, this, [this](int i) {
        // The unit counts when the span is typed as a number, types -1 and -2. applyLifeItem then
        // puts the validator for the new unit on the field.
        if (fLifeTimeType == -1 || fLifeTimeType == -2) {
            fLifeTimeUnit = i + 1;
            applyLifeItem(fLifeTimeType);
            markChanged();
        }
    });
    connect(edLifeTime, &QLineEdit::textEdited, this, [this](const QString& t) {
        // Emptying the field leaves fLifeTime at its last number. ShowStockPortrait therefore
        // looks at the text before it uses that number.
        if ((fLifeTimeType == -1 || fLifeTimeType == -2) && !t.trimmed().isEmpty())
            fLifeTime = t.trimmed().toInt();
        captionLifeUnits();
        markChanged();
        ShowStockPortrait();
    });
    connect(edDeathCaus, &QLineEdit::textEdited, this, [this] { markChanged(); });
    connect(edCemeteryNo, &QLineEdit::textEdited, this, [this] { markChanged(); });
    // Events are edited in the event editor held by this one (wired by the program).
    for (auto [button, type] : {std::pair{bnBirthEvent, 67}, std::pair{bnDeathEvent, 69}, std::pair{bnBurialEvent, 58}}) {
        // A plain copy for the lambda, which before C++20 cannot capture a structured binding by
        // name.
        const int t = type;
        connect(button, &QToolButton::clicked, this, [this, t] { openEventGroup(t); });
    }

    DateField::Options options;
    options.noPeriod = true;
    birthDate = new DateField(edBirthDay, options, this);
    deathDate = new DateField(edDeadDay, options, this);
    funeralDate = new DateField(edFuneralDay, options, this);
    for (DateField* f : {birthDate, deathDate, funeralDate})
        connect(f, &DateField::modified, this, [this] { markChanged(); });
    // A committed birth or death date (typed or from the date dialog) recomputes the life span.
    for (TcxDateEditM* e : {edBirthDay, edDeadDay})
        connect(e, &QLineEdit::editingFinished, this, [this] { lifeTimeFromDates(); });
    for (DateField* f : {birthDate, deathDate})
        connect(f, &DateField::modified, this, [this] { lifeTimeFromDates(); });
    connect(edBirthDay, &QLineEdit::editingFinished, this, [this] { notLivingByBirth(); });
    connect(birthDate, &DateField::modified, this, [this] { notLivingByBirth(); });
}

// Unticks the living mark when the birth year lies more than kLongestLife years back. Years alone
// are compared and the test is strict, so a birth exactly that many years ago changes nothing. A
// date without a readable year leaves y at 0 and the mark as it is.
void TfmPers::notLivingByBirth()
{
    if (!cbIsLife->isChecked() || edBirthDay->text().trimmed().isEmpty())
        return;
    quint16 y = 0, m = 0, d = 0;
    EditTextToDate(*edBirthDay, y, m, d);
    // The rule the save applies: born longer ago than anyone lives.
    if (y > 0 && y < dateClockToday().year() - kLongestLife) {
        // The mark goes first, because lifeTimeFromDates computes a span just for a person not
        // marked as living.
        setAlive(false);
        lifeTimeFromDates();
    }
}

// Writes the texts of the current language into the window. Controls with a member pointer are
// reached directly, the others by object name or through their form layout.
void TfmPers::Localize()
{
    auto s = [](LocRes k) { return GetUIString(k); };
    lcPersGroup10->setTabText(0, s(LocRes::sBasicData));
    lcPersGroup10->setTabText(1, s(LocRes::sPersonalData));
    lcPersGroup10->setTabText(2, s(LocRes::sNames));
    lcPersGroup10->setTabText(3, s(LocRes::sFotoDocs));
    lcPersGroup10->setTabText(4, s(LocRes::sLinksSours));
    lcPersGroup10->setTabText(5, s(LocRes::sBiography));
    // These boxes are looked up by object name and the result is used at once, so the names here
    // must match those given where the boxes are created.
    findChild<QGroupBox*>(QStringLiteral("lcPersGroup15"))->setTitle(s(LocRes::sNamePers));
    findChild<QGroupBox*>(QStringLiteral("lcPersBirthGroup"))->setTitle(s(LocRes::sBirth));
    findChild<QGroupBox*>(QStringLiteral("lcPersGroup1"))->setTitle(s(LocRes::sDeath));
    findChild<QGroupBox*>(QStringLiteral("lcPersGroup6"))->setTitle(s(LocRes::sFuneral));
    findChild<QGroupBox*>(QStringLiteral("lgFoto"))->setTitle(s(LocRes::sPhoto));
    static_cast<QGroupBox*>(lcPersFacts)->setTitle(s(LocRes::sPersonalData));
    findChild<QLabel*>(QStringLiteral("lblSex"))->setText(s(LocRes::sSex));
    const LocRes partKeys[10] = {LocRes::sSurName,    LocRes::sName,        LocRes::sMiddleName, LocRes::sSurnameBirth,
                                 LocRes::sNamePrefix, LocRes::sNameSuffix2, LocRes::sSurNamePrefix, LocRes::sNickName,
                                 LocRes::sAltName,    LocRes::sFullName};
    for (int i = 0; i < 10; ++i) {
        if (auto* l = qobject_cast<QLabel*>(nameForm_->labelForField(nameRows_[i])))
            l->setText(s(partKeys[i]));
        // The menu and the form differ for tag 6 alone (index 5): the menu shows sNameSuffix,
        // while the row's label shows sNameSuffix2.
        bnNameParts[i]->setText(s(i == 5 ? LocRes::sNameSuffix : partKeys[i]));
    }
    // Finds a field's label through the form layout of its parent. A field outside a form layout,
    // or without a QLabel beside it, is passed over silently.
    auto label = [](QWidget* field, const QString& text) {
        if (auto* form = qobject_cast<QFormLayout*>(field->parentWidget()->layout()))
            if (auto* l = qobject_cast<QLabel*>(form->labelForField(field)))
                l->setText(text);
    };
    label(edBirthDay, s(LocRes::sBirthDate));
    label(edBirthPlace, s(LocRes::sBirthPlace));
    label(edDeadDay, s(LocRes::sDeathDate));
    label(edDeathCaus, s(LocRes::sDeathCaus));
    label(edDeadPlace, s(LocRes::sDeathPlace));
    findChild<QLabel*>(QStringLiteral("lblLifeTime"))->setText(s(LocRes::sLifeExp));
    label(edFuneralDay, s(LocRes::sFuneralDate));
    label(edCemetery, s(LocRes::sCemetery));
    label(edCemeteryNo, s(LocRes::sPlotNo));
    label(edFuneralPlace, s(LocRes::sFuneralPlace));
    // The label is found by position: it must be the third item of the layout around edDyna. With
    // another kind of widget there, the cast gives null and no text is set.
    if (auto* l = qobject_cast<QLabel*>(edDyna->parentWidget()->layout()->itemAt(2)->widget()))
        l->setText(s(LocRes::sDyna));
    cbIsLife->setText(s(LocRes::sAlive));
    cbSex->setItemText(0, s(LocRes::sMale));
    cbSex->setItemText(1, s(LocRes::sFemale));
    cbSex->setItemText(2, s(LocRes::sUnknown));
    bnBirthEvent->setToolTip(s(LocRes::sGoToBirth));
    bnDeathEvent->setToolTip(s(LocRes::sGoToDeath));
    bnBurialEvent->setToolTip(s(LocRes::sGoToFuneral));
    bnPrevFoto->setToolTip(s(LocRes::sPrevPhoto));
    bnNextFoto->setToolTip(s(LocRes::sNextPhoto));
    bnFotoMenu->setToolTip(s(LocRes::sSelectFoto));
    bnImgLoad->setText(s(LocRes::sSelectFromDisk));
    bnImgSelect->setText(s(LocRes::sSelecFromProject));
    bnImgCut->setText(s(LocRes::sCut));
    bnImgCopy->setText(s(LocRes::sCopyImg));
    bnImgPaste->setText(s(LocRes::sPaste));
    bnImgDelete->setText(s(LocRes::sDel));
    bnImgCamera->setText(s(LocRes::sAssignCamera) + QStringLiteral("..."));
    bnImgSaveAs->setText(s(LocRes::sSaveAs));
    bnLife[1]->setText(s(LocRes::sLiveV1));
    bnLife[0]->setText(s(LocRes::sLiveV2));
    const LocRes bands[8] = {LocRes::sLive_1, LocRes::sLive_2, LocRes::sLive_3, LocRes::sLive_4,
                             LocRes::sLive_5, LocRes::sLive_6, LocRes::sLive_7, LocRes::sLive_8};
    // The bands have tags 1 to 8, so band b is at index b + 3; the two entries set above are tags
    // -1 and -2.
    for (int b = 0; b < 8; ++b)
        bnLife[b + 3]->setText(s(bands[b]));
    localizeResnItems(bnResnItems);
    setResn(fResn);
    documents->Localize();
    sources->Localize();
    fileLines->Localize();
    if (bnOk)
        bnCancel->setText(s(LocRes::sCancel).remove(QLatin1Char('&')));
}

namespace {
// Holds the width set by a test; 0 means that the real screen is asked. A static inside a function
// is created at the first call, so no start-up order matters.
int& monitorWidthSeam()
{
    static int w = 0;
    return w;
}
QString& langSeam()
{
    static QString code;
    return code;
}
// Accepted numbers for a life span, by unit index: years 1 to 150, months 1 to 12, days 1 to 31.
// For years, 149 matches the third alternative and 150 the last, while 151 matches none. A leading
// zero is refused in all three.
const char* kMasks[3] = {"([1-9]|([1-9][0-9])|(1[0-4][0-9])|150)", "([1-9]|1[0-2])", "([1-9]|[12][0-9]|3[01])"};
} // namespace

void TfmPers::setMonitorWidthForTests(int width)
{
    monitorWidthSeam() = width;
}

void TfmPers::setProjectLangForTests(const QString& code)
{
    langSeam() = code;
}

// A width set by a test wins over the primary screen's. Without a screen the answer is 1920, which
// is above the 1440 limit in firstShow, so the facts then stay on the first tab.
int TfmPers::monitorWidth()
{
    if (monitorWidthSeam() > 0)
        return monitorWidthSeam();
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().width() : 1920;
}

// The code becomes part of the layout's settings key, so each project language keeps its own
// arrangement of the window. Without an open database it is "RU".
QString TfmPers::projectLang()
{
    if (!langSeam().isEmpty())
        return langSeam();
    if (!dmMain || !dmMain->ADOConnectionM.isOpen())
        return QStringLiteral("RU");
    return GetProjectLangCode(dmMain->ADOConnectionM);
}

// Gives the code for the chosen sex, and an empty string while nothing is chosen. setSexIndex
// differs in this: it loads the "N" template in that case too.
QString TfmPers::sexCode() const
{
    switch (cbSex->currentIndex()) {
    case 0:
        return QStringLiteral("M");
    case 1:
        return QStringLiteral("F");
    case 2:
        return QStringLiteral("N");
    default:
        return {};
    }
}

// Applies a choice of sex together with all that depends on it. The birth surname row changes for
// indexes 0 and 1 and keeps its state for unknown or no choice. The template is loaded before the
// display name is rebuilt, so the name follows the new sex. An index below 0 marks the box as
// required.
void TfmPers::setSexIndex(int index)
{
    {
        const QSignalBlocker block(cbSex);
        cbSex->setCurrentIndex(index);
    }
    // The birth surname belongs to women.
    if (index == 0)
        setNamePartVisible(4, false);
    else if (index == 1)
        setNamePartVisible(4, true);
    markRequired(cbSex, index < 0, GetUIString(LocRes::sRequestField));
    ShowStockPortrait();
    LoadNameTemplate(index == 0 ? QStringLiteral("M") : index == 1 ? QStringLiteral("F") : QStringLiteral("N"));
    edDisplayName->setText(BuildEditorDisplayName());
    markChanged();
}

void TfmPers::onNameEdited(QLineEdit* field)
{
    // The first letter typed into an empty field: a name written with a
    // lowercase particle ("de Bruce") keeps it on any later edit.
    if (mainState().FirstChar && field->text().size() == 1 && field->text().at(0).isLower()) {
        // setText moves the caret to the end, so its place is kept and put back. The length test
        // confines the change to a single typed letter: "a" becomes "A", while a pasted "anna"
        // stays as it is.
        const int caret = field->cursorPosition();
        const QSignalBlocker block(field);
        QString t = field->text();
        t.replace(0, 1, t.at(0).toUpper());
        field->setText(t);
        field->setCursorPosition(caret);
    }
    edDisplayName->setText(BuildEditorDisplayName());
    markChanged();
}

// Shows the mark on the button and its menu, and keeps what showResn returns, not the tag passed
// in.
void TfmPers::setResn(int tag)
{
    fResn = showResn(bnResn, bnResnItems, tag);
}

// ---- life span ----

void TfmPers::applyLifeItem(int tag)
{
    // Sets how the life span is entered. Tags -1 and -2 take a number in the unit of the combo
    // box; tags 1 to 8 stand for a band, whose menu text fills the field. The unit falls back to 1
    // (years) first, so a band does not keep the months or days of an earlier entry.
    fLifeTimeType = tag;
    edLifeTime->setProperty("tag", tag);
    fLifeTimeUnit = 1;
    if (QAction* a = (tag >= -2 && tag <= 8 && tag != 0) ? bnLife[tag + 2] : nullptr)
        a->setChecked(true);
    if (tag == -1 || tag == -2) {
        // qBound turns a combo box without a selection (-1) into 0. Index 1 gives unit 2, months,
        // and the mask that allows 1 to 12.
        const int unit = qBound(0, cbTypeResult->currentIndex(), 2);
        fLifeTimeUnit = unit + 1;
        edLifeTime->setValidator(new QRegularExpressionValidator(QRegularExpression(QString::fromLatin1(kMasks[unit])), edLifeTime));
        cbTypeResult->setEnabled(true);
    } else if (tag >= 1 && tag <= 8) {
        // The text of a band is not a plain number, so the numeric validator is taken off before
        // the text goes in.
        edLifeTime->setValidator(nullptr);
        const QSignalBlocker block(edLifeTime);
        edLifeTime->setText(bnLife[tag + 2]->text());
        cbTypeResult->setEnabled(false);
    }
    captionLifeUnits();
}

// Makes the unit names agree with the number in the field, so that 1 and 5 can read differently.
// Item texts are replaced in place, which leaves the selected unit alone. A band's text is not a
// number either and is counted as 5.
void TfmPers::captionLifeUnits()
{
    bool number = false;
    const qint64 n = edLifeTime->text().trimmed().toLongLong(&number);
    // Without a number the units read as many ("years", "років").
    const qint64 count = number ? n : 5;
    const LocRes units[] = {sLifeUnitYears, sLifeUnitMonths, sLifeUnitDays};
    for (int i = 0; i < 3 && i < cbTypeResult->count(); ++i)
        cbTypeResult->setItemText(i, countedText(units[i], count));
}

// Derives the life span from the two dates when the person is not living and both dates have a
// year. The field is then read-only, its menu disabled and the type 0. In every other case the
// field goes back to manual entry, empty and in years. The stock portrait follows, since it
// depends on the age.
void TfmPers::lifeTimeFromDates()
{
    const bool alive = cbIsLife->isChecked();
    quint16 y1 = 0, m1 = 0, d1 = 0, y2 = 0, m2 = 0, d2 = 0;
    const bool both = !alive && !edBirthDay->text().trimmed().isEmpty() && !edDeadDay->text().trimmed().isEmpty();
    if (both) {
        EditTextToDate(*edBirthDay, y1, m1, d1);
        EditTextToDate(*edDeadDay, y2, m2, d2);
    }
    if (both && y1 > 0 && y2 > 0) {
        quint16 unit = 0;
        // A month or day missing from a date stays 0 and is passed on as 0xFFFF. A birth date of
        // just 1900 thus reaches CheckLifeSpan as 1900, 65535, 65535.
        auto part = [](quint16 v) { return v == 0 ? static_cast<quint16>(0xFFFF) : v; };
        const int value = CheckLifeSpan(y1, part(m1), part(d1), y2, part(m2), part(d2), unit);
        edLifeTime->setReadOnly(true);
        edLifeTime->setValidator(nullptr);
        edLifeTime->setProperty("tag", 0);
        pmLifeTime->setEnabled(false);
        QString text;
        // Unit 2 is months and unit 3 days; each goes to AgeText in its own argument, so 3 months
        // is AgeText(0, 3, 0). A span in years is shown as the bare number.
        if (unit == 2)
            AgeText(0, static_cast<quint16>(value), 0, false, text);
        else if (unit == 3)
            AgeText(static_cast<quint16>(value), 0, 0, false, text);
        else
            text = QString::number(value);
        {
            const QSignalBlocker block(edLifeTime);
            edLifeTime->setText(text);
        }
        fLifeTime = value;
        fLifeTimeUnit = unit;
        fLifeTimeType = 0;
        captionLifeUnits();
    } else {
        edLifeTime->setReadOnly(false);
        pmLifeTime->setEnabled(true);
        edLifeTime->setProperty("tag", -1);
        {
            const QSignalBlocker block(edLifeTime);
            edLifeTime->clear();
        }
        {
            // The combo box is reset before applyLifeItem runs, because that method takes the unit
            // and the validator from its index.
            const QSignalBlocker block(cbTypeResult);
            cbTypeResult->setCurrentIndex(0);
        }
        applyLifeItem(-1);
    }
    ShowStockPortrait();
}

// Sets the living mark from code or from the user's click. The box's signal is blocked, as toggled
// is sent for changes from code too and would call this method a second time. The death group is
// hidden for a living person, but its fields are not emptied here.
void TfmPers::setAlive(bool alive)
{
    {
        const QSignalBlocker block(cbIsLife);
        cbIsLife->setChecked(alive);
    }
    lcPersDeathGroup->setVisible(!alive);
    ShowStockPortrait();
    markChanged();
}

// ---- portraits ----

void TfmPers::showPortrait(int index)
{
    // An index outside the list leaves the shown picture as it is. Portraits are kept as JPEG
    // bytes and decoded each time one is shown.
    if (index < 0 || index >= static_cast<int>(fPortraitItems.size()))
        return;
    QPixmap pm;
    pm = QPixmap::fromImage(image::decodeDataImage(fPortraitItems[index].jpeg));
    imgFoto->setPixmap(pm);
}

// Brings the arrows and menu commands in line with the list. With three portraits and the first
// one shown, index 0, the previous arrow is off and the next one on; at index 2 it is the other
// way round. Call it after any change of the list or the index.
void TfmPers::refreshPortraitButtons()
{
    const int n = static_cast<int>(fPortraitItems.size());
    bnPrevFoto->setEnabled(n >= 2 && fPortraitIndex > 0);
    bnNextFoto->setEnabled(n >= 2 && fPortraitIndex < n - 1);
    const bool any = n > 0;
    bnImgCut->setEnabled(any);
    bnImgCopy->setEnabled(any);
    bnImgDelete->setEnabled(any);
    bnImgSaveAs->setEnabled(any);
}

void TfmPers::bnPrevFotoClick()
{
    if (fPortraitIndex > 0) {
        --fPortraitIndex;
        showPortrait(fPortraitIndex);
    }
    refreshPortraitButtons();
}

void TfmPers::bnNextFotoClick()
{
    if (fPortraitIndex < static_cast<int>(fPortraitItems.size()) - 1) {
        ++fPortraitIndex;
        showPortrait(fPortraitIndex);
    }
    refreshPortraitButtons();
}

void TfmPers::addPortraitJpeg(const QByteArray& jpeg)
{
    if (!jpeg.isEmpty()) {
        // The key "-1" marks a portrait without a stored id. RemoveShownPortrait tells by the key
        // which portraits have one. The new portrait goes to the end and becomes the shown one.
        fPortraitItems.push_back({QStringLiteral("-1"), jpeg});
        fPortraitIndex = static_cast<int>(fPortraitItems.size()) - 1;
        showPortrait(fPortraitIndex);
    }
    refreshPortraitButtons();
    markChanged();
}

void TfmPers::AddPortrait(const QImage& picture)
{
    addPortraitJpeg(portraitJpeg(picture));
}

// Takes the shown portrait out of the list. A positive key is noted in fDeletedAvatIds; a portrait
// added in this window has "-1" and is simply dropped. With keys 12 and -1 and the first one
// shown, 12 is noted and the other portrait moves to index 0 and is displayed.
void TfmPers::RemoveShownPortrait()
{
    if (fPortraitIndex < 0 || fPortraitIndex >= static_cast<int>(fPortraitItems.size()))
        return;
    const QString key = fPortraitItems[fPortraitIndex].key;
    if (key.toInt() > 0)
        fDeletedAvatIds << key;
    fPortraitItems.erase(fPortraitItems.begin() + fPortraitIndex);
    if (fPortraitItems.empty()) {
        // An index of -1 means that there is no portrait; the copy, cut, delete and save commands
        // test for it before they use the list.
        fPortraitIndex = -1;
        const bool female = cbSex->currentIndex() == 1;
        imgFoto->setPixmap(female ? dmMain->cxImageCollectionMiss.pixmap() : dmMain->cxImageCollectionMen.pixmap());
    } else {
        fPortraitIndex = 0;
        showPortrait(0);
    }
    refreshPortraitButtons();
    markChanged();
}

// Chooses a stock picture by age and sex while the person has no portrait. Ages 0 to 15 give the
// child, 16 to 60 the adult and above 60 the old person. The female pictures need sex index 1;
// unknown or unchosen sex gets the male ones.
void TfmPers::ShowStockPortrait()
{
    if (!fPortraitItems.empty() || !dmMain)
        return;
    // The age 20 stands for "not known" and leads to the adult picture, for instance for a living
    // person whose birth date has no year.
    int age = 20;
    if (cbIsLife->isChecked()) {
        quint16 y = 0, m = 0, d = 0;
        if (!edBirthDay->text().trimmed().isEmpty())
            EditTextToDate(*edBirthDay, y, m, d);
        age = y > 0 ? YearsSince(y, m, d) : 20;
    } else if (fLifeTimeType >= 1 && fLifeTimeType <= 8) {
        // A band has no exact age, so the value bandLimit gives for it is used.
        age = person::bandLimit(fLifeTimeType);
    } else if (fLifeTimeType > 8) {
        age = 0;
    } else if (edLifeTime->text().trimmed().isEmpty()) {
        age = 20;
    } else if (fLifeTimeUnit == 0 || fLifeTimeUnit == 1) {
        age = fLifeTime;
    } else if (fLifeTimeUnit == 2 || fLifeTimeUnit == 3) {
        // A life counted in months or days is taken as one year, which selects the child picture.
        age = 1;
    }
    const bool female = cbSex->currentIndex() == 1;
    const ui::Picture* picture = nullptr;
    if (age >= 0 && age <= 15)
        picture = female ? &dmMain->cxImageCollectionGirl : &dmMain->cxImageCollectionBoy;
    else if (age > 60)
        picture = female ? &dmMain->cxImageCollectionGrandMiss : &dmMain->cxImageCollectionGrandMen;
    else
        picture = female ? &dmMain->cxImageCollectionMiss : &dmMain->cxImageCollectionMen;
    imgFoto->setPixmap(picture->pixmap());
}

// ---- documents and citations ----

// ---- facts and name parts ----

FactRow* TfmPers::fact(int factTypeId)
{
    // Returns a pointer into dxFact itself, or null when no row has this type. The pointer must
    // not be kept across changes to that list.
    for (auto& f : dxFact)
        if (f.FACT_TYPE_ID == factTypeId)
            return &f;
    return nullptr;
}

// Shows or hides a fact's row and keeps its menu mark the same. A type without a row or a widget
// is ignored. The menu item's signals are blocked, so a change from code does not pass for a click
// by the user.
void TfmPers::setFactVisible(int factTypeId, bool visible)
{
    FactRow* f = fact(factTypeId);
    if (!f || !f->item)
        return;
    f->item->setVisible(visible);
    if (f->menuItem) {
        const QSignalBlocker block(f->menuItem);
        f->menuItem->setChecked(visible);
    }
}

// Maps a tag from 1 to 10 to its field and gives null for any other tag. setNamePartVisible relies
// on that null to stop before it indexes bnNameParts.
QWidget* TfmPers::namePartRow(int tag) const
{
    return tag >= 1 && tag <= 10 ? nameRows_[tag - 1] : nullptr;
}

// setRowVisible hides the label together with its field. The action's signal is blocked because
// its toggled handler leads back to this method.
void TfmPers::setNamePartVisible(int tag, bool visible)
{
    QWidget* field = namePartRow(tag);
    if (!field)
        return;
    nameForm_->setRowVisible(field, visible);
    const QSignalBlocker block(bnNameParts[tag - 1]);
    bnNameParts[tag - 1]->setChecked(visible);
}

// Reads the menu mark and not the field's isVisible, which is also false when another tab is in
// front or the window is hidden.
bool TfmPers::namePartVisible(int tag) const
{
    return tag >= 1 && tag <= 10 && bnNameParts[tag - 1]->isChecked();
}

// ---- first showing and closing ----

void TfmPers::firstShow()
{
    // Settings are applied first and the reference values taken last, so what the steps in between
    // do to the controls is not counted as the user's work. Without a stored key the window keeps
    // its default placement.
    const QString key = registryKey();
    const QString lang = projectLang();
    const QString layoutKey = key + QStringLiteral("\\lcPersV3_") + lang;
    Registry reg;
    const bool haveKey = reg.openKey(key, false);
    if (haveKey)
        Registry::restorePlacement(this, key);

    Registry layout;
    bool factsInTab = false;
    bool surnameLast = false;
    // Without a stored layout for this language, screen and language decide. A 1366 pixel wide
    // screen with "RU" puts the facts on their own tab, makes the window 650 high and leaves the
    // surname in place; 1920 pixels with another language keeps the facts on the first tab and
    // moves the surname.
    if (layout.openKey(layoutKey, false)) {
        factsInTab = layout.readBool(QStringLiteral("FactsInTab"), false);
        surnameLast = layout.readBool(QStringLiteral("SurnameAfterMiddle"), false);
    } else {
        factsInTab = monitorWidth() <= 1440;
        surnameLast = lang != QStringLiteral("RU");
        if (factsInTab)
            resize(width(), 650);
    }
    lcPersGroup10->setTabVisible(1, factsInTab);
    if (factsInTab) {
        // A widget becomes hidden when it gets a new parent, so show is needed once it is in the
        // second tab's layout.
        lcPersFacts->setParent(lcPersGroup18);
        lcPersGroup18->layout()->addWidget(lcPersFacts);
        lcPersFacts->show();
    }
    if (surnameLast) {
        const auto taken = nameForm_->takeRow(edSurn);
        QWidget* label = taken.labelItem ? taken.labelItem->widget() : nullptr;
        // takeRow hands over the layout items but does not delete the widgets. The items are
        // therefore deleted here, while the label and field go back into the form at row 3.
        delete taken.labelItem;
        delete taken.fieldItem;
        nameForm_->insertRow(3, label, edSurn);
        setProperty("surnameAfterMiddle", true);
    }
    // This property and "surnameAfterMiddle" carry the layout in use over to storeSettings.
    setProperty("factsInTab", factsInTab);

    lcPersGroup10->setCurrentIndex(0);
    BuildFactsPanel();

    documents->setGalleryItemSize(haveKey ? reg.readInteger(QStringLiteral("GalleryItemSizePersDoc"), 3) : 3);
    documents->setTypeView(haveKey ? reg.readInteger(QStringLiteral("PersDoc_TypeView"), 2) : 2);

    const QString suffix = person::namePartSuffix(fRelKind, cbSex->currentIndex());
    for (int tag = 1; tag <= 10; ++tag) {
        // Shown by default are tags 1 to 3 (surname, first and middle name), tag 10 (full name),
        // and the birth surname with the suffix "_F". A stored value overrides the default; one
        // that is missing does not count as false.
        bool def = tag <= 3 || tag == 10 || (tag == 4 && suffix == QStringLiteral("_F"));
        const QString name = QString::fromLatin1(kNameStems[tag - 1]) + suffix;
        setNamePartVisible(tag, haveKey && reg.valueExists(name) ? reg.readBool(name, def) : def);
    }

    for (const auto& [sub, grid] : gridStates()) {
        Registry gridKey;
        if (gridKey.openKey(key + QLatin1Char('\\') + sub, false))
            grid->horizontalHeader()->restoreState(gridKey.readBinary(QStringLiteral("State")));
    }

    // Hidden, not removed, so the indexes of the tabs after it stay valid.
    lcPersGroup10->setTabVisible(2, false);
    applyMainFont(this);
    // Tab captions by the main window's tab style: 0 picture and text, 1 text, 2 picture.
    const int tabStyle = mainState().TabStyle;
    for (int i = 0; i < lcPersGroup10->count(); ++i) {
        if (tabStyle == 1) {
            lcPersGroup10->setTabIcon(i, QIcon());
        } else if (tabStyle == 2) {
            // The caption is copied to the tooltip before it is cleared. Calling Localize after
            // this would bring back the texts of the first six tabs.
            lcPersGroup10->setTabToolTip(i, lcPersGroup10->tabText(i));
            lcPersGroup10->setTabText(i, QString());
        }
    }

    // The focus is set after the name rows have their visibility, because focusFirstField skips
    // hidden fields.
    focusFirstField();
    resetBaseline();
    // ShowPers compares these three values with the fields after the dialog closes to tell its
    // caller whether the person changed.
    fInitialDisplayName = edDisplayName->text();
    fInitialAlive = cbIsLife->isChecked();
    fInitialDeathText = edDeadDay->text();
}

// Writes the window's settings under the keys that firstShow reads. The person's data is not
// touched, so the values here are window state: placement, views, visible rows and facts, column
// layout.
void TfmPers::storeSettings()
{
    const QString key = registryKey();
    Registry::savePlacement(this, key);
    Registry reg;
    reg.openKey(key, true);
    reg.writeInteger(QStringLiteral("PersDoc_TypeView"), documents->typeView());
    reg.writeInteger(QStringLiteral("GalleryItemSizePersDoc"), documents->galleryItemSize());
    const QString suffix = cbSex->currentIndex() == 0 ? QStringLiteral("_M")
                         : cbSex->currentIndex() == 1 ? QStringLiteral("_F")
                                                      : QString();
    for (int tag = 1; tag <= 10; ++tag)
        reg.writeBool(QString::fromLatin1(kNameStems[tag - 1]) + suffix, namePartVisible(tag));
    // Facts without a menu item or a positive type id have no choice to store. Type 12 would be
    // written as "Fact_12_Visible".
    for (const auto& f : dxFact)
        if (f.menuItem && f.FACT_TYPE_ID > 0)
            reg.writeBool(QStringLiteral("Fact_%1_Visible").arg(f.FACT_TYPE_ID), f.menuItem->isChecked());
    reg.sync();
    // The grids' column states, each under its sub-key.
    for (const auto& [sub, grid] : gridStates()) {
        Registry gridKey;
        gridKey.openKey(key + QLatin1Char('\\') + sub, true);
        gridKey.writeBinary(QStringLiteral("State"), grid->horizontalHeader()->saveState());
        gridKey.sync();
    }
    // The two properties are set in firstShow. For a window that was not shown they would read as
    // false, and the stored false would keep the next showing from choosing a layout by screen and
    // language.
    if (fShown) {
        Registry layout;
        layout.openKey(key + QStringLiteral("\\lcPersV3_") + projectLang(), true);
        layout.writeBool(QStringLiteral("FactsInTab"), property("factsInTab").toBool());
        layout.writeBool(QStringLiteral("SurnameAfterMiddle"), property("surnameAfterMiddle").toBool());
        layout.sync();
    }
}

} // namespace kl

namespace kl {

void TfmPers::openEventGroup(int evenTypeId)
{
    exchangeFixedEvent(*this, evenTypeId);
}

} // namespace kl

namespace kl {

// Adds a picture file twice: the file as a document, with the cropped portrait as JPEG beside it,
// and the crop as a portrait. Cancelling the file dialog, or getting no crop, returns before
// either is added.
void TfmPers::pickPortraitFromDisk()
{
    const QString path = ui::dialogs().openFileName(this, GetUIString(LocRes::sSelectFiles), {},
                                                    QStringLiteral("Pictures|*.jpg;*.jpeg;*.png;*.bmp;*.gif"));
    if (path.isEmpty())
        return;
    const auto portrait = cropPortraitFromFile(this, path, false);
    if (!portrait)
        return;
    // The photo itself becomes a document of the person.
    documents->addFile(path, portraitJpeg(*portrait));
    AddPortrait(*portrait);
}

void TfmPers::connectPortraitCommands()
{
    connect(bnImgLoad, &QAction::triggered, this, [this] { pickPortraitFromDisk(); });
    connect(bnImgCopy, &QAction::triggered, this, [this] {
        // The clipboard gets the decoded picture, not the JPEG bytes held in the list.
        if (fPortraitIndex >= 0)
            QApplication::clipboard()->setImage(image::decodeDataImage(fPortraitItems[fPortraitIndex].jpeg));
    });
    connect(bnImgCut, &QAction::triggered, this, [this] {
        if (fPortraitIndex < 0)
            return;
        QApplication::clipboard()->setImage(image::decodeDataImage(fPortraitItems[fPortraitIndex].jpeg));
        RemoveShownPortrait();
    });
    connect(bnImgPaste, &QAction::triggered, this, [this] {
        const QImage picture = clipboardPicture();
        if (!picture.isNull())
            AddPortrait(picture);
    });
    connect(bnImgDelete, &QAction::triggered, this, [this] {
        if (fPortraitIndex < 0)
            return;
        // Deleting asks first, with No as the default button. Cutting does not ask, and leaves the
        // picture on the clipboard.
        if (ui::messageBox(GetUIString(LocRes::sWarnDelAvat), GetUIString(LocRes::sConfirmation), ui::Button::Yes | ui::Button::No,
                           ui::Icon::Question, ui::Button::No, this)
            == ui::Button::Yes)
            RemoveShownPortrait();
    });
    // A camera picture keeps its own size, as a pasted one does.
    connect(bnImgCamera, &QAction::triggered, this, [this] {
        if (const auto picture = pictureFromCamera(this))
            AddPortrait(*picture);
    });
    connect(bnImgSaveAs, &QAction::triggered, this, [this] {
        if (fPortraitIndex < 0)
            return;
        const QString path = ui::dialogs().saveFileName(this, GetUIString(LocRes::sSaveAs), {},
                                                        image::pictureSaveFilter(),
                                                        QStringLiteral("jpg"));
        if (path.isEmpty())
            return;
        const QImage picture = image::decodeDataImage(fPortraitItems[fPortraitIndex].jpeg);
        if (!image::savePicture(picture, path))
            ui::messageBox(GetUIString(LocRes::sError), GetUIString(LocRes::sError), static_cast<int>(ui::Button::Ok), ui::Icon::Error,
                           ui::Button::Ok, this);
    });
    // The clipboard can change while the window is open, so whether pasting is possible is checked
    // each time the menu opens.
    connect(pmFoto, &QMenu::aboutToShow, this, [this] {
        bnImgPaste->setEnabled(ClipboardHasPicture());
        refreshPortraitButtons();
    });
}

} // namespace kl

namespace kl {

// Adds the search buttons to the cemetery and family line fields, and installs this window as
// event filter on the fields that eventFilter handles.
void TfmPers::connectPickers()
{
    auto* cemetery = edCemetery->addAction(ui::themedIcon({QStringLiteral("edit-find")}, ui::badgeIcon(QStringLiteral("…"), Qt::darkCyan)),
                                           QLineEdit::TrailingPosition);
    cemetery->setObjectName(QStringLiteral("edCemeteryButton"));
    cemetery->setToolTip(GetUIString(LocRes::sOpenRef));
    connect(cemetery, &QAction::triggered, this, [this] {
        SearchResult chosen;
        if (!ShowSearch(SearchKindId::Cemetery, fCemeteryId, TPersParam{}, chosen, false) || chosen.isEmpty())
            return;
        // The id and the text are replaced together, so the field shows the entry that the id
        // refers to. A cancelled or empty search changes neither.
        fCemeteryId = chosen.firstKey();
        edCemetery->setText(chosen.first());
        markChanged();
    });
    auto* dynasty = edDyna->addAction(ui::themedIcon({QStringLiteral("edit-find")}, ui::badgeIcon(QStringLiteral("…"), Qt::darkCyan)),
                                      QLineEdit::TrailingPosition);
    dynasty->setObjectName(QStringLiteral("edDynaButton"));
    dynasty->setToolTip(GetUIString(LocRes::sOpenRef));
    connect(dynasty, &QAction::triggered, this, [this] {
        SearchResult chosen;
        if (!ShowSearch(SearchKindId::Dynasty, fDynastyId, TPersParam{}, chosen, false) || chosen.isEmpty())
            return;
        fDynastyId = chosen.firstKey();
        edDyna->setText(chosen.first());
        markChanged();
    });
    edDyna->installEventFilter(this);
    edCemetery->installEventFilter(this);
    for (TcxPlaceEditM* p : {edBirthPlace, edDeadPlace, edFuneralPlace})
        p->installEventFilter(this);
    bnImgSelect->setVisible(true);
    connect(bnImgSelect, &QAction::triggered, this, [this] { pickPortraitFromProject(); });
}

bool TfmPers::eventFilter(QObject* watched, QEvent* event)
{
    // Backspace empties the family line (the cemetery's plot stays its own field).
    if (watched == edDyna && event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Backspace) {
        // The id is reset along with the text, as an id left behind would still point to the old
        // entry. Returning true stops the field from handling the key as well.
        fDynastyId = -1;
        edDyna->clear();
        markChanged();
        return true;
    }
    // Leaving the cemetery or a place field shows the start of its text.
    if (event->type() == QEvent::FocusOut)
        if (auto* line = qobject_cast<QLineEdit*>(watched); line && (line == edCemetery || qobject_cast<TcxPlaceEditM*>(line)))
            line->setCursorPosition(0);
    return RecordEditor::eventFilter(watched, event);
}

// Lets the user choose a picture among the project's documents and crop it to a portrait. The
// document itself is not added again, unlike a file taken from disk.
void TfmPers::pickPortraitFromProject()
{
    SearchResult chosen;
    TPersParam param;
    param.Role = QStringLiteral("ONLY_IMAGE");
    param.ID1 = fPersId;
    if (!ShowSearch(SearchKindId::Document, -1, param, chosen, false) || chosen.isEmpty())
        return;
    bool temporary = false;
    const QString path = portraitSourceFile(*dmMain, chosen.firstKey(), &temporary);
    if (path.isEmpty())
        return;
    const auto portrait = cropPortraitFromFile(this, path, true);
    // A temporary file is removed once cropping has read it, and before the result is tested, so
    // it also goes away when no portrait came of it.
    if (temporary)
        QFile::remove(path);
    if (portrait)
        AddPortrait(*portrait);
}

} // namespace kl

namespace kl {

void TfmPers::focusFirstField()
{
    // The first field that still needs input takes the focus.
    if (cbSex->isEnabled() && cbSex->currentIndex() < 0) {
        cbSex->setFocus();
        return;
    }
    // isHidden reads the field's own state. isVisible would be false for every field as long as
    // the window itself is not on screen.
    for (QLineEdit* e : {edSurn, edGivn, edMidn})
        if (e->isEnabled() && !e->isHidden() && e->text().trimmed().isEmpty()) {
            e->setFocus();
            return;
        }
    // Nothing is left to fill in, so the sex box takes the focus if it can be changed, otherwise
    // the surname.
    if (cbSex->isEnabled())
        cbSex->setFocus();
    else if (edSurn->isEnabled() && !edSurn->isHidden())
        edSurn->setFocus();
}

} // namespace kl

namespace kl {

// Pairs each table with the sub-key for its column state. Reading and storing both go through this
// list, so a table added here is covered by both, and a renamed sub-key loses the stored columns.
std::vector<std::pair<QString, QTableWidget*>> TfmPers::gridStates() const
{
    return {{QStringLiteral("grdName"), grdName},
            {QStringLiteral("grdDocTable"), documents->grdDoc},
            {QStringLiteral("grdSour_V1"), sources->grdSour}};
}

// A loader is made for this one call and gone afterwards, as in the other methods that hand over
// to it. Whatever has to last between calls must be kept in the editor.
void TfmPers::prepare(int mode, const QString& kind, int relPersId, int secondPersId, int persId)
{
    PersonLoader(*this).prepare(mode, kind, relPersId, secondPersId, persId);
}

void TfmPers::LoadPerson()
{
    PersonLoader(*this).LoadPerson();
}

void TfmPers::ApplyNewPersonPresets()
{
    PersonLoader(*this).ApplyNewPersonPresets();
}

void TfmPers::LoadNameTemplate(const QString& sex)
{
    PersonLoader(*this).LoadNameTemplate(sex);
}

// Builds the display name from the fields as they stand, with the loaded template items and
// surname mode. The reader looks up a field by its part code and gives an empty text for a code
// without a field. It does not ask whether a row is visible, so a hidden name part can still
// count.
QString TfmPers::BuildEditorDisplayName() const
{
    const auto reader = [this](const QString& code) -> QString {
        QLineEdit* e = fieldsByCode_.value(code);
        if (!e)
            return {};
        QString t = e->text();
        // Plain spaces alone are cut from both ends, so " Anna " becomes "Anna"; trimmed would
        // also remove tabs and other white space.
        while (t.startsWith(QLatin1Char(' ')))
            t.remove(0, 1);
        while (t.endsWith(QLatin1Char(' ')))
            t.chop(1);
        return t;
    };
    // The finished name is cut once more, since empty parts at either end can leave separating
    // spaces.
    QString name = BuildDisplayName(fNameItems, NamePartReader(reader), fSurnameMode);
    while (name.startsWith(QLatin1Char(' ')))
        name.remove(0, 1);
    while (name.endsWith(QLatin1Char(' ')))
        name.chop(1);
    return name;
}

void TfmPers::LoadFixedEvents()
{
    PersonLoader(*this).LoadFixedEvents();
}

void TfmPers::AddDefaultEventRole(int evenTypeId)
{
    PersonLoader(*this).AddDefaultEventRole(evenTypeId);
}

void TfmPers::BuildFactsPanel()
{
    PersonLoader(*this).BuildFactsPanel();
}

// Names the person by the display name, or by the window title while that is blank. The pointer is
// tested so that the call also works when the field has not been set.
QString TfmPers::draftSubject() const
{
    const QString name = edDisplayName ? edDisplayName->text().trimmed() : QString();
    return name.isEmpty() ? windowTitle() : name;
}

bool TfmPers::save()
{
    return SavePerson();
}

// The saver, like the loader, lives for this one call and works on the editor passed to it; its
// result goes back to the caller unchanged.
bool TfmPers::SavePerson()
{
    return PersonSaver(*this).SavePerson();
}

} // namespace kl
