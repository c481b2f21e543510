#include "editors/eventtypes/CategoryTreeBox.h"

#include "database/TdmMain.h"
#include "database/relations/RelationSql.h"

#include <QHash>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTreeView>

namespace kl {

namespace {

constexpr int kIdRole = Qt::UserRole;

} // namespace

CategoryTreeBox::CategoryTreeBox(QWidget* parent)
    : QComboBox(parent)
{
    model_ = new QStandardItemModel(this);
    tree_ = new QTreeView(this);
    tree_->setObjectName(QStringLiteral("tvCategory"));
    tree_->setHeaderHidden(true);
    tree_->setRootIsDecorated(true);
    tree_->setItemsExpandable(true);
    tree_->setUniformRowHeights(true);
    setModel(model_);
    setView(tree_);
    setMaxVisibleItems(16);
    // The box reports only the row of a pick; the tree's current index is the category picked.
    connect(this, &QComboBox::activated, this, [this] {
        const QModelIndex picked = tree_->currentIndex();
        if (!picked.isValid())
            return;
        setCurrentModelIndex(picked);
        Q_EMIT categoryPicked(picked.data(kIdRole).toInt());
    });
}

void CategoryTreeBox::setCategories(const std::vector<Category>& categories)
{
    const QSignalBlocker block(this);
    model_->clear();
    QHash<int, const Category*> byId;
    for (const Category& c : categories)
        if (!byId.contains(c.id))
            byId.insert(c.id, &c);
    // A category hangs below its parent unless the parent is missing or the
    // category sits in a loop of parents; such a category starts a top-level
    // branch. A chain that runs into a loop above it stays below that loop.
    auto isTopLevel = [&byId](const Category& c) {
        if (!byId.contains(c.parentId))
            return true;
        QList<int> seen{c.id};
        for (const Category* p = byId.value(c.parentId); p; p = byId.value(p->parentId)) {
            if (p->id == c.id)
                return true;
            if (seen.contains(p->id))
                return false;
            seen.append(p->id);
        }
        return false;
    };
    // The category picture of the main window's event tree.
    const QIcon folder = dmMain ? dmMain->il16.icon(34) : QIcon();
    QHash<int, QStandardItem*> items;
    QList<const Category*> pending;
    for (const Category& c : categories) {
        if (items.contains(c.id))
            continue;
        auto* item = new QStandardItem(folder, c.name);
        item->setEditable(false);
        item->setData(c.id, kIdRole);
        items.insert(c.id, item);
        pending.append(&c);
    }
    for (const Category* c : pending) {
        QStandardItem* item = items.value(c->id);
        if (isTopLevel(*c))
            model_->appendRow(item);
        else
            items.value(c->parentId)->appendRow(item);
    }
    tree_->expandAll();
    setCurrentIndex(-1);
}

void CategoryTreeBox::loadCategories()
{
    std::vector<Category> list;
    for (const auto& r : rel::rows(QStringLiteral("SELECT EVEN_CAT_ID, PARENT_ID, EVEN_CAT_NAME FROM EVEN_CAT "
                                                  "ORDER BY EVEN_CAT_NAME, EVEN_CAT_ID")))
        list.push_back({r[0].toInt(), r[1].isNull() ? -1 : r[1].toInt(), r[2].toString()});
    setCategories(list);
}

QModelIndex CategoryTreeBox::indexOf(int id) const
{
    const QModelIndexList found =
        model_->match(model_->index(0, 0), kIdRole, id, 1, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? QModelIndex() : found.first();
}

void CategoryTreeBox::setCurrentModelIndex(const QModelIndex& index)
{
    const QSignalBlocker block(this);
    // The box can only make a row of its root current: open the item's parent
    // as root for the moment.
    setRootModelIndex(index.parent());
    setCurrentIndex(index.row());
    setRootModelIndex(QModelIndex());
    tree_->setRootIndex(QModelIndex());
}

bool CategoryTreeBox::selectCategory(int id)
{
    const QModelIndex index = indexOf(id);
    if (!index.isValid()) {
        const QSignalBlocker block(this);
        setCurrentIndex(-1);
        return false;
    }
    setCurrentModelIndex(index);
    return true;
}

int CategoryTreeBox::categoryId() const
{
    const QVariant id = currentData(kIdRole);
    return id.isValid() ? id.toInt() : -1;
}

int CategoryTreeBox::firstCategoryId() const
{
    return model_->rowCount() > 0 ? model_->index(0, 0).data(kIdRole).toInt() : -1;
}

bool CategoryTreeBox::containsCategory(int id) const
{
    return indexOf(id).isValid();
}

void CategoryTreeBox::showPopup()
{
    tree_->setMinimumWidth(width());
    tree_->expandAll();
    QComboBox::showPopup();
    const int current = categoryId();
    QModelIndex at = current >= 0 ? indexOf(current) : QModelIndex();
    if (!at.isValid())
        at = model_->index(0, 0);
    if (at.isValid()) {
        tree_->setCurrentIndex(at);
        tree_->scrollTo(at);
    }
}

} // namespace kl
