#pragma once

#include "charts/engine/ChartTypes.h"
#include "charts/engine/NodeTables.h"
#include "charts/engine/fan/FanGeometry.h"

#include <QString>

#include <vector>

namespace kl::db {
class MemTable;
}

namespace kl::charts {

class ButterflyChart;

// Adds the card-text column of a tag ("F_<tag>") to a node table; a tag
// without a column adds none.
void AddCardFieldColumns(int tagId, db::MemTable& table);

// The columns of the person, family and branch tables of kinds 0 to 3, with
// the card-text columns of the card fields.
void definePersTable(db::MemTable& dxPers, const std::vector<TField>& cardFields);
void defineFamTable(db::MemTable& dxFam);
void defineTreeTable(db::MemTable& dxTree);

// Fills the memory tables from the node tables in one pass (rows in table order).
void fillNodeTables(const NodeTables& nodes, db::MemTable& dxPers, db::MemTable& dxFam, db::MemTable& dxTree);
// Reads the node tables back from the memory tables.
void readNodeTables(const db::MemTable& dxPers, const db::MemTable& dxFam, const db::MemTable& dxTree,
                    NodeTables& nodes);

// The snapshot files of a tab folder: "data1.bin" (persons) and "data2.bin" (families).
void saveSnapshots(const NodeTables& nodes, const std::vector<TField>& cardFields, const QString& folder);
// Throws kl::Error naming a damaged file; the node tables are then unchanged.
void loadSnapshots(NodeTables& nodes, const std::vector<TField>& cardFields, const QString& folder);

// The fan chart's sector table: its columns, and its snapshot "data1.bin" in a
// tab folder. Loading throws kl::Error naming a damaged file, the rows then
// unchanged; rows no fan can hold (a level outside 1 to 20, angles outside 0
// to 360, a repeated node) are left out.
void defineFanTable(db::MemTable& dxMemData);
void saveFanSnapshot(const std::vector<FanNode>& rows, const QString& folder);
void loadFanSnapshot(std::vector<FanNode>& rows, const QString& folder);

// The butterfly's four tables in a tab folder: "data1.bin" levels, "data2.bin"
// nodes, "data3.bin" children, "data4.bin" the root's families.
void saveButterflySnapshots(const ButterflyChart& chart, const std::vector<TField>& cardFields,
                            const QString& folder);
// Throws kl::Error naming a damaged file, or when the nodes do not start with
// `rootId`; the chart's tables are then unchanged. Rows no butterfly can hold
// are left out: a repeated id, a card hanging from no earlier card, a level
// that is not one further out than the card it hangs from, a level or side
// that no card holds.
void loadButterflySnapshots(ButterflyChart& chart, const QString& folder, int rootId);

} // namespace kl::charts
