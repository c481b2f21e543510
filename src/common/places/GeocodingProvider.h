#pragma once

#include "common/places/TcxPlaceEditM.h"

#include <QString>
#include <QStringList>

namespace kl {

// What the geocoding lookup needs, read once by the window that owns the place
// fields.
struct GeocodingSettings {
    // A request template with three "%s" in order: the address, the language
    // code and the key ("%%" stands for "%").
    QString urlTemplate;
    // The coordinates request: four "%s" for latitude, longitude, language and key.
    QString urlTemplate2;
    QString key; // never logged
    QString langCode;
    int connectTimeoutMs = 5000;
    int totalTimeoutMs = 10000;
    QString caFile; // tests: their own certificate authority

    // "GeocodingURL", "GeocodingURL_2" and "GeocodingKey" under "SOFTWARE\KL\fmSetup", with
    // their defaults when absent or empty.
    static GeocodingSettings fromRegistry(const QString& langCode);
};

inline constexpr const char* kDefaultGeocodingUrl =
    "https://maps.googleapis.com/maps/api/geocode/json?address=%s&sensor=false&language=%s&key=%s";
inline constexpr const char* kDefaultGeocodingUrl2 =
    "https://maps.googleapis.com/maps/api/geocode/json?latlng=%s,%s&sensor=false&language=%s&key=%s";
inline constexpr const char* kDefaultGeocodingKey = "Kx7mPq2vTn8wRb4hJc6fLd1gZs9aEy3uWo5iNt0";

// The place lookup over the web geocoder: one synchronous GET under the wait
// cursor. A failed transport, a non-2xx answer or a body that is not a
// geocoder's JSON gives no suggestions and no message.
class GeocodingProvider : public PlaceLookupProvider {
public:
    explicit GeocodingProvider(GeocodingSettings settings);
    std::vector<TPlaceData> suggest(const QString& text) override;

    // The request address: each value percent-encoded as UTF-8 into the template.
    static QString requestUrl(const QString& urlTemplate, const QString& address, const QString& langCode,
                              const QString& key);
    // Fills the "%s" of a template with the values in order, each percent-encoded as UTF-8.
    static QString fillTemplate(const QString& urlTemplate, const QStringList& values);

private:
    GeocodingSettings settings_;
};

} // namespace kl
