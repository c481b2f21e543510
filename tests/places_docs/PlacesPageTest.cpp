// The places sub-page of the reference books in the real main window: the
// tree and card, its commands, historical names, "Find and create", drags,
// Save as, the map provider's controls, a screenshot, and the main path with
// the real editors, the geocoder on the loopback server and maps on the stand-in.
#include "MainWindowEnv.h"

#include "common/report/TfmTrace.h"
#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/pages/PlaceTreeModel.h"
#include "mainwindow/pages/PlacesCommands.h"
#include "mainwindow/pages/PlacesPage.h"
#include "mainwindow/pages/RecordDocsPanel.h"
#include "places_docs/places/DeletePlace.h"
#include "places_docs/places/PlaceSearchPanel.h"
#include "places_docs/places/PlaceWindows.h"
#include "places_docs/places/TfmPlace.h"
#include "places_docs/places/TfmPlaceGoogleFind.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/settings/Registry.h"
#include "platform/text/Format.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/RepositoryDelegate.h"
#include "platform/ui/SideBar.h"
#include "platform/web/BrowserView.h"
#include "support/GeocodeRows.h"
#include "support/HttpTestServer.h"
#include "support/InterfaceLanguages.h"
#include "support/ProjectFixture.h"
#include "support/web/NetworkTraps.h"
#include "support/web/WebStandIn.h"

#include <QAction>
#include <QBuffer>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include <memory>

using namespace kl;
using kl::test::geocodeDetail;
using kl::test::MainWindowEnv;

namespace {

class PlacesPageTest : public ::testing::Test {
protected:
    // Online overrides and hooks are set before the main window starts, and the project is
    // registered before it can be opened. The places come last because place() writes through
    // dmMain, whose connection must already be on the opened project.
    void SetUp() override
    {
        PlacesPage::setOnlineForTests(0);
        PlaceSearchPanel::setOnlineForTests(0);
        projectId = env.addProject(QStringLiteral("Петровы"), QStringLiteral("Семья Петровых"));
        installFakes();
        w = env.start();
        w->openFromRecent(projectId);
        w->resize(1600, 1000);
        russia = place(1, QStringLiteral("Россия"), 2);
        region = place(russia, QStringLiteral("Тульская область"), 3);
        tula = place(region, QStringLiteral("Тула"), 6);
        ukraine = place(1, QStringLiteral("Украина"), 2);
    }
    // The hooks hold callbacks that capture this fixture, so they are replaced with an empty host
    // before the fixture goes away. The value -1 removes both online overrides.
    void TearDown() override
    {
        mainHooks().editors = EditorHost{};
        PlacesPage::setOnlineForTests(-1);
        PlaceSearchPanel::setOnlineForTests(-1);
        env.close();
    }
    db::Connection& conn() { return dmMain->ADOConnection; }
    QVariant scalar(const QString& sql, const db::Params& p = {}) { return conn().scalar(sql, p); }
    // Writes the row directly, with the same text as short and long name, and returns its new key.
    // An already shown tree is not told about it, so tests add their places before showPlaces().
    int place(int parent, const QString& name, int type = 6)
    {
        conn().exec(QStringLiteral("INSERT INTO PLACE (PARENT_ID, PLACE_TYPE_ID, SHORT_NAME, LONG_NAME, CREATE_DATE) "
                                   "VALUES (?, ?, ?, ?, now())"),
                    {{{}, parent}, {{}, type}, {{}, name}, {{}, name}});
        return static_cast<int>(conn().lastInsertId());
    }
    // The callbacks read newName, nameValues, found and foundDetails at the moment of the call. A
    // test can therefore change what the next "dialog" returns without installing anything again.
    void installFakes()
    {
        EditorHost& h = mainHooks().editors;
        // Mode 0 inserts a place below the given parent and hands its key back through id. Another
        // mode renames the row that id already names, changing LONG_NAME only. The mode and parent
        // are kept in shownWith for the test to compare.
        h.ShowPlace = [this](int mode, int parent, int& id) {
            shownWith = {mode, parent};
            if (mode == 0)
                id = place(parent, newName);
            else
                conn().exec(QStringLiteral("UPDATE PLACE SET LONG_NAME = ? WHERE PLACE_ID = ?"), {{{}, newName}, {{}, id}});
            return true;
        };
        h.DeletePlace = [this](int id) {
            conn().exec(QStringLiteral("DELETE FROM PLACE WHERE PLACE_ID = ?"), {{{}, id}});
            return true;
        };
        // The caption and incoming place name are noted before v is overwritten as a whole. In the
        // other order the list would hold the reply instead of what the page passed in.
        h.TfmPlaceName = [this](const QString& caption, PlaceNameValues& v) {
            nameCaptions << caption + QLatin1Char('|') + v.placeName;
            v = nameValues;
            return true;
        };
        h.TfmPlaceGoogleFind = [this](MestoRow& r, std::vector<MestoDetailRow>& d) {
            r = found;
            d = foundDetails;
            return true;
        };
    }
    // Opens the reference books, switches to sub-page 3 and selects the matching entry in the side
    // bar. The pending events are then run, so callers find the page opened.
    void showPlaces()
    {
        w->SwitchMainPage(TfmMain::pgRefer);
        w->dxNavBarItemSOURClick(3);
        w->dxNavBar->selectItem(TfmMain::grpRefer, 3);
        QCoreApplication::processEvents();
    }
    // QAction::trigger() does nothing on a disabled action, so the state is checked first;
    // otherwise the test would fail later for an unclear reason. A failed ASSERT leaves only this
    // helper, not the calling test. Work that the command has queued is run before returning.
    void trigger(QAction* a)
    {
        ASSERT_TRUE(a);
        ASSERT_TRUE(a->isEnabled()) << a->objectName().toStdString();
        a->trigger();
        kl::test::runQueued();
    }
    void trigger(const char* name) { trigger(w->action(QString::fromLatin1(name))); }
    PlacesPage* page() { return w->placesPage; }

    MainWindowEnv env;
    TfmMain* w = nullptr;
    int projectId = 0, russia = 0, region = 0, tula = 0, ukraine = 0;
    QString newName = QStringLiteral("Новое место");
    // The pair -1, -1 means that the place editor has not been called yet.
    std::pair<int, int> shownWith{-1, -1};
    QStringList nameCaptions;
    PlaceNameValues nameValues;
    MestoRow found;
    std::vector<MestoDetailRow> foundDetails;
};


} // namespace

TEST_F(PlacesPageTest, TreeOpensLazilyAndCommandsFollowThePlace)
{
    showPlaces();
    ASSERT_EQ(w->pcRefer->currentIndex(), 3);
    ASSERT_TRUE(page()->isOpen());
    // The root and its children only: nothing deeper was read.
    const QModelIndex root = page()->model()->index(0, 0);
    EXPECT_EQ(page()->model()->placeId(root), 1);
    EXPECT_EQ(page()->model()->rowCount(root), 2);
    // The first child reports no rows although a region is stored below it if it is Россия: its
    // children have not been read yet.
    EXPECT_EQ(page()->model()->rowCount(page()->model()->index(0, 0, root)), 0);
    EXPECT_EQ(page()->currentId(), 1);
    // The root offers only a top-level place.
    EXPECT_TRUE(page()->bnNewPlace1->isVisible());
    EXPECT_FALSE(page()->bnNewPlace2->isVisible());
    EXPECT_FALSE(page()->bnNewPlace3->isVisible());
    // The Tag property holds the key of the parent a new place would get. On the root that is 1,
    // on a country the country itself.
    EXPECT_EQ(w->action(QStringLiteral("bnNewPlace"))->property("Tag").toInt(), 1);
    // A country: no sibling command.
    ASSERT_TRUE(page()->locate(russia));
    EXPECT_FALSE(page()->bnNewPlace2->isVisible());
    EXPECT_TRUE(page()->bnNewPlace3->isVisible());
    EXPECT_EQ(page()->bnNewPlace3->property("Tag").toInt(), russia);
    EXPECT_EQ(page()->bnNewPlace3->text(), GetUIString(sCreatePlaceIn) + QStringLiteral("Россия"));
    // A town three levels down is reached through its path.
    ASSERT_TRUE(page()->locate(tula));
    EXPECT_EQ(page()->currentId(), tula);
    EXPECT_TRUE(page()->bnNewPlace2->isVisible());
    EXPECT_EQ(page()->bnNewPlace2->property("Tag").toInt(), region);
    EXPECT_EQ(page()->bnNewPlace2->text(), GetUIString(sCreatePlaceIn) + QStringLiteral("Тульская область"));
    // The path leaves out both ends: the root and the place itself. For Тула, three levels down,
    // two names remain.
    EXPECT_EQ(page()->edParentPlace->text(), QStringLiteral("Россия › Тульская область"));
    EXPECT_EQ(w->currentRecordId(TfmMain::pgRefer, 3), tula);
    // The tree has no find panel, group-by box or navigator.
    for (const char* name : {"bnFindPanel", "bnGroupBy", "bnNavPanel"}) {
        QAction* a = nullptr;
        // Several actions in the window may share an object name; the loop keeps the last one
        // found.
        for (QAction* x : w->findChildren<QAction*>(QString::fromLatin1(name)))
            a = x;
        ASSERT_TRUE(a) << name;
        EXPECT_FALSE(a->isEnabled()) << name;
    }
    // F4 and Ctrl+Del belong to the place commands here; F2 to none.
    EXPECT_EQ(w->action(QStringLiteral("bnEditPlace"))->shortcut(), QKeySequence(Qt::Key_F4));
    EXPECT_TRUE(w->action(QStringLiteral("bnNewPlace"))->shortcut().isEmpty());
}

// After each command the page must stand on a place given by its key: the new place after a
// creation, the same one after an edit, and the parent after a deletion.
TEST_F(PlacesPageTest, CommandsRelocateByKey)
{
    showPlaces();
    ASSERT_TRUE(page()->locate(region));
    trigger(page()->bnNewPlace3);
    EXPECT_EQ(shownWith, std::make_pair(0, region));
    // The new row has the highest key, since the fake inserts without giving one and nothing else
    // is added in between.
    const int created = scalar(QStringLiteral("SELECT MAX(PLACE_ID) FROM PLACE")).toInt();
    EXPECT_EQ(page()->currentId(), created);
    EXPECT_EQ(page()->currentParentId(), region);

    // Set before the command because the fake editor reads it when called. The editor must then
    // have been opened with mode 1 and the region as the parent.
    newName = QStringLiteral("Тула (город)");
    ASSERT_TRUE(page()->locate(tula));
    trigger("bnEditPlace");
    EXPECT_EQ(shownWith, std::make_pair(1, region));
    EXPECT_EQ(page()->currentId(), tula);
    EXPECT_EQ(page()->lblPlaceName->text(), QStringLiteral("Тула (город)"));

    // Deleting asks, and the parent becomes current.
    env.dialogs.answer(ui::Button::Yes);
    trigger("bnDelPlace");
    EXPECT_TRUE(scalar(QStringLiteral("SELECT COUNT(*) FROM PLACE WHERE PLACE_ID = ?"), {{{}, tula}}).toInt() == 0);
    EXPECT_EQ(page()->currentId(), region);
    // No leaves everything; the root and a place with places below are refused.
    env.dialogs.answer(ui::Button::No);
    // The place created above is a leaf, so this deletion gets as far as the question, and only
    // the answer No keeps the row.
    ASSERT_TRUE(page()->locate(created));
    trigger("bnDelPlace");
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PLACE WHERE PLACE_ID = ?"), {{{}, created}}).toInt(), 1);
    // Earlier questions are dropped so that entries 0 and 1 below are the two refusals. Each
    // refusal shows one message and needs one reply.
    env.dialogs.clearAsked();
    env.dialogs.answer(ui::Button::Ok);
    env.dialogs.answer(ui::Button::Ok);
    ASSERT_TRUE(page()->locate(1));
    trigger("bnDelPlace");
    ASSERT_TRUE(page()->locate(russia));
    trigger("bnDelPlace");
    ASSERT_EQ(env.dialogs.asked().size(), 2u);
    EXPECT_EQ(env.dialogs.asked()[0].text, GetUIString(sWarnDelPlace1));
    EXPECT_EQ(env.dialogs.asked()[1].text, GetUIString(sWarnDelPlace2));
    // Both rows, the root and the country, must still be there, hence the count of 2.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PLACE WHERE PLACE_ID IN (1, ?)"), {{{}, russia}}).toInt(), 2);
}

// The Russian default locale would write dates in another form, so the test shows that the stored
// text does not depend on it: 1 January 1146 has to be stored as 1146-01-01. The default locale
// goes back to C at the end.
TEST_F(PlacesPageTest, HistoricalNamesKeepIsoDates)
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    showPlaces();
    ASSERT_TRUE(page()->locate(tula));
    // The values stand in the order place name, start, end, short name, long name, notes. The
    // first is only passed to the dialog for display, so the reply leaves it empty.
    nameValues = {QString(), QDate(1146, 1, 1), QDate(1777, 9, 19), QStringLiteral("Тула"), QStringLiteral("Тульское городище"),
                  QStringLiteral("Летопись")};
    page()->commands().bnAddPlaceNameClick();
    EXPECT_EQ(nameCaptions.value(0), GetUIString(sCreateHistName) + QStringLiteral("|Тула"));
    ASSERT_EQ(dmMain->qryPlaceName->recordCount(), 1);
    const int nameId = scalar(QStringLiteral("SELECT PLACE_NAME_ID FROM PLACE_NAME WHERE PLACE_ID = ?"), {{{}, tula}}).toInt();
    EXPECT_EQ(scalar(QStringLiteral("SELECT DATE_START || ' ' || DATE_END FROM PLACE_NAME WHERE PLACE_NAME_ID = ?"), {{{}, nameId}})
                  .toString(),
              QStringLiteral("1146-01-01 1777-09-19"));
    // Edit: the dialog gets the stored dates back; an emptied date stores null.
    nameValues = {QString(), QDate(1146, 1, 1), QDate(), QStringLiteral("Тула"), QStringLiteral("Тульское наместничество"), {}};
    page()->commands().bnEditPlaceNameClick();
    EXPECT_EQ(nameCaptions.value(1), GetUIString(sEditHistName) + QStringLiteral("|Тула"));
    EXPECT_TRUE(scalar(QStringLiteral("SELECT DATE_END FROM PLACE_NAME WHERE PLACE_NAME_ID = ?"), {{{}, nameId}}).isNull());
    // Read from the open dataset rather than by a new query, so this also shows that the dataset
    // was refreshed and stands on the edited name.
    EXPECT_EQ(dmMain->qryPlaceName->fieldByName(QStringLiteral("LONG_NAME")).asString(), QStringLiteral("Тульское наместничество"));
    env.dialogs.answer(ui::Button::Yes);
    page()->commands().bnDelPlaceNameClick();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PLACE_NAME")).toInt(), 0);
    // The grid's popup menu runs the same commands; without a name only "new" is offered.
    EXPECT_TRUE(page()->bnPlaceNameNew->isEnabled());
    EXPECT_FALSE(page()->bnPlaceNameEdit->isEnabled());
    EXPECT_FALSE(page()->bnPlaceNameDel->isEnabled());
    // The fake dialog still returns the values of the edit above, so this command stores one row,
    // and edit and delete have something to work on again.
    trigger(page()->bnPlaceNameNew);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PLACE_NAME WHERE PLACE_ID = ?"), {{{}, tula}}).toInt(), 1);
    EXPECT_TRUE(page()->bnPlaceNameDel->isEnabled());
    env.dialogs.answer(ui::Button::Yes);
    trigger(page()->bnPlaceNameDel);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PLACE_NAME")).toInt(), 0);
    QLocale::setDefault(QLocale::c());
}

// Follows citations through adding, editing and deleting. The commands work on the current row of
// qryPlaceSour, so the test has to position that dataset before it edits or deletes.
TEST_F(PlacesPageTest, CitationsOfThePlaceAreAddedEditedAndDeleted)
{
    // The doubled apostrophe is SQL's way of writing one, so the name is stored as O'Hare "Field".
    // Both kinds of quotes must come through the editor and the delete question unchanged.
    conn().exec(QStringLiteral("INSERT INTO SOUR (SOUR_ID, SOUR_NAME) VALUES (7, 'Писцовая книга'), (8, 'O''Hare \"Field\"')"));
    QStringList captions;
    HostCitation answer;
    // The callback refers to the local captions and answer, so it may be called only while this
    // test is running. It notes the incoming source name and page before replacing them, which
    // makes the first entry end in "||": a new citation brings neither.
    mainHooks().editors.TfmSourCitat = [&](const QString& caption, HostCitation& v) {
        captions << caption + QLatin1Char('|') + v.sourName + QLatin1Char('|') + v.page;
        v = answer;
        return true;
    };
    showPlaces();
    ASSERT_TRUE(page()->locate(tula));
    EXPECT_TRUE(page()->bnAddPlaceSour->isEnabled());
    EXPECT_FALSE(page()->bnEditPlaceSour->isEnabled());
    EXPECT_FALSE(page()->bnDelPlaceSour->isEnabled());

    // Added without a certainty and with empty texts: QUAY 0, empty strings.
    answer.sourId = 8;
    page()->commands().bnAddPlaceSourClick();
    EXPECT_EQ(captions.value(0), GetUIString(sAddLinkSour) + QStringLiteral("||"));
    // In SQL, joining anything with NULL by || gives NULL. The expected text therefore also proves
    // that page and text were stored as empty strings: with place key 4 it would read 4/8///0.
    const auto row = [&] {
        return scalar(QStringLiteral("SELECT PLACE_ID || '/' || SOUR_ID || '/' || PAGE || '/' || SOUR_TEXT || '/' || QUAY "
                                     "FROM PLACE_SOUR"))
            .toString();
    };
    EXPECT_EQ(row(), QStringLiteral("%1/8///0").arg(tula));
    ASSERT_EQ(dmMain->qryPlaceSour->recordCount(), 1);
    EXPECT_EQ(page()->grdPlaceSour->model()->rowCount(), 1);
    EXPECT_TRUE(page()->bnEditPlaceSour->isEnabled());
    EXPECT_TRUE(page()->bnDelPlaceSour->isEnabled());

    // A second citation, then the first edited through a double click: it keeps its place and is current.
    answer = {7, QString(), QStringLiteral("л. 12 об."), QStringLiteral("«Город Тула на реке Упе»"), 3};
    page()->commands().bnAddPlaceSourClick();
    ASSERT_EQ(dmMain->qryPlaceSour->recordCount(), 2);
    const int first = scalar(QStringLiteral("SELECT PLACE_SOUR_ID FROM PLACE_SOUR WHERE SOUR_ID = 8")).toInt();
    // Adding left another citation current. The cursor is moved back to the first one because the
    // edit command takes the current row.
    ASSERT_TRUE(dmMain->qryPlaceSour->locate(QStringLiteral("PLACE_SOUR_ID"), first));
    // The address contains an ampersand, an equals sign and apostrophes. It can arrive unchanged
    // only if it is not read as a part of the SQL text.
    answer = {8, QString(), QStringLiteral("https://example.org/tula?a=1&b='2'"), QStringLiteral("x"), 2};
    page()->commands().bnEditPlaceSourClick();
    // The third call must receive the stored values, that is the source's name and the still empty
    // page, and not the reply given afterwards.
    EXPECT_EQ(captions.value(2), GetUIString(sEditLinkSour) + QStringLiteral("|O'Hare \"Field\"|"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT PLACE_ID || '/' || PAGE || '/' || QUAY FROM PLACE_SOUR WHERE PLACE_SOUR_ID = ?"),
                     {{{}, first}})
                  .toString(),
              QStringLiteral("%1/https://example.org/tula?a=1&b='2'/2").arg(tula));
    EXPECT_EQ(dmMain->qryPlaceSour->fieldByName(QStringLiteral("PLACE_SOUR_ID")).asInteger(), first);
    // The page column shows a web address as a link.
    auto* pageCell = qobject_cast<ui::RepositoryDelegate*>(page()->grdPlaceSour->itemDelegateForColumn(1));
    ASSERT_TRUE(pageCell);
    EXPECT_EQ(pageCell->item(), &dmMain->edrepHyperLinkItem);
    // The hand pointer shows over a link page only.
    QTableView* grid = page()->grdPlaceSour;
    for (int r = 0; r < grid->model()->rowCount(); ++r) {
        const QModelIndex cell = grid->model()->index(r, 1);
        // The signal is sent by hand instead of moving the mouse. The grid holds one page with a
        // web address and one without, so both pointer shapes are checked.
        Q_EMIT grid->entered(cell);
        const bool link = cell.data().toString().startsWith(QStringLiteral("https://"));
        EXPECT_EQ(grid->viewport()->cursor().shape(), link ? Qt::PointingHandCursor : Qt::ArrowCursor) << r;
    }

    // Delete asks with the source's name: No keeps the citation, Yes removes it.
    env.dialogs.clearAsked();
    env.dialogs.answer(ui::Button::No);
    page()->commands().bnDelPlaceSourClick();
    ASSERT_EQ(env.dialogs.asked().size(), 1u);
    EXPECT_EQ(env.dialogs.asked()[0].text, text::Format(GetUIString(sWarnPlace8), {QStringLiteral("O'Hare \"Field\"")}));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PLACE_SOUR")).toInt(), 2);
    env.dialogs.answer(ui::Button::Yes);
    // After the No the same citation is still current, so the second call deletes the one that was
    // asked about before.
    page()->commands().bnDelPlaceSourClick();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PLACE_SOUR WHERE PLACE_SOUR_ID = ?"), {{{}, first}}).toInt(), 0);
    EXPECT_EQ(dmMain->qryPlaceSour->recordCount(), 1);

    // Another place shows its own (no) citations; another reference sub-page makes the commands do nothing.
    ASSERT_TRUE(page()->locate(region));
    EXPECT_EQ(dmMain->qryPlaceSour->recordCount(), 0);
    EXPECT_FALSE(page()->bnDelPlaceSour->isEnabled());
    w->dxNavBarItemSOURClick(0);
    page()->commands().bnAddPlaceSourClick();
    // Three calls are the two additions and the edit. A fourth would mean that the command opened
    // its editor although the places are not the current sub-page.
    EXPECT_EQ(captions.size(), 3);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PLACE_SOUR")).toInt(), 1);
}

TEST_F(PlacesPageTest, BrowserThatCannotStartIsReported)
{
    // Online mode and map provider are set before the page is shown, so that it comes up with a
    // browser view.
    PlacesPage::setOnlineForTests(1);
    w->settings.TypeMaps = 0;
    showPlaces();
    ASSERT_TRUE(page()->locate(tula));
    ASSERT_TRUE(page()->wvbPlace);
    // The page's process ending before the first load is the browser failing to come up.
    env.dialogs.clearAsked();
    env.dialogs.answer(ui::Button::Ok);
    // Only the signal is sent; no process really ends. That is why the page can still finish its
    // load further down, and why the message shows the exit code 11 given here.
    Q_EMIT page()->wvbPlace->page()->renderProcessTerminated(QWebEnginePage::CrashedTerminationStatus, 11);
    ASSERT_EQ(env.dialogs.asked().size(), 1u);
    EXPECT_EQ(env.dialogs.asked()[0].text, QStringLiteral("The browser's page process crashed (exit code 11)."));
    EXPECT_EQ(env.dialogs.asked()[0].icon, ui::Icon::None);
    // Once loaded, a later end is no start failure.
    ASSERT_TRUE(kl::test::waitLoaded(page()->wvbPlace));
    // The same signal after a completed load must add no message, so the count stays at 1.
    Q_EMIT page()->wvbPlace->page()->renderProcessTerminated(QWebEnginePage::KilledTerminationStatus, 9);
    EXPECT_EQ(env.dialogs.asked().size(), 1u);
}

// No page in the places page's map reaches a server (the map providers'
// hosts aside), by any window or frame it makes.
TEST_F(PlacesPageTest, NoPageOfTheMapReachesTheNetwork)
{
    PlacesPage::setOnlineForTests(1);
    w->settings.TypeMaps = 0;
    showPlaces();
    ASSERT_TRUE(page()->locate(tula));
    ASSERT_TRUE(page()->wvbPlace);
    ASSERT_TRUE(kl::test::waitLoaded(page()->wvbPlace));
    EXPECT_TRUE(kl::test::nothingReachesTheNetwork(page()->wvbPlace));
}

TEST_F(PlacesPageTest, FindAndCreateLocatesTheMostSpecificPlace)
{
    showPlaces();
    // The fake search window hands back this address and its parts. The parts run from the town,
    // numbered 3, up to the country, numbered 1.
    found.MESTO_ID = 1;
    found.FORMATTED_ADDRESS = QStringLiteral("Алексин, Тульская обл., Россия");
    found.LOCATION_LAT = QStringLiteral("54.5083349");
    found.LOCATION_LNG = QStringLiteral("37.0678422");
    foundDetails = {geocodeDetail(3, QStringLiteral("Алексин"), QStringLiteral("locality")),
                    geocodeDetail(2, QStringLiteral("Тульская область"), QStringLiteral("administrative_area_level_1")),
                    geocodeDetail(1, QStringLiteral("Россия"), QStringLiteral("country"))};
    // The stored country and region have the geocoder's types.
    conn().exec(QStringLiteral("UPDATE PLACE SET PLACE_TYPE_ID = (SELECT PLACE_TYPE_ID FROM PLACE_TYPE WHERE UPPER(TYPE_NAME_EN) = "
                               "'COUNTRY') WHERE PLACE_ID = ?"),
                {{{}, russia}});
    const int before = scalar(QStringLiteral("SELECT COUNT(*) FROM PLACE")).toInt();
    trigger("bnFindGoogle");
    const int now = scalar(QStringLiteral("SELECT COUNT(*) FROM PLACE")).toInt();
    const int town = page()->currentId();
    EXPECT_EQ(scalar(QStringLiteral("SELECT LONG_NAME FROM PLACE WHERE PLACE_ID = ?"), {{{}, town}}).toString(),
              QStringLiteral("Алексин"));
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("SELECT LATITUDE FROM PLACE WHERE PLACE_ID = ?"), {{{}, town}}).toDouble(), 54.5083349);
    // The town is always new. The region may be new too, since its stored type need not match the
    // geocoder's, so one or two rows are added. In either case the town's grandparent must be the
    // stored Россия, which the next check proves.
    EXPECT_LE(now - before, 2); // the country is reused whatever the region's type
    EXPECT_EQ(scalar(QStringLiteral("SELECT PARENT_ID FROM PLACE WHERE PLACE_ID = (SELECT PARENT_ID FROM PLACE WHERE PLACE_ID = ?)"),
                     {{{}, town}})
                  .toInt(),
              russia);
}

// None of the three parts is stored yet, so the command has to create a country, a region and a
// town. The last of these fails, and the rows written before it have to disappear again.
TEST_F(PlacesPageTest, FindAndCreateFailureIsReportedAndWritesNothing)
{
    showPlaces();
    ASSERT_TRUE(page()->locate(ukraine));
    found.MESTO_ID = 1;
    found.FORMATTED_ADDRESS = QStringLiteral("Тула, Россия");
    found.LOCATION_LAT = QStringLiteral("54.19");
    found.LOCATION_LNG = QStringLiteral("37.61");
    foundDetails = {geocodeDetail(3, QStringLiteral("Тула-2"), QStringLiteral("locality")),
                    geocodeDetail(2, QStringLiteral("Новая область"), QStringLiteral("administrative_area_level_1")),
                    geocodeDetail(1, QStringLiteral("Новая страна"), QStringLiteral("country"))};
    // The trigger aborts only the insert of the town. A town needs the key of its region, so the
    // levels above it are written first. Being temporary, the trigger exists on this connection
    // only and ends with it.
    conn().exec(QStringLiteral("CREATE TEMP TRIGGER no_town BEFORE INSERT ON PLACE WHEN NEW.LONG_NAME = 'Тула-2' "
                               "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    // Both counts are taken after the setup and before the command, so equal counts afterwards
    // mean that neither places nor history entries were left behind.
    const int places = scalar(QStringLiteral("SELECT COUNT(*) FROM PLACE")).toInt();
    const int hist = scalar(QStringLiteral("SELECT COUNT(*) FROM PLACE_HIST")).toInt();
    QStringList reports;
    ui::ScriptedModals modals;
    // The step takes the place of the error window: it notes the message and closes it as
    // rejected. The cast relies on the error window being the only dialog opened here.
    modals.push([&reports](QDialog& d) {
        reports << static_cast<TfmTrace&>(d).message();
        return static_cast<int>(QDialog::Rejected);
    });
    trigger("bnFindGoogle");
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].contains(QStringLiteral("disk full"))) << reports[0].toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PLACE")).toInt(), places);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PLACE_HIST")).toInt(), hist);
    EXPECT_EQ(page()->currentId(), ukraine);
}

TEST_F(PlacesPageTest, DropsRefuseCyclesAndTheRoot)
{
    showPlaces();
    PlaceTreeModel* m = page()->model();
    // Locating the town reads every level above it. Only then can indexOfPlace() find all four
    // places among the loaded nodes.
    ASSERT_TRUE(page()->locate(tula));
    const QModelIndex rootIndex = m->indexOfPlace(1);
    const QModelIndex russiaIndex = m->indexOfPlace(russia);
    const QModelIndex tulaIndex = m->indexOfPlace(tula);
    const QModelIndex ukraineIndex = m->indexOfPlace(ukraine);
    EXPECT_FALSE(m->flags(rootIndex) & Qt::ItemIsDragEnabled);
    // mimeData() returns a new object that the caller owns, hence the unique pointers.
    std::unique_ptr<QMimeData> russiaDrag(m->mimeData({russiaIndex}));
    std::unique_ptr<QMimeData> tulaDrag(m->mimeData({tulaIndex}));
    // A place cannot go inside itself or below itself; only onto a node.
    EXPECT_FALSE(m->canDropMimeData(russiaDrag.get(), Qt::MoveAction, -1, -1, tulaIndex));
    EXPECT_FALSE(m->canDropMimeData(russiaDrag.get(), Qt::MoveAction, -1, -1, russiaIndex));
    EXPECT_FALSE(m->canDropMimeData(tulaDrag.get(), Qt::MoveAction, 0, 0, ukraineIndex));
    EXPECT_FALSE(m->canDropMimeData(tulaDrag.get(), Qt::MoveAction, -1, -1, QModelIndex()));
    // Data from elsewhere is refused.
    QMimeData foreign;
    // The data has the right format name and holds the key of a real place, yet it was not made by
    // this model. Matching the format alone must not be enough to move a place.
    foreign.setData(QString::fromLatin1(PlaceTreeModel::kMimeType), QByteArray("1 ") + QByteArray::number(tula));
    EXPECT_FALSE(m->canDropMimeData(&foreign, Qt::MoveAction, -1, -1, ukraineIndex));
    // The command itself refuses the cycle too, so the rule does not depend on the check made
    // while dragging. The unchanged parent shows that nothing was written.
    EXPECT_FALSE(page()->commands().movePlace(russia, tula));
    EXPECT_EQ(scalar(QStringLiteral("SELECT PARENT_ID FROM PLACE WHERE PLACE_ID = ?"), {{{}, russia}}).toInt(), 1);
    // A sound drop moves the place, with its history, and keeps it current.
    EXPECT_TRUE(m->canDropMimeData(tulaDrag.get(), Qt::MoveAction, -1, -1, ukraineIndex));
    m->dropMimeData(tulaDrag.get(), Qt::MoveAction, -1, -1, ukraineIndex);
    // The move may be carried out after dropMimeData() has returned, so the parent is polled. The
    // result of the wait is not tested here; the next line reports a move that did not happen.
    kl::test::waitFor([&] { return scalar(QStringLiteral("SELECT PARENT_ID FROM PLACE WHERE PLACE_ID = ?"), {{{}, tula}}).toInt() == ukraine; });
    EXPECT_EQ(scalar(QStringLiteral("SELECT PARENT_ID FROM PLACE WHERE PLACE_ID = ?"), {{{}, tula}}).toInt(), ukraine);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PLACE_HIST WHERE PLACE_ID = ? AND ACTION_ID = 1"), {{{}, tula}}).toInt(), 1);
    EXPECT_EQ(page()->currentId(), tula);
}

TEST_F(PlacesPageTest, ExpandAllReadsEveryLevel)
{
    // Added before the page opens and four levels below the root, so it can be in the model only
    // if every level was read.
    const int street = place(tula, QStringLiteral("Улица Советская"));
    showPlaces();
    PlaceTreeModel* m = page()->model();
    // The current place lies in the other branch, so locating it does not load the path to the
    // street. It also has to stay current while everything is expanded.
    ASSERT_TRUE(page()->locate(ukraine));
    page()->expandAll();
    EXPECT_EQ(page()->currentId(), ukraine);
    // Every level is there without further reads.
    const QModelIndex t = m->indexOfPlace(street);
    ASSERT_TRUE(t.isValid());
    // The parent of the street is the town. It has nothing more to fetch, so its children are
    // already in the model.
    EXPECT_FALSE(m->canFetchMore(t.parent()));
    EXPECT_TRUE(page()->tlPlace->isExpanded(t.parent()));
    page()->collapseAll();
    EXPECT_FALSE(page()->tlPlace->isExpanded(m->indexOfPlace(russia)));
    // Collapsing closes the country but leaves the root open, so the top level of the tree remains
    // visible.
    EXPECT_TRUE(page()->tlPlace->isExpanded(m->index(0, 0)));
}

TEST_F(PlacesPageTest, SaveAsWritesEveryNode)
{
    for (int i = 0; i < 30; ++i)
        place(tula, QStringLiteral("Улица %1").arg(i));
    showPlaces();
    const QString path = QDir(env.homeDir()).filePath(QStringLiteral("places.csv"));
    // The save dialog takes its answer from the same queue as the message boxes; here the answer
    // is the path of the file.
    env.dialogs.answer(path);
    page()->commands().bnSaveAsPlaceClick();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    // Lines end in CR LF. Empty parts are skipped because the end of the last line would otherwise
    // count as one more row.
    const int rows = static_cast<int>(text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts).size());
    // One line per place plus the header. The root, the four places of SetUp() and the 30 streets
    // make 35 places, so 36 lines are expected, although the tree had not read the streets when
    // the command began.
    EXPECT_EQ(rows, scalar(QStringLiteral("SELECT COUNT(*) FROM PLACE")).toInt() + 1);
    EXPECT_TRUE(text.contains(QStringLiteral("Улица 29")));
    // Parents come before their places.
    EXPECT_LT(text.indexOf(QStringLiteral("Тульская область")), text.indexOf(QStringLiteral("Улица 0")));
}

// applyMapProvider() refills the list with four map types for provider 0, three for provider 1 and
// none for provider 2. The chosen index survives where the new list still has it: 3 stays when
// provider 0 is applied again, falls back to 0 when only three entries remain, and 2 stays on the
// way back to four.
TEST_F(PlacesPageTest, MapProviderRefillsTheMapTypes)
{
    showPlaces();
    QComboBox* cb = page()->cbTypeMap;
    w->settings.TypeMaps = 0;
    w->applyMapProvider();
    ASSERT_EQ(cb->count(), 4);
    cb->setCurrentIndex(3);
    w->applyMapProvider();
    EXPECT_EQ(cb->currentIndex(), 3);
    EXPECT_FALSE(page()->bnBicycling->isHidden());
    w->settings.TypeMaps = 1;
    w->applyMapProvider();
    EXPECT_EQ(cb->count(), 3);
    EXPECT_EQ(cb->currentIndex(), 0);
    EXPECT_TRUE(page()->bnBicycling->isHidden());
    EXPECT_TRUE(page()->bnTransit->isHidden());
    EXPECT_TRUE(page()->bnShowBikeLayer->isHidden());
    EXPECT_TRUE(page()->bnMapTerrain->isHidden());
    cb->setCurrentIndex(2);
    w->settings.TypeMaps = 0;
    w->applyMapProvider();
    EXPECT_EQ(cb->currentIndex(), 2);
    // The map view is opened first, so the return to index 0 below is a real change: without map
    // types the view has to be left and its command disabled.
    w->action(QStringLiteral("bnViewMap"))->trigger();
    w->settings.TypeMaps = 2;
    w->applyMapProvider();
    EXPECT_EQ(cb->count(), 0);
    EXPECT_TRUE(page()->lcPlaceGroup9->isHidden());
    EXPECT_EQ(w->pcPlace->currentIndex(), 0);
    EXPECT_FALSE(w->action(QStringLiteral("bnViewMap"))->isEnabled());
}

TEST_F(PlacesPageTest, ScreenshotOfThePlacesPage)
{
    // Set before showPlaces() so that the page opens with its map. All rows are stored before that
    // as well, and the page reads them as it opens and locates the town.
    PlacesPage::setOnlineForTests(1);
    w->settings.TypeMaps = 0;
    conn().exec(QStringLiteral("UPDATE PLACE SET GOOGLE_NAME = 'Тула, Тульская обл., Россия', LATITUDE = 54.193122, "
                               "LONGITUDE = 37.617348, NOTES = 'Оружейная слобода, самовары и пряники.' WHERE PLACE_ID = ?"),
                {{{}, tula}});
    for (const char* town : {"Алексин", "Белёв", "Богородицк", "Венёв", "Ефремов", "Новомосковск"})
        place(region, QString::fromUtf8(town));
    const int moscowRegion = place(russia, QStringLiteral("Московская область"), 3);
    place(moscowRegion, QStringLiteral("Коломна"));
    place(ukraine, QStringLiteral("Киевская область"), 3);
    conn().exec(QStringLiteral("INSERT INTO PLACE_NAME (PLACE_ID, DATE_START, DATE_END, SHORT_NAME, LONG_NAME, NOTES) VALUES "
                               "(?, '1146-01-01', '1777-09-19', 'Тула', 'Тульское городище', 'Первое упоминание в летописи'), "
                               "(?, '1777-09-19', '1796-12-12', 'Тула', 'Тульское наместничество', 'Центр наместничества')"),
                {{{}, tula}, {{}, tula}});
    conn().exec(QStringLiteral("INSERT INTO SOUR (SOUR_ID, SOUR_NAME) VALUES (7, 'Писцовая книга Тульского уезда 1587 г.'), "
                               "(8, 'Энциклопедический словарь Брокгауза и Ефрона')"));
    conn().exec(QStringLiteral("INSERT INTO PLACE_SOUR (PLACE_ID, SOUR_ID, PAGE, SOUR_TEXT, QUAY) VALUES "
                               "(?, 7, 'л. 12 об.', 'Город Тула на реке Упе, а в нём кремль каменный', 3), "
                               "(?, 8, 'https://ru.wikisource.org/wiki/ЭСБЕ/Тула', 'Губернский город', 2)"),
                {{{}, tula}, {{}, tula}});
    // Three pictures of the town in its documents tab.
    const char* const docs[] = {"Тульский кремль", "Оружейный завод", "План города 1779 г."};
    const QColor walls[] = {QColor(0xb5, 0x5a, 0x3c), QColor(0x8c, 0x8f, 0x94), QColor(0xd8, 0xc8, 0x9a)};
    for (int i = 0; i < 3; ++i) {
        QImage img(160, 120, QImage::Format_RGB32);
        img.fill(QColor(0x9c, 0xc3, 0xe6));
        QPainter p(&img);
        p.fillRect(20, 50, 120, 70, walls[i]);
        // The painter is ended before the image is saved, as an image should not be encoded while
        // it is still being painted.
        p.end();
        QByteArray jpeg;
        QBuffer b(&jpeg);
        // The buffer writes into the byte array declared above it, so after save() the array holds
        // the whole JPEG and can be bound as a value.
        b.open(QIODevice::WriteOnly);
        img.save(&b, "JPG", 85);
        // The document gets a chosen key, 900 to 902, so the link row below can use it without
        // asking the database for it.
        conn().exec(QStringLiteral("INSERT INTO DOC (DOC_ID, ALBUM_ID, DOC_NAME, FILE_NAME, FILE_EXT, IMAGE_FOTO) "
                                   "VALUES (?, 1, ?, ?, 'jpg', ?)"),
                    {{{}, 900 + i}, {{}, QString::fromUtf8(docs[i])}, {{}, QStringLiteral("tula%1.jpg").arg(i)}, {{}, jpeg}});
        conn().exec(QStringLiteral("INSERT INTO PLACE_DOC (PLACE_ID, DOC_ID) VALUES (?, ?)"), {{{}, tula}, {{}, 900 + i}});
    }
    // The hook returns false, as a cancelled dialog does, so no citation could be changed through
    // it.
    mainHooks().editors.TfmSourCitat = [](const QString&, HostCitation&) { return false; };
    showPlaces();
    ASSERT_TRUE(page()->locate(tula));
    // The English picture shows the card's documents.
    ASSERT_TRUE(page()->lcPlaceDocPanel);
    page()->lcPlaceGroup3->setCurrentWidget(page()->lcPlaceDocPanel);
    EXPECT_EQ(dmMain->qryPlaceDoc->recordCount(), 3);
    ASSERT_TRUE(page()->wvbPlace);
    ASSERT_TRUE(kl::test::waitLoaded(page()->wvbPlace));
    // The marker is sent to the page after the load, so the record is polled for up to ten
    // seconds. Without the wait the picture could be taken before the marker is there.
    EXPECT_TRUE(kl::test::waitFor([&] {
        return kl::test::recordedCalls(page()->wvbPlace).contains(QStringLiteral("AddMarker(54.193122,37.617348)"));
    }, 10000));
    QCoreApplication::processEvents();
    const QString folder = kl::test::binDir() + QStringLiteral("../screenshots");
    QDir().mkpath(folder);
    const QPixmap shot = w->grab();
    // The size set in SetUp() must have been kept: content that needs more room than 1600 by 1000
    // would have forced the window to grow.
    EXPECT_EQ(shot.size(), QSize(1600, 1000));
    EXPECT_TRUE(shot.save(folder + QStringLiteral("/places-page.png")));
    // The tree shows its name columns whole beside the card.
    QTreeView* tree = page()->tlPlace;
    const QModelIndex shown = tree->currentIndex();
    // The right edge of the short name column must lie within the visible part of the tree, so
    // that no name is cut off by the card beside it.
    EXPECT_GE(tree->viewport()->width(),
              tree->columnViewportPosition(PlaceTreeModel::colShortName) + tree->columnWidth(PlaceTreeModel::colShortName));
    EXPECT_GE(tree->columnWidth(PlaceTreeModel::colLongName),
              tree->visualRect(shown.siblingAtColumn(PlaceTreeModel::colLongName)).left() - tree->visualRect(shown).left()
                  + tree->fontMetrics().horizontalAdvance(QStringLiteral("Новомосковск")));
    {
        // The language object lives only in this block. The captions are applied once more after
        // the block, so that the window does not keep the Russian ones.
        kl::test::ShippedLanguages shipped;
        ASSERT_TRUE(shipped.loaded());
        shipped.use(kl::test::kRussian.locale);
        w->LocalizeCaptions();
        EXPECT_EQ(w->lblHeader2->text(), QStringLiteral("Места"));
        // The Russian picture shows the card's citations.
        page()->lcPlaceGroup3->setCurrentIndex(1);
        // The re-captioned ribbon and card lay themselves out again first.
        kl::test::runQueued();
        EXPECT_TRUE(w->grab().save(folder + QStringLiteral("/places-page-ru.png")));
    }
    w->LocalizeCaptions();
    // Checked last, so that it covers all the requests made while the pictures were taken.
    EXPECT_TRUE(test::WebStandIn::forbiddenRequests().isEmpty());
}

TEST_F(PlacesPageTest, CaptionsFollowTheLanguage)
{
    w->settings.TypeMaps = 0;
    showPlaces();
    ASSERT_TRUE(page()->locate(tula));
    // Collects the visible texts of the page in a fixed order. The lists for two languages can
    // then be compared entry by entry, and the index printed on a failure points to the same
    // control in both.
    auto captions = [this] {
        QStringList out;
        PlacesPage* p = page();
        for (QAbstractItemModel* m : {static_cast<QAbstractItemModel*>(p->model()), p->grdNames->model(), p->grdPlaceSour->model()})
            for (int c = 0; c < m->columnCount(); ++c)
                out << m->headerData(c, Qt::Horizontal).toString();
        for (QLabel* l : p->lcPlace->findChildren<QLabel*>())
            if (l->objectName().endsWith(QStringLiteral("Caption")))
                out << l->text();
        for (int i = 0; i < p->lcPlaceGroup3->count(); ++i)
            out << p->lcPlaceGroup3->tabText(i);
        for (QToolButton* b : {p->bnAddPlaceName, p->bnEditPlaceName, p->bnDelPlaceName, p->bnAddPlaceSour,
                               p->bnEditPlaceSour, p->bnDelPlaceSour})
            out << b->toolTip();
        for (int i = 0; i < p->cbTypeMap->count(); ++i)
            out << p->cbTypeMap->itemText(i);
        for (QToolButton* b : {p->bnMapRoad, p->bnMapSettelite, p->bnMapHybrid, p->bnMapTerrain, p->bnShowTraffic,
                               p->bnShowStreetView})
            out << b->text();
        out << p->lcPlaceGroup9->title() << p->pcPlaceObj->tabText(0) << p->bnNewPlace1->text() << p->bnNewPlace3->text()
            << p->acTraffic->text() << p->bnPlaceNameNew->text() << p->bnPlaceNameEdit->text() << p->bnPlaceNameDel->text();
        return out;
    };
    const QStringList english = captions();
    // The full-address column and caption name a place, not a person.
    EXPECT_TRUE(english.contains(GetUIString(sFullPlaceName)));
    EXPECT_FALSE(english.contains(GetUIString(sFullName)));
    kl::test::inEachLanguage(
        [&](const kl::test::InterfaceLanguage&) {
            w->LocalizeCaptions();
            const QStringList shown = captions();
            // The loop below indexes both lists, so equal sizes have to be certain first. On a
            // difference the ASSERT leaves only this callback.
            ASSERT_EQ(shown.size(), english.size());
            for (int i = 0; i < shown.size(); ++i) {
                EXPECT_FALSE(shown[i].isEmpty()) << i;
                // A text equal to the English one counts as untranslated. A caption that is
                // rightly spelled the same in another language would therefore fail here.
                EXPECT_NE(shown[i], english[i]) << i << " " << english[i].toStdString();
            }
        },
        {kl::test::kRussian, kl::test::kUkrainian});
    // Back in the starting language the captions are applied again and must equal the first list,
    // so nothing of the last language is left on the page.
    w->LocalizeCaptions();
    EXPECT_EQ(captions(), english);
}

TEST_F(PlacesPageTest, EventOverlayGoesToTheMainMap)
{
    PlacesPage::setOnlineForTests(1);
    w->settings.TypeMaps = 1;
    conn().exec(QStringLiteral("UPDATE PLACE SET LATITUDE = 54.193, LONGITUDE = 37.617 WHERE PLACE_ID = ?"), {{{}, tula}});
    // The name contains markup on purpose of the check below: it has to reach the marker's text
    // escaped, as &lt;b&gt;, and not as tags.
    conn().exec(QStringLiteral("INSERT INTO PERS (SEX, DISPLAY_NAME, IS_LIFE) VALUES ('M', 'Иван <b>Петров</b>', 1)"));
    const int pers = static_cast<int>(conn().lastInsertId());
    // Three events of one type: at a place with coordinates, without a place, and at a place
    // without coordinates. The empty QVariant is stored as NULL. All three are listed, but only
    // the two with a place can give a marker.
    for (QVariant p : {QVariant(tula), QVariant(), QVariant(ukraine)})
        conn().exec(QStringLiteral("INSERT INTO PERS_EVEN (EVEN_TYPE_ID, PERS_ID, PLACE_ID) VALUES (67, ?, ?)"), {{{}, pers}, {{}, p}});
    showPlaces();
    w->action(QStringLiteral("bnViewMap"))->trigger();
    ASSERT_EQ(w->pcPlace->currentIndex(), 1);
    ASSERT_TRUE(page()->wvbPlaceMain);
    ASSERT_TRUE(kl::test::waitLoaded(page()->wvbPlaceMain));
    // The event type is selected by its key, the one used for the events above. This selection is
    // what fills the list and sends the markers.
    page()->cbEvenType->setCurrentIndex(page()->cbEvenType->findData(67));
    EXPECT_EQ(dmMain->dxEvenPlace.recordCount(), 3);
    QStringList calls;
    // The wait stores the record in calls, so the checks that follow work on the same state that
    // ended it, with at least two markers in it.
    kl::test::waitFor([&] {
        calls = kl::test::recordedCalls(page()->wvbPlaceMain);
        return calls.filter(QStringLiteral("AddMarker")).size() >= 2;
    }, 10000);
    ASSERT_TRUE(calls.contains(QStringLiteral("ClearMarkerAndLines()")));
    const QStringList markers = calls.filter(QStringLiteral("AddMarker"));
    ASSERT_EQ(markers.size(), 2) << calls.join(QLatin1Char('\n')).toStdString();
    // Places by key, descending: Украина (added last) is number 1, by name; Тула by its coordinates.
    EXPECT_TRUE(markers[0].startsWith(QStringLiteral("AddMarkerName(\"Украина\",0,0,\"\",\"1\"")));
    EXPECT_TRUE(markers[0].endsWith(QStringLiteral(",0,2)")));
    EXPECT_TRUE(markers[0].contains(QStringLiteral("Иван &lt;b&gt;Петров&lt;/b&gt;")));
    EXPECT_TRUE(markers[1].startsWith(QStringLiteral("AddMarker(\"54.193\",\"37.617\",0,0,\"\",\"2\"")))
        << markers[1].toStdString();
    // The whole overlay, clearing and both markers, must go to the page as one script and not as
    // one per marker.
    EXPECT_EQ(page()->overlayScripts, 1);
    const QString folder = kl::test::binDir() + QStringLiteral("../screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(w->grab().save(folder + QStringLiteral("/places-map.png")));
}

// The main path with the real editors: "Find and create" for Тула against
// the loopback geocoder, a child through the place editor, its deletion.
TEST_F(PlacesPageTest, MainPathEndToEnd)
{
    // Replaces three of the fakes with the real functions, which works because the hooks are
    // looked up when a command runs. Mode 1 becomes true, the flag for editing an existing place;
    // mode 0 creates one.
    EditorHost& h = mainHooks().editors;
    h.ShowPlace = [](int mode, int parentId, int& placeId) { return kl::ShowPlace(mode == 1, parentId, placeId); };
    h.DeletePlace = [](int id) { return kl::DeletePlaceAndRow(id); };
    h.TfmPlaceGoogleFind = [this](MestoRow& r, std::vector<MestoDetailRow>& d) { return runPlaceGoogleFind(w, r, d); };
    // Removes the places of SetUp() and leaves only the root, so the search has to create every
    // level by itself and the rows can be counted.
    conn().exec(QStringLiteral("DELETE FROM PLACE WHERE PLACE_ID > 1"));
    test::HttpTestServer server;
    server.answer(200, R"({"status":"OK","results":[{"formatted_address":"Тула, Тульская обл., Россия, 300000",
      "types":["locality"],"geometry":{"location":{"lat":54.1930321,"lng":37.6173817},"location_type":"APPROXIMATE"},
      "address_components":[{"long_name":"300000","short_name":"300000","types":["postal_code"]},
      {"long_name":"Тула","short_name":"Тула","types":["locality","political"]},
      {"long_name":"Тульская область","short_name":"Тульская обл.","types":["administrative_area_level_1","political"]},
      {"long_name":"Россия","short_name":"RU","types":["country","political"]}]}]})");
    {
        // The search window is made inside the command, so its panel cannot be pointed at the
        // server directly. The address goes through the settings store and has to be written
        // before the command opens the window.
        Registry reg;
        reg.openKey(QStringLiteral("SOFTWARE\\KL\\fmSetup"), true);
        reg.writeString(QStringLiteral("GeocodingURL"), server.url(QStringLiteral("/json?address=%s&language=%s&key=%s")));
    }
    PlacesPage::setOnlineForTests(1);
    PlaceSearchPanel::setOnlineForTests(0); // the search window without its own map
    w->settings.TypeMaps = 0;
    showPlaces();
    ASSERT_TRUE(page()->wvbPlace);
    ASSERT_TRUE(kl::test::waitLoaded(page()->wvbPlace));

    ui::ScriptedModals modals;
    // Stands for the user in the search window: enters a name, searches, and accepts. No result is
    // picked, so accept() takes the one the search made current.
    modals.push([](QDialog& d) {
        auto& g = static_cast<TfmPlaceGoogleFind&>(d);
        g.panel->edPlaceName->setText(QStringLiteral("Тула"));
        g.panel->bnSearchClick(false);
        g.accept();
        return g.result();
    });
    trigger("bnFindGoogle");
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].query(QStringLiteral("address")), QStringLiteral("Тула"));
    const int town = page()->currentId();
    const auto chain = [&](int id) {
        return scalar(QStringLiteral("SELECT LONG_NAME FROM PLACE WHERE PLACE_ID = ?"), {{{}, id}}).toString();
    };
    EXPECT_EQ(chain(town), QStringLiteral("Тула"));
    const int townRegion = page()->currentParentId();
    EXPECT_EQ(chain(townRegion), QStringLiteral("Тульская область"));
    // The answer has four components, but the postal code makes no place. Country, region and town
    // remain, which gives three rows below the root.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PLACE WHERE PLACE_ID > 1")).toInt(), 3);
    EXPECT_TRUE(kl::test::waitFor([&] {
        // The coordinates must arrive with all their digits, 54.1930321 and 37.6173817, so they
        // were not rounded on the way through the database.
        return kl::test::recordedCalls(page()->wvbPlace).contains(QStringLiteral("AddMarker(54.1930321,37.6173817)"));
    }, 10000)) << kl::test::recordedCalls(page()->wvbPlace).join(QLatin1Char('\n')).toStdString();

    modals.push([](QDialog& d) {
        auto& e = static_cast<TfmPlace&>(d);
        e.edLongName->setText(QStringLiteral("Заречье"));
        e.edShortName->setText(QStringLiteral("Заречье"));
        e.cbType->setCurrentIndex(0);
        e.accept();
        return e.result();
    });
    // The current place is still the town that was just created, so this command makes the new
    // place its child.
    trigger(page()->bnNewPlace3);
    const int child = page()->currentId();
    EXPECT_EQ(chain(child), QStringLiteral("Заречье"));
    EXPECT_EQ(page()->currentParentId(), town);
    EXPECT_EQ(page()->model()->data(page()->tlPlace->currentIndex()).toString(), QStringLiteral("Заречье"));

    env.dialogs.answer(ui::Button::Yes);
    trigger("bnDelPlace");
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PLACE WHERE PLACE_ID = ?"), {{{}, child}}).toInt(), 0);
    EXPECT_EQ(page()->currentId(), town);
    // Nothing pending means that both scripted dialogs were really opened. A command that skipped
    // its dialog would leave its step in the queue.
    EXPECT_EQ(modals.pending(), 0);
    EXPECT_TRUE(test::WebStandIn::forbiddenRequests().isEmpty());
}
