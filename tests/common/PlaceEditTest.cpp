/*
 * Drives a place edit box with simulated key strokes and a lookup that records each text it is
 * asked for and answers with one made-up place. A stored place comes first, then a text too short
 * to be looked up, then a longer one looked up after a pause, and last the choice of the
 * suggestion, whose full name replaces the typed text.
 */
#include "common/places/TcxPlaceEditM.h"
#include "support/Wait.h"
#include "support/PlaceLookupWait.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace kl {

namespace {

class CountingLookup : public PlaceLookupProvider {
public:
    std::vector<TPlaceData> suggest(const QString& text) override
    {
        asked << text;
        TPlaceData d;
        d.FullName = text + QStringLiteral(", Country");
        d.Latitude = QStringLiteral("1.5");
        d.Components.push_back({QStringLiteral("X"), text, QStringLiteral("locality"), QString()});
        d.Components.push_back({QStringLiteral("X"), QStringLiteral("Country"), QStringLiteral("country"), QString()});
        return {d};
    }
    QStringList asked;
};

} // namespace

TEST(PlaceEdit, TypingWaitsThenLooksUpAndAChoiceBecomesTheValue)
{
    TcxPlaceEditM edit;
    CountingLookup lookup;
    // The 4 lies between the 3 letters of "Tve", which bring no lookup, and the 6 of "Tversk",
    // which bring one.
    edit.setLookup(&lookup, 4);
    edit.setStoredPlace(7, QStringLiteral("Stored"));
    EXPECT_FALSE(edit.PlaceData.Modified);
    EXPECT_EQ(edit.PlaceData.Id, 7);

    // Cleared before the spy is made, so the signals counted below come from the key strokes
    // alone.
    edit.clear();
    QSignalSpy typed(&edit, &TcxPlaceEditM::placeTextChanged);
    QTest::keyClicks(&edit, QStringLiteral("Tve"));
    EXPECT_TRUE(edit.PlaceData.Modified);
    ASSERT_TRUE(kl::test::waitPlaceLookup(&edit));
    EXPECT_TRUE(lookup.asked.isEmpty()); // too short
    EXPECT_GE(typed.count(), 1);

    QTest::keyClicks(&edit, QStringLiteral("rsk"));
    EXPECT_TRUE(kl::test::placeLookupPending(&edit)); // still typing: the pause runs
    EXPECT_TRUE(lookup.asked.isEmpty());
    ASSERT_TRUE(kl::test::waitPlaceLookup(&edit));
    // A single entry shows that the second burst of keys led to one lookup of the whole text, not
    // to one for each key.
    ASSERT_EQ(lookup.asked, QStringList{QStringLiteral("Tversk")});
    ASSERT_EQ(edit.suggestions().size(), 1u);

    QSignalSpy chosen(&edit, &TcxPlaceEditM::suggestionChosen);
    edit.chooseSuggestion(0);
    EXPECT_TRUE(edit.PlaceData.FromList);
    // The id 7 of the stored place must not survive the choice of another place.
    EXPECT_EQ(edit.PlaceData.Id, -1);
    EXPECT_EQ(edit.text(), QStringLiteral("Tversk, Country"));
    // Two components may share a short name.
    EXPECT_EQ(edit.PlaceData.Components.size(), 2u);
    EXPECT_TRUE(chosen.wait(kl::test::kWaitMs));
}

} // namespace kl
