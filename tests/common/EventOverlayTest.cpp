// The calls that put the events of one type on the places map.
#include "common/places/EventOverlay.h"

#include <gtest/gtest.h>

using namespace kl;

namespace {

EventOverlayRow row(bool place, const QString& name, std::optional<double> lat, std::optional<double> lng)
{
    EventOverlayRow r;
    r.hasPlace = place;
    r.EVEN_TYPE_NAME = QStringLiteral("Birth");
    r.PERS_NAME = QStringLiteral("<img src=x onerror=alert(1)>");
    r.PLACE_NAME = name;
    r.DATE_STR = QStringLiteral("12.03.1900");
    r.LATITUDE = lat;
    r.LONGITUDE = lng;
    r.NOTES = QStringLiteral("line 1\r\nline 2");
    return r;
}

const EventOverlayLabels kLabels{QStringLiteral("Participant"), QStringLiteral("Place"), QStringLiteral("Date"),
                                 QStringLiteral("Comment")};

std::vector<EventOverlayRow> sample()
{
    std::vector<EventOverlayRow> rows{row(true, QStringLiteral("Tula"), 54.193, 37.617),
                                      row(true, QStringLiteral("Lima"), -12.05, -77.04),
                                      row(true, QStringLiteral("Kazan"), std::nullopt, std::nullopt),
                                      row(true, QString(), std::nullopt, std::nullopt), row(false, QString(), {}, {})};
    EXPECT_EQ(numberEventOverlay(rows), 4);
    return rows;
}

} // namespace

TEST(EventOverlay, NumbersOnlyEventsWithAPlace)
{
    const std::vector<EventOverlayRow> rows = sample();
    std::vector<int> numbers;
    for (const EventOverlayRow& r : rows)
        numbers.push_back(r.REC_NO);
    EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3, 4, 0}));
}

TEST(EventOverlay, GoogleCallsQuoteCoordinatesAndEscapeBalloons)
{
    const QStringList calls = eventOverlayCalls(sample(), 0, kLabels);
    // Southern and western coordinates are used; no name and no coordinates: no call.
    ASSERT_EQ(calls.size(), 3);
    EXPECT_TRUE(calls[0].startsWith(QStringLiteral(
        "AddMarker(\"54.193\", \"37.617\", \"1\", \"Birth\", \"12.03.1900\", \"<div id=\\\"content\\\">")))
        << calls[0].toStdString();
    EXPECT_TRUE(calls[1].startsWith(QStringLiteral("AddMarker(\"-12.05\", \"-77.04\", \"2\"")));
    EXPECT_TRUE(calls[2].startsWith(QStringLiteral("AddMarkerName(\"Kazan\", \"3\", \"Birth\"")));
    EXPECT_TRUE(calls[0].contains(QStringLiteral("&lt;img src=x onerror=alert(1)&gt;")));
    EXPECT_FALSE(calls[0].contains(QStringLiteral("<img")));
    EXPECT_TRUE(calls[0].contains(QStringLiteral("line 1<br>line 2")));
}

TEST(EventOverlay, YandexCallsAnnounceTheMarkers)
{
    const QStringList calls = eventOverlayCalls(sample(), 1, kLabels);
    ASSERT_EQ(calls.size(), 3);
    EXPECT_TRUE(calls[0].startsWith(QStringLiteral(
        "AddMarker(\"54.193\", \"37.617\", 0, 0, \"\", \"1\", \"Birth\", \"12.03.1900\", \"<b>Participant:</b>")))
        << calls[0].toStdString();
    EXPECT_TRUE(calls[0].endsWith(QStringLiteral(", 0, 4)")));
    EXPECT_TRUE(calls[2].startsWith(QStringLiteral("AddMarkerName(\"Kazan\", 0, 0, \"\", \"3\"")));
    EXPECT_TRUE(calls[2].endsWith(QStringLiteral(", 0, 4)")));
}

TEST(EventOverlay, BatchesJoinCalls)
{
    QStringList calls;
    for (int i = 0; i < 7; ++i)
        calls << QStringLiteral("f(%1)").arg(i);
    EXPECT_EQ(batchScripts(calls, 3),
              (QStringList{QStringLiteral("f(0);\nf(1);\nf(2);"), QStringLiteral("f(3);\nf(4);\nf(5);"), QStringLiteral("f(6);")}));
    EXPECT_TRUE(batchScripts({}, 3).isEmpty());
}

// The scripts written in one piece are the joined calls, whatever the batch
// size and map provider; rows without a marker leave no empty call behind.
TEST(EventOverlay, ScriptsWrittenInOnePieceEqualTheJoinedCalls)
{
    std::vector<EventOverlayRow> rows = sample();
    // More rows than a batch holds, with markerless rows between them.
    for (int i = 0; i < 3; ++i) {
        const std::vector<EventOverlayRow> more = sample();
        rows.insert(rows.end(), more.begin(), more.end());
    }
    numberEventOverlay(rows);
    const std::vector<EventOverlayRow> none;
    for (int typeMaps : {0, 1}) {
        for (int perScript : {1, 2, 3, 300, 0}) {
            SCOPED_TRACE(testing::Message() << typeMaps << "/" << perScript);
            EXPECT_EQ(eventOverlayScripts(rows, typeMaps, kLabels, perScript),
                      batchScripts(eventOverlayCalls(rows, typeMaps, kLabels), perScript));
            EXPECT_TRUE(eventOverlayScripts(none, typeMaps, kLabels, perScript).isEmpty());
        }
    }
}
