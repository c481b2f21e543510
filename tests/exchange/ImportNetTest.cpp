// Places and media files that an import fetches, on the loopback HTTP server.
#include "ImportFixture.h"

#include "exchange/import/ImportNet.h"
#include "platform/net/HttpClient.h"
#include "support/HttpTestServer.h"
#include "support/TestPictures.h"

#include <QFileInfo>
#include <QImage>

namespace kl::test {

namespace {

class ImportNet : public ImportFixture {
public:
    std::function<std::optional<TPlaceDataObj>(const QString&)> geocoder(HttpTestServer& server)
    {
        GeocodingSettings s;
        s.urlTemplate = server.url(QStringLiteral("/geocode?address=%s&language=%s&key=%s"));
        s.key = QStringLiteral("test-key");
        s.langCode = QStringLiteral("EN");
        return gedcom::makeImportGeocoder(s);
    }
};

const char* const kTown = R"({
  "status": "OK",
  "results": [{
    "formatted_address": "Sample Town, Sample Region, Sampleland",
    "geometry": {"location": {"lat": 55.755826, "lng": -37.6173123}},
    "address_components": [
      {"long_name": "Sample Town", "short_name": "Town", "types": ["locality", "political"]},
      {"long_name": "Sample Region", "short_name": "Region", "types": ["administrative_area_level_1", "political"]},
      {"long_name": "Sampleland", "short_name": "SL", "types": ["country", "political"]},
      {"long_name": "123456", "short_name": "123456", "types": ["postal_code"]}
    ]
  }]
})";

} // namespace

TEST_F(ImportNet, GeocodingOffSendsNothing)
{
    HttpTestServer server;
    const gedcom::ImportResult r = import(ged("0 @I1@ INDI\n1 BIRT\n2 PLAC Sample Town\n1 DEAT\n2 PLAC Sample Town\n"));
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PLACE WHERE GOOGLE_NAME = 'Sample Town'")).toInt(), 1);
}

TEST_F(ImportNet, GeocodedPlacesBecomeAChainOncePerText)
{
    HttpTestServer server;
    server.answer(200, kTown);
    server.answer(500, "broken");
    gedcom::ImportOptions o;
    o.geocode = geocoder(server);
    const gedcom::ImportResult r = import(
        ged("0 @I1@ INDI\n1 BIRT\n2 PLAC Sample Town & Co\n1 DEAT\n2 PLAC sample town & co\n0 @I2@ INDI\n1 BIRT\n2 PLAC Nowhere\n"),
        &o);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const QList<HttpTestServer::Request> asked = server.requests();
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0].query(QStringLiteral("address")), QStringLiteral("Sample Town & Co"));
    EXPECT_EQ(asked[0].query(QStringLiteral("key")), QStringLiteral("test-key"));
    // Country, region, town under the root; no postal code; full precision.
    EXPECT_EQ(rows(QStringLiteral("SELECT P.LONG_NAME, Q.LONG_NAME, R.LONG_NAME, R.PARENT_ID FROM PLACE P JOIN PLACE Q ON "
                                  "Q.PLACE_ID = P.PARENT_ID JOIN PLACE R ON R.PLACE_ID = Q.PARENT_ID WHERE P.LONG_NAME = "
                                  "'Sample Town'")),
              QStringList{QStringLiteral("Sample Town|Sample Region|Sampleland|1")});
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PLACE WHERE LONG_NAME = '123456'")).toInt(), 0);
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("SELECT LATITUDE FROM PLACE WHERE LONG_NAME = 'Sample Town'")).toDouble(), 55.755826);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(DISTINCT PLACE_ID) FROM PERS_EVEN WHERE PERS_ID = (SELECT MIN(PERS_ID) FROM "
                                    "PERS)"))
                  .toInt(),
              1);
    // A failed answer gives a flat place.
    EXPECT_EQ(rows(QStringLiteral("SELECT PARENT_ID FROM PLACE WHERE GOOGLE_NAME = 'Nowhere'")), QStringList{QStringLiteral("-1")});
}

TEST_F(ImportNet, TheGeocoderStopsAfterARefusalOrThreeFailures)
{
    {
        HttpTestServer server;
        for (int i = 0; i < 4; ++i)
            server.answer(500, "down");
        auto geo = geocoder(server);
        for (const char* place : {"A", "B", "C", "D"})
            EXPECT_FALSE(geo(QString::fromLatin1(place)));
        EXPECT_EQ(server.requests().size(), 3);
    }
    {
        HttpTestServer server;
        server.answer(200, R"({"status": "OVER_QUERY_LIMIT", "results": []})");
        server.answer(200, kTown);
        auto geo = geocoder(server);
        EXPECT_FALSE(geo(QStringLiteral("A")));
        EXPECT_FALSE(geo(QStringLiteral("B")));
        EXPECT_EQ(server.requests().size(), 1);
    }
}

TEST_F(ImportNet, DownloadsLandSanitisedInTheDocuments)
{
    HttpTestServer server;
    // A picture: what a site sends is taken only when it is one.
    QImage red(4, 4, QImage::Format_RGB32);
    red.fill(Qt::red);
    server.answer({200, encodedPicture(red, "jpg"), "image/jpeg", false});
    gedcom::ImportOptions o;
    // The program's downloader reaches only public addresses; this one, like
    // it but for the loopback server, shows where a download lands.
    o.download = [](const QString& address, const QString& file) -> QString {
        const net::HttpResponse answer = net::httpGet(address);
        QFile out(file);
        if (!answer.ok() || !out.open(QIODevice::NewOnly | QIODevice::WriteOnly))
            return {};
        out.write(answer.body);
        return file;
    };
    const QString url = server.url(QStringLiteral("/pics/..%2Fx%3F.jpg"));
    const gedcom::ImportResult r = import(ged(QByteArray("0 @I1@ INDI\n1 OBJE\n2 FILE " + url.toUtf8() +
                                                         "\n1 OBJE\n2 FILE ftp://127.0.0.1/a.jpg\n")
                                                  .constData()),
                                          &o);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(server.requests().size(), 1);
    const QStringList files = rows(QStringLiteral("SELECT FILE_NAME, FILE_PATH FROM DOC WHERE FILE_PATH <> ''"));
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(files[0].section(QLatin1Char('|'), 0, 0), QStringLiteral(".._x_.jpg"));
    EXPECT_EQ(QFileInfo(files[0].section(QLatin1Char('|'), 1)).absolutePath(),
              QFileInfo(dir->file(QStringLiteral("Imported_files"))).absoluteFilePath());
    EXPECT_FALSE(QFileInfo::exists(dir->file(QStringLiteral("x.jpg"))));
    // The program's own downloader refuses the loopback address.
    EXPECT_TRUE(gedcom::downloadMediaFile(url, dir->file(QStringLiteral("fetched.jpg"))).isEmpty());
    EXPECT_EQ(server.requests().size(), 1);
}

} // namespace kl::test
