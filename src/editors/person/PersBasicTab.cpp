/*
 * Builds the controls of the tab once, in the constructor, and hands them out as public pointers.
 * The constructor calls one builder per area: the names, birth and portrait builders return a box
 * that it places itself, while the death and facts builders add their own widget to the layout
 * they receive. Most captions are left blank here, and object names serve as handles for finding
 * many of the controls. No signal is connected here, so values and behaviour come from the code
 * that uses the pointers. After construction the pointers are set, except bnLife[2] and, where no
 * set-up is offered, displayNameSetup.
 */
#include "editors/person/PersBasicTab.h"

#include "common/dates/TcxDateEditM.h"
#include "common/places/TcxPlaceEditM.h"
#include "common/strings/CountedText.h"
#include "common/strings/UIStrings.h"
#include "editors/EditorServices.h"
#include "platform/ui/ThemeIcon.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace kl {

// The badge is drawn on each call, even when the theme then supplies the icon, because it is
// passed as a ready argument.
QIcon PersBasicTab::icon(const QStringList& names, const QString& mark, const QColor& colour)
{
    return ui::themedIcon(names, ui::badgeIcon(mark, colour));
}

namespace {

// Makes a flat button that shows its frame under the mouse. The object name is required from the
// caller because the button gets no text here.
QToolButton* toolButton(QWidget* parent, const QString& name, const QIcon& ic)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setIcon(ic);
    b->setAutoRaise(true);
    return b;
}

} // namespace

// The tab is created without a parent, so whoever creates it must put it into a tab widget or
// layout that takes it over. Qt uses the order of creation as the default tab order, so moving the
// build calls also changes how the keyboard walks through the fields.
PersBasicTab::PersBasicTab(QWidget* menuOwner)
{
    setObjectName(QStringLiteral("lcPersGroup2"));
    auto* tabLayout = new QVBoxLayout(this);

    // General: names and birth on the left, the portrait on the right.
    auto* general = new QHBoxLayout;
    QWidget* nameBox = buildNames();
    QWidget* birthBox = buildBirth();
    cbIsLife = new QCheckBox(this);
    cbIsLife->setObjectName(QStringLiteral("cbIsLife"));

    auto* left = new QVBoxLayout;
    left->addWidget(nameBox);
    left->addWidget(birthBox);
    left->addWidget(cbIsLife);
    // The stretch factors 3 and 2 share the width: of 1000 spare pixels the names and birth column
    // gets about 600 and the portrait about 400.
    general->addLayout(left, 3);
    general->addWidget(buildPortrait(menuOwner), 2);
    tabLayout->addLayout(general);

    buildDeath(tabLayout);
    buildFacts(tabLayout);
}

// Fills the name box from top to bottom: a row with the sex and two menu buttons, then ten rows of
// label and field. Both the field pointers and the parallel arrays are set here, so a new name
// part has to be added in each of them.
QWidget* PersBasicTab::buildNames()
{
    auto* nameBox = new QGroupBox(this);
    nameBox->setObjectName(QStringLiteral("lcPersGroup15"));
    nameForm = new QFormLayout(nameBox);

    auto* sexRow = new QHBoxLayout;
    cbSex = new QComboBox(nameBox);
    cbSex->setObjectName(QStringLiteral("cbSex"));
    bnResn = toolButton(nameBox, QStringLiteral("bnResn"), {});
    bnResn->setPopupMode(QToolButton::InstantPopup);
    pmResn = new QMenu(bnResn);
    // An action group is exclusive by default, so checking one of the four items unchecks the one
    // before.
    auto* resnGroup = new QActionGroup(pmResn);
    // The position in this list is the index in bnResnItems, so reordering the names changes which
    // item an index means.
    const char* resnNames[4] = {"bnNoResn", "bnConf", "bnLocked", "bnPrivacy"};
    for (int i = 0; i < 4; ++i) {
        bnResnItems[i] = pmResn->addAction(QString());
        bnResnItems[i]->setObjectName(QString::fromLatin1(resnNames[i]));
        bnResnItems[i]->setCheckable(true);
        resnGroup->addAction(bnResnItems[i]);
    }
    bnResn->setMenu(pmResn);
    auto* bnNames = toolButton(nameBox, QStringLiteral("lcPersGroup15Button0"), icon({QStringLiteral("view-list-text")}, QStringLiteral("≡")));
    pmNames = new QMenu(bnNames);
    // These items join no action group, so each can be switched on or off independently of the
    // others.
    for (int i = 0; i < 10; ++i) {
        bnNameParts[i] = pmNames->addAction(QString());
        bnNameParts[i]->setCheckable(true);
    }
    bnNames->setMenu(pmNames);
    bnNames->setPopupMode(QToolButton::InstantPopup);
    sexRow->addWidget(cbSex, 1);
    sexRow->addWidget(bnResn);
    sexRow->addWidget(bnNames);
    auto* sexLabel = new QLabel(nameBox);
    sexLabel->setObjectName(QStringLiteral("lblSex"));
    nameForm->addRow(sexLabel, sexRow);

    // Captures nameBox by value and gives the field its object name, which is the same as the name
    // of the member it is stored in.
    auto line = [nameBox](const char* name) {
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
    // Read only for typing; the text can still be set from code, as the loader does with the
    // stored name.
    edDisplayName->setReadOnly(true);
    if (editorServices().showSetup) {
        displayNameSetup = edDisplayName->addAction(icon({QStringLiteral("preferences-system")}, QStringLiteral("⚙")), QLineEdit::TrailingPosition);
        displayNameSetup->setObjectName(QStringLiteral("edDisplayNameButton"));
    }
    // This order fixes the form rows, the index in nameRows and the label names, which count from
    // one: edNpfx is nameRows[4] and its label is lblNamePart5. The display name has a row here
    // but no entry in fieldsByCode.
    QLineEdit* partFields[10] = {edSurn, edGivn, edMidn, edMarSurn, edNpfx, edNsfx, edSPFX, edNick, edAlia, edDisplayName};
    for (int i = 0; i < 10; ++i) {
        auto* label = new QLabel(nameBox);
        label->setObjectName(QStringLiteral("lblNamePart%1").arg(i + 1));
        nameForm->addRow(label, partFields[i]);
        nameRows[i] = partFields[i];
    }
    // Reading order: surname, given, middle, then the rest, as the default layout puts them.
    fieldsByCode = {{QStringLiteral("SURN"), edSurn},   {QStringLiteral("GIVN"), edGivn}, {QStringLiteral("MIDN"), edMidn},
                    {QStringLiteral("MAR_SURN"), edMarSurn}, {QStringLiteral("NPFX"), edNpfx}, {QStringLiteral("NSFX"), edNsfx},
                    {QStringLiteral("NICK"), edNick},   {QStringLiteral("SPFX"), edSPFX}, {QStringLiteral("ALIA"), edAlia}};

    // The three texts are blank for now but the positions already have a meaning: the loader uses
    // 0 for M, 1 for F and 2 for anything else.
    cbSex->addItems({QString(), QString(), QString()});
    // Adding items to an empty combo box selects the first one, so the selection is cleared
    // afterwards; otherwise a new person would start as entry 0.
    cbSex->setCurrentIndex(-1);
    return nameBox;
}

// Date and place get labels without text or object name, so their captions have to be reached
// through the form layout.
QWidget* PersBasicTab::buildBirth()
{
    auto* birthBox = new QGroupBox(this);
    birthBox->setObjectName(QStringLiteral("lcPersBirthGroup"));
    auto* birthForm = new QFormLayout(birthBox);
    edBirthDay = new TcxDateEditM(birthBox);
    edBirthDay->setObjectName(QStringLiteral("edBirthDay"));
    edBirthPlace = new TcxPlaceEditM(birthBox);
    edBirthPlace->setObjectName(QStringLiteral("edBirthPlace"));
    birthForm->addRow(new QLabel(birthBox), edBirthDay);
    birthForm->addRow(new QLabel(birthBox), edBirthPlace);
    bnBirthEvent = toolButton(birthBox, QStringLiteral("lcPersBirthGroupButton0"), icon({QStringLiteral("document-edit")}, QStringLiteral("…")));
    // The empty label keeps the button in the field column, in line with the editors above it.
    birthForm->addRow(QString(), bnBirthEvent);
    return birthBox;
}

// The portrait and the family line, with the portrait's menu.
QWidget* PersBasicTab::buildPortrait(QWidget* menuOwner)
{
    auto* fotoBox = new QGroupBox(this);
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
    // The fixed frame has the proportion 3 to 4 (165 by 220), and scaled contents stretch a pixmap
    // to fill it. A picture of another proportion is distorted unless it is fitted before it is
    // set.
    imgFoto->setFixedSize(165, 220);
    imgFoto->setScaledContents(true);
    imgFoto->setFrameShape(QFrame::StyledPanel);
    // With this policy a right click just emits customContextMenuRequested; the menu appears when
    // a connected handler opens it.
    imgFoto->setContextMenuPolicy(Qt::CustomContextMenu);
    fotoLayout->addWidget(imgFoto, 0, Qt::AlignHCenter);
    edDyna = new QLineEdit(fotoBox);
    edDyna->setObjectName(QStringLiteral("edDyna"));
    edDyna->setReadOnly(true);
    fotoLayout->addWidget(new QLabel(fotoBox));
    fotoLayout->addWidget(edDyna);
    fotoLayout->addStretch(1);

    // The other menus of the tab belong to their buttons, but this one belongs to menuOwner and is
    // destroyed with it, not with the tab.
    pmFoto = new QMenu(menuOwner);
    bnImgLoad = pmFoto->addAction(icon({QStringLiteral("document-open")}, QStringLiteral("O")), QString());
    bnImgLoad->setObjectName(QStringLiteral("bnImgLoad"));
    bnImgSelect = pmFoto->addAction(icon({QStringLiteral("folder-pictures")}, QStringLiteral("P")), QString());
    bnImgSelect->setObjectName(QStringLiteral("bnImgSelect"));
    bnImgSelect->setVisible(false); // needs the pick dialog of documents
    pmFoto->addSeparator();
    // The cut, copy, paste, delete and save-as items get no object name, so they are reached
    // through their member pointers.
    bnImgCut = pmFoto->addAction(icon({QStringLiteral("edit-cut")}, QStringLiteral("X")), QString());
    bnImgCopy = pmFoto->addAction(icon({QStringLiteral("edit-copy")}, QStringLiteral("C")), QString());
    bnImgPaste = pmFoto->addAction(icon({QStringLiteral("edit-paste")}, QStringLiteral("V")), QString());
    // The dark red colours the fallback badge; an icon found in the theme keeps its own colours.
    bnImgDelete = pmFoto->addAction(icon({QStringLiteral("edit-delete")}, QStringLiteral("D"), Qt::darkRed), QString());
    bnImgCamera = pmFoto->addAction(icon({QStringLiteral("camera-photo"), QStringLiteral("camera-web")}, QStringLiteral("Ca")), QString());
    bnImgCamera->setObjectName(QStringLiteral("bnImgCamera"));
    pmFoto->addSeparator();
    bnImgSaveAs = pmFoto->addAction(icon({QStringLiteral("document-save-as")}, QStringLiteral("S")), QString());
    bnFotoMenu->setMenu(pmFoto);
    // Instant popup opens the menu on a press, so the button has no click action of its own.
    bnFotoMenu->setPopupMode(QToolButton::InstantPopup);
    return fotoBox;
}

// Death and funeral side by side.
void PersBasicTab::buildDeath(QVBoxLayout* tabLayout)
{
    // Death and burial share this one parent so that a single setVisible call hides both, as the
    // loader does for a new person.
    lcPersDeathGroup = new QWidget(this);
    lcPersDeathGroup->setObjectName(QStringLiteral("lcPersDeathGroup"));
    auto* deathRow = new QHBoxLayout(lcPersDeathGroup);
    // Without this the inner layout would add its own margin and the two boxes would sit further
    // in than those above.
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
    // The entries run years, months, days, and the loader selects unit - 1: unit 1 is index 0,
    // unit 3 is index 2. Reordering them would show stored life spans in the wrong unit.
    cbTypeResult = new QComboBox(deathBox);
    cbTypeResult->setObjectName(QStringLiteral("cbTypeResult"));
    // The words agree with the number once one is shown (TfmPers::captionLifeUnits).
    cbTypeResult->addItems({countedText(sLifeUnitYears, 5), countedText(sLifeUnitMonths, 5), countedText(sLifeUnitDays, 5)});
    auto* bnLifeMenu = toolButton(deathBox, QStringLiteral("edLifeTimeButton"), icon({QStringLiteral("view-list-text")}, QStringLiteral("≡")));
    pmLifeTime = new QMenu(bnLifeMenu);
    auto* lifeGroup = new QActionGroup(pmLifeTime);
    // Stores each item at tag + 2, so tag -2 lands at 0, -1 at 1 and band 8 at 10. Tag 0 is not
    // used, which leaves bnLife[2] null; a loop over the array must skip it.
    auto addLife = [this, lifeGroup](int tag, const char* name) {
        QAction* a = pmLifeTime->addAction(QString());
        a->setObjectName(QString::fromLatin1(name));
        a->setCheckable(true);
        lifeGroup->addAction(a);
        bnLife[tag + 2] = a;
    };
    // The menu shows -1 before -2, the reverse of their order in the array.
    addLife(-1, "bnLife_V1");
    addLife(-2, "bnLife_V2");
    // The section title is an action as well; naming it allows its caption to be found and set
    // later.
    pmLifeTime->addSection(QString())->setObjectName(QStringLiteral("sRange"));
    // The temporary byte array made for the name lives until the call ends, and addLife copies the
    // text into a QString, so the raw pointer is not kept.
    for (int b = 1; b <= 8; ++b)
        addLife(b, QStringLiteral("bnLife_%1").arg(b).toLatin1().constData());
    bnLife[0]->setChecked(false);
    // Tag -1 is the starting choice, the same one that ApplyNewPersonPresets applies to a new
    // person.
    bnLife[1]->setChecked(true);
    bnLifeMenu->setMenu(pmLifeTime);
    bnLifeMenu->setPopupMode(QToolButton::InstantPopup);
    lifeRow->addWidget(edLifeTime, 1);
    lifeRow->addWidget(cbTypeResult);
    lifeRow->addWidget(bnLifeMenu);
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
    // The cemetery is a record chosen by id, so its name cannot be typed here; the plot number
    // below is free text.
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
}

// Personal data: the frame of the facts panel, filled per person by the editor.
void PersBasicTab::buildFacts(QVBoxLayout* tabLayout)
{
    lcPersFacts = new QGroupBox(this);
    lcPersFacts->setObjectName(QStringLiteral("lcPersFacts"));
    auto* factsLayout = new QVBoxLayout(lcPersFacts);
    auto* factsHead = new QHBoxLayout;
    auto* bnFacts = toolButton(lcPersFacts, QStringLiteral("lcPersGroup9Button0"), icon({QStringLiteral("view-list-details")}, QStringLiteral("≡")));
    // Stays empty here; PersonLoader::BuildFactsPanel fills it and clears it again on each
    // rebuild.
    pmFacts = new QMenu(bnFacts);
    bnFacts->setMenu(pmFacts);
    bnFacts->setPopupMode(QToolButton::InstantPopup);
    factsHead->addStretch(1);
    factsHead->addWidget(bnFacts);
    factsLayout->addLayout(factsHead);
    auto* scroll = new QScrollArea(lcPersFacts);
    scroll->setObjectName(QStringLiteral("cxScrollBox2"));
    // Lets the inner widget follow the width of the scroll area; otherwise it would keep its own
    // size.
    scroll->setWidgetResizable(true);
    // Created without a parent because setWidget below hands it to the scroll area. The form
    // layout is installed before that call, as QScrollArea expects.
    lcFacts = new QWidget;
    lcFacts->setObjectName(QStringLiteral("lcFacts"));
    factsForm = new QFormLayout(lcFacts);
    scroll->setWidget(lcFacts);
    factsLayout->addWidget(scroll);
    // The only stretch in the tab's own layout, so the facts box takes the spare height when the
    // window grows.
    tabLayout->addWidget(lcPersFacts, 1);
}

} // namespace kl
