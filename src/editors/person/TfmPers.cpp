#include "editors/person/TfmPers.h"
#include "editors/ResnButton.h"

#include "common/MainState.h"
#include "common/dates/DateField.h"
#include "common/dates/TcxDateEditM.h"
#include "common/places/TcxPlaceEditM.h"
#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
#include "editors/PlaceFieldController.h"
#include "editors/panels/FileLinesPanel.h"
#include "editors/person/PersonRules.h"
#include "platform/text/Format.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ThemeIcon.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace kl {

const char* const TfmPers::kNameStems[10] = {"showLastName", "showFirstName", "showMiddleName", "showBirthName",
                                             "showNamePrf",  "showNameSfx",   "showLNamePrf",   "showNameNick",
                                             "showNameAlt",  "showFullName"};

namespace {

QIcon icon(const QStringList& names, const QString& mark, const QColor& colour = QColor(0x3a, 0x6e, 0xa5))
{
    return ui::themedIcon(names, ui::badgeIcon(mark, colour));
}

QToolButton* toolButton(QWidget* parent, const QString& name, const QIcon& ic)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setIcon(ic);
    b->setAutoRaise(true);
    return b;
}

} // namespace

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

TSimpleEven& TfmPers::holder(int evenTypeId)
{
    if (evenTypeId == 69)
        return fDeathEvent;
    if (evenTypeId == 58)
        return fBurialEvent;
    return fBirthEvent;
}

void TfmPers::buildWindow()
{
    auto* root = new QVBoxLayout(this);
    lcPersGroup10 = new QTabWidget(this);
    lcPersGroup10->setObjectName(QStringLiteral("lcPersGroup10"));
    // Every tab's caption whole: the window is as wide as the tabs need.
    lcPersGroup10->tabBar()->setUsesScrollButtons(false);
    root->addWidget(lcPersGroup10, 1);

    lcPersGroup2 = buildBasicTab();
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

    lcPersGroup10->addTab(lcPersGroup2, icon({QStringLiteral("user-info"), QStringLiteral("contact-new")}, QStringLiteral("B")), {});
    lcPersGroup10->addTab(lcPersGroup18, icon({QStringLiteral("view-list-details")}, QStringLiteral("P")), {});
    lcPersGroup10->addTab(lcPersGroup14, icon({QStringLiteral("text-x-generic")}, QStringLiteral("N")), {});
    lcPersGroup10->addTab(lcPersGroup4, icon({QStringLiteral("folder-pictures"), QStringLiteral("image-x-generic")}, QStringLiteral("D")), {});
    lcPersGroup10->addTab(lcPersGroup5, icon({QStringLiteral("bookmark-new"), QStringLiteral("accessories-dictionary")}, QStringLiteral("S")), {});
    lcPersGroup10->addTab(lcPersGroup9, icon({QStringLiteral("accessories-text-editor")}, QStringLiteral("T")), {});
    fileLines = new FileLinesPanel;
    fileLines->addAsTab(lcPersGroup10);

    addButtonRow(root);
}

QWidget* TfmPers::buildBasicTab()
{
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("lcPersGroup2"));
    auto* tabLayout = new QVBoxLayout(tab);

    // General: names and birth on the left, the portrait on the right.
    auto* general = new QHBoxLayout;
    auto* nameBox = new QGroupBox(tab);
    nameBox->setObjectName(QStringLiteral("lcPersGroup15"));
    nameForm_ = new QFormLayout(nameBox);

    auto* sexRow = new QHBoxLayout;
    cbSex = new QComboBox(nameBox);
    cbSex->setObjectName(QStringLiteral("cbSex"));
    bnResn = toolButton(nameBox, QStringLiteral("bnResn"), {});
    bnResn->setPopupMode(QToolButton::InstantPopup);
    pmResn = new QMenu(bnResn);
    auto* resnGroup = new QActionGroup(pmResn);
    const char* resnNames[4] = {"bnNoResn", "bnConf", "bnLocked", "bnPrivacy"};
    for (int i = 0; i < 4; ++i) {
        bnResnItems[i] = pmResn->addAction(QString());
        bnResnItems[i]->setObjectName(QString::fromLatin1(resnNames[i]));
        bnResnItems[i]->setCheckable(true);
        resnGroup->addAction(bnResnItems[i]);
        connect(bnResnItems[i], &QAction::triggered, this, [this, i] {
            setResn(i);
            markChanged();
        });
    }
    bnResn->setMenu(pmResn);
    auto* bnNames = toolButton(nameBox, QStringLiteral("lcPersGroup15Button0"), icon({QStringLiteral("view-list-text")}, QStringLiteral("≡")));
    pmNames = new QMenu(bnNames);
    for (int i = 0; i < 10; ++i) {
        bnNameParts[i] = pmNames->addAction(QString());
        bnNameParts[i]->setCheckable(true);
        connect(bnNameParts[i], &QAction::toggled, this, [this, i](bool on) { setNamePartVisible(i + 1, on); });
    }
    bnNames->setMenu(pmNames);
    bnNames->setPopupMode(QToolButton::InstantPopup);
    sexRow->addWidget(cbSex, 1);
    sexRow->addWidget(bnResn);
    sexRow->addWidget(bnNames);
    auto* sexLabel = new QLabel(nameBox);
    sexLabel->setObjectName(QStringLiteral("lblSex"));
    nameForm_->addRow(sexLabel, sexRow);

    auto line = [this, nameBox](const char* name) {
        auto* e = new QLineEdit(nameBox);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    edSurn = line("edSurn");
    edGivn = line("edGivn");
    edMidn = line("edMidn");
    edMarSurn = line("edMarSurn");
    edNpfx = line("edNpfx");
    edNsfx = line("edNsfx");
    edSPFX = line("edSPFX");
    edNick = line("edNick");
    edAlia = line("edAlia");
    edDisplayName = line("edDisplayName");
    edDisplayName->setReadOnly(true);
    if (editorServices().showSetup) {
        auto* setup = edDisplayName->addAction(icon({QStringLiteral("preferences-system")}, QStringLiteral("⚙")), QLineEdit::TrailingPosition);
        setup->setObjectName(QStringLiteral("edDisplayNameButton"));
        connect(setup, &QAction::triggered, this, [this] {
            if (editorServices().showSetup && editorServices().showSetup(2)) {
                LoadNameTemplate(sexCode());
                edDisplayName->setText(BuildEditorDisplayName());
                markChanged();
            }
        });
    }
    QLineEdit* partFields[10] = {edSurn, edGivn, edMidn, edMarSurn, edNpfx, edNsfx, edSPFX, edNick, edAlia, edDisplayName};
    for (int i = 0; i < 10; ++i) {
        auto* label = new QLabel(nameBox);
        label->setObjectName(QStringLiteral("lblNamePart%1").arg(i + 1));
        nameForm_->addRow(label, partFields[i]);
        nameRows_[i] = partFields[i];
    }
    // Reading order: surname, given, middle, then the rest, as the default layout puts them.
    fieldsByCode_ = {{QStringLiteral("SURN"), edSurn},   {QStringLiteral("GIVN"), edGivn}, {QStringLiteral("MIDN"), edMidn},
                     {QStringLiteral("MAR_SURN"), edMarSurn}, {QStringLiteral("NPFX"), edNpfx}, {QStringLiteral("NSFX"), edNsfx},
                     {QStringLiteral("NICK"), edNick},   {QStringLiteral("SPFX"), edSPFX}, {QStringLiteral("ALIA"), edAlia}};
    for (QLineEdit* e : {edSurn, edGivn, edMidn, edMarSurn})
        connect(e, &QLineEdit::textEdited, this, [this, e] { onNameEdited(e); });
    for (QLineEdit* e : {edNpfx, edNsfx, edSPFX, edNick, edAlia})
        connect(e, &QLineEdit::textEdited, this, [this] { markChanged(); });

    cbSex->addItems({QString(), QString(), QString()});
    cbSex->setCurrentIndex(-1);
    connect(cbSex, &QComboBox::activated, this, [this](int index) { setSexIndex(index); });

    // Birth.
    auto* birthBox = new QGroupBox(tab);
    birthBox->setObjectName(QStringLiteral("lcPersBirthGroup"));
    auto* birthForm = new QFormLayout(birthBox);
    edBirthDay = new TcxDateEditM(birthBox);
    edBirthDay->setObjectName(QStringLiteral("edBirthDay"));
    edBirthPlace = new TcxPlaceEditM(birthBox);
    edBirthPlace->setObjectName(QStringLiteral("edBirthPlace"));
    birthForm->addRow(new QLabel(birthBox), edBirthDay);
    birthForm->addRow(new QLabel(birthBox), edBirthPlace);
    bnBirthEvent = toolButton(birthBox, QStringLiteral("lcPersBirthGroupButton0"), icon({QStringLiteral("document-edit")}, QStringLiteral("…")));
    birthForm->addRow(QString(), bnBirthEvent);
    cbIsLife = new QCheckBox(tab);
    cbIsLife->setObjectName(QStringLiteral("cbIsLife"));
    connect(cbIsLife, &QCheckBox::toggled, this, [this](bool on) { setAlive(on); });

    auto* left = new QVBoxLayout;
    left->addWidget(nameBox);
    left->addWidget(birthBox);
    left->addWidget(cbIsLife);
    general->addLayout(left, 3);

    // Portrait and family line.
    auto* fotoBox = new QGroupBox(tab);
    fotoBox->setObjectName(QStringLiteral("lgFoto"));
    auto* fotoLayout = new QVBoxLayout(fotoBox);
    auto* fotoButtons = new QHBoxLayout;
    bnPrevFoto = toolButton(fotoBox, QStringLiteral("lgFotoButton0"), icon({QStringLiteral("go-previous")}, QStringLiteral("<")));
    bnNextFoto = toolButton(fotoBox, QStringLiteral("lgFotoButton1"), icon({QStringLiteral("go-next")}, QStringLiteral(">")));
    bnFotoMenu = toolButton(fotoBox, QStringLiteral("lgFotoButton2"), icon({QStringLiteral("insert-image"), QStringLiteral("image-x-generic")}, QStringLiteral("+")));
    fotoButtons->addStretch(1);
    fotoButtons->addWidget(bnPrevFoto);
    fotoButtons->addWidget(bnNextFoto);
    fotoButtons->addWidget(bnFotoMenu);
    fotoLayout->addLayout(fotoButtons);
    imgFoto = new QLabel(fotoBox);
    imgFoto->setObjectName(QStringLiteral("imgFoto"));
    imgFoto->setFixedSize(165, 220);
    imgFoto->setScaledContents(true);
    imgFoto->setFrameShape(QFrame::StyledPanel);
    imgFoto->setContextMenuPolicy(Qt::CustomContextMenu);
    fotoLayout->addWidget(imgFoto, 0, Qt::AlignHCenter);
    edDyna = new QLineEdit(fotoBox);
    edDyna->setObjectName(QStringLiteral("edDyna"));
    edDyna->setReadOnly(true);
    fotoLayout->addWidget(new QLabel(fotoBox));
    fotoLayout->addWidget(edDyna);
    fotoLayout->addStretch(1);
    general->addWidget(fotoBox, 2);
    connect(bnPrevFoto, &QToolButton::clicked, this, [this] { bnPrevFotoClick(); });
    connect(bnNextFoto, &QToolButton::clicked, this, [this] { bnNextFotoClick(); });

    pmFoto = new QMenu(this);
    bnImgLoad = pmFoto->addAction(icon({QStringLiteral("document-open")}, QStringLiteral("O")), QString());
    bnImgLoad->setObjectName(QStringLiteral("bnImgLoad"));
    bnImgSelect = pmFoto->addAction(icon({QStringLiteral("folder-pictures")}, QStringLiteral("P")), QString());
    bnImgSelect->setObjectName(QStringLiteral("bnImgSelect"));
    bnImgSelect->setVisible(false); // needs the pick dialog of documents
    pmFoto->addSeparator();
    bnImgCut = pmFoto->addAction(icon({QStringLiteral("edit-cut")}, QStringLiteral("X")), QString());
    bnImgCopy = pmFoto->addAction(icon({QStringLiteral("edit-copy")}, QStringLiteral("C")), QString());
    bnImgPaste = pmFoto->addAction(icon({QStringLiteral("edit-paste")}, QStringLiteral("V")), QString());
    bnImgDelete = pmFoto->addAction(icon({QStringLiteral("edit-delete")}, QStringLiteral("D"), Qt::darkRed), QString());
    bnImgCamera = pmFoto->addAction(icon({QStringLiteral("camera-photo"), QStringLiteral("camera-web")}, QStringLiteral("Ca")), QString());
    bnImgCamera->setObjectName(QStringLiteral("bnImgCamera"));
    pmFoto->addSeparator();
    bnImgSaveAs = pmFoto->addAction(icon({QStringLiteral("document-save-as")}, QStringLiteral("S")), QString());
    bnFotoMenu->setMenu(pmFoto);
    bnFotoMenu->setPopupMode(QToolButton::InstantPopup);
    connect(imgFoto, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) { pmFoto->popup(imgFoto->mapToGlobal(p)); });
    tabLayout->addLayout(general);

    // Death and funeral.
    lcPersDeathGroup = new QWidget(tab);
    lcPersDeathGroup->setObjectName(QStringLiteral("lcPersDeathGroup"));
    auto* deathRow = new QHBoxLayout(lcPersDeathGroup);
    deathRow->setContentsMargins(0, 0, 0, 0);
    auto* deathBox = new QGroupBox(lcPersDeathGroup);
    deathBox->setObjectName(QStringLiteral("lcPersGroup1"));
    auto* deathForm = new QFormLayout(deathBox);
    edDeadDay = new TcxDateEditM(deathBox);
    edDeadDay->setObjectName(QStringLiteral("edDeadDay"));
    edDeathCaus = new QLineEdit(deathBox);
    edDeathCaus->setObjectName(QStringLiteral("edDeathCaus"));
    edDeadPlace = new TcxPlaceEditM(deathBox);
    edDeadPlace->setObjectName(QStringLiteral("edDeadPlace"));
    auto* lifeRow = new QHBoxLayout;
    edLifeTime = new QLineEdit(deathBox);
    edLifeTime->setObjectName(QStringLiteral("edLifeTime"));
    cbTypeResult = new QComboBox(deathBox);
    cbTypeResult->setObjectName(QStringLiteral("cbTypeResult"));
    cbTypeResult->addItems({GetUIString(sLifeUnitYears), GetUIString(sLifeUnitMonths), GetUIString(sLifeUnitDays)});
    auto* bnLifeMenu = toolButton(deathBox, QStringLiteral("edLifeTimeButton"), icon({QStringLiteral("view-list-text")}, QStringLiteral("≡")));
    pmLifeTime = new QMenu(bnLifeMenu);
    auto* lifeGroup = new QActionGroup(pmLifeTime);
    auto addLife = [this, lifeGroup](int tag, const char* name) {
        QAction* a = pmLifeTime->addAction(QString());
        a->setObjectName(QString::fromLatin1(name));
        a->setCheckable(true);
        lifeGroup->addAction(a);
        bnLife[tag + 2] = a;
        connect(a, &QAction::triggered, this, [this, tag] {
            applyLifeItem(tag);
            markChanged();
        });
    };
    addLife(-1, "bnLife_V1");
    addLife(-2, "bnLife_V2");
    pmLifeTime->addSection(QString())->setObjectName(QStringLiteral("sRange"));
    for (int b = 1; b <= 8; ++b)
        addLife(b, QStringLiteral("bnLife_%1").arg(b).toLatin1().constData());
    bnLife[0]->setChecked(false);
    bnLife[1]->setChecked(true);
    bnLifeMenu->setMenu(pmLifeTime);
    bnLifeMenu->setPopupMode(QToolButton::InstantPopup);
    lifeRow->addWidget(edLifeTime, 1);
    lifeRow->addWidget(cbTypeResult);
    lifeRow->addWidget(bnLifeMenu);
    connect(cbTypeResult, &QComboBox::activated, this, [this](int i) {
        if (fLifeTimeType == -1 || fLifeTimeType == -2) {
            fLifeTimeUnit = i + 1;
            applyLifeItem(fLifeTimeType);
            markChanged();
        }
    });
    connect(edLifeTime, &QLineEdit::textEdited, this, [this](const QString& t) {
        if ((fLifeTimeType == -1 || fLifeTimeType == -2) && !t.trimmed().isEmpty())
            fLifeTime = t.trimmed().toInt();
        markChanged();
        ShowStockPortrait();
    });
    deathForm->addRow(new QLabel(deathBox), edDeadDay);
    deathForm->addRow(new QLabel(deathBox), edDeathCaus);
    deathForm->addRow(new QLabel(deathBox), edDeadPlace);
    auto* lifeLabel = new QLabel(deathBox);
    lifeLabel->setObjectName(QStringLiteral("lblLifeTime"));
    deathForm->addRow(lifeLabel, lifeRow);
    bnDeathEvent = toolButton(deathBox, QStringLiteral("lcPersDeathGroupButton0"), icon({QStringLiteral("document-edit")}, QStringLiteral("…")));
    deathForm->addRow(QString(), bnDeathEvent);
    auto* funeralBox = new QGroupBox(lcPersDeathGroup);
    funeralBox->setObjectName(QStringLiteral("lcPersGroup6"));
    auto* funeralForm = new QFormLayout(funeralBox);
    edFuneralDay = new TcxDateEditM(funeralBox);
    edFuneralDay->setObjectName(QStringLiteral("edFuneralDay"));
    edCemetery = new QLineEdit(funeralBox);
    edCemetery->setObjectName(QStringLiteral("edCemetery"));
    edCemetery->setReadOnly(true);
    edCemeteryNo = new QLineEdit(funeralBox);
    edCemeteryNo->setObjectName(QStringLiteral("edCemeteryNo"));
    edFuneralPlace = new TcxPlaceEditM(funeralBox);
    edFuneralPlace->setObjectName(QStringLiteral("edFuneralPlace"));
    funeralForm->addRow(new QLabel(funeralBox), edFuneralDay);
    funeralForm->addRow(new QLabel(funeralBox), edCemetery);
    funeralForm->addRow(new QLabel(funeralBox), edCemeteryNo);
    funeralForm->addRow(new QLabel(funeralBox), edFuneralPlace);
    bnBurialEvent = toolButton(funeralBox, QStringLiteral("lcPersGroup6Button0"), icon({QStringLiteral("document-edit")}, QStringLiteral("…")));
    funeralForm->addRow(QString(), bnBurialEvent);
    deathRow->addWidget(deathBox, 1);
    deathRow->addWidget(funeralBox, 1);
    tabLayout->addWidget(lcPersDeathGroup);
    connect(edDeathCaus, &QLineEdit::textEdited, this, [this] { markChanged(); });
    connect(edCemeteryNo, &QLineEdit::textEdited, this, [this] { markChanged(); });
    // Events are edited in the event editor held by this one (wired by the program).
    for (auto [button, type] : {std::pair{bnBirthEvent, 67}, std::pair{bnDeathEvent, 69}, std::pair{bnBurialEvent, 58}}) {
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

    // Personal data: the facts panel.
    lcPersFacts = new QGroupBox(tab);
    lcPersFacts->setObjectName(QStringLiteral("lcPersFacts"));
    auto* factsLayout = new QVBoxLayout(lcPersFacts);
    auto* factsHead = new QHBoxLayout;
    auto* bnFacts = toolButton(lcPersFacts, QStringLiteral("lcPersGroup9Button0"), icon({QStringLiteral("view-list-details")}, QStringLiteral("≡")));
    pmFacts = new QMenu(bnFacts);
    bnFacts->setMenu(pmFacts);
    bnFacts->setPopupMode(QToolButton::InstantPopup);
    factsHead->addStretch(1);
    factsHead->addWidget(bnFacts);
    factsLayout->addLayout(factsHead);
    auto* scroll = new QScrollArea(lcPersFacts);
    scroll->setObjectName(QStringLiteral("cxScrollBox2"));
    scroll->setWidgetResizable(true);
    lcFacts = new QWidget;
    lcFacts->setObjectName(QStringLiteral("lcFacts"));
    factsForm_ = new QFormLayout(lcFacts);
    scroll->setWidget(lcFacts);
    factsLayout->addWidget(scroll);
    tabLayout->addWidget(lcPersFacts, 1);
    return tab;
}

void TfmPers::Localize()
{
    auto s = [](LocRes k) { return GetUIString(k); };
    lcPersGroup10->setTabText(0, s(LocRes::sBasicData));
    lcPersGroup10->setTabText(1, s(LocRes::sPersonalData));
    lcPersGroup10->setTabText(2, s(LocRes::sNames));
    lcPersGroup10->setTabText(3, s(LocRes::sFotoDocs));
    lcPersGroup10->setTabText(4, s(LocRes::sLinksSours));
    lcPersGroup10->setTabText(5, s(LocRes::sBiography));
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
        bnNameParts[i]->setText(s(i == 5 ? LocRes::sNameSuffix : partKeys[i]));
    }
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

} // namespace kl
