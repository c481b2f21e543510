// The search window and the pick dialog: searches on the loopback geocoder,
// their checks, the create commands of the tree and the map calls.
#include "PlaceFixture.h"

#include "common/MainState.h"
#include "places_docs/places/PlaceSearchPanel.h"
#include "places_docs/places/TfmPlace.h"
#include "places_docs/places/TfmPlaceFind.h"
#include "places_docs/places/TfmPlaceGoogleFind.h"
#include "platform/web/BrowserView.h"
#include "support/HttpTestServer.h"
#include "support/web/WebStandIn.h"
#include "support/Wait.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

using namespace kl;

namespace {

// Drives the search panel in its two windows, with requests sent to a local HTTP server and map
// calls read back from a record of what the page received. The fixture forces the panel online and
// restores the global settings afterwards, while each test points its own panel at the server
// through useServer(). One test goes from a refused search to an accepted result; the other goes
// from the tree's create commands to a choice on the web page. Answers to message boxes are queued
// before the step that raises them.
const QByteArray kAnswer = R"({"status":"OK","results":[
 {"formatted_address":"Тула, Россия","types":["locality"],"geometry":{"location":{"lat":54.193,"lng":37.617},"location_type":"APPROXIMATE"},
  "address_components":[{"long_name":"Тула","short_name":"Тула","types":["locality"]},
   {"long_name":"300000","short_name":"300000","types":["postal_code"]},
   {"long_name":"Россия","short_name":"RU","types":["country"]}]}]})";

class PlaceSearchTest : public test::PlaceTest {
public:
    void SetUp() override
    {
        PlaceTest::SetUp();
        test::WebStandIn::install();
        PlaceSearchPanel::setOnlineForTests(1);
        typeMaps = mainState().TypeMaps;
    }
    // Restoring happens here rather than in the tests because TearDown() also runs when an ASSERT
    // has ended a test early.
    void TearDown() override
    {
        PlaceSearchPanel::setOnlineForTests(-1);
        mainState().TypeMaps = typeMaps;
        PlaceTest::TearDown();
    }
    // The slots are filled in order. An address search has three (address, language, key); a
    // coordinate search has four, because latitude and longitude share "latlng=%s,%s". This must
    // run before the panel's first search, and the limit of 2000 ms bounds a search that gets no
    // answer.
    void useServer(PlaceSearchPanel* panel)
    {
        panel->settings.urlTemplate = server.url(QStringLiteral("/json?address=%s&language=%s&key=%s"));
        panel->settings.urlTemplate2 = server.url(QStringLiteral("/json?latlng=%s,%s&language=%s&key=%s"));
        panel->settings.totalTimeoutMs = 2000;
    }
    test::HttpTestServer server;
    int typeMaps = 1;
};

} // namespace

// The window starts a search by itself when it opens. Server address, scripted answer, search text
// and the reply to the message box therefore all have to be in place before show().
TEST_F(PlaceSearchTest, searchWindowSearchesOnceAtOpeningAndNeedsAResult)
{
    mainState().TypeMaps = 1;
    TfmPlaceGoogleFind d;
    useServer(d.panel);
    server.answer(200, R"({"status":"OVER_QUERY_LIMIT"})");
    d.panel->edPlaceName->setText(QStringLiteral("Тула"));
    messages.answer(ui::Button::Ok);
    d.show();
    d.activateWindow();
    // Both conditions are needed: the server records the request before the panel has handled the
    // answer and shown its message.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !server.requests().isEmpty() && !messages.asked().empty(); }, kl::test::kWaitMs));
    EXPECT_EQ(server.requests().size(), 1);
    ASSERT_EQ(messages.asked().size(), 1u);
    EXPECT_EQ(messages.asked()[0].text, QStringLiteral("Превышена квота."));
    // OK without results: "Select a place".
    messages.answer(ui::Button::Ok);
    d.accept();
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(messages.asked().back().text, QStringLiteral("Select a place"));
    // Three map types on the Yandex pages, no bicycling or transit; the third sends SetMapType(3).
    EXPECT_EQ(d.panel->cbMapType->count(), 3);
    EXPECT_TRUE(d.panel->bnBicycling->isHidden());
    EXPECT_TRUE(d.panel->bnTransit->isHidden());
    ASSERT_NE(d.panel->map, nullptr);
    ASSERT_TRUE(test::waitLoaded(d.panel->map));
    d.panel->cbMapType->setCurrentIndex(2);
    // Decimal degrees: a bare "0" is no value, "0.0" is.
    d.panel->rbType3->setChecked(true);
    d.panel->edLati->setText(QStringLiteral("0"));
    d.panel->edLong->setText(QStringLiteral("37.6"));
    EXPECT_FALSE(d.panel->checkFields(false));
    d.panel->edLati->setText(QStringLiteral("0.0"));
    EXPECT_TRUE(d.panel->checkFields(false));
    // A result: its marker reaches the page; OK takes it.
    server.answer(200, kAnswer);
    // Back to the search by name; the name field still holds the text entered before the window
    // opened.
    d.panel->rbType1->setChecked(true);
    d.panel->bnSearchClick(false);
    // The result is checked straight after the click, without a wait, so the search must have
    // finished when bnSearchClick() returns.
    ASSERT_TRUE(d.panel->hasResults());
    // Calls reach the page asynchronously. The record is read only when none is pending, or the
    // marker could still be under way.
    EXPECT_TRUE(QTest::qWaitFor([&] { return d.panel->map->pendingCalls() == 0; }, kl::test::kWaitMs));
    const QStringList calls = test::recordedCalls(d.panel->map);
    EXPECT_TRUE(calls.contains(QStringLiteral("SetMapType(3)"))) << calls.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(calls.contains(QStringLiteral("AddMarker(54.193,37.617)"))) << calls.join(QLatin1Char('\n')).toStdString();
    d.accept();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.panel->chosen().FORMATTED_ADDRESS, QStringLiteral("Тула, Россия"));
}

// The tree is root 1, then a country, then a region. The second create command offers a sibling,
// so it shows on the region, whose parent is the country, and is hidden on the country itself,
// whose parent is the root.
TEST_F(PlaceSearchTest, pickDialogCreatesPlacesWhereTheRowSays)
{
    mainState().TypeMaps = 0;
    const int russia = place(1, QStringLiteral("Россия"), 2);
    const int region = place(russia, QStringLiteral("Тульская область"), 3);
    TfmPlaceFind d(true);
    d.openTree(region);
    EXPECT_EQ(d.currentPlaceId(), region);
    EXPECT_TRUE(d.bnNewPlace2->isVisible());
    // The action carries the key of the parent the new place will get, here the country, while
    // newPlaceTag follows the current place.
    EXPECT_EQ(d.bnNewPlace2->data().toInt(), russia);
    EXPECT_EQ(d.bnNewPlace2->text(), QStringLiteral("Create the place. Is in Россия"));
    EXPECT_EQ(d.newPlaceTag, region);
    d.locate(russia);
    EXPECT_FALSE(d.bnNewPlace2->isVisible());
    EXPECT_EQ(d.newPlaceTag, russia);
    d.openTree(1);
    EXPECT_EQ(d.newPlaceTag, 1);
    EXPECT_FALSE(d.bnNewPlace3->isVisible());
    // The tree opens on the root's children; "Expand all" reads every level at once.
    const int town = place(region, QStringLiteral("Тула"));
    d.openTree(1);
    EXPECT_EQ(d.tlPlace->topLevelItem(0)->childCount(), 1);
    d.bnExpandClick();
    int shown = 0;
    // Only items with a positive key are counted, so an item that carries no place would not spoil
    // the comparison with the table.
    for (QTreeWidgetItemIterator it(d.tlPlace); *it; ++it)
        shown += (*it)->data(0, Qt::UserRole).toInt() > 0 ? 1 : 0;
    EXPECT_EQ(shown, count(QStringLiteral("PLACE")));
    EXPECT_TRUE(d.locate(town));

    // The second entry on a deeper place makes a sibling, which becomes current.
    d.locate(region);
    // The step runs when the command opens its modal dialog. The cast holds only because that
    // dialog is a TfmPlace, and the returned result is what the command sees.
    modals.push([](QDialog& dlg) {
        auto& e = static_cast<TfmPlace&>(dlg);
        e.edLongName->setText(QStringLiteral("Орловская область"));
        e.edShortName->setText(QStringLiteral("Орловская область"));
        // The type is chosen by its stored key, which does not depend on the order of the list.
        e.cbType->setCurrentIndex(e.cbType->findData(3));
        e.accept();
        return e.result();
    });
    d.bnNewPlace2->trigger();
    const int sibling = d.currentPlaceId();
    EXPECT_EQ(scalar(QStringLiteral("SELECT PARENT_ID FROM PLACE WHERE PLACE_ID = ?"), {{{}, sibling}}).toInt(), russia);
    EXPECT_EQ(scalar(QStringLiteral("SELECT LONG_NAME FROM PLACE WHERE PLACE_ID = ?"), {{{}, sibling}}).toString(),
              QStringLiteral("Орловская область"));

    // The web page's checks warn and send nothing.
    d.pcMain->setCurrentIndex(1);
    useServer(d.panel);
    // Each row leaves out exactly one required input and names the warning for it. A name of two
    // spaces counts as empty, and a coordinate search needs both numbers.
    struct Case {
        QRadioButton* mode;
        QString name, lat, lng, warning;
    } cases[] = {
        {d.panel->rbType1, QStringLiteral("  "), {}, {}, QStringLiteral("Specify the name of the place")},
        {d.panel->rbType3, {}, QString(), QStringLiteral("1"), QStringLiteral("Specify latitude")},
        {d.panel->rbType3, {}, QStringLiteral("1"), QString(), QStringLiteral("Specify Longitude")},
    };
    for (const Case& c : cases) {
        c.mode->setChecked(true);
        d.panel->edPlaceName->setText(c.name);
        d.panel->edLati->setText(c.lat);
        d.panel->edLong->setText(c.lng);
        // Every round raises one message, so one reply is queued per round.
        messages.answer(ui::Button::Ok);
        d.panel->bnSearchClick(true);
        EXPECT_EQ(messages.asked().back().text, c.warning);
    }
    EXPECT_TRUE(server.requests().isEmpty());
    messages.answer(ui::Button::Ok);
    d.accept();
    EXPECT_EQ(messages.asked().back().text, QStringLiteral("Select a place"));

    // Two markers asked for before the page loaded become one call after; the
    // web choice leaves the postal code out.
    GeocodeSearchResult two = parseGeocodeSearchAnswer(kAnswer);
    // The second result is a copy of the first with its own key and coordinates, so a marker at
    // 55.7558 can only come from it.
    MestoRow second = two.dxMesto[0];
    second.MESTO_ID = 2;
    second.LOCATION_LAT = QStringLiteral("55.7558");
    second.LOCATION_LNG = QStringLiteral("37.6173");
    two.dxMesto.push_back(second);
    d.panel->setResult(two);
    d.panel->setCurrentResult(1);
    EXPECT_EQ(d.panel->map->queuedCalls(), 1);
    ASSERT_TRUE(test::waitLoaded(d.panel->map));
    EXPECT_TRUE(QTest::qWaitFor([&] { return d.panel->map->pendingCalls() == 0; }, kl::test::kWaitMs));
    const QStringList calls = test::recordedCalls(d.panel->map).filter(QStringLiteral("AddMarker("));
    EXPECT_EQ(calls, QStringList{QStringLiteral("AddMarker(55.7558,37.6173)")});
    d.panel->setCurrentResult(0);
    const auto choice = d.choice();
    ASSERT_TRUE(choice.has_value());
    EXPECT_FALSE(choice->stored);
    // The answer has three components: town, postal code and country. Without the postal code two
    // remain, so the country with its short name RU moves up to index 1.
    ASSERT_EQ(choice->geocoded.Components.size(), 2u);
    EXPECT_EQ(choice->geocoded.Components[1].ShortName, QStringLiteral("RU"));
}
