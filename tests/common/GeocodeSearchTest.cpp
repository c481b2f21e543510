// The search windows' geocoding against a loopback server of recorded answers.
#include "common/places/GeocodeSearch.h"
#include "support/HttpTestServer.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace kl;

namespace {

// Two results with four and three components. The second has a southern latitude, an empty type
// list, and a postal code type standing beside another type, which the checks on loading rely on.
const QByteArray kTwoResults = R"({"status":"OK","results":[
 {"formatted_address":"Тула, Тульская обл., Россия, 300000","types":["locality","political"],
  "geometry":{"location":{"lat":54.193122,"lng":37.617348},"location_type":"APPROXIMATE"},
  "address_components":[
   {"long_name":"Тула","short_name":"Тула","types":["locality","political"]},
   {"long_name":"Тульская область","short_name":"Тульская обл.","types":["administrative_area_level_1","political"]},
   {"long_name":"Россия","short_name":"RU","types":["country","political"]},
   {"long_name":"300000","short_name":"300000","types":["postal_code"]}]},
 {"formatted_address":"Тула, Россия","types":[],
  "geometry":{"location":{"lat":-33.5,"lng":151.2},"location_type":"GEOMETRIC_CENTER"},
  "address_components":[
   {"long_name":"Тула","short_name":"Тула","types":["locality","postal_code"]},
   {"long_name":"Тульская область","short_name":"ТО","types":[]},
   {"long_name":"Россия","short_name":"RU","types":["country"]}]}]})";

// A text that could not turn up by chance, so holdsKey can search for it in what the user may see.
constexpr const char* kKey = "SECRETKEY_never_shown";

// The address templates point at the test server, with %s where the values go. The short timeouts
// let the case of a server that never answers end after about a second and a half.
GeocodingSettings settingsFor(const test::HttpTestServer& server)
{
    GeocodingSettings s;
    s.urlTemplate = server.url(QStringLiteral("/geocode/json?address=%s&sensor=false&language=%s&key=%s"));
    s.urlTemplate2 = server.url(QStringLiteral("/geocode/json?latlng=%s,%s&sensor=false&language=%s&key=%s"));
    s.key = QString::fromLatin1(kKey);
    s.langCode = QStringLiteral("RU");
    s.connectTimeoutMs = 1000;
    s.totalTimeoutMs = 1500;
    return s;
}

GeocodeQuery byName(const QString& name)
{
    GeocodeQuery q;
    q.name = name;
    return q;
}

// Joins the status, the message and each result's address and latitude, then looks for the key in
// them.
bool holdsKey(const GeocodeSearchResult& r)
{
    QString all = r.status + r.message;
    for (const auto& m : r.dxMesto)
        all += m.FORMATTED_ADDRESS + m.LOCATION_LAT;
    return all.contains(QString::fromLatin1(kKey));
}

} // namespace

TEST(GeocodeSearch, resultsFillBothTablesInTheAnswersOrder)
{
    test::HttpTestServer server;
    server.answer(200, kTwoResults);
    // The name contains a space, an ampersand and a hash sign. Sent unencoded, the ampersand would
    // start a new parameter and the hash would cut off the rest of the query, key included.
    const GeocodeSearchResult r = GeocodeSearch(settingsFor(server), byName(QStringLiteral("Тула & co #1")));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().at(0).query(QStringLiteral("address")), QStringLiteral("Тула & co #1"));
    EXPECT_EQ(server.requests().at(0).query(QStringLiteral("language")), QStringLiteral("RU"));
    EXPECT_EQ(server.requests().at(0).query(QStringLiteral("key")), QString::fromLatin1(kKey));
    EXPECT_TRUE(r.message.isEmpty());
    ASSERT_EQ(r.dxMesto.size(), 2u);
    EXPECT_EQ(r.dxMesto[0].LOCATION_LAT, QStringLiteral("54.193122"));
    EXPECT_EQ(r.dxMesto[0].LOCATION_TYPE, QStringLiteral("APPROXIMATE"));
    // An empty type list gives an empty string.
    EXPECT_EQ(r.dxMesto[1].TYPE, QString());
    EXPECT_EQ(r.dxMesto[1].LOCATION_LAT, QStringLiteral("-33.5"));
    ASSERT_EQ(r.dxMestoDetail.size(), 7u);
    // Detail numbers run on through both results, 1 to 7, while each row names its parent by
    // position, counted from 1. The sort number counts down within a parent, so its last component
    // gets 1: 4, 3, 2, 1 and then 3, 2, 1.
    const int mesto[] = {1, 1, 1, 1, 2, 2, 2};
    const int sortNo[] = {4, 3, 2, 1, 3, 2, 1};
    // Only the fourth component is not loaded, as postal code is its sole type. The fifth has that
    // type next to locality and is loaded, and so is the sixth, which has no types.
    const bool load[] = {true, true, true, false, true, true, true};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(r.dxMestoDetail[i].ID, i + 1);
        EXPECT_EQ(r.dxMestoDetail[i].MESTO_ID, mesto[i]);
        EXPECT_EQ(r.dxMestoDetail[i].SORT_NO, sortNo[i]);
        EXPECT_EQ(r.dxMestoDetail[i].IS_LOAD, load[i]) << i;
    }
    EXPECT_FALSE(holdsKey(r));
}

TEST(GeocodeSearch, statusesAndFailuresEmptyTheTablesWithTheirMessage)
{
    struct Case {
        const char* name;
        test::HttpTestServer::Answer answer;
        QString message;
    } cases[] = {
        {"zero", {200, R"({"status":"ZERO_RESULTS","results":[]})"}, QString()},
        {"quota", {200, R"({"status":"OVER_QUERY_LIMIT"})"}, QStringLiteral("Превышена квота.")},
        {"denied", {200, R"({"status":"REQUEST_DENIED"})"}, QStringLiteral("Запрос отклонен.")},
        {"invalid", {200, R"({"status":"INVALID_REQUEST"})"}, QStringLiteral("Адрес или координата отсутсвует.")},
        {"other", {200, R"({"status":"UNKNOWN_ERROR"})"}, QStringLiteral("Неизвестная ошибка поиска.")},
        {"no status", {200, R"({"results":[]})"}, QStringLiteral("Неизвестная ошибка поиска.")},
        {"OK without results", {200, R"({"status":"OK"})"}, QStringLiteral("Неизвестная ошибка поиска.")},
        {"not JSON", {200, "<html>busy</html>"}, QStringLiteral("Неизвестная ошибка поиска.")},
        {"HTTP 500", {500, R"({"status":"OK","results":[]})"}, QStringLiteral("Неизвестная ошибка поиска.")},
        {"silent", {200, "", "application/json", true}, QStringLiteral("Неизвестная ошибка поиска.")},
    };
    for (const Case& c : cases) {
        // A new server for each case keeps an earlier answer from reaching a later one.
        test::HttpTestServer server;
        server.answer(c.answer);
        const GeocodeSearchResult r = GeocodeSearch(settingsFor(server), byName(QStringLiteral("Тула")));
        EXPECT_EQ(r.message, c.message) << c.name;
        EXPECT_TRUE(r.dxMesto.empty()) << c.name;
        EXPECT_TRUE(r.dxMestoDetail.empty()) << c.name;
        EXPECT_FALSE(holdsKey(r)) << c.name;
    }
    // A refused connection: nothing listens there any more.
    GeocodingSettings gone;
    {
        test::HttpTestServer server;
        // The settings keep the address of a server that is gone when this block ends, so the
        // search below meets a closed port.
        gone = settingsFor(server);
    }
    EXPECT_EQ(GeocodeSearch(gone, byName(QStringLiteral("Тула"))).message, QStringLiteral("Неизвестная ошибка поиска."));
}

TEST(GeocodeSearch, coordinatesAreSentWithAPointAndTheirSign)
{
    // Russian number format has a decimal comma. Under this locale, a coordinate formatted by
    // locale would put a second comma into the pair and spoil it.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    struct Case {
        bool south, west;
        QString lat, lng;
    } cases[] = {
        {false, false, QStringLiteral("55.75"), QStringLiteral("37.62")},
        {true, true, QStringLiteral("-55.75"), QStringLiteral("-37.62")},
    };
    // Minutes and seconds become fractions of a degree: 55 + 45/60 is 55.75, and 37 + 37/60 +
    // 12/3600 is 37.62. South and west only turn the sign.
    for (const Case& c : cases) {
        test::HttpTestServer server;
        server.answer(200, R"({"status":"ZERO_RESULTS","results":[]})");
        GeocodeQuery q;
        q.mode = GeocodeQuery::ByDms;
        q.latDeg = 55;
        q.latMin = 45;
        q.latSec = 0;
        q.south = c.south;
        q.lngDeg = 37;
        q.lngMin = 37;
        q.lngSec = 12;
        q.west = c.west;
        // The result is ignored, since the test is about what was asked of the server.
        GeocodeSearch(settingsFor(server), q);
        ASSERT_EQ(server.requests().size(), 1);
        EXPECT_EQ(server.requests().at(0).query(QStringLiteral("latlng")), c.lat + QLatin1Char(',') + c.lng);
    }
    test::HttpTestServer server;
    server.answer(200, R"({"status":"ZERO_RESULTS","results":[]})");
    GeocodeQuery q;
    q.mode = GeocodeQuery::ByDecimal;
    // Typed coordinates may have a decimal comma or spaces around them; both must be gone from the
    // request, where the comma separates latitude from longitude.
    q.latText = QStringLiteral("54,19");
    q.lngText = QStringLiteral(" 37.61 ");
    GeocodeSearch(settingsFor(server), q);
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().at(0).query(QStringLiteral("latlng")), QStringLiteral("54.19,37.61"));
    // The default locale belongs to the whole process, so left Russian it would reach the tests
    // that run later.
    QLocale::setDefault(QLocale::c());
}
