/*
 * Looks a place up by name or coordinates and turns the answer into two linked row lists, results
 * and their address parts. GeocodeSearch builds the address from the settings' templates, makes
 * the request and waits for it, then passes the body to parseGeocodeSearchAnswer, which needs no
 * network. Failures at any stage come back as a result with a status code, a message and no rows.
 */
#include "common/places/GeocodeSearch.h"

#include "common/places/GeocodeAnswer.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/WaitCursor.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace kl {

namespace {

// Finding nothing is not an error, so "ZERO_RESULTS" has no message. The codes set in this file,
// such as "TRANSPORT" and "UNREADABLE", get the general text at the end; the status tells them
// apart.
QString statusMessage(const QString& status)
{
    if (status == QLatin1String("OK") || status == QLatin1String("ZERO_RESULTS"))
        return {};
    if (status == QLatin1String("OVER_QUERY_LIMIT"))
        return QStringLiteral("Превышена квота.");
    if (status == QLatin1String("REQUEST_DENIED"))
        return QStringLiteral("Запрос отклонен.");
    if (status == QLatin1String("INVALID_REQUEST"))
        return QStringLiteral("Адрес или координата отсутсвует.");
    return QStringLiteral("Неизвестная ошибка поиска.");
}

GeocodeSearchResult failed(const QString& status)
{
    GeocodeSearchResult r;
    r.status = status;
    r.message = statusMessage(status);
    return r;
}

} // namespace

QString dmsRequestText(int deg, int min, double sec, bool negative)
{
    // The parts are added unsigned and the sign is put on the sum: 55, 30 and 36 give 55 + 0.5 +
    // 0.01 = 55.51, or -55.51 when negative. The decimal divisors matter, as whole-number division
    // would lose the minutes.
    double v = deg + min / 60.0 + sec / 3600.0;
    if (negative)
        v = -v;
    // The general form with at most 15 significant digits, in the C locale.
    return QString::number(v, 'g', 15);
}

QString geocodeRequestUrl(const GeocodingSettings& s, const GeocodeQuery& q)
{
    switch (q.mode) {
    case GeocodeQuery::ByName:
        // Values go in by position: name, language, key here, and latitude, longitude, language,
        // key for both coordinate forms. Changing the order means changing the templates too.
        return GeocodingProvider::fillTemplate(s.urlTemplate, {q.name, s.langCode, s.key});
    case GeocodeQuery::ByDms:
        return GeocodingProvider::fillTemplate(
            s.urlTemplate2, {dmsRequestText(q.latDeg, q.latMin, q.latSec, q.south),
                             dmsRequestText(q.lngDeg, q.lngMin, q.lngSec, q.west), s.langCode, s.key});
    case GeocodeQuery::ByDecimal: {
        // As typed, with a local decimal comma made a point.
        QString lat = q.latText.trimmed(), lng = q.lngText.trimmed();
        // "55,75" becomes "55.75". The text is not turned into a number, so its typed digits are
        // kept.
        lat.replace(QLatin1Char(','), QLatin1Char('.'));
        lng.replace(QLatin1Char(','), QLatin1Char('.'));
        return GeocodingProvider::fillTemplate(s.urlTemplate2, {lat, lng, s.langCode, s.key});
    }
    }
    // Reached by a mode outside the three cases; the address is then empty.
    return {};
}

GeocodeSearchResult parseGeocodeSearchAnswer(const QByteArray& body)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return failed(QStringLiteral("UNREADABLE"));
    const QJsonObject root = doc.object();
    const QString status = root.value(QStringLiteral("status")).toString();
    // "ZERO_RESULTS" leaves here as well, with an empty message, so a caller must look at the
    // status and not take a missing message for found places.
    if (status != QLatin1String("OK"))
        return failed(status.isEmpty() ? QStringLiteral("MISSING") : status);
    // An absent list is a failure, while an empty one under "OK" succeeds with no rows.
    if (!root.value(QStringLiteral("results")).isArray())
        return failed(QStringLiteral("NO_RESULTS"));
    GeocodeSearchResult out;
    out.status = status;
    // Both counters start anew with each answer. The detail ID runs on across results: two results
    // of 3 and 2 parts give IDs 1 to 5, with MESTO_ID 1, 1, 1, 2, 2.
    int mestoId = 0;
    int id = 0;
    for (const QJsonValue& rv : root.value(QStringLiteral("results")).toArray()) {
        const QJsonObject r = rv.toObject();
        MestoRow row;
        row.MESTO_ID = ++mestoId;
        // Longer texts are cut to the row's limit, here 255 characters; shorter ones pass
        // unchanged. The fields below do the same with their own limits.
        row.FORMATTED_ADDRESS = r.value(QStringLiteral("formatted_address")).toString().left(255);
        row.TYPE = r.value(QStringLiteral("types")).toArray().at(0).toString().left(100);
        const QJsonObject geometry = r.value(QStringLiteral("geometry")).toObject();
        row.LOCATION_TYPE = geometry.value(QStringLiteral("location_type")).toString().left(100);
        const QJsonObject location = geometry.value(QStringLiteral("location")).toObject();
        row.LOCATION_LAT = geocodeCoordinateText(location.value(QStringLiteral("lat"))).left(50);
        row.LOCATION_LNG = geocodeCoordinateText(location.value(QStringLiteral("lng"))).left(50);
        out.dxMesto.push_back(row);
        const QJsonArray comps = r.value(QStringLiteral("address_components")).toArray();
        // Numbers the parts downwards, so the first one listed gets the highest SORT_NO: three
        // parts get 3, 2, 1.
        int level = static_cast<int>(comps.size());
        for (const QJsonValue& cv : comps) {
            const QJsonObject c = cv.toObject();
            MestoDetailRow d;
            d.ID = ++id;
            d.MESTO_ID = row.MESTO_ID;
            d.SORT_NO = level--;
            d.SHORT_NAME = c.value(QStringLiteral("short_name")).toString().left(255);
            d.LONG_NAME = c.value(QStringLiteral("long_name")).toString().left(255);
            d.TYPE = c.value(QStringLiteral("types")).toArray().at(0).toString().left(100);
            // Decided by the first type alone, after the cut; a part without a type stays marked
            // for loading.
            d.IS_LOAD = d.TYPE != QLatin1String("postal_code");
            out.dxMestoDetail.push_back(d);
        }
    }
    return out;
}

GeocodeSearchResult GeocodeSearch(const GeocodingSettings& settings, const GeocodeQuery& query)
{
    // Lives until the function returns, so it spans both the request and the parsing.
    ui::WaitScope wait;
    net::HttpOptions options;
    options.connectTimeoutMs = settings.connectTimeoutMs;
    options.totalTimeoutMs = settings.totalTimeoutMs;
    options.caFile = settings.caFile;
    const net::HttpResponse answer = net::httpGet(geocodeRequestUrl(settings, query), options);
    // A failed request is reported without reading its body, so a status in that body does not
    // reach the caller.
    if (!answer.ok())
        return failed(QStringLiteral("TRANSPORT"));
    return parseGeocodeSearchAnswer(answer.body);
}

} // namespace kl
