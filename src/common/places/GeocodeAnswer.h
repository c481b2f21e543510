#pragma once

#include "common/places/PlaceData.h"

#include <QByteArray>

#include <vector>

namespace kl {

// The suggestions of a geocoder's JSON answer ("status", "results" with
// "formatted_address", "types", "geometry"/"location" and
// "address_components"). A status other than "OK" or an unreadable body gives
// no suggestion.
std::vector<TPlaceData> parseGeocodeAnswer(const QByteArray& body);

} // namespace kl
