// The settings dialog's lists: how they are shown and the commands that edit them.
#include "mainwindow/setup/SetupListCommands.h"

#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/setup/TfmFactList.h"
#include "mainwindow/setup/TfmTemplName.h"
#include "platform/db/Statement.h"
#include "common/utils/ShellIconUtils.h"
#include "platform/shell/FileIcons.h"
#include "platform/text/Format.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/TaskDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTreeWidget>

#include <algorithm>

namespace kl {

namespace {

// Values stored in COLUMN_TYPE. kKindCaptions runs parallel to this array, and refreshFactTree
// loops over both with a fixed bound of 9, so a new kind needs an entry in both at the same
// position and a higher bound.
const char* const kKinds[] = {"TEXT", "INTEGER", "NUMBER", "PLACE", "URL", "DATE", "BOOL", "MEMO", "LIST"};
const LocRes kKindCaptions[] = {sTypeText, sTypeInt, sTypeFloat, sPlace, sTypeLink, sDate, sTypeBool, sTypeNote, sTypeList};
// GEDCOM codes offered for a fact type, with their descriptions.
const char* const kCodes[][2] = {
    {"HAIR", "Цвет волос"},       {"EYES", "Цвет глаз"},          {"HEIGHT", "Рост"},
    {"WEIGHT", "Вес"},            {"BLOODGRP", "Группа крови"},   {"EDUC", "Образование"},
    {"NATI", "Национальность"},   {"OCCU", "Профессия"},          {"RELI", "Вероисповедание"},
    {"TITL", "Титул"},            {"RESI", "Место жительства"},   {"PHON_M", "Мобильный телефон"},
    {"PHON_H", "Домашний телефон"}, {"PHON_W", "Рабочий телефон"}, {"EMAIL", "Электронная почта"},
    {"WWW", "Веб-сайт"}};
// COLUMN_SET stores the position plus one: the first name is 1 and the last is 8. Reordering the
// names would change the meaning of stored values, and refreshEvenTabs has the count 8 written
// into its loop.
const char* const kColumnSets[] = {"стандартный",  "образование", "место работы", "местожительство",
                                   "военный путь", "награждение", "болезни",      "членство"};
// Parallel to kFreqValues. FREQ_ID holds the value, not the position, and the two part at the end:
// the last caption is at position 6 but stands for 7.
const LocRes kFreqCaptions[] = {sNotifEven, sNotif1Day, sNotif2Day, sNotif3Day, sNotif4Day, sNotif5Day, sNotifWeek};
const int kFreqValues[] = {0, 1, 2, 3, 4, 5, 7};

// Kinds whose size can be edited. For the others refreshFactTree shows the stored size as plain
// text.
bool sizedKind(const QString& kind)
{
    return kind == QLatin1String("TEXT") || kind == QLatin1String("URL") || kind == QLatin1String("MEMO")
           || kind == QLatin1String("LIST");
}

// A null list gives no icons; iconCombo then falls back to showing the stored index as a number.
QList<QIcon> icons(const ui::ImageList* list)
{
    QList<QIcon> out;
    if (list)
        for (int i = 0; i < list->count(); ++i)
            out << list->icon(i);
    return out;
}

// True only for an explicit Yes, so another way of leaving the question counts as a refusal.
bool yes(QWidget* parent, const QString& text)
{
    return ui::messageBox(text, GetUIString(sConfirmation), ui::Button::Yes | ui::Button::No, ui::Icon::Question,
                          ui::Button::None, parent)
           == ui::Button::Yes;
}

// Exchanges two rows but leaves the sort numbers at their positions. With A(3) and B(5), the first
// swap gives A(5), B(3), and the second puts B(3) first and A(5) after it. The vector therefore
// stays in SORT_NO order. Both indexes must be in range; the callers check that.
template <typename Row>
void swapSortNo(std::vector<Row>& rows, int a, int b)
{
    std::swap(rows[static_cast<size_t>(a)].SORT_NO, rows[static_cast<size_t>(b)].SORT_NO);
    std::swap(rows[static_cast<size_t>(a)], rows[static_cast<size_t>(b)]);
}

} // namespace

// Each entry carries its icon index as data, which the callers read back with currentData. They
// connect their handlers after this returns, so choosing the initial entry here marks nothing as
// changed. The combo has no parent until setCellWidget takes it over.
QComboBox* SetupListCommands::iconCombo(const QList<QIcon>& list, int value)
{
    auto* combo = new QComboBox;
    for (int i = 0; i < list.size(); ++i)
        combo->addItem(list[i], QString(), i);
    combo->setCurrentIndex(combo->findData(value));
    // A value with no matching icon gets an entry of its own, so it stays visible and selectable:
    // with 25 icons, the value 40 adds an entry "40" at position 25.
    if (combo->currentIndex() < 0) {
        combo->addItem(QString::number(value), value);
        combo->setCurrentIndex(combo->count() - 1);
    }
    return combo;
}

// Finds a row by its recId, or returns -1. The editor handlers keep the recId and look the index
// up when they run, because adding and deleting rows shifts the indexes.
int SetupListCommands::factIndex(int recId) const
{
    for (int i = 0; i < static_cast<int>(fm.lists.dxFactType.size()); ++i)
        if (fm.lists.dxFactType[static_cast<size_t>(i)].recId == recId)
            return i;
    return -1;
}

// The same lookup for the event tabs: -1 means that the row is gone, and the handlers then do
// nothing.
int SetupListCommands::evenTabIndex(int recId) const
{
    for (int i = 0; i < static_cast<int>(fm.lists.dxEvenTabs.size()); ++i)
        if (fm.lists.dxEvenTabs[static_cast<size_t>(i)].recId == recId)
            return i;
    return -1;
}

// Rebuilds the widgets from the lists in memory. The events of the current tab have no call here
// because refreshEvenTabs ends with refreshEvents.
void SetupListCommands::refreshAll()
{
    refreshFactTree();
    refreshTemplates();
    refreshDocTabs();
    refreshFileExt();
    refreshPlaceTypes();
    refreshNotify();
    refreshEvenTabs();
}

// --- Persons ---------------------------------------------------------------

void SetupListCommands::refreshFactTree()
{
    // While this flag is set, the change handlers return at once, so filling the tree does not
    // write back to the lists or mark them as changed.
    refreshing_ = true;
    // The selection is remembered by recId, since clear() destroys the items and a move or
    // deletion can change the row's index.
    const int current = currentFactRow();
    const int currentRec = current >= 0 ? fm.lists.dxFactType[static_cast<size_t>(current)].recId : -1;
    fm.tlFactType->clear();
    // Drops the handler connected by the previous rebuild. Without this, each rebuild would add
    // another one, and a single edit would run them all.
    fm.disconnect(fm.tlFactType, &QTreeWidget::itemChanged, &fm, nullptr);
    const QIcon catIcon = dmMain ? dmMain->il16.icon(37) : QIcon();
    const QIcon typeIcon = dmMain ? dmMain->il16.icon(188) : QIcon();
    QTreeWidgetItem* select = nullptr;
    QTreeWidgetItem* parentItem = nullptr;
    // A fact type is attached to the category met last, so this order has to give a category
    // before its fact types.
    for (int i : setup::factTreeOrder(fm.lists)) {
        const setup::FactRow& r = fm.lists.dxFactType[static_cast<size_t>(i)];
        auto* item = r.isCategory() ? new QTreeWidgetItem(fm.tlFactType) : new QTreeWidgetItem(parentItem);
        if (r.isCategory())
            parentItem = item;
        // The recId on column 0 is the link from a tree item back to its row; currentFactRow,
        // setCurrentFactRow and the itemChanged handler rely on it.
        item->setData(0, Qt::UserRole, r.recId);
        item->setText(0, r.NODE_NAME);
        item->setIcon(0, r.isCategory() ? catIcon : typeIcon);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        if (r.recId == currentRec)
            select = item;
        // Categories have just a name and an icon; the editors and check boxes below are for fact
        // types.
        if (r.isCategory())
            continue;
        // Copied for the handlers, which outlive this loop. The reference r would dangle once the
        // vector grows or loses a row.
        const int rec = r.recId;
        auto* kind = new QComboBox(fm.tlFactType);
        for (int k = 0; k < 9; ++k)
            kind->addItem(GetUIString(kKindCaptions[k]), QString::fromLatin1(kKinds[k]));
        // Set before the handler is connected. A stored kind that is not in kKinds gives -1 from
        // findData and leaves the combo blank, with the row untouched.
        kind->setCurrentIndex(kind->findData(r.COLUMN_TYPE));
        fm.tlFactType->setItemWidget(item, 1, kind);
        QObject::connect(kind, &QComboBox::currentIndexChanged, &fm, [this, rec, kind] {
            const int i = factIndex(rec);
            // The row may have been deleted since the combo was built, hence the check for a
            // negative index as well as for the flag.
            if (refreshing_ || i < 0)
                return;
            fm.lists.dxFactType[static_cast<size_t>(i)].COLUMN_TYPE = kind->currentData().toString();
            fm.fChangedPerson = true;
            // The size cell changes with the kind; the tree is rebuilt once this signal is over.
            QMetaObject::invokeMethod(&fm, [this] { refreshFactTree(); }, Qt::QueuedConnection);
        });
        if (sizedKind(r.COLUMN_TYPE)) {
            auto* size = new QSpinBox(fm.tlFactType);
            // The spin box shows a stored size above 255 as 255. As the handler is connected
            // later, that limit reaches the row only if the user then changes the value.
            size->setRange(0, 255);
            size->setValue(r.COLUMN_SIZE);
            fm.tlFactType->setItemWidget(item, 2, size);
            QObject::connect(size, &QSpinBox::valueChanged, &fm, [this, rec](int v) {
                // Unlike a change of kind, a new size affects no other cell, so the tree is not
                // rebuilt and the spin box keeps the focus.
                const int i = factIndex(rec);
                if (refreshing_ || i < 0)
                    return;
                fm.lists.dxFactType[static_cast<size_t>(i)].COLUMN_SIZE = v;
                fm.fChangedPerson = true;
            });
        } else {
            // A size of 0 is shown as an empty cell.
            item->setText(2, r.COLUMN_SIZE ? QString::number(r.COLUMN_SIZE) : QString());
        }
        item->setCheckState(3, r.SHOW_IN_TBL ? Qt::Checked : Qt::Unchecked);
        item->setCheckState(4, r.SHOW_IN_STAT ? Qt::Checked : Qt::Unchecked);
        auto* code = new QComboBox(fm.tlFactType);
        // The empty first entry lets the user take a code away again.
        code->addItem(QString(), QString());
        for (const auto& c : kCodes)
            code->addItem(QStringLiteral("%1 - %2").arg(QLatin1String(c[0]), QString::fromUtf8(c[1])),
                          QString::fromLatin1(c[0]));
        // Searches by the bare code kept as data, not by the shown "code - description". The empty
        // entry is at 0 and the 16 known codes follow, so "RELI" is found at 9. An unknown stored
        // code is appended at 17 and selected, which keeps it from being lost.
        const int at = code->findData(r.FACT_CODE);
        if (at < 0 && !r.FACT_CODE.isEmpty())
            code->addItem(r.FACT_CODE, r.FACT_CODE);
        code->setCurrentIndex(at >= 0 ? at : (r.FACT_CODE.isEmpty() ? 0 : code->count() - 1));
        fm.tlFactType->setItemWidget(item, 5, code);
        QObject::connect(code, &QComboBox::currentIndexChanged, &fm, [this, rec, code] {
            const int i = factIndex(rec);
            if (refreshing_ || i < 0)
                return;
            fm.lists.dxFactType[static_cast<size_t>(i)].FACT_CODE = code->currentData().toString();
            fm.fChangedPerson = true;
        });
    }
    fm.tlFactType->expandAll();
    fm.tlFactType->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    fm.tlFactType->header()->resizeSection(1, 130);
    // The other columns are as wide as their captions, which differ by language.
    for (int c = 2; c < 5; ++c)
        fm.tlFactType->header()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    fm.tlFactType->header()->resizeSection(5, 190);
    // Connected after the fill. It serves the cells without a widget: the name in column 0 and the
    // check marks in columns 3 and 4. The combos and the spin box have handlers of their own.
    QObject::connect(fm.tlFactType, &QTreeWidget::itemChanged, &fm, [this](QTreeWidgetItem* item, int column) {
        const int i = factIndex(item->data(0, Qt::UserRole).toInt());
        if (refreshing_ || i < 0)
            return;
        setup::FactRow& r = fm.lists.dxFactType[static_cast<size_t>(i)];
        // The name is cut to 255 characters in the row only; the tree shows the cut text after the
        // next rebuild.
        if (column == 0)
            r.NODE_NAME = item->text(0).left(255);
        else if (column == 3)
            r.SHOW_IN_TBL = item->checkState(3) == Qt::Checked;
        else if (column == 4)
            r.SHOW_IN_STAT = item->checkState(4) == Qt::Checked;
        fm.fChangedPerson = true;
    });
    // If the remembered row no longer exists, as after a deletion, the selection falls to the
    // first category.
    if (select)
        fm.tlFactType->setCurrentItem(select);
    else if (fm.tlFactType->topLevelItemCount() > 0)
        fm.tlFactType->setCurrentItem(fm.tlFactType->topLevelItem(0));
    refreshing_ = false;
    updateFactCommands();
}

// The list button is on only while the current row is of kind LIST; with no current row it is off.
// The rebuild calls this last, because a change of kind may have turned the row into a list or out
// of one.
void SetupListCommands::updateFactCommands()
{
    const int cur = currentFactRow();
    fm.bnEditList->setEnabled(cur >= 0 && fm.lists.dxFactType[static_cast<size_t>(cur)].COLUMN_TYPE == QLatin1String("LIST"));
}

// Returns an index into dxFactType, not a position in the tree, or -1 when nothing is current.
int SetupListCommands::currentFactRow() const
{
    const QTreeWidgetItem* item = fm.tlFactType->currentItem();
    return item ? factIndex(item->data(0, Qt::UserRole).toInt()) : -1;
}

// The tree order differs from the vector order, so the item is found by recId. An index out of
// range leaves the selection as it is.
void SetupListCommands::setCurrentFactRow(int row)
{
    if (row < 0 || row >= static_cast<int>(fm.lists.dxFactType.size()))
        return;
    const int rec = fm.lists.dxFactType[static_cast<size_t>(row)].recId;
    for (QTreeWidgetItemIterator it(fm.tlFactType); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toInt() == rec) {
            fm.tlFactType->setCurrentItem(*it);
            return;
        }
}

void SetupListCommands::bnAddFactTypeCatClick()
{
    fm.fChangedPerson = true;
    int n = 1, s = 1;
    // IDs are numbered across categories and fact types together, because PARENT_ID refers to
    // them, while the sort number counts categories only. IDs 4, 9 and 12 give 13. In an empty
    // list both numbers come out as 2, as the maxima start at 1.
    for (const setup::FactRow& r : fm.lists.dxFactType) {
        n = std::max(n, r.ID);
        if (r.isCategory())
            s = std::max(s, r.SORT_NO);
    }
    setup::FactRow r;
    r.recId = fm.lists.newRecId();
    r.ID = n + 1;
    r.PARENT_ID = 0;
    r.NODE_NAME = GetUIString(sNewCategory);
    r.IMAGE_INDEX = 37;
    r.SORT_NO = s + 1;
    fm.lists.dxFactType.push_back(r);
    refreshFactTree();
    // The new row was appended, so it is last in the vector wherever the tree shows it.
    setCurrentFactRow(static_cast<int>(fm.lists.dxFactType.size()) - 1);
}

void SetupListCommands::bnAddFactTypeClick()
{
    const int cur = currentFactRow();
    if (cur < 0)
        return;
    const setup::FactRow& at = fm.lists.dxFactType[static_cast<size_t>(cur)];
    // With a category selected the new fact type goes into it; with a fact type selected it joins
    // that one's category. The value is copied out here because `at` refers into the vector, and
    // push_back below may move the rows.
    const int category = at.isCategory() ? at.ID : at.PARENT_ID;
    fm.fChangedPerson = true;
    int n = 1, s = 1;
    // The ID must be new among all rows, but the sort number only has to follow those of the same
    // category: if they end at 6, the new row gets 7.
    for (const setup::FactRow& r : fm.lists.dxFactType) {
        n = std::max(n, r.ID);
        if (r.PARENT_ID == category)
            s = std::max(s, r.SORT_NO);
    }
    setup::FactRow r;
    r.recId = fm.lists.newRecId();
    r.ID = n + 1;
    r.PARENT_ID = category;
    r.NODE_NAME = GetUIString(sNewField);
    r.COLUMN_TYPE = QStringLiteral("TEXT");
    r.COLUMN_SIZE = 255;
    r.IMAGE_INDEX = 188;
    r.SORT_NO = s + 1;
    fm.lists.dxFactType.push_back(r);
    refreshFactTree();
    setCurrentFactRow(static_cast<int>(fm.lists.dxFactType.size()) - 1);
}

void SetupListCommands::bnDelFactTypeClick()
{
    const int cur = currentFactRow();
    if (cur < 0)
        return;
    // A copy, because the row is still needed after its place in the vector is erased.
    const setup::FactRow r = fm.lists.dxFactType[static_cast<size_t>(cur)];
    if (!r.isCategory()) {
        int count = 0;
        // Counts the stored facts that use this type. A row without a FACT_TYPE_ID has nothing to
        // look up, so its count stays 0. The number is only shown in the details of the question
        // and does not block the deletion.
        if (r.FACT_TYPE_ID && dmMain)
            count = dmMain->ADOConnection
                        .scalar(QStringLiteral("SELECT COUNT(*) AS CNT FROM PERS_FACT WHERE FACT_TYPE_ID = ?"),
                                {{{}, *r.FACT_TYPE_ID}})
                        .toInt();
        ui::Task task;
        task.caption = GetUIString(sConfirmation);
        task.title = text::Format(GetUIString(sWarnEvenType4), {r.NODE_NAME});
        task.text = GetUIString(sWarnDelField1);
        task.icon = ui::Icon::Warning;
        task.buttons = ui::Button::Yes | ui::Button::No;
        task.defaultButton = ui::Button::No;
        task.expandCaption = GetUIString(sMore);
        task.expandedText = text::Format(GetUIString(sWarnFieldInfo), {count}).simplified() + QLatin1Char('\n');
        task.buttonTexts = {{ui::Button::Yes, GetUIString(sYes)}, {ui::Button::No, GetUIString(sNo)}};
        // No is the default button, and an answer other than Yes leaves everything as it was.
        if (ui::taskDialog(task, &fm) != ui::Button::Yes)
            return;
        // The database key has to be noted before the row goes; a row that has none leaves nothing
        // to note.
        if (r.FACT_TYPE_ID)
            fm.lists.dxFactTypeDelete << *r.FACT_TYPE_ID;
        // Its values go with it.
        std::erase_if(fm.lists.dxFactTypeList, [&r](const setup::FactListValue& v) { return v.REC_ID_FT == r.recId; });
        fm.lists.dxFactType.erase(fm.lists.dxFactType.begin() + cur);
        fm.fChangedPerson = true;
        refreshFactTree();
        return;
    }
    // A category must be empty before it can go. Otherwise its fact types would keep a PARENT_ID
    // that no row has.
    if (!setup::factChildren(fm.lists, r.ID).empty()) {
        ui::messageBox(GetUIString(sWarnDelCategory3), GetUIString(sConfirmation), static_cast<int>(ui::Button::Ok),
                       ui::Icon::Question, ui::Button::None, &fm);
        return;
    }
    if (ui::messageBox(text::Format(GetUIString(sWarnDelCategory), {r.NODE_NAME}), GetUIString(sConfirmation),
                       ui::Button::Yes | ui::Button::No, ui::Icon::Question, ui::Button::None, &fm)
        == ui::Button::No)
        return;
    // Category keys are collected in a list of their own, apart from the fact type keys.
    if (r.FACT_TYPE_CAT_ID)
        fm.lists.dxFactTypeCatDelete << *r.FACT_TYPE_CAT_ID;
    fm.lists.dxFactType.erase(fm.lists.dxFactType.begin() + cur);
    fm.fChangedPerson = true;
    refreshFactTree();
}

void SetupListCommands::bnUpClick()
{
    const int cur = currentFactRow();
    if (cur < 0)
        return;
    // The siblings are indexes into dxFactType of the rows under the same PARENT_ID, so a row
    // moves within its own category and does not cross into the next.
    const std::vector<int> sib = setup::factChildren(fm.lists, fm.lists.dxFactType[static_cast<size_t>(cur)].PARENT_ID);
    const auto at = std::find(sib.begin(), sib.end(), cur);
    if (at == sib.begin())
        return;
    // Only the sort numbers change hands; the rows stay where they are in the vector. The rebuild
    // puts them in the new order, and cur remains a valid index.
    std::swap(fm.lists.dxFactType[static_cast<size_t>(cur)].SORT_NO, fm.lists.dxFactType[static_cast<size_t>(*(at - 1))].SORT_NO);
    fm.fChangedPerson = true;
    refreshFactTree();
}

void SetupListCommands::bnDownClick()
{
    const int cur = currentFactRow();
    if (cur < 0)
        return;
    const std::vector<int> sib = setup::factChildren(fm.lists, fm.lists.dxFactType[static_cast<size_t>(cur)].PARENT_ID);
    const auto at = std::find(sib.begin(), sib.end(), cur);
    // The last sibling has nothing below it to change places with.
    if (at == sib.end() || at + 1 == sib.end())
        return;
    std::swap(fm.lists.dxFactType[static_cast<size_t>(cur)].SORT_NO, fm.lists.dxFactType[static_cast<size_t>(*(at + 1))].SORT_NO);
    fm.fChangedPerson = true;
    refreshFactTree();
}

// Moves a fact type into a category or to the place right after another fact type. Both arguments
// are indexes into dxFactType. It returns false with nothing changed when an index is out of
// range, both are the same row, or the dragged row is a category.
bool SetupListCommands::dropFactType(int dragged, int target)
{
    if (dragged < 0 || target < 0 || dragged == target || dragged >= static_cast<int>(fm.lists.dxFactType.size())
        || target >= static_cast<int>(fm.lists.dxFactType.size()))
        return false;
    setup::FactRow& d = fm.lists.dxFactType[static_cast<size_t>(dragged)];
    if (d.isCategory())
        return false;
    // The target is copied while d stays a reference. That is allowed because nothing is added to
    // or removed from the vector before the rebuild.
    const setup::FactRow t = fm.lists.dxFactType[static_cast<size_t>(target)];
    if (t.isCategory()) {
        // Dropped on a category, the row goes to its end: if the last fact type there has sort
        // number 6, the row gets 7.
        const std::vector<int> kids = setup::factChildren(fm.lists, t.ID);
        // A category without fact types starts at 2, as a new fact type would.
        d.SORT_NO = kids.empty() ? 2 : fm.lists.dxFactType[static_cast<size_t>(kids.back())].SORT_NO + 1;
        d.PARENT_ID = t.ID;
    } else {
        // Taken before d gets its new parent, so a row coming from another category is not among
        // these. A row already in the category is, and the loop skips it.
        std::vector<int> kids = setup::factChildren(fm.lists, t.PARENT_ID);
        d.PARENT_ID = t.PARENT_ID;
        d.SORT_NO = t.SORT_NO + 1;
        // Makes room after the target by renumbering what follows. With the target at 3, the
        // dragged row gets 4 and the next siblings get 5, 6 and so on. Those before the target
        // keep their numbers. This needs the siblings in their sort order.
        int next = t.SORT_NO + 2;
        bool after = false;
        for (int k : kids) {
            if (k == target) {
                after = true;
                continue;
            }
            if (after && k != dragged)
                fm.lists.dxFactType[static_cast<size_t>(k)].SORT_NO = next++;
        }
    }
    fm.fChangedPerson = true;
    const int rec = d.recId;
    refreshFactTree();
    // The rebuild would keep the old selection, so the moved row is selected explicitly.
    setCurrentFactRow(factIndex(rec));
    return true;
}

void SetupListCommands::bnEditListClick()
{
    const int cur = currentFactRow();
    // Checked here too, so the call does nothing for a row that is not a list, whatever the state
    // of the button.
    if (cur < 0 || fm.lists.dxFactType[static_cast<size_t>(cur)].COLUMN_TYPE != QLatin1String("LIST"))
        return;
    const setup::FactRow& r = fm.lists.dxFactType[static_cast<size_t>(cur)];
    TfmFactList dialog(fm.lists, r.recId, r.NODE_NAME, &fm);
    ui::execModal(dialog);
    // Closing the dialog is not enough to mark the persons as changed; it has to report a change
    // itself.
    if (dialog.changed)
        fm.fChangedPerson = true;
}

// --- Names -----------------------------------------------------------------

void SetupListCommands::refreshTemplates()
{
    // As in refreshFactTree, the flag silences the handler during the fill, and the old
    // itemChanged connection is dropped before a new one is made.
    refreshing_ = true;
    const int current = currentTemplRow();
    fm.grdTempl->clear();
    fm.disconnect(fm.grdTempl, &QTreeWidget::itemChanged, &fm, nullptr);
    for (int t = 0; t < static_cast<int>(fm.lists.dxTempl.size()); ++t) {
        const setup::TemplRow& r = fm.lists.dxTempl[static_cast<size_t>(t)];
        auto* item = new QTreeWidgetItem(fm.grdTempl);
        item->setText(0, r.TEMPL_NAME);
        // Here the item holds the position in dxTempl instead of a recId. This works as long as
        // each change to the number or order of templates is followed by a rebuild, as adding and
        // deleting do.
        item->setData(0, Qt::UserRole, t);
        item->setCheckState(1, r.SEX_M ? Qt::Checked : Qt::Unchecked);
        item->setCheckState(2, r.SEX_F ? Qt::Checked : Qt::Unchecked);
        item->setCheckState(3, r.SEX_N ? Qt::Checked : Qt::Unchecked);
        // Pointers into dxTemplItem, good only while that vector does not change, which holds for
        // this loop.
        std::vector<const setup::TemplItemRow*> items;
        for (const setup::TemplItemRow& i : fm.lists.dxTemplItem)
            if (i.TEMPL_ID == r.TEMPL_ID_TECH)
                items.push_back(&i);
        // Items are shown by SORT_ID, not in their order in the vector; those with equal numbers
        // keep the vector's order.
        std::stable_sort(items.begin(), items.end(), [](auto* a, auto* b) { return a->SORT_ID < b->SORT_ID; });
        for (const setup::TemplItemRow* i : items) {
            auto* child = new QTreeWidgetItem(item);
            // The parts of a template are for reading only: they cannot be selected or edited
            // here, but are changed through bnEditTemplClick.
            child->setFlags(Qt::ItemIsEnabled);
            QString text = QStringLiteral("%1. %2").arg(i->SORT_ID).arg(i->ITEM_NAME);
            // The brackets appear when at least one of the two is set. An item X at 2 with "(" and
            // ")" reads "2. X   [( … )]".
            if (!i->PRFX.isEmpty() || !i->SPFX.isEmpty())
                text += QStringLiteral("   [%1 … %2]").arg(i->PRFX, i->SPFX);
            if (!i->EMPTY_VALUE.isEmpty())
                text += QStringLiteral("   (%1)").arg(i->EMPTY_VALUE);
            child->setText(0, text);
        }
    }
    fm.grdTempl->header()->resizeSection(0, 360);
    QObject::connect(fm.grdTempl, &QTreeWidget::itemChanged, &fm, [this](QTreeWidgetItem* item, int column) {
        // Only a template's check marks matter. Columns 1, 2 and 3 become the sex numbers 0, 1 and
        // 2 that setTemplSex expects.
        if (refreshing_ || item->parent() || column < 1)
            return;
        setTemplSex(item->data(0, Qt::UserRole).toInt(), column - 1, item->checkState(column) == Qt::Checked);
    });
    if (current >= 0 && current < fm.grdTempl->topLevelItemCount())
        fm.grdTempl->setCurrentItem(fm.grdTempl->topLevelItem(current));
    else if (fm.grdTempl->topLevelItemCount() > 0)
        fm.grdTempl->setCurrentItem(fm.grdTempl->topLevelItem(0));
    refreshing_ = false;
}

int SetupListCommands::currentTemplRow() const
{
    const QTreeWidgetItem* item = fm.grdTempl->currentItem();
    if (!item)
        return -1;
    // A part of a template stands for the template it belongs to, so the commands work with either
    // one current.
    if (item->parent())
        item = item->parent();
    return item->data(0, Qt::UserRole).toInt();
}

// The sex is 0 for SEX_M, 1 for SEX_F and another value for SEX_N. Clearing a mark leaves the
// other templates alone, so a sex may end up without a template.
void SetupListCommands::setTemplSex(int row, int sex, bool on)
{
    if (row < 0 || row >= static_cast<int>(fm.lists.dxTempl.size()))
        return;
    fm.fChangedNames = true;
    // Returns a reference to the chosen field, so that one expression serves both for setting this
    // row and for clearing the others.
    auto mark = [sex](setup::TemplRow& t) -> bool& { return sex == 0 ? t.SEX_M : sex == 1 ? t.SEX_F : t.SEX_N; };
    mark(fm.lists.dxTempl[static_cast<size_t>(row)]) = on;
    // One template per sex: ticking a mark clears it on the others.
    if (on)
        for (int i = 0; i < static_cast<int>(fm.lists.dxTempl.size()); ++i)
            if (i != row)
                mark(fm.lists.dxTempl[static_cast<size_t>(i)]) = false;
    // The marks of other rows may have changed as well, hence the rebuild of the whole grid.
    refreshTemplates();
    fm.grdTempl->setCurrentItem(fm.grdTempl->topLevelItem(row));
}

// One above the highest in use, starting at 1. A number freed by deleting the last template can be
// given out again. That causes no mix-up, because bnDelTemplClick removes the items that carried
// it.
int SetupListCommands::NextTemplTechId() const
{
    int n = 0;
    for (const setup::TemplRow& t : fm.lists.dxTempl)
        n = std::max(n, t.TEMPL_ID_TECH);
    return n + 1;
}

namespace {
void readTemplDialog(const TfmTemplName& d, setup::TemplRow& t)
{
    t.TEMPL_NAME = d.edTemplName->text().left(255);
    t.SEX_M = d.cbSexM->isChecked();
    t.SEX_F = d.cbSexF->isChecked();
    t.SEX_N = d.cbSexN->isChecked();
    // -1 records that no choice applies, which is the case while the box is disabled.
    t.ACTION_FN = d.cbShowModeLastName->isEnabled() ? d.cbShowModeLastName->currentIndex() : -1;
}
} // namespace

void SetupListCommands::bnAddTemplClick()
{
    TfmTemplName d(&fm);
    d.nextSortNo = 1;
    if (ui::execModal(d) != QDialog::Accepted)
        return;
    // Renumbering comes before the items are copied, since their SORT_NO is taken over as it
    // stands.
    d.renumber();
    d.BuildPreview();
    setup::TemplRow t;
    // TEMPL_ID_TECH ties the items to their template in memory. A new template has no TEMPL_ID
    // yet, so that could not serve as the link.
    t.TEMPL_ID_TECH = NextTemplTechId();
    readTemplDialog(d, t);
    fm.lists.dxTempl.push_back(t);
    for (const TfmTemplName::Item& i : d.dxTemplItem)
        fm.lists.dxTemplItem.push_back({std::nullopt, t.TEMPL_ID_TECH, i.ITEM_NAME, i.PRFX, i.SPFX, i.EMPTY_VAL, i.SORT_NO});
    fm.fChangedNames = true;
    refreshTemplates();
    // The new template is the last in the vector and therefore the last at the top level.
    fm.grdTempl->setCurrentItem(fm.grdTempl->topLevelItem(fm.grdTempl->topLevelItemCount() - 1));
}

void SetupListCommands::bnEditTemplClick()
{
    const int row = currentTemplRow();
    if (row < 0)
        return;
    // This reference stays valid to the end: further down only dxTemplItem grows or shrinks, not
    // dxTempl.
    setup::TemplRow& t = fm.lists.dxTempl[static_cast<size_t>(row)];
    TfmTemplName d(&fm);
    d.cbSexM->setChecked(t.SEX_M);
    d.cbSexF->setChecked(t.SEX_F);
    d.cbSexN->setChecked(t.SEX_N);
    // The dialog works on copies of the items, so cancelling it leaves the stored ones untouched.
    std::vector<TfmTemplName::Item> items;
    for (const setup::TemplItemRow& i : fm.lists.dxTemplItem)
        if (i.TEMPL_ID == t.TEMPL_ID_TECH)
            items.push_back({i.ITEM_NAME, i.PRFX, i.SPFX, i.EMPTY_VALUE, i.SORT_ID});
    d.setItems(items);
    // Only 0 to 2 are choices of the box; another value, such as -1, shows as no choice.
    d.cbShowModeLastName->setCurrentIndex(t.ACTION_FN >= 0 && t.ACTION_FN <= 2 ? t.ACTION_FN : -1);
    d.BuildPreview();
    if (ui::execModal(d) != QDialog::Accepted)
        return;
    d.renumber();
    d.BuildPreview();
    readTemplDialog(d, t);
    QList<int> positions;
    for (const TfmTemplName::Item& i : d.dxTemplItem) {
        positions << i.SORT_NO;
        // Items are matched by position, not by content: the dialog's item 2 overwrites the stored
        // row with SORT_ID 2. Rows are thus reused after a reordering, and a new row is added only
        // for a position that did not exist.
        auto found = std::find_if(fm.lists.dxTemplItem.begin(), fm.lists.dxTemplItem.end(), [&](const setup::TemplItemRow& r) {
            return r.TEMPL_ID == t.TEMPL_ID_TECH && r.SORT_ID == i.SORT_NO;
        });
        if (found == fm.lists.dxTemplItem.end()) {
            fm.lists.dxTemplItem.push_back({std::nullopt, t.TEMPL_ID_TECH, {}, {}, {}, {}, i.SORT_NO});
            // push_back may move the vector's contents and invalidate iterators, so the new row is
            // looked up afresh.
            found = fm.lists.dxTemplItem.end() - 1;
        }
        found->ITEM_NAME = i.ITEM_NAME;
        found->PRFX = i.PRFX;
        found->SPFX = i.SPFX;
        found->EMPTY_VALUE = i.EMPTY_VAL;
    }
    // The surplus after the list got shorter; the save finds the stored ones gone.
    const int tech = t.TEMPL_ID_TECH;
    // Removes the rows of this template whose position did not come back. If the dialog returns
    // positions 1 and 2 of a former three, the row with SORT_ID 3 goes.
    std::erase_if(fm.lists.dxTemplItem, [&](const setup::TemplItemRow& r) {
        return r.TEMPL_ID == tech && !positions.contains(r.SORT_ID);
    });
    fm.fChangedNames = true;
    refreshTemplates();
}

void SetupListCommands::bnDelTemplClick()
{
    const int row = currentTemplRow();
    if (row < 0)
        return;
    // A copy, as its key and TEMPL_ID_TECH are needed while rows are being removed.
    const setup::TemplRow t = fm.lists.dxTempl[static_cast<size_t>(row)];
    if (!yes(&fm, text::Format(GetUIString(sWarnDelTemp), {t.TEMPL_NAME})))
        return;
    if (t.TEMPL_ID)
        fm.lists.dxTemplDelete << *t.TEMPL_ID;
    // The items go with their template. Left behind, they would attach themselves to a later
    // template that gets the same number.
    std::erase_if(fm.lists.dxTemplItem, [&t](const setup::TemplItemRow& r) { return r.TEMPL_ID == t.TEMPL_ID_TECH; });
    fm.lists.dxTempl.erase(fm.lists.dxTempl.begin() + row);
    fm.fChangedNames = true;
    refreshTemplates();
}

// --- Documents ---------------------------------------------------------------

void SetupListCommands::refreshDocTabs()
{
    refreshing_ = true;
    // The table is resized, not cleared, and its cells are replaced one by one, so the current row
    // can be read here and selected again at the end.
    const int current = fm.grdDocTabs->currentRow();
    fm.disconnect(fm.grdDocTabs, &QTableWidget::itemChanged, &fm, nullptr);
    fm.grdDocTabs->setRowCount(static_cast<int>(fm.lists.dxDocTabs.size()));
    const QList<QIcon> il = icons(dmMain ? &dmMain->il16 : nullptr);
    for (int r = 0; r < static_cast<int>(fm.lists.dxDocTabs.size()); ++r) {
        const setup::DocTabRow& row = fm.lists.dxDocTabs[static_cast<size_t>(r)];
        QComboBox* icon = iconCombo(il, row.IMAGE_INDEX);
        fm.grdDocTabs->setCellWidget(r, 0, icon);
        // Keeps the row position, not a recId. A rebuild makes new combos with fresh positions,
        // and the bounds check covers a combo that outlasts its row.
        QObject::connect(icon, &QComboBox::currentIndexChanged, &fm, [this, r, icon] {
            if (refreshing_ || r >= static_cast<int>(fm.lists.dxDocTabs.size()))
                return;
            fm.lists.dxDocTabs[static_cast<size_t>(r)].IMAGE_INDEX = icon->currentData().toInt();
            fm.fChangedDoc = true;
        });
        fm.grdDocTabs->setItem(r, 1, new QTableWidgetItem(row.DOC_KIND_NAME));
        fm.grdDocTabs->setItem(r, 2, new QTableWidgetItem(row.DOC_KIND_HINT));
    }
    fm.grdDocTabs->setColumnWidth(0, 70);
    fm.grdDocTabs->setColumnWidth(1, 220);
    // Handles the two text columns: column 1 is the name, and another column is taken as the hint.
    // The icon column holds a widget and does not come through here.
    QObject::connect(fm.grdDocTabs, &QTableWidget::itemChanged, &fm, [this](QTableWidgetItem* item) {
        if (refreshing_ || item->row() >= static_cast<int>(fm.lists.dxDocTabs.size()))
            return;
        setup::DocTabRow& r = fm.lists.dxDocTabs[static_cast<size_t>(item->row())];
        (item->column() == 1 ? r.DOC_KIND_NAME : r.DOC_KIND_HINT) = item->text().left(255);
        fm.fChangedDoc = true;
    });
    if (current >= 0 && current < fm.grdDocTabs->rowCount())
        fm.grdDocTabs->selectRow(current);
    refreshing_ = false;
}

// The extension and its description are read-only, so this grid needs no itemChanged handler; the
// document type combo is its one editor.
void SetupListCommands::refreshFileExt()
{
    refreshing_ = true;
    fm.grdDocType->setRowCount(static_cast<int>(fm.lists.dxFileExt.size()));
    QList<std::pair<int, QString>> docTypes;
    // The document types come from the open project. Without one the combos stay empty, but the
    // stored DOC_TYPE_ID of a row is not touched.
    if (fm.hasProject() && dmMain) {
        db::Statement q(dmMain->ADOConnection, QStringLiteral("SELECT DOC_TYPE_ID, DOC_TYPE_NAME FROM DOC_TYPE ORDER BY DOC_TYPE_ID"));
        while (q.step())
            docTypes.append({static_cast<int>(q.int64(0)), q.text(1)});
    }
    for (int r = 0; r < static_cast<int>(fm.lists.dxFileExt.size()); ++r) {
        const setup::FileExtRow& row = fm.lists.dxFileExt[static_cast<size_t>(r)];
        auto* ext = new QTableWidgetItem(row.FILE_EXT);
        ext->setFlags(ext->flags() & ~Qt::ItemIsEditable);
        ext->setIcon(shell::FileIcons::icon(QStringLiteral("*.") + row.FILE_EXT, 16));
        fm.grdDocType->setItem(r, 0, ext);
        // The description is the shell's name of such files.
        auto* desc = new QTableWidgetItem(row.FILE_EXT.isEmpty() ? QString()
                                                                 : GetFileTypeName(QStringLiteral("*.") + row.FILE_EXT));
        desc->setFlags(desc->flags() & ~Qt::ItemIsEditable);
        fm.grdDocType->setItem(r, 1, desc);
        auto* type = new QComboBox(fm.grdDocType);
        for (const auto& [id, name] : docTypes)
            type->addItem(name, id);
        // No stored type, or one that the query did not return, leaves the combo without a
        // selection.
        type->setCurrentIndex(row.DOC_TYPE_ID ? type->findData(*row.DOC_TYPE_ID) : -1);
        fm.grdDocType->setCellWidget(r, 2, type);
        QObject::connect(type, &QComboBox::currentIndexChanged, &fm, [this, r, type] {
            if (refreshing_ || r >= static_cast<int>(fm.lists.dxFileExt.size()))
                return;
            fm.lists.dxFileExt[static_cast<size_t>(r)].DOC_TYPE_ID = type->currentData().toInt();
            fm.fChangedDoc = true;
        });
    }
    fm.grdDocType->setColumnWidth(0, 110);
    fm.grdDocType->setColumnWidth(1, 260);
    refreshing_ = false;
}

void SetupListCommands::bnAddDocTabClick()
{
    // The counter goes up before use, and deleting a tab does not lower it, so a new tab sorts
    // after the existing ones.
    ++fm.lists.fMaxDocTabSortNo;
    fm.lists.dxDocTabs.push_back({std::nullopt, GetUIString(sNewCategory), {}, 7, fm.lists.fMaxDocTabSortNo});
    fm.fChangedDoc = true;
    refreshDocTabs();
    fm.grdDocTabs->selectRow(fm.grdDocTabs->rowCount() - 1);
}

void SetupListCommands::bnDelDocTabClick()
{
    const int row = fm.grdDocTabs->currentRow();
    if (row < 0 || row >= static_cast<int>(fm.lists.dxDocTabs.size()))
        return;
    // Copied because the name is needed for the question and the key for the delete list.
    const setup::DocTabRow r = fm.lists.dxDocTabs[static_cast<size_t>(row)];
    if (!yes(&fm, text::Format(GetUIString(sWarnDelCategory), {r.DOC_KIND_NAME})))
        return;
    if (r.DOC_KIND_ID)
        fm.lists.dxDocTabsDelete << *r.DOC_KIND_ID;
    fm.lists.dxDocTabs.erase(fm.lists.dxDocTabs.begin() + row);
    fm.fChangedDoc = true;
    refreshDocTabs();
}

void SetupListCommands::bnUpDocTabClick()
{
    const int row = fm.grdDocTabs->currentRow();
    // The first row has nowhere to go, and a grid without a current row gives -1.
    if (row <= 0 || row >= static_cast<int>(fm.lists.dxDocTabs.size()))
        return;
    // Here the rows themselves trade places, unlike the fact types, because the grid shows the
    // vector in its own order.
    swapSortNo(fm.lists.dxDocTabs, row, row - 1);
    fm.fChangedDoc = true;
    refreshDocTabs();
    fm.grdDocTabs->selectRow(row - 1);
}

void SetupListCommands::bnDownDocTabClick()
{
    const int row = fm.grdDocTabs->currentRow();
    if (row < 0 || row + 1 >= static_cast<int>(fm.lists.dxDocTabs.size()))
        return;
    swapSortNo(fm.lists.dxDocTabs, row, row + 1);
    fm.fChangedDoc = true;
    refreshDocTabs();
    fm.grdDocTabs->selectRow(row + 1);
}

void SetupListCommands::bnAddDocTypeClick()
{
    QString ext;
    int docType = 0;
    const EditorHost& host = mainHooks().editors;
    // The editor is reached through a hook that may not be set; the command then does nothing,
    // just as when the dialog is cancelled.
    if (!host.TfmFileExt || !host.TfmFileExt(ext, docType))
        return;
    ext = ext.toUpper();
    // An extension already in the list is not added twice, whatever its case; the command ends
    // without a message.
    for (const setup::FileExtRow& r : fm.lists.dxFileExt)
        if (r.FILE_EXT.compare(ext, Qt::CaseInsensitive) == 0)
            return;
    fm.lists.dxFileExt.push_back({std::nullopt, ext.left(10), docType});
    fm.fChangedDoc = true;
    refreshFileExt();
}

// --- Places ------------------------------------------------------------------

void SetupListCommands::refreshPlaceTypes()
{
    refreshing_ = true;
    const int current = fm.grdPlaceType->currentRow();
    fm.disconnect(fm.grdPlaceType, &QTableWidget::itemChanged, &fm, nullptr);
    fm.grdPlaceType->setRowCount(static_cast<int>(fm.lists.dxPlaceType.size()));
    const QList<QIcon> il = icons(dmMain ? &dmMain->ilPlaceType : nullptr);
    for (int r = 0; r < static_cast<int>(fm.lists.dxPlaceType.size()); ++r) {
        const setup::PlaceTypeRow& row = fm.lists.dxPlaceType[static_cast<size_t>(r)];
        // Only the first 25 images are offered for places. A row with a higher IMAGE_ID still
        // shows, as a number, through iconCombo.
        QComboBox* icon = iconCombo(il.mid(0, 25), row.IMAGE_ID);
        fm.grdPlaceType->setCellWidget(r, 0, icon);
        QObject::connect(icon, &QComboBox::currentIndexChanged, &fm, [this, r, icon] {
            if (refreshing_ || r >= static_cast<int>(fm.lists.dxPlaceType.size()))
                return;
            fm.lists.dxPlaceType[static_cast<size_t>(r)].IMAGE_ID = icon->currentData().toInt();
            fm.fChangedPlace = true;
        });
        fm.grdPlaceType->setItem(r, 1, new QTableWidgetItem(row.TYPE_NAME));
        auto* code = new QTableWidgetItem(row.TYPE_NAME_EN);
        // The code is shown but cannot be edited; bnDelPlaceTypeClick uses it to decide whether a
        // type may be deleted.
        code->setFlags(code->flags() & ~Qt::ItemIsEditable);
        fm.grdPlaceType->setItem(r, 2, code);
        fm.grdPlaceType->setItem(r, 3, new QTableWidgetItem(row.NOTES));
    }
    fm.grdPlaceType->setColumnWidth(0, 70);
    fm.grdPlaceType->setColumnWidth(1, 200);
    fm.grdPlaceType->setColumnWidth(2, 220);
    QObject::connect(fm.grdPlaceType, &QTableWidget::itemChanged, &fm, [this](QTableWidgetItem* item) {
        if (refreshing_ || item->row() >= static_cast<int>(fm.lists.dxPlaceType.size()))
            return;
        setup::PlaceTypeRow& r = fm.lists.dxPlaceType[static_cast<size_t>(item->row())];
        // The name is limited to 50 characters, while the notes are taken whole.
        if (item->column() == 1)
            r.TYPE_NAME = item->text().left(50);
        else if (item->column() == 3)
            r.NOTES = item->text();
        fm.fChangedPlace = true;
    });
    if (current >= 0 && current < fm.grdPlaceType->rowCount())
        fm.grdPlaceType->selectRow(current);
    refreshing_ = false;
}

void SetupListCommands::bnAddPlaceTypeClick()
{
    // A type added here has an empty TYPE_NAME_EN, so bnDelPlaceTypeClick will let the user delete
    // it again.
    fm.lists.dxPlaceType.push_back({std::nullopt, 7, GetUIString(sNewType), {}, {}});
    fm.fChangedPlace = true;
    refreshPlaceTypes();
    fm.grdPlaceType->selectRow(fm.grdPlaceType->rowCount() - 1);
}

void SetupListCommands::bnDelPlaceTypeClick()
{
    const int row = fm.grdPlaceType->currentRow();
    if (row < 0 || row >= static_cast<int>(fm.lists.dxPlaceType.size()))
        return;
    const setup::PlaceTypeRow r = fm.lists.dxPlaceType[static_cast<size_t>(row)];
    auto warn = [this](const QString& text) {
        ui::messageBox(text, GetUIString(sWarning), static_cast<int>(ui::Button::Ok), ui::Icon::Warning,
                       ui::Button::None, &fm);
    };
    // The checks run from firm refusal to question: a type with a code cannot go at all, one used
    // by a stored place cannot go either, and only then is the user asked.
    if (!r.TYPE_NAME_EN.isEmpty()) {
        warn(GetUIString(sWarnSetup5));
        return;
    }
    // A type without a PLACE_TYPE_ID is not looked up among the stored places.
    if (r.PLACE_TYPE_ID && dmMain
        && dmMain->ADOConnection
                   .scalar(QStringLiteral("SELECT COUNT(*) AS CNT FROM PLACE WHERE PLACE_TYPE_ID = ?"),
                           {{{}, *r.PLACE_TYPE_ID}})
                   .toInt()
               > 0) {
        warn(GetUIString(sWarnDelTypeText));
        return;
    }
    if (!yes(&fm, text::Format(GetUIString(sWarnDelType), {r.TYPE_NAME})))
        return;
    if (r.PLACE_TYPE_ID)
        fm.lists.dxPlaceTypeDelete << *r.PLACE_TYPE_ID;
    fm.lists.dxPlaceType.erase(fm.lists.dxPlaceType.begin() + row);
    fm.fChangedPlace = true;
    refreshPlaceTypes();
}

// --- Notifications -----------------------------------------------------------

void SetupListCommands::refreshNotify()
{
    // Both columns are combos with their own handlers, so there is no itemChanged connection to
    // renew here.
    refreshing_ = true;
    const int current = fm.grdNotify->currentRow();
    fm.grdNotify->setRowCount(static_cast<int>(fm.lists.dxNotify.size()));
    QList<std::pair<int, QString>> types;
    if (fm.hasProject() && dmMain) {
        db::Statement q(dmMain->ADOConnection,
                        QStringLiteral("SELECT EVEN_TYPE_ID, EVEN_TYPE_NAME FROM EVEN_TYPE ORDER BY EVEN_TYPE_NAME"));
        while (q.step())
            types.append({static_cast<int>(q.int64(0)), q.text(1)});
    }
    for (int r = 0; r < static_cast<int>(fm.lists.dxNotify.size()); ++r) {
        const setup::NotifyRow& row = fm.lists.dxNotify[static_cast<size_t>(r)];
        auto* type = new QComboBox(fm.grdNotify);
        type->setMaxVisibleItems(12);
        // The entries are sorted by name, so the EVEN_TYPE_ID travels as data; the position in the
        // box says nothing about it.
        for (const auto& [id, name] : types)
            type->addItem(name, id);
        type->setCurrentIndex(row.EVEN_TYPE_ID ? type->findData(*row.EVEN_TYPE_ID) : -1);
        fm.grdNotify->setCellWidget(r, 0, type);
        QObject::connect(type, &QComboBox::currentIndexChanged, &fm, [this, r, type] {
            if (refreshing_ || r >= static_cast<int>(fm.lists.dxNotify.size()))
                return;
            fm.lists.dxNotify[static_cast<size_t>(r)].EVEN_TYPE_ID = type->currentData().toInt();
            fm.fChangedNotify = true;
        });
        auto* freq = new QComboBox(fm.grdNotify);
        for (int i = 0; i < 7; ++i)
            freq->addItem(GetUIString(kFreqCaptions[i]), kFreqValues[i]);
        // Looks up the stored value, not a position: 7 selects the last entry, at position 6. A
        // row with no frequency shows a blank box.
        freq->setCurrentIndex(row.FREQ_ID ? freq->findData(*row.FREQ_ID) : -1);
        fm.grdNotify->setCellWidget(r, 1, freq);
        QObject::connect(freq, &QComboBox::currentIndexChanged, &fm, [this, r, freq] {
            if (refreshing_ || r >= static_cast<int>(fm.lists.dxNotify.size()))
                return;
            fm.lists.dxNotify[static_cast<size_t>(r)].FREQ_ID = freq->currentData().toInt();
            fm.fChangedNotify = true;
        });
    }
    fm.grdNotify->setColumnWidth(0, 320);
    if (current >= 0 && current < fm.grdNotify->rowCount())
        fm.grdNotify->selectRow(current);
    refreshing_ = false;
}

void SetupListCommands::bnAddNotifyClick()
{
    fm.lists.dxNotify.push_back({std::nullopt, 0});
    fm.fChangedNotify = true;
    refreshNotify();
    fm.grdNotify->selectRow(fm.grdNotify->rowCount() - 1);
}

void SetupListCommands::bnDelNotifyClick()
{
    const int row = fm.grdNotify->currentRow();
    if (row < 0 || row >= static_cast<int>(fm.lists.dxNotify.size()))
        return;
    QString name;
    // The name is fetched only for the question. With no event type chosen yet, the question is
    // asked with an empty name.
    if (const auto id = fm.lists.dxNotify[static_cast<size_t>(row)].EVEN_TYPE_ID; id && dmMain)
        name = dmMain->ADOConnection
                   .scalar(QStringLiteral("SELECT EVEN_TYPE_NAME FROM EVEN_TYPE WHERE EVEN_TYPE_ID = ?"), {{{}, *id}})
                   .toString();
    if (!yes(&fm, text::Format(GetUIString(sWarnDelNotif), {name})))
        return;
    // No key is collected for a later deletion, unlike in the other lists; the row is simply gone
    // from the list.
    fm.lists.dxNotify.erase(fm.lists.dxNotify.begin() + row);
    fm.fChangedNotify = true;
    refreshNotify();
}

// --- Types of events ---------------------------------------------------------

void SetupListCommands::refreshEvenTabs()
{
    // Rebuilds the tabs and then the events of the current tab, which depend on the selection
    // settled here.
    refreshing_ = true;
    const int current = fm.grdEvenTabs->currentRow();
    fm.disconnect(fm.grdEvenTabs, &QTableWidget::itemChanged, &fm, nullptr);
    fm.grdEvenTabs->setRowCount(static_cast<int>(fm.lists.dxEvenTabs.size()));
    const QList<QIcon> il = icons(dmMain ? &dmMain->il16 : nullptr);
    for (int r = 0; r < static_cast<int>(fm.lists.dxEvenTabs.size()); ++r) {
        const setup::EvenTabRow& row = fm.lists.dxEvenTabs[static_cast<size_t>(r)];
        // The combos keep the recId and find their row through evenTabIndex, so they still reach
        // the right tab after its index has changed.
        const int rec = row.recId;
        QComboBox* icon = iconCombo(il, row.IMAGE_INDEX);
        fm.grdEvenTabs->setCellWidget(r, 0, icon);
        QObject::connect(icon, &QComboBox::currentIndexChanged, &fm, [this, rec, icon] {
            const int i = evenTabIndex(rec);
            if (refreshing_ || i < 0)
                return;
            fm.lists.dxEvenTabs[static_cast<size_t>(i)].IMAGE_INDEX = icon->currentData().toInt();
            fm.fChangedEvent = true;
        });
        fm.grdEvenTabs->setItem(r, 1, new QTableWidgetItem(row.TAB_NAME));
        fm.grdEvenTabs->setItem(r, 2, new QTableWidgetItem(row.TAB_HINT));
        auto* set = new QComboBox(fm.grdEvenTabs);
        for (int i = 0; i < 8; ++i)
            set->addItem(QString::fromUtf8(kColumnSets[i]), i + 1);
        // COLUMN_SET counts from 1, so the data is searched and not used as an index: 1 selects
        // entry 0. A value outside 1 to 8 leaves the box blank.
        set->setCurrentIndex(set->findData(row.COLUMN_SET));
        fm.grdEvenTabs->setCellWidget(r, 3, set);
        QObject::connect(set, &QComboBox::currentIndexChanged, &fm, [this, rec, set] {
            const int i = evenTabIndex(rec);
            if (refreshing_ || i < 0)
                return;
            fm.lists.dxEvenTabs[static_cast<size_t>(i)].COLUMN_SET = set->currentData().toInt();
            fm.fChangedEvent = true;
        });
    }
    fm.grdEvenTabs->setColumnWidth(0, 70);
    fm.grdEvenTabs->setColumnWidth(1, 200);
    fm.grdEvenTabs->setColumnWidth(2, 240);
    QObject::connect(fm.grdEvenTabs, &QTableWidget::itemChanged, &fm, [this](QTableWidgetItem* item) {
        // This handler goes by row position, which matches the vector because the grid is filled
        // in the vector's order.
        if (refreshing_ || item->row() >= static_cast<int>(fm.lists.dxEvenTabs.size()))
            return;
        setup::EvenTabRow& r = fm.lists.dxEvenTabs[static_cast<size_t>(item->row())];
        (item->column() == 1 ? r.TAB_NAME : r.TAB_HINT) = item->text().left(255);
        fm.fChangedEvent = true;
    });
    // Without a usable former row the first tab is selected, so the events grid has a tab to show
    // whenever one exists.
    if (current >= 0 && current < fm.grdEvenTabs->rowCount())
        fm.grdEvenTabs->selectRow(current);
    else if (fm.grdEvenTabs->rowCount() > 0)
        fm.grdEvenTabs->selectRow(0);
    refreshing_ = false;
    refreshEvents();
}

// Shows the events of the current tab. Grid row r stands for the r-th index given by
// setup::tabEvents, not for dxEven[r]; the event commands repeat that lookup to get from the grid
// to the list.
void SetupListCommands::refreshEvents()
{
    // The former value is put back at the end, not simply cleared, so a call made during another
    // refresh does not switch the handlers on too early.
    const bool was = refreshing_;
    refreshing_ = true;
    const int tab = currentEvenTabRow();
    const int current = fm.grdEvents->currentRow();
    // Without a current tab the list is empty and the grid loses its rows.
    const std::vector<int> rows =
        tab >= 0 ? setup::tabEvents(fm.lists, fm.lists.dxEvenTabs[static_cast<size_t>(tab)].recId) : std::vector<int>{};
    fm.grdEvents->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        auto* item = new QTableWidgetItem(fm.lists.dxEven[static_cast<size_t>(rows[static_cast<size_t>(r)])].EVEN_TYPE_NAME);
        fm.grdEvents->setItem(r, 0, item);
    }
    if (current >= 0 && current < fm.grdEvents->rowCount())
        fm.grdEvents->selectRow(current);
    refreshing_ = was;
}

// The bounds check matters when the grid still has more rows than the list, as between a deletion
// and the rebuild.
int SetupListCommands::currentEvenTabRow() const
{
    const int row = fm.grdEvenTabs->currentRow();
    return row >= 0 && row < static_cast<int>(fm.lists.dxEvenTabs.size()) ? row : -1;
}

void SetupListCommands::setCurrentEvenTabRow(int row)
{
    fm.grdEvenTabs->selectRow(row);
    // Called directly so that the events match the new tab, without depending on a selection
    // signal.
    refreshEvents();
}

void SetupListCommands::bnAddEvenTabClick()
{
    ++fm.lists.fMaxEvenTabSortNo;
    setup::EvenTabRow t;
    // The recId identifies the tab before it has a TAB_ID; its events refer to it through
    // tabRecId.
    t.recId = fm.lists.newRecId();
    t.TAB_NAME = GetUIString(sNewType);
    t.IMAGE_INDEX = 1;
    t.SORT_NO = fm.lists.fMaxEvenTabSortNo;
    t.COLUMN_SET = 1;
    fm.lists.dxEvenTabs.push_back(t);
    fm.fChangedEvent = true;
    refreshEvenTabs();
    setCurrentEvenTabRow(static_cast<int>(fm.lists.dxEvenTabs.size()) - 1);
}

void SetupListCommands::bnDelEvenTabClick()
{
    const int row = currentEvenTabRow();
    if (row < 0)
        return;
    const setup::EvenTabRow t = fm.lists.dxEvenTabs[static_cast<size_t>(row)];
    if (!yes(&fm, text::Format(GetUIString(sWarnDelType), {t.TAB_NAME})))
        return;
    // The keys of the tab's events are collected first, because the next statement removes the
    // rows that hold them. Events without a key are just dropped.
    for (const setup::EvenRow& e : fm.lists.dxEven)
        if (e.tabRecId == t.recId && e.TAB_EVEN_TYPE_ID)
            fm.lists.dxEvenDelete << *e.TAB_EVEN_TYPE_ID;
    std::erase_if(fm.lists.dxEven, [&t](const setup::EvenRow& e) { return e.tabRecId == t.recId; });
    if (t.TAB_ID)
        fm.lists.dxEvenTabsDelete << *t.TAB_ID;
    fm.lists.dxEvenTabs.erase(fm.lists.dxEvenTabs.begin() + row);
    fm.fChangedEvent = true;
    refreshEvenTabs();
}

void SetupListCommands::bnUpEvenTabClick()
{
    const int row = currentEvenTabRow();
    if (row <= 0)
        return;
    // The events need no change when a tab moves: they are tied to its recId, not to its position.
    swapSortNo(fm.lists.dxEvenTabs, row, row - 1);
    fm.fChangedEvent = true;
    refreshEvenTabs();
    setCurrentEvenTabRow(row - 1);
}

void SetupListCommands::bnDownEvenTabClick()
{
    const int row = currentEvenTabRow();
    if (row < 0 || row + 1 >= static_cast<int>(fm.lists.dxEvenTabs.size()))
        return;
    swapSortNo(fm.lists.dxEvenTabs, row, row + 1);
    fm.fChangedEvent = true;
    refreshEvenTabs();
    setCurrentEvenTabRow(row + 1);
}

void SetupListCommands::bnAddEvenClick()
{
    const int tab = currentEvenTabRow();
    const EditorHost& host = mainHooks().editors;
    if (tab < 0 || !host.ShowSearch)
        return;
    QMap<int, QString> chosen;
    if (!host.ShowSearch(0, -1, QString(), -1, -1, chosen, false))
        return;
    // This reference stays valid in the loop, since rows are added to dxEven and not to
    // dxEvenTabs.
    const setup::EvenTabRow& t = fm.lists.dxEvenTabs[static_cast<size_t>(tab)];
    for (auto it = chosen.cbegin(); it != chosen.cend(); ++it) {
        // Looked up again for each chosen event, so the one just added counts towards the highest
        // sort number. If the tab ends at 4, two new events get 5 and 6.
        const std::vector<int> rows = setup::tabEvents(fm.lists, t.recId);
        int maxSort = 0;
        bool listed = false;
        for (int r : rows) {
            listed = listed || fm.lists.dxEven[static_cast<size_t>(r)].EVEN_TYPE_ID == it.key();
            maxSort = std::max(maxSort, fm.lists.dxEven[static_cast<size_t>(r)].SORT_NO);
        }
        // An event type already on this tab is skipped, but the same type may stand on another
        // tab.
        if (listed)
            continue;
        // A tab without a TAB_ID gives 0 here; recId is the link that holds in both cases.
        fm.lists.dxEven.push_back({std::nullopt, t.TAB_ID.value_or(0), it.key(), it.value(), maxSort + 1, t.recId});
        fm.fChangedEvent = true;
    }
    refreshEvents();
}

void SetupListCommands::bnDelEvenClick()
{
    const int tab = currentEvenTabRow();
    if (tab < 0)
        return;
    const std::vector<int> rows = setup::tabEvents(fm.lists, fm.lists.dxEvenTabs[static_cast<size_t>(tab)].recId);
    const int row = fm.grdEvents->currentRow();
    if (row < 0 || row >= static_cast<int>(rows.size()))
        return;
    // From the grid row to the index in dxEven: with rows {4, 7, 9}, grid row 1 means dxEven[7].
    // Erasing by the grid row would hit an event of another tab.
    const int index = rows[static_cast<size_t>(row)];
    const setup::EvenRow e = fm.lists.dxEven[static_cast<size_t>(index)];
    if (!yes(&fm, text::Format(GetUIString(sWarnDelEvenType), {e.EVEN_TYPE_NAME})))
        return;
    if (e.TAB_EVEN_TYPE_ID)
        fm.lists.dxEvenDelete << *e.TAB_EVEN_TYPE_ID;
    fm.lists.dxEven.erase(fm.lists.dxEven.begin() + index);
    fm.fChangedEvent = true;
    refreshEvents();
}

void SetupListCommands::bnUpEvenClick()
{
    const int tab = currentEvenTabRow();
    const int row = fm.grdEvents->currentRow();
    if (tab < 0 || row <= 0)
        return;
    const std::vector<int> rows = setup::tabEvents(fm.lists, fm.lists.dxEvenTabs[static_cast<size_t>(tab)].recId);
    if (row >= static_cast<int>(rows.size()))
        return;
    // Neighbours in the grid may lie far apart in dxEven, with events of other tabs between them,
    // so only their sort numbers are exchanged and the rebuilt grid shows the new order.
    std::swap(fm.lists.dxEven[static_cast<size_t>(rows[static_cast<size_t>(row)])].SORT_NO,
              fm.lists.dxEven[static_cast<size_t>(rows[static_cast<size_t>(row - 1)])].SORT_NO);
    fm.fChangedEvent = true;
    refreshEvents();
    fm.grdEvents->selectRow(row - 1);
}

void SetupListCommands::bnDownEvenClick()
{
    const int tab = currentEvenTabRow();
    const int row = fm.grdEvents->currentRow();
    if (tab < 0 || row < 0)
        return;
    const std::vector<int> rows = setup::tabEvents(fm.lists, fm.lists.dxEvenTabs[static_cast<size_t>(tab)].recId);
    // The last event of the tab cannot move further down.
    if (row + 1 >= static_cast<int>(rows.size()))
        return;
    std::swap(fm.lists.dxEven[static_cast<size_t>(rows[static_cast<size_t>(row)])].SORT_NO,
              fm.lists.dxEven[static_cast<size_t>(rows[static_cast<size_t>(row + 1)])].SORT_NO);
    fm.fChangedEvent = true;
    refreshEvents();
    // The refresh keeps the grid position, which now shows the other event, so the selection is
    // moved along with the event.
    fm.grdEvents->selectRow(row + 1);
}

// --- General -------------------------------------------------------------------

void SetupListCommands::bnSelectFolderClick()
{
    // The dialog gets the present folder as its start. An empty result means that it was
    // cancelled, and neither the field nor the change flag is touched.
    const QString folder = ui::dialogs().folder(&fm, GetUIString(sSelectFolder), fm.edFolderProject->text());
    if (folder.isEmpty())
        return;
    fm.edFolderProject->setText(folder);
    fm.fChangedCommon = true;
}

} // namespace kl
