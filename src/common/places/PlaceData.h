#pragma once

#include <QString>

#include <vector>

namespace kl {

// One address component of a geocoder result, most specific first.
struct TAddressComp {
    QString ShortName;
    QString LongName;
    QString TypeName;  // the component's first type
    QString TypeName2; // its second type, "" when it has one only
};
// The place value keeps the same four texts.
using TAddressCompObj = TAddressComp;

// A geocoder suggestion: the result's type, coordinates as the geocoder
// writes them ("." decimal point), full name and address components.
struct TPlaceData {
    QString PlaceType;
    QString Latitude;
    QString Longitude;
    QString FullName;
    std::vector<TAddressComp> Components;
};

// The value of a place field: a stored place chosen by the user (Id), the
// text the user typed, or a geocoder result with its components.
struct TPlaceDataObj {
    int Id = 0; // PLACE_ID of a chosen stored place; -1 after Clear
    QString PlaceType;
    QString Latitude;
    QString Longitude;
    QString FullName;
    // In the geocoder's order; a short name may repeat.
    std::vector<TAddressCompObj> Components;
    bool Modified = false; // changed since last set from stored data
    bool FromList = false; // the value is a geocoder suggestion

    // Empties the components and texts; Id -1, FromList false; Modified stays.
    void Clear();
    void AddComponent(const QString& shortName, const QString& longName, const QString& typeName,
                      const QString& typeName2);
    // Takes a chosen suggestion: Clear, then its texts and components.
    void setFromSuggestion(const TPlaceData& data);
};

// What the place finder dialog hands back on OK: a stored place, or a geocoder
// result with the components marked for loading.
struct PlaceFinderResult {
    bool stored = true;
    int placeId = 0;
    QString googleName;
    QString longName;
    TPlaceData geocoded;
};

// Copies a place finder result into a field's value: a stored place gives its
// id and name and leaves the value unmodified; a geocoder result is taken as a
// suggestion and marks the value modified. Returns the text the field shows.
QString applyPlaceFinderResult(TPlaceDataObj& value, const PlaceFinderResult& result);

} // namespace kl
