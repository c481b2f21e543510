#pragma once

#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

namespace kl {

namespace db {
class Connection;
}

// One place as the places page's tree shows it.
struct PlaceTreeRow {
    int PLACE_ID = 0;
    int PARENT_ID = -1;
    QString LONG_NAME;
    QString SHORT_NAME;
    QString GOOGLE_NAME;
    QString TYPE_NAME;
    int IMAGE_INDEX = -1;
    QVariant LATITUDE; // null when not stored
    QVariant LONGITUDE;
    bool hasChildren = false;
};

// The places directly under `parentId` by name, read through the PARENT_ID
// index; -1 gives the root (the place whose PARENT_ID is -1 or null).
std::vector<PlaceTreeRow> placeChildren(db::Connection& conn, int parentId);
std::optional<PlaceTreeRow> placeTreeRow(db::Connection& conn, int placeId);
// The ids from the root down to the place itself; empty when it does not
// exist. A damaged chain (a loop, a missing parent) ends where it breaks.
std::vector<int> placePath(db::Connection& conn, int placeId);
// Every place in one query, each place's children after it (depth first, by
// name); places cut off from the root by a damaged chain come last.
std::vector<PlaceTreeRow> allPlacesInTreeOrder(db::Connection& conn, std::vector<int>* levels = nullptr);
// Whether `placeId` is `ancestorId` or lies below it.
bool isInSubtree(db::Connection& conn, int ancestorId, int placeId);
// Why a move is refused: none when it may go ahead.
enum class PlaceMoveRefusal { None, Root, Cycle, Missing };
PlaceMoveRefusal checkPlaceMove(db::Connection& conn, int placeId, int newParentId);
// Puts the place under `newParentId`, with its history row (action 1), in one
// transaction; a refused move writes nothing and returns the reason.
PlaceMoveRefusal movePlace(db::Connection& conn, int placeId, int newParentId);

} // namespace kl
