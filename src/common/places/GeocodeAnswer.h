#pragma once

#include "common/places/PlaceData.h"

#include <QByteArray>
#include <QString>

#include <vector>

class QJsonValue;

namespace kl {

// The suggestions of a geocoder's JSON answer ("status", "results" with
// "formatted_address", "types", "geometry"/"location" and
// "address_components"). A status other than "OK" or an unreadable body gives
// no suggestion.
std::vector<TPlaceData> parseGeocodeAnswer(const QByteArray& body);

// A coordinate of such an answer as the geocoder wrote it: a text as it
// stands, a number as its shortest exact text, anything else empty.
QString geocodeCoordinateText(const QJsonValue& v);

} // namespace kl
