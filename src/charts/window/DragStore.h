#pragma once

#include "charts/engine/ChartTypes.h"
#include "charts/engine/NodeTables.h"

#include <QByteArray>

namespace kl::db {
class Connection;
}

namespace kl::charts {

// The drag session of a chart: the card offsets a user stored for a root
// person and chart kind (DRAG_SESSION, DRAG_INFO). Every change runs in one
// transaction: a failure leaves both tables and the tab as they were.

struct DragSizes {
    int cardWidth = 0, cardHeight = 0;
    int cardOffset = 0;
};

// The drag session of a root and kind: its id and stored canvas, 0 without one.
struct DragSessionRow {
    int id = 0;
    int canvasW = 0, canvasH = 0;
};
DragSessionRow findDragSession(db::Connection& project, int persId, int kind);

// Puts the offsets the page reported (a JSON list of {id, offsetx, offsety}
// with ids "N<person>") into the person nodes; a card of no person on the
// chart is skipped. Throws kl::Error on an answer that is no such list.
void applyNodeOffsets(NodeTables& nodes, const QByteArray& json);

// Stores the session and its moved cards, then recomputes the tab's shifts.
void SaveDragSession(db::Connection& project, TTabData& tab, const NodeTables& nodes, const DragSizes& sizes);
// Deletes the stored session of the tab's root and kind (both tables).
void deleteDragSession(db::Connection& project, const TTabData& tab);
// Replaces the branch switches of a root (TREE_INFO).
void writeBranches(db::Connection& project, int rootId, const std::vector<TreeRow>& rows);

} // namespace kl::charts
