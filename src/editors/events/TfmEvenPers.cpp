/*
 * Builds and runs the editor of one event: type, participants, date, place, notes, picture, fields
 * of the type, documents and citations. The constructor makes the fixed controls once, while
 * BuildRoleMenu and BuildFieldEditors remake what depends on fEvenTypeId and must run again after
 * it changes. SaveEvent checks the input and writes it in one transaction. With fHeld set it stops
 * after the checks, and exchangeFixedEvent carries the values between this dialog and the person
 * editor instead. Type layout, loading, picks and pictures are forwarded to actions_.
 */
#include "editors/events/TfmEvenPers.h"
#include "editors/events/EventEditorActions.h"
#include "editors/ResnButton.h"

#include "common/MainState.h"
#include "common/dates/DateField.h"
#include "common/dates/TcxDateEditM.h"
#include "common/places/TcxPlaceEditM.h"
#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
#include "database/dates/SaveDateEdit.h"
#include "database/relations/RelationSql.h"
#include "editors/PlaceFieldController.h"
#include "editors/events/EventDictionaries.h"
#include "editors/events/TfmEvenMembers.h"
#include "platform/shell/WebLinks.h"
#include "editors/panels/CitationsPanel.h"
#include "editors/panels/DocumentsPanel.h"
#include "editors/search/ShowSearch.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/TabStyle.h"
#include "platform/ui/ThemeIcon.h"
#include "platform/ui/WaitCursor.h"
#include "common/dates/DateClock.h"
#include "common/report/ShowTrace.h"
#include "database/persons/EventRoleLimit.h"
#include "database/persons/LivingPersons.h"
#include "database/persons/MainEvents.h"
#include "database/places/FindOrCreatePlace.h"
#include "editors/person/PersonSupport.h"
#include "platform/core/Error.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QLocale>
#include <cmath>

namespace kl {

using rel::firstRow;
using rel::rows;

namespace {

QIcon icon(const QStringList& names, const QString& mark, const QColor& colour = QColor(0x3a, 0x6e, 0xa5))
{
    return ui::themedIcon(names, ui::badgeIcon(mark, colour));
}

// A dictionary field: read-only text, the chosen record's id in "recordId".
class DictEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
};

} // namespace

// The order matters here. actions_ is made in the initialiser list because buildPictureMenu and
// Localize already call through it. The builders come next, since the date and place helpers
// attach to controls they create, and Localize runs last because it touches controls and tabs from
// all the builders.
TfmEvenPers::TfmEvenPers(QWidget* parent)
    : RecordEditor(QStringLiteral("SOFTWARE\\KL\\fmEvenPersV2"), parent)
    , actions_(std::make_unique<EventEditorActions>(*this))
{
    setObjectName(QStringLiteral("fmEvenPers"));
    setHelpContexts(1056, 1057);
    auto* outer = new QVBoxLayout(this);
    pcEvenPers = new QTabWidget(this);
    pcEvenPers->setObjectName(QStringLiteral("pcEvenPers"));
    auto* mainPage = new QWidget(pcEvenPers);
    mainPage->setObjectName(QStringLiteral("lcEvenPersGroup6"));
    pcEvenPers->addTab(mainPage, QString());
    outer->addWidget(pcEvenPers, 1);
    // The event's data on the left, its picture beyond a splitter the user can move.
    auto* pageBox = new QHBoxLayout(mainPage);
    lcEvenPersSplitter = new QSplitter(Qt::Horizontal, mainPage);
    lcEvenPersSplitter->setObjectName(QStringLiteral("lcEvenPersSplitter"));
    // Neither side can be dragged down to nothing, so the picture and the data both stay
    // reachable. The stretch factors below give extra window width to the data side.
    lcEvenPersSplitter->setChildrenCollapsible(false);
    pageBox->addWidget(lcEvenPersSplitter);
    auto* dataSide = new QWidget(lcEvenPersSplitter);
    dataSide->setObjectName(QStringLiteral("lcEvenPersData"));
    auto* pictureSide = new QWidget(lcEvenPersSplitter);
    pictureSide->setObjectName(QStringLiteral("lcEvenPersGroup13"));
    lcEvenPersSplitter->addWidget(dataSide);
    lcEvenPersSplitter->addWidget(pictureSide);
    lcEvenPersSplitter->setStretchFactor(0, 1);
    lcEvenPersSplitter->setStretchFactor(1, 0);
    auto* root = new QVBoxLayout(dataSide);
    root->setContentsMargins(0, 0, 0, 0);
    buildMainFields(root, pictureSide);
    buildFieldsAndParticipants(root);
    buildSideTabs();
    addButtonRow(outer);
    buildPictureMenu();

    dateField = new DateField(edDate, this);
    connect(dateField, &DateField::modified, this, [this] { markChanged(); });
    // BuildFieldEditors attaches the place fields of the type to this same controller, so it must
    // exist before that method is called.
    places = new PlaceFieldController(this, [this] { markChanged(); });
    places->attach(edPlace);
    connect(edNotes, &QPlainTextEdit::textChanged, this, [this] { markChanged(); });
    // This is a second handler on the same signal: a changed date also reapplies the layout, after
    // the handler above has marked the editor as changed.
    connect(dateField, &DateField::modified, this, [this] { applyTypeLayout(); });
    connect(bnDelMem, &QToolButton::clicked, this, [this] { removeParticipant(grdMem->currentRow()); });
    resize(560, 520);
    Localize();
}

// Creates the fixed fields of the first page and puts the picture controls into pictureSide. Type
// and main persons are read-only texts with a pick action at their end, so their ids change
// through the pick handlers and not by typing.
void TfmEvenPers::buildMainFields(QVBoxLayout* root, QWidget* pictureSide)
{
    auto* top = new QHBoxLayout;
    auto* form = new QFormLayout;
    edEvenType = new QLineEdit(this);
    edEvenType->setObjectName(QStringLiteral("edEvenType"));
    edEvenType->setReadOnly(true);
    edMainMember1 = new QLineEdit(this);
    edMainMember1->setObjectName(QStringLiteral("edMainMember1"));
    edMainMember1->setReadOnly(true);
    lcEvenPersItemMM1 = new QLabel(this);
    lcEvenPersItemMM1->setObjectName(QStringLiteral("lcEvenPersItemMM1"));
    lcEvenPersItemMM2 = new QWidget(this);
    // The second main person has a container of its own, so that caption and field are shown or
    // hidden as one. validate reads the hidden state of this container: while it is hidden, no
    // second person is required.
    lcEvenPersItemMM2->setObjectName(QStringLiteral("lcEvenPersItemMM2"));
    {
        auto* row = new QHBoxLayout(lcEvenPersItemMM2);
        row->setContentsMargins(0, 0, 0, 0);
        lcEvenPersItemMM2Caption = new QLabel(lcEvenPersItemMM2);
        // Plain text keeps a role name that contains markup characters from being drawn as rich
        // text. The same is set for the first person's caption and for the labels of the type's
        // fields.
        lcEvenPersItemMM2Caption->setTextFormat(Qt::PlainText);
        edMainMember2 = new QLineEdit(lcEvenPersItemMM2);
        edMainMember2->setObjectName(QStringLiteral("edMainMember2"));
        edMainMember2->setReadOnly(true);
        row->addWidget(lcEvenPersItemMM2Caption);
        row->addWidget(edMainMember2, 1);
    }
    lcEvenPersItemMM2->hide();
    lcEvenPersItemMM1->setTextFormat(Qt::PlainText);
    const QIcon pickIcon = icon({QStringLiteral("edit-find")}, QStringLiteral("…"));
    bnEvenType = edEvenType->addAction(pickIcon, QLineEdit::TrailingPosition);
    bnEvenType->setObjectName(QStringLiteral("bnEvenType"));
    // The type pick and both person picks start disabled; this builder leaves them so, and a later
    // step has to enable them before the user can change the type or the main persons.
    bnEvenType->setEnabled(false);
    connect(bnEvenType, &QAction::triggered, this, [this] { edEvenTypePropertiesButtonClick(); });
    bnMainMember1 = edMainMember1->addAction(pickIcon, QLineEdit::TrailingPosition);
    bnMainMember1->setEnabled(false);
    connect(bnMainMember1, &QAction::triggered, this, [this] { edMainMemberPropertiesButtonClick(1); });
    bnMainMember2 = edMainMember2->addAction(pickIcon, QLineEdit::TrailingPosition);
    bnMainMember2->setEnabled(false);
    connect(bnMainMember2, &QAction::triggered, this, [this] { edMainMemberPropertiesButtonClick(2); });
    edDate = new TcxDateEditM(this);
    edDate->setObjectName(QStringLiteral("edDate"));
    edPlace = new TcxPlaceEditM(this);
    edPlace->setObjectName(QStringLiteral("edPlace"));
    bnResn = new QToolButton(this);
    bnResn->setObjectName(QStringLiteral("bnResn"));
    bnResn->setPopupMode(QToolButton::InstantPopup);
    auto* resnMenu = new QMenu(bnResn);
    auto* resnGroup = new QActionGroup(resnMenu);
    const char* resnNames[4] = {"bnNoResn", "bnConf", "bnLocked", "bnPrivacy"};
    // The loop index doubles as the restriction code: item i calls bnNoResnClick(i), so the order
    // of the names above must not change. markChanged sits in this handler and not in
    // bnNoResnClick, because Localize and exchangeFixedEvent call that method just to show a
    // value. Qt emits triggered when the user activates an action, not when code checks it.
    for (int i = 0; i < 4; ++i) {
        bnResnItems[i] = resnMenu->addAction(QString());
        bnResnItems[i]->setObjectName(QString::fromLatin1(resnNames[i]));
        bnResnItems[i]->setCheckable(true);
        resnGroup->addAction(bnResnItems[i]);
        connect(bnResnItems[i], &QAction::triggered, this, [this, i] {
            bnNoResnClick(i);
            markChanged();
        });
    }
    bnResn->setMenu(resnMenu);
    auto* typeRow = new QHBoxLayout;
    typeRow->addWidget(edEvenType, 1);
    typeRow->addWidget(bnResn);
    typeLabel_ = new QLabel(this);
    dateLabel_ = new QLabel(this);
    placeLabel_ = new QLabel(this);
    form->addRow(typeLabel_, typeRow);
    form->addRow(lcEvenPersItemMM1, edMainMember1);
    form->addRow(lcEvenPersItemMM2);
    form->addRow(dateLabel_, edDate);
    form->addRow(placeLabel_, edPlace);
    top->addLayout(form, 1);
    imgFoto = new QLabel(this);
    imgFoto->setObjectName(QStringLiteral("imgFoto"));
    imgFoto->setFixedSize(96, 96);
    imgFoto->setScaledContents(true);
    auto* fotoBox = new QVBoxLayout(pictureSide);
    fotoBox->setContentsMargins(0, 0, 0, 0);
    fotoBox->addWidget(imgFoto);
    bnFoto = new QToolButton(this);
    bnFoto->setObjectName(QStringLiteral("bnFoto"));
    bnFoto->setPopupMode(QToolButton::InstantPopup);
    bnFoto->setIcon(icon({QStringLiteral("image-x-generic")}, QStringLiteral("F")));
    fotoBox->addWidget(bnFoto, 0, Qt::AlignHCenter);
    fotoBox->addStretch(1);
    root->addLayout(top);
}

void TfmEvenPers::buildFieldsAndParticipants(QVBoxLayout* root)
{
    // The custom fields scroll when a type has more than the window shows.
    auto* fieldsScroll = new QScrollArea(this);
    fieldsScroll->setObjectName(QStringLiteral("lcgInfo"));
    fieldsScroll->setWidgetResizable(true);
    fieldsScroll->setFrameShape(QFrame::NoFrame);
    lcEvenPers = new QWidget(fieldsScroll);
    lcEvenPers->setObjectName(QStringLiteral("lcEvenPers"));
    // The constructor installs the layout on lcEvenPers, which then owns it. BuildFieldEditors
    // casts lcEvenPers->layout() back to QFormLayout without a check, so a layout of another class
    // here would break it.
    new QFormLayout(lcEvenPers);
    fieldsScroll->setWidget(lcEvenPers);
    root->addWidget(fieldsScroll, 2);

    auto* memBar = new QHBoxLayout;
    bnAddMem = new QToolButton(this);
    bnAddMem->setObjectName(QStringLiteral("bnAddMem"));
    bnAddMem->setIcon(icon({QStringLiteral("list-add")}, QStringLiteral("+"), Qt::darkGreen));
    bnAddMem->setPopupMode(QToolButton::InstantPopup);
    // One role menu serves two places: this button and the add button of TfmEvenMembers.
    // BuildRoleMenu refills the same object instead of replacing it, so both keep a valid pointer.
    pmRoles = new QMenu(bnAddMem);
    bnAddMem->setMenu(pmRoles);
    bnDelMem = new QToolButton(this);
    bnDelMem->setObjectName(QStringLiteral("bnDelMem"));
    bnDelMem->setIcon(icon({QStringLiteral("list-remove")}, QStringLiteral("-"), Qt::darkRed));
    memBar->addWidget(bnAddMem);
    memBar->addWidget(bnDelMem);
    bnOtherMember = new QToolButton(this);
    bnOtherMember->setObjectName(QStringLiteral("bnOtherMember"));
    bnOtherMember->setIcon(icon({QStringLiteral("system-users")}, QStringLiteral("…")));
    connect(bnOtherMember, &QToolButton::clicked, this, [this] { bnOtherMemberClick(); });
    memBar->addWidget(bnOtherMember);
    memBar->addStretch(1);
    root->addLayout(memBar);
    grdMem = new QTableWidget(0, 2, this);
    grdMem->setObjectName(QStringLiteral("grdMem"));
    grdMem->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Whole rows are selected because the row is the unit of removal: the remove button passes
    // currentRow() to removeParticipant as an index into dxMem. Sorting this grid would break that
    // match.
    grdMem->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdMem->horizontalHeader()->setStretchLastSection(true);
    grdMem->setMinimumHeight(90);
    root->addWidget(grdMem, 1);
    edNotes = new QPlainTextEdit(this);
    edNotes->setObjectName(QStringLiteral("edNotes"));
    edNotes->setMaximumHeight(90);
    root->addWidget(edNotes);
}

// Adds the documents page and then the sources page behind the main page. Localize addresses the
// tabs by the numbers 0, 1 and 2, so a page put between them would get the wrong caption and icon.
void TfmEvenPers::buildSideTabs()
{
    documents = new DocumentsPanel({QStringLiteral("PERS_EVEN_DOC"), QStringLiteral("PERS_EVEN_DOC_ID"), QStringLiteral("PERS_EVEN_ID")},
                                   pcEvenPers);
    documents->setObjectName(QStringLiteral("lcEvenPersGroup4"));
    pcEvenPers->addTab(documents, QString());
    sources = new CitationsPanel(CitationKind::PersEven, pcEvenPers);
    sources->setObjectName(QStringLiteral("lcEvenPersGroup5"));
    pcEvenPers->addTab(sources, QString());
    connect(documents, &DocumentsPanel::changed, this, [this] { markChanged(); });
    // Both grids get the same header menu. The grid is captured by value, so the shared handler
    // knows which of the two was clicked.
    for (QTableWidget* grid : {documents->grdDoc, sources->grdSour}) {
        grid->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(grid->horizontalHeader(), &QHeaderView::customContextMenuRequested, this,
                [this, grid](const QPoint& pos) { showGridHeaderMenu(grid, pos); });
    }
    connect(sources, &CitationsPanel::changed, this, [this] { markChanged(); });
}

// Defined here, where EventEditorActions is a complete type, because destroying the object behind
// actions_ needs its full definition.
TfmEvenPers::~TfmEvenPers() = default;

// Sets the texts in the current language and may run again later. It has to keep the state of the
// editor, so the restriction is shown again from fResn, and applyTypeLayout runs at the end on the
// new texts.
void TfmEvenPers::Localize()
{
    auto s = [](LocRes k) { return GetUIString(k); };
    typeLabel_->setText(s(LocRes::sTypeEven));
    dateLabel_->setText(s(LocRes::sDate));
    placeLabel_->setText(s(LocRes::sPlace));
    // The general caption is used only while the label is empty. Once a role name such as the one
    // set by exchangeFixedEvent stands there, a repeated call leaves it alone.
    if (lcEvenPersItemMM1->text().isEmpty())
        lcEvenPersItemMM1->setText(s(LocRes::sParticipant));
    localizeResnItems(bnResnItems);
    bnNoResnClick(fResn);
    bnAddMem->setToolTip(s(LocRes::sAdd));
    bnDelMem->setToolTip(s(LocRes::sDel));
    bnOtherMember->setToolTip(s(LocRes::sOtherParticipants));
    grdMem->setHorizontalHeaderLabels({s(LocRes::sRole), s(LocRes::sParticipant)});
    edNotes->setPlaceholderText(s(LocRes::sNote));
    // The page captions follow the main window's tab style; a hidden caption stays as the hint.
    const QString pages[3] = {s(LocRes::sBasicData), s(LocRes::sDocs), s(LocRes::sSourRefs)};
    const QIcon pageIcons[3] = {icon({QStringLiteral("x-office-calendar")}, QStringLiteral("E")),
                                icon({QStringLiteral("folder-documents"), QStringLiteral("folder")}, QStringLiteral("D")),
                                icon({QStringLiteral("accessories-dictionary"), QStringLiteral("text-x-generic")}, QStringLiteral("S"))};
    for (int i = 0; i < 3; ++i) {
        ui::setStyledTab(pcEvenPers->tabBar(), i, pages[i], pageIcons[i], mainState().TabStyle);
        pcEvenPers->setTabToolTip(i, pages[i]);
    }
    bnFoto->setToolTip(s(LocRes::sPhoto));
    localizePictureMenu();
    documents->Localize();
    sources->Localize();
    applyTypeLayout();
}

// Keeps the value that showResn returns as the current restriction, and does not mark the editor
// as changed. SaveEvent writes fResn when it is above 0 and null otherwise.
void TfmEvenPers::bnNoResnClick(int tag)
{
    fResn = showResn(bnResn, bnResnItems, tag);
}

// Reads the roles of the current type. Only those with STATUS 0 get a menu action, but the others
// are kept in roles_ too, so that addParticipant can still find their names and status. A role
// without a stored limit may be taken once. The enabled state is not set here; refreshMembers does
// that through UpdateRoleMenu.
void TfmEvenPers::BuildRoleMenu()
{
    // Clearing the menu deletes the actions it owns, so roles_, which holds pointers to them, must
    // be emptied in the same step.
    pmRoles->clear();
    roles_.clear();
    for (const auto& r : rows(QStringLiteral("SELECT EVEN_TYPE_MEM_ID, MEM_NAME_MEN, MEM_NAME_MISS, STATUS, MEM_COUNT FROM EVEN_TYPE_MEM WHERE "
                                             "EVEN_TYPE_ID = ? ORDER BY STATUS DESC, EVEN_TYPE_MEM_ID"),
                              {{{}, fEvenTypeId}})) {
        Role role{r[0].toInt(), r[1].toString(), r[2].toString(), r[3].toInt(), r[4].isNull() ? 1 : r[4].toInt(), nullptr};
        if (role.status == 0) {
            role.action = pmRoles->addAction(roleCaption(role.men, role.miss));
            role.action->setObjectName(QStringLiteral("pmNewRole%1").arg(role.id));
            // The id is copied for the handler, because role is a local of this loop pass and is
            // gone when the user clicks.
            const int id = role.id;
            connect(role.action, &QAction::triggered, this, [this, id] { addParticipant(id); });
        }
        roles_.push_back(role);
    }
}

// Compares the participants in dxMem with the limit of each role that has an action. With a limit
// of 2, one participant leaves the action enabled and a second one disables it; removing either
// enables it again. It has to run after each change of dxMem, which refreshMembers takes care of.
void TfmEvenPers::UpdateRoleMenu()
{
    for (const Role& r : roles_) {
        if (!r.action)
            continue;
        const auto n = std::count_if(dxMem.begin(), dxMem.end(), [&](const EventMemRow& m) { return m.EVEN_TYPE_MEM_ID == r.id; });
        // Held, the father and mother of a birth are the relationship routines' to keep.
        r.action->setEnabled(n < r.limit && !(fHeld && (r.id == 2 || r.id == 3)));
    }
}

// Replaces the custom fields by those of the current type. Each field becomes an editor named
// FIELD_ plus its id, listed in fieldEditors_ by name and in dxFields in display order. Values are
// not loaded here, so whoever calls this fills them in afterwards. Kinds are compared in upper
// case, so a stored "memo" works like "MEMO".
void TfmEvenPers::BuildFieldEditors()
{
    auto* form = static_cast<QFormLayout*>(lcEvenPers->layout());
    // removeRow deletes the label and editor of the row, so the pointers in fieldEditors_ are
    // stale from here until the map is cleared.
    while (form->rowCount() > 0)
        form->removeRow(0);
    fieldEditors_.clear();
    dxFields.clear();
    for (const auto& f : rows(QStringLiteral("SELECT EVEN_TYPE_FIELD_ID, FIELD_TYPE, FIELD_NAME, DICT_ID FROM EVEN_TYPE_FIELD WHERE "
                                             "EVEN_TYPE_ID = ? ORDER BY SORT_NO, EVEN_TYPE_FIELD_ID"),
                              {{{}, fEvenTypeId}})) {
        const QString name = QStringLiteral("FIELD_%1").arg(f[0].toInt());
        const QString kind = f[1].toString().toUpper();
        QWidget* editor = nullptr;
        if (kind == QStringLiteral("MEMO")) {
            auto* e = new QPlainTextEdit(lcEvenPers);
            e->setMaximumHeight(70);
            connect(e, &QPlainTextEdit::textChanged, this, [this] { markChanged(); });
            editor = e;
        } else if (kind == QStringLiteral("BOOL")) {
            auto* e = new QCheckBox(lcEvenPers);
            connect(e, &QCheckBox::toggled, this, [this] { markChanged(); });
            editor = e;
        } else if (kind == QStringLiteral("INTEGER") || kind == QStringLiteral("NUMBER")) {
            // Both may stay empty (stored as none); a number keeps a point.
            auto* e = new QLineEdit(lcEvenPers);
            // The pattern must also accept half-typed text, so a lone "-" or, for a number, "3."
            // gets through. saveFieldValues therefore parses the text again and throws on what is
            // still no number.
            const QRegularExpression rx(kind == QStringLiteral("INTEGER") ? QStringLiteral("-?\\d*") : QStringLiteral("-?\\d*(\\.\\d*)?"));
            e->setValidator(new QRegularExpressionValidator(rx, e));
            connect(e, &QLineEdit::textEdited, this, [this] { markChanged(); });
            editor = e;
        } else if (kind == QStringLiteral("PLACE")) {
            auto* e = new TcxPlaceEditM(lcEvenPers);
            places->attach(e);
            editor = e;
        } else if (kind == QStringLiteral("DATE")) {
            auto* e = new TcxDateEditM(lcEvenPers);
            // The helper is a child of its edit, so removeRow deletes both together when the
            // fields are rebuilt.
            auto* d = new DateField(e, e);
            connect(d, &DateField::modified, this, [this] { markChanged(); });
            editor = e;
        } else if (kind == QStringLiteral("DICT")) {
            auto* e = new DictEdit(lcEvenPers);
            e->setReadOnly(true);
            // 0 stands for nothing chosen. saveFieldValues writes null for an id of 0 or less, and
            // the text shown in the field is not stored at all.
            e->setProperty("recordId", 0);
            e->setProperty("dictId", f[3]);
            // An unknown list gives a field without a pick.
            if (eventDictionary(f[3].toInt())) {
                QAction* pick = e->addAction(icon({QStringLiteral("folder-open")}, QStringLiteral("…")), QLineEdit::TrailingPosition);
                pick->setObjectName(QStringLiteral("bnDict"));
                pick->setToolTip(GetUIString(LocRes::sDirectory));
                connect(pick, &QAction::triggered, this, [this, e] { edDictPropertiesButtonClick(e); });
            }
            editor = e;
        } else if (kind == QStringLiteral("TEXT") || kind == QStringLiteral("URL") || kind == QStringLiteral("EMAIL")) {
            auto* e = new QLineEdit(lcEvenPers);
            connect(e, &QLineEdit::textEdited, this, [this] { markChanged(); });
            // A link or mail field is a text field with an extra open action. Blank text opens
            // nothing, and spaces around the text are cut off first. The handler may keep the
            // pointer e because the action belongs to the edit and is destroyed with it.
            if (kind != QStringLiteral("TEXT")) {
                const bool mail = kind == QStringLiteral("EMAIL");
                QAction* open = e->addAction(icon({QStringLiteral("internet-web-browser")}, QStringLiteral("@")), QLineEdit::TrailingPosition);
                connect(open, &QAction::triggered, this, [e, mail] {
                    const QString t = e->text().trimmed();
                    if (!t.isEmpty())
                        shell::openWebLink(mail ? QStringLiteral("mailto:") + t : t);
                });
            }
            editor = e;
        } else {
            continue; // a kind without an editor
        }
        // Only kinds with an editor get this far, so dxFields and fieldEditors_ list the same
        // fields, and an unknown kind is neither loaded nor saved. The fieldKind property set next
        // is what editorText and setEditorText go by when they are handed a bare widget.
        editor->setObjectName(name);
        editor->setProperty("fieldKind", kind);
        auto* label = new QLabel(f[2].toString(), lcEvenPers);
        label->setTextFormat(Qt::PlainText);
        form->addRow(label, editor);
        fieldEditors_.insert(name, editor);
        dxFields.push_back({name, kind, f[3].toInt()});
    }
}

// Gives the value of an editor as text, or nothing when its kind is not carried as text.
// exchangeFixedEvent relies on that difference: nothing means leave the person editor's value as
// it is, while an empty string means the user emptied the field.
std::optional<QString> TfmEvenPers::editorText(QWidget* editor)
{
    const QString kind = editor->property("fieldKind").toString();
    // Number and dictionary editors are line edits, so this test must come before the casts;
    // further down they would be returned as ordinary text.
    if (kind == QStringLiteral("PLACE") || kind == QStringLiteral("DATE") || kind == QStringLiteral("NUMBER")
        || kind == QStringLiteral("DICT"))
        return std::nullopt;
    if (auto* c = qobject_cast<QCheckBox*>(editor))
        return c->isChecked() ? QStringLiteral("True") : QStringLiteral("False");
    if (auto* s = qobject_cast<QSpinBox*>(editor))
        return QString::number(s->value());
    if (auto* m = qobject_cast<QPlainTextEdit*>(editor))
        return m->toPlainText();
    if (auto* l = qobject_cast<QLineEdit*>(editor)) {
        const QString t = l->text();
        // The word null typed or stored as the whole text counts as no text.
        return t == QStringLiteral("null") ? QString() : t;
    }
    return std::nullopt;
}

// Puts a stored text value into an editor of whatever kind. Its signals are blocked so that
// loading does not mark the event as changed. The place and date classes are tried before
// QLineEdit, so that they get their lookup by id and not their id as visible text. A check box is
// ticked by exactly "True"; other text clears it.
void TfmEvenPers::setEditorText(QWidget* editor, const QString& value)
{
    const QSignalBlocker block(editor);
    if (auto* c = qobject_cast<QCheckBox*>(editor))
        c->setChecked(value == QStringLiteral("True"));
    else if (auto* s = qobject_cast<QSpinBox*>(editor))
        s->setValue(value.toInt());
    else if (auto* m = qobject_cast<QPlainTextEdit*>(editor))
        m->setPlainText(value);
    else if (auto* p = qobject_cast<TcxPlaceEditM*>(editor)) {
        // For a place the value is a record id, read as a double because ids of custom fields are
        // stored in a number column. An empty value or an id without a record clears the field.
        // GOOGLE_NAME is shown when it is filled, otherwise LONG_NAME.
        const auto r = value.isEmpty() ? std::vector<QVariant>{}
                                       : firstRow(QStringLiteral("SELECT PLACE_ID, LONG_NAME, GOOGLE_NAME FROM PLACE WHERE PLACE_ID = ?"),
                                                  {{{}, value.toDouble()}});
        if (r.empty())
            p->clear();
        else
            p->setStoredPlace(r[0].toInt(), r[2].toString().isEmpty() ? r[1].toString() : r[2].toString());
    } else if (auto* d = qobject_cast<TcxDateEditM*>(editor)) {
        const auto rec = value.isEmpty() ? std::nullopt : ReadDateRecord(static_cast<int>(value.toDouble()));
        if (rec) {
            d->DateRec = *rec;
            d->setText(rec->DATE_STR);
        } else {
            // With no value, or no record for the id, the date id is set to -1 along with the
            // cleared text, so the edit does not keep pointing at the date it held before.
            d->DateRec.DATE_ID = -1;
            d->clear();
        }
    } else if (auto* l = qobject_cast<QLineEdit*>(editor)) {
        // A dictionary field takes only the record id here; its visible text stays as it was. A
        // caller that needs the text sets it separately, as exchangeFixedEvent does for the
        // cemetery.
        if (l->property("fieldKind").toString() == QStringLiteral("DICT"))
            l->setProperty("recordId", value.toDouble());
        else
            l->setText(value);
    }
}

// The dialog works directly on this editor's dxMem, and removeParticipant and addParticipant
// already redraw grdMem, so nothing has to be copied back when it closes.
void TfmEvenPers::bnOtherMemberClick()
{
    TfmEvenMembers members(*this);
    ui::execModal(members);
}

// Redraws the grid from dxMem in the same order, since removeParticipant takes a grid row as an
// index into dxMem. The role menu is updated here as well, so that the limits follow each added or
// removed participant.
void TfmEvenPers::refreshMembers()
{
    grdMem->setRowCount(static_cast<int>(dxMem.size()));
    for (int r = 0; r < static_cast<int>(dxMem.size()); ++r) {
        grdMem->setItem(r, 0, new QTableWidgetItem(dxMem[r].MEM_NAME));
        grdMem->setItem(r, 1, new QTableWidgetItem(dxMem[r].PERS_NAME));
    }
    UpdateRoleMenu();
}

// Lets the user search for a person to take the role; the event type and the role go along as
// search parameters. Cancelling or choosing nobody changes nothing, otherwise the overload below
// adds the row.
void TfmEvenPers::addParticipant(int role)
{
    TPersParam param;
    param.Role = QStringLiteral("EVENT");
    param.ID1 = fEvenTypeId;
    param.ID2 = role;
    SearchResult chosen;
    if (!ShowSearch(SearchKindId::Person, -1, param, chosen, false) || chosen.isEmpty())
        return;
    addParticipant(role, chosen.firstKey(), chosen.first());
}

// Adds a person without asking and without checking the role's limit, which is enforced only by
// the disabled menu action. PERS_EVEN_MEM_ID is left unset: an empty key marks the row as not yet
// stored, and saveParticipants inserts such rows.
void TfmEvenPers::addParticipant(int role, int persId, const QString& name)
{
    const auto it = std::find_if(roles_.begin(), roles_.end(), [role](const Role& r) { return r.id == role; });
    const auto sexRow = firstRow(QStringLiteral("SELECT SEX FROM PERS WHERE PERS_ID = ?"), {{{}, persId}});
    const QString sex = sexRow.empty() ? QString() : sexRow[0].toString();
    EventMemRow m;
    m.EVEN_TYPE_MEM_ID = role;
    // Only the sex "M" takes the male role name; other values, and a person who is not found, take
    // the other one. A role missing from roles_ gives an empty name and status 0, so the row can
    // still be removed.
    m.MEM_NAME = it == roles_.end() ? QString() : (sex == QStringLiteral("M") ? it->men : it->miss);
    m.PERS_ID = persId;
    m.PERS_NAME = name;
    m.STATUS = it == roles_.end() ? 0 : it->status;
    m.EVEN_TYPE_ID = fEvenTypeId;
    dxMem.push_back(m);
    refreshMembers();
    markChanged();
}

// Takes a participant off the list, but not out of the database yet. Rows with a nonzero STATUS
// are refused, and so is a row out of range, such as the -1 that currentRow() gives when nothing
// is selected.
void TfmEvenPers::removeParticipant(int row)
{
    if (row < 0 || row >= static_cast<int>(dxMem.size()) || dxMem[row].STATUS != 0)
        return;
    // A stored row leaves its key behind for the DELETE at the next save. A row that was never
    // stored has no key and simply disappears.
    if (!dxMem[row].PERS_EVEN_MEM_ID.isNull())
        dxMemDelete.push_back(dxMem[row].PERS_EVEN_MEM_ID.toInt());
    dxMem.erase(dxMem.begin() + row);
    refreshMembers();
    markChanged();
}

bool TfmEvenPers::save()
{
    // Held: the checks of OK, and nothing written; the holder takes the values.
    return SaveEvent();
}

// ---- the exchange with the person editor ----

namespace {

// Copies the date record together with its text, since the record is what gets saved and the text
// is what the user sees. The target's signals are blocked, so the copy does not count as an edit;
// exchangeFixedEvent marks the person editor itself.
void copyDate(TcxDateEditM& to, const TcxDateEditM& from)
{
    const QSignalBlocker block(&to);
    to.DateRec = from.DateRec;
    to.setText(from.text());
}

void copyPlace(TcxPlaceEditM& to, const TcxPlaceEditM& from)
{
    const QSignalBlocker block(&to);
    to.PlaceData = from.PlaceData;
    to.setText(from.text());
}

} // namespace

// Edits a birth, death or burial that the person editor still holds unsaved. The values are copied
// into a held dialog, and after OK they are copied back, with no event written to the database.
// Cancel leaves the person editor untouched. Type 67 uses the birth fields, 69 the death fields
// and any other value the burial fields, so callers should pass only these three kinds.
bool exchangeFixedEvent(TfmPers& person, int type)
{
    TfmEvenPers dialog(&person);
    TSimpleEven& holder = person.holder(type);
    TcxDateEditM* date = type == 67 ? person.edBirthDay : type == 69 ? person.edDeadDay : person.edFuneralDay;
    TcxPlaceEditM* place = type == 67 ? person.edBirthPlace : type == 69 ? person.edDeadPlace : person.edFuneralPlace;
    const bool female = person.cbSex->currentIndex() == 1;
    {
        // The block ends before the dialog is run, so the wait cursor covers only the loading and
        // not the time the user spends editing.
        ui::WaitScope wait;
        // Must be set before refreshMembers, because UpdateRoleMenu reads it to lock the parents
        // of a birth, and before OK, because SaveEvent would otherwise write to the database.
        dialog.fHeld = true;
        dialog.setWindowTitle(GetUIString(LocRes::sPersEvent));
        dialog.fEvenTypeId = type;
        const auto typeRow = firstRow(QStringLiteral("SELECT EVEN_TYPE_NAME FROM EVEN_TYPE WHERE EVEN_TYPE_ID = ?"), {{{}, type}});
        dialog.edEvenType->setText(typeRow.empty() ? QString() : typeRow[0].toString());
        dialog.edMainMember1->setText(person.edDisplayName->text());
        dialog.lcEvenPersItemMM2->hide();
        dialog.BuildRoleMenu();
        dialog.BuildFieldEditors();
        if (dmMain)
            dialog.imgFoto->setPixmap(dmMain->cxImageCollectionPersEven.pixmap());
        dialog.fHasPicture = false;
        for (const EventMemRow& m : person.dxMem) {
            if (m.EVEN_TYPE_ID != type)
                continue;
            EventMemRow row = m;
            // A row with a nonzero status is the edited person's own. Its name is taken from the
            // display field, which may have been changed since loading, and its role name from the
            // sex chosen now. The dialog gets a copy, so the row in the person editor keeps its
            // old texts.
            if (m.STATUS != 0) {
                row.PERS_NAME = person.edDisplayName->text();
                const auto names = firstRow(QStringLiteral("SELECT MEM_NAME_MEN, MEM_NAME_MISS FROM EVEN_TYPE_MEM WHERE EVEN_TYPE_MEM_ID = ?"),
                                            {{{}, m.EVEN_TYPE_MEM_ID}});
                if (!names.empty()) {
                    row.MEM_NAME = female ? names[1].toString() : names[0].toString();
                    dialog.lcEvenPersItemMM1->setText(row.MEM_NAME);
                }
            }
            dialog.dxMem.push_back(row);
        }
        dialog.refreshMembers();
        copyDate(*dialog.edDate, *date);
        copyPlace(*dialog.edPlace, *place);
        {
            const QSignalBlocker block(dialog.edNotes);
            dialog.edNotes->setPlainText(holder.Notes);
        }
        dialog.bnNoResnClick(holder.Resn);
        for (const EventFieldRow& f : person.dxFields) {
            if (f.EVEN_TYPE_ID != type)
                continue;
            QWidget* editor = dialog.fieldEditor(f.FIELD_NAME);
            if (!editor)
                continue;
            TfmEvenPers::setEditorText(editor, f.FIELD_VALUE);
            // A few fields also have a control on the person editor, and what stands there is
            // newer than FIELD_VALUE. For a death, field 21 is first filled from the stored value
            // and then replaced by the text of edDeathCaus.
            if (type == 69 && f.fieldId() == 21) {
                TfmEvenPers::setEditorText(editor, person.edDeathCaus->text());
            } else if (type == 58 && f.fieldId() == person.fCemetFieldId) {
                const QSignalBlocker block(editor);
                // Name and id of the cemetery are set together, because the dictionary branch of
                // setEditorText would take the text for an id.
                static_cast<QLineEdit*>(editor)->setText(person.edCemetery->text());
                editor->setProperty("recordId", person.fCemeteryId);
            } else if (type == 58 && f.fieldId() == person.fCemetNoFieldId) {
                TfmEvenPers::setEditorText(editor, person.edCemeteryNo->text());
            }
        }
        // Cleared after all values are in, so that from here on fModified tells whether the user
        // changed something in the dialog.
        dialog.fModified = false;
        dialog.fUserEdited = false;
    }
    if (ui::execModal(dialog) != QDialog::Accepted)
        return false;

    // The copies below block the signals of the date and place edits, so the person editor would
    // not notice those changes by itself.
    if (dialog.fModified)
        person.markChanged();
    copyDate(*date, *dialog.edDate);
    copyPlace(*place, *dialog.edPlace);
    holder.Notes = dialog.edNotes->toPlainText();
    holder.Resn = dialog.fResn;
    for (EventFieldRow& f : person.dxFields) {
        if (f.EVEN_TYPE_ID != type)
            continue;
        QWidget* editor = dialog.fieldEditor(f.FIELD_NAME);
        if (!editor)
            continue;
        // The cemetery is a dictionary field, for which editorText returns nothing, so its name
        // and id are taken back here and the rest of the pass is skipped.
        if (type == 58 && f.fieldId() == person.fCemetFieldId) {
            person.edCemetery->setText(static_cast<QLineEdit*>(editor)->text());
            person.fCemeteryId = editor->property("recordId").toInt();
            continue;
        }
        const auto text = TfmEvenPers::editorText(editor);
        if (!text)
            continue; // place, date, number and dictionary values stay the person editor's
        f.FIELD_VALUE = *text;
        if (type == 69 && f.fieldId() == 21)
            person.edDeathCaus->setText(*text);
        else if (type == 58 && f.fieldId() == person.fCemetNoFieldId)
            person.edCemeteryNo->setText(*text);
    }
    // A stored participant removed in the dialog is taken out of the person's list, and its key
    // moves to the person's own delete list, so the row is deleted when the person is saved.
    for (int id : dialog.dxMemDelete) {
        const auto it = std::find_if(person.dxMem.begin(), person.dxMem.end(),
                                     [id](const EventMemRow& m) { return !m.PERS_EVEN_MEM_ID.isNull() && m.PERS_EVEN_MEM_ID.toInt() == id; });
        if (it != person.dxMem.end())
            person.dxMem.erase(it);
        person.dxMemDelete.push_back(id);
    }
    // Rows without a key cannot be matched one by one, so the unsaved rows of this type are
    // dropped and taken anew from the dialog. If the person had unsaved A and the user added B,
    // the dialog holds A and B; without this line A would end up in the list twice. Rows with a
    // key stay as they are.
    std::erase_if(person.dxMem, [type](const EventMemRow& m) { return m.EVEN_TYPE_ID == type && m.PERS_EVEN_MEM_ID.isNull(); });
    for (const EventMemRow& m : dialog.dxMem) {
        if (!m.PERS_EVEN_MEM_ID.isNull())
            continue;
        EventMemRow row = m;
        row.EVEN_TYPE_ID = type;
        person.dxMem.push_back(row);
    }
    return true;
}

// From here to storeSettings the calls are passed on unchanged. The two static methods name the
// class EventEditorActions, as they have no object to go through; the others use actions_.
QString TfmEvenPers::roleCaption(const QString& men, const QString& miss)
{
    return EventEditorActions::roleCaption(men, miss);
}

void TfmEvenPers::applyTypeLayout()
{
    actions_->applyTypeLayout();
}

void TfmEvenPers::setMainMember(int which, int persId, const QString& name)
{
    actions_->setMainMember(which, persId, name);
}

void TfmEvenPers::edMainMemberPropertiesButtonClick(int which)
{
    actions_->edMainMemberPropertiesButtonClick(which);
}

void TfmEvenPers::edEvenTypePropertiesButtonClick()
{
    actions_->edEvenTypePropertiesButtonClick();
}

void TfmEvenPers::setDictValue(QWidget* editor, int recordId)
{
    actions_->setDictValue(editor, recordId);
}

void TfmEvenPers::edDictPropertiesButtonClick(QWidget* editor)
{
    actions_->edDictPropertiesButtonClick(editor);
}

void TfmEvenPers::PrepareNewEvent(int persId, int dictKind, int dictRecordId)
{
    actions_->PrepareNewEvent(persId, dictKind, dictRecordId);
}

void TfmEvenPers::LoadEvent(int evenId)
{
    actions_->LoadEvent(evenId);
}

void TfmEvenPers::setPicture(const QImage& image, const QByteArray& bytes)
{
    actions_->setPicture(image, bytes);
}

QByteArray TfmEvenPers::encodeEventPicture(const QImage& image, int quality)
{
    return EventEditorActions::encodeEventPicture(image, quality);
}

void TfmEvenPers::bnImgSelectClick()
{
    actions_->bnImgSelectClick();
}

void TfmEvenPers::buildPictureMenu()
{
    actions_->buildPictureMenu();
}

void TfmEvenPers::localizePictureMenu()
{
    actions_->localizePictureMenu();
}

void TfmEvenPers::showGridHeaderMenu(QTableWidget* grid, const QPoint& pos)
{
    actions_->showGridHeaderMenu(grid, pos);
}

QString TfmEvenPers::layoutKey() const
{
    return actions_->layoutKey();
}

void TfmEvenPers::firstShow()
{
    actions_->firstShow();
}

void TfmEvenPers::storeSettings()
{
    actions_->storeSettings();
}

using rel::firstRow;

namespace {

// A null that still carries the type int, so that an empty id is bound as a missing value and not
// as 0. nullNumber does the same for the number column.
QVariant nullInt()
{
    return QVariant(QMetaType::fromType<int>());
}

// Ids of 0 or less mean nobody in this editor, so they become null; -1 must not reach a key
// column.
QVariant idOrNull(int id)
{
    return id > 0 ? QVariant(id) : nullInt();
}

QVariant optId(std::optional<int> id)
{
    return id ? QVariant(*id) : nullInt();
}

QVariant nullNumber()
{
    return QVariant(QMetaType::fromType<double>());
}

// Half to even at two decimals, on the decimal text so that 12.345 rounds as written.
double roundHalfEven2(double v)
{
    const double scaled = v * 100.0;
    const double floorV = std::floor(scaled);
    const double diff = scaled - floorV;
    double r;
    // The tolerance catches halves that binary fractions miss slightly. 12.345 gives about 1234.5;
    // the floor 1234 is even and stays, so the result is 12.34. 12.355 gives about 1235.5; the
    // floor 1235 is odd and goes up, so the result is 12.36. Negative values come out the same
    // way: -12.345 has the floor -1235 and becomes -12.34.
    if (std::fabs(diff - 0.5) < 1e-9)
        r = std::fmod(floorV, 2.0) == 0.0 ? floorV : floorV + 1.0;
    else
        r = std::round(scaled);
    return r / 100.0;
}

} // namespace

// Turns the text of a number field into the value to store. The C locale is used so that a point
// is the decimal sign whatever the user's settings. Blank text gives no value, and text that is no
// number throws, which makes SaveEvent fail as a whole.
std::optional<double> TfmEvenPers::numberValue(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    if (!ok)
        throw Error(QStringLiteral("'%1' is not a valid number").arg(t));
    const double r = roundHalfEven2(v);
    // What rounds to zero counts as empty: 0.004 is scaled to 0.4 and rounds to 0, so nothing is
    // stored, while 0.015 becomes 1.5, then 2, and is kept as 0.02.
    if (r == 0.0)
        return std::nullopt;
    return r;
}

// Checks the required fields and marks the missing ones. All checks run even after the first
// failure, so the user sees each gap at once. A held event needs no type id and no second person
// here, and its gaps are marked without a message box.
bool TfmEvenPers::validate()
{
    bool ok = true;
    auto check = [&](QLineEdit* edit, bool missing) {
        markRequired(edit, missing, GetUIString(LocRes::sRequestField));
        if (missing)
            ok = false;
    };
    check(edEvenType, edEvenType->text().trimmed().isEmpty() || (!fHeld && fEvenTypeId <= 0));
    check(edMainMember1, edMainMember1->text().trimmed().isEmpty());
    // isHidden asks whether the row itself was hidden, so the answer is right even while another
    // tab is in front; isVisible would then be false and the check would be skipped.
    if (!fHeld && !lcEvenPersItemMM2->isHidden())
        check(edMainMember2, edMainMember2->text().trimmed().isEmpty());
    if (!ok && !fHeld)
        ui::messageBox(GetUIString(LocRes::sRequestField), GetUIString(LocRes::sWarning), static_cast<int>(ui::Button::Ok),
                       ui::Icon::Warning, ui::Button::Ok, this);
    return ok;
}

// Decides whether a new event of this type may be created, and tells the user when not. Types 67
// and 83 are refused outright. For the others each main person is checked against the type's
// limit. SaveEvent calls it only for new events, so changing a stored one is not held up by a
// limit already reached.
bool TfmEvenPers::mayCreate()
{
    if (fEvenTypeId == 67 || fEvenTypeId == 83) {
        ui::messageBox(GetUIString(LocRes::sWarnManualBirthWedd), GetUIString(LocRes::sWarning), static_cast<int>(ui::Button::Ok),
                       ui::Icon::Warning, ui::Button::Ok, this);
        return false;
    }
    // A count of 0 or none means the type has no limit, as the pick dialog reads it.
    const auto limit = eventRoleLimit(dmMain->ADOConnection, fEvenTypeId);
    if (!limit)
        return true;
    // Only events where the person has a role with a nonzero STATUS count, so taking part in
    // someone else's event uses up nothing. With a limit of 1, one earlier event gives a count of
    // 1 and the new one is refused. An unset person is skipped.
    for (int persId : {fMainPers1, fMainPers2}) {
        if (persId <= 0)
            continue;
        const auto r = firstRow(QStringLiteral("SELECT COUNT(*) FROM (PERS_EVEN_MEM AS M INNER JOIN PERS_EVEN AS E ON "
                                               "M.PERS_EVEN_ID = E.PERS_EVEN_ID) INNER JOIN EVEN_TYPE_MEM AS R ON "
                                               "M.EVEN_TYPE_MEM_ID = R.EVEN_TYPE_MEM_ID WHERE M.PERS_ID = ? AND E.EVEN_TYPE_ID = ? "
                                               "AND R.STATUS <> 0"),
                                {{{}, persId}, {{}, fEvenTypeId}});
        if (!r.empty() && r[0].toInt() >= *limit) {
            ui::messageBox(GetUIString(LocRes::sEventFreqExceeded), GetUIString(LocRes::sError), static_cast<int>(ui::Button::Ok),
                           ui::Icon::Error, ui::Button::Ok, this);
            return false;
        }
    }
    return true;
}

// Saves the event with all that belongs to it. Nothing is written before the checks pass, and the
// writes lie between the start of the transaction and commit. On failure it reports, puts back
// what it changed in fEvenId and the date edits, and returns false; the editor stays open for
// another try.
bool TfmEvenPers::SaveEvent()
{
    if (!validate())
        return false;
    if (fHeld)
        return true;
    const bool isNew = fMode == ModeNew;
    if (isNew && !mayCreate())
        return false;

    // What a failed save must give back: the new event's id and the date
    // records the save wrote keys into.
    const int evenIdBefore = fEvenId;
    std::vector<std::pair<TcxDateEditM*, TDateStruct>> dates;
    // The search finds edDate and the date fields of the type alike, since both are descendants of
    // this window and both are saved below.
    for (TcxDateEditM* e : findChildren<TcxDateEditM*>())
        dates.emplace_back(e, e->DateRec);

    ui::WaitScope wait;
    try {
        db::Transaction t(dmMain->ADOConnection);
        QString idText;
        // The date and the place are saved first, because the event row refers to them by id. An
        // empty date or place gives null.
        const QVariant dateId = optId(SaveDateEdit(*edDate, idText));
        const QVariant placeId = optId(FindOrCreatePlace(*edPlace));
        const QVariant resn = fResn > 0 ? QVariant(fResn) : nullInt();
        // INSERT and UPDATE share this list, so both statements must name their columns in this
        // order; the UPDATE only adds the event id at the end for its WHERE.
        db::Params values{{{}, fEvenTypeId},     {{}, idOrNull(fMainPers1)}, {{}, idOrNull(fMainPers2)}, {{}, dateId},
                          {{}, placeId},         {{}, edNotes->toPlainText()}, {{}, resn}};
        if (isNew) {
            rel::exec(QStringLiteral("INSERT INTO PERS_EVEN (EVEN_TYPE_ID, PERS_ID, PERS_ID2, DATE_ID, PLACE_ID, NOTES, RESN, CREATE_DATE) "
                                     "VALUES (?, ?, ?, ?, ?, ?, ?, now())"),
                      values);
            // Must follow the INSERT directly: the picture, the history and all the dependent rows
            // below are written under fEvenId, so it has to name the new event by then.
            fEvenId = dmMain->GetMaxID(QStringLiteral("PERS_EVEN"), QStringLiteral("PERS_EVEN_ID"));
        } else {
            values.push_back({{}, fEvenId});
            rel::exec(QStringLiteral("UPDATE PERS_EVEN SET EVEN_TYPE_ID = ?, PERS_ID = ?, PERS_ID2 = ?, DATE_ID = ?, PLACE_ID = ?, "
                                     "NOTES = ?, RESN = ?, MODIFY_DATE = now() WHERE PERS_EVEN_ID = ?"),
                      values);
        }
        // The picture column is written only when the user changed the
        // picture: re-encoding an unchanged one at every save would lose
        // quality, and a removed one must go.
        if (fPictureTouched) {
            // An empty fPicture writes null, which removes the stored picture; otherwise the image
            // is encoded with the quality from the settings.
            const QVariant blob = fPicture.isNull() ? QVariant(QMetaType::fromType<QByteArray>())
                                                    : QVariant(encodeEventPicture(fPicture, mainState().JpegQuality));
            rel::exec(QStringLiteral("UPDATE PERS_EVEN SET IMAGE_FOTO = ? WHERE PERS_EVEN_ID = ?"), {{{}, blob}, {{}, fEvenId}});
        }
        rel::exec(QStringLiteral("INSERT INTO PERS_EVEN_HIST (PERS_EVEN_ID, ACTION_ID, ACTION_DATE) VALUES (?, ?, now())"),
                  {{{}, fEvenId}, {{}, isNew ? 0 : 1}});
        // The dependent parts need the event's key, so they come after the event row. The
        // participants also have to be stored before the checks further down that ask which event
        // is the person's main one.
        saveParticipants(isNew);
        saveFieldValues(isNew);
        documents->save(fEvenId, isNew);
        sources->save(fEvenId, isNew);

        // Only one branch below runs, by event type, to keep the family or person row in step with
        // the event. An unset person becomes null, and since nothing equals null in SQL, a family
        // update with one spouse missing changes no row. A birth is handled only when it already
        // existed, because mayCreate refuses new ones.
        const QVariant p1 = idOrNull(fMainPers1), p2 = idOrNull(fMainPers2);
        if (fEvenTypeId == 85)
            rel::exec(QStringLiteral("UPDATE FAM SET IS_RAZVOD = 1, DATE_RAZ_ID = ?, PLACE_RAZ_ID = ? WHERE PERS1_ID = ? AND PERS2_ID = ?"),
                      {{{}, dateId}, {{}, placeId}, {{}, p1}, {{}, p2}});
        // Of several births or deaths the first is the person's: only that
        // one sets the person row's date and place.
        else if (fEvenTypeId == 69 && !isMainEvent(dmMain->ADOConnection, fEvenId, 69, fMainPers1))
            rel::exec(QStringLiteral("UPDATE PERS SET IS_LIFE = 0 WHERE PERS_ID = ?"), {{{}, p1}});
        else if (fEvenTypeId == 69)
            rel::exec(QStringLiteral("UPDATE PERS SET IS_LIFE = 0, DEAD_DATE_ID = ?, DEAD_PLACE_ID = ? WHERE PERS_ID = ?"),
                      {{{}, dateId}, {{}, placeId}, {{}, p1}});
        else if (!isNew && fEvenTypeId == 67 && isMainEvent(dmMain->ADOConnection, fEvenId, 67, fMainPers1))
            rel::exec(QStringLiteral("UPDATE PERS SET BIRTH_DATE_ID = ?, BIRTH_PLACE_ID = ? WHERE PERS_ID = ?"),
                      {{{}, dateId}, {{}, placeId}, {{}, p1}});
        else if (fEvenTypeId == 83 || fEvenTypeId == 84)
            // The family row shows the date and place of its kind's marriage,
            // a new marriage event's as well as a changed one's.
            rel::exec(QStringLiteral("UPDATE FAM SET DATE_START_ID = ?, PLACE_START_ID = ? WHERE PERS1_ID = ? AND PERS2_ID = ? "
                                     "AND COALESCE(TYPE_ID, 1) = ?"),
                      {{{}, dateId}, {{}, placeId}, {{}, p1}, {{}, p2}, {{}, fEvenTypeId == 84 ? 2 : 1}});
        // A birth, death or burial saved here may show the person cannot be living.
        markPersonNotLiving(dmMain->ADOConnection, fMainPers1, dateClockToday().year());
        t.commit();
    } catch (const std::exception& e) {
        // The mode is still ModeNew after a failed first save, and the next attempt inserts again,
        // so the editor must not hold the key of an event that was not stored.
        fEvenId = evenIdBefore;
        for (auto& [edit, rec] : dates)
            edit->DateRec = rec;
        // A ReportedError is not passed to ShowTrace; any other exception is shown there. The
        // caller sees false in both cases.
        if (!dynamic_cast<const ReportedError*>(&e))
            ShowTrace(e);
        return false;
    }
    // Stored now: later saves of this editor update what was inserted.
    if (isNew)
        SetMode(ModeEdit, QStringLiteral("%1, [%2]").arg(GetUIString(LocRes::sEditEvenCaption)).arg(fEvenId));
    // Cleared only after the commit. A failed save returns earlier and so keeps the list of rows
    // to delete, the touched picture and the changed flag for the next attempt.
    dxMemDelete.clear();
    fPictureTouched = false;
    fModified = false;
    // The main window's event and document lists show what was written.
    person::afterPersonSaved(fMainPers1);
    return true;
}

// Brings the row of one main role in line with the chosen person. A new event gets a row only if
// both role and person are set. For a stored event, a role of 0 or less means there is nothing to
// keep, a missing person deletes the rows of the role, and otherwise the row is updated or, if
// there is none, inserted.
void TfmEvenPers::saveMainRole(int role, int persId, bool isNew)
{
    if (isNew) {
        if (persId > 0 && role > 0)
            rel::exec(QStringLiteral("INSERT INTO PERS_EVEN_MEM (PERS_EVEN_ID, EVEN_TYPE_MEM_ID, PERS_ID) VALUES (?, ?, ?)"),
                      {{{}, fEvenId}, {{}, role}, {{}, persId}});
        return;
    }
    if (role <= 0)
        return;
    if (persId < 1) {
        rel::exec(QStringLiteral("DELETE FROM PERS_EVEN_MEM WHERE PERS_EVEN_ID = ? AND EVEN_TYPE_MEM_ID = ?"), {{{}, fEvenId}, {{}, role}});
        return;
    }
    // If the role has several rows, the one with the lowest key is updated and the others are left
    // alone.
    const auto found = firstRow(QStringLiteral("SELECT PERS_EVEN_MEM_ID FROM PERS_EVEN_MEM WHERE PERS_EVEN_ID = ? AND EVEN_TYPE_MEM_ID = ? "
                                               "ORDER BY PERS_EVEN_MEM_ID"),
                                {{{}, fEvenId}, {{}, role}});
    if (found.empty())
        rel::exec(QStringLiteral("INSERT INTO PERS_EVEN_MEM (PERS_EVEN_ID, EVEN_TYPE_MEM_ID, PERS_ID) VALUES (?, ?, ?)"),
                  {{{}, fEvenId}, {{}, role}, {{}, persId}});
    else
        rel::exec(QStringLiteral("UPDATE PERS_EVEN_MEM SET PERS_EVEN_ID = ?, EVEN_TYPE_MEM_ID = ?, PERS_ID = ? WHERE PERS_EVEN_MEM_ID = ?"),
                  {{{}, fEvenId}, {{}, role}, {{}, persId}, {{}, found[0]}});
}

// Writes the main roles first and then the participants in dxMem: rows without a key are inserted,
// the others updated, and rows removed by the user deleted. It needs fEvenId and must run inside
// the transaction of SaveEvent.
void TfmEvenPers::saveParticipants(bool isNew)
{
    saveMainRole(fMainRole1, fMainPers1, isNew);
    saveMainRole(fMainRole2, fMainPers2, isNew);
    for (EventMemRow& m : dxMem) {
        if (isNew || m.PERS_EVEN_MEM_ID.isNull()) {
            rel::exec(QStringLiteral("INSERT INTO PERS_EVEN_MEM (PERS_EVEN_ID, EVEN_TYPE_MEM_ID, PERS_ID) VALUES (?, ?, ?)"),
                      {{{}, fEvenId}, {{}, m.EVEN_TYPE_MEM_ID}, {{}, m.PERS_ID}});
        } else {
            rel::exec(QStringLiteral("UPDATE PERS_EVEN_MEM SET PERS_EVEN_ID = ?, EVEN_TYPE_MEM_ID = ?, PERS_ID = ? WHERE PERS_EVEN_MEM_ID = ?"),
                      {{{}, fEvenId}, {{}, m.EVEN_TYPE_MEM_ID}, {{}, m.PERS_ID}, {{}, m.PERS_EVEN_MEM_ID}});
        }
    }
    if (!isNew)
        for (int id : dxMemDelete)
            rel::exec(QStringLiteral("DELETE FROM PERS_EVEN_MEM WHERE PERS_EVEN_MEM_ID = ?"), {{{}, id}});
    // The keys of rows written now are read back at the next load; until then a
    // second save of this editor must not insert them again.
    if (!dxMem.empty()) {
        // Reads back the rows just written to find the keys of the inserted ones. They are ordered
        // by key, so equal rows are matched in a fixed order.
        const auto stored = rel::rows(QStringLiteral("SELECT PERS_EVEN_MEM_ID, EVEN_TYPE_MEM_ID, PERS_ID FROM PERS_EVEN_MEM WHERE "
                                                     "PERS_EVEN_ID = ? ORDER BY PERS_EVEN_MEM_ID"),
                                      {{{}, fEvenId}});
        // Each stored row may be claimed once. If person 7 was added twice in role 12 and the new
        // keys are 40 and 41, the first row takes 40 and marks it, and the second takes 41. Rows
        // that already have a key mark theirs in a pass of their own first, so that no new row can
        // take it.
        std::vector<bool> used(stored.size(), false);
        for (EventMemRow& m : dxMem) {
            if (!m.PERS_EVEN_MEM_ID.isNull()) {
                for (size_t i = 0; i < stored.size(); ++i)
                    if (stored[i][0] == m.PERS_EVEN_MEM_ID)
                        used[i] = true;
            }
        }
        for (EventMemRow& m : dxMem) {
            if (!m.PERS_EVEN_MEM_ID.isNull())
                continue;
            for (size_t i = 0; i < stored.size(); ++i) {
                // Rows of the two main roles are passed over, because saveMainRole looks after
                // them by role and not by key.
                if (!used[i] && stored[i][1].toInt() == m.EVEN_TYPE_MEM_ID && stored[i][2].toInt() == m.PERS_ID
                    && stored[i][1].toInt() != fMainRole1 && stored[i][1].toInt() != fMainRole2) {
                    used[i] = true;
                    m.PERS_EVEN_MEM_ID = stored[i][0];
                    break;
                }
            }
        }
    }
}

// Fills the editors from the stored values. BuildFieldEditors must have run for the same type,
// since only fields listed in dxFields are filled; a field without a stored row keeps its empty
// state.
void TfmEvenPers::loadFieldValues()
{
    // Rows arrive in rowid order and a later insert replaces an earlier one, so if a field has
    // several rows the last one is shown.
    QMap<int, std::vector<QVariant>> stored;
    for (const auto& v : rel::rows(QStringLiteral("SELECT EVEN_TYPE_FIELD_ID, VALUE_NUMBER, VALUE_TEXT, VALUE_MEMO FROM PERS_EVEN_VALUE "
                                                  "WHERE PERS_EVEN_ID = ? ORDER BY rowid"),
                                   {{{}, fEvenId}}))
        stored.insert(v[0].toInt(), v);
    for (const FieldRow& f : dxFields) {
        QWidget* editor = fieldEditors_.value(f.FIELD_NAME);
        // The field id is the part of the name after the six characters of FIELD_, so FIELD_21
        // gives 21.
        const int id = f.FIELD_NAME.mid(6).toInt();
        if (!editor || !stored.contains(id))
            continue;
        const auto& v = stored[id];
        // The kind decides which column is read, and the choice must match saveFieldValues. A
        // number is shown with two decimals and a point, so 3.5 appears as 3.50 and numberValue
        // can read it back. A place or date id stored as 57.0 is turned into "57", and
        // setEditorText looks up the record.
        const QString& kind = f.FIELD_TYPE;
        const QSignalBlocker block(editor);
        if (kind == QStringLiteral("MEMO"))
            setEditorText(editor, v[3].toString());
        else if (kind == QStringLiteral("BOOL") || kind == QStringLiteral("TEXT") || kind == QStringLiteral("URL")
                 || kind == QStringLiteral("EMAIL"))
            setEditorText(editor, v[2].toString());
        else if (kind == QStringLiteral("INTEGER"))
            static_cast<QLineEdit*>(editor)->setText(v[1].isNull() ? QString() : QString::number(v[1].toLongLong()));
        else if (kind == QStringLiteral("NUMBER"))
            static_cast<QLineEdit*>(editor)->setText(v[1].isNull() ? QString() : QLocale::c().toString(v[1].toDouble(), 'f', 2));
        else if (kind == QStringLiteral("DICT"))
            setDictValue(editor, v[1].isNull() ? 0 : static_cast<int>(v[1].toDouble()));
        else if (kind == QStringLiteral("PLACE") || kind == QStringLiteral("DATE"))
            setEditorText(editor, v[1].isNull() ? QString() : QString::number(static_cast<qint64>(v[1].toDouble())));
    }
}

// Writes one row for each field, including empty ones, whose value is null or empty text. Memo
// text goes to VALUE_MEMO, the other texts and True or False to VALUE_TEXT, and numbers and record
// ids to VALUE_NUMBER as doubles. Text that is no valid number throws, so the whole save fails and
// not just this field.
void TfmEvenPers::saveFieldValues(bool isNew)
{
    for (const FieldRow& f : dxFields) {
        QWidget* editor = fieldEditors_.value(f.FIELD_NAME);
        if (!editor)
            continue;
        const int id = f.FIELD_NAME.mid(6).toInt();
        const QString& kind = f.FIELD_TYPE;
        const char* column = "VALUE_NUMBER";
        QVariant value;
        if (kind == QStringLiteral("MEMO")) {
            column = "VALUE_MEMO";
            value = static_cast<QPlainTextEdit*>(editor)->toPlainText();
        } else if (kind == QStringLiteral("BOOL")) {
            column = "VALUE_TEXT";
            value = static_cast<QCheckBox*>(editor)->isChecked() ? QStringLiteral("True") : QStringLiteral("False");
        } else if (kind == QStringLiteral("INTEGER")) {
            const QString t = static_cast<QLineEdit*>(editor)->text().trimmed();
            bool ok = true;
            const qlonglong n = t.toLongLong(&ok);
            // An empty text also fails to convert, so it is tested first and stored as null; only
            // text that is present but unusable, such as a lone "-", is an error.
            if (!t.isEmpty() && !ok)
                throw Error(QStringLiteral("'%1' is not a valid integer").arg(t));
            value = t.isEmpty() ? nullNumber() : QVariant(static_cast<double>(n));
        } else if (kind == QStringLiteral("NUMBER")) {
            const auto n = numberValue(static_cast<QLineEdit*>(editor)->text());
            value = n ? QVariant(*n) : nullNumber();
        } else if (kind == QStringLiteral("PLACE")) {
            const auto p = FindOrCreatePlace(*static_cast<TcxPlaceEditM*>(editor));
            value = p ? QVariant(static_cast<double>(*p)) : nullNumber();
        } else if (kind == QStringLiteral("DATE")) {
            QString idText;
            // SaveDateEdit may write the new key into the edit's date record, which is why
            // SaveEvent keeps copies of these records for a failed save.
            const auto d = SaveDateEdit(*static_cast<TcxDateEditM*>(editor), idText);
            value = d ? QVariant(static_cast<double>(*d)) : nullNumber();
        } else if (kind == QStringLiteral("DICT")) {
            const int rec = editor->property("recordId").toInt();
            value = rec > 0 ? QVariant(static_cast<double>(rec)) : nullNumber();
        } else {
            column = "VALUE_TEXT";
            value = static_cast<QLineEdit*>(editor)->text();
        }
        // A column name cannot be bound as a parameter, so it is put into the statement text; it
        // is one of the three literals chosen in this loop and does not come from user input.
        const QString col = QString::fromLatin1(column);
        bool exists = false;
        // A new event cannot have values yet, so the lookup is left out. For a stored one the row
        // may still be missing, for instance when the field was added to the type later, and then
        // it is inserted. The UPDATE goes by event and field, so duplicate rows all get the same
        // value.
        if (!isNew) {
            const auto r = firstRow(QStringLiteral("SELECT COUNT(*) FROM PERS_EVEN_VALUE WHERE PERS_EVEN_ID = ? AND EVEN_TYPE_FIELD_ID = ?"),
                                    {{{}, fEvenId}, {{}, id}});
            exists = !r.empty() && r[0].toInt() > 0;
        }
        if (exists)
            rel::exec(QStringLiteral("UPDATE PERS_EVEN_VALUE SET %1 = ? WHERE PERS_EVEN_ID = ? AND EVEN_TYPE_FIELD_ID = ?").arg(col),
                      {{{}, value}, {{}, fEvenId}, {{}, id}});
        else
            rel::exec(QStringLiteral("INSERT INTO PERS_EVEN_VALUE (PERS_EVEN_ID, EVEN_TYPE_FIELD_ID, %1) VALUES (?, ?, ?)").arg(col),
                      {{{}, fEvenId}, {{}, id}, {{}, value}});
    }
}

} // namespace kl
