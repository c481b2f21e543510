// The life-path window on the Google main page, the provider replaced by the stand-in.
#include "PlaceFixture.h"

#include "common/MainState.h"
#include "places_docs/places/TfmLifePath.h"
#include "platform/web/BrowserView.h"
#include "support/web/NetworkTraps.h"
#include "support/web/WebStandIn.h"
#include "support/Wait.h"

#include <QTest>

using namespace kl;

namespace {

class LifePathTest : public test::PlaceTest {
public:
    void SetUp() override
    {
        PlaceTest::SetUp();
        test::WebStandIn::install();
        typeMaps = mainState().TypeMaps;
    }
    void TearDown() override
    {
        mainState().TypeMaps = typeMaps;
        PlaceTest::TearDown();
    }
    static std::vector<LifePathRow> events()
    {
        std::vector<LifePathRow> rows(4);
        rows[0] = {0, QStringLiteral("Birth"), QStringLiteral("12.03.1900"), true, QStringLiteral("Tula"), 54.193, 37.617, {}, {}};
        rows[1] = {0, QStringLiteral("Baptism"), {}, false, {}, std::nullopt, std::nullopt, {}, {}};
        rows[2] = {0, QStringLiteral("Marriage"), QStringLiteral("1925"), true, QStringLiteral("Oryol"), std::nullopt, std::nullopt, {}, {}};
        rows[3] = {0, QStringLiteral("Move"), QStringLiteral("1930"), true, QStringLiteral("Sydney"), -33.5, 151.2, {}, {}};
        return rows;
    }
    int typeMaps = 1;
};

} // namespace

TEST_F(LifePathTest, googleMarkersThenOneMoreShowAfterTheLastCompletion)
{
    mainState().TypeMaps = 0;
    TfmLifePath w(events());
    EXPECT_EQ(w.dxPersEvenPlace[1].REC_NO, 0);
    EXPECT_EQ(w.dxPersEvenPlace[3].REC_NO, 3);
    w.show();
    ASSERT_TRUE(test::waitLoaded(w.WVBrowser));
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.WVBrowser->completedCalls() >= 6 && w.WVBrowser->pendingCalls() == 0; },
                                kl::test::kWaitMs));
    QStringList calls;
    for (const QString& c : test::recordedCalls(w.WVBrowser))
        if (!c.startsWith(QLatin1String("google.")) && !c.startsWith(QLatin1String("new ")) && !c.startsWith(QLatin1String("Hide")))
            calls << c.left(c.indexOf(QLatin1Char('(')));
    // The page's own geocoder places the named marriage (the AddMarker right after AddMarkerName).
    EXPECT_EQ(calls, (QStringList{QStringLiteral("ClearMarkerAndLines"), QStringLiteral("AddMarker"), QStringLiteral("AddMarkerName"),
                                  QStringLiteral("AddMarker"), QStringLiteral("AddMarker"), QStringLiteral("ShowMarkerAndLines"),
                                  QStringLiteral("ShowMarkerAndLines")}));
    // Six calls from the window: five, then one more after the last completion.
    EXPECT_EQ(w.WVBrowser->completedCalls(), 6);
    w.reject();
}

TEST_F(LifePathTest, closingBeforeTheLoadSendsNothing)
{
    mainState().TypeMaps = 1;
    auto* w = new TfmLifePath(events());
    const int completed = w->WVBrowser->completedCalls();
    delete w;
    EXPECT_EQ(completed, 0);
}

// No page in the life path's map reaches a server (the map providers' hosts
// aside), by any window or frame it makes.
TEST_F(LifePathTest, NoPageOfTheMapReachesTheNetwork)
{
    mainState().TypeMaps = 0;
    TfmLifePath w(events());
    w.show();
    ASSERT_TRUE(test::waitLoaded(w.WVBrowser));
    EXPECT_TRUE(test::nothingReachesTheNetwork(w.WVBrowser));
}
