/*
 * Follows a place from a geocoder's JSON answer to rows in the database. parseGeocodeAnswer turns
 * the answer into suggestions, chosen wraps one of them in the edited value that findOrCreatePlace
 * takes, and that call returns the key of a place it found or inserted. The tests then read PLACE,
 * PLACE_HIST and PLACE_TYPE directly to see what was written. Row counts are compared with counts
 * taken beforehand, so the rows a new project starts with do not matter.
 */
#include "support/DmTestProject.h"

#include "common/places/GeocodeAnswer.h"
#include "database/places/FindOrCreatePlace.h"
#include "platform/core/Error.h"

namespace kl::test {

namespace {

class Places : public DmTestProject {};

// A geocoder answer for a locality in a region of a country, with a postal code.
const char* const kAnswer = R"({
  "status": "OK",
  "results": [{
    "formatted_address": "Sample Town, Sample Region, Sampleland, 123456",
    "types": ["locality", "political"],
    "geometry": {"location": {"lat": 55.755826, "lng": -37.6173123}},
    "address_components": [
      {"long_name": "Sample Town", "short_name": "Town", "types": ["locality", "political"]},
      {"long_name": "Sample Region", "short_name": "Region", "types": ["administrative_area_level_1", "political"]},
      {"long_name": "Sampleland", "short_name": "SL", "types": ["country", "political"]},
      {"long_name": "123456", "short_name": "123456", "types": ["postal_code"]}
    ]
  }]
})";

// Sets Modified by hand after copying the suggestion, so the value counts as edited. The object
// named stored further down leaves that flag alone and relies on its Id instead.
TPlaceDataObj chosen(const TPlaceData& suggestion)
{
    TPlaceDataObj v;
    v.setFromSuggestion(suggestion);
    v.Modified = true;
    return v;
}

} // namespace

TEST_F(Places, AnswersWithoutResultsGiveNoSuggestions)
{
    EXPECT_TRUE(parseGeocodeAnswer(R"({"status": "ZERO_RESULTS", "results": []})").empty());
    // Text that is not JSON gives an empty list, just like an answer without results; the caller
    // gets no exception to handle.
    EXPECT_TRUE(parseGeocodeAnswer("<html>not json</html>").empty());
    const auto s = parseGeocodeAnswer(kAnswer);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].PlaceType, QStringLiteral("locality"));
    // Coordinates stay text at this stage, digit for digit as in the answer. They have to become
    // numbers later, which is why a malformed one can still fail in findOrCreatePlace.
    EXPECT_EQ(s[0].Latitude, QStringLiteral("55.755826"));
    ASSERT_EQ(s[0].Components.size(), 4u);
    // Components keep the order of the answer, so index 1 is the region. The first two entries of
    // its types array land in TypeName and TypeName2.
    EXPECT_EQ(s[0].Components[1].TypeName, QStringLiteral("administrative_area_level_1"));
    EXPECT_EQ(s[0].Components[1].TypeName2, QStringLiteral("political"));
}

TEST_F(Places, GeocoderResultBuildsItsChainOnce)
{
    const TPlaceDataObj value = chosen(parseGeocodeAnswer(kAnswer).at(0));
    const int placesBefore = count(QStringLiteral("PLACE"));
    const int histBefore = count(QStringLiteral("PLACE_HIST"));
    const std::optional<int> id = findOrCreatePlace(value, value.FullName);
    ASSERT_TRUE(id);
    // Four components give three rows: town, region and country. The postal code gets no place of
    // its own, and each new place brings one history row.
    EXPECT_EQ(count(QStringLiteral("PLACE")), placesBefore + 3);
    EXPECT_EQ(count(QStringLiteral("PLACE_HIST")), histBefore + 3);
    // Joins the checked columns into one string, so one comparison covers the whole row. In SQL,
    // joining with NULL gives NULL, hence the coalesce around the columns that may be unset; a
    // NULL name or parent would still empty the whole string and fail the test.
    auto row = [this](int place) {
        return conn().scalar(QStringLiteral("SELECT LONG_NAME || '|' || PARENT_ID || '|' || coalesce(GOOGLE_NAME, '') "
                                            "|| '|' || coalesce(LATITUDE, '') || '|' || coalesce(LONGITUDE, '') FROM "
                                            "PLACE WHERE PLACE_ID = ?"),
                             {{{}, place}})
            .toString();
    };
    // Walks up the chain from the returned key: the town's parent is the region, and the region's
    // parent is the country.
    const int region = scalar(QStringLiteral("SELECT PARENT_ID FROM PLACE WHERE PLACE_ID = ?"), {{{}, *id}}).toInt();
    const int country = scalar(QStringLiteral("SELECT PARENT_ID FROM PLACE WHERE PLACE_ID = ?"), {{{}, region}}).toInt();
    EXPECT_EQ(row(*id), QStringLiteral("Sample Town|%1|Sample Town, Sample Region, Sampleland, 123456|55.755826|-37.6173123")
                            .arg(region));
    // Only the place that was chosen carries the full address and the coordinates. Its parents are
    // stored with a name and a parent alone, so their last three columns read as empty, and the
    // country hangs below place 1.
    EXPECT_EQ(row(region), QStringLiteral("Sample Region|%1|||").arg(country));
    EXPECT_EQ(row(country), QStringLiteral("Sampleland|1|||"));

    // Saving it again writes nothing.
    EXPECT_EQ(findOrCreatePlace(value, value.FullName), id);
    EXPECT_EQ(count(QStringLiteral("PLACE")), placesBefore + 3);
    EXPECT_EQ(count(QStringLiteral("PLACE_HIST")), histBefore + 3);

    // A found locality without a geocoder name gets it, with one history row.
    exec(QStringLiteral("UPDATE PLACE SET GOOGLE_NAME = '', LATITUDE = NULL WHERE PLACE_ID = ?"), {{{}, *id}});
    EXPECT_EQ(findOrCreatePlace(value, value.FullName), id);
    // The update above cleared the latitude along with the geocoder name, so this shows that the
    // coordinates are filled in again too, not just the name.
    EXPECT_EQ(scalar(QStringLiteral("SELECT LATITUDE FROM PLACE WHERE PLACE_ID = ?"), {{{}, *id}}).toDouble(), 55.755826);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PLACE_HIST WHERE PLACE_ID = ? AND ACTION_ID = 1"), {{{}, *id}})
                  .toInt(),
              1);
}

TEST_F(Places, TypedNamesAndUnchangedFields)
{
    exec(QStringLiteral("INSERT INTO PLACE (PARENT_ID, PLACE_TYPE_ID, SHORT_NAME, LONG_NAME) VALUES (5, 1, 'М', 'МОСКВА')"));
    // The place sits under parent 5, and the typed text below names no parent, so a match cannot
    // depend on one.
    const int moscow = static_cast<int>(conn().lastInsertId());
    TPlaceDataObj typed;
    typed.Modified = true;
    // The stored name is in capitals and the typed one in small letters. SQLite's built-in case
    // folding covers ASCII only, so Cyrillic needs a comparison that knows Unicode; without it a
    // second Moscow would be inserted here.
    EXPECT_EQ(findOrCreatePlace(typed, QStringLiteral("москва")), moscow);
    // Text made only of spaces counts as no place: the result is empty.
    EXPECT_FALSE(findOrCreatePlace(typed, QStringLiteral("   ")));

    const int before = count(QStringLiteral("PLACE"));
    const std::optional<int> fresh = findOrCreatePlace(typed, QStringLiteral("Nowhere"));
    ASSERT_TRUE(fresh);
    EXPECT_EQ(count(QStringLiteral("PLACE")), before + 1);
    // A typed name that matches nothing has no components to build a chain from, so it becomes a
    // single row with parent 1 and type 1.
    EXPECT_EQ(scalar(QStringLiteral("SELECT PARENT_ID || '/' || PLACE_TYPE_ID FROM PLACE WHERE PLACE_ID = ?"),
                     {{{}, *fresh}})
                  .toString(),
              QStringLiteral("1/1"));

    // Modified is not set here, so this is a field the user left alone. With text present the
    // result is the stored key; with empty text there is no place, even though Id is still set.
    TPlaceDataObj stored;
    stored.Id = moscow;
    EXPECT_EQ(findOrCreatePlace(stored, QStringLiteral("Москва")), moscow);
    EXPECT_FALSE(findOrCreatePlace(stored, QString()));
}

TEST_F(Places, ZeroLatitudeStoresNoValueAndNewTypesAreCreated)
{
    // PlaceType stays unset, so the type name checked below can only come from the component.
    TPlaceData s;
    s.FullName = QStringLiteral("Null Island");
    s.Latitude = QStringLiteral("0");
    s.Longitude = QStringLiteral("-33.8688");
    s.Components.push_back({QStringLiteral("NI"), QStringLiteral("Null Island"), QStringLiteral("colloquial_area"),
                            QString()});
    const TPlaceDataObj value = chosen(s);
    const std::optional<int> id = findOrCreatePlace(value, value.FullName);
    ASSERT_TRUE(id);
    // A latitude of "0" is stored as NULL, while the longitude beside it is kept. Each coordinate
    // is judged by itself, so one missing value does not drop the other.
    EXPECT_TRUE(scalar(QStringLiteral("SELECT LATITUDE FROM PLACE WHERE PLACE_ID = ?"), {{{}, *id}}).isNull());
    EXPECT_EQ(scalar(QStringLiteral("SELECT LONGITUDE FROM PLACE WHERE PLACE_ID = ?"), {{{}, *id}}).toDouble(), -33.8688);
    // The type row carries the geocoder's name in both name columns and -1 as its image.
    EXPECT_EQ(scalar(QStringLiteral("SELECT TYPE_NAME || '/' || TYPE_NAME_EN || '/' || IMAGE_ID FROM PLACE_TYPE WHERE "
                                    "PLACE_TYPE_ID = (SELECT PLACE_TYPE_ID FROM PLACE WHERE PLACE_ID = ?)"),
                     {{{}, *id}})
                  .toString(),
              QStringLiteral("colloquial_area/colloquial_area/-1"));

    // The component gets a new name so that the place stored above is not simply found again. The
    // new place would need its latitude as a number, and "north" is not one, so the call throws
    // instead of storing the place without it.
    TPlaceDataObj bad = value;
    bad.Latitude = QStringLiteral("north");
    bad.Components[0].LongName = QStringLiteral("Elsewhere");
    EXPECT_THROW(findOrCreatePlace(bad, bad.FullName), Error);
}

} // namespace kl::test
