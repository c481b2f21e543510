/*
 * Maintains the two favourites trees, one for persons and one for families, with the same code. A
 * tree is a table of nodes linked by PARENT_ID and ordered by SORT_NO; a node without a record key
 * is a folder. The FAVORITE flag on the person or family row repeats whether the record has an
 * entry, so adding or removing entries updates both inside one transaction.
 */
#include "database/panels/Favourites.h"

#include "common/strings/FormatText.h"
#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/ui/Dialogs.h"

#include <vector>

namespace kl {

namespace {

struct Names {
    QString table, record, recordTable;
};

// Table and column names cannot be bound as parameters, so they are joined into the SQL. They come
// only from these constants; keys, names and sort numbers are bound.
Names names(FavKind k)
{
    return k == FavKind::Pers ? Names{QStringLiteral("FAV_PERS"), QStringLiteral("PERS_ID"), QStringLiteral("PERS")}
                              : Names{QStringLiteral("FAV_FAM"), QStringLiteral("FAM_ID"), QStringLiteral("FAM")};
}

// The defaults describe a node that does not exist: not found, no parent, no folder. A null
// PARENT_ID also reads as -1, so callers need `found` to tell a top-level node from a missing one.
struct Node {
    bool found = false;
    int parent = -1;
    bool folder = false;
    double sort = 0;
};

Node node(db::Connection& c, const Names& n, int favId)
{
    Node out;
    if (favId <= 0)
        return out;
    db::Statement st(c, QStringLiteral("SELECT PARENT_ID, ") + n.record + QStringLiteral(", SORT_NO FROM ") + n.table
                            + QStringLiteral(" WHERE FAV_ID = ?"));
    st.bind(1, favId);
    if (st.step()) {
        out.found = true;
        out.parent = st.isNull(0) ? -1 : static_cast<int>(st.int64(0));
        out.folder = st.isNull(1);
        out.sort = st.real(2);
    }
    return out;
}

// On an empty table MAX gives null, which converts to 0, so the first numbered node gets 1.
double maxSort(db::Connection& c, const Names& n)
{
    return c.scalar(QStringLiteral("SELECT MAX(SORT_NO) FROM ") + n.table).toDouble();
}

void setMark(db::Connection& c, const Names& n, int recordId, bool on)
{
    c.exec(QStringLiteral("UPDATE ") + n.recordTable + QStringLiteral(" SET FAVORITE = ? WHERE ") + n.record
               + QStringLiteral(" = ?"),
           {{{}, on ? 1 : 0}, {{}, recordId}});
}

// Looks through the whole table, whichever folder holds the entry.
bool hasEntry(db::Connection& c, const Names& n, int recordId)
{
    return c.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + n.table + QStringLiteral(" WHERE ") + n.record
                        + QStringLiteral(" = ?"),
                    {{{}, recordId}})
               .toInt()
        > 0;
}

// Gives the nodes the numbers 1, 2, 3 and so on across the whole table, not per folder; equal
// numbers are settled by FAV_ID. Siblings keep their relative order because the sequence is
// preserved.
void renumber(db::Connection& c, const Names& n)
{
    std::vector<int> ids;
    {
        db::Statement st(c, QStringLiteral("SELECT FAV_ID FROM ") + n.table + QStringLiteral(" ORDER BY SORT_NO, FAV_ID"));
        // The keys are collected first and the SELECT is closed by its block, so the updates do
        // not change SORT_NO under a running query ordered by it.
        while (st.step())
            ids.push_back(static_cast<int>(st.int64(0)));
    }
    db::Statement up(c, QStringLiteral("UPDATE ") + n.table + QStringLiteral(" SET SORT_NO = ? WHERE FAV_ID = ?"));
    for (size_t i = 0; i < ids.size(); ++i) {
        up.reset();
        up.bind(1, static_cast<double>(i + 1));
        up.bind(2, ids[i]);
        up.execute();
    }
}

} // namespace

int FavParentOf(TdmMain& dm, FavKind kind, int refNode)
{
    const Node r = node(dm.ADOConnection, names(kind), refNode);
    if (!r.found)
        return -1;
    // A folder takes the new node itself; next to a record the new node becomes its sibling.
    return r.folder ? refNode : r.parent;
}

int AddFavFolder(TdmMain& dm, FavKind kind, int refNode, const QString& name)
{
    db::Connection& c = dm.ADOConnection;
    const Names n = names(kind);
    int parent = FavParentOf(dm, kind, refNode);
    // Without a valid reference node the folder goes under node 1, provided that node exists and
    // is a folder; otherwise it keeps parent -1.
    if (!node(c, n, refNode).found && node(c, n, 1).found && node(c, n, 1).folder)
        parent = 1;
    db::Transaction t(c);
    // The NULL record key is what makes the new node a folder for node(). Its number is one above
    // the highest in the table, so it lists last among its siblings.
    c.exec(QStringLiteral("INSERT INTO ") + n.table + QStringLiteral(" (PARENT_ID, FAV_NAME, ") + n.record
               + QStringLiteral(", SORT_NO) VALUES (?, ?, NULL, ?)"),
           {{{}, parent}, {{}, name}, {{}, maxSort(c, n) + 1}});
    const int id = lastInsertedKey(c, n.table, QStringLiteral("FAV_ID"));
    t.commit();
    return id;
}

bool ToggleFavorite(TdmMain& dm, FavKind kind, int recordId, int refNode)
{
    db::Connection& c = dm.ADOConnection;
    const Names n = names(kind);
    db::Transaction t(c);
    // The state before the change. Removal goes by record key and so takes out every entry of the
    // record, and the negated value is both the new mark and the result.
    const bool on = hasEntry(c, n, recordId);
    if (on) {
        c.exec(QStringLiteral("DELETE FROM ") + n.table + QStringLiteral(" WHERE ") + n.record + QStringLiteral(" = ?"),
               {{{}, recordId}});
    } else {
        // No number yet: the entry lists first until the next reordering.
        c.exec(QStringLiteral("INSERT INTO ") + n.table + QStringLiteral(" (PARENT_ID, ") + n.record
                   + QStringLiteral(") VALUES (?, ?)"),
               {{{}, FavParentOf(dm, kind, refNode)}, {{}, recordId}});
    }
    setMark(c, n, recordId, !on);
    t.commit();
    return !on;
}

bool DropRecordOnFav(TdmMain& dm, FavKind kind, int recordId, int targetNode)
{
    db::Connection& c = dm.ADOConnection;
    const Names n = names(kind);
    db::Transaction t(c);
    // One entry per record: a record already in the tree stays where it is, and the function
    // leaves before anything is written.
    if (hasEntry(c, n, recordId))
        return false;
    c.exec(QStringLiteral("INSERT INTO ") + n.table + QStringLiteral(" (PARENT_ID, ") + n.record
               + QStringLiteral(", SORT_NO) VALUES (?, ?, ?)"),
           {{{}, FavParentOf(dm, kind, targetNode)}, {{}, recordId}, {{}, maxSort(c, n) + 1}});
    setMark(c, n, recordId, true);
    t.commit();
    return true;
}

bool MoveFavNode(TdmMain& dm, FavKind kind, int favId, int targetNode, DropPosition where)
{
    db::Connection& c = dm.ADOConnection;
    const Names n = names(kind);
    const Node moved = node(c, n, favId);
    const Node target = node(c, n, targetNode);
    if (!moved.found || !target.found || favId == targetNode)
        return false;
    // Only a folder can receive a node dropped onto it; Above and Below a record are allowed
    // because they use the record's parent.
    if (where == DropPosition::OnItem && !target.folder)
        return false;
    // The node's new parent may not lie in its own subtree.
    const int newParent = where == DropPosition::OnItem ? targetNode : target.parent;
    // Climbs from the new parent to the top. Example: if folder 7 lies in folder 5, dropping 5 on
    // 7 visits 7 and then 5, and is refused. A missing node has parent -1, which ends the climb;
    // the counter ends it when damaged data forms a cycle.
    for (int p = newParent, guard = 0; p > 0 && guard < 100000; ++guard) {
        if (p == favId)
            return false;
        p = node(c, n, p).parent;
    }
    db::Transaction t(c);
    // Dropping onto a folder changes only the parent; the node keeps its SORT_NO and lists by it
    // among its new siblings.
    if (where == DropPosition::OnItem) {
        c.exec(QStringLiteral("UPDATE ") + n.table + QStringLiteral(" SET PARENT_ID = ? WHERE FAV_ID = ?"),
               {{{}, newParent}, {{}, favId}});
    } else {
        // Half a step places the node between whole numbers: above a target at 4 it gets 3.5 and
        // follows 3, below it gets 4.5. renumber() then restores whole numbers, leaving room for
        // the next move.
        c.exec(QStringLiteral("UPDATE ") + n.table + QStringLiteral(" SET PARENT_ID = ?, SORT_NO = ? WHERE FAV_ID = ?"),
               {{{}, newParent}, {{}, target.sort + (where == DropPosition::Above ? -0.5 : 0.5)}, {{}, favId}});
        renumber(c, n);
    }
    t.commit();
    return true;
}

bool DeleteFavNode(TdmMain& dm, FavKind kind, int favId)
{
    db::Connection& c = dm.ADOConnection;
    const Names n = names(kind);
    try {
        db::Transaction t(c);
        // The node and everything under it.
        const QString subtree = QStringLiteral("WITH RECURSIVE S(ID) AS (SELECT ? UNION SELECT F.FAV_ID FROM ") + n.table
            + QStringLiteral(" AS F INNER JOIN S ON F.PARENT_ID = S.ID) ");
        std::vector<int> records;
        {
            // The record keys must be read before the DELETE, which removes the rows that hold
            // them. UNION in the recursive part drops nodes already found, so a cycle in PARENT_ID
            // cannot make it run forever.
            db::Statement st(c, subtree + QStringLiteral("SELECT DISTINCT ") + n.record + QStringLiteral(" FROM ") + n.table
                                    + QStringLiteral(" WHERE FAV_ID IN (SELECT ID FROM S) AND ") + n.record
                                    + QStringLiteral(" IS NOT NULL"));
            st.bind(1, favId);
            while (st.step())
                records.push_back(static_cast<int>(st.int64(0)));
        }
        c.exec(subtree + QStringLiteral("DELETE FROM ") + n.table + QStringLiteral(" WHERE FAV_ID IN (SELECT ID FROM S)"),
               {{{}, favId}});
        // A mark is cleared only when no entry of the record is left outside the deleted subtree.
        for (int r : records)
            if (!hasEntry(c, n, r))
                setMark(c, n, r, false);
        t.commit();
        return true;
    } catch (const std::exception& e) {
        // The transaction object has been destroyed by the time the handler runs, so it is not
        // held open while the message waits for the user.
        ui::showMessage(formatText(GetUIString(sErrorDelete), {QString::fromUtf8(e.what()), QString()}),
                        GetUIString(sError), ui::Icon::Error);
        return false;
    }
}

} // namespace kl
