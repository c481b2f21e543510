// The place editor as a user sees it, written to build/screenshots.
#include "PlaceFixture.h"

#include "editors/panels/CitationsPanel.h"
#include "places_docs/places/TfmPlace.h"
#include "support/ProjectFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTabWidget>

using namespace kl;

namespace {
class PlaceScreenshotTest : public test::PlaceTest {};
} // namespace

TEST_F(PlaceScreenshotTest, ScreenshotOfThePlaceEditor)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    exec(QStringLiteral("UPDATE PLACE SET LONG_NAME = 'All places', SHORT_NAME = 'All places' WHERE PLACE_ID = 1"));
    exec(QStringLiteral("UPDATE PLACE_TYPE SET TYPE_NAME = CASE PLACE_TYPE_ID WHEN 2 THEN 'Country' WHEN 3 THEN 'Region' "
                        "WHEN 6 THEN 'City or town' ELSE TYPE_NAME_EN END"));
    const int russia = place(1, QStringLiteral("Russia"), 2);
    const int region = place(russia, QStringLiteral("Tula Oblast"), 3);
    place(russia, QStringLiteral("Moscow Oblast"), 3);
    const int tula = place(region, QStringLiteral("Tula"), 6);
    exec(QStringLiteral("UPDATE PLACE SET GOOGLE_NAME = 'Russia, Tula Oblast, Tula', LATITUDE = 54.193122, LONGITUDE = 37.617348, "
                        "NOTES = 'Regional centre on the Upa river, known for its arms works and samovars.' WHERE PLACE_ID = ?"),
         {{{}, tula}});
    exec(QStringLiteral("INSERT INTO PLACE_NAME (PLACE_ID, DATE_START, DATE_END, SHORT_NAME, LONG_NAME, NOTES) VALUES "
                        "(?, '1146-01-01', '1777-09-19', 'Tula', 'Tula settlement', 'First mentioned in the chronicle'), "
                        "(?, '1777-09-19', '1796-12-12', 'Tula', 'Tula Viceroyalty', 'Seat of the viceroyalty')"),
         {{{}, tula}, {{}, tula}});
    exec(QStringLiteral("INSERT INTO SOUR (SOUR_NAME) VALUES ('State Archive of the Tula Region')"));
    const int sour = static_cast<int>(conn().lastInsertId());
    exec(QStringLiteral("INSERT INTO PLACE_SOUR (PLACE_ID, SOUR_ID, PAGE, SOUR_TEXT, QUAY) VALUES (?, ?, 'f. 1, inv. 2', 'Town plan', 3)"),
         {{{}, tula}, {{}, sour}});
    // The web search command shows when a search window is installed.
    TfmPlace::setSearchRunner([](QWidget*, const QString&, MestoRow&, std::vector<MestoDetailRow>&, bool&) { return false; });
    TfmPlace e;
    e.prepare(true, -1, tula);
    TfmPlace::setSearchRunner({});
    e.resize(760, 640);
    e.show();
    QApplication::processEvents();
    const QString folder = test::binDir() + QStringLiteral("../screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(e.grab().save(folder + QStringLiteral("/place-editor.png")));
    e.lcPlaceGroup1->setCurrentIndex(1);
    QApplication::processEvents();
    EXPECT_TRUE(e.grab().save(folder + QStringLiteral("/place-editor-names.png")));
    e.fModified = false;
    e.reject();
}
