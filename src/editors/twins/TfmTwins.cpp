/*
 * Lets the user sort the children of one birth family into numbered twin groups, working on a copy
 * in memory and writing it back when the dialog is accepted. TwinsData reads the family and
 * applies the grouping rules; TfmTwins shows that state in two grids and passes clicks to it.
 * After a tick, an added group or a deleted group, refresh() redraws both grids from the data,
 * with refreshing_ keeping the redraw from being taken for user input. Accepting runs done(), then
 * SaveTwins(), which checks the group sizes and calls store() inside a transaction.
 */
#include "editors/twins/TfmTwins.h"

#include "common/MainState.h"
#include "common/report/ShowTrace.h"
#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
#include "database/relations/RelationSql.h"
#include "platform/db/Connection.h"
#include "platform/settings/Registry.h"
#include "platform/text/Format.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/ThemeIcon.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/OkCancel.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace kl {

// ---- the data ----

void TwinsData::load(int persId)
{
    // Everything is cleared first so that a second load() leaves nothing of the earlier family
    // behind.
    famId = 0;
    father.clear();
    mother.clear();
    groups.clear();
    children.clear();
    // The left joins keep a family that lacks one parent; that name then comes back null and shows
    // as empty text. If the person has several matching CHILD rows, the one with the lowest
    // CHILD_ID decides the family.
    const auto fam = rel::firstRow(QStringLiteral("SELECT F.FAM_ID, P1.DISPLAY_NAME, P2.DISPLAY_NAME FROM ((CHILD AS C INNER "
                                                  "JOIN FAM AS F ON F.FAM_ID = C.FAM_ID) LEFT OUTER JOIN PERS AS P1 ON "
                                                  "F.PERS1_ID = P1.PERS_ID) LEFT OUTER JOIN PERS AS P2 ON F.PERS2_ID = "
                                                  "P2.PERS_ID WHERE C.PERS_ID = ? AND C.TYPE_ID = 1 ORDER BY C.CHILD_ID"),
                                   {{QString(), persId}});
    // Without a family, famId stays 0 and both lists stay empty, so not even the placeholder group
    // added at the end exists.
    if (fam.empty())
        return;
    famId = fam[0].toInt();
    father = fam[1].toString();
    mother = fam[2].toString();
    // A key's position here plus one is its group number. Children with keys 40, null, 52, 40 give
    // keys {40, 52} and groups 1, 0, 2, 1.
    std::vector<int> keys; // TWINS keys in order of first appearance
    for (const auto& r : rel::rows(QStringLiteral("SELECT C.CHILD_ID, C.TWINS_ID, P.DISPLAY_NAME FROM CHILD AS C INNER JOIN "
                                                  "PERS AS P ON C.PERS_ID = P.PERS_ID WHERE C.FAM_ID = ? AND C.TYPE_ID = 1 "
                                                  "ORDER BY C.CHILD_ID"),
                                   {{QString(), famId}})) {
        Child c;
        c.childId = r[0].toInt();
        c.name = r[2].toString();
        const int key = r[1].isNull() ? 0 : r[1].toInt();
        if (key > 0) {
            auto it = std::find(keys.begin(), keys.end(), key);
            if (it == keys.end()) {
                // Once nine keys are known, a child with a further key keeps group 0, because the
                // grid has no column for a tenth group.
                if (static_cast<int>(keys.size()) < kMaxGroups) {
                    keys.push_back(key);
                    c.group = static_cast<int>(keys.size());
                }
            } else {
                c.group = static_cast<int>(it - keys.begin()) + 1;
            }
        }
        children.push_back(c);
    }
    for (size_t i = 0; i < keys.size(); ++i) {
        Group g;
        g.number = static_cast<int>(i) + 1;
        // The family is part of the condition, so a key whose TWINS row belongs to another family
        // yields no type (-1) rather than that row's type.
        const auto t = rel::firstRow(QStringLiteral("SELECT TYPE_ID FROM TWINS WHERE TWINS_ID = ? AND FAM_ID = ?"),
                                     {{QString(), keys[i]}, {QString(), famId}});
        g.typeId = t.empty() || t[0].isNull() ? -1 : t[0].toInt();
        groups.push_back(g);
    }
    // The placeholder gives the dialog a row to tick into. It counts as a short group until two
    // children are ticked in it.
    if (groups.empty())
        groups.push_back(Group{});
}

// The new number is the old size plus one, which keeps the rule that the group at index i has
// number i + 1. The grids rely on this when they use rows and columns as group positions.
bool TwinsData::addGroup()
{
    if (static_cast<int>(groups.size()) >= kMaxGroups)
        return false;
    Group g;
    g.number = static_cast<int>(groups.size()) + 1;
    groups.push_back(g);
    return true;
}

// Ignores an index out of range and refuses to remove the last remaining group, so a loaded family
// keeps at least one.
void TwinsData::deleteGroup(int index)
{
    if (index < 0 || index >= static_cast<int>(groups.size()) || groups.size() < 2)
        return;
    // The number is copied before the erase because the children are matched against it
    // afterwards. With groups 1, 2, 3 and index 1, k is 2: children of group 2 go to 0, those of
    // group 3 go to 2, and the remaining groups become 1 and 2.
    const int k = groups[index].number;
    groups.erase(groups.begin() + index);
    // The ticks of later groups move down before the renumbering.
    for (Child& c : children) {
        if (c.group == k)
            c.group = 0;
        else if (c.group > k)
            c.group -= 1;
    }
    for (size_t i = 0; i < groups.size(); ++i)
        groups[i].number = static_cast<int>(i) + 1;
}

bool TwinsData::setTick(int childIndex, int groupNumber, bool on)
{
    if (childIndex < 0 || childIndex >= static_cast<int>(children.size()))
        return false;
    Child& c = children[childIndex];
    // A child has a single group field, so moving it to another group takes two steps: clear the
    // old tick, then set the new one.
    if (c.group != 0 && c.group != groupNumber)
        return false;
    c.group = on ? groupNumber : 0;
    return true;
}

// Counts the children per group on each call. Since group numbers start at 1, the result 0 can
// double as "no short group", and SaveTwins() tests it directly as a condition.
int TwinsData::firstShortGroup() const
{
    for (const Group& g : groups) {
        const auto n = std::count_if(children.begin(), children.end(), [&](const Child& c) { return c.group == g.number; });
        if (n < 2)
            return g.number;
    }
    return 0;
}

void TwinsData::store() const
{
    // The children are detached before the TWINS rows go, so no child of the family points at a
    // deleted row in between. All groups are then written anew, which means their keys change with
    // each save even if nothing was edited.
    rel::exec(QStringLiteral("UPDATE CHILD SET TWINS_ID = NULL WHERE FAM_ID = ? AND TYPE_ID = 1"), {{QString(), famId}});
    rel::exec(QStringLiteral("DELETE FROM TWINS WHERE FAM_ID = ?"), {{QString(), famId}});
    for (const Group& g : groups) {
        // A group without a chosen type is written as 0, so the next load shows it with the first
        // entry of the type box instead of an empty one.
        rel::exec(QStringLiteral("INSERT INTO TWINS (FAM_ID, TYPE_ID) VALUES (?, ?)"),
                  {{QString(), famId}, {QString(), g.typeId < 0 ? 0 : g.typeId}});
        // The key must be read right after the insert and before the updates below, which use it
        // to link the children of this group.
        const qint64 key = dmMain->ADOConnection.lastInsertId();
        for (const Child& c : children)
            if (c.group == g.number)
                rel::exec(QStringLiteral("UPDATE CHILD SET TWINS_ID = ? WHERE CHILD_ID = ?"),
                          {{QString(), key}, {QString(), c.childId}});
    }
}

// ---- the dialog ----

TfmTwins::TfmTwins(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fmTwins"));
    resize(640, 460);
    auto* layout = new QVBoxLayout(this);
    auto* parents = new QFormLayout;
    edFatherName = new QLineEdit(this);
    edFatherName->setObjectName(QStringLiteral("edFatherName"));
    edMotherName = new QLineEdit(this);
    edMotherName->setObjectName(QStringLiteral("edMotherName"));
    for (QLineEdit* e : {edFatherName, edMotherName}) {
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
    }
    parents->addRow(new QLabel(this), edFatherName);
    parents->addRow(new QLabel(this), edMotherName);
    // The parents' form has to be the first item of the dialog's layout: Localize() finds it by
    // position 0 in order to set its labels.
    layout->addLayout(parents);

    auto* groupsBox = new QGroupBox(this);
    groupsBox->setObjectName(QStringLiteral("lcGroups"));
    auto* g = new QHBoxLayout(groupsBox);
    grdGroupTwins = new QTableWidget(0, 2, groupsBox);
    grdGroupTwins->setObjectName(QStringLiteral("grdGroupTwins"));
    grdGroupTwins->verticalHeader()->setVisible(false);
    grdGroupTwins->horizontalHeader()->setStretchLastSection(true);
    grdGroupTwins->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdGroupTwins->setSelectionMode(QAbstractItemView::SingleSelection);
    grdGroupTwins->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdGroupTwins->horizontalHeader()->setMinimumSectionSize(110);
    grdGroupTwins->setMaximumHeight(150);
    {
        // The chosen group stays readable while the focus is elsewhere.
        QPalette pal = grdGroupTwins->palette();
        // Qt draws a selection with the inactive colours when the window or view lacks focus;
        // copying the active ones over keeps the row visible that bnDelGroup would act on.
        pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
        pal.setColor(QPalette::Inactive, QPalette::HighlightedText, pal.color(QPalette::Active, QPalette::HighlightedText));
        grdGroupTwins->setPalette(pal);
    }
    g->addWidget(grdGroupTwins, 1);
    auto* gb = new QVBoxLayout;
    bnAddGroup = new QPushButton(ui::themedIcon({QStringLiteral("list-add")}, ui::badgeIcon(QStringLiteral("+"), Qt::darkGreen)),
                                 QString(), groupsBox);
    bnAddGroup->setObjectName(QStringLiteral("bnAddGroup"));
    bnDelGroup = new QPushButton(ui::themedIcon({QStringLiteral("list-remove")}, ui::badgeIcon(QStringLiteral("-"), Qt::darkRed)),
                                 QString(), groupsBox);
    bnDelGroup->setObjectName(QStringLiteral("bnDelGroup"));
    for (QPushButton* b : {bnAddGroup, bnDelGroup}) {
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then
        // add or delete a group.
        b->setAutoDefault(false);
        gb->addWidget(b);
    }
    gb->addStretch(1);
    g->addLayout(gb);
    layout->addWidget(groupsBox);
    connect(bnAddGroup, &QPushButton::clicked, this, [this] { bnAddGroupClick(); });
    connect(bnDelGroup, &QPushButton::clicked, this, [this] { bnDelGroupClick(); });

    auto* childrenBox = new QGroupBox(this);
    childrenBox->setObjectName(QStringLiteral("lcChildren"));
    auto* c = new QVBoxLayout(childrenBox);
    // Column 0 holds the name and column k the boxes of group k, so a column index is directly a
    // group number. All nine columns exist from the start and refresh() hides the surplus ones.
    grdTwins = new QTableWidget(0, 1 + TwinsData::kMaxGroups, childrenBox);
    grdTwins->setObjectName(QStringLiteral("grdTwins"));
    grdTwins->verticalHeader()->setVisible(false);
    grdTwins->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdTwins->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    c->addWidget(grdTwins);
    layout->addWidget(childrenBox, 1);
    connect(grdTwins, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // Filling the grid also emits itemChanged; without the flag, refresh() would call itself
        // again through this handler. Column 0 is the name and carries no tick.
        if (refreshing_ || item->column() < 1)
            return;
        // One group per child: a box of another group stays as it was.
        data.setTick(item->row(), item->column(), item->checkState() == Qt::Checked);
        refresh();
    });

    const ui::OkCancel okCancel = ui::addOkCancel(this, layout);
    bnOk = okCancel.ok;
    bnCancel = okCancel.cancel;
    // Needs the widgets above to exist, since it looks up the labels and boxes and sets the
    // headers of both grids.
    Localize();
    applyMainFont(this);
    Registry::restorePlacement(this, QString::fromLatin1(kRegistryKey));
}

TfmTwins::~TfmTwins() = default;

void TfmTwins::Localize()
{
    setWindowTitle(GetUIString(LocRes::sTwins));
    // Walks from the field to the dialog's layout and takes its first item; the labels were
    // created without text and no pointer to them was kept.
    auto* form = qobject_cast<QFormLayout*>(edFatherName->parentWidget()->layout()->itemAt(0)->layout());
    if (form) {
        if (auto* l = qobject_cast<QLabel*>(form->labelForField(edFatherName)))
            l->setText(GetUIString(LocRes::sFather));
        if (auto* l = qobject_cast<QLabel*>(form->labelForField(edMotherName)))
            l->setText(GetUIString(LocRes::sMother));
    }
    findChild<QGroupBox*>(QStringLiteral("lcGroups"))->setTitle(GetUIString(LocRes::sGroupsTwins));
    findChild<QGroupBox*>(QStringLiteral("lcChildren"))->setTitle(GetUIString(LocRes::sSelectTwins));
    bnAddGroup->setText(GetUIString(LocRes::sAdd));
    bnDelGroup->setText(GetUIString(LocRes::sDel));
    bnCancel->setText(GetUIString(LocRes::sCancel).remove(QLatin1Char('&')));
    grdGroupTwins->setHorizontalHeaderLabels({GetUIString(LocRes::sGroupTwins), GetUIString(LocRes::sTypeTwins)});
    QStringList heads{GetUIString(LocRes::sPersonName)};
    for (int i = 1; i <= TwinsData::kMaxGroups; ++i)
        heads << text::Format(GetUIString(LocRes::sTwinsGroup), {i});
    grdTwins->setHorizontalHeaderLabels(heads);
}

void TfmTwins::load(int persId)
{
    data.load(persId);
    edFatherName->setText(data.father);
    edMotherName->setText(data.mother);
    refresh();
}

// Rebuilds both grids from data and can be called at any time after a change to it. The data
// itself is not altered here.
void TfmTwins::refresh()
{
    refreshing_ = true;
    // Read before the row count changes, because shrinking the table can move the current row.
    const int currentGroup = grdGroupTwins->currentRow();
    grdGroupTwins->setRowCount(static_cast<int>(data.groups.size()));
    for (int r = 0; r < static_cast<int>(data.groups.size()); ++r) {
        TwinsData::Group& g = data.groups[r];
        auto* name = new QTableWidgetItem(QStringLiteral("Группа %1").arg(g.number));
        name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        grdGroupTwins->setItem(r, 0, name);
        // Each row keeps its type box; a rebuilt one would linger until the next event loop turn.
        auto* type = qobject_cast<QComboBox*>(grdGroupTwins->cellWidget(r, 1));
        if (!type) {
            type = new QComboBox;
            type->addItem(GetUIString(LocRes::sTypeTwins1));
            type->addItem(GetUIString(LocRes::sTypeTwins2));
            // The handler captures the row, not a group, so after a deletion it serves whichever
            // group has moved into that row. The bounds check covers a row that has no group.
            connect(type, &QComboBox::currentIndexChanged, this, [this, r](int index) {
                if (!refreshing_ && r < static_cast<int>(data.groups.size()))
                    data.groups[r].typeId = index;
            });
            grdGroupTwins->setCellWidget(r, 1, type);
        }
        // An index of -1 leaves the box blank, matching "no type chosen". The change signal this
        // may raise is ignored because refreshing_ is set.
        type->setCurrentIndex(g.typeId);
    }
    grdGroupTwins->resizeColumnToContents(0);
    grdGroupTwins->resizeRowsToContents();
    // The emptiness check is required: std::clamp needs its lower bound not to exceed the upper
    // one, and with no groups the upper would be -1. After deleting the last of three groups, row
    // 2 is clamped to 1; with no current row, -1 becomes 0.
    if (!data.groups.empty())
        grdGroupTwins->setCurrentCell(std::clamp(currentGroup, 0, static_cast<int>(data.groups.size()) - 1), 0);
    grdTwins->setRowCount(static_cast<int>(data.children.size()));
    for (int r = 0; r < static_cast<int>(data.children.size()); ++r) {
        const TwinsData::Child& c = data.children[r];
        auto* name = new QTableWidgetItem(c.name);
        name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        grdTwins->setItem(r, 0, name);
        for (int k = 1; k <= TwinsData::kMaxGroups; ++k) {
            auto* box = new QTableWidgetItem;
            Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
            // A child in group 2 has only its column 2 box enabled; clearing that tick sets the
            // group to 0 and enables the child's boxes in all columns again.
            if (c.group == 0 || c.group == k)
                flags |= Qt::ItemIsEnabled;
            box->setFlags(flags);
            box->setCheckState(c.group == k ? Qt::Checked : Qt::Unchecked);
            grdTwins->setItem(r, k, box);
        }
    }
    // With two groups, columns 3 to 9 are hidden. Showing them again as well matters when a group
    // has just been added.
    for (int k = 1; k <= TwinsData::kMaxGroups; ++k)
        grdTwins->setColumnHidden(k, k > static_cast<int>(data.groups.size()));
    bnDelGroup->setEnabled(data.groups.size() > 1);
    bnAddGroup->setEnabled(static_cast<int>(data.groups.size()) < TwinsData::kMaxGroups);
    refreshing_ = false;
}

void TfmTwins::bnAddGroupClick()
{
    if (data.addGroup()) {
        refresh();
        // refresh() restores the former current row, so the new group is selected only after it.
        grdGroupTwins->setCurrentCell(static_cast<int>(data.groups.size()) - 1, 0);
    }
}

void TfmTwins::bnDelGroupClick()
{
    const int row = grdGroupTwins->currentRow();
    if (data.groups.size() < 2 || row < 0 || row >= static_cast<int>(data.groups.size()))
        return;
    const QString name = QStringLiteral("Группа %1").arg(data.groups[row].number);
    // No is the default button, and anything but an explicit Yes leaves the group in place.
    if (ui::messageBox(QStringLiteral("Вы действительно хотите удалить группу %1 ?").arg(name), GetUIString(LocRes::sConfirmation),
                       ui::Button::Yes | ui::Button::No, ui::Icon::Question, ui::Button::No, this)
        != ui::Button::Yes)
        return;
    data.deleteGroup(row);
    refresh();
}

// Checks the sizes before touching the database. An exception during the save skips commit(), is
// shown through ShowTrace, and gives false.
bool TfmTwins::SaveTwins()
{
    if (const int shortGroup = data.firstShortGroup()) {
        ui::messageBox(QStringLiteral("Отметьте два или более близнеца. (Группа %1)").arg(shortGroup), GetUIString(LocRes::sWarning),
                       static_cast<int>(ui::Button::Ok), ui::Icon::Warning, ui::Button::None, this);
        return false;
    }
    ui::WaitScope wait;
    try {
        // Clearing, deleting and inserting belong together: a stop halfway through store() would
        // otherwise leave the family with its old groups gone and the new ones incomplete.
        db::Transaction t(dmMain->ADOConnection);
        data.store();
        t.commit();
    } catch (const std::exception& e) {
        ShowTrace(e);
        return false;
    }
    return true;
}

void TfmTwins::done(int result)
{
    // Returning before QDialog::done() is what keeps the dialog open after a failed check or save.
    // Cancelling skips the save, but the window placement is stored either way.
    if (result == QDialog::Accepted && !SaveTwins())
        return;
    Registry::savePlacement(this, QString::fromLatin1(kRegistryKey));
    QDialog::done(result);
}

// The family is loaded before the dialog is shown. Because done() passes Accepted on only after
// SaveTwins() succeeds, the result also tells the caller that the groups were written.
bool ShowTwins(int persId)
{
    TfmTwins dialog(QApplication::activeWindow());
    dialog.load(persId);
    return ui::execModal(dialog) == QDialog::Accepted;
}

} // namespace kl
