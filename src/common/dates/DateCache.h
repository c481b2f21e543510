#pragma once

#include "common/dates/TDateNode.h"

#include <QString>

#include <unordered_map>

namespace kl {

// The open project's DATES rows in memory, keyed by DATE_ID: the numbers of
// each date and its shown text (DATE_STR). The project's DATES table is read
// into it once when the project opens, and every reader of dates at open (the
// date arithmetic, the persons grid, the life phrases) uses it. It must mirror
// the rows the database holds: the routines that store or delete a date update
// it, and a rollback of work that stored dates reloads it from the table.
class DateCache {
public:
    struct Entry {
        TDateNode node;
        QString text;
    };

    void clear() { entries_.clear(); }
    void reserve(std::size_t n) { entries_.reserve(n); }
    // The node of a key, or nullptr.
    const TDateNode* find(int dateId) const;
    bool contains(int dateId) const { return entries_.count(dateId) != 0; }
    // The shown text of a key; empty when there is none.
    QString text(int dateId) const;
    // Adds or replaces the node under node.DATE_ID with its text.
    void upsert(const TDateNode& node, const QString& text);
    // Adds or replaces the node; a replaced node keeps its text.
    void upsert(const TDateNode& node);
    // Replaces the text of a date held; nothing for an unknown key.
    void setText(int dateId, const QString& text);
    void remove(int dateId) { entries_.erase(dateId); }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

    const std::unordered_map<int, Entry>& entries() const { return entries_; }

private:
    std::unordered_map<int, Entry> entries_;
};

} // namespace kl
