#include "editors/events/TfmEvenPers.h"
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

TfmEvenPers::TfmEvenPers(QWidget* parent)
    : RecordEditor(QStringLiteral("SOFTWARE\\KL\\fmEvenPersV2"), parent)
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
    places = new PlaceFieldController(this, [this] { markChanged(); });
    places->attach(edPlace);
    connect(edNotes, &QPlainTextEdit::textChanged, this, [this] { markChanged(); });
    connect(dateField, &DateField::modified, this, [this] { applyTypeLayout(); });
    connect(bnDelMem, &QToolButton::clicked, this, [this] { removeParticipant(grdMem->currentRow()); });
    resize(560, 520);
    Localize();
}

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
    lcEvenPersItemMM2->setObjectName(QStringLiteral("lcEvenPersItemMM2"));
    {
        auto* row = new QHBoxLayout(lcEvenPersItemMM2);
        row->setContentsMargins(0, 0, 0, 0);
        lcEvenPersItemMM2Caption = new QLabel(lcEvenPersItemMM2);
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
    new QFormLayout(lcEvenPers);
    fieldsScroll->setWidget(lcEvenPers);
    root->addWidget(fieldsScroll, 2);

    auto* memBar = new QHBoxLayout;
    bnAddMem = new QToolButton(this);
    bnAddMem->setObjectName(QStringLiteral("bnAddMem"));
    bnAddMem->setIcon(icon({QStringLiteral("list-add")}, QStringLiteral("+"), Qt::darkGreen));
    bnAddMem->setPopupMode(QToolButton::InstantPopup);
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
    grdMem->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdMem->horizontalHeader()->setStretchLastSection(true);
    grdMem->setMinimumHeight(90);
    root->addWidget(grdMem, 1);
    edNotes = new QPlainTextEdit(this);
    edNotes->setObjectName(QStringLiteral("edNotes"));
    edNotes->setMaximumHeight(90);
    root->addWidget(edNotes);
}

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
    for (QTableWidget* grid : {documents->grdDoc, sources->grdSour}) {
        grid->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(grid->horizontalHeader(), &QHeaderView::customContextMenuRequested, this,
                [this, grid](const QPoint& pos) { showGridHeaderMenu(grid, pos); });
    }
    connect(sources, &CitationsPanel::changed, this, [this] { markChanged(); });
}

TfmEvenPers::~TfmEvenPers() = default;

void TfmEvenPers::Localize()
{
    auto s = [](LocRes k) { return GetUIString(k); };
    typeLabel_->setText(s(LocRes::sTypeEven));
    dateLabel_->setText(s(LocRes::sDate));
    placeLabel_->setText(s(LocRes::sPlace));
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

void TfmEvenPers::bnNoResnClick(int tag)
{
    fResn = showResn(bnResn, bnResnItems, tag);
}

void TfmEvenPers::BuildRoleMenu()
{
    pmRoles->clear();
    roles_.clear();
    for (const auto& r : rows(QStringLiteral("SELECT EVEN_TYPE_MEM_ID, MEM_NAME_MEN, MEM_NAME_MISS, STATUS, MEM_COUNT FROM EVEN_TYPE_MEM WHERE "
                                             "EVEN_TYPE_ID = ? ORDER BY STATUS DESC, EVEN_TYPE_MEM_ID"),
                              {{{}, fEvenTypeId}})) {
        Role role{r[0].toInt(), r[1].toString(), r[2].toString(), r[3].toInt(), r[4].isNull() ? 1 : r[4].toInt(), nullptr};
        if (role.status == 0) {
            role.action = pmRoles->addAction(roleCaption(role.men, role.miss));
            role.action->setObjectName(QStringLiteral("pmNewRole%1").arg(role.id));
            const int id = role.id;
            connect(role.action, &QAction::triggered, this, [this, id] { addParticipant(id); });
        }
        roles_.push_back(role);
    }
}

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

void TfmEvenPers::BuildFieldEditors()
{
    auto* form = static_cast<QFormLayout*>(lcEvenPers->layout());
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
            auto* d = new DateField(e, e);
            connect(d, &DateField::modified, this, [this] { markChanged(); });
            editor = e;
        } else if (kind == QStringLiteral("DICT")) {
            auto* e = new DictEdit(lcEvenPers);
            e->setReadOnly(true);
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
        editor->setObjectName(name);
        editor->setProperty("fieldKind", kind);
        auto* label = new QLabel(f[2].toString(), lcEvenPers);
        label->setTextFormat(Qt::PlainText);
        form->addRow(label, editor);
        fieldEditors_.insert(name, editor);
        dxFields.push_back({name, kind, f[3].toInt()});
    }
}

std::optional<QString> TfmEvenPers::editorText(QWidget* editor)
{
    const QString kind = editor->property("fieldKind").toString();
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
        return t == QStringLiteral("null") ? QString() : t;
    }
    return std::nullopt;
}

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
            d->DateRec.DATE_ID = -1;
            d->clear();
        }
    } else if (auto* l = qobject_cast<QLineEdit*>(editor)) {
        if (l->property("fieldKind").toString() == QStringLiteral("DICT"))
            l->setProperty("recordId", value.toDouble());
        else
            l->setText(value);
    }
}

void TfmEvenPers::bnOtherMemberClick()
{
    TfmEvenMembers members(*this);
    ui::execModal(members);
}

void TfmEvenPers::refreshMembers()
{
    grdMem->setRowCount(static_cast<int>(dxMem.size()));
    for (int r = 0; r < static_cast<int>(dxMem.size()); ++r) {
        grdMem->setItem(r, 0, new QTableWidgetItem(dxMem[r].MEM_NAME));
        grdMem->setItem(r, 1, new QTableWidgetItem(dxMem[r].PERS_NAME));
    }
    UpdateRoleMenu();
}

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

void TfmEvenPers::addParticipant(int role, int persId, const QString& name)
{
    const auto it = std::find_if(roles_.begin(), roles_.end(), [role](const Role& r) { return r.id == role; });
    const auto sexRow = firstRow(QStringLiteral("SELECT SEX FROM PERS WHERE PERS_ID = ?"), {{{}, persId}});
    const QString sex = sexRow.empty() ? QString() : sexRow[0].toString();
    EventMemRow m;
    m.EVEN_TYPE_MEM_ID = role;
    m.MEM_NAME = it == roles_.end() ? QString() : (sex == QStringLiteral("M") ? it->men : it->miss);
    m.PERS_ID = persId;
    m.PERS_NAME = name;
    m.STATUS = it == roles_.end() ? 0 : it->status;
    m.EVEN_TYPE_ID = fEvenTypeId;
    dxMem.push_back(m);
    refreshMembers();
    markChanged();
}

void TfmEvenPers::removeParticipant(int row)
{
    if (row < 0 || row >= static_cast<int>(dxMem.size()) || dxMem[row].STATUS != 0)
        return;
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

bool exchangeFixedEvent(TfmPers& person, int type)
{
    TfmEvenPers dialog(&person);
    TSimpleEven& holder = person.holder(type);
    TcxDateEditM* date = type == 67 ? person.edBirthDay : type == 69 ? person.edDeadDay : person.edFuneralDay;
    TcxPlaceEditM* place = type == 67 ? person.edBirthPlace : type == 69 ? person.edDeadPlace : person.edFuneralPlace;
    const bool female = person.cbSex->currentIndex() == 1;
    {
        ui::WaitScope wait;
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
            if (type == 69 && f.fieldId() == 21) {
                TfmEvenPers::setEditorText(editor, person.edDeathCaus->text());
            } else if (type == 58 && f.fieldId() == person.fCemetFieldId) {
                const QSignalBlocker block(editor);
                static_cast<QLineEdit*>(editor)->setText(person.edCemetery->text());
                editor->setProperty("recordId", person.fCemeteryId);
            } else if (type == 58 && f.fieldId() == person.fCemetNoFieldId) {
                TfmEvenPers::setEditorText(editor, person.edCemeteryNo->text());
            }
        }
        dialog.fModified = false;
        dialog.fUserEdited = false;
    }
    if (ui::execModal(dialog) != QDialog::Accepted)
        return false;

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
    for (int id : dialog.dxMemDelete) {
        const auto it = std::find_if(person.dxMem.begin(), person.dxMem.end(),
                                     [id](const EventMemRow& m) { return !m.PERS_EVEN_MEM_ID.isNull() && m.PERS_EVEN_MEM_ID.toInt() == id; });
        if (it != person.dxMem.end())
            person.dxMem.erase(it);
        person.dxMemDelete.push_back(id);
    }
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

} // namespace kl
