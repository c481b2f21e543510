/*
 * Stores how far cards were dragged on a chart, together with the canvas size and the branch
 * switches of a root person. Offsets reported by the page are first put into the person nodes by
 * applyNodeOffsets; SaveDragSession then writes the nodes that moved and works out how far they
 * stick out of the chart. A session is found by root person and chart kind, and its id links the
 * card rows to it. Saving cards or branches replaces the earlier rows as a whole.
 */
#include "charts/window/DragStore.h"

#include "platform/core/Error.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace kl::charts {

DragSessionRow findDragSession(db::Connection& project, int persId, int kind)
{
    DragSessionRow row;
    // If several sessions match, the one with the lowest id is used; saving and deleting look it
    // up the same way.
    db::Statement st(project, QStringLiteral("SELECT SESSION_ID, CANVAS_W, CANVAS_H FROM DRAG_SESSION "
                                             "WHERE PERS_ID = ? AND TREE_TYPE_ID = ? ORDER BY SESSION_ID"));
    st.bind(1, persId);
    st.bind(2, kind);
    if (st.step()) {
        row.id = static_cast<int>(st.int64(0));
        // A null size reads as 0, the value a session stores when no canvas size was chosen.
        row.canvasW = st.isNull(1) ? 0 : static_cast<int>(st.int64(1));
        row.canvasH = st.isNull(2) ? 0 : static_cast<int>(st.int64(2));
    }
    return row;
}

void applyNodeOffsets(NodeTables& nodes, const QByteArray& json)
{
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &err);
    // The whole text is checked before the first node changes, so a bad answer leaves the offsets
    // as they were.
    if (err.error != QJsonParseError::NoError || !doc.isArray())
        throw Error(QStringLiteral("Invalid HTML Document"));
    for (const QJsonValue& v : doc.array()) {
        const QJsonObject o = v.toObject();
        const QString id = o.value(QStringLiteral("id")).toString();
        bool ok = false;
        // The first character is dropped without a check, so "N12" gives 12. An entry that is no
        // object has an empty id, fails the conversion and is skipped.
        const int persId = id.mid(1).toInt(&ok);
        if (!ok)
            continue;
        PersNode* n = nodes.pers(persId);
        if (!n)
            continue;
        // The page keeps unrounded numbers while dragging; a drop snaps them.
        const auto number = [&o](const char* name) {
            // The page may send a number or a numeric string. Both are cut toward zero, so 12.9
            // gives 12 and -12.9 gives -12; a missing or unreadable value gives 0.
            const QJsonValue x = o.value(QLatin1String(name));
            if (x.isDouble())
                return static_cast<int>(x.toDouble());
            bool good = false;
            const double d = x.toString().toDouble(&good);
            return good ? static_cast<int>(d) : 0;
        };
        // The offsets replace the earlier ones and are not added to them. Persons missing from the
        // list keep what they had.
        n->OFFSET_X = number("offsetx");
        n->OFFSET_Y = number("offsety");
    }
}

void SaveDragSession(db::Connection& project, TTabData& tab, const NodeTables& nodes, const DragSizes& sizes)
{
    int minX = 0, maxR = 0, maxB = 0;
    int sessionId = 0;
    {
        db::Transaction tx(project);
        sessionId = findDragSession(project, tab.PersID, tab.TreeType).id;
        const int w = tab.CanvasSizeSet ? tab.CanvasWidth : 0;
        const int h = tab.CanvasSizeSet ? tab.CanvasHeight : 0;
        if (sessionId == 0) {
            project.exec(QStringLiteral("INSERT INTO DRAG_SESSION (PERS_ID, TREE_TYPE_ID, SESSION_DATE, CANVAS_W, CANVAS_H) "
                                        "VALUES (?, ?, now(), ?, ?)"),
                         {{{}, tab.PersID}, {{}, tab.TreeType}, {{}, w}, {{}, h}});
            sessionId = static_cast<int>(project.lastInsertId());
        } else if (tab.CanvasSizeSet) {
            project.exec(QStringLiteral("UPDATE DRAG_SESSION SET SESSION_DATE = now(), CANVAS_W = ?, CANVAS_H = ? "
                                        "WHERE SESSION_ID = ?"),
                         {{{}, w}, {{}, h}, {{}, sessionId}});
        } else {
            // No size was chosen in this tab, so the canvas stored earlier is kept and only the
            // date moves on.
            project.exec(QStringLiteral("UPDATE DRAG_SESSION SET SESSION_DATE = now() WHERE SESSION_ID = ?"),
                         {{{}, sessionId}});
        }
        // Old cards are removed first, so a card that is back in its original place leaves no row
        // behind.
        project.exec(QStringLiteral("DELETE FROM DRAG_INFO WHERE SESSION_ID = ?"), {{{}, sessionId}});
        db::Statement insert(project, QStringLiteral("INSERT INTO DRAG_INFO (SESSION_ID, PERS_ID, OFFSET_X, OFFSET_Y) "
                                                     "VALUES (?, ?, ?, ?)"));
        for (const PersNode& n : nodes.dxPers) {
            if (n.OFFSET_X == 0 && n.OFFSET_Y == 0)
                continue;
            insert.reset();
            insert.bind(1, sessionId);
            insert.bind(2, n.PERS_ID);
            insert.bind(3, n.OFFSET_X);
            insert.bind(4, n.OFFSET_Y);
            insert.execute();
            if (n.OFFSET_X < 0) {
                // Tracks the leftmost edge beyond 0, margin included. With X2 = 30, an offset of
                // -80 and a margin of 10 the edge is -60, and ShiftLeft becomes -60 unless another
                // card reaches further.
                const int v = n.X2 + n.OFFSET_X - sizes.cardOffset;
                if (v < 0 && v < minX)
                    minX = v;
            } else if (n.OFFSET_X > 0) {
                // Tracks the furthest right edge beyond the chart. X2 = 900, width 120, margin 10
                // and offset 50 give 1080; on a chart 1000 wide ShiftRight becomes 80.
                const int r = n.X2 + sizes.cardWidth + sizes.cardOffset + n.OFFSET_X;
                if (r > tab.ChartWidth && r > maxR)
                    maxR = r;
            }
            // Only a downward move can set a vertical shift; a card dragged up is stored but
            // changes no shift.
            if (n.OFFSET_Y > 0) {
                const int b = n.Y2 + sizes.cardHeight + sizes.cardOffset + n.OFFSET_Y;
                if (b > tab.ChartHeight && b > maxB)
                    maxB = b;
            }
        }
        tx.commit();
    }
    // The tab changes only once the rows are stored.
    tab.SessionID = sessionId;
    tab.ShiftLeft = minX;
    if (maxR > 0)
        tab.ShiftRight = maxR - tab.ChartWidth;
    if (maxB > 0)
        tab.ShiftBottom = maxB - tab.ChartHeight;
}

void deleteDragSession(db::Connection& project, const TTabData& tab)
{
    db::Transaction tx(project);
    const int id = findDragSession(project, tab.PersID, tab.TreeType).id;
    // Ids from the lookup are 0 when nothing is stored, and then there is nothing to delete. The
    // tab is const here, so its SessionID and shifts keep their values.
    if (id > 0) {
        project.exec(QStringLiteral("DELETE FROM DRAG_SESSION WHERE SESSION_ID = ?"), {{{}, id}});
        project.exec(QStringLiteral("DELETE FROM DRAG_INFO WHERE SESSION_ID = ?"), {{{}, id}});
    }
    tx.commit();
}

void writeBranches(db::Connection& project, int rootId, const std::vector<TreeRow>& rows)
{
    db::Transaction tx(project);
    // All earlier switches of this root go first, so an empty list leaves the root with none.
    project.exec(QStringLiteral("DELETE FROM TREE_INFO WHERE M_PERS_ID = ?"), {{{}, rootId}});
    db::Statement insert(project, QStringLiteral("INSERT INTO TREE_INFO (M_PERS_ID, PERS_ID, SHOW_PARENT) VALUES (?, ?, ?)"));
    for (const TreeRow& r : rows) {
        insert.reset();
        insert.bind(1, rootId);
        insert.bind(2, r.PERS_ID);
        insert.bind(3, r.SHOW_PARENT ? 1 : 0);
        insert.execute();
    }
    tx.commit();
}

} // namespace kl::charts
