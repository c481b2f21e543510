/*
 * Builds the event-type filter tree from the database and turns a focused node into a filter, as
 * SQL text or as a list of ids. Nodes refer to one another by index into one vector, so their
 * order must not change after loading. Both filter forms gather ids through the same recursive
 * walk and must keep the same rule for category 1, or they would select different events.
 */
#include "database/events/EventTypeTree.h"

#include "platform/db/Connection.h"
#include "platform/db/Statement.h"

#include <QHash>

namespace kl {

int EvenTypeTree::find(bool category, int id) const
{
    for (size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].category == category && nodes[i].id == id)
            return static_cast<int>(i);
    return -1;
}

EvenTypeTree LoadEvenTypeTree(db::Connection& c)
{
    EvenTypeTree t;
    QHash<int, int> catIndex; // EVEN_CAT_ID -> node
    std::vector<int> catParent;
    {
        db::Statement st(c, QStringLiteral("SELECT EVEN_CAT_ID, PARENT_ID, EVEN_CAT_NAME FROM EVEN_CAT ORDER BY EVEN_CAT_ID"));
        while (st.step()) {
            EvenTypeNode n;
            n.category = true;
            n.id = static_cast<int>(st.int64(0));
            n.name = st.text(2);
            // Skipped before anything is stored, so that catParent[i] keeps belonging to nodes[i];
            // the loop over the parents relies on it.
            if (catIndex.contains(n.id))
                continue;
            catIndex.insert(n.id, static_cast<int>(t.nodes.size()));
            catParent.push_back(st.isNull(1) ? 0 : static_cast<int>(st.int64(1)));
            t.nodes.push_back(n);
        }
    }
    // A category's parent, unless following parents from it comes back to it.
    for (size_t i = 0; i < catParent.size(); ++i) {
        const int parent = catIndex.value(catParent[i], -1);
        bool loops = false;
        int steps = 0;
        // Walks the parents as read, not those already assigned, so two categories naming each
        // other both go to the top. The step limit stops a chain that runs into a loop further up:
        // with just 3 under 4, 4 under 5 and 5 under 4, the walk from 3 does not return to 3 and
        // ends at the fourth step.
        for (int p = parent; p >= 0 && !loops; p = catIndex.value(catParent[static_cast<size_t>(p)], -1)) {
            if (p == static_cast<int>(i) || ++steps > static_cast<int>(catParent.size()))
                loops = true;
        }
        if (parent >= 0 && !loops)
            t.nodes[i].parent = parent;
    }
    {
        db::Statement st(c, QStringLiteral("SELECT EVEN_TYPE_ID, EVEN_CAT_ID, EVEN_TYPE_NAME FROM EVEN_TYPE WHERE "
                                           "EVEN_CAT_ID IS NOT NULL ORDER BY EVEN_TYPE_NAME, EVEN_TYPE_ID"));
        while (st.step()) {
            EvenTypeNode n;
            n.id = static_cast<int>(st.int64(0));
            n.name = st.text(2);
            // A type whose category is unknown gets -1 and becomes a root. Only categories are
            // looked up here, so a type has no children.
            n.parent = catIndex.value(static_cast<int>(st.int64(1)), -1);
            t.nodes.push_back(n);
        }
    }
    // Categories come before types in `nodes`, so among a node's children the subcategories
    // precede the types.
    for (size_t i = 0; i < t.nodes.size(); ++i) {
        const int p = t.nodes[i].parent;
        if (p >= 0)
            t.nodes[static_cast<size_t>(p)].children.push_back(static_cast<int>(i));
        else
            t.roots.push_back(static_cast<int>(i));
    }
    return t;
}

void AppendChildEventTypeIds(const EvenTypeTree& tree, int node, QString& list)
{
    if (node < 0 || node >= static_cast<int>(tree.nodes.size()))
        return;
    for (int child : tree.nodes[static_cast<size_t>(node)].children) {
        const EvenTypeNode& n = tree.nodes[static_cast<size_t>(child)];
        if (!n.category)
            list += QString::number(n.id) + QLatin1Char(',');
        AppendChildEventTypeIds(tree, child, list);
    }
}

std::optional<std::vector<int>> EvenTypeFilterIds(const EvenTypeTree& tree, int node)
{
    if (node < 0 || node >= static_cast<int>(tree.nodes.size()))
        return std::nullopt;
    const EvenTypeNode& n = tree.nodes[static_cast<size_t>(node)];
    if (n.category && n.id == 1)
        return std::nullopt;
    QString list;
    AppendChildEventTypeIds(tree, node, list);
    // A category 2 holding just types 5 and 8 gives -1, 5, 8.
    std::vector<int> ids{n.evenTypeId()};
    for (const QString& s : list.split(QLatin1Char(','), Qt::SkipEmptyParts))
        ids.push_back(s.toInt());
    return ids;
}

QString EvenTypeCondition(const EvenTypeTree& tree, int node)
{
    if (node < 0 || node >= static_cast<int>(tree.nodes.size()))
        return QStringLiteral("(0 = 0)");
    const EvenTypeNode& n = tree.nodes[static_cast<size_t>(node)];
    if (n.category && n.id == 1)
        return QStringLiteral("(0 = 0)");
    // The own id goes in first, so the list is not empty even for a category without types, which
    // gives IN (-1), and the chop below has a comma to remove.
    QString list = QString::number(n.evenTypeId()) + QLatin1Char(',');
    AppendChildEventTypeIds(tree, node, list);
    list.chop(1);
    return QStringLiteral("(PE.EVEN_TYPE_ID IN (") + list + QStringLiteral("))");
}

} // namespace kl
