/*
 * Checks the address suggestions of the person editor's place fields against a test server that
 * records requests. An answer is set, the editor opened, text typed and the pause waited out; then
 * requests and suggestions are compared. Lookup settings and the online state have to be set
 * before open().
 */
#include "PlaceLookupFixture.h"

namespace kl::test {

namespace {

const QByteArray kAnswer = R"({"status":"OK","results":[{"formatted_address":"Невский пр., 1, Санкт-Петербург, Россия",
 "types":["street_address"],"geometry":{"location":{"lat":59.9368,"lng":30.3155}},
 "address_components":[{"long_name":"Санкт-Петербург","short_name":"СПб","types":["locality","political"]}]}]})";

class PersonPlaceLookupTest : public PlaceLookupTest {};

} // namespace

TEST_F(PersonPlaceLookupTest, TypedPlaceIsLookedUpOnceAfterThePause)
{
    server.answer(200, kAnswer);
    TfmPers& e = open(0, QStringLiteral("M"));
    typeAndWait(e.edBirthPlace, QStringLiteral("Невский 1 & 2"));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].query(QStringLiteral("address")), QStringLiteral("Невский 1 & 2"));
    // The & must go out as %26; sent bare it would end the address parameter after the 1.
    EXPECT_TRUE(requests[0].target.contains("%26"));
    EXPECT_EQ(requests[0].query(QStringLiteral("language")), QStringLiteral("RU"));
    EXPECT_EQ(e.edBirthPlace->suggestions().size(), 1u);
    EXPECT_TRUE(e.fUserEdited);
    EXPECT_TRUE(messages.asked().empty());
}

TEST_F(PersonPlaceLookupTest, SettingsAreReadOnceAtCreation)
{
    // Switched off before the editor is made: no lookups, whatever is typed.
    setup(false);
    TfmPers& off = open(0, QStringLiteral("M"));
    // Too late for the editor already open, but it leaves lookups on for the next one, so there
    // only being offline can stop them.
    setup(true);
    typeAndWait(off.edDeadPlace, QStringLiteral("Санкт-Петербург"));
    EXPECT_TRUE(server.requests().isEmpty());

    // Offline at creation: none either.
    PlaceFieldController::setOnlineForTests(0);
    TfmPers& offline = open(0, QStringLiteral("M"));
    typeAndWait(offline.edFuneralPlace, QStringLiteral("Санкт-Петербург"));
    EXPECT_TRUE(server.requests().isEmpty());
}

} // namespace kl::test
