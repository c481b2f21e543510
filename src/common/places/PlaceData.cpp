/*
 * Fills and resets the value of a place field. Both ways of taking a place start with Clear, since
 * components are appended and old ones would otherwise remain. Clear does not touch Modified, so
 * applyPlaceFinderResult sets it explicitly in each branch.
 */
#include "common/places/PlaceData.h"

namespace kl {

void TPlaceDataObj::Clear()
{
    Components.clear();
    Id = -1;
    FromList = false;
    PlaceType.clear();
    Latitude.clear();
    Longitude.clear();
    FullName.clear();
}

void TPlaceDataObj::AddComponent(const QString& shortName, const QString& longName, const QString& typeName,
                                 const QString& typeName2)
{
    Components.push_back({shortName, longName, typeName, typeName2});
}

void TPlaceDataObj::setFromSuggestion(const TPlaceData& data)
{
    Clear();
    FromList = true;
    PlaceType = data.PlaceType;
    Latitude = data.Latitude;
    Longitude = data.Longitude;
    FullName = data.FullName;
    for (const TAddressComp& c : data.Components)
        AddComponent(c.ShortName, c.LongName, c.TypeName, c.TypeName2);
}

QString applyPlaceFinderResult(TPlaceDataObj& value, const PlaceFinderResult& result)
{
    if (result.stored) {
        value.Clear();
        value.Id = result.placeId;
        // A name of blanks only counts as missing, and the long name takes its place.
        value.FullName = result.googleName.trimmed().isEmpty() ? result.longName : result.googleName;
        value.Modified = false;
        return value.FullName;
    }
    value.setFromSuggestion(result.geocoded);
    value.Modified = true;
    return value.FullName;
}

} // namespace kl
