#pragma once

#include <memory>

namespace kl {

class PersChroneList;
namespace db {
class Connection;
class Statement;
} // namespace db

// Appends to `list` the dated lines of one person: the person's own events,
// the events the person takes part in, and (withChildBirths) the births of the
// person's children; events already listed are skipped. `relationKind` says how
// the person relates to the person of the chronology (1 the person, 2 a parent,
// 3 a brother or sister, 4 a partner, 5 a child). One query; errors propagate.
void loadPersChronoEvents(db::Connection& connection, PersChroneList& list, int persId, int relationKind,
                          bool withChildBirths);
void LoadPersChronoEvents(PersChroneList& list, int persId, int relationKind, bool withChildBirths);

// The same for many persons in a row: the statements are prepared once and
// reused (a writer of one page per person).
class PersChronoLoader {
public:
    explicit PersChronoLoader(db::Connection& connection);
    ~PersChronoLoader();
    void load(PersChroneList& list, int persId, int relationKind, bool withChildBirths);

private:
    db::Connection& connection_;
    std::unique_ptr<db::Statement> person_;
    std::unique_ptr<db::Statement> events_[2]; // without, with the children's births
};

} // namespace kl
