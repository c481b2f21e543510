#pragma once

namespace kl {
namespace db {
class Connection;
}

// The silent delete routines of a project connection (the open project's or
// any other): each runs inside the caller's transaction, asks and shows
// nothing and raises on failure, so that the caller undoes the whole change.
// The person name index changes only for the connection the delete ran on.

// Deletes an event with its history, citations, document links, typed values,
// participants, order rows and the dates nothing else names; a death event
// first makes its person living again, a divorce event clears the divorced
// mark of the couple's family.
void deleteEventCascade(db::Connection& c, int persEvenId);

// Deletes a family with its history, citations, document links, favourites,
// child links, the couple events of its partners (marriage, civil marriage,
// divorce, wedding) and its start and divorce dates when nothing else names them.
void deleteFamilyCascade(db::Connection& c, int famId);

// Removes a person and everything that hangs on it: names with their
// citations, portraits, history, citations, document links, chart data,
// facts with their dependent rows, favourites, its side of events (events it
// alone took part in go), couple events, its place in families (its childless
// families go, and a family it was in that is left with neither partner nor
// child; no other family changes), its dates.
void deletePersonCascade(db::Connection& c, int persId);

// Clears every reference to a place (events, persons' births and deaths,
// facts, families, documents, churches, cemeteries, typed values) and drops
// its names, citations, document links and history; the row stays.
void clearPlaceReferences(db::Connection& c, int placeId);

// What phones hold of a deleted place goes as for a person or family (kept
// as deleted until each phone gets the project again), with its conflicts.
void forgetDeletedPlace(db::Connection& c, int placeId);

// Clears the place's references, deletes its row and forgets what phones
// hold of it.
void deletePlaceCascade(db::Connection& c, int placeId);

} // namespace kl
