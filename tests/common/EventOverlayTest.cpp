// The calls that put the events of one type on the places map.
#include "common/places/EventOverlay.h"
#include "common/places/LifePath.h"
#include "platform/text/Escape.h"
#include "platform/text/ScriptCall.h"

#include <gtest/gtest.h>

using namespace kl;

namespace {

// Every row carries markup as the person's name and a line break in the notes, so any test built
// on these rows also exercises escaping.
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

// Five rows, one for each way to be placed: north-east coordinates, south-west coordinates, a name
// only, a place with neither, and no place at all. The first three can be drawn.
std::vector<EventOverlayRow> sample()
{
    std::vector<EventOverlayRow> rows{row(true, QStringLiteral("Tula"), 54.193, 37.617),
                                      row(true, QStringLiteral("Lima"), -12.05, -77.04),
                                      row(true, QStringLiteral("Kazan"), std::nullopt, std::nullopt),
                                      row(true, QString(), std::nullopt, std::nullopt), row(false, QString(), {}, {})};
    // The count covers rows with a place, so it is 4 although only three of them get a marker.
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
    // Zero marks a row left out of the numbering. The fourth row keeps its number even though it
    // has nothing to draw by.
    EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3, 4, 0}));
}

TEST(EventOverlay, GoogleCallsQuoteCoordinatesAndEscapeBalloons)
{
    // Map type 0 selects the Google form of the calls.
    const QStringList calls = eventOverlayCalls(sample(), 0, kLabels);
    // Southern and western coordinates are used; no name and no coordinates: no call.
    ASSERT_EQ(calls.size(), 3);
    // The balloon is HTML inside a script string, so its own quotes arrive with a backslash before
    // them.
    EXPECT_TRUE(calls[0].startsWith(QStringLiteral(
        "AddMarker(\"54.193\", \"37.617\", \"1\", \"Birth\", \"12.03.1900\", \"<div id=\\\"content\\\">")))
        << calls[0].toStdString();
    EXPECT_TRUE(calls[1].startsWith(QStringLiteral("AddMarker(\"-12.05\", \"-77.04\", \"2\"")));
    EXPECT_TRUE(calls[2].startsWith(QStringLiteral("AddMarkerName(\"Kazan\", \"3\", \"Birth\"")));
    EXPECT_TRUE(calls[0].contains(QStringLiteral("&lt;img src=x onerror=alert(1)&gt;")));
    // HTML escaping has to happen before the text is quoted for the script; quoting alone would
    // leave a working tag in the balloon.
    EXPECT_FALSE(calls[0].contains(QStringLiteral("<img")));
    EXPECT_TRUE(calls[0].contains(QStringLiteral("line 1<br>line 2")));
}

TEST(EventOverlay, YandexCallsAnnounceTheMarkers)
{
    // Map type 1 selects the Yandex form, which has extra arguments around the shared ones.
    const QStringList calls = eventOverlayCalls(sample(), 1, kLabels);
    ASSERT_EQ(calls.size(), 3);
    EXPECT_TRUE(calls[0].startsWith(QStringLiteral(
        "AddMarker(\"54.193\", \"37.617\", 0, 0, \"\", \"1\", \"Birth\", \"12.03.1900\", \"<b>Participant:</b>")))
        << calls[0].toStdString();
    // The last argument is the count from the numbering, 4, and not the number of calls, 3. The
    // place without name or coordinates is counted but has no call.
    EXPECT_TRUE(calls[0].endsWith(QStringLiteral(", 0, 4)")));
    EXPECT_TRUE(calls[2].startsWith(QStringLiteral("AddMarkerName(\"Kazan\", 0, 0, \"\", \"3\"")));
    EXPECT_TRUE(calls[2].endsWith(QStringLiteral(", 0, 4)")));
}

TEST(EventOverlay, BatchesJoinCalls)
{
    QStringList calls;
    for (int i = 0; i < 7; ++i)
        calls << QStringLiteral("f(%1)").arg(i);
    // Seven calls at three per script make batches of 3, 3 and 1. Calls inside a batch are
    // separated by a line break, and the last one still ends with a semicolon.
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
    // The appended rows bring their old numbers 1 to 4 with them, so the whole list is numbered
    // again. Of its 20 rows, 16 have a place and 12 give a call.
    numberEventOverlay(rows);
    const std::vector<EventOverlayRow> none;
    for (int typeMaps : {0, 1}) {
        // With 12 calls these sizes cover one call per script, even batches, and a batch larger
        // than the whole list. For size 0 the test only asks that both ways agree.
        for (int perScript : {1, 2, 3, 300, 0}) {
            SCOPED_TRACE(testing::Message() << typeMaps << "/" << perScript);
            EXPECT_EQ(eventOverlayScripts(rows, typeMaps, kLabels, perScript),
                      batchScripts(eventOverlayCalls(rows, typeMaps, kLabels), perScript));
            EXPECT_TRUE(eventOverlayScripts(none, typeMaps, kLabels, perScript).isEmpty());
        }
    }
}

namespace {

// The calls written the plain way, one argument at a time through the
// script-call encoder, to hold the quick writer to.
QString plainCall(const EventOverlayRow& r, int typeMaps, const EventOverlayLabels& l, int markers)
{
    using text::escapeHtml;
    // Both coordinates are needed. A row with just one of them falls back to the call by name.
    const bool known = r.LATITUDE && r.LONGITUDE;
    const QString no = QString::number(r.REC_NO);
    if (typeMaps == 0) {
        // Only the label is escaped here. The value must come in ready, because the notes already
        // hold their own line-break tags and escaping them again would show those tags as text.
        const auto para = [](const QString& label, const QString& value) -> QString {
            return QStringLiteral("<p><b style=\"font-weight: 600;\">") + escapeHtml(label) + QStringLiteral(":</b> ") + value
                   + QStringLiteral("</p>");
        };
        const QString html =
            QStringLiteral("<div id=\"content\"><div id=\"siteNotice\"></div><h1 id=\"firstHeading\" class=\"firstHeading\">")
            + escapeHtml(r.EVEN_TYPE_NAME) + QStringLiteral("</h1><div id=\"bodyContent\">")
            + para(l.participant, escapeHtml(r.PERS_NAME)) + para(l.place, escapeHtml(r.PLACE_NAME))
            + para(l.date, escapeHtml(r.DATE_STR)) + para(l.comment, balloonNotes(r.NOTES)) + QStringLiteral("</div></div>");
        if (known)
            return text::scriptCall(QStringLiteral("AddMarker"), {text::scriptNumber(*r.LATITUDE), text::scriptNumber(*r.LONGITUDE),
                                                                  no, r.EVEN_TYPE_NAME, r.DATE_STR, html});
        // The name takes the place of the two coordinates; the arguments after it keep their
        // order.
        return text::scriptCall(QStringLiteral("AddMarkerName"), {r.PLACE_NAME, no, r.EVEN_TYPE_NAME, r.DATE_STR, html});
    }
    QString html = QStringLiteral("<b>") + escapeHtml(l.participant) + QStringLiteral(":</b><br/><span class=description>")
                   + escapeHtml(r.PERS_NAME) + QStringLiteral("</span>");
    // This balloon leaves the comment out when there are no notes, whereas the other provider's
    // balloon has the comment paragraph even when it is empty.
    if (!r.NOTES.isEmpty())
        html += QStringLiteral("<b>") + escapeHtml(l.comment) + QStringLiteral(":</b><br/><span class=description>")
                + balloonNotes(r.NOTES) + QStringLiteral("</span>");
    if (known)
        return text::scriptCall(QStringLiteral("AddMarker"), {text::scriptNumber(*r.LATITUDE), text::scriptNumber(*r.LONGITUDE),
                                                              0, 0, QString(), no, r.EVEN_TYPE_NAME, r.DATE_STR, html, 0,
                                                              markers});
    return text::scriptCall(QStringLiteral("AddMarkerName"),
                            {r.PLACE_NAME, 0, 0, QString(), no, r.EVEN_TYPE_NAME, r.DATE_STR, html, 0, markers});
}

} // namespace

// The writer keeps what a place's events and an overlay's calls share; no
// text may leak from one row into the next, and every text from data is
// escaped exactly as the plain encoding escapes it.
TEST(EventOverlay, CallsEqualThePlainEncodingWhateverTheRows)
{
    struct Case {
        const char* what;
        bool place;
        QString type, person, placeName, date, notes;
        std::optional<double> lat, lng;
    };
    const QString pair = QString::fromUtf16(u"\U0001F333"); // a tree, two UTF-16 units
    // Half of a surrogate pair is not valid UTF-16. It stands here to check that the quick writer
    // treats such text just as the plain encoder does.
    const QString lone = QString(QChar(0xD800));
    // The order of the rows matters, since neighbours share some values and differ in others. A
    // writer that remembered a place by name alone would give the third row the coordinates of the
    // first, and one that remembered it by coordinates alone would give the fourth the wrong name.
    // The longitude 0.0 is a value that is present, so it must not be taken for a missing one.
    const std::vector<Case> cases{
        {"coordinates", true, u"Birth"_qs, u"Anna"_qs, u"Tula"_qs, u"1850"_qs, {}, 54.193, 37.617},
        {"second event on that place", true, u"Birth"_qs, u"Boris"_qs, u"Tula"_qs, u"1851"_qs, {}, 54.193, 37.617},
        {"same name, other coordinates", true, u"Birth"_qs, u"Clara"_qs, u"Tula"_qs, u"1852"_qs, {}, -12.5, 0.0},
        {"same coordinates, other name", true, u"Birth"_qs, u"Dmitri"_qs, u"Lima"_qs, u"1853"_qs, {}, -12.5, 0.0},
        {"name only", true, u"Birth"_qs, u"Elena"_qs, u"Kazan"_qs, u"1854"_qs, {}, std::nullopt, std::nullopt},
        {"one coordinate only", true, u"Birth"_qs, u"Fyodor"_qs, u"Omsk"_qs, u"1855"_qs, {}, 55.0, std::nullopt},
        {"neither name nor coordinates", true, u"Birth"_qs, u"Galina"_qs, QString(), u"1856"_qs, {}, std::nullopt,
         std::nullopt},
        {"no place", false, u"Birth"_qs, u"Hugo"_qs, QString(), u"1857"_qs, {}, std::nullopt, std::nullopt},
        {"date to escape", true, u"Birth"_qs, u"Ivan"_qs, u"Kazan"_qs, u"<abt> \"1850\" \\ 'x' & y\n\ty"_qs, {},
         std::nullopt, std::nullopt},
        {"name to escape", true, u"Birth"_qs, u"<img src=x onerror=alert(1)> O'Hara \"Jr\" \\"_qs, u"Tula"_qs, u"1860"_qs,
         {}, 54.193, 37.617},
        {"place to escape", true, u"Birth"_qs, u"Karl"_qs, u"St. <John's> & \"Sons\"\r\n"_qs, u"1861"_qs, {}, 1.5, 2.5},
        {"surrogates", true, u"Birth"_qs, u"Lev "_qs + pair + lone, pair + u" Oak"_qs, lone + u"1862"_qs, {}, 3.0, 4.0},
        {"notes", true, u"Birth"_qs, u"Maria"_qs, u"Tula"_qs, u"1863"_qs, u"line 1\r\nline <2>\nline \"3\""_qs, 54.193,
         37.617},
        {"other type", true, u"Baptism & <naming>"_qs, u"Nikolai"_qs, u"Tula"_qs, u"1864"_qs, {}, 54.193, 37.617},
        {"back to the first type", true, u"Birth"_qs, u"Olga"_qs, u"Tula"_qs, u"1865"_qs, {}, 54.193, 37.617},
    };
    std::vector<EventOverlayRow> rows;
    for (const Case& c : cases) {
        EventOverlayRow r;
        r.hasPlace = c.place;
        r.EVEN_TYPE_NAME = c.type;
        r.PERS_NAME = c.person;
        r.PLACE_NAME = c.placeName;
        r.DATE_STR = c.date;
        r.NOTES = c.notes;
        r.LATITUDE = c.lat;
        r.LONGITUDE = c.lng;
        rows.push_back(r);
    }
    // Fourteen of the fifteen rows have a place, so the calls of type 1 must end with 14.
    const int markers = numberEventOverlay(rows);
    // The labels hold markup and quotes too, because they pass through the same escaping as the
    // data.
    const EventOverlayLabels labels{u"Participant <who>"_qs, u"Place & \"where\""_qs, u"Date"_qs, u"Comment's"_qs};
    for (int typeMaps : {0, 1}) {
        QStringList expected;
        for (size_t i = 0; i < rows.size(); ++i) {
            const EventOverlayRow& r = rows[i];
            // The same rule as the writer is held to: a numbered row with both coordinates or a
            // name. Thirteen rows meet it, as the place with neither drops out.
            if (r.REC_NO >= 1 && ((r.LATITUDE && r.LONGITUDE) || !r.PLACE_NAME.isEmpty()))
                expected << plainCall(r, typeMaps, labels, markers);
        }
        const QStringList calls = eventOverlayCalls(rows, typeMaps, labels);
        // Stops here on a different count, since the loop below indexes both lists together.
        ASSERT_EQ(calls.size(), expected.size()) << typeMaps;
        for (qsizetype i = 0; i < calls.size(); ++i)
            EXPECT_EQ(calls[i], expected[i]) << "provider " << typeMaps << ", call " << i;
        // Thirteen calls at four per script leave a last script with a single call, so a short
        // final batch is compared as well.
        EXPECT_EQ(eventOverlayScripts(rows, typeMaps, labels, 4), batchScripts(expected, 4)) << typeMaps;
    }
}

// A receiver that keeps a script keeps it whole while the next ones are written.
TEST(EventOverlay, ScriptsKeptByTheReceiverStayWhole)
{
    std::vector<EventOverlayRow> rows;
    for (int i = 0; i < 5; ++i) {
        const std::vector<EventOverlayRow> more = sample();
        rows.insert(rows.end(), more.begin(), more.end());
    }
    numberEventOverlay(rows);
    QStringList kept;
    QStringList copies;
    // The first list shares the string's data with the sender, as Qt strings do on copying, while
    // the second makes its own copy of the characters at once. If the sender wrote the next script
    // into a buffer still held by the receiver, the two lists would differ.
    sendEventOverlay(rows, 0, kLabels, [&](const QString& script) {
        kept << script;
        copies << QString(script.constData(), script.size());
    }, 2);
    EXPECT_EQ(kept, copies);
    EXPECT_EQ(kept, batchScripts(eventOverlayCalls(rows, 0, kLabels), 2));
    // A receiver that keeps nothing gets the same texts.
    QStringList seen;
    // Here the received string itself is not held, only a copy of its characters, so the sender is
    // free to use its buffer again. The texts must come out the same either way.
    sendEventOverlay(rows, 0, kLabels, [&](const QString& script) { seen << QString(script.constData(), script.size()); }, 2);
    EXPECT_EQ(seen, kept);
}
