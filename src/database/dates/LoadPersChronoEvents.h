#pragma once

namespace kl {

class PersChroneList;
namespace db {
class Connection;
}

// Appends to `list` the dated lines of one person: the person's own events,
// the events the person takes part in, and (withChildBirths) the births of the
// person's children; events already listed are skipped. `relationKind` says how
// the person relates to the person of the chronology (1 the person, 2 a parent,
// 3 a brother or sister, 4 a partner, 5 a child). One query; errors propagate.
void loadPersChronoEvents(db::Connection& connection, PersChroneList& list, int persId, int relationKind,
                          bool withChildBirths);
void LoadPersChronoEvents(PersChroneList& list, int persId, int relationKind, bool withChildBirths);

} // namespace kl
