#pragma once

#include "common/places/GeocodingProvider.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace kl {

// One geocoder result of a search (a row of `dxMesto`).
struct MestoRow {
    int MESTO_ID = 0;
    QString FORMATTED_ADDRESS;
    QString TYPE;
    QString LOCATION_TYPE;
    QString LOCATION_LAT; // the geocoder's text, "." as the decimal point
    QString LOCATION_LNG;
};

// One address component of a result (a row of `dxMestoDetail`).
struct MestoDetailRow {
    int ID = 0;
    int MESTO_ID = 0;
    bool IS_LOAD = true; // false for a component whose first type is "postal_code"
    int SORT_NO = 0;     // the result's component count for its first one, down to 1
    QString SHORT_NAME;
    QString LONG_NAME;
    QString TYPE;
};

// What a search gives a search window: both tables and, for a failure the
// user must see, the message (empty for success and for "ZERO_RESULTS").
struct GeocodeSearchResult {
    std::vector<MestoRow> dxMesto;
    std::vector<MestoDetailRow> dxMestoDetail;
    QString status;
    QString message;
};

// The three ways the search windows ask.
struct GeocodeQuery {
    enum Mode { ByName = 1, ByDms = 2, ByDecimal = 3 };
    Mode mode = ByName;
    QString name;
    int latDeg = 0, latMin = 0;
    double latSec = 0;
    bool south = false;
    int lngDeg = 0, lngMin = 0;
    double lngSec = 0;
    bool west = false;
    QString latText; // decimal degrees as typed
    QString lngText;
};

// The coordinate texts sent for degrees, minutes and seconds ("55.75", "-37.62").
QString dmsRequestText(int deg, int min, double sec, bool negative);
// The request address for a query (values percent-encoded as UTF-8).
QString geocodeRequestUrl(const GeocodingSettings& settings, const GeocodeQuery& query);
// Reads an answer body into the tables. A body that is not the geocoder's
// JSON, or "OK" without "results", counts as an unknown failure.
GeocodeSearchResult parseGeocodeSearchAnswer(const QByteArray& body);
// One search: the request under the settings' timeouts, then the answer. A
// failed transport, a non-2xx answer or a silent server give empty tables and
// "Неизвестная ошибка поиска."; the key never appears in what is returned.
GeocodeSearchResult GeocodeSearch(const GeocodingSettings& settings, const GeocodeQuery& query);

} // namespace kl
