/*
 * Keeps the places as nodes that own their children, under one invisible top node, and hands each
 * node's address to Qt inside the index. Children arrive through fetch(), which open(),
 * fetchMore() and indexOfPlace() call, while loadAll() fills the whole tree in one pass. The
 * fetched flag of a node says whether its list of kids is complete; hasChildren() and
 * canFetchMore() rest on it. Opening, closing and loading everything replace the top node within a
 * model reset, so indexes and row pointers taken before are dead afterwards. A drop changes
 * nothing here and goes to the page's callback.
 */
#include "mainwindow/pages/PlaceTreeModel.h"

#include "common/utils/ValueText.h"

#include <QIcon>
#include <QMimeData>

namespace kl {

PlaceTreeModel::PlaceTreeModel(QObject* parent)
    : QAbstractItemModel(parent)
    , top_(std::make_unique<Node>())
{
}

PlaceTreeModel::~PlaceTreeModel() = default;

void PlaceTreeModel::open(db::Connection* conn)
{
    beginResetModel();
    conn_ = conn;
    top_ = std::make_unique<Node>();
    if (conn_)
        fetch(top_.get(), QModelIndex());
    endResetModel();
}

void PlaceTreeModel::close()
{
    beginResetModel();
    conn_ = nullptr;
    top_ = std::make_unique<Node>();
    endResetModel();
}

void PlaceTreeModel::reload()
{
    // On a closed model the connection is null, and the result is an empty tree.
    open(conn_);
}

void PlaceTreeModel::loadAll()
{
    if (!conn_)
        return;
    std::vector<int> levels;
    // The query runs before the reset begins, so the old tree stays in place meanwhile. levels[i]
    // belongs to rows[i].
    std::vector<PlaceTreeRow> rows = allPlacesInTreeOrder(*conn_, &levels);
    beginResetModel();
    top_ = std::make_unique<Node>();
    top_->fetched = true;
    // The rows come parents first: a stack of the open nodes per level.
    std::vector<Node*> open{top_.get()};
    // For levels 0, 1, 2, 1 the fourth row cuts the stack to the top and the level 0 node, so it
    // becomes the second child of that node. A level deeper than the stack attaches to the last
    // open node.
    for (size_t i = 0; i < rows.size(); ++i) {
        const int level = levels[i];
        // A place cut off from the root comes at level 0: under the invisible top.
        open.resize(std::min<size_t>(open.size(), static_cast<size_t>(level) + 1));
        Node* parent = open.back();
        auto kid = std::make_unique<Node>();
        kid->row = std::move(rows[i]);
        kid->parent = parent;
        // Marked as read even without kids, or fetch() would later append the same children a
        // second time.
        kid->fetched = true;
        kid->indexInParent = static_cast<int>(parent->kids.size());
        Node* raw = kid.get();
        parent->kids.push_back(std::move(kid));
        open.push_back(raw);
    }
    endResetModel();
}

void PlaceTreeModel::fetch(Node* node, const QModelIndex& index)
{
    if (node->fetched || !conn_)
        return;
    // Set before the read, so a node that turns out to be empty is not queried again.
    node->fetched = true;
    // The top has no row of its own; -1 is the parent id that marks a root place, as in data() and
    // flags().
    std::vector<PlaceTreeRow> rows = placeChildren(*conn_, node == top_.get() ? -1 : node->row.PLACE_ID);
    // A damaged project may name a place its own ancestor: such a place is
    // shown once, where the walk from the root first meets it.
    for (Node* up = node; up && up != top_.get(); up = up->parent)
        std::erase_if(rows, [up](const PlaceTreeRow& r) { return r.PLACE_ID == up->row.PLACE_ID; });
    // Corrects the flag that came with the row, for instance when the ancestor check removed every
    // child. Returning here also avoids announcing an insertion from 0 to -1.
    if (rows.empty()) {
        node->row.hasChildren = false;
        return;
    }
    // The top is filled inside the reset in open(), which already tells the views. Any other node
    // must announce its rows: three children are rows 0 to 2.
    const bool notify = index.isValid() || node != top_.get() ? true : false;
    if (notify)
        beginInsertRows(index, 0, static_cast<int>(rows.size()) - 1);
    for (PlaceTreeRow& r : rows) {
        auto kid = std::make_unique<Node>();
        kid->row = std::move(r);
        kid->parent = node;
        kid->indexInParent = static_cast<int>(node->kids.size());
        node->kids.push_back(std::move(kid));
    }
    if (notify)
        endInsertRows();
}

PlaceTreeModel::Node* PlaceTreeModel::nodeOf(const QModelIndex& index) const
{
    // An invalid index stands for the invisible top, so callers can treat the root level like any
    // other.
    return index.isValid() ? static_cast<Node*>(index.internalPointer()) : top_.get();
}

QModelIndex PlaceTreeModel::indexOfNode(Node* node) const
{
    if (!node || node == top_.get())
        return {};
    return createIndex(node->indexInParent, 0, node);
}

QModelIndex PlaceTreeModel::indexOfPlace(int placeId)
{
    if (!conn_ || placeId <= 0)
        return {};
    Node* node = top_.get();
    // Walks down from the top, reading a level only if it has not been read. A step missing among
    // the kids ends the search with an invalid index, and so does an empty path.
    for (int id : placePath(*conn_, placeId)) {
        fetch(node, indexOfNode(node));
        Node* next = nullptr;
        for (const auto& k : node->kids)
            if (k->row.PLACE_ID == id) {
                next = k.get();
                break;
            }
        if (!next)
            return {};
        node = next;
    }
    return indexOfNode(node);
}

int PlaceTreeModel::placeId(const QModelIndex& index) const
{
    const PlaceTreeRow* r = row(index);
    return r ? r->PLACE_ID : -1;
}

const PlaceTreeRow* PlaceTreeModel::row(const QModelIndex& index) const
{
    // Points into the node itself. Nodes are held by unique_ptr, so the address survives later
    // insertions but not a reset.
    return index.isValid() ? &nodeOf(index)->row : nullptr;
}

void PlaceTreeModel::setHeaders(const QStringList& headers)
{
    headers_ = headers;
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, colCount - 1);
}

QModelIndex PlaceTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    const Node* p = nodeOf(parent);
    if (row < 0 || column < 0 || column >= colCount || row >= static_cast<int>(p->kids.size()))
        return {};
    return createIndex(row, column, p->kids[row].get());
}

QModelIndex PlaceTreeModel::parent(const QModelIndex& child) const
{
    if (!child.isValid())
        return {};
    // The parent of a root place is the top, which indexOfNode() turns into an invalid index as Qt
    // expects.
    return indexOfNode(nodeOf(child)->parent);
}

int PlaceTreeModel::rowCount(const QModelIndex& parent) const
{
    // By Qt's convention only column 0 carries children; otherwise each cell would repeat the
    // subtree.
    if (parent.column() > 0)
        return 0;
    return static_cast<int>(nodeOf(parent)->kids.size());
}

int PlaceTreeModel::columnCount(const QModelIndex&) const
{
    return colCount;
}

QVariant PlaceTreeModel::data(const QModelIndex& index, int role) const
{
    const PlaceTreeRow* r = row(index);
    if (!r)
        return {};
    if (role == Qt::UserRole)
        return r->PLACE_ID;
    if (role == Qt::DecorationRole && index.column() == colLongName)
        return QIcon::fromTheme(r->PARENT_ID == -1 ? QStringLiteral("folder") : QStringLiteral("mark-location"),
                                QIcon::fromTheme(QStringLiteral("folder")));
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    switch (index.column()) {
    case colLongName: return r->LONG_NAME;
    case colShortName: return r->SHORT_NAME;
    case colFullName: return r->GOOGLE_NAME;
    case colType: return r->TYPE_NAME;
    // A missing coordinate stays blank instead of showing as zero degrees.
    case colLatitude: return r->LATITUDE.isNull() ? QString() : LatLongToText(true, r->LATITUDE.toDouble());
    case colLongitude: return r->LONGITUDE.isNull() ? QString() : LatLongToText(false, r->LONGITUDE.toDouble());
    default: return {};
    }
}

QVariant PlaceTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // A section without a caption falls through to the base class, which shows its number counted
    // from 1.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < headers_.size())
        return headers_.at(section);
    return QAbstractItemModel::headerData(section, orientation, role);
}

bool PlaceTreeModel::hasChildren(const QModelIndex& parent) const
{
    const Node* n = nodeOf(parent);
    if (parent.column() > 0)
        return false;
    // An unread node answers from its row's flag, so the expander can be drawn without a query.
    return n == top_.get() ? !n->kids.empty() : (n->fetched ? !n->kids.empty() : n->row.hasChildren);
}

bool PlaceTreeModel::canFetchMore(const QModelIndex& parent) const
{
    const Node* n = nodeOf(parent);
    return conn_ && !n->fetched && (n == top_.get() || n->row.hasChildren);
}

void PlaceTreeModel::fetchMore(const QModelIndex& parent)
{
    fetch(nodeOf(parent), parent);
}

Qt::ItemFlags PlaceTreeModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled;
    // The root stays where it is.
    if (nodeOf(index)->row.PARENT_ID != -1)
        f |= Qt::ItemIsDragEnabled;
    return f;
}

Qt::DropActions PlaceTreeModel::supportedDropActions() const
{
    return Qt::MoveAction;
}

Qt::DropActions PlaceTreeModel::supportedDragActions() const
{
    return Qt::MoveAction;
}

QStringList PlaceTreeModel::mimeTypes() const
{
    return {QString::fromLatin1(kMimeType)};
}

QMimeData* PlaceTreeModel::mimeData(const QModelIndexList& indexes) const
{
    // A selected row arrives as one index per column, so the first valid index is enough. Only
    // that one place is dragged, even from a larger selection.
    for (const QModelIndex& i : indexes) {
        if (!i.isValid())
            continue;
        auto* m = new QMimeData;
        // The drag belongs to this model: the address of the model goes with it.
        m->setData(QString::fromLatin1(kMimeType),
                   QByteArray::number(quintptr(this)) + ' ' + QByteArray::number(placeId(i)));
        return m;
    }
    // With a null result the view starts no drag.
    return nullptr;
}

int PlaceTreeModel::draggedPlace(const QMimeData* data)
{
    if (!data)
        return -1;
    // The data is the model's address, a space and the place id. Anything but two parts, or an id
    // that is not a number, gives -1.
    const QList<QByteArray> parts = data->data(QString::fromLatin1(kMimeType)).split(' ');
    if (parts.size() != 2)
        return -1;
    bool ok = false;
    const int id = parts[1].toInt(&ok);
    return ok ? id : -1;
}

bool PlaceTreeModel::canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                     const QModelIndex& parent) const
{
    Q_UNUSED(column);
    // Only a place of this tree, only onto a node.
    if (action != Qt::MoveAction || row != -1 || !parent.isValid() || !data)
        return false;
    // The address must be this model's, so a place dragged from another tree is refused.
    const QList<QByteArray> parts = data->data(QString::fromLatin1(kMimeType)).split(' ');
    if (parts.size() != 2 || parts[0] != QByteArray::number(quintptr(this)))
        return false;
    const int dragged = draggedPlace(data);
    const int target = placeId(parent);
    if (dragged <= 0 || target <= 0 || dragged == target)
        return false;
    // Without a callback, any other place is accepted as a target.
    return !canDrop || canDrop(dragged, target);
}

bool PlaceTreeModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                  const QModelIndex& parent)
{
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    // Both ids are worked out before the call and parent is not used after it, so the callback may
    // reset the model.
    if (drop)
        drop(draggedPlace(data), placeId(parent));
    // The page rereads the tree; nothing is removed here.
    return false;
}

} // namespace kl
