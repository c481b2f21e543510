/*
 * Lets the user reorder and hide the parts of a record panel and keeps the result in the registry.
 * The common form is a list of PanelItem, a widget's object name with its visibility: panelItems
 * reads it from a panel's box layout, applyPanelItems puts it back, and the dialog edits a copy.
 * Saving and restoring turn the same list into two comma-separated values. Since object names are
 * the identity throughout, a renamed widget loses its stored place, and a widget without a name
 * takes no part.
 */
#include "mainwindow/commands/PanelLayout.h"

#include "common/strings/UIStrings.h"
#include "platform/settings/Registry.h"

#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QSet>

namespace kl {

namespace {

// Null for a missing panel or for a layout that is not a box; the callers then read no items or
// change nothing.
QBoxLayout* boxOf(const QWidget* panel)
{
    return panel ? qobject_cast<QBoxLayout*>(panel->layout()) : nullptr;
}

// Panel object names and the sub-keys that hold their layouts. The sub-keys are stored names, so
// changing one makes the panel start again without its saved layout.
const std::pair<const char*, const char*> kPanelKeys[] = {
    {"lcPers", "LayoutControl_PersV16"},       {"lcPersCard", "LayoutControl_PersCard"},
    {"dxLayoutControl3", "LayoutControl_dxLayoutControl3"},
    {"lcFam", "LayoutControl_FamV5"},          {"lcFamCard", "LayoutControl_FamCard"},
    {"lcEvenPers", "LayoutControl_EvenPersV6"}, {"lcDoc", "LayoutControl_DocV4"},
    {"lcSour", "LayoutControl_Sour_V6"},       {"lcRepo", "LayoutControl_Repo_V2"},
    {"lcEvenType", "LayoutControl_EvenType"},  {"lcPlace", "LayoutControl_PlaceV2"},
    {"lcDyna", "LayoutControl_Dyna"},          {"lcReward", "LayoutControl_Reward"},
    {"lcCemetery", "LayoutControl_Cemetery"},  {"lcChurch", "LayoutControl_Church"},
    {"lcBattle", "LayoutControl_Battle"},
};

// What the user reads for a panel item: the part of the panel it holds,
// never the item's internal name.
QString itemCaption(const QString& name, int position)
{
    if (name.contains(QLatin1String("Tree")))
        return GetUIString(sPanelRelatives);
    if (name.contains(QLatin1String("Notes")))
        return GetUIString(sNote);
    // Tested before the dxLayoutControl prefix below, because a name can match both:
    // "dxLayoutControl3Item25" has to read as the photo, not as personal data.
    if (name.contains(QLatin1String("Foto")) || name.contains(QLatin1String("Photo")) || name.endsWith(QLatin1String("Item25"))
        || name.endsWith(QLatin1String("Item15")))
        return GetUIString(sPhoto);
    if (name.startsWith(QLatin1String("dxLayoutControl")))
        return GetUIString(sPersonalData);
    // The position counts from 0 and the caption from 1, so an unmatched item in the third row
    // gets the number 3.
    return GetUIString(sPanelPart).replace(QStringLiteral("%d"), QString::number(position + 1));
}

} // namespace

// For example, "lcReward" gives the main key followed by "LayoutControl_Reward". A panel missing
// from the table gives an empty string, not a usable path.
QString panelLayoutKey(const QString& panelName)
{
    for (const auto& [name, key] : kPanelKeys)
        if (panelName == QLatin1String(name))
            return QStringLiteral("SOFTWARE\\KL\\fmMain\\") + QString::fromLatin1(key);
    return {};
}

QList<PanelItem> panelItems(const QWidget* panel)
{
    QList<PanelItem> out;
    QBoxLayout* box = boxOf(panel);
    for (int i = 0; box && i < box->count(); ++i) {
        const QWidget* w = box->itemAt(i)->widget();
        // Spacers and nested layouts have no widget and are skipped. isHidden tells whether the
        // item itself was hidden; isVisible would also be false for every item of a page that is
        // not on screen.
        if (w && !w->objectName().isEmpty())
            out.append({w->objectName(), !w->isHidden()});
    }
    return out;
}

// Moves each listed widget to the next place from the front. With A, B, C in the box and the list
// C, A, C goes to place 0 and A to place 1, which leaves B last. Widgets not listed keep their
// order behind the listed ones, and a name not found in the box uses up no place.
void applyPanelItems(QWidget* panel, const QList<PanelItem>& items)
{
    QBoxLayout* box = boxOf(panel);
    if (!box)
        return;
    int place = 0;
    QSet<QString> seen;
    for (const PanelItem& item : items) {
        // A repeated name would move its widget a second time and take another place, so only its
        // first entry counts.
        if (seen.contains(item.name))
            continue;
        seen.insert(item.name);
        for (int i = 0; i < box->count(); ++i) {
            QWidget* w = box->itemAt(i)->widget();
            if (!w || w->objectName() != item.name)
                continue;
            // Read before the removal, because the layout item that holds both goes away with it.
            const int stretch = box->stretch(i);
            const Qt::Alignment align = box->itemAt(i)->alignment();
            box->removeWidget(w);
            box->insertWidget(std::min(place, static_cast<int>(box->count())), w, stretch, align);
            w->setVisible(item.visible);
            ++place;
            // The box has just been rearranged, so the index is no longer valid for scanning on.
            break;
        }
    }
}

// Hidden items stay in the order list as well, so they return to their old place when shown again:
// A, hidden B and C give "A,B,C" and "B". A comma in an object name would split it on reading.
void savePanelLayout(const QWidget* panel, const QString& keyPath)
{
    QStringList order, hidden;
    for (const PanelItem& item : panelItems(panel)) {
        order << item.name;
        if (!item.visible)
            hidden << item.name;
    }
    Registry reg;
    reg.openKey(keyPath, true);
    reg.writeString(QStringLiteral("ItemOrder"), order.join(QLatin1Char(',')));
    reg.writeString(QStringLiteral("HiddenItems"), hidden.join(QLatin1Char(',')));
}

bool restorePanelLayout(QWidget* panel, const QString& keyPath)
{
    Registry reg;
    // False means no layout was stored, and the panel is left as it is. A stored but empty order
    // returns true and moves nothing.
    if (!reg.openKey(keyPath, false) || !reg.valueExists(QStringLiteral("ItemOrder")))
        return false;
    const QStringList order = reg.readString(QStringLiteral("ItemOrder")).split(QLatin1Char(','), Qt::SkipEmptyParts);
    const QStringList hidden = reg.readString(QStringLiteral("HiddenItems")).split(QLatin1Char(','), Qt::SkipEmptyParts);
    QList<PanelItem> items;
    // The order list decides which items exist; a name found only among the hidden ones has no
    // effect.
    for (const QString& name : order)
        items.append({name.trimmed(), !hidden.contains(name.trimmed())});
    applyPanelItems(panel, items);
    return true;
}

TfmLayoutCustomize::TfmLayoutCustomize(const QList<PanelItem>& items, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TfmLayoutCustomize"));
    setWindowTitle(GetUIString(sCustomizeLayout));
    auto* row = new QHBoxLayout(this);
    lbItems = new QListWidget(this);
    lbItems->setObjectName(QStringLiteral("lbItems"));
    for (const PanelItem& item : items) {
        // The count is taken before the new row joins the list, so it equals the row's own index.
        auto* li = new QListWidgetItem(itemCaption(item.name, lbItems->count()), lbItems);
        // Captions may repeat, for instance for two photo items, so the object name travels with
        // the row and items reads it back from there.
        li->setData(Qt::UserRole, item.name);
        li->setFlags(li->flags() | Qt::ItemIsUserCheckable);
        li->setCheckState(item.visible ? Qt::Checked : Qt::Unchecked);
    }
    if (lbItems->count() > 0)
        lbItems->setCurrentRow(0);
    row->addWidget(lbItems, 1);
    auto* side = new QVBoxLayout;
    auto* up = new QPushButton(GetUIString(sUp), this);
    up->setObjectName(QStringLiteral("bnUp"));
    connect(up, &QPushButton::clicked, this, [this] { move(-1); });
    auto* down = new QPushButton(GetUIString(sDown), this);
    down->setObjectName(QStringLiteral("bnDown"));
    connect(down, &QPushButton::clicked, this, [this] { move(1); });
    side->addWidget(up);
    side->addWidget(down);
    side->addStretch(1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Vertical, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(GetUIString(sCancel));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    side->addWidget(buttons);
    row->addLayout(side);
}

// The rows from top to bottom are the new order and the check marks the visibility. The dialog
// does not touch the panel itself; its caller applies this list.
QList<PanelItem> TfmLayoutCustomize::items() const
{
    QList<PanelItem> out;
    for (int i = 0; i < lbItems->count(); ++i)
        out.append({lbItems->item(i)->data(Qt::UserRole).toString(), lbItems->item(i)->checkState() == Qt::Checked});
    return out;
}

void TfmLayoutCustomize::move(int by)
{
    const int from = lbItems->currentRow();
    const int to = from + by;
    // Stops at both ends, and also when no row is current: the first row moved up would give -1.
    if (from < 0 || to < 0 || to >= lbItems->count())
        return;
    QListWidgetItem* item = lbItems->takeItem(from);
    // The target index fits the list after the removal. Moving row 1 down gives 2, and as the
    // former row 2 has slipped to 1, the item lands right behind it.
    lbItems->insertItem(to, item);
    // Keeps the moved row current, so repeated clicks carry the same item on.
    lbItems->setCurrentRow(to);
}

} // namespace kl
