// The place editor as a user sees it, written to build/screenshots.
#include "PlaceFixture.h"

#include "editors/panels/CitationsPanel.h"
#include "places_docs/places/TfmPlace.h"
#include "support/ProjectFixture.h"
#include "support/TestPictures.h"

#include <QPainter>
#include <QPainterPath>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTabWidget>

using namespace kl;

namespace {
// Renders the place editor and five place dialogs over a small sample tree and saves each grab as
// a PNG in the screenshots folder. Both tests first fill the database through the fixture's
// place() and exec(), where each returned key becomes the parent of the next level, then build a
// window, let the event loop settle it and grab it. Search hooks, online mode and map provider are
// set before the windows that depend on them are built. The checks tell only whether a picture was
// written, not what it shows.
class PlaceScreenshotTest : public test::PlaceTest {};
} // namespace

TEST_F(PlaceScreenshotTest, ScreenshotOfThePlaceEditor)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    exec(QStringLiteral("UPDATE PLACE SET LONG_NAME = 'All places', SHORT_NAME = 'All places' WHERE PLACE_ID = 1"));
    // Types 2, 3 and 6 get a fixed label and the rest take TYPE_NAME_EN. Without the ELSE branch
    // the CASE would set their TYPE_NAME to NULL.
    exec(QStringLiteral("UPDATE PLACE_TYPE SET TYPE_NAME = CASE PLACE_TYPE_ID WHEN 2 THEN 'Country' WHEN 3 THEN 'Region' "
                        "WHEN 6 THEN 'City or town' ELSE TYPE_NAME_EN END"));
    const int russia = place(1, QStringLiteral("Russia"), 2);
    const int region = place(russia, QStringLiteral("Tula Oblast"), 3);
    place(russia, QStringLiteral("Moscow Oblast"), 3);
    const int tula = place(region, QStringLiteral("Tula"), 6);
    exec(QStringLiteral("UPDATE PLACE SET GOOGLE_NAME = 'Russia, Tula Oblast, Tula', LATITUDE = 54.193122, LONGITUDE = 37.617348, "
                        "NOTES = 'Regional centre on the Upa river, known for its arms works and samovars.' WHERE PLACE_ID = ?"),
         {{{}, tula}});
    // The two periods share 1777-09-19 as the end of one and the start of the next. The key of
    // Tula is bound twice because each row has its own placeholder.
    exec(QStringLiteral("INSERT INTO PLACE_NAME (PLACE_ID, DATE_START, DATE_END, SHORT_NAME, LONG_NAME, NOTES) VALUES "
                        "(?, '1146-01-01', '1777-09-19', 'Tula', 'Tula settlement', 'First mentioned in the chronicle'), "
                        "(?, '1777-09-19', '1796-12-12', 'Tula', 'Tula Viceroyalty', 'Seat of the viceroyalty')"),
         {{{}, tula}, {{}, tula}});
    exec(QStringLiteral("INSERT INTO SOUR (SOUR_NAME) VALUES ('State Archive of the Tula Region')"));
    // The key has to be read before the next INSERT on this connection, which would replace it.
    // PLACE_SOUR needs it to point at the new source.
    const int sour = static_cast<int>(conn().lastInsertId());
    exec(QStringLiteral("INSERT INTO PLACE_SOUR (PLACE_ID, SOUR_ID, PAGE, SOUR_TEXT, QUAY) VALUES (?, ?, 'f. 1, inv. 2', 'Town plan', 3)"),
         {{{}, tula}, {{}, sour}});
    // A coat of arms: the picture of the place.
    {
        QImage arms(200, 240, QImage::Format_RGB32);
        arms.fill(QColor(0xf4, 0xf1, 0xe8));
        // The image is declared before its painter, so the painter is destroyed first and never
        // outlives the surface it draws on.
        QPainter p(&arms);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shield;
        shield.moveTo(20, 20);
        shield.lineTo(180, 20);
        shield.lineTo(180, 130);
        // The outline is symmetric about x = 100: the sides lie at 20 and 180, both 80 away, and
        // the two curves meet in the tip at (100, 230).
        shield.quadTo(180, 210, 100, 230);
        shield.quadTo(20, 210, 20, 130);
        shield.closeSubpath();
        p.fillPath(shield, QColor(0xb0, 0x1c, 0x2e));
        p.setPen(QPen(QColor(0xe8, 0xc5, 0x47), 10));
        p.drawLine(60, 60, 140, 170);
        p.drawLine(140, 60, 60, 170);
        // Painting is ended before the image is encoded, so that the picture holds all the drawing
        // and no painter is still active on it.
        p.end();
        exec(QStringLiteral("UPDATE PLACE SET IMAGE_FOTO = ? WHERE PLACE_ID = ?"),
             {{{}, test::encodedPicture(arms, "jpeg", 90)}, {{}, tula}});
    }
    // The web search command shows when a search window is installed.
    TfmPlace::setSearchRunner([](QWidget*, const QString&, MestoRow&, std::vector<MestoDetailRow>&, bool&) { return false; });
    TfmPlace e;
    e.prepare(true, -1, tula);
    TfmPlace::setSearchRunner({});
    e.resize(760, 640);
    e.show();
    // show() leaves layout and painting to the event loop. Running the pending events first lets
    // the grab see the finished window.
    QApplication::processEvents();
    // The parts are joined without a separator, so the path names a sibling folder only if
    // binDir() ends in a slash.
    const QString folder = test::binDir() + QStringLiteral("../screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(e.grab().save(folder + QStringLiteral("/place-editor.png")));
    e.lcPlaceGroup1->setCurrentIndex(1);
    QApplication::processEvents();
    EXPECT_TRUE(e.grab().save(folder + QStringLiteral("/place-editor-names.png")));
    // The form is marked as unmodified before reject(), so closing it finds no pending change.
    e.fModified = false;
    e.reject();
}

#include "common/MainState.h"
#include "places_docs/places/PlaceDialogs.h"
#include "places_docs/places/PlaceSearchPanel.h"
#include "places_docs/places/TfmLifePath.h"
#include "places_docs/places/TfmPlaceFind.h"
#include "places_docs/places/TfmPlaceGoogleFind.h"
#include "support/web/WebStandIn.h"

#include <QDateEdit>
#include <QPlainTextEdit>
#include <QTreeWidget>

// Each dialog lives in its own block and is destroyed before the next one opens. The body uses
// EXPECT checks only: a failed ASSERT would return at once and skip the lines at the end that put
// the map provider and the online mode back.
TEST_F(PlaceScreenshotTest, ScreenshotsOfThePlaceDialogs)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    test::WebStandIn::install();
    PlaceSearchPanel::setOnlineForTests(1);
    const int typeMaps = mainState().TypeMaps;
    mainState().TypeMaps = 0;
    const QString folder = test::binDir() + QStringLiteral("../screenshots");
    QDir().mkpath(folder);
    exec(QStringLiteral("UPDATE PLACE SET LONG_NAME = 'All places', SHORT_NAME = 'All places' WHERE PLACE_ID = 1"));
    exec(QStringLiteral("UPDATE PLACE_TYPE SET TYPE_NAME = CASE PLACE_TYPE_ID WHEN 2 THEN 'Country' WHEN 3 THEN 'Region' "
                        "WHEN 6 THEN 'City or town' ELSE TYPE_NAME_EN END"));
    const int russia = place(1, QStringLiteral("Russia"), 2);
    const int region = place(russia, QStringLiteral("Tula Oblast"), 3);
    place(1, QStringLiteral("Ukraine"), 2);
    const int tula = place(region, QStringLiteral("Tula"), 6);
    exec(QStringLiteral("UPDATE PLACE SET GOOGLE_NAME = 'Russia, Tula Oblast, Tula', LATITUDE = 54.193122, LONGITUDE = 37.617348 "
                        "WHERE PLACE_ID = ?"),
         {{{}, tula}});

    {
        TfmPlaceFind d(true);
        d.openTree(tula);
        d.resize(1000, 560);
        d.show();
        QApplication::processEvents();
        EXPECT_TRUE(d.grab().save(folder + QStringLiteral("/place-pick.png")));
        d.reject();
    }
    {
        TfmPlaceGoogleFind d;
        // The result comes from a fixed answer run through the parser, so the panel gets a filled
        // list without any request being made.
        GeocodeSearchResult r = parseGeocodeSearchAnswer(R"({"status":"OK","results":[
 {"formatted_address":"Tula, Tula Oblast, Russia","types":["locality"],"geometry":{"location":{"lat":54.193122,"lng":37.617348},
  "location_type":"APPROXIMATE"},"address_components":[{"long_name":"Tula","short_name":"Tula","types":["locality"]},
  {"long_name":"Tula Oblast","short_name":"Tula Oblast","types":["administrative_area_level_1"]},
  {"long_name":"Russia","short_name":"RU","types":["country"]}]}]})");
        d.panel->setResult(r);
        d.resize(1100, 640);
        d.show();
        // Filled after the first showing, so no search leaves the machine.
        d.panel->edPlaceName->setText(QStringLiteral("Tula"));
        // The map page loads asynchronously. Grabbing earlier could catch the panel before its map
        // is there.
        test::waitLoaded(d.panel->map);
        QApplication::processEvents();
        EXPECT_TRUE(d.grab().save(folder + QStringLiteral("/place-search.png")));
        d.reject();
    }
    {
        TfmLatLng d(true, 54.193122);
        d.show();
        QApplication::processEvents();
        EXPECT_TRUE(d.grab().save(folder + QStringLiteral("/place-coordinate.png")));
    }
    {
        TfmPlaceName d;
        d.setWindowTitle(QStringLiteral("Create historical name"));
        d.edPlaceName->setText(QStringLiteral("Tula"));
        d.setDates(QDate(1777, 9, 19), QDate(1796, 12, 12));
        d.edPlaceNameHistory->setText(QStringLiteral("Tula Viceroyalty"));
        d.edPlaceNameShortHistory->setText(QStringLiteral("Tula"));
        d.edNotes->setPlainText(QStringLiteral("Seat of the viceroyalty"));
        d.show();
        QApplication::processEvents();
        EXPECT_TRUE(d.grab().save(folder + QStringLiteral("/place-historical-name.png")));
    }
    {
        TfmPlaceFullName d;
        d.setParts({{1, true, QStringLiteral("Russia"), QStringLiteral("RU"), 0}, {2, true, QStringLiteral("Tula Oblast"), QStringLiteral("Tula Obl."), 1},
                    {3, true, QStringLiteral("Tula"), QStringLiteral("Tula"), 0}},
                   QString());
        d.show();
        QApplication::processEvents();
        EXPECT_TRUE(d.grab().save(folder + QStringLiteral("/place-full-name.png")));
    }
    // Both settings are global to the process, so later tests would inherit the values used here.
    // The provider gets its saved value and -1 removes the online override.
    mainState().TypeMaps = typeMaps;
    PlaceSearchPanel::setOnlineForTests(-1);
}
