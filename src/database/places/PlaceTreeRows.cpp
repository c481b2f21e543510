/*
 * Reads places as tree rows, one level at a time or all at once in display order, and moves a
 * place to another parent. The row readers share one SELECT and readRow, while the path functions
 * climb PARENT_ID one query per step. A move is first checked against the path of its new parent,
 * so that a place cannot end up below itself. Stored parent links are not assumed to be sound: the
 * walks stop at loops and missing parents.
 */
#include "database/places/PlaceTreeRows.h"

#include "platform/db/Connection.h"
#include "platform/db/Statement.h"

#include <QHash>
#include <QSet>

#include <functional>

namespace kl {

namespace {

// readRow reads these columns by position, so the two must change together. The outer join keeps
// places without a known type, HAS_CHILD tells whether a node can be expanded without loading its
// children, and the trailing blank lets callers append WHERE or ORDER BY.
const char* const kColumns =
    "SELECT P.PLACE_ID, P.PARENT_ID, P.LONG_NAME, P.SHORT_NAME, P.GOOGLE_NAME, T.TYPE_NAME, P.IMAGE_INDEX, "
    "P.LATITUDE, P.LONGITUDE, EXISTS (SELECT 1 FROM PLACE AS C WHERE C.PARENT_ID = P.PLACE_ID) AS HAS_CHILD "
    "FROM PLACE AS P LEFT OUTER JOIN PLACE_TYPE AS T ON T.PLACE_TYPE_ID = P.PLACE_TYPE_ID ";

PlaceTreeRow readRow(const db::Statement& st)
{
    PlaceTreeRow r;
    r.PLACE_ID = st.value(0).toInt();
    // A null parent becomes -1, so both stored forms of a root look alike to the code below.
    r.PARENT_ID = st.isNull(1) ? -1 : st.value(1).toInt();
    r.LONG_NAME = st.value(2).toString();
    r.SHORT_NAME = st.value(3).toString();
    r.GOOGLE_NAME = st.value(4).toString();
    r.TYPE_NAME = st.value(5).toString();
    r.IMAGE_INDEX = st.isNull(6) ? -1 : st.value(6).toInt();
    r.LATITUDE = st.isNull(7) ? QVariant() : st.value(7);
    r.LONGITUDE = st.isNull(8) ? QVariant() : st.value(8);
    r.hasChildren = st.value(9).toInt() != 0;
    return r;
}

// No value means there is no such place, -1 that it is a root; checkPlaceMove relies on the
// difference.
std::optional<int> parentOf(db::Connection& conn, int placeId)
{
    db::Statement st(conn, QStringLiteral("SELECT PARENT_ID FROM PLACE WHERE PLACE_ID = ?"));
    st.bind(1, placeId);
    if (!st.step())
        return std::nullopt;
    return st.isNull(0) ? -1 : st.value(0).toInt();
}

} // namespace

std::vector<PlaceTreeRow> placeChildren(db::Connection& conn, int parentId)
{
    // A place that is its own parent is kept out of its own children, or the tree could be
    // expanded without end. The root form has no parameter, hence the conditional bind.
    const QString where = parentId == -1 ? QStringLiteral("WHERE (P.PARENT_ID = -1 OR P.PARENT_ID IS NULL) ")
                                         : QStringLiteral("WHERE P.PARENT_ID = ? AND P.PLACE_ID <> P.PARENT_ID ");
    db::Statement st(conn, QString::fromLatin1(kColumns) + where + QStringLiteral("ORDER BY UCASE(P.LONG_NAME), P.PLACE_ID"));
    if (parentId != -1)
        st.bind(1, parentId);
    std::vector<PlaceTreeRow> out;
    while (st.step())
        out.push_back(readRow(st));
    return out;
}

std::optional<PlaceTreeRow> placeTreeRow(db::Connection& conn, int placeId)
{
    db::Statement st(conn, QString::fromLatin1(kColumns) + QStringLiteral("WHERE P.PLACE_ID = ?"));
    st.bind(1, placeId);
    if (!st.step())
        return std::nullopt;
    return readRow(st);
}

std::vector<int> placePath(db::Connection& conn, int placeId)
{
    std::vector<int> path;
    QSet<int> seen;
    int id = placeId;
    // Ends after a root, whose parent is -1, or at an id already visited. With 7 under 3 under 1
    // the path grows {7}, {3, 7}, {1, 3, 7}; if 5 and 6 are each other's parent, starting at 5
    // gives {6, 5}.
    while (id > 0 && !seen.contains(id)) {
        const std::optional<int> parent = parentOf(conn, id);
        if (!parent)
            break;
        seen.insert(id);
        path.insert(path.begin(), id);
        id = *parent;
    }
    return path;
}

std::vector<PlaceTreeRow> allPlacesInTreeOrder(db::Connection& conn, std::vector<int>* levels)
{
    db::Statement st(conn, QString::fromLatin1(kColumns) + QStringLiteral("ORDER BY UCASE(P.LONG_NAME), P.PLACE_ID"));
    std::vector<PlaceTreeRow> rows;
    while (st.step())
        rows.push_back(readRow(st));
    QHash<int, std::vector<int>> children; // by parent: indexes into rows, in name order
    std::vector<int> roots, orphans;
    QSet<int> ids;
    for (const PlaceTreeRow& r : rows)
        ids.insert(r.PLACE_ID);
    // Rows are visited in name order, so each list of siblings inherits that order without another
    // sort.
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const PlaceTreeRow& r = rows[i];
        if (r.PARENT_ID == -1)
            roots.push_back(i);
        else if (r.PARENT_ID == r.PLACE_ID || !ids.contains(r.PARENT_ID))
            orphans.push_back(i);
        else
            children[r.PARENT_ID].push_back(i);
    }
    std::vector<PlaceTreeRow> out;
    out.reserve(rows.size());
    std::vector<bool> done(rows.size(), false);
    // An explicit stack: a deep chain cannot exhaust the call stack.
    auto walk = [&](int start) {
        std::vector<std::pair<int, int>> stack{{start, 0}};
        while (!stack.empty()) {
            const auto [i, level] = stack.back();
            stack.pop_back();
            // A row reached again through a loop is skipped, which bounds the walk and keeps each
            // row to one appearance.
            if (done[i])
                continue;
            done[i] = true;
            out.push_back(rows[i]);
            // Levels are appended in step with the rows, so the caller's vector should start empty
            // for the indexes to match.
            if (levels)
                levels->push_back(level);
            // value() gives an empty list for a leaf without adding an entry to the hash. The
            // children are pushed in reverse so that the first by name is popped first: for B and
            // C, B and its whole subtree come out before C.
            const std::vector<int>& kids = children.value(rows[i].PLACE_ID);
            for (auto it = kids.rbegin(); it != kids.rend(); ++it)
                stack.push_back({*it, level + 1});
        }
    };
    for (int i : roots)
        walk(i);
    // Each orphan starts at level 0 like a root, with its own descendants below it.
    for (int i : orphans)
        walk(i);
    // Loops cut off from the root still get written.
    for (int i = 0; i < static_cast<int>(rows.size()); ++i)
        if (!done[i])
            walk(i);
    return out;
}

// Counts the place itself as part of its subtree; an unknown `placeId` has an empty path and gives
// false.
bool isInSubtree(db::Connection& conn, int ancestorId, int placeId)
{
    const std::vector<int> path = placePath(conn, placeId);
    return std::find(path.begin(), path.end(), ancestorId) != path.end();
}

PlaceMoveRefusal checkPlaceMove(db::Connection& conn, int placeId, int newParentId)
{
    const std::optional<int> parent = parentOf(conn, placeId);
    if (!parent || !parentOf(conn, newParentId))
        return PlaceMoveRefusal::Missing;
    if (*parent == -1)
        return PlaceMoveRefusal::Root;
    // If 3 lies above 7, moving 3 under 7 finds 3 in the path {1, 3, 7} and is refused; so is
    // moving a place under itself.
    if (isInSubtree(conn, placeId, newParentId))
        return PlaceMoveRefusal::Cycle;
    return PlaceMoveRefusal::None;
}

PlaceMoveRefusal movePlace(db::Connection& conn, int placeId, int newParentId)
{
    // Checked before the transaction, so a refusal opens none. Moving to the present parent is not
    // refused and still adds a history row.
    const PlaceMoveRefusal refusal = checkPlaceMove(conn, placeId, newParentId);
    if (refusal != PlaceMoveRefusal::None)
        return refusal;
    db::Transaction t(conn);
    conn.exec(QStringLiteral("UPDATE PLACE SET PARENT_ID = ?, MODIFY_DATE = now() WHERE PLACE_ID = ?"),
              {{{}, newParentId}, {{}, placeId}});
    conn.exec(QStringLiteral("INSERT INTO PLACE_HIST (PLACE_ID, ACTION_ID, ACTION_DATE) VALUES (?, 1, now())"), {{{}, placeId}});
    t.commit();
    return PlaceMoveRefusal::None;
}

} // namespace kl
