// The places page's data side: the place panel handler, "Find and create",
// moving places in the tree, the tree rows and the event overlay rows.
#include "database/MainView.h"
#include "database/panels/PlacePanel.h"
#include "database/places/FindAndCreatePlace.h"
#include "database/places/FindOrCreatePlace.h"
#include "database/relations/RelationSql.h"
#include "database/places/PlaceTreeRows.h"
#include "platform/db/Query.h"
#include "support/DmTestProject.h"
#include "support/GeocodeRows.h"

#include <QLocale>

using namespace kl;
using kl::test::geocodeDetail;

namespace {

// What the handler writes into the main window.
class RecordingView : public MainView {
public:
    // The place tests look at none of these three, so nothing is recorded.
    void setNavGroupCaption(NavGroup, const QString&) override {}
    int persEvenColumnSet() const override { return 0; }
    void setRewardImage(const QByteArray&) override {}
    // The latest commands are kept along with the number of writes. Only the number can tell a
    // skipped rebuild from one that wrote the same values again.
    void setNewPlaceCommands(const NewPlaceCommands& c) override
    {
        commands = c;
        ++commandWrites;
    }
    void setPlacePicture(const QByteArray& p) override { picture = p; }
    bool placeMapReady() const override { return ready; }
    void placeMapCall(const QString& script) override { calls << script; }

    // Set to false by a test to act as a map page that has not finished loading.
    bool ready = true;
    NewPlaceCommands commands;
    int commandWrites = 0;
    QByteArray picture;
    QStringList calls;
};

class PlacePanelTest : public test::DmTestProject {
protected:
    void SetUp() override
    {
        DmTestProject::SetUp();
        setMainView(&view);
    }
    void TearDown() override
    {
        // The view is a member of this fixture and dies with it, so the global pointer must not
        // outlast the test.
        setMainView(nullptr);
        // The default locale is shared by the whole process. Resetting it here also covers a test
        // body that left early through a failed ASSERT.
        QLocale::setDefault(QLocale::c());
        DmTestProject::TearDown();
    }
    // Parent 1 is the root place that the project already holds. Short and long names are the
    // same, so tests that need a different display name set GOOGLE_NAME afterwards.
    int place(int parent, const QString& name, int type = 6)
    {
        exec(QStringLiteral("INSERT INTO PLACE (PARENT_ID, PLACE_TYPE_ID, SHORT_NAME, LONG_NAME, CREATE_DATE) VALUES (?, ?, ?, ?, now())"),
             {{{}, parent}, {{}, type}, {{}, name}, {{}, name}});
        return static_cast<int>(conn().lastInsertId());
    }
    RecordingView view;
};


// A recorded answer: Тула, its region, the country, and an unticked postal code.
std::vector<MestoDetailRow> tulaDetails()
{
    // The rows run from the narrowest level to the widest. A place needs its parent's id when it
    // is stored, so creation has to go the other way, from the country down to the town.
    return {geocodeDetail(4, QStringLiteral("300000"), QStringLiteral("postal_code"), false),
            geocodeDetail(3, QStringLiteral("Тула"), QStringLiteral("locality")),
            geocodeDetail(2, QStringLiteral("Тульская область"), QStringLiteral("administrative_area_level_1")),
            geocodeDetail(1, QStringLiteral("Россия"), QStringLiteral("country"))};
}

MestoRow tulaResult()
{
    MestoRow r;
    r.MESTO_ID = 1;
    r.FORMATTED_ADDRESS = QStringLiteral("Тула, Тульская обл., Россия, 300000");
    // Coordinates arrive as text with a decimal point. They are turned into numbers when the place
    // is created, and a text that is no number must stop the creation.
    r.LOCATION_LAT = QStringLiteral("54.1930321");
    r.LOCATION_LNG = QStringLiteral("37.6173817");
    return r;
}

} // namespace

TEST(PlacePanelRules, NewPlaceCommandsByPosition)
{
    const QString in = QStringLiteral("Create a place. Is in ");
    struct Case {
        const char* what;
        int parent;
        bool focusedWithParent;
        QVariant parentName;
        int newTag;
        bool sibling;
        // An empty optional means that the caption already on the command is left alone, which
        // differs from setting it to an empty text.
        std::optional<QString> siblingCaption;
        bool child;
    };
    // The selected place is always 7. On the root, neither a sibling nor a child is offered and
    // the new place goes under 1. Directly below the root the sibling command is hidden, since it
    // would repeat the top-level one. Deeper places offer all of them. Without a focused parent
    // node the parent's name is not known, so "..." takes its place. A null name keeps the old
    // caption, whereas an empty name gives the prefix alone.
    const Case cases[] = {
        {"root", -1, false, {}, 1, false, std::nullopt, false},
        {"country", 1, true, QStringLiteral("All places"), 7, false, std::nullopt, true},
        {"region", 5, true, QStringLiteral("Россия"), 7, true, in + QStringLiteral("Россия"), true},
        {"region without a focused parent node", 5, false, {}, 7, true, in + QStringLiteral("..."), true},
        {"parent name null: caption kept", 5, true, QVariant(), 7, true, std::nullopt, true},
        {"parent name empty: the bare prefix", 5, true, QString(), 7, true, in, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlaceTreeFocus f;
        f.placeId = 7;
        f.focusedWithParentNode = c.focusedWithParent;
        f.parentLongName = c.parentName;
        const NewPlaceCommands r = newPlaceCommands(7, c.parent, QStringLiteral("Тула"), f, in);
        EXPECT_EQ(r.newPlaceTag, c.newTag);
        EXPECT_EQ(r.topTag, 1);
        // The top-level command points to the root in every position.
        EXPECT_EQ(r.siblingShown, c.sibling);
        EXPECT_EQ(r.siblingCaption, c.siblingCaption);
        EXPECT_EQ(r.childShown, c.child);
        // Tags are compared only for commands that are shown; what a hidden command carries is
        // left open.
        if (c.sibling) {
            EXPECT_EQ(r.siblingTag, c.parent);
        }
        if (c.child) {
            EXPECT_EQ(r.childTag, 7);
            EXPECT_EQ(r.childCaption, in + QStringLiteral("Тула"));
        }
    }
}

TEST(PlacePanelRules, MarkerCallsAreSafeScript)
{
    // A Russian decimal comma never reaches the script.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    struct Case {
        QVariant lat, lng;
        QString google, longName, shortName;
        QString call;
    };
    // Both coordinates are needed for AddMarker; with one missing the call falls back to a name.
    // The Google name comes first, then the long name, then the short one, and a name of blanks
    // counts as missing. The name goes into a quoted script string, so quotes and backslashes get
    // a backslash in front, the ends are trimmed, and a line break becomes blanks. CR and LF are
    // replaced one by one, which is why two blanks stand before "Chicago".
    const Case cases[] = {
        {55.7558, 37.6173, {}, QStringLiteral("Москва"), {}, QStringLiteral("AddMarker(55.7558,37.6173)")},
        {-33.5, -70.25, {}, {}, {}, QStringLiteral("AddMarker(-33.5,-70.25)")},
        {55.7558, QVariant(), {}, QStringLiteral("Москва"), {}, QStringLiteral("AddMarkerName(\"Москва\")")},
        {{}, {}, QStringLiteral("  "), QStringLiteral(" O'Hare \"Field\" \\\r\nChicago "), {},
         QStringLiteral("AddMarkerName(\"O'Hare \\\"Field\\\" \\\\  Chicago\")")},
        {{}, {}, QStringLiteral("Тула, Россия"), QStringLiteral("Тула"), {}, QStringLiteral("AddMarkerName(\"Тула, Россия\")")},
        {{}, {}, {}, {}, QStringLiteral("Tula"), QStringLiteral("AddMarkerName(\"Tula\")")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(placeMarkerCall(c.lat, c.lng, c.google, c.longName, c.shortName), c.call);
    // This test runs without the fixture, so it has to put the locale back itself.
    QLocale::setDefault(QLocale::c());
}

TEST_F(PlacePanelTest, HandlerWritesThePanelOncePerPlace)
{
    const int russia = place(1, QStringLiteral("Россия"), 2);
    // The parent is a country below the root, so for this place the sibling command is shown and
    // carries the country's id.
    const int tula = place(russia, QStringLiteral("Тула"));
    exec(QStringLiteral("UPDATE PLACE SET LATITUDE = 54.193, LONGITUDE = 37.617, IMAGE_FOTO = X'FFD8FF' WHERE PLACE_ID = ?"),
         {{{}, tula}});
    exec(QStringLiteral("INSERT INTO PLACE_NAME (PLACE_ID, LONG_NAME) VALUES (?, 'Тульское наместничество')"), {{{}, tula}});
    // The focus tells the handler which tree node is selected and what its parent is called; the
    // rest is read from the database.
    PlaceTreeFocus f{tula, true, QStringLiteral("Россия")};
    ASSERT_TRUE(dsPlaceDataChange(*dm, f));
    EXPECT_EQ(view.picture, QByteArray::fromHex("FFD8FF"));
    EXPECT_EQ(view.commands.newPlaceTag, tula);
    EXPECT_EQ(view.commands.siblingTag, russia);
    EXPECT_EQ(view.calls, QStringList{QStringLiteral("AddMarker(54.193,37.617)")});
    // The detail datasets must follow the selected place: the older name inserted above is listed,
    // and the document query is bound to the same id.
    EXPECT_EQ(dm->qryPlaceName->recordCount(), 1);
    EXPECT_EQ(dm->qryPlaceDoc->param(QStringLiteral("PLACE_ID")).toInt(), tula);
    // The same place again rebuilds nothing; forced, it does.
    EXPECT_FALSE(dsPlaceDataChange(*dm, f));
    EXPECT_EQ(view.commandWrites, 1);
    EXPECT_TRUE(dsPlaceDataChange(*dm, f, true));
    EXPECT_EQ(view.commandWrites, 2);
    // A map that is not ready gets no call; a missing place writes nothing.
    view.ready = false;
    // The new place has no picture, so the earlier one must be cleared instead of staying on
    // screen. The commands are still written for the third time, but the map calls stay at the two
    // made while the map was ready.
    EXPECT_TRUE(dsPlaceDataChange(*dm, {russia, true, QStringLiteral("Все места")}));
    EXPECT_EQ(view.calls.size(), 2);
    EXPECT_TRUE(view.picture.isEmpty());
    // No row has this id. The handler returns false and the commands keep their last state, so the
    // count stays at 3.
    EXPECT_FALSE(dsPlaceDataChange(*dm, {99999, true, {}}));
    EXPECT_EQ(view.commandWrites, 3);
}

TEST_F(PlacePanelTest, FindAndCreateMakesOnlyTheMissingLevels)
{
    // Stored in another case: matched without regard to it.
    const int russia = place(1, QStringLiteral("Россия"), GetPlaceTypeID(QStringLiteral("country")).typeId);
    const int region = place(russia, QStringLiteral("ТУЛЬСКАЯ ОБЛАСТЬ"), GetPlaceTypeID(QStringLiteral("administrative_area_level_1")).typeId);
    const int before = count(QStringLiteral("PLACE"));
    // The result row describes the place as a whole, and the detail rows give its levels. The
    // returned id is that of the narrowest ticked level.
    const int id = FindAndCreatePlace(tulaResult(), tulaDetails());
    // Only the town is new; the postal code is skipped.
    EXPECT_EQ(count(QStringLiteral("PLACE")), before + 1);
    // The name comes from the detail row, while the address and coordinates come from the result
    // row. The parent must be the region already stored, not a second copy of it.
    const auto r = rel::firstRow(QStringLiteral("SELECT PARENT_ID, LONG_NAME, GOOGLE_NAME, LATITUDE, LONGITUDE FROM PLACE WHERE PLACE_ID = ?"),
                              {{{}, id}});
    EXPECT_EQ(r[0].toInt(), region);
    EXPECT_EQ(r[1].toString(), QStringLiteral("Тула"));
    EXPECT_EQ(r[2].toString(), tulaResult().FORMATTED_ADDRESS);
    EXPECT_DOUBLE_EQ(r[3].toDouble(), 54.1930321);
    EXPECT_DOUBLE_EQ(r[4].toDouble(), 37.6173817);
    // Creating a place writes one history row with action 0.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PLACE_HIST WHERE PLACE_ID = ? AND ACTION_ID = 0"), {{{}, id}}).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PLACE WHERE LONG_NAME = '300000'")).toInt(), 0);

    // Found again, it keeps its address; a found place without one gets it (action 1).
    EXPECT_EQ(FindAndCreatePlace(tulaResult(), tulaDetails()), id);
    EXPECT_EQ(count(QStringLiteral("PLACE")), before + 1);
    // Clearing the address makes the stored town look like one entered by hand, so the next search
    // has something to fill in.
    exec(QStringLiteral("UPDATE PLACE SET GOOGLE_NAME = NULL, LATITUDE = NULL WHERE PLACE_ID = ?"), {{{}, id}});
    EXPECT_EQ(FindAndCreatePlace(tulaResult(), tulaDetails()), id);
    EXPECT_EQ(scalar(QStringLiteral("SELECT GOOGLE_NAME FROM PLACE WHERE PLACE_ID = ?"), {{{}, id}}).toString(),
              tulaResult().FORMATTED_ADDRESS);
    // Exactly one row with action 1 also shows that the earlier repeat, which had nothing to fill
    // in, wrote no history.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PLACE_HIST WHERE PLACE_ID = ? AND ACTION_ID = 1"), {{{}, id}}).toInt(), 1);
}

TEST_F(PlacePanelTest, FindAndCreateWritesNothingAfterAFailure)
{
    const int places = count(QStringLiteral("PLACE"));
    const int hist = count(QStringLiteral("PLACE_HIST"));
    // The town cannot be written: country and region must go too.
    exec(QStringLiteral("CREATE TEMP TRIGGER no_tula BEFORE INSERT ON PLACE WHEN NEW.LONG_NAME = 'Тула' "
                        "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    EXPECT_ANY_THROW(FindAndCreatePlace(tulaResult(), tulaDetails()));
    EXPECT_EQ(count(QStringLiteral("PLACE")), places);
    EXPECT_EQ(count(QStringLiteral("PLACE_HIST")), hist);
    // Coordinates 0 store null; a coordinate that is no number stops before writing.
    exec(QStringLiteral("DROP TRIGGER no_tula"));
    MestoRow zero = tulaResult();
    // Both "0" and "0.0" have to be recognised as no position. Stored as numbers, they would put
    // the town on the equator at the prime meridian.
    zero.LOCATION_LAT = QStringLiteral("0");
    zero.LOCATION_LNG = QStringLiteral("0.0");
    const int id = FindAndCreatePlace(zero, tulaDetails());
    EXPECT_TRUE(scalar(QStringLiteral("SELECT LATITUDE FROM PLACE WHERE PLACE_ID = ?"), {{{}, id}}).isNull());
    MestoRow bad = tulaResult();
    // A decimal comma is not accepted as a number.
    bad.LOCATION_LAT = QStringLiteral("54,19");
    const int now = count(QStringLiteral("PLACE"));
    // The country is one that the test has not stored before, so a write made ahead of the
    // coordinate check would show up in the count.
    EXPECT_ANY_THROW(FindAndCreatePlace(bad, {geocodeDetail(1, QStringLiteral("Япония"), QStringLiteral("country"))}));
    EXPECT_EQ(count(QStringLiteral("PLACE")), now);
}

TEST_F(PlacePanelTest, MovesRefuseCyclesAndTheRoot)
{
    // The tree is root, country, region, town in one branch, and a second country beside it.
    const int russia = place(1, QStringLiteral("Россия"), 2);
    const int region = place(russia, QStringLiteral("Тульская область"), 3);
    const int tula = place(region, QStringLiteral("Тула"));
    const int ukraine = place(1, QStringLiteral("Украина"), 2);
    struct Case {
        int dragged, target;
        PlaceMoveRefusal refusal;
    };
    // A place may go neither below itself nor onto itself, since its branch would then be cut off
    // from the root. The root cannot be moved at all, and the target must exist.
    const Case cases[] = {{1, russia, PlaceMoveRefusal::Root},       {russia, tula, PlaceMoveRefusal::Cycle},
                          {russia, russia, PlaceMoveRefusal::Cycle}, {region, 99999, PlaceMoveRefusal::Missing},
                          {region, ukraine, PlaceMoveRefusal::None}};
    // This call only judges a move and changes nothing, so every case sees the same tree,
    // including the one that is allowed.
    for (const Case& c : cases)
        EXPECT_EQ(checkPlaceMove(conn(), c.dragged, c.target), c.refusal) << c.dragged << " onto " << c.target;
    const int hist = count(QStringLiteral("PLACE_HIST"));
    // A refused move must leave no trace in the history.
    EXPECT_EQ(movePlace(conn(), russia, tula), PlaceMoveRefusal::Cycle);
    EXPECT_EQ(count(QStringLiteral("PLACE_HIST")), hist);
    EXPECT_EQ(movePlace(conn(), region, ukraine), PlaceMoveRefusal::None);
    EXPECT_EQ(scalar(QStringLiteral("SELECT PARENT_ID FROM PLACE WHERE PLACE_ID = ?"), {{{}, region}}).toInt(), ukraine);
    // scalar takes the first row, so the descending order picks the latest entry, the one for the
    // move.
    EXPECT_EQ(scalar(QStringLiteral("SELECT ACTION_ID FROM PLACE_HIST WHERE PLACE_ID = ? ORDER BY ROWID DESC"), {{{}, region}}).toInt(), 1);
    // Only the region's own parent changed; the town came along because its path runs through the
    // region. A path starts at the root and ends with the place itself.
    EXPECT_EQ(placePath(conn(), tula), (std::vector<int>{1, ukraine, region, tula}));
}

TEST_F(PlacePanelTest, TreeRowsSurviveADamagedChain)
{
    const int russia = place(1, QStringLiteral("Россия"), 2);
    const int tula = place(russia, QStringLiteral("Тула"));
    // Two places naming each other as parent, and one naming itself.
    const int a = place(1, QStringLiteral("A"));
    const int b = place(a, QStringLiteral("B"));
    // The loop has to be closed by an UPDATE, because B needs A's id when it is inserted.
    exec(QStringLiteral("UPDATE PLACE SET PARENT_ID = ? WHERE PLACE_ID = ?"), {{{}, b}, {{}, a}});
    const int self = place(1, QStringLiteral("Self"));
    exec(QStringLiteral("UPDATE PLACE SET PARENT_ID = PLACE_ID WHERE PLACE_ID = ?"), {{{}, self}});
    // Following the parents from A leads to B and back to A. The walk must stop at the first place
    // seen before, which leaves two entries and no root.
    EXPECT_EQ(placePath(conn(), a).size(), 2u);
    // Listing a place among its own children would let the tree open it without end.
    EXPECT_TRUE(placeChildren(conn(), self).empty());
    std::vector<int> levels;
    // The damaged places cannot be reached from the root, yet they must be listed. The equal count
    // shows that a loop neither loses rows nor repeats them.
    const std::vector<PlaceTreeRow> all = allPlacesInTreeOrder(conn(), &levels);
    EXPECT_EQ(static_cast<int>(all.size()), count(QStringLiteral("PLACE")));
    ASSERT_EQ(levels.size(), all.size());
    EXPECT_EQ(all.front().PLACE_ID, 1);
    // Gives the index of a place in the list, or the list's size if it is absent.
    const auto pos = [&](int id) {
        return std::find_if(all.begin(), all.end(), [id](const PlaceTreeRow& r) { return r.PLACE_ID == id; }) - all.begin();
    };
    // Children follow directly after their parent. The levels run parallel to the rows and count
    // from the root: root 0, country 1, town 2.
    EXPECT_EQ(pos(tula), pos(russia) + 1);
    EXPECT_EQ(levels[pos(tula)], 2);
    // The root has no real parent, so -1 asks for the top of the tree. The damaged places must not
    // appear there as further roots.
    const std::vector<PlaceTreeRow> top = placeChildren(conn(), -1);
    ASSERT_EQ(top.size(), 1u);
    EXPECT_TRUE(top[0].hasChildren);
}

TEST_F(PlacePanelTest, OverlayNumbersEventsWithAPlace)
{
    const int russia = place(1, QStringLiteral("Россия"), 2);
    const int tula = place(russia, QStringLiteral("Тула"));
    exec(QStringLiteral("UPDATE PLACE SET LATITUDE = -54.193, LONGITUDE = 37.617 WHERE PLACE_ID = ?"), {{{}, tula}});
    const int p = addPerson(QStringLiteral("Иван Петров"));
    // One event in the town, one without a place and one in the country. The town was created
    // after the country and has the higher id, so its event comes first although both are
    // numbered.
    for (QVariant placeId : {QVariant(tula), QVariant(), QVariant(russia)})
        exec(QStringLiteral("INSERT INTO PERS_EVEN (EVEN_TYPE_ID, PERS_ID, PLACE_ID, NOTES) VALUES (67, ?, ?, 'a\r\nb')"),
             {{{}, p}, {{}, placeId}});
    const std::vector<EventOverlayRow> rows = readEventOverlay(conn(), 67);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].REC_NO, 1);
    EXPECT_EQ(rows[0].PLACE_NAME, QStringLiteral("Тула"));
    EXPECT_EQ(rows[0].LATITUDE.value_or(0), -54.193);
    EXPECT_EQ(rows[1].REC_NO, 2);
    // The event without a place comes last and carries 0 instead of a number.
    EXPECT_EQ(rows[2].REC_NO, 0);
    EXPECT_EQ(rows[2].PERS_NAME, QStringLiteral("Иван Петров"));
    fillEvenPlace(*dm, rows);
    // The unnumbered event goes into the list as well.
    EXPECT_EQ(dm->dxEvenPlace.recordCount(), 3);
    // No event has type 0, so the result is empty.
    EXPECT_TRUE(readEventOverlay(conn(), 0).empty());
}

// The overlay's order and texts, and the list filled from them: events with a
// place by PLACE_ID descending (each place's events in the order entered),
// then a PLACE_ID of 0, then none; a place that does not exist still gets a
// number; a long name is cut in the list only.
TEST_F(PlacePanelTest, OverlayRowsAndTheirListFollowThePlaces)
{
    // The order of creation matters: the second town gets the higher id, so its events come ahead
    // of the first town's.
    const int tula = place(1, QStringLiteral("Тула"));
    const int kazan = place(1, QStringLiteral("Kazan"));
    exec(QStringLiteral("UPDATE PLACE SET LATITUDE = -54.193, LONGITUDE = 37.617 WHERE PLACE_ID = ?"), {{{}, tula}});
    exec(QStringLiteral("UPDATE PLACE SET GOOGLE_NAME = 'Kazan, Tatarstan' WHERE PLACE_ID = ?"), {{{}, kazan}});
    // Longer than the 255 characters that the list keeps of a name.
    const QString longName = QString(300, QLatin1Char('n'));
    // Every event gets a person and a date of its own, so each row can be recognised by its name.
    // The date is stored as text alone, which must come back unchanged.
    const auto event = [&](const QString& person, QVariant placeId, const QString& date, int type = 67) {
        const int p = addPerson(person);
        exec(QStringLiteral("INSERT INTO DATES (DATE_STR) VALUES (?)"), {{{}, date}});
        const int d = static_cast<int>(conn().lastInsertId());
        exec(QStringLiteral("INSERT INTO PERS_EVEN (EVEN_TYPE_ID, PERS_ID, PLACE_ID, DATE_ID) VALUES (?, ?, ?, ?)"),
             {{{}, type}, {{}, p}, {{}, placeId}, {{}, d}});
    };
    event(QStringLiteral("A"), kazan, QStringLiteral("12.03.1900"));
    // Characters with a meaning in markup must arrive as they are; escaping them is not the
    // reader's job.
    event(QStringLiteral("B"), QVariant(), QStringLiteral("<1850> & \"x\""));
    event(QStringLiteral("C"), tula, QStringLiteral("1851"));
    event(QStringLiteral("Other type"), tula, QStringLiteral("1852"), 94);
    event(QStringLiteral("D"), kazan, QStringLiteral("1853"));
    // No place has this id. Being the highest id used here, it puts the event first.
    event(QStringLiteral("E"), 999999, QStringLiteral("1854"));
    event(QStringLiteral("F"), 0, QStringLiteral("1855"));
    event(longName, tula, QStringLiteral("1856"));

    struct Expected {
        int recNo;
        QString person, placeName, date;
        std::optional<double> lat;
    };
    // By PLACE_ID downwards: 999999, the second town, the first town, then 0, then none. A and D
    // stay together in the order entered although C came between them. The second town shows its
    // GOOGLE_NAME, the first has none and shows its long name, and the place that does not exist
    // has no name at all.
    const std::vector<Expected> expected{
        {1, QStringLiteral("E"), QString(), QStringLiteral("1854"), std::nullopt},
        {2, QStringLiteral("A"), QStringLiteral("Kazan, Tatarstan"), QStringLiteral("12.03.1900"), std::nullopt},
        {3, QStringLiteral("D"), QStringLiteral("Kazan, Tatarstan"), QStringLiteral("1853"), std::nullopt},
        {4, QStringLiteral("C"), QStringLiteral("Тула"), QStringLiteral("1851"), -54.193},
        {5, longName, QStringLiteral("Тула"), QStringLiteral("1856"), -54.193},
        {0, QStringLiteral("F"), QString(), QStringLiteral("1855"), std::nullopt},
        {0, QStringLiteral("B"), QString(), QStringLiteral("<1850> & \"x\""), std::nullopt},
    };
    const std::vector<EventOverlayRow> rows = readEventOverlay(conn(), 67);
    ASSERT_EQ(rows.size(), expected.size());
    fillEvenPlace(*dm, rows);
    db::MemTable& list = dm->dxEvenPlace;
    ASSERT_EQ(list.recordCount(), static_cast<int>(expected.size()));
    // recNo counts from 0, so after filling, the list stands on its first row.
    EXPECT_EQ(list.recNo(), 0);
    // Columns are found by name, so the checks do not depend on their order in the list.
    const auto column = [&](const char* name) { return list.fieldIndex(QString::fromLatin1(name)); };
    for (size_t i = 0; i < expected.size(); ++i) {
        const Expected& e = expected[i];
        const EventOverlayRow& r = rows[i];
        SCOPED_TRACE(testing::Message() << "row " << i);
        EXPECT_EQ(r.REC_NO, e.recNo);
        EXPECT_EQ(r.PERS_NAME, e.person);
        EXPECT_EQ(r.PLACE_NAME, e.placeName);
        EXPECT_EQ(r.DATE_STR, e.date);
        // All rows have the one type asked for. Comparing with the first row would also hold for
        // empty names, so that is ruled out after the loop.
        EXPECT_EQ(r.EVEN_TYPE_NAME, rows[0].EVEN_TYPE_NAME);
        EXPECT_EQ(r.LATITUDE, e.lat);
        // A position has either both coordinates or neither.
        EXPECT_EQ(r.LONGITUDE.has_value(), e.lat.has_value());

        // valueAt takes the number of a stored row, so the position in the list is translated
        // first.
        const int row = list.storedRow(static_cast<int>(i));
        // An event without a number has a null in the list, where the row itself holds 0.
        EXPECT_EQ(list.valueAt(row, column("REC_NO")), e.recNo ? QVariant(qint64(e.recNo)) : QVariant());
        EXPECT_EQ(list.valueAt(row, column("EVEN_TYPE_NAME")).toString(), r.EVEN_TYPE_NAME);
        // The row keeps all 300 letters and the list the first 255.
        EXPECT_EQ(list.valueAt(row, column("PERS_NAME")).toString(), e.person.left(255));
        EXPECT_EQ(list.valueAt(row, column("PLACE_NAME")).toString(), e.placeName);
        EXPECT_EQ(list.valueAt(row, column("DATE_STR")).toString(), e.date);
        EXPECT_EQ(list.valueAt(row, column("LATITUDE")), e.lat ? QVariant(*e.lat) : QVariant());
        EXPECT_EQ(list.valueAt(row, column("LONGITUDE")), e.lat ? QVariant(37.617) : QVariant());
    }
    EXPECT_FALSE(rows[0].EVEN_TYPE_NAME.isEmpty());
    // Refilled with another type, the list holds that type's events only.
    fillEvenPlace(*dm, readEventOverlay(conn(), 94));
    ASSERT_EQ(list.recordCount(), 1);
    EXPECT_EQ(list.fieldByName(QStringLiteral("PERS_NAME")).asString(), QStringLiteral("Other type"));
}
