// The persons page's events panel and the events page, in the real main
// window over a project with a family's events; the editors are scripted and
// write the rows the real ones would.
#include "EventsData.h"
#include "MainWindowEnv.h"

#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
#include "database/events/EventPanel.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/PersonsModel.h"
#include "mainwindow/TfmMain.h"
#include "mainwindow/pages/EventColumnSets.h"
#include "mainwindow/pages/EventsModel.h"
#include "mainwindow/pages/EventsPage.h"
#include "mainwindow/pages/FamiliesModel.h"
#include "mainwindow/pages/FamiliesPage.h"
#include "mainwindow/pages/PersonEventsModel.h"
#include "mainwindow/pages/PersonEventsPanel.h"
#include "mainwindow/pages/PersonsPage.h"
#include "mainwindow/pages/RecordDocsPanel.h"
#include "mainwindow/pages/ReferenceCommands.h"
#include "mainwindow/pages/ReferencePage.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/ui/IconGallery.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/SideBar.h"
#include "support/ProjectFixture.h"

#include <QAction>
#include <QDir>
#include <QListView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStackedWidget>
#include <QTabBar>
#include <QSplitter>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>
#include <QTest>
#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace kl;
using kl::test::MainWindowEnv;

namespace {

// Gives the field names in the order of shownColumns(), so that a whole set can be compared as one
// string joined with blanks.
QStringList visibleFields(const EventColumnSet& set)
{
    QStringList out;
    for (const EventColumn& c : set.shownColumns())
        out << c.field;
    return out;
}

TEST(EventColumnSets, EachSetGivesItsColumnsCaptionsAndFooter)
{
    // The field list in "shown" is in display order. An empty str1Caption belongs to a set that
    // does not show STR_FIELD_1, where that caption is not checked.
    struct Case {
        int set;
        const char* shown;
        const char* dateCaption;
        const char* str1Caption;
        bool footer;
    } cases[] = {
        {1, "EVEN_TYPE_NAME EVEN_INFO DATE_ID PLACE_NAME NOTES RESN IMAGE_FOTO", "Date", "", true},
        {2, "EVEN_TYPE_NAME STR_FIELD_2 STR_FIELD_1 BOOL_FIELD_1 DATE_ID PLACE_NAME NOTES IMAGE_FOTO", "Period of study",
         "Speciality", false},
        {3, "STR_FIELD_1 STR_FIELD_2 DATE_ID PLACE_NAME NOTES IMAGE_FOTO", "Period", "Организация", true},
        {4, "EVEN_TYPE_NAME PLACE_NAME DATE_ID STR_FIELD_1 STR_FIELD_2 NOTES IMAGE_FOTO", "Date", "From", false},
        {5, "EVEN_TYPE_NAME DATE_ID EVEN_INFO PLACE_NAME NOTES IMAGE_FOTO", "Date", "", true},
        {6, "STR_FIELD_1 REWARD_IMAGE DATE_ID PLACE_NAME NOTES IMAGE_FOTO", "Award date", "Award", true},
        {7, "EVEN_TYPE_NAME STR_FIELD_1 STR_FIELD_2 DATE_ID PLACE_NAME NOTES IMAGE_FOTO", "Date of illness",
         "Name of illness", false},
        {8, "STR_FIELD_1 DATE_ID PLACE_NAME NOTES IMAGE_FOTO", "Membership period", "Party/Organization", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        const EventColumnSet* set = eventColumnSet(c.set);
        // A fatal check, because the pointer is dereferenced right below.
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(visibleFields(*set).join(QLatin1Char(' ')), QString::fromUtf8(c.shown));
        EXPECT_EQ(set->footerCount, c.footer);
        EXPECT_EQ(set->columns.size(), 12u); // every column, the hidden ones last
        for (const EventColumn& col : set->columns) {
            if (col.field == QStringLiteral("DATE_ID")) {
                EXPECT_EQ(col.caption, QString::fromUtf8(c.dateCaption));
            }
            if (col.field == QStringLiteral("STR_FIELD_1") && col.shown) {
                EXPECT_EQ(col.caption, QString::fromUtf8(c.str1Caption));
            }
            // Hidden columns are not offered, but the membership set's second text.
            if (!col.shown) {
                // IMAGE_FOTO_2 is the other exception: wherever it is hidden, the user must still
                // be able to switch it on. The education tab's column menu shows the effect,
                // ending in an unchecked IMAGE_FOTO_2.
                EXPECT_EQ(col.customisable, col.field == QStringLiteral("IMAGE_FOTO_2")
                                                || (c.set == 8 && col.field == QStringLiteral("STR_FIELD_2")))
                    << col.field.toStdString();
            }
        }
    }
    // Sets run from 1 to 8, so 0 and 9 are the nearest numbers outside and must give null instead
    // of a default set.
    EXPECT_EQ(eventColumnSet(0), nullptr);
    EXPECT_EQ(eventColumnSet(9), nullptr);
}

// The window over the family's events, with scripted event editors.
class EventsPages : public ::testing::Test {
protected:
    // The order matters: the editors are scripted first, then the events are written into the
    // project file, and only then does the window open it. The fixture ends on Robert. Tests that
    // move to another person repeat the same pair of calls, locate() and dsPersDataChange(true),
    // before they use the panel.
    void SetUp() override
    {
        EditorHost& h = mainHooks().editors;
        // Mode 0 inserts an event and other modes update the one given. The call is logged first
        // as "mode type mainPerson id", so "0 85 -1 -1" is a new event of type 85 with neither a
        // person nor an event key passed in.
        h.ShowEvenPers = [this](int mode, int type, int mainPerson, int& id, int, int) {
            calls << QStringLiteral("%1 %2 %3 %4").arg(mode).arg(type).arg(mainPerson).arg(id);
            if (!editorSaves)
                return false;
            db::Connection& c = dmMain->ADOConnection;
            if (mode == 0) {
                // A test's newType wins over the type asked for, and 23 is used when neither is
                // positive. With newType 0, a request for type 67 gives 67 and a request for -1
                // gives 23.
                const int t = newType > 0 ? newType : (type > 0 ? type : 23);
                // The persons page passes its person, which wins. The events page passes -1, so
                // newPerson must be set there or the event is stored with a NULL person.
                const int p = mainPerson > 0 ? mainPerson : newPerson;
                c.exec(QStringLiteral("INSERT INTO PERS_EVEN (EVEN_TYPE_ID, PERS_ID, PERS_ID2, NOTES) VALUES (?, ?, ?, 'new')"),
                       {{{}, t}, {{}, p > 0 ? QVariant(p) : QVariant()}, {{}, newPerson2 > 0 ? QVariant(newPerson2) : QVariant()}});
                // The id parameter is a reference: the new key travels back to the caller this
                // way, and the page can then move to the created event.
                id = static_cast<int>(c.lastInsertId());
            } else {
                c.exec(QStringLiteral("UPDATE PERS_EVEN SET NOTES = 'edited' WHERE PERS_EVEN_ID = ?"), {{{}, id}});
            }
            return true;
        };
        // Manual order rows that name the event on either side go first, so none is left pointing
        // at a deleted event.
        h.DeleteEvenPers = [this](int id, bool) {
            calls << QStringLiteral("delete event %1").arg(id);
            db::Connection& c = dmMain->ADOConnection;
            c.exec(QStringLiteral("DELETE FROM EVEN_SORT WHERE EVEN_ID = ? OR PREV_EVEN_ID = ?"), {{{}, id}, {{}, id}});
            c.exec(QStringLiteral("DELETE FROM PERS_EVEN WHERE PERS_EVEN_ID = ?"), {{{}, id}});
            return true;
        };
        // Removes the rows that refer to the person before the person's own row. The log entry
        // lets a test tell this call from a plain event delete.
        h.DeletePers = [this](int id, bool) {
            calls << QStringLiteral("delete person %1").arg(id);
            db::Connection& c = dmMain->ADOConnection;
            c.exec(QStringLiteral("DELETE FROM PERS_EVEN WHERE PERS_ID = ?"), {{{}, id}});
            c.exec(QStringLiteral("DELETE FROM CHILD WHERE PERS_ID = ?"), {{{}, id}});
            c.exec(QStringLiteral("DELETE FROM PERS WHERE PERS_ID = ?"), {{{}, id}});
            return true;
        };
        // The children's links to the family go before the family itself; the persons stay.
        h.DeleteFam = [this](int fam, bool) {
            calls << QStringLiteral("delete family %1").arg(fam);
            dmMain->ADOConnection.exec(QStringLiteral("DELETE FROM CHILD WHERE FAM_ID = ?"), {{{}, fam}});
            dmMain->ADOConnection.exec(QStringLiteral("DELETE FROM FAM WHERE FAM_ID = ?"), {{{}, fam}});
            return true;
        };
        h.ShowLifePath = [this](std::vector<LifePathRow> rows) { path = std::move(rows); };
        const int project = env.addProject(QStringLiteral("Whitaker family"));
        ids = kl::test::addFamilyEvents(env.projectFile(project));
        w = env.start();
        w->resize(1600, 1000);
        w->openFromRecent(project);
        persons = w->persPage;
        panel = persons->persEvents;
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so no test works
        // on the wrong person.
        ASSERT_TRUE(persons->locate(id("Robert")));
        persons->dsPersDataChange(true);
    }
    // The hooks are reached through a function outside the fixture, and their lambdas hold this
    // fixture's pointer. Resetting them keeps a later test from calling into a destroyed object.
    void TearDown() override { mainHooks().editors = EditorHost{}; }

    // A key missing from the hash gives 0 and raises no error, so a misspelt name shows up as a
    // failed lookup further on.
    int id(const char* key) const { return ids.value(QString::fromLatin1(key)); }
    int scalar(const QString& sql, const db::Params& p = {}) const
    {
        return dmMain->ADOConnection.scalar(sql, p).toInt();
    }
    // Event keys in row order, dated and undated together. Comparing two such lists reveals any
    // change of order as well as missing rows.
    QList<int> gridEvents() const
    {
        QList<int> out;
        for (const auto& r : panel->model()->rows())
            out << r.persEvenId;
        return out;
    }
    // A tab's data holds an index into panel->tabs(), not the TAB_ID, hence the detour through
    // that list. If no tab has the id, the current tab stays selected without an error.
    void selectTab(int tabId)
    {
        for (int i = 0; i < panel->tcPersEven->count(); ++i)
            if (panel->tabs()[static_cast<size_t>(panel->tcPersEven->tabData(i).toInt())].TAB_ID == tabId)
                panel->tcPersEven->setCurrentIndex(i);
    }
    // A fatal assertion leaves only this helper. The calling test is marked as failed but carries
    // on with its next line.
    void focusEvent(int persEvenId) { ASSERT_TRUE(panel->locateEvent(persEvenId)); }
    // Switches through the navigation bar, the same way a user reaches the page, and not by
    // setting the page directly.
    EventsPage* openEventsPage()
    {
        w->dxNavBar->setActiveGroup(TfmMain::grpEven);
        return w->evenPage;
    }

    // Declared first and therefore destroyed last. The window and page pointers below come from it
    // and are not deleted by the fixture.
    MainWindowEnv env;
    QHash<QString, int> ids;
    TfmMain* w = nullptr;
    PersonsPage* persons = nullptr;
    PersonEventsPanel* panel = nullptr;
    // The log of scripted editor and delete calls. Tests check entries by position, so an
    // unexpected extra call shifts the later ones and is noticed.
    QStringList calls;
    bool editorSaves = true;
    // Choices the scripted editor makes in place of the user. Zero means no choice: the requested
    // type is kept, and an unset person is stored as NULL.
    int newType = 0;
    int newPerson = 0;
    int newPerson2 = 0;
    // Filled by the scripted ShowLifePath with the rows the panel hands over.
    std::vector<LifePathRow> path;
};

// Walks through the kinds of tab one after another: several types with "Other...", several types
// without it, one type, and none. The two special tabs are added by the test itself, because a new
// project has none like them.
TEST_F(EventsPages, TabsOfANewProjectAndTheirButtons)
{
    QStringList captions;
    for (int i = 0; i < panel->tcPersEven->count(); ++i)
        captions << panel->tabs()[static_cast<size_t>(panel->tcPersEven->tabData(i).toInt())].TAB_NAME;
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Vital"), QStringLiteral("Family"), QStringLiteral("Education"),
                                     QStringLiteral("Career"), QStringLiteral("Military"), QStringLiteral("Church"),
                                     QStringLiteral("Residence"), QStringLiteral("Other")}));
    EXPECT_EQ(panel->columnSet(), 1);
    EXPECT_EQ(w->persEvenColumnSet(), 1);
    // The main tab: a menu of its types in SORT_NO order, then "Other...".
    QStringList names;
    // Separators are skipped because they have no type. The object name carries the type's number,
    // so the check does not depend on captions.
    for (QAction* a : panel->pmNewEvent->actions())
        if (!a->isSeparator())
            names << a->objectName();
    EXPECT_EQ(names, (QStringList{QStringLiteral("pmNewEvent67"), QStringLiteral("pmNewEvent32"),
                                  QStringLiteral("pmNewEvent69"), QStringLiteral("pmNewEvent58"),
                                  QStringLiteral("pmNewEvent70"), QStringLiteral("pmNewEventAll")}));
    EXPECT_EQ(panel->bnAddPersEven->menu(), panel->pmNewEvent);
    // Education: its column set, its types, no "Other...", the offered columns.
    selectTab(3);
    QMenu offered;
    panel->fillColumnMenu(offered);
    QStringList fields;
    // The trailing "-" marks a column that is offered but unchecked. One string thus covers the
    // fields, their order and their state.
    for (QAction* a : offered.actions())
        fields << a->objectName() + (a->isChecked() ? QString() : QStringLiteral("-"));
    EXPECT_EQ(fields.join(QLatin1Char(' ')), QStringLiteral("EVEN_TYPE_NAME STR_FIELD_2 STR_FIELD_1 BOOL_FIELD_1 DATE_ID "
                                                             "PLACE_NAME NOTES IMAGE_FOTO IMAGE_FOTO_2-"));
    // The last entry is IMAGE_FOTO_2, the hidden one. Checking it has to show the column in the
    // grid at once.
    offered.actions().last()->setChecked(true);
    int foto2 = -1;
    // The grid's column number equals the position in the set's column list, so the position is
    // looked up by field name and then passed to isColumnHidden().
    for (size_t i = 0; i < panel->model()->columnSet()->columns.size(); ++i)
        if (panel->model()->columnSet()->columns[i].field == QStringLiteral("IMAGE_FOTO_2"))
            foto2 = static_cast<int>(i);
    ASSERT_GE(foto2, 0);
    EXPECT_FALSE(panel->grdPersEven->isColumnHidden(foto2));
    EXPECT_EQ(w->persEvenColumnSet(), 2);
    // The same comma-separated list ends up in the query's IN filter, as the test with closed
    // events shows.
    EXPECT_EQ(panel->typeList(), QStringLiteral("46,93,78,108,109"));
    for (QAction* a : panel->pmNewEvent->actions())
        EXPECT_NE(a->objectName(), QStringLiteral("pmNewEventAll"));
    EXPECT_TRUE(panel->model()->rows().size() == 2u); // Robert's two educations
    // The education of 1968 comes before the one of 1975. Its numeric values arrive as names, the
    // speciality in str1 and the school in str2, and the stored "1" arrives as true.
    EXPECT_EQ(panel->model()->rows().front().str1, QStringLiteral("Architecture"));
    EXPECT_EQ(panel->model()->rows().front().str2, QStringLiteral("Architectural Association School, London"));
    EXPECT_TRUE(panel->model()->rows().front().bool1);
    // A tab of one type: a plain button carrying the type; a tab of none lists nothing.
    db::Connection& c = dmMain->ADOConnection;
    // Tab 20 has exactly one type. Tab 21 below has none, and its column set 9 is a number for
    // which eventColumnSet() returns null.
    c.exec(QStringLiteral("INSERT INTO TABS (TAB_ID, TAB_NAME, TAB_HINT, SORT_NO, IMAGE_INDEX, COLUMN_SET) VALUES "
                          "(20, 'Single', '<b>hint</b>', 20, 0, 5)"));
    c.exec(QStringLiteral("INSERT INTO TAB_EVEN_TYPE (TAB_ID, EVEN_TYPE_ID, SORT_NO) VALUES (20, 23, 1)"));
    c.exec(QStringLiteral("INSERT INTO TABS (TAB_ID, TAB_NAME, TAB_HINT, SORT_NO, IMAGE_INDEX, COLUMN_SET) VALUES "
                          "(21, 'Empty', '', 21, 0, 9)"));
    // The tabs were written straight into the database, so the panel has to load them again before
    // they can be selected.
    persons->LoadPersEvenTabs();
    selectTab(20);
    EXPECT_EQ(panel->bnAddPersEven->menu(), nullptr);
    // With a single type there is nothing to choose from, so the button has no menu and keeps the
    // type in its "Tag" property.
    EXPECT_EQ(panel->bnAddPersEven->property("Tag").toInt(), 23);
    // Three undated residences and the move of 1990.
    EXPECT_EQ(panel->model()->rows().size(), 4u);
    // The hint's own markup must arrive escaped, so that the tooltip shows the characters and does
    // not render them as bold.
    EXPECT_TRUE(panel->tcPersEven->tabToolTip(panel->tcPersEven->currentIndex()).contains(QStringLiteral("&lt;b&gt;")));
    selectTab(21);
    // A list of -1 keeps the IN filter valid SQL while it matches no event, which an empty tab
    // needs.
    EXPECT_EQ(panel->typeList(), QStringLiteral("-1"));
    EXPECT_EQ(panel->model()->rows().size(), 0u);
    EXPECT_EQ(panel->bnAddPersEven->property("Tag").toInt(), -1);
    EXPECT_EQ(w->persEvenColumnSet(), 9); // set 9 leaves the columns as they were
    // Set 5 is left over from tab 20. The window reports the tab's number 9, while the model keeps
    // the last set it could use.
    EXPECT_EQ(panel->model()->columnSet()->set, 5);
    // Emptied just before the click, so the check below speaks about this click alone.
    calls.clear();
    panel->bnAddPersEven->click();
    // The click's handling, queued parts included, is over.
    kl::test::runQueued();
    EXPECT_TRUE(calls.isEmpty());
}

// A tab change with the query closed must update the column set and the button, yet neither
// rewrite the SQL nor open the query.
TEST_F(EventsPages, TabChangeWhileEventsAreClosedKeepsTheQuery)
{
    persons->clear();
    dmMain->qryPersEven->close();
    // Taken after closing, as the text that has to be the same after the tab change.
    const QString sql = dmMain->qryPersEven->sqlText();
    selectTab(3);
    EXPECT_EQ(dmMain->qryPersEven->sqlText(), sql);
    EXPECT_FALSE(dmMain->qryPersEven->active());
    EXPECT_EQ(w->persEvenColumnSet(), 2);
    EXPECT_NE(panel->bnAddPersEven->menu(), nullptr);
    // Loading the tabs (a project opens) sets the first tab's filter even while closed.
    selectTab(1);
    persons->dsPersDataChange(true);
    // Puts the education filter into the query first. Otherwise the first tab's filter expected
    // below could simply be what was there before.
    selectTab(3);
    ASSERT_EQ(dmMain->qryPersEven->line(20), QStringLiteral("(PE.EVEN_TYPE_ID IN (46,93,78,108,109))"));
    dmMain->qryPersEven->close();
    persons->LoadPersEvenTabs();
    EXPECT_EQ(dmMain->qryPersEven->line(20), QStringLiteral("(0 = 0)"));
    // Loading the tabs also sets a second line that excludes type 67, so both lines must match the
    // first tab before the query is opened again.
    EXPECT_EQ(dmMain->qryPersEven->line(75), QStringLiteral("(PE.EVEN_TYPE_ID <> 67) AND"));
    EXPECT_FALSE(dmMain->qryPersEven->active());
}

TEST_F(EventsPages, TypeTreeReloadsWithNewTypes)
{
    EventsPage* page = openEventsPage();
    ASSERT_TRUE(page->focusTypeNode(true, 2));
    // Inserted behind the page's back. The tree does not know the type until reloadTypeTree(),
    // which the failed focus below confirms.
    dmMain->ADOConnection.exec(QStringLiteral("INSERT INTO EVEN_TYPE (EVEN_TYPE_ID, EVEN_CAT_ID, EVEN_TYPE_NAME, IS_SHOW, "
                                              "ET_COUNT) VALUES (500, 2, 'Christening feast', 1, 0)"));
    EXPECT_FALSE(page->focusTypeNode(false, 500));
    page->reloadTypeTree();
    // The category stays focused over the reload and its filter is built again. The list starts
    // with -1, so it stays valid SQL even for a category without types.
    EXPECT_EQ(dmMain->qryEvenPers->line(22).startsWith(QStringLiteral("(PE.EVEN_TYPE_ID IN (-1,")), true);
    EXPECT_TRUE(page->focusTypeNode(false, 500));
    // The new type has no events yet, so focusing it must empty the list.
    EXPECT_EQ(page->model()->rowCount(), 0);
}

// Checks the fold commands first, then that the tree and the new-event menu follow changes made on
// the reference page.
TEST_F(EventsPages, TypeTreeFoldsAndFollowsTheReferenceBook)
{
    EventsPage* page = openEventsPage();
    QTreeView* tree = page->tlEvenType();
    const QModelIndex root = tree->model()->index(0, 0);
    ASSERT_TRUE(root.isValid());
    // The group's fold commands: buttons above the tree and its context menu.
    for (const char* name : {"bnExpandAllEvenType", "bnCollapseAllEvenType"}) {
        QAction* a = w->action(QString::fromLatin1(name));
        ASSERT_NE(a, nullptr) << name;
        EXPECT_FALSE(a->icon().isNull()) << name;
        EXPECT_FALSE(a->text().isEmpty()) << name;
        EXPECT_TRUE(page->pmEvenType->actions().contains(a)) << name;
        // The button is searched by the command's name inside the navigation bar, so an action
        // that exists but has no button there fails.
        EXPECT_NE(w->dxNavBar->findChild<QToolButton*>(QString::fromLatin1(name)), nullptr) << name;
    }
    w->action(QStringLiteral("bnCollapseAllEvenType"))->trigger();
    EXPECT_FALSE(tree->isExpanded(root));
    w->action(QStringLiteral("bnExpandAllEvenType"))->trigger();
    EXPECT_TRUE(tree->isExpanded(root));
    const QModelIndex child = tree->model()->index(0, 0, root);
    ASSERT_TRUE(child.isValid());
    // Expanding has to reach below the root. A category without types cannot expand, so it passes
    // as well.
    EXPECT_TRUE(!tree->model()->hasChildren(child) || tree->isExpanded(child));

    // A type made on the reference page shows in the tree and, offered in the
    // menu, in the persons page's new-event menu.
    db::Connection& c = dmMain->ADOConnection;
    // Scripted for new types only: other modes return false and change nothing. No key is given in
    // the insert, so the database assigns one, which goes back through id.
    mainHooks().editors.ShowEventType = [&c](int mode, int, int& id) {
        if (mode != 0)
            return false;
        c.exec(QStringLiteral("INSERT INTO EVEN_TYPE (EVEN_CAT_ID, EVEN_TYPE_NAME, IS_SHOW, ET_COUNT) "
                              "VALUES (2, 'Christening feast', 1, 0)"));
        id = static_cast<int>(c.lastInsertId());
        return true;
    };
    w->SwitchMainPage(TfmMain::pgRefer);
    w->dxNavBarItemSOURClick(ReferencePage::kEvenType);
    w->dxNavBar->selectItem(TfmMain::grpRefer, ReferencePage::kEvenType);
    // The next command works on the book that is open, so the test stops here if the event types
    // are not the current one.
    ASSERT_EQ(w->pcRefer->currentIndex(), ReferencePage::kEvenType);
    w->referPage->commands().bnNewReferClick(-2);
    const int typeId = scalar(QStringLiteral("SELECT EVEN_TYPE_ID FROM EVEN_TYPE WHERE EVEN_TYPE_NAME = 'Christening feast'"));
    ASSERT_GT(typeId, 0);
    // The test makes no reload call here, unlike in the test before. The tree has to pick up the
    // new type by itself.
    EXPECT_TRUE(page->focusTypeNode(false, typeId));
    QStringList menu;
    for (QAction* a : panel->pmNewEvent->actions())
        menu << a->objectName();
    EXPECT_TRUE(menu.contains(QStringLiteral("pmNewEvent%1").arg(typeId))) << menu.join(u' ').toStdString();

    // A new category, too.
    ui::ScriptedModals modals;
    // The script must be queued before the command is called, because the dialog opens and closes
    // within that call. It types the name and accepts, as a user would.
    modals.push([](QDialog& d) {
        d.findChild<QLineEdit*>(QStringLiteral("edCatName"))->setText(QStringLiteral("Guild feasts"));
        d.accept();
        return int(QDialog::Accepted);
    });
    w->referPage->commands().bnNewCategoryClick();
    const int catId = scalar(QStringLiteral("SELECT EVEN_CAT_ID FROM EVEN_CAT WHERE EVEN_CAT_NAME = 'Guild feasts'"));
    ASSERT_GT(catId, 0);
    EXPECT_TRUE(page->focusTypeNode(true, catId));
}

TEST_F(EventsPages, EventCaptionsEditTheirEventInTableAndCard)
{
    // The birth caption carries the birth event; its click runs the grid's edit.
    auto clickCaption = [this](const QString& name) {
        auto* caption = persons->lcPers->window()->findChild<QLabel*>(name);
        ASSERT_NE(caption, nullptr) << name.toStdString();
        QTest::mouseClick(caption, Qt::LeftButton);
    };
    selectTab(1);
    clickCaption(QStringLiteral("dxLayoutControl1Item1Caption"));
    // The edit does not have to run inside the click, so the test waits for the log to grow. The
    // assertion after it protects the access to calls[0].
    kl::test::waitFor([this] { return calls.size() == 1; });
    ASSERT_EQ(calls.size(), 1);
    // Mode 1 is an edit, 67 the birth type, -1 means no main person, and the last number is
    // Robert's birth event.
    EXPECT_EQ(calls[0], QStringLiteral("1 67 -1 %1").arg(id("birth:Robert")));
    // A caption without an event (no burial) does nothing.
    clickCaption(QStringLiteral("dxLayoutControl1Item2Caption"));
    // Gives a queued edit the chance to run. Without this, the unchanged count could merely mean
    // that the edit was still waiting.
    QCoreApplication::processEvents();
    EXPECT_EQ(calls.size(), 1);

    // The card view shows the events panel too, and its caption edits the same way.
    w->action(QStringLiteral("bnViewCard"))->trigger();
    ASSERT_EQ(w->pcPers->currentIndex(), 1);
    // There is one events panel that moves between the two views, so the test checks its parent
    // and not a second copy.
    EXPECT_TRUE(persons->lcPersCard->isAncestorOf(panel));
    EXPECT_TRUE(panel->isVisibleTo(persons->lcPersCard));
    EXPECT_GT(panel->model()->rowCount(), 0);
    clickCaption(QStringLiteral("dxLayoutControl3Item1Caption"));
    kl::test::waitFor([this] { return calls.size() == 2; });
    // value(1) gives an empty string if the wait ran out, so the check fails where an index would
    // run past the end of the list.
    EXPECT_EQ(calls.value(1), QStringLiteral("1 67 -1 %1").arg(id("birth:Robert")));
    w->action(QStringLiteral("bnViewTable"))->trigger();
    ASSERT_EQ(w->pcPers->currentIndex(), 0);
    // Going back must take the panel out of the card again and return it to its place in the table
    // view.
    EXPECT_FALSE(persons->lcPersCard->isAncestorOf(panel));
    EXPECT_TRUE(persons->lcPersEvenItem->isAncestorOf(panel));
}

TEST_F(EventsPages, EventDocumentsInTheSharedDocumentsPanel)
{
    db::Connection& c = dmMain->ADOConnection;
    // The document is attached to Robert's marriage and to no other event, which makes a list that
    // fails to follow the selection visible.
    c.exec(QStringLiteral("INSERT INTO DOC (ALBUM_ID, DOC_NAME, FILE_PATH, FILE_EXT) VALUES (1, 'Marriage entry', "
                          "'/nowhere/marriage.pdf', 'PDF')"));
    const int doc = static_cast<int>(c.lastInsertId());
    c.exec(QStringLiteral("INSERT INTO PERS_EVEN_DOC (PERS_EVEN_ID, DOC_ID, SEL_DOC) VALUES (?, ?, 0)"),
           {{{}, id("marr:Robert")}, {{}, doc}});
    EventsPage* page = openEventsPage();
    ASSERT_NE(page->evenDocPanel, nullptr);
    // The page's gallery pointer is the shared panel's own gallery, so counting through the page
    // looks at what the panel displays.
    EXPECT_EQ(page->dxGalleryControlEvenDoc, page->evenDocPanel->gallery);
    EXPECT_NE(page->lcEvenPers->findChild<QToolButton*>(QStringLiteral("bnAddEvenDoc")), nullptr);
    // Adds up the items of all groups, so the count does not depend on how the gallery splits the
    // documents.
    auto items = [page] {
        int n = 0;
        for (int g = 0; g < page->dxGalleryControlEvenDoc->groupCount(); ++g)
            n += static_cast<int>(page->dxGalleryControlEvenDoc->group(g).items.size());
        return n;
    };
    // The married couple's event lists its document, the next event none.
    ASSERT_TRUE(page->locate(id("marr:Robert")));
    EXPECT_EQ(page->evenDocPanel->currentDocId(), doc);
    EXPECT_EQ(items(), 1);
    ASSERT_TRUE(page->locate(id("birth:Robert")));
    EXPECT_EQ(page->evenDocPanel->currentDocId(), -1);
    EXPECT_EQ(items(), 0);
    // Returning to the marriage shows that the list is filled again after having been emptied, and
    // not just loaded once.
    ASSERT_TRUE(page->locate(id("marr:Robert")));
    EXPECT_EQ(items(), 1);
    EXPECT_TRUE(page->evenDocPanel->onItsPage());
}

TEST_F(EventsPages, NewEventMenuOfAllShownTypes)
{
    // Called directly, this builds the menu from all shown types, whatever the current tab lists.
    panel->BuildNewEventMenu();
    QStringList names;
    for (QAction* a : panel->pmNewEvent->actions())
        if (!a->isSeparator())
            names << a->text();
    ASSERT_GT(names.size(), 2);
    EXPECT_EQ(names.last(), GetUIString(sOther) + QStringLiteral("..."));
    // "Other..." closes the menu and is not part of the alphabetical order, so it is taken off
    // before sorting.
    names.removeLast();
    QStringList sorted = names;
    // The expected order ignores case. A plain comparison would put all capital letters before the
    // small ones and give a different order for mixed names.
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    EXPECT_EQ(names, sorted);
    EXPECT_FALSE(names.contains(QStringLiteral("Academic leave"))); // IS_SHOW 0
    // Equal counts show that no shown type is missing. Together with the sorted comparison this
    // covers the complete menu.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM EVEN_TYPE WHERE IS_SHOW <> 0")), names.size());
}

TEST_F(EventsPages, FrequencyLimitRefusesOnlyTheTypesOwnItem)
{
    // Robert has his birth; birth allows one per person.
    env.dialogs.answer(ui::Button::Ok);
    panel->bnAddPersEvenClick(67);
    ASSERT_EQ(env.dialogs.asked().size(), 1u);
    EXPECT_EQ(env.dialogs.asked()[0].caption, QStringLiteral("Error"));
    EXPECT_EQ(env.dialogs.asked()[0].text, GetUIString(sWarnAddPersEven));
    // The refusal has to come before the editor opens, so the log is still empty.
    EXPECT_TRUE(calls.isEmpty());
    // The context item (0), "Other..." (-1), the plain button and a type without limit open the editor.
    dmMain->ADOConnection.exec(QStringLiteral("UPDATE EVEN_TYPE SET ET_COUNT = 0 WHERE EVEN_TYPE_ID = 32"));
    panel->bnAddPersEvenClick(0);
    panel->bnAddPersEvenClick(-1);
    panel->bnAddPersEvenClick(32);
    // The second argument false stands for the plain button. The same type that was refused above
    // now opens the editor.
    panel->bnAddPersEvenClick(67, false);
    EXPECT_EQ(calls.size(), 4);
    // Mode 0 for a new event, type 0 as passed in, Robert as the main person, and -1 because there
    // is no event yet.
    EXPECT_EQ(calls[0], QStringLiteral("0 0 %1 -1").arg(id("Robert")));
    EXPECT_EQ(env.dialogs.asked().size(), 1u);
}

TEST_F(EventsPages, NewDivorceMarksExactlyThatCouple)
{
    const int daniel = id("Daniel"), susan = id("Susan");
    // The test data already contains a divorced couple. Clearing the marks first means that a mark
    // found later was set by this test.
    dmMain->ADOConnection.exec(QStringLiteral("UPDATE FAM SET IS_RAZVOD = 0"));
    ASSERT_TRUE(persons->locate(daniel));
    persons->dsPersDataChange(true);
    newType = 85;
    newPerson2 = susan;
    panel->bnAddPersEvenClick(85);
    EXPECT_EQ(scalar(QStringLiteral("SELECT IS_RAZVOD FROM FAM WHERE PERS1_ID = ? AND PERS2_ID = ?"), {{{}, daniel}, {{}, susan}}), 1);
    // The couple's own row is checked above; a total of one shows that no other family was marked
    // along with it.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM FAM WHERE IS_RAZVOD <> 0")), 1);
    // A divorce with one partner marks nothing.
    dmMain->ADOConnection.exec(QStringLiteral("UPDATE FAM SET IS_RAZVOD = 0"));
    newPerson2 = 0;
    panel->bnAddPersEvenClick(85);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM FAM WHERE IS_RAZVOD <> 0")), 0);
    // From the events page too.
    EventsPage* page = openEventsPage();
    ASSERT_TRUE(page->focusTypeNode(false, 85));
    // The events page passes no person, so the scripted editor needs both partners from the test.
    newPerson = daniel;
    newPerson2 = susan;
    page->bnAddEvenPersClick();
    EXPECT_EQ(calls.last(), QStringLiteral("0 85 -1 -1"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM FAM WHERE IS_RAZVOD <> 0")), 1);
    // A category node opens the editor without a type.
    ASSERT_TRUE(page->focusTypeNode(true, 2));
    newType = 23;
    page->bnAddEvenPersClick();
    // A category has no type of its own, so the editor receives -1 and the type is chosen there,
    // here 23.
    EXPECT_EQ(calls.last(), QStringLiteral("0 -1 -1 -1"));
}

TEST_F(EventsPages, BirthAndDivorceRefreshTheirLists)
{
    // The editor's save writes the person's birth date; the persons list shows it.
    const int helen = id("Helen");
    // Birth is limited to one per person, so with Helen's existing birth the click would be
    // refused and the editor would not open.
    dmMain->ADOConnection.exec(QStringLiteral("DELETE FROM PERS_EVEN WHERE PERS_EVEN_ID = ?"), {{{}, id("birth:Helen")}});
    ASSERT_TRUE(persons->locate(helen));
    persons->dsPersDataChange(true);
    dmMain->ADOConnection.exec(QStringLiteral("INSERT INTO DATES (STYLE_ID, TYPE_ID, TYPE_D1, D1, M1, Y1, DATE_STR) "
                                              "VALUES (0, 1, 1, 3, 9, 1953, '03.09.1953')"));
    const int date = static_cast<int>(dmMain->ADOConnection.lastInsertId());
    // Replaces the fixture's editor, which does not touch the person's row. This one also writes
    // BIRTH_DATE_ID, the value the persons list displays.
    mainHooks().editors.ShowEvenPers = [&](int, int type, int pers, int& newId, int, int) {
        dmMain->ADOConnection.exec(QStringLiteral("INSERT INTO PERS_EVEN (EVEN_TYPE_ID, PERS_ID, DATE_ID) VALUES (?, ?, ?)"),
                                   {{{}, type}, {{}, pers}, {{}, date}});
        newId = static_cast<int>(dmMain->ADOConnection.lastInsertId());
        dmMain->ADOConnection.exec(QStringLiteral("UPDATE PERS SET BIRTH_DATE_ID = ? WHERE PERS_ID = ?"), {{{}, date}, {{}, pers}});
        return true;
    };
    panel->bnAddPersEvenClick(67);
    const int row = persons->model()->rowOfKey(helen);
    // Read from the model without any reload by the test, so the value is right only if adding a
    // birth refreshes the list.
    EXPECT_EQ(persons->model()->value(row, QStringLiteral("BIRTH_DATE_ID")).toInt(), date);
    // The refresh must not move the selection away from Helen.
    EXPECT_EQ(persons->currentId(), helen);

    // Deleting a divorce (whose delete undoes the family's mark) refreshes the families list.
    mainHooks().editors.DeleteEvenPers = [](int eventId, bool) {
        dmMain->ADOConnection.exec(QStringLiteral("UPDATE FAM SET IS_RAZVOD = 0"));
        dmMain->ADOConnection.exec(QStringLiteral("DELETE FROM PERS_EVEN WHERE PERS_EVEN_ID = ?"), {{{}, eventId}});
        return true;
    };
    w->dxNavBar->setActiveGroup(TfmMain::grpFam);
    FamiliesModel* families = w->famPage->model();
    // Despite its name this holds a row number in the families model, not a person's key. A
    // negative value means the family was not found, hence the assertion below.
    const int daniel = families->rowOfKey(scalar(QStringLiteral("SELECT FAM_ID FROM FAM WHERE IS_RAZVOD <> 0")));
    ASSERT_GE(daniel, 0);
    // Shows the mark is set before the delete, so the 0 at the end is a real change in the same
    // row.
    EXPECT_EQ(families->value(daniel, QStringLiteral("IS_RAZVOD")).toInt(), 1);
    EventsPage* page = openEventsPage();
    ASSERT_TRUE(page->locate(id("div:Daniel")));
    env.tasks.answer(ui::Button::Yes);
    page->bnDelEvenPersClick();
    EXPECT_EQ(families->value(daniel, QStringLiteral("IS_RAZVOD")).toInt(), 0);
}

TEST_F(EventsPages, ManualOrderFromTheButtonsSurvivesAReload)
{
    const int a = id("resA"), b = id("resB"), c = id("resC");
    // Keys of the rows without a date, in grid order. The dated rows between them are left out.
    auto undated = [this] {
        QList<int> out;
        for (const auto& r : panel->model()->rows())
            if (!r.dated)
                out << r.persEvenId;
        return out;
    };
    ASSERT_EQ(undated(), (QList<int>{a, b, c}));
    // At one row a press, C first passes the dated row below it: A, B, dated, C. B then needs two
    // presses, one for that row and one for C, which leaves A, dated, C, B.
    focusEvent(c);
    panel->bnEventDownClick();
    focusEvent(b);
    panel->bnEventDownClick();
    focusEvent(b);
    panel->bnEventDownClick();
    const QList<int> shown = gridEvents();
    EXPECT_EQ(shown.indexOf(a), 0);
    EXPECT_LT(shown.indexOf(c), shown.indexOf(b));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM EVEN_SORT WHERE PERS_ID = ?"), {{{}, id("Robert")}}), 3);
    // Loads the events again. The same order afterwards must come from the saved EVEN_SORT rows
    // and not from the model's memory.
    persons->dsPersDataChange(true);
    EXPECT_EQ(gridEvents(), shown);
    // Refused: a dated row, the first row up, another tab.
    const int writes = scalar(QStringLiteral("SELECT MAX(EVEN_SORT_ID) FROM EVEN_SORT"));
    focusEvent(id("birth:Robert"));
    panel->bnEventUpClick();
    focusEvent(a);
    panel->bnEventUpClick();
    EXPECT_EQ(gridEvents(), shown);
    selectTab(7);
    panel->bnEventDownClick();
    EXPECT_EQ(scalar(QStringLiteral("SELECT MAX(EVEN_SORT_ID) FROM EVEN_SORT")), writes);
}

TEST_F(EventsPages, LifePathGetsTheGridsRowsInGridOrder)
{
    panel->bnShowPathClick();
    // A fatal check, since the loop uses one index for both lists.
    ASSERT_EQ(path.size(), panel->model()->rows().size());
    for (size_t i = 0; i < path.size(); ++i)
        EXPECT_EQ(path[i].EVEN_TYPE_NAME, panel->model()->rows()[i].typeName);
    EXPECT_EQ(path.front().EVEN_TYPE_NAME, QStringLiteral("Residence")); // undated first
    // The three undated residences take positions 0 to 2, so position 3 is the first dated row.
    EXPECT_GE(path[3].REC_NO, 0);
}

// The deleting question changes with the event's type. The second value of the scripted answer is
// the check box, which decides whether the person or the family goes too.
TEST_F(EventsPages, DeleteQuestionsAndWhatTheyDelete)
{
    // A birth: the text names the person, the box deletes the person as well.
    const int helen = id("Helen");
    ASSERT_TRUE(persons->locate(helen));
    persons->dsPersDataChange(true);
    focusEvent(id("birth:Helen"));
    env.tasks.answer(ui::Button::Yes, true);
    panel->bnDelPersEvenClick();
    ASSERT_EQ(env.tasks.askedTasks().size(), 1u);
    // Used only before the next question is asked, because a growing list may move its elements.
    const ui::Task& t = env.tasks.askedTasks()[0];
    EXPECT_EQ(t.title, QStringLiteral("Do you really want to delete the event \"Birth\" ?"));
    EXPECT_EQ(t.text, QStringLiteral("The birth event will be removed from Helen Whitaker life.\nATTENTION: If you want to "
                                     "also remove the person Helen Whitaker, then check the following flag"));
    EXPECT_EQ(t.verificationText, QStringLiteral("Delete person: Helen Whitaker"));
    // The ticked box has deleted Helen herself. A birth event alone would leave her row in place.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PERS WHERE PERS_ID = ?"), {{{}, helen}}), 0);
    // Other types: no box; No deletes nothing.
    ASSERT_TRUE(persons->locate(id("Robert")));
    persons->dsPersDataChange(true);
    focusEvent(id("resA"));
    env.tasks.answer(ui::Button::No);
    panel->bnDelPersEvenClick();
    EXPECT_EQ(env.tasks.askedTasks()[1].text, QStringLiteral("Event Residence will be removed from Robert Whitaker"));
    EXPECT_TRUE(env.tasks.askedTasks()[1].verificationText.isEmpty());
    // The answer was No, so the event must still be there.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PERS_EVEN WHERE PERS_EVEN_ID = ?"), {{{}, id("resA")}}), 1);
    // A marriage deletes the family of exactly that couple.
    focusEvent(id("marr:Robert"));
    env.tasks.answer(ui::Button::Yes, true);
    panel->bnDelPersEvenClick();
    EXPECT_EQ(env.tasks.askedTasks()[2].verificationText, QStringLiteral("Delete family: Robert Whitaker - Claire Whitaker"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM FAM WHERE FAM_ID = ?"), {{{}, id("fam:Robert")}}), 0);
    // On the events page: a marriage whose couple has no family keeps the families.
    EventsPage* page = openEventsPage();
    const int families = scalar(QStringLiteral("SELECT COUNT(*) FROM FAM"));
    // Pairs Arthur with Emily in the event only. The box is ticked below, but no family consists
    // of these two, so none may be deleted.
    dmMain->ADOConnection.exec(QStringLiteral("UPDATE PERS_EVEN SET PERS_ID2 = ? WHERE PERS_EVEN_ID = ?"),
                               {{{}, id("Emily")}, {{}, id("marr:Arthur")}});
    // The row was changed directly in the database, so the page has to read it again before the
    // event is located.
    page->refreshEvents(-1);
    ASSERT_TRUE(page->locate(id("marr:Arthur")));
    env.tasks.answer(ui::Button::Yes, true);
    page->bnDelEvenPersClick();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM FAM")), families);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PERS_EVEN WHERE PERS_EVEN_ID = ?"), {{{}, id("marr:Arthur")}}), 0);
    EXPECT_EQ(page->model()->rowOfKey(id("marr:Arthur")), -1);
}

TEST_F(EventsPages, EventsPageFiltersByTheTypeTree)
{
    EventsPage* page = openEventsPage();
    const int all = scalar(QStringLiteral("SELECT COUNT(*) FROM PERS_EVEN"));
    EXPECT_EQ(page->model()->rowCount(), all);
    EXPECT_EQ(w->dxNavBar->groupCaption(TfmMain::grpEven), navGroupCaption(GetUIString(sPersEvents), all));
    // The where text is an independent count of what a node should list. Category 1 is the node
    // for everything, hence the condition that is always true.
    struct Case {
        bool category;
        int id;
        QString where;
    } cases[] = {
        {false, 67, QStringLiteral("EVEN_TYPE_ID = 67")},
        {true, 3, QStringLiteral("EVEN_TYPE_ID IN (SELECT EVEN_TYPE_ID FROM EVEN_TYPE WHERE EVEN_CAT_ID = 3)")},
        {true, 1, QStringLiteral("1 = 1")},
    };
    for (const Case& c : cases) {
        // The order of the cases matters: the last one lifts the filter, so the events located
        // after the loop are in the list.
        ASSERT_TRUE(page->focusTypeNode(c.category, c.id));
        EXPECT_EQ(page->model()->rowCount(), scalar(QStringLiteral("SELECT COUNT(*) FROM PERS_EVEN WHERE ") + c.where)) << c.id;
    }
    // Header of a couple's event, and the panel built once per event.
    ASSERT_TRUE(page->locate(id("marr:Robert")));
    EXPECT_EQ(w->lblHeader2->text(), QStringLiteral("Marriage: Robert Whitaker - Claire Whitaker"));
    const int builds = page->panelBuilds();
    page->dsEvenPersDataChange();
    // Announcing the same event again must not rebuild its panel, while moving to another event
    // below adds exactly one build.
    EXPECT_EQ(page->panelBuilds(), builds);
    ASSERT_TRUE(page->locate(id("birth:Robert")));
    EXPECT_EQ(page->panelBuilds(), builds + 1);
    // The date column sorts by the dates.
    const int dateCol = page->model()->columnOfField(QStringLiteral("DATE_ID"));
    page->grdEven->sortByColumn(dateCol, Qt::AscendingOrder);
    EXPECT_EQ(page->model()->value(0, QStringLiteral("DATE_STR")).toString(), QString()); // undated first
    // Sorting moves the rows but must keep the same event current, not the same row number.
    EXPECT_EQ(page->currentId(), id("birth:Robert"));
    // The reference page's expand-all command reaches the tree.
    ASSERT_NE(page->tlEvenType(), nullptr);
    page->tlEvenType()->expandAll();
}

TEST_F(EventsPages, MainPathThroughTheEventsPage)
{
    EventsPage* page = openEventsPage();
    ASSERT_TRUE(page->focusTypeNode(false, 67));
    const int births = page->model()->rowCount();
    // The page starts the editor without a person, so the scripted editor takes James from here.
    newPerson = id("James");
    page->bnAddEvenPersClick();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0], QStringLiteral("0 67 -1 -1"));
    // Adding leaves the page on the new event. Its key is kept for the edit and the delete that
    // follow.
    const int created = page->currentId();
    EXPECT_EQ(page->model()->rowCount(), births + 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT EVEN_TYPE_ID FROM PERS_EVEN WHERE PERS_EVEN_ID = ?"), {{{}, created}}), 67);
    w->action(QStringLiteral("bnEditEvenPers"))->trigger();
    // The triggered command does not have to finish at once, so the test waits for the second log
    // entry before it reads the result.
    kl::test::waitFor([this] { return calls.size() == 2; });
    EXPECT_EQ(calls.value(1), QStringLiteral("1 67 -1 %1").arg(created));
    EXPECT_EQ(dmMain->ADOConnection.scalar(QStringLiteral("SELECT NOTES FROM PERS_EVEN WHERE PERS_EVEN_ID = ?"), {{{}, created}}),
              QStringLiteral("edited"));
    // Yes with the box unticked: the third log entry must be the event's delete, and the person
    // stays.
    env.tasks.answer(ui::Button::Yes, false);
    w->action(QStringLiteral("bnDelEvenPers"))->trigger();
    kl::test::waitFor([this] { return calls.size() == 3; });
    EXPECT_EQ(calls.value(2), QStringLiteral("delete event %1").arg(created));
    EXPECT_EQ(page->model()->rowCount(), births);
    // The caption counts the events of the whole project, not just the filtered births.
    EXPECT_EQ(w->dxNavBar->groupCaption(TfmMain::grpEven),
              navGroupCaption(GetUIString(sPersEvents), scalar(QStringLiteral("SELECT COUNT(*) FROM PERS_EVEN"))));
    // Back on the persons page, the card command finds an event hidden by the filter.
    w->dxNavBar->setActiveGroup(TfmMain::grpPers);
    ASSERT_TRUE(persons->locate(id("Robert")));
    persons->dsPersDataChange(true);
    // The page is still filtered to births, so this residence is not in its list. The command has
    // to get past the filter to select it.
    focusEvent(id("resB"));
    panel->bnGotoEvenCardClick();
    EXPECT_EQ(w->pcMain->currentIndex(), TfmMain::pgEven);
    EXPECT_EQ(page->currentId(), id("resB"));
}

TEST_F(EventsPages, HostileRowsAreShownAsPlainData)
{
    // Type names and notes with markup, a dangling person and date, text in
    // number columns, a tab with a bad column set and icon, types of a tab
    // that do not exist.
    db::Connection& c = dmMain->ADOConnection;
    // The type name holds markup and an ampersand, and its limit is a word. Each of these is
    // checked separately further down.
    c.exec(QStringLiteral("INSERT INTO EVEN_TYPE (EVEN_TYPE_ID, EVEN_CAT_ID, EVEN_TYPE_NAME, IS_SHOW, ET_COUNT) VALUES "
                          "(600, 2, '<img src=\"/etc/passwd\">&Feast', 1, 'many')"));
    c.exec(QStringLiteral("INSERT INTO PERS_EVEN (EVEN_TYPE_ID, PERS_ID, PERS_ID2, DATE_ID, NOTES) VALUES (600, ?, 99999, "
                          "88888, '<a href=\"http://x\">x</a>')"),
           {{{}, id("Robert")}});
    const int hostile = static_cast<int>(c.lastInsertId());
    // SQLite stores text in a numeric column if it cannot be converted, so rows like this can
    // exist and must not stop the lists from loading.
    c.exec(QStringLiteral("INSERT INTO PERS_EVEN (EVEN_TYPE_ID, PERS_ID, DATE_ID) VALUES (23, 'abc', 'x')"));
    c.exec(QStringLiteral("INSERT INTO TABS (TAB_ID, TAB_NAME, TAB_HINT, SORT_NO, IMAGE_INDEX, COLUMN_SET) VALUES "
                          "(30, '<b>Bad</b>', '<i>hint</i>', 30, 99999, 'x')"));
    c.exec(QStringLiteral("INSERT INTO TAB_EVEN_TYPE (TAB_ID, EVEN_TYPE_ID, SORT_NO) VALUES (30, 600, 1)"));
    // The second type of the tab does not exist. It has to drop out of the type list, which leaves
    // 600 alone.
    c.exec(QStringLiteral("INSERT INTO TAB_EVEN_TYPE (TAB_ID, EVEN_TYPE_ID, SORT_NO) VALUES (30, 424242, 2)"));
    persons->LoadPersEvenTabs();
    persons->dsPersDataChange(true);
    // The event is listed although its second person and its date lead nowhere.
    ASSERT_TRUE(panel->locateEvent(hostile));
    selectTab(30);
    EXPECT_EQ(panel->typeList(), QStringLiteral("600"));
    EXPECT_EQ(panel->model()->rows().size(), 1u);
    EXPECT_TRUE(panel->tcPersEven->tabToolTip(panel->tcPersEven->currentIndex()).contains(QStringLiteral("&lt;i&gt;")));
    panel->BuildNewEventMenu();
    bool found = false;
    for (QAction* a : panel->pmNewEvent->actions())
        if (a->objectName() == QStringLiteral("pmNewEvent600")) {
            found = true;
            // In a Qt action's text a single ampersand marks a shortcut letter, so it is doubled
            // to be displayed as one.
            EXPECT_EQ(a->text(), QStringLiteral("<img src=\"/etc/passwd\">&&Feast"));
        }
    EXPECT_TRUE(found);
    // A limit that is not a number is no limit.
    panel->bnAddPersEvenClick(600);
    EXPECT_EQ(calls.size(), 1);
    EventsPage* page = openEventsPage();
    ASSERT_TRUE(page->focusTypeNode(false, 600));
    ASSERT_TRUE(page->locate(hostile));
    // With the plain text format the label displays the tags as characters. Automatic detection
    // could treat the name as rich text.
    EXPECT_EQ(w->lblHeader2->textFormat(), Qt::PlainText);
    // The second person has no row, so the header names Robert alone, without a dash.
    EXPECT_EQ(w->lblHeader2->text(), QStringLiteral("<img src=\"/etc/passwd\">&Feast: Robert Whitaker"));
    ASSERT_TRUE(page->focusTypeNode(true, 1));
    page->grdEven->sortByColumn(page->model()->columnOfField(QStringLiteral("DATE_ID")), Qt::AscendingOrder);
    // Sorting by date and by name makes the page handle the missing and malformed references. The
    // count below shows that no row was lost.
    page->grdEven->sortByColumn(page->model()->columnOfField(QStringLiteral("DISPLAY_NAME")), Qt::DescendingOrder);
    EXPECT_EQ(page->model()->rowCount(), scalar(QStringLiteral("SELECT COUNT(*) FROM PERS_EVEN")));
}

// Saves a picture of the widget and fails the test if it cannot be written. The file suffix
// selects the image format, and binDir() has to end with a separator for the path to work.
void saveShot(QWidget* w, const QString& name)
{
    const QString folder = kl::test::binDir() + QStringLiteral("../screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(w->grab().save(folder + QLatin1Char('/') + name));
}

TEST_F(EventsPages, Screenshots)
{
    // The panel a little higher than at start, as a user would drag it.
    if (auto* split = persons->lcPers->parentWidget(); split && split->inherits("QSplitter"))
        static_cast<QSplitter*>(split)->setSizes({520, 330});
    selectTab(3);
    // Lets queued work finish before the picture is taken, so that the window is captured with the
    // new tab in place.
    kl::test::runQueued();
    saveShot(w, QStringLiteral("person-events.png"));
    // The card view with the same events panel.
    w->action(QStringLiteral("bnViewCard"))->trigger();
    selectTab(1);
    kl::test::runQueued();
    saveShot(w, QStringLiteral("person-card-events.png"));
    // The list beside the card names the persons (its column is chosen once they are open).
    EXPECT_EQ(persons->grdPers2->model()->index(0, persons->grdPers2->modelColumn()).data().toString(),
              QStringLiteral("Thomas Whitaker"));
    w->action(QStringLiteral("bnViewTable"))->trigger();
    EventsPage* page = openEventsPage();
    page->tlEvenType()->expandAll();
    // Selects the node that lists everything, so that the marriage can be located whatever was
    // focused before.
    ASSERT_TRUE(page->focusTypeNode(true, 1));
    ASSERT_TRUE(page->locate(id("marr:Robert")));
    kl::test::runQueued();
    saveShot(w, QStringLiteral("events-page.png"));
}

} // namespace
