// The six map pages in the real engine, their provider replaced by the stand-in.
#include "common/places/LifePath.h"
#include "common/places/MapPages.h"
#include "common/utils/ResUnit.h"
#include "platform/settings/Registry.h"
#include "platform/text/ScriptCall.h"
#include "platform/web/BrowserView.h"
#include "support/web/WebStandIn.h"

#include <QLocale>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace kl;

namespace {

// Both values are written on every call, so an empty argument replaces a key that an earlier call
// stored instead of leaving it in place.
void setKeys(const QString& google, const QString& yandex)
{
    Registry reg;
    reg.openKey(QStringLiteral("SOFTWARE\\KL\\fmSetup"));
    reg.writeString(QStringLiteral("GeocodingKey"), google);
    reg.writeString(QStringLiteral("YandexMapsKey"), yandex);
    reg.sync();
}

// Runs the calls in a loaded page and returns what the page recorded.
QStringList run(web::BrowserView& view, const QStringList& calls)
{
    // The calls are handed over before the wait for loading, so a view that has just been given
    // its page must hold them until the page can run them.
    for (const QString& c : calls)
        view.runScript(c);
    test::waitLoaded(&view);
    // Each evaluation is a round trip to the page, which gives pending calls time to finish. After
    // 200 rounds the loop gives up without failing, so a call that never completed shows up in the
    // caller's expectations on the recorded list.
    for (int i = 0; i < 200 && view.completedCalls() < calls.size(); ++i)
        test::evalScript(&view, QStringLiteral("1"));
    // Geocoder answers arrive a turn later.
    test::evalScript(&view, QStringLiteral("new Promise(function(r){ setTimeout(function(){ r(1); }, 50); })"));
    return test::recordedCalls(&view);
}

} // namespace

TEST(MapPages, pagesAreChosenByProviderAndProjectLanguage)
{
    // Provider 0 gives the Google page whatever the language. Providers 1 and 2 share the Yandex
    // pages, where RU and UA take the plain name and the other languages listed take the one
    // ending in _EN. The lower-case "ua" row holds the language match to ignoring case.
    struct Case {
        MapKind kind;
        int typeMaps;
        const char* lang;
        const char* name;
    } cases[] = {
        {MapKind::Detail, 0, "EN", "MAP_GOOGLE_DETAIL"}, {MapKind::Main, 0, "RU", "MAP_GOOGLE_MAIN"},
        {MapKind::Detail, 1, "RU", "MAP_YANDEX_DETAIL"}, {MapKind::Detail, 2, "UA", "MAP_YANDEX_DETAIL"},
        {MapKind::Detail, 1, "EN", "MAP_YANDEX_DETAIL_EN"}, {MapKind::Main, 1, "ua", "MAP_YANDEX_MAIN"},
        {MapKind::Main, 2, "DE", "MAP_YANDEX_MAIN_EN"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mapResourceName(c.kind, c.typeMaps, QString::fromLatin1(c.lang)), QString::fromLatin1(c.name));
    // The pages carry no key; the filled page takes the settings.
    for (const char* n : {"MAP_GOOGLE_DETAIL", "MAP_GOOGLE_MAIN", "MAP_YANDEX_DETAIL", "MAP_YANDEX_DETAIL_EN", "MAP_YANDEX_MAIN",
                          "MAP_YANDEX_MAIN_EN"}) {
        const QString page = ResourceToString(QString::fromLatin1(n));
        EXPECT_FALSE(page.contains(QStringLiteral("key="))) << n;
        EXPECT_TRUE(page.contains(QStringLiteral("<!--PROVIDER_SCRIPT-->"))) << n;
    }
    // The ampersand in the key must arrive as %26, or the provider would read "x" as a separate
    // parameter. The separator before "sensor" is written &amp; because the address stands inside
    // HTML.
    setKeys(QStringLiteral("G_KEY&x"), QString());
    const QString google = mapPage(MapKind::Detail, 0, QStringLiteral("RU"));
    EXPECT_TRUE(google.contains(QStringLiteral("maps/api/js?key=G_KEY%26x&amp;sensor=true")));
    const QString yandex = mapPage(MapKind::Main, 1, QStringLiteral("EN"));
    // The closing quote directly after en_US shows that an empty Yandex key adds no apikey
    // parameter at all.
    EXPECT_TRUE(yandex.contains(QStringLiteral("2.1/?lang=en_US\"")));
    setKeys(QStringLiteral("G_KEY"), QStringLiteral("y-key"));
    EXPECT_TRUE(mapPage(MapKind::Detail, 1, QStringLiteral("RU")).contains(QStringLiteral("lang=ru_RU&amp;apikey=y-key")));
}

TEST(MapPages, detailPageMarkersAndNamesReachTheProviderIntact)
{
    test::WebStandIn::install();
    // Russian writes decimals with a comma. Were the coordinates formatted by the default locale,
    // 55.7558 and 37.6173 would become "55,7558,37,6173", which a script reads as four arguments.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    setKeys(QStringLiteral("KEY_FROM_SETTINGS"), QString());
    web::BrowserView view;
    view.setPageHtml(mapPage(MapKind::Detail, 0, QStringLiteral("RU")));
    // An apostrophe, double quotes, a backslash and a line break: each can end or spoil a script
    // string that is not escaped.
    const QString nasty = QStringLiteral("O'Hare \"Field\" \\\nline");
    const QStringList calls = run(view, {text::scriptCall(QStringLiteral("AddMarker"), {55.7558, 37.6173}),
                                         text::scriptCall(QStringLiteral("AddMarkerName"), {nasty}),
                                         QStringLiteral("SetMapType(3)")});
    EXPECT_TRUE(calls.contains(QStringLiteral("AddMarker(55.7558,37.6173)"))) << calls.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(calls.contains(QStringLiteral("SetMapType(3)")));
    // The name goes from AddMarkerName to the geocoder as its address. The record shows arguments
    // as JSON and the callback as "[function]", so the expected text escapes the name the same
    // way.
    const QString expected = QStringLiteral("google.maps.Geocoder#.geocode({\"address\":")
                             + text::jsonLiteral(nasty) + QStringLiteral("},\"[function]\")");
    EXPECT_TRUE(calls.contains(expected)) << calls.join(QLatin1Char('\n')).toStdString();
    // Stops the test here when nothing was requested, because last() needs a list that is not
    // empty.
    ASSERT_FALSE(test::WebStandIn::providerRequests().isEmpty());
    EXPECT_TRUE(test::WebStandIn::providerRequests().last().contains(QStringLiteral("key=KEY_FROM_SETTINGS")));
    EXPECT_TRUE(test::WebStandIn::forbiddenRequests().isEmpty());
    // The default locale belongs to the whole process, so later tests would otherwise inherit the
    // decimal comma.
    QLocale::setDefault(QLocale::c());
}

TEST(MapPages, lifePathOnTheMainPages)
{
    test::WebStandIn::install();
    // Four kinds of row: dated with coordinates, without a place, with a place name but no
    // coordinates, and undated with coordinates.
    std::vector<LifePathRow> rows(4);
    rows[0] = {0, QStringLiteral("Birth"), QStringLiteral("12.03.1900"), true, QStringLiteral("Тула"), 54.193, 37.617,
               QString(), QStringLiteral("<img src=x onerror=alert(1)>\r\nsecond")};
    rows[1] = {0, QStringLiteral("Baptism"), QString(), false, QString(), std::nullopt, std::nullopt, QString(), QString()};
    rows[2] = {0, QStringLiteral("Marriage"), QStringLiteral("1925"), true, QStringLiteral("O'Hare"), std::nullopt, std::nullopt,
               QStringLiteral("info"), QString()};
    rows[3] = {0, QStringLiteral("Move"), QString(), true, QStringLiteral("Sydney"), -33.5, 151.2, QString(), QString()};
    // Numbers are written into the rows and the count of numbered rows is returned. The row
    // without a place keeps 0 and uses up no number, so the rows get 1, 0, 2, 3.
    EXPECT_EQ(numberLifePath(rows), 3);
    EXPECT_EQ(rows[0].REC_NO, 1);
    EXPECT_EQ(rows[1].REC_NO, 0);
    EXPECT_EQ(rows[2].REC_NO, 2);
    EXPECT_EQ(rows[3].REC_NO, 3);
    const LifePathLabels labels{QStringLiteral("Place"), QStringLiteral("Date"), QStringLiteral("Additional Information"),
                                QStringLiteral("Comment")};

    const QStringList google = lifePathCalls(rows, 0, labels);
    // One clearing call, three markers and one closing call; the row numbered 0 yields none.
    ASSERT_EQ(google.size(), 5);
    EXPECT_EQ(google[0], QStringLiteral("ClearMarkerAndLines()"));
    EXPECT_TRUE(google[1].startsWith(QStringLiteral("AddMarker(\"54.193\", \"37.617\", \"1\", \"Birth\", \"12.03.1900\", \"<div id=\\\"content\\\">")));
    // The note's markup is escaped before the line break is turned into a tag, and the pair \r\n
    // gives a single <br>.
    EXPECT_TRUE(google[1].contains(QStringLiteral("&lt;img src=x onerror=alert(1)&gt;<br>second")));
    EXPECT_TRUE(google[2].startsWith(QStringLiteral("AddMarkerName(\"O'Hare\", \"2\", \"Marriage\", \"1925\", ")));
    EXPECT_TRUE(google[3].startsWith(QStringLiteral("AddMarker(\"-33.5\", \"151.2\", \"3\", \"Move\", ")));
    EXPECT_EQ(google[4], QStringLiteral("ShowMarkerAndLines()"));

    const QStringList yandex = lifePathCalls(rows, 1, labels);
    // The Yandex list has no closing call: one opening call and three markers.
    ASSERT_EQ(yandex.size(), 4);
    EXPECT_TRUE(yandex[1].startsWith(QStringLiteral("AddMarker(54.193, 37.617, 0, 0, \" \", \"1\", \"Birth\", \"12.03.1900\", ")));
    EXPECT_TRUE(yandex[1].endsWith(QStringLiteral(", 2, 3)")));
    // The arguments after a marker's own position or name describe the previous marker. Marker 2
    // carries Тула with its coordinates, while marker 3 gets 0, 0 and "O'Hare", because marker 2
    // has a name but no coordinates. The first marker has no predecessor and gets 0, 0 and a
    // blank.
    EXPECT_TRUE(yandex[2].startsWith(QStringLiteral("AddMarkerName(\"O'Hare\", 54.193, 37.617, \"Тула\", \"2\", ")));
    EXPECT_TRUE(yandex[3].startsWith(QStringLiteral("AddMarker(-33.5, 151.2, 0, 0, \"O'Hare\", \"3\", ")));

    // On the Google main page markers added 3, 1, 2 are sorted 1, 2, 3.
    web::BrowserView view;
    view.setPageHtml(mapPage(MapKind::Main, 0, QStringLiteral("RU")));
    // Marker 2 is written by hand with coordinates in place of google[2], which carries only a
    // name, so the order does not depend on a geocoder answer.
    QStringList shuffled{google[0], google[3], google[1], text::scriptCall(QStringLiteral("AddMarker"), {"1", "2", "2", "X", "1901", "h"}),
                         google[4]};
    const QStringList calls = run(view, shuffled);
    // The bracket in the pattern keeps AddMarkerName out of the count.
    EXPECT_EQ(calls.filter(QRegularExpression(QStringLiteral("^(AddMarker|ShowMarkerAndLines|ClearMarkerAndLines)\\("))).size(), 5);
    EXPECT_EQ(test::evalScript(&view, QStringLiteral("markers.map(function(m){ return m.klNo; }).join(',')")).toString(),
              QStringLiteral("1,2,3"));
    // The undated move (3) is drawn 80 % opaque and no line touches it: one line, 1 → 2.
    EXPECT_EQ(test::evalScript(&view, QStringLiteral("lines.length")).toInt(), 1);
    EXPECT_EQ(test::evalScript(&view, QStringLiteral("markers.map(function(m){ return m.klDated ? 1 : 0; }).join(',')")).toString(),
              QStringLiteral("1,1,0"));
    // The balloon's note reached the page as text, not as an element.
    EXPECT_TRUE(calls.join(QString()).contains(QStringLiteral("&lt;img src=x")));

    web::BrowserView yview;
    yview.setPageHtml(mapPage(MapKind::Main, 1, QStringLiteral("RU")));
    const QStringList ycalls = run(yview, yandex);
    // Calls that arrive before the provider is ready are kept by the page and
    // replayed once its map exists; count what reached the map.
    const qsizetype mapMade = ycalls.lastIndexOf(QRegularExpression(QStringLiteral("^new ymaps\\.Map\\(.*")));
    // Without a map the index is -1, and the cut below would no longer start at the map's
    // creation.
    ASSERT_GE(mapMade, 0) << ycalls.join(QLatin1Char('\n')).toStdString();
    // Counting the whole record could find a marker twice, once on arrival and once on replay,
    // giving up to six instead of three.
    EXPECT_EQ(ycalls.mid(mapMade).filter(QRegularExpression(QStringLiteral("^AddMarker(Name)?\\("))).size(), 3)
        << ycalls.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(test::WebStandIn::forbiddenRequests().isEmpty());
}
