#pragma once

#include "database/places/PlaceTreeRows.h"

#include <QAbstractItemModel>

#include <functional>
#include <memory>
#include <vector>

namespace kl {

namespace db {
class Connection;
}

// The places page's tree (`tlPlace`): a lazy model over PLACE that reads a
// node's children through the PARENT_ID index when the node is expanded, so
// that opening a project with tens of thousands of places reads only the
// root's children and the path to the place shown. Places can be dragged
// onto other places; whether a drop is taken and what it does are the page's.
class PlaceTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Column { colLongName = 0, colShortName, colFullName, colType, colLatitude, colLongitude, colCount };
    static constexpr const char* kMimeType = "application/x-kinloom-place";

    explicit PlaceTreeModel(QObject* parent = nullptr);
    ~PlaceTreeModel() override;

    // Reads the root and its children (none: an empty model).
    void open(db::Connection* conn);
    void close();
    bool isOpen() const { return conn_ != nullptr; }
    // Reads everything afresh: the root and its children again.
    void reload();
    // Reads every level in one query (for "Expand all").
    void loadAll();

    // The index of a place, reading the levels on its path as needed; invalid
    // when the place does not exist.
    QModelIndex indexOfPlace(int placeId);
    int placeId(const QModelIndex& index) const;
    const PlaceTreeRow* row(const QModelIndex& index) const;
    // The captions of the columns.
    void setHeaders(const QStringList& headers);

    // Drops: `canDrop(dragged, target)` decides, `drop(dragged, target)` acts.
    std::function<bool(int dragged, int target)> canDrop;
    std::function<void(int dragged, int target)> drop;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDropActions() const override;
    Qt::DropActions supportedDragActions() const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column, const QModelIndex& parent) override;

private:
    struct Node {
        PlaceTreeRow row;
        Node* parent = nullptr;
        std::vector<std::unique_ptr<Node>> kids;
        bool fetched = false;
        int indexInParent = 0;
    };
    Node* nodeOf(const QModelIndex& index) const;
    QModelIndex indexOfNode(Node* node) const;
    void fetch(Node* node, const QModelIndex& index);
    static int draggedPlace(const QMimeData* data);

    db::Connection* conn_ = nullptr;
    std::unique_ptr<Node> top_; // invisible: holds the root place(s)
    QStringList headers_;
};

} // namespace kl
