#pragma once

#include "database/datasets/DateAccess.h"

#include <optional>
#include <vector>

namespace kl {
struct EventOrderItem;
namespace db {
class Query;
}
} // namespace kl

namespace kl::datasets {

// Sort rule of a person's events: undated first; a single date before a range
// or period that starts after it and after one that starts on or before it;
// ranges and periods by their starts. Negative, 0 or positive; 0 also when a
// bound is a day that does not exist. Not a strict weak order: sort with
// std::stable_sort.
int CompareDateNodes(const std::optional<DateParts>& x, const std::optional<DateParts>& y);

struct OrderedEvent {
    int persEvenId = 0;
    std::optional<DateParts> date;
};

// A stored move of an undated event: it stands right after `prevEvenId` (0: first).
struct EvenSortRow {
    int evenId = 0;
    int prevEvenId = 0;
};

// Sorts the events by date, then replays the stored moves in their order.
void orderEvents(std::vector<OrderedEvent>& events, const std::vector<EvenSortRow>& moves);

// The events of the person whose events `qryPersEven` holds (its PERS_ID
// parameter, else the current row of `qryPers`) in life order, the stored
// moves of undated events replayed, appended to `order`; `counter` reads the
// moves. The event query's cursor returns to its first row.
void loadEventOrder(db::Query& qryPersEven, db::Query& qryPers, db::Query& counter,
                    std::vector<EventOrderItem>& order);

} // namespace kl::datasets
