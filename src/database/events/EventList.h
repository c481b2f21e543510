#pragma once

#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

namespace kl {

namespace db {
class Connection;
}

// The events page's list: the event keys of the type filter in the order of a
// grid column, read in one query; rows are fetched by key (ListRows) with
// kEventListSelect over kEventListFrom.
extern const char* const kEventListFields[]; // the stored columns, key first
int eventListFieldCount();
QString eventListSelect();
QString eventListFrom();

// `types`: the event types shown (none: all). Stored columns sort in SQL,
// names without regard to case; DATE_ID by the dates' genealogical order
// (stable, ties in key order); any other field gives the key order.
std::vector<int> eventKeysSorted(db::Connection& c, const std::optional<std::vector<int>>& types,
                                 const QString& field, bool descending);

} // namespace kl
