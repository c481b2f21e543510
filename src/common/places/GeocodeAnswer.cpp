/*
 * Turns a geocoder's JSON answer into place suggestions, keeping the coordinates as text. The body
 * must parse to an object whose status is "OK"; after that each entry of "results" becomes one
 * TPlaceData in the answer's order. A field that is absent or of another type is left empty and
 * does not drop its entry.
 */
#include "common/places/GeocodeAnswer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

namespace kl {

QString geocodeCoordinateText(const QJsonValue& v)
{
    if (v.isString())
        return v.toString();
    if (!v.isDouble())
        return {};
    // Uses the fewest digits that read back as the same double, so 55.75 stays "55.75" without a
    // rounding tail.
    return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
}

std::vector<TPlaceData> parseGeocodeAnswer(const QByteArray& body)
{
    std::vector<TPlaceData> out;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    // Nothing has been added yet, so the caller gets an empty list and cannot tell a broken body
    // from a refused request.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return out;
    const QJsonObject root = doc.object();
    if (root.value(QStringLiteral("status")).toString() != QLatin1String("OK"))
        return out;
    for (const QJsonValue& r : root.value(QStringLiteral("results")).toArray()) {
        const QJsonObject result = r.toObject();
        TPlaceData data;
        // at(0) on an empty or absent array gives an undefined value, which reads as empty text,
        // so no size check is needed.
        data.PlaceType = result.value(QStringLiteral("types")).toArray().at(0).toString();
        const QJsonObject location =
            result.value(QStringLiteral("geometry")).toObject().value(QStringLiteral("location")).toObject();
        data.Latitude = geocodeCoordinateText(location.value(QStringLiteral("lat")));
        data.Longitude = geocodeCoordinateText(location.value(QStringLiteral("lng")));
        data.FullName = result.value(QStringLiteral("formatted_address")).toString();
        for (const QJsonValue& c : result.value(QStringLiteral("address_components")).toArray()) {
            const QJsonObject comp = c.toObject();
            const QJsonArray types = comp.value(QStringLiteral("types")).toArray();
            // Two types are kept at most: ["locality", "political"] fills both, a single one
            // leaves the second empty.
            data.Components.push_back({comp.value(QStringLiteral("short_name")).toString(),
                                       comp.value(QStringLiteral("long_name")).toString(),
                                       types.at(0).toString(), types.size() > 1 ? types.at(1).toString() : QString()});
        }
        out.push_back(std::move(data));
    }
    return out;
}

} // namespace kl
