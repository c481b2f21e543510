/*
 * Shows a column of checkable headers, each followed by its group's item list and own widget,
 * which are visible only while the group is active. A group's index in groups_ is also its button
 * id, so a header click goes straight to setActiveGroup, which switches visibility and emits the
 * change. The layout alone holds the visual order: groupOrder reads the names back from it and
 * setGroupOrder rebuilds it, while groups_ keeps its sequence. Code that adds a header, list or
 * widget then calls relayout to place it.
 */
#include "platform/ui/SideBar.h"

#include <algorithm>

#include <QButtonGroup>
#include <QContextMenuEvent>
#include <QListWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace kl::ui {

namespace {
constexpr int kTagRole = Qt::UserRole + 1;
constexpr int kNameRole = Qt::UserRole + 2;
}

SideBar::SideBar(QWidget* parent)
    : QWidget(parent)
{
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(2, 2, 2, 2);
    column_->setSpacing(1);
    column_->addStretch(1);
    buttons_ = new QButtonGroup(this);
    buttons_->setExclusive(true);
    // idClicked follows a click, not setChecked, so the setChecked call in setActiveGroup does not
    // lead back here.
    connect(buttons_, &QButtonGroup::idClicked, this, [this](int id) { setActiveGroup(id); });
}

// Group names have to be unique: setGroupOrder matches groups by name, so a second group with the
// same name would get no place in the column.
int SideBar::addGroup(const QString& name, const QString& caption, const QIcon& icon)
{
    Group g;
    g.name = name;
    g.header = new QToolButton(this);
    // groupOrder reads this object name back as the group's name.
    g.header->setObjectName(name);
    g.header->setText(caption);
    g.header->setIcon(icon);
    g.header->setCheckable(true);
    g.header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    g.header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    g.header->setIconSize(QSize(24, 24));
    const int id = static_cast<int>(groups_.size());
    buttons_->addButton(g.header, id);
    groups_.push_back(g);
    relayout();
    return id;
}

// The list is made with the group's first item, so a group without items keeps a null list, which
// the other methods check for.
void SideBar::addItem(int group, const QString& name, const QString& caption, int tag, const QIcon& icon)
{
    if (group < 0 || group >= groupCount())
        return;
    Group& g = groups_[static_cast<size_t>(group)];
    if (!g.items) {
        g.items = new QListWidget(this);
        g.items->setObjectName(g.name + QStringLiteral("_items"));
        g.items->setFrameShape(QFrame::NoFrame);
        g.items->setVisible(active_ == group);
        connect(g.items, &QListWidget::itemClicked, this,
                [this](QListWidgetItem* item) { Q_EMIT itemClicked(item->data(kTagRole).toInt()); });
        relayout();
    }
    auto* item = new QListWidgetItem(icon, caption, g.items);
    item->setData(kTagRole, tag);
    item->setData(kNameRole, name);
}

void SideBar::setGroupWidget(int group, QWidget* widget)
{
    if (group < 0 || group >= groupCount() || !widget)
        return;
    Group& g = groups_[static_cast<size_t>(group)];
    g.content = widget;
    widget->setParent(this);
    // setParent hides the widget, so its visibility has to be set afterwards.
    widget->setVisible(active_ == group);
    relayout();
}

int SideBar::groupIndex(const QString& name) const
{
    for (size_t i = 0; i < groups_.size(); ++i)
        if (groups_[i].name == name)
            return static_cast<int>(i);
    return -1;
}

QString SideBar::groupName(int group) const
{
    return group >= 0 && group < groupCount() ? groups_[static_cast<size_t>(group)].name : QString();
}

void SideBar::setGroupCaption(int group, const QString& caption)
{
    if (group < 0 || group >= groupCount())
        return;
    groups_[static_cast<size_t>(group)].header->setText(caption);
    // The bar is never narrower than its longest caption with its count.
    int widest = 0;
    // All headers are measured again, so the minimum also shrinks when the longest caption gets
    // shorter: a widest header of 120 gives 120 + 2 + 2 = 124.
    for (const Group& g : groups_)
        widest = std::max(widest, g.header->sizeHint().width());
    const QMargins m = column_->contentsMargins();
    setMinimumWidth(widest + m.left() + m.right());
}

QString SideBar::groupCaption(int group) const
{
    return group >= 0 && group < groupCount() ? groups_[static_cast<size_t>(group)].header->text() : QString();
}

void SideBar::setGroupHint(int group, const QString& hint)
{
    if (group >= 0 && group < groupCount())
        groups_[static_cast<size_t>(group)].header->setToolTip(hint);
}

// The name is looked up across all groups and every item carrying it is changed, while itemCaption
// returns the first match.
void SideBar::setItemCaption(const QString& name, const QString& caption)
{
    for (const Group& g : groups_) {
        if (!g.items)
            continue;
        for (int i = 0; i < g.items->count(); ++i)
            if (g.items->item(i)->data(kNameRole).toString() == name)
                g.items->item(i)->setText(caption);
    }
}

QString SideBar::itemCaption(const QString& name) const
{
    for (const Group& g : groups_) {
        if (!g.items)
            continue;
        for (int i = 0; i < g.items->count(); ++i)
            if (g.items->item(i)->data(kNameRole).toString() == name)
                return g.items->item(i)->text();
    }
    return {};
}

void SideBar::selectItem(int group, int tag)
{
    if (group < 0 || group >= groupCount() || !groups_[static_cast<size_t>(group)].items)
        return;
    QListWidget* list = groups_[static_cast<size_t>(group)].items;
    const QSignalBlocker block(list);
    // The loop runs to the end: with a tag used twice the last row wins, and an unknown tag leaves
    // the current row as it was.
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->data(kTagRole).toInt() == tag)
            list->setCurrentRow(i);
}

int SideBar::selectedItemTag(int group) const
{
    if (group < 0 || group >= groupCount() || !groups_[static_cast<size_t>(group)].items)
        return -1;
    const QListWidgetItem* item = groups_[static_cast<size_t>(group)].items->currentItem();
    return item ? item->data(kTagRole).toInt() : -1;
}

void SideBar::setActiveGroup(int group)
{
    if (group < 0 || group >= groupCount())
        return;
    // A call from code has to check the header itself; the exclusive button group then unchecks
    // the previous one.
    groups_[static_cast<size_t>(group)].header->setChecked(true);
    // A click on the header that is already active ends here, so the signal comes once per change.
    if (group == active_)
        return;
    active_ = group;
    for (size_t i = 0; i < groups_.size(); ++i)
    {
        if (groups_[i].items)
            groups_[i].items->setVisible(static_cast<int>(i) == group);
        if (groups_[i].content)
            groups_[i].content->setVisible(static_cast<int>(i) == group);
    }
    Q_EMIT activeGroupChanged(group);
}

QStringList SideBar::groupOrder() const
{
    QStringList out;
    // Item lists and the final stretch fail the cast and are skipped.
    for (int i = 0; i < column_->count(); ++i)
        if (auto* b = qobject_cast<QToolButton*>(column_->itemAt(i)->widget()))
            out << b->objectName();
    return out;
}

// Names that no group has are ignored. With groups a, b, c the order {c, x} puts c, a, b in the
// column, while a, b, c keep the indexes 0, 1, 2.
void SideBar::setGroupOrder(const QStringList& names)
{
    std::vector<Group> ordered;
    for (const QString& n : names) {
        const int i = groupIndex(n);
        if (i >= 0)
            ordered.push_back(groups_[static_cast<size_t>(i)]);
    }
    // Groups the stored order lacks keep their place after the known ones.
    for (const Group& g : groups_) {
        bool found = false;
        for (const Group& o : ordered)
            found = found || o.name == g.name;
        if (!found)
            ordered.push_back(g);
    }
    // Indexes stay the groups' own ids; only the visual order changes.
    while (column_->count() > 0)
        delete column_->takeAt(0);
    // The loop above deleted only the layout items; the widgets are still children of the bar and
    // can be added again.
    for (const Group& g : ordered) {
        column_->addWidget(g.header);
        if (g.items)
            column_->addWidget(g.items, 1);
        if (g.content)
            column_->addWidget(g.content, 1);
    }
    column_->addStretch(1);
}

void SideBar::setSmallIcons(bool small)
{
    small_ = small;
    for (const Group& g : groups_) {
        g.header->setIconSize(small ? QSize(16, 16) : QSize(24, 24));
        if (g.items)
            g.items->setIconSize(small ? QSize(16, 16) : QSize(24, 24));
    }
}

void SideBar::contextMenuEvent(QContextMenuEvent* event)
{
    Q_EMIT contextMenuRequested(event->globalPos());
    event->accept();
}

// Reading the order first keeps the present arrangement. What the column lacks is then added: a
// new header at the end, a new list or widget under its header.
void SideBar::relayout()
{
    setGroupOrder(groupOrder());
}

} // namespace kl::ui
