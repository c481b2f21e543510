#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace kl {

namespace db {
class Connection;
}

// The events page's filter tree: event categories (EVEN_CAT, nested by
// PARENT_ID) with their event types below them. Categories and types are
// keyed apart, so a category id equal to a type id (or to a type id + 100, the
// key the tree's query gives types) can neither attach a node to the wrong
// parent nor make a loop; a category whose parent chain loops or names no
// category stands at the top.
struct EvenTypeNode {
    bool category = false;
    int id = 0;          // EVEN_CAT_ID or EVEN_TYPE_ID
    QString name;
    int parent = -1;     // index of the parent node, -1 at the top
    std::vector<int> children;
    // The tree's ID column: a category's id, a type's id + 100.
    int treeId() const { return category ? id : id + 100; }
    // The EVEN_TYPE_ID column: -1 for a category.
    int evenTypeId() const { return category ? -1 : id; }
};

struct EvenTypeTree {
    std::vector<EvenTypeNode> nodes;
    std::vector<int> roots;
    // The node of a category or type; -1 when there is none.
    int find(bool category, int id) const;
};

EvenTypeTree LoadEvenTypeTree(db::Connection& project);

// Appends the EVEN_TYPE_ID of every node below `node`, depth first, each
// followed by ","; categories (-1) are passed through but not listed.
void AppendChildEventTypeIds(const EvenTypeTree& tree, int node, QString& list);

// The events page's type condition for the focused node: "(0 = 0)" for
// category 1 (or no node), else "(PE.EVEN_TYPE_ID IN (<own id>,<ids below>))"
// with a category's own -1 kept in the list.
QString EvenTypeCondition(const EvenTypeTree& tree, int node);
// The same as a list of ids (a category's own -1 included); none for no filter.
std::optional<std::vector<int>> EvenTypeFilterIds(const EvenTypeTree& tree, int node);

} // namespace kl
