#pragma once

#include "database/DmDatasets.h"

#include <QString>

#include <vector>

namespace kl {

namespace db {
class Connection;
}

// The person's display name; empty for an id below 1 or a missing person.
QString PersonDisplayName(db::Connection& c, int persId);

// A divorce of the couple: their families (man as PERS1_ID, woman as
// PERS2_ID) are marked divorced. A partner below 1 binds NULL and matches
// nothing, so a divorce with one partner marks no family.
void MarkCoupleDivorced(db::Connection& c, int pers1, int pers2);

// The family of exactly that man and woman; -1 when there is none.
int CoupleFamilyId(db::Connection& c, int pers1, int pers2);

// Whether the person already has as many events of the type as the type
// allows (EVEN_TYPE.ET_COUNT through eventRoleLimit: 0 or null, no limit).
bool EventLimitReached(db::Connection& c, int evenTypeId, int persId);

// Moves the item at `row` one place up (delta -1) or down (+1). Refused
// (false, nothing moved) outside the list, at its ends, or for a dated event.
bool MoveEventOrderItem(std::vector<EventOrderItem>& order, int row, int delta);

// Stores the manual order of the person's undated events in one transaction:
// the person's EVEN_SORT rows are replaced by one row per undated event, in
// list order, each naming its predecessor in the list (0 for the first), so
// that applying the rows in key order gives the same list again.
void StoreEventOrder(db::Connection& c, int persId, const std::vector<EventOrderItem>& order);

} // namespace kl
