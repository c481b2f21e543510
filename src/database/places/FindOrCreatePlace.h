#pragma once

#include <QString>

#include <optional>

namespace kl::db {
class Connection;
}

namespace kl {

class TcxPlaceEditM;
struct TPlaceDataObj;

// The place type whose English name equals `typeName` ignoring case, created
// (image -1, the name as both names) when missing.
struct PlaceTypeId {
    int typeId = 0;
    int imageId = -1;
};
PlaceTypeId GetPlaceTypeID(const QString& typeName);
// The same on a given connection (the import's own); the open project's
// place datasets are refreshed only when it is the open project's.
PlaceTypeId GetPlaceTypeID(db::Connection& conn, const QString& typeName);

// The PLACE_ID a place field's value stands for, creating the missing places
// with their parent chain (country down to the place) under place 1; none
// for an empty field. Runs inside the caller's transaction; errors propagate
// (a coordinate that is no number raises).
std::optional<int> FindOrCreatePlace(const TcxPlaceEditM& edit);
std::optional<int> findOrCreatePlace(const TPlaceDataObj& value, const QString& text);
std::optional<int> findOrCreatePlace(db::Connection& conn, const TPlaceDataObj& value, const QString& text);

} // namespace kl
