#pragma once

#include "common/dates/TDateNode.h"

#include <unordered_map>

namespace kl {

// The open project's DATES rows in memory, keyed by DATE_ID. It must mirror the
// rows the database holds: the routines that store or delete a date update it,
// and a rollback of work that stored dates reloads it from the table.
class DateCache {
public:
    void clear() { nodes_.clear(); }
    void reserve(std::size_t n) { nodes_.reserve(n); }
    // The node of a key, or nullptr.
    const TDateNode* find(int dateId) const;
    bool contains(int dateId) const { return nodes_.count(dateId) != 0; }
    // Adds or replaces the node under node.DATE_ID.
    void upsert(const TDateNode& node);
    void remove(int dateId) { nodes_.erase(dateId); }
    std::size_t size() const { return nodes_.size(); }
    bool empty() const { return nodes_.empty(); }

    const std::unordered_map<int, TDateNode>& nodes() const { return nodes_; }

private:
    std::unordered_map<int, TDateNode> nodes_;
};

} // namespace kl
