/*
 * Edits one event type together with its roles and additional fields in a modal dialog. Load or
 * PrepareNew fills the widgets and two in-memory lists, dxMem and dxFields; the handlers change
 * those lists first and then redraw the grids from them, so grid rows and list indexes match.
 * Deleted rows that already exist in the database are queued by id, and nothing is written until
 * save, which validates and then stores everything in one transaction. The filling_ flag keeps
 * programmatic changes to the widgets from counting as user edits.
 */
#include "editors/eventtypes/TfmEventType.h"

#include "common/strings/CountedText.h"
#include "common/MainState.h"
#include "common/report/ShowTrace.h"
#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
#include "database/datasets/FieldTypeHook.h"
#include "database/relations/RelationSql.h"
#include "editors/eventtypes/CategoryTreeBox.h"
#include "editors/eventtypes/TfmRole.h"
#include "platform/core/Error.h"
#include "platform/settings/Registry.h"
#include "platform/text/Format.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/GridLayout.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/ThemeIcon.h"
#include "platform/ui/WaitCursor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QSplitter>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kl {

using rel::firstRow;
using rel::rows;

namespace {

// These strings are both what the type combo shows and what is stored in FIELD_TYPE, so renaming
// one would orphan existing rows. setFieldType refuses a value that is not listed here.
const QStringList kFieldTypes = {QStringLiteral("TEXT"), QStringLiteral("MEMO"),  QStringLiteral("BOOL"),
                                 QStringLiteral("INTEGER"), QStringLiteral("NUMBER"), QStringLiteral("PLACE"),
                                 QStringLiteral("URL"),  QStringLiteral("EMAIL"), QStringLiteral("DATE"),
                                 QStringLiteral("DICT")};

// The name becomes the object name, and the parent group box owns the button.
QToolButton* toolButton(QWidget* parent, const char* name, const QString& themeIcon, const QString& mark)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(ui::themedIcon({themeIcon}, ui::badgeIcon(mark, QColor(0x3a, 0x6e, 0xa5))));
    return b;
}

// A null that still carries the int type, bound for DICT_ID when a field has no directory.
QVariant nullInt()
{
    return QVariant(QMetaType::fromType<int>());
}

} // namespace

// Builds the widgets, reads the lookup lists, connects the signals and sets the texts last. The
// record itself arrives later through Load or PrepareNew.
TfmEventType::TfmEventType(QWidget* parent)
    : RecordEditor(QStringLiteral("SOFTWARE\\KL\\fmEventTypeV2"), parent)
{
    setObjectName(QStringLiteral("fmEventType"));
    setHelpContexts(1042, 1042);
    auto* root = new QVBoxLayout(this);
    auto* basic = new QGroupBox(this);
    // Localize, Load and PrepareNew find this box by its object name and use the result without a
    // null check, so the name must stay the same in all of them. The same holds in Localize for
    // gbRoles and gbFields.
    basic->setObjectName(QStringLiteral("gbBasic"));
    auto* form = new QFormLayout(basic);
    edName = new QLineEdit(basic);
    edName->setObjectName(QStringLiteral("edName"));
    edName->setMaxLength(50);
    edGedCode = new QLineEdit(basic);
    edGedCode->setObjectName(QStringLiteral("edGedCode"));
    // The code is for display only; the user cannot type here, but save still writes the text
    // back.
    edGedCode->setEnabled(false);
    cbCategory = new CategoryTreeBox(basic);
    cbCategory->setObjectName(QStringLiteral("cbCategory"));
    edCount = new QSpinBox(basic);
    edCount->setObjectName(QStringLiteral("edCount"));
    // The spin box clamps what Load puts in, so a stored 0 would show as 1.
    edCount->setRange(1, 10000);
    edCount->setValue(1);
    cbShow = new QCheckBox(basic);
    cbShow->setObjectName(QStringLiteral("cbShow"));
    edNotes = new QPlainTextEdit(basic);
    edNotes->setObjectName(QStringLiteral("edNotes"));
    edNotes->setMaximumHeight(70);
    // The labels are created empty; Localize reaches them through labelForField and gives them
    // their texts.
    form->addRow(new QLabel(basic), edName);
    gedCodeRow_ = edGedCode;
    form->addRow(new QLabel(basic), edGedCode);
    form->addRow(new QLabel(basic), cbCategory);
    form->addRow(new QLabel(basic), edCount);
    form->addRow(cbShow);
    form->addRow(new QLabel(basic), edNotes);
    root->addWidget(basic);

    lcEventTypeSplitter = new QSplitter(Qt::Horizontal, this);
    lcEventTypeSplitter->setObjectName(QStringLiteral("lcEventTypeSplitter"));
    lcEventTypeSplitter->setChildrenCollapsible(false);
    auto* roles = new QGroupBox(this);
    roles->setObjectName(QStringLiteral("gbRoles"));
    auto* rl = new QVBoxLayout(roles);
    auto* rbar = new QHBoxLayout;
    bnAddRole = toolButton(roles, "bnAddRole", QStringLiteral("list-add"), QStringLiteral("+"));
    bnEditRole = toolButton(roles, "bnEditRole", QStringLiteral("document-edit"), QStringLiteral("E"));
    bnDelRole = toolButton(roles, "bnDelRole", QStringLiteral("list-remove"), QStringLiteral("-"));
    rbar->addWidget(bnAddRole);
    rbar->addWidget(bnEditRole);
    rbar->addWidget(bnDelRole);
    rbar->addStretch(1);
    rl->addLayout(rbar);
    grdMems = new QTableWidget(0, 3, roles);
    grdMems->setObjectName(QStringLiteral("grdMems"));
    grdMems->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdMems->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdMems->horizontalHeader()->setStretchLastSection(true);
    grdMems->verticalHeader()->hide();
    rl->addWidget(grdMems);
    lcEventTypeSplitter->addWidget(roles);

    auto* fields = new QGroupBox(this);
    fields->setObjectName(QStringLiteral("gbFields"));
    auto* fl = new QVBoxLayout(fields);
    auto* fbar = new QHBoxLayout;
    bnAddField = toolButton(fields, "bnAddField", QStringLiteral("list-add"), QStringLiteral("+"));
    bnDelField = toolButton(fields, "bnDelField", QStringLiteral("list-remove"), QStringLiteral("-"));
    bnUp = toolButton(fields, "bnUp", QStringLiteral("go-up"), QStringLiteral("↑"));
    bnDown = toolButton(fields, "bnDown", QStringLiteral("go-down"), QStringLiteral("↓"));
    for (QToolButton* b : {bnAddField, bnDelField, bnUp, bnDown})
        fbar->addWidget(b);
    fbar->addStretch(1);
    fl->addLayout(fbar);
    grdFields = new QTableWidget(0, 4, fields);
    grdFields->setObjectName(QStringLiteral("grdFields"));
    grdFields->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdFields->setSelectionMode(QAbstractItemView::SingleSelection);
    grdFields->horizontalHeader()->setStretchLastSection(true);
    grdFields->verticalHeader()->hide();
    grdFields->setColumnWidth(0, 24);
    fl->addWidget(grdFields);
    lcEventTypeSplitter->addWidget(fields);
    // A wider window widens the fields list; the roles list keeps its width.
    lcEventTypeSplitter->setStretchFactor(0, 0);
    lcEventTypeSplitter->setStretchFactor(1, 1);
    root->addWidget(lcEventTypeSplitter, 1);

    addButtonRow(root);

    // Categories and directories are read once, here, because setCategory needs the filled tree
    // and refreshFields needs dicts_ as soon as a record is loaded.
    cbCategory->loadCategories();
    for (const auto& r : rows(QStringLiteral("SELECT DICT_ID, DICT_NAME FROM DICTS ORDER BY DICT_ID")))
        dicts_.append({r[0].toInt(), r[1].toString()});

    // textEdited reports typing only, but the spin box, check box and notes signals below also
    // fire when code sets a value. That is why they go through changed(), which looks at filling_.
    connect(edName, &QLineEdit::textEdited, this, [this] { changed(); });
    connect(edCount, &QSpinBox::valueChanged, this, [this] { changed(); });
    connect(cbShow, &QCheckBox::toggled, this, [this] { changed(); });
    connect(edNotes, &QPlainTextEdit::textChanged, this, [this] { changed(); });
    connect(cbCategory, &CategoryTreeBox::categoryPicked, this, [this](int id) { setCategory(id); });
    connect(bnAddRole, &QToolButton::clicked, this, [this] { bnAddRoleClick(); });
    connect(bnEditRole, &QToolButton::clicked, this, [this] { bnEditRoleClick(grdMems->currentRow()); });
    connect(grdMems, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { bnEditRoleClick(row); });
    connect(bnDelRole, &QToolButton::clicked, this, [this] { bnDelRoleClick(grdMems->currentRow()); });
    connect(bnAddField, &QToolButton::clicked, this, [this] { bnAddFieldClick(); });
    connect(bnDelField, &QToolButton::clicked, this, [this] { bnDelFieldClick(grdFields->currentRow()); });
    connect(bnUp, &QToolButton::clicked, this, [this] { moveField(grdFields->currentRow(), -1); });
    connect(bnDown, &QToolButton::clicked, this, [this] { moveField(grdFields->currentRow(), 1); });
    connect(grdMems, &QTableWidget::currentCellChanged, this, [this] { updateButtons(); });
    connect(grdFields, &QTableWidget::currentCellChanged, this, [this] { updateButtons(); });
    // itemChanged also fires while refreshFields creates the cells, so filling_ must be tested, or
    // redrawing would write back into dxFields and mark the record as changed. Column 1 is the
    // field name, the one column edited as plain cell text.
    connect(grdFields, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (!filling_ && item->column() == 1)
            setFieldName(item->row(), item->text());
    });
    // While open, the shared field-type handler clears the focused row's directory here.
    setEventTypeFieldDictClearer([this] {
        // currentRow is -1 when no cell is current, so the row is checked against the list before
        // it is used.
        const int row = grdFields->currentRow();
        if (row >= 0 && row < static_cast<int>(dxFields.size()))
            dxFields[row].DICT_ID = 0;
    });
    resize(760, 560);
    // Must come after all widgets exist, since it sets texts on every one of them that has any.
    Localize();
}

// The registered lambda captures this dialog, so it has to be dropped before the dialog goes away;
// otherwise the shared handler would call into a destroyed object.
TfmEventType::~TfmEventType()
{
    setEventTypeFieldDictClearer(nullptr);
}

// Sets the texts in the current language and can be run again at any time after construction, as
// firstShow does.
void TfmEventType::Localize()
{
    auto s = [](LocRes k) { return GetUIString(k); };
    auto* form = static_cast<QFormLayout*>(findChild<QGroupBox*>(QStringLiteral("gbBasic"))->layout());
    const std::pair<QWidget*, LocRes> labels[] = {{edName, LocRes::sEvenTypeName}, {edGedCode, LocRes::sGedcomCode},
                                                  {cbCategory, LocRes::sCategory}, {edCount, LocRes::sEmergenceFrequency},
                                                  {edNotes, LocRes::sDescription}};
    for (const auto& [w, key] : labels)
        if (auto* l = qobject_cast<QLabel*>(form->labelForField(w)))
            l->setText(s(key));
    cbShow->setText(s(LocRes::sShowInMenuEvents));
    findChild<QGroupBox*>(QStringLiteral("gbBasic"))->setTitle(s(LocRes::sBasicData));
    findChild<QGroupBox*>(QStringLiteral("gbRoles"))->setTitle(s(LocRes::sRolesParticipants));
    findChild<QGroupBox*>(QStringLiteral("gbFields"))->setTitle(s(LocRes::sAdditionalFields));
    bnAddRole->setToolTip(s(LocRes::sCreateRole));
    bnEditRole->setToolTip(s(LocRes::sEditRole));
    bnDelRole->setToolTip(s(LocRes::sDelRole));
    bnAddField->setToolTip(s(LocRes::sAddNewCustomField));
    bnDelField->setToolTip(s(LocRes::sDelCustomFieldHint));
    bnUp->setToolTip(s(LocRes::sUp));
    bnDown->setToolTip(s(LocRes::sDown));
    // The header labels follow the column order that refreshMems and refreshFields fill. The first
    // fields column has no title because it holds just the system mark.
    grdMems->setHorizontalHeaderLabels({s(LocRes::sNameForMen), s(LocRes::sNameForMiss), s(LocRes::sMaxNumberMember)});
    grdFields->setHorizontalHeaderLabels({QString(), s(LocRes::sFieldName), s(LocRes::sFieldType), s(LocRes::sDirectory)});
    bnCancel->setText(s(LocRes::sCancel));
}

// Common target of the input signals: passes an edit on to markChanged unless the dialog is
// filling its own widgets.
void TfmEventType::changed()
{
    if (!filling_)
        markChanged();
}

// Serves both a pick in the tree and the filling of the dialog. fCategoryId and the box are set
// together; an id that is not in the tree leaves the box blank and fCategoryId at -1, which
// validate rejects. The required mark is removed once a category is found.
void TfmEventType::setCategory(int categoryId)
{
    const bool found = cbCategory->selectCategory(categoryId);
    fCategoryId = found ? categoryId : -1;
    if (found)
        markRequired(cbCategory, false, QString());
    changed();
}

// Prepares an empty record in the given category. The GEDCOM code row is hidden together with its
// label, because a type created here has no code.
void TfmEventType::PrepareNew(int categoryId)
{
    filling_ = true;
    SetMode(ModeNew, GetUIString(LocRes::sNewEventTypeCaption));
    fEvenTypeId = -1;
    gedCodeRow_->setVisible(false);
    if (auto* l = static_cast<QFormLayout*>(findChild<QGroupBox*>(QStringLiteral("gbBasic"))->layout())->labelForField(edGedCode))
        l->setVisible(false);
    dxMem.clear();
    // A new type starts with one main role: null id, both names "participant", count 1, not a
    // system role, main, STATUS 1. The null id makes save insert it, and bnDelRoleClick refuses to
    // remove a main role, so a new type keeps at least this one.
    dxMem.push_back({QVariant(), GetUIString(LocRes::sParticipant), GetUIString(LocRes::sParticipant), 1, false, true, 1});
    dxFields.clear();
    setCategory(categoryId);
    refreshMems();
    refreshFields();
    filling_ = false;
    // A new record counts as modified before the user has touched it, while fUserEdited still says
    // that no edit was made by hand.
    fModified = true;
    fUserEdited = false;
}

// Reads the type, its roles and its fields from the database. filling_ is set first so that the
// setters below do not mark the freshly loaded record as changed.
void TfmEventType::Load(int evenTypeId)
{
    filling_ = true;
    fEvenTypeId = evenTypeId;
    SetMode(ModeEdit, QStringLiteral("%1, [%2]").arg(GetUIString(LocRes::sEditingEventType)).arg(evenTypeId));
    const auto t = firstRow(QStringLiteral("SELECT EVEN_CAT_ID, EVEN_TYPE_NAME, GED_CODE, NOTES, IS_SHOW, ET_COUNT, SYSTEM FROM EVEN_TYPE "
                                           "WHERE EVEN_TYPE_ID = ?"),
                            {{{}, evenTypeId}});
    if (!t.empty()) {
        // A category that no longer exists gives the first of the list.
        if (cbCategory->containsCategory(t[0].toInt()))
            setCategory(t[0].toInt());
        else if (cbCategory->firstCategoryId() >= 0)
            setCategory(cbCategory->firstCategoryId());
        edName->setText(t[1].toString());
        edGedCode->setText(t[2].toString());
        edNotes->setPlainText(t[3].toString());
        cbShow->setChecked(t[4].toInt() != 0);
        // A NULL count is read as 1, the lowest value the box accepts.
        edCount->setValue(t[5].isNull() ? 1 : t[5].toInt());
        // For a system type the name and the count are locked and the GEDCOM code is shown.
        // Category, notes and the menu check box stay editable.
        const bool system = t[6].toInt() != 0;
        edName->setEnabled(!system);
        edCount->setEnabled(!system);
        gedCodeRow_->setVisible(system);
        if (auto* l = static_cast<QFormLayout*>(findChild<QGroupBox*>(QStringLiteral("gbBasic"))->layout())->labelForField(edGedCode))
            l->setVisible(system);
    }
    dxMem.clear();
    // The main role comes first, then roles by rising MEM_COUNT, with the id settling ties so that
    // the order is stable from one opening to the next.
    for (const auto& r : rows(QStringLiteral("SELECT EVEN_TYPE_MEM_ID, MEM_NAME_MEN, MEM_NAME_MISS, MEM_COUNT, IS_SYSTEM, IS_MAIN, STATUS FROM "
                                             "EVEN_TYPE_MEM WHERE EVEN_TYPE_ID = ? ORDER BY IS_MAIN DESC, MEM_COUNT, EVEN_TYPE_MEM_ID"),
                              {{{}, evenTypeId}}))
        dxMem.push_back({r[0], r[1].toString(), r[2].toString(), r[3].isNull() ? 1 : r[3].toInt(), r[4].toInt() != 0, r[5].toInt() != 0,
                         r[6].toInt()});
    dxFields.clear();
    for (const auto& r : rows(QStringLiteral("SELECT EVEN_TYPE_FIELD_ID, FIELD_TYPE, FIELD_NAME, GED_CODE, DICT_ID FROM EVEN_TYPE_FIELD "
                                             "WHERE EVEN_TYPE_ID = ? ORDER BY SORT_NO, EVEN_TYPE_FIELD_ID"),
                              {{{}, evenTypeId}}))
        dxFields.push_back({r[0], r[1].toString().toUpper(), r[2].toString(), r[3].toString(), r[4].toInt()});
    refreshMems();
    // refreshFields clears filling_ when it finishes, so it has to stay the last filling step; a
    // setter placed after it would be taken for a user edit.
    refreshFields();
    filling_ = false;
    fModified = false;
    fUserEdited = false;
}

// ---- roles ----

void TfmEventType::refreshMems()
{
    // The current row is remembered before the row count changes, because shrinking the table can
    // move it. The clamp below then keeps it in range: after deleting row 4 of five, clamp(4, 0,
    // 3) selects row 3, and -1 for no selection becomes 0. An empty list is skipped, since the
    // upper bound would fall below the lower one.
    const int current = grdMems->currentRow();
    grdMems->setRowCount(static_cast<int>(dxMem.size()));
    for (int r = 0; r < static_cast<int>(dxMem.size()); ++r) {
        grdMems->setItem(r, 0, new QTableWidgetItem(dxMem[r].MEM_NAME_MEN));
        grdMems->setItem(r, 1, new QTableWidgetItem(dxMem[r].MEM_NAME_MISS));
        grdMems->setItem(r, 2, new QTableWidgetItem(QString::number(dxMem[r].MEM_COUNT)));
    }
    grdMems->resizeColumnsToContents();
    if (!dxMem.empty())
        grdMems->setCurrentCell(std::clamp(current, 0, static_cast<int>(dxMem.size()) - 1), 0);
    updateButtons();
}

// Appends a role that is neither system nor main, with STATUS 0. Its id stays null until save
// inserts it.
void TfmEventType::addRole(const QString& men, const QString& miss, int count)
{
    dxMem.push_back({QVariant(), men, miss, count, false, false, 0});
    refreshMems();
    // refreshMems restores the former selection, so the new last row is selected explicitly.
    grdMems->setCurrentCell(static_cast<int>(dxMem.size()) - 1, 0);
    markChanged();
}

void TfmEventType::bnAddRoleClick()
{
    TfmRole role(this);
    role.setWindowTitle(GetUIString(LocRes::sNewRole));
    if (ui::execModal(role) != QDialog::Accepted)
        return;
    addRole(role.edRoleNameMen->text(), role.edRoleNameMiss->text(), role.edRoleCount->value());
}

// Reached from the edit button and from a double click on a row. updateButtons disables the button
// for a system role, but the double click still opens it, so the system case has to be handled
// here too.
void TfmEventType::bnEditRoleClick(int row)
{
    if (row < 0 || row >= static_cast<int>(dxMem.size()))
        return;
    MemRow& m = dxMem[row];
    TfmRole role(this);
    role.setWindowTitle(GetUIString(LocRes::sEditRole));
    role.edRoleNameMen->setText(m.MEM_NAME_MEN);
    role.edRoleNameMiss->setText(m.MEM_NAME_MISS);
    role.edRoleCount->setValue(m.MEM_COUNT);
    // A system role can be looked at but not changed: its inputs and OK are disabled, and the test
    // after the dialog ignores the result as well.
    for (QWidget* w : std::initializer_list<QWidget*>{role.edRoleNameMen, role.edRoleNameMiss, role.edRoleCount, role.bnOk})
        w->setEnabled(!m.IS_SYSTEM);
    if (ui::execModal(role) != QDialog::Accepted || m.IS_SYSTEM)
        return;
    m.MEM_NAME_MEN = role.edRoleNameMen->text();
    m.MEM_NAME_MISS = role.edRoleNameMiss->text();
    m.MEM_COUNT = role.edRoleCount->value();
    refreshMems();
    markChanged();
}

// A system role is ignored silently, a main role gives a warning, and other roles are removed
// after a confirmation.
void TfmEventType::bnDelRoleClick(int row)
{
    if (row < 0 || row >= static_cast<int>(dxMem.size()) || dxMem[row].IS_SYSTEM)
        return;
    const MemRow& m = dxMem[row];
    if (m.IS_MAIN) {
        ui::messageBox(GetUIString(LocRes::sWarnMainRole), GetUIString(LocRes::sWarning), static_cast<int>(ui::Button::Ok),
                       ui::Icon::Warning, ui::Button::Ok, this);
        return;
    }
    if (ui::messageBox(text::Format(GetUIString(LocRes::sWarnDelRole), {m.MEM_NAME_MEN, m.MEM_NAME_MISS}), GetUIString(LocRes::sConfirmation),
                       ui::Button::Yes | ui::Button::No, ui::Icon::Question, ui::Button::No, this)
        != ui::Button::Yes)
        return;
    // Only a role that exists in the database needs a DELETE later; one added in this session
    // simply disappears. The id must be queued before the erase below, which invalidates the
    // reference m.
    if (!m.EVEN_TYPE_MEM_ID.isNull())
        dxMemDelete.push_back(m.EVEN_TYPE_MEM_ID.toInt());
    dxMem.erase(dxMem.begin() + row);
    refreshMems();
    markChanged();
}

// ---- fields ----

void TfmEventType::refreshFields()
{
    filling_ = true;
    const int current = grdFields->currentRow();
    grdFields->setRowCount(static_cast<int>(dxFields.size()));
    const QIcon systemIcon = ui::themedIcon({QStringLiteral("emblem-readonly")}, ui::badgeIcon(QStringLiteral("S"), Qt::darkRed));
    for (int r = 0; r < static_cast<int>(dxFields.size()); ++r) {
        const FieldRow& f = dxFields[r];
        auto* mark = new QTableWidgetItem;
        mark->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        // A system field gets a mark, and its name, type and directory are all read-only.
        if (f.isSystem()) {
            mark->setIcon(systemIcon);
            mark->setToolTip(QStringLiteral("Системное поле. Редактирование запрещено"));
        }
        grdFields->setItem(r, 0, mark);
        auto* name = new QTableWidgetItem(f.FIELD_NAME);
        name->setFlags(f.isSystem() ? (Qt::ItemIsEnabled | Qt::ItemIsSelectable) : (Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable));
        grdFields->setItem(r, 1, name);
        auto* type = new QComboBox(grdFields);
        type->addItems(kFieldTypes);
        type->setCurrentText(f.FIELD_TYPE);
        type->setEnabled(!f.isSystem());
        // textActivated fires on a user's choice only, so setCurrentText above does not trigger
        // it. The row is found by looking for this combo in the grid at the moment of the pick,
        // which does not depend on an index captured earlier.
        connect(type, &QComboBox::textActivated, this, [this, type](const QString& t) {
            for (int i = 0; i < grdFields->rowCount(); ++i)
                if (grdFields->cellWidget(i, 2) == type)
                    setFieldType(i, t);
        });
        grdFields->setCellWidget(r, 2, type);
        if (f.FIELD_TYPE == QStringLiteral("DICT")) {
            auto* dict = new QComboBox(grdFields);
            for (const auto& [id, dname] : dicts_)
                dict->addItem(dname, id);
            // findData gives -1 when DICT_ID is 0 or names a directory that is not in the list,
            // and the combo then shows nothing selected.
            dict->setCurrentIndex(dict->findData(f.DICT_ID));
            dict->setEnabled(!f.isSystem());
            connect(dict, &QComboBox::activated, this, [this, dict](int i) {
                for (int row = 0; row < grdFields->rowCount(); ++row)
                    if (grdFields->cellWidget(row, 3) == dict)
                        setFieldDict(row, dict->itemData(i).toInt());
            });
            grdFields->setCellWidget(r, 3, dict);
        } else {
            // Setting an item does not remove a widget that lies over the cell, so a row that used
            // to be DICT would keep its old directory combo without this.
            grdFields->removeCellWidget(r, 3);
            auto* none = new QTableWidgetItem;
            none->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            grdFields->setItem(r, 3, none);
        }
    }
    grdFields->resizeColumnToContents(1);
    grdFields->resizeColumnToContents(2);
    if (!dxFields.empty())
        grdFields->setCurrentCell(std::clamp(current, 0, static_cast<int>(dxFields.size()) - 1), 1);
    filling_ = false;
    updateButtons();
}

void TfmEventType::setFieldName(int row, const QString& name)
{
    if (row < 0 || row >= static_cast<int>(dxFields.size()) || dxFields[row].isSystem())
        return;
    // The list keeps at most 100 characters: of a name with 120, the first 100 are stored.
    dxFields[row].FIELD_NAME = name.left(100);
    markChanged();
}

// Changes the type of a field that is not a system one. The whole grid is redrawn because the
// directory column switches between a combo and a blank cell with the type.
void TfmEventType::setFieldType(int row, const QString& type)
{
    if (row < 0 || row >= static_cast<int>(dxFields.size()) || dxFields[row].isSystem() || !kFieldTypes.contains(type))
        return;
    dxFields[row].FIELD_TYPE = type;
    // A field that is no longer a dictionary loses its list at once.
    if (type != QStringLiteral("DICT"))
        dxFields[row].DICT_ID = 0;
    refreshFields();
    markChanged();
}

// A directory is accepted only for a DICT field, so the other types stay at 0.
void TfmEventType::setFieldDict(int row, int dictId)
{
    if (row < 0 || row >= static_cast<int>(dxFields.size()) || dxFields[row].FIELD_TYPE != QStringLiteral("DICT"))
        return;
    dxFields[row].DICT_ID = dictId;
    markChanged();
}

void TfmEventType::bnAddFieldClick()
{
    FieldRow f;
    f.FIELD_NAME = GetUIString(LocRes::sNewField);
    dxFields.push_back(f);
    refreshFields();
    // Makes the new row current in the name column, ready for its placeholder name to be replaced.
    grdFields->setCurrentCell(static_cast<int>(dxFields.size()) - 1, 1);
    markChanged();
}

// Removes a field after a confirmation. A field never saved goes at once; a saved one must also
// pass the system check and, when events already hold values for it, a second confirmation.
void TfmEventType::bnDelFieldClick(int row)
{
    if (row < 0 || row >= static_cast<int>(dxFields.size()))
        return;
    const FieldRow& f = dxFields[row];
    if (ui::messageBox(text::Format(GetUIString(LocRes::sWarnEvenType4), {f.FIELD_NAME}), GetUIString(LocRes::sConfirmation),
                       ui::Button::Yes | ui::Button::No, ui::Icon::Question, ui::Button::No, this)
        != ui::Button::Yes)
        return;
    if (!f.EVEN_TYPE_FIELD_ID.isNull()) {
        if (f.isSystem()) {
            ui::messageBox(GetUIString(LocRes::sWarnSystemField), GetUIString(LocRes::sWarning), static_cast<int>(ui::Button::Ok),
                           ui::Icon::Warning, ui::Button::Ok, this);
            return;
        }
        // Counts just the rows that hold a number, text or memo, so that blank rows do not cause a
        // warning. The later DELETE in save removes the blank ones too.
        const auto n = firstRow(QStringLiteral("SELECT COUNT(*) FROM PERS_EVEN_VALUE WHERE EVEN_TYPE_FIELD_ID = ? AND (VALUE_NUMBER IS NOT NULL "
                                               "OR VALUE_TEXT IS NOT NULL OR VALUE_MEMO IS NOT NULL)"),
                                {{{}, f.EVEN_TYPE_FIELD_ID}});
        const int count = n.empty() ? 0 : n[0].toInt();
        if (count > 0
            && ui::messageBox(text::Format(countedText(LocRes::sWarnEvenType5, count), {count}), GetUIString(LocRes::sConfirmation),
                              ui::Button::Yes | ui::Button::No, ui::Icon::Question, ui::Button::No, this)
                   != ui::Button::Yes)
            return;
        // The DELETE waits for save, so cancelling the dialog leaves the field and its values in
        // place. As with roles, the id is taken before the erase ends the life of the reference f.
        dxFieldDelete.push_back(f.EVEN_TYPE_FIELD_ID.toInt());
    }
    dxFields.erase(dxFields.begin() + row);
    refreshFields();
    markChanged();
}

// Swaps a field with its neighbour; delta is -1 for up and 1 for down. The new order reaches the
// database when save renumbers SORT_NO.
void TfmEventType::moveField(int row, int delta)
{
    // Both ends are tested: with three rows, moving row 2 down gives 3 and is refused. With no
    // current row, -1 + 1 gives a valid 0, so row needs its own test.
    const int to = row + delta;
    if (row < 0 || to < 0 || row >= static_cast<int>(dxFields.size()) || to >= static_cast<int>(dxFields.size()))
        return;
    std::swap(dxFields[row], dxFields[to]);
    refreshFields();
    // The selection follows the moved field, so repeated clicks keep moving the same one.
    grdFields->setCurrentCell(to, 1);
    markChanged();
}

// Runs after each redraw and whenever the current cell changes in either grid. System roles can be
// neither edited nor deleted through the buttons.
void TfmEventType::updateButtons()
{
    const int m = grdMems->currentRow();
    const bool roleEditable = m >= 0 && m < static_cast<int>(dxMem.size()) && !dxMem[m].IS_SYSTEM;
    bnEditRole->setEnabled(roleEditable);
    bnDelRole->setEnabled(roleEditable);
    const int f = grdFields->currentRow();
    if (f >= 0 && f < static_cast<int>(dxFields.size())) {
        const FieldRow& row = dxFields[f];
        // A new field has a null id, which reads as 0 here and so does not match the fixed id.
        const bool fixed = row.EVEN_TYPE_FIELD_ID.toInt() == 21 || row.GED_CODE == QStringLiteral("CEMET") || row.GED_CODE == QStringLiteral("CEMETNO");
        bnDelField->setEnabled(!fixed);
    }
}

// ---- saving ----

bool TfmEventType::validate()
{
    bool ok = true;
    if (fCategoryId < 0) {
        markRequired(cbCategory, true, GetUIString(LocRes::sRequestField));
        ok = false;
    }
    if (edName->text().trimmed().isEmpty()) {
        markRequired(edName, true, GetUIString(LocRes::sRequestField));
        ok = false;
    } else {
        markRequired(edName, false, QString());
    }
    if (!ok)
        return false;
    // Returns false so that a failed check can warn and leave validate in one statement.
    auto warn = [this](LocRes key) {
        ui::messageBox(GetUIString(key), GetUIString(LocRes::sWarning), static_cast<int>(ui::Button::Ok), ui::Icon::Warning, ui::Button::Ok, this);
        return false;
    };
    if (dxMem.empty()) {
        grdMems->setFocus();
        return warn(LocRes::sWarnNoRoles);
    }
    for (int r = 0; r < static_cast<int>(dxFields.size()); ++r) {
        const FieldRow& f = dxFields[r];
        if (f.FIELD_NAME.trimmed().isEmpty()) {
            grdFields->setCurrentCell(r, 1);
            return warn(LocRes::sWarnFieldName);
        }
        // Directory ids below 1 count as not chosen. This catches a field just switched to DICT,
        // whose DICT_ID is still 0.
        if (f.FIELD_TYPE == QStringLiteral("DICT") && f.DICT_ID < 1) {
            grdFields->setCurrentCell(r, 3);
            return warn(LocRes::sWarnNoDirectory);
        }
    }
    return true;
}

// Writes the type first, because roles and fields refer to its id, then the tab entry, the history
// row, the roles and the fields. Returns false when validation or a statement fails, and the
// edited lists stay as they were for another attempt.
bool TfmEventType::save()
{
    if (!validate())
        return false;
    const bool isNew = fMode == ModeNew;
    // A new type receives its id inside the transaction, so the former value is kept for the
    // failure path.
    const int idBefore = fEvenTypeId;
    ui::WaitScope wait;
    try {
        db::Transaction t(dmMain->ADOConnection);
        // The order of these values matches the placeholders of both the INSERT and the UPDATE;
        // the UPDATE adds the id at the end for its WHERE. A column added to one statement has to
        // be added to the other and here.
        const db::Params values{{{}, edGedCode->text()},        {{}, fCategoryId},
                                {{}, edName->text().trimmed()}, {{}, edNotes->toPlainText()},
                                {{}, cbShow->isChecked() ? 1 : 0}, {{}, edCount->value()}};
        if (isNew) {
            rel::exec(QStringLiteral("INSERT INTO EVEN_TYPE (GED_CODE, EVEN_CAT_ID, EVEN_TYPE_NAME, NOTES, IS_SHOW, ET_COUNT, SYSTEM) "
                                     "VALUES (?, ?, ?, ?, ?, ?, 0)"),
                      values);
            // Asked right after the INSERT and inside the transaction, to get the id that the tab,
            // history, role and field rows below are written with.
            fEvenTypeId = dmMain->GetMaxID(QStringLiteral("EVEN_TYPE"), QStringLiteral("EVEN_TYPE_ID"));
        } else {
            db::Params p = values;
            p.push_back({{}, fEvenTypeId});
            rel::exec(QStringLiteral("UPDATE EVEN_TYPE SET GED_CODE = ?, EVEN_CAT_ID = ?, EVEN_TYPE_NAME = ?, NOTES = ?, IS_SHOW = ?, "
                                     "ET_COUNT = ? WHERE EVEN_TYPE_ID = ?"),
                      p);
        }
        // Membership is looked up first, so a type that is already in tab 1 keeps its place. A new
        // entry goes to the end: with a highest SORT_NO of 7 it gets 8, and in an empty tab
        // COALESCE turns the NULL into 0 and it gets 1.
        const bool inTab = !firstRow(QStringLiteral("SELECT 1 FROM TAB_EVEN_TYPE WHERE TAB_ID = 1 AND EVEN_TYPE_ID = ?"), {{{}, fEvenTypeId}}).empty();
        if (cbShow->isChecked() && !inTab)
            rel::exec(QStringLiteral("INSERT INTO TAB_EVEN_TYPE (TAB_ID, EVEN_TYPE_ID, SORT_NO) SELECT 1, ?, COALESCE(MAX(SORT_NO), 0) + 1 FROM "
                                     "TAB_EVEN_TYPE WHERE TAB_ID = 1"),
                      {{{}, fEvenTypeId}});
        else if (!isNew && !cbShow->isChecked() && inTab)
            rel::exec(QStringLiteral("DELETE FROM TAB_EVEN_TYPE WHERE TAB_ID = 1 AND EVEN_TYPE_ID = ?"), {{{}, fEvenTypeId}});
        // The history records action 0 for a created type and 1 for a changed one.
        rel::exec(QStringLiteral("INSERT INTO EVEN_TYPE_HIST (EVEN_TYPE_ID, ACTION_ID, ACTION_DATE) VALUES (?, ?, now())"),
                  {{{}, fEvenTypeId}, {{}, isNew ? 0 : 1}});
        // Roles without an id are inserted with their flags. For existing ones just the names and
        // the count are updated, so IS_SYSTEM, IS_MAIN and STATUS stay as stored.
        for (const MemRow& m : dxMem) {
            if (isNew || m.EVEN_TYPE_MEM_ID.isNull())
                rel::exec(QStringLiteral("INSERT INTO EVEN_TYPE_MEM (EVEN_TYPE_ID, MEM_NAME_MEN, MEM_NAME_MISS, MEM_COUNT, IS_SYSTEM, IS_MAIN, "
                                         "STATUS) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                          {{{}, fEvenTypeId}, {{}, m.MEM_NAME_MEN}, {{}, m.MEM_NAME_MISS}, {{}, m.MEM_COUNT}, {{}, m.IS_SYSTEM ? 1 : 0},
                           {{}, m.IS_MAIN ? 1 : 0}, {{}, m.STATUS}});
            else
                rel::exec(QStringLiteral("UPDATE EVEN_TYPE_MEM SET MEM_NAME_MEN = ?, MEM_NAME_MISS = ?, MEM_COUNT = ? WHERE EVEN_TYPE_MEM_ID = ?"),
                          {{{}, m.MEM_NAME_MEN}, {{}, m.MEM_NAME_MISS}, {{}, m.MEM_COUNT}, {{}, m.EVEN_TYPE_MEM_ID}});
        }
        if (!isNew)
            for (int id : dxMemDelete) {
                rel::exec(QStringLiteral("DELETE FROM EVEN_TYPE_MEM WHERE EVEN_TYPE_MEM_ID = ?"), {{{}, id}});
                // The role's entries in people's events go with it, so none is left pointing to a
                // deleted role.
                rel::exec(QStringLiteral("DELETE FROM PERS_EVEN_MEM WHERE EVEN_TYPE_MEM_ID = ?"), {{{}, id}});
            }
        // The display order is stored as 1, 2, 3 ... whatever was moved or deleted.
        for (int i = 0; i < static_cast<int>(dxFields.size()); ++i) {
            const FieldRow& f = dxFields[i];
            // A directory is stored for DICT fields only; other types write NULL even if an id
            // were left in the row.
            const QVariant dict = f.FIELD_TYPE == QStringLiteral("DICT") && f.DICT_ID > 0 ? QVariant(f.DICT_ID) : nullInt();
            if (isNew || f.EVEN_TYPE_FIELD_ID.isNull())
                rel::exec(QStringLiteral("INSERT INTO EVEN_TYPE_FIELD (EVEN_TYPE_ID, FIELD_TYPE, FIELD_NAME, GED_CODE, SORT_NO, DICT_ID) "
                                         "VALUES (?, ?, ?, '', ?, ?)"),
                          {{{}, fEvenTypeId}, {{}, f.FIELD_TYPE}, {{}, f.FIELD_NAME}, {{}, i + 1}, {{}, dict}});
            else
                rel::exec(QStringLiteral("UPDATE EVEN_TYPE_FIELD SET FIELD_TYPE = ?, FIELD_NAME = ?, SORT_NO = ?, DICT_ID = ? WHERE "
                                         "EVEN_TYPE_FIELD_ID = ?"),
                          {{{}, f.FIELD_TYPE}, {{}, f.FIELD_NAME}, {{}, i + 1}, {{}, dict}, {{}, f.EVEN_TYPE_FIELD_ID}});
        }
        if (!isNew)
            for (int id : dxFieldDelete) {
                rel::exec(QStringLiteral("DELETE FROM EVEN_TYPE_FIELD WHERE EVEN_TYPE_FIELD_ID = ?"), {{{}, id}});
                // Values entered for the field are deleted along with it; bnDelFieldClick has
                // already asked about them.
                rel::exec(QStringLiteral("DELETE FROM PERS_EVEN_VALUE WHERE EVEN_TYPE_FIELD_ID = ?"), {{{}, id}});
            }
        // Being the last statement of the block, the commit is skipped when anything above throws.
        t.commit();
    } catch (const std::exception& e) {
        // The id assigned above belongs to a row that was not committed, so the dialog goes back
        // to the former one. A ReportedError gets no ShowTrace here; other exceptions do.
        fEvenTypeId = idBefore;
        if (!dynamic_cast<const ReportedError*>(&e))
            ShowTrace(e);
        return false;
    }
    fModified = false;
    return true;
}

namespace {
// Names for the grid columns, in column order, shared by firstShow and storeSettings. A changed or
// reordered column must be changed here as well, or saved layouts would be applied to the wrong
// one.
const QStringList kMemFields = {QStringLiteral("MEM_NAME_MEN"), QStringLiteral("MEM_NAME_MISS"), QStringLiteral("MEM_COUNT")};
const QStringList kFieldFields = {QStringLiteral("IS_SYSTEM"), QStringLiteral("FIELD_NAME"), QStringLiteral("FIELD_TYPE"),
                                  QStringLiteral("DICT_ID")};
} // namespace

// Restores the window's saved arrangement after the base class has done its part.
void TfmEventType::firstShow()
{
    RecordEditor::firstShow();
    // The arrangement of the two lists; without one (or with a damaged one)
    // the roles list starts 360 wide.
    bool arranged = false;
    {
        Registry layout;
        if (layout.openKey(registryKey() + QStringLiteral("\\lcEventTypeV2"), false))
            arranged = lcEventTypeSplitter->restoreState(layout.readBinary(QStringLiteral("Splitter")));
    }
    // Without a usable saved state the roles list gets 360 and the fields list the rest, but at
    // least 360: a splitter 1000 wide gives 360 and 640, one 600 wide asks for 360 and 360.
    if (arranged)
        Localize();
    else
        lcEventTypeSplitter->setSizes({360, std::max(360, lcEventTypeSplitter->width() - 360)});
    ui::restoreGridLayout(grdMems->horizontalHeader(), kMemFields, registryKey() + QStringLiteral("\\grdMems"));
    ui::restoreGridLayout(grdFields->horizontalHeader(), kFieldFields, registryKey() + QStringLiteral("\\grdFieldsV2"));
    // Puts a new record back into the state PrepareNew gave it, whatever the steps above did to
    // the two flags.
    if (fMode == ModeNew) {
        fModified = true;
        fUserEdited = false;
    }
}

// Counterpart of firstShow: the same keys and value name must be used in both, or the saved
// arrangement is not found again.
void TfmEventType::storeSettings()
{
    RecordEditor::storeSettings();
    {
        Registry layout;
        layout.openKey(registryKey() + QStringLiteral("\\lcEventTypeV2"), true);
        layout.writeBinary(QStringLiteral("Splitter"), lcEventTypeSplitter->saveState());
    }
    ui::saveGridLayout(grdMems->horizontalHeader(), kMemFields, registryKey() + QStringLiteral("\\grdMems"));
    ui::saveGridLayout(grdFields->horizontalHeader(), kFieldFields, registryKey() + QStringLiteral("\\grdFieldsV2"));
}

// Runs the dialog for an existing type (edit) or a new one. categoryId is used for a new type
// only; evenTypeId is read when editing.
bool ShowEventType(bool edit, int categoryId, int& evenTypeId)
{
    TfmEventType dialog;
    const bool ok = showRecordEditor(dialog, [&] {
        if (edit)
            dialog.Load(evenTypeId);
        else
            dialog.PrepareNew(categoryId);
    });
    // The caller's id is changed on success only, and then holds the new type's id after a
    // creation.
    if (ok)
        evenTypeId = dialog.fEvenTypeId;
    return ok;
}

} // namespace kl
