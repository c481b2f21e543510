// The reference-book page in the real main window, its editors replaced by
// recording stand-ins.
#include "MainWindowEnv.h"

#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
#include "database/panels/ReferencePanels.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/pages/PersonEventsPanel.h"
#include "mainwindow/pages/PersonsPage.h"
#include "mainwindow/pages/RecordDocsPanel.h"
#include "mainwindow/pages/ReferenceCommands.h"
#include "mainwindow/pages/ReferencePage.h"
#include "mainwindow/pages/SourcesPanel.h"
#include "platform/db/Connection.h"
#include "platform/db/DatasetModel.h"
#include "platform/db/Query.h"
#include "platform/shell/OpenUrl.h"
#include "platform/shell/WebLinks.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/IconGallery.h"
#include "platform/ui/SideBar.h"
#include "support/InterfaceLanguages.h"
#include "support/ProjectFixture.h"
#include "support/Wait.h"

#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QPainter>
#include <QPixmap>
#include <QImage>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QSettings>
#include <QSplitter>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>
#include <QTest>

#include <gtest/gtest.h>

using namespace kl;
using kl::test::MainWindowEnv;

namespace {

// Encodes a plain dark red image straight into memory: the buffer writes into the byte array, so
// what comes back is a complete PNG file that can be bound as a blob parameter. The pages test
// just whether a picture is present, so the content does not matter, but the bytes must decode as
// an image.
QByteArray png(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::darkRed);
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return bytes;
}

// A project with a few records in every book and events naming church 12.
void fillBooks(const QString& file)
{
    // A separate connection fills the project file before the main window opens it, so the
    // window's datasets find these rows on their first load. It is closed when the function
    // returns.
    db::Connection c;
    c.open(file);
    // The rows go in as one transaction, ended by the commit at the bottom; a new insert has to
    // stand before that commit.
    db::Transaction t(c);
    // The order matters: the delete test selects row 1 of the sources list and expects the
    // question to quote "Census 1897". The repositories, family lines and churches below depend on
    // their order in the same way.
    for (const char* s : {"Metric book 1890", "Census 1897", "Parish register"})
        c.exec(QStringLiteral("INSERT INTO SOUR (SOUR_NAME, LINK) VALUES (?, 'https://x.org')"), {{{}, QString::fromUtf8(s)}});
    c.exec(QStringLiteral("INSERT INTO REPO (REPO_NAME, EMAIL, WEB1) VALUES ('State archive', 'a@b.ru', 'www.x.org')"));
    // The second repository carries a script address and a local path in its link fields. The
    // links test clicks both and expects that nothing is opened.
    c.exec(QStringLiteral("INSERT INTO REPO (REPO_NAME, EMAIL, WEB1) VALUES ('Town archive', 'javascript:alert(1)', "
                          "'C:\\x.exe')"));
    for (const char* d : {"Rurikids", "Romanovs"})
        c.exec(QStringLiteral("INSERT INTO DYNASTY (DYNASTY_NAME) VALUES (?)"), {{{}, QString::fromUtf8(d)}});
    c.exec(QStringLiteral("INSERT INTO CHURCH (CHURCH_ID, CHURCH_NAME) VALUES (11, 'St Nicholas')"));
    // The churches get explicit ids because the events below refer to them by number. Church 12 is
    // the one whose events list is checked.
    c.exec(QStringLiteral("INSERT INTO CHURCH (CHURCH_ID, CHURCH_NAME) VALUES (12, 'Holy Trinity')"));
    c.exec(QStringLiteral("INSERT INTO PERS (PERS_ID, SEX, DISPLAY_NAME, IS_LIFE) VALUES (501, 'M', 'Ivan Petrov', 0)"));
    // Baptism (church field 232) in church 12, a wedding service elsewhere, and a
    // reward value 12 that must not show under the church.
    auto event = [&c](int id, int type, int field, int value) {
        // An event takes two rows: the event itself, tied to person 501, and one value row that
        // says which field holds which number. The event row goes first because the value row
        // refers to it.
        c.exec(QStringLiteral("INSERT INTO PERS_EVEN (PERS_EVEN_ID, EVEN_TYPE_ID, PERS_ID) VALUES (?, ?, 501)"),
               {{{}, id}, {{}, type}});
        c.exec(QStringLiteral("INSERT INTO PERS_EVEN_VALUE (PERS_EVEN_ID, EVEN_TYPE_FIELD_ID, VALUE_NUMBER) VALUES (?, ?, ?)"),
               {{{}, id}, {{}, field}, {{}, value}});
    };
    // The three events tell a correct filter from a loose one. For church 12 the list must hold
    // 901 alone: 902 names church 11, and 903 has the value 12 in a field that is not a church, so
    // matching on the number alone would give two rows.
    event(901, 32, 232, 12);
    event(902, 100, 215, 11);
    event(903, 39, 83, 12);
    // Three open tasks, which the side bar caption later counts as "Task list (3)".
    for (int i = 0; i < 3; ++i)
        c.exec(QStringLiteral("INSERT INTO TASK (SUBJECT, STATUS) VALUES (?, 0)"), {{{}, QStringLiteral("Task %1").arg(i)}});
    t.commit();
}

// One recorded editor call. A value of -1 means that the routine has no such argument or that no
// record was given; the delete fakes, for example, leave the mode at -1.
struct Call {
    QString routine;
    int mode = -1;
    // The id as it was on entry, before a fake writes a new one into the caller's variable. For
    // most routines it is the record; for ShowEvenPers it holds the event type.
    int id = -1;
    // The argument particular to a routine: the category for ShowEventType, the parent for
    // ShowBattle, and value * 100 + dict for ShowEvenPers.
    int extra = -1;
};

// Fixture with a filled project open in the real window and the editors replaced. A test drives
// the page through actions, views or command handlers, then reads the recorded calls, the dialogs
// that were asked, and the database. Each test gets its own project, so deletes do not carry over
// to the next one.
class ReferencePageTest : public ::testing::Test {
protected:
    // The order is fixed: the project must exist and be filled before the window opens it, and the
    // page pointer can be read only once the window exists. The final assertion is fatal, so a
    // test body does not run with a null page.
    void SetUp() override
    {
        const int id = env.addProject(QStringLiteral("Reference books"));
        fillBooks(env.projectFile(id));
        // The fakes are set before the window starts. They look up dmMain when they are called and
        // not when they are created, so it need not exist yet at this point.
        installFakes();
        w = env.start();
        w->openFromRecent(id);
        // A fixed size keeps the screenshots comparable; the battles screenshot also checks for
        // exactly 1600 by 1000.
        w->resize(1600, 1000);
        page = w->referPage;
        ASSERT_TRUE(page);
    }
    // The hooks and the URL opener outlive the fixture, while the lambdas in them capture this
    // object or a test's local variables. Both are cleared here so that the next test cannot call
    // into destroyed objects.
    void TearDown() override
    {
        mainHooks().editors = EditorHost{};
        shell::setUrlOpener({});
    }

    // Editors that record their call; a delete removes the row as the real ones do.
    void installFakes()
    {
        EditorHost& h = mainHooks().editors;
        // Builds a fake for the editors that take a mode and an id by reference. Mode 0 means a
        // new record, for which the fake hands back newId as if the editor had stored it; mode 1
        // means editing and leaves the id alone. The result is confirm, which plays the user's OK
        // or Cancel.
        auto show = [this](const char* name) {
            return [this, name](int mode, int& id) {
                // The call is recorded before the id is overwritten, so a test sees what the page
                // passed in: -1 for a new record, even when newId is 7.
                calls.push_back({QString::fromLatin1(name), mode, id});
                if (mode == 0)
                    id = newId;
                return confirm;
            };
        };
        // Builds a delete fake. The row really has to go, because the tests check the row count
        // and which record becomes current once the page has read the list again.
        auto del = [this](const char* name, const char* table, const char* key) {
            return [this, name, table, key](int id) {
                calls.push_back({QString::fromLatin1(name), -1, id});
                // Table and key names cannot be bound as SQL parameters, so they are put into the
                // text; they come from the literals below. The id is bound.
                dmMain->ADOConnection.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ?")
                                               .arg(QString::fromLatin1(table), QString::fromLatin1(key)),
                                           {{{}, id}});
                return true;
            };
        };
        h.ShowSour = show("ShowSour");
        h.ShowRepo = show("ShowRepo");
        h.ShowDynasty = show("ShowDynasty");
        h.ShowReward = show("ShowReward");
        h.ShowCemetery = show("ShowCemetery");
        h.ShowChurch = show("ShowChurch");
        // This editor has a category argument between the mode and the id, so it cannot use the
        // common fake. The category goes last in the record, into extra.
        h.ShowEventType = [this](int mode, int cat, int& id) {
            calls.push_back({QStringLiteral("ShowEventType"), mode, id, cat});
            if (mode == 0)
                id = newId;
            return confirm;
        };
        // Unlike the common fake this one does not report a new id. On an edit it can store a
        // picture first, which lets a test see whether the page reads the record again after the
        // editor returns true.
        h.ShowBattle = [this](int mode, int parent, int& id) {
            calls.push_back({QStringLiteral("ShowBattle"), mode, id, parent});
            if (mode == 1 && !battlePicture.isEmpty())
                dmMain->ADOConnection.exec(QStringLiteral("UPDATE BATTLE SET IMAGE_FOTO = ? WHERE BATTLE_ID = ?"),
                                           {{{}, battlePicture}, {{}, id}});
            return confirm;
        };
        h.DeleteSour = del("DeleteSour", "SOUR", "SOUR_ID");
        h.DeleteRepo = del("DeleteRepo", "REPO", "REPO_ID");
        h.DeleteEventType = del("DeleteEventType", "EVEN_TYPE", "EVEN_TYPE_ID");
        h.DeleteDynasty = del("DeleteDynasty", "DYNASTY", "DYNASTY_ID");
        h.DeleteReward = del("DeleteReward", "REWARD", "REWARD_ID");
        h.DeleteCemetery = del("DeleteCemetery", "CEMETERY", "CEMETERY_ID");
        h.DeleteChurch = del("DeleteChurch", "CHURCH", "CHURCH_ID");
        h.DeleteBattle = del("DeleteBattle", "BATTLE", "BATTLE_ID");
        // Record id and dictionary number are packed into one integer: battle 2 with dictionary 3
        // gives 2 * 100 + 3 = 203. This stays unambiguous while the dictionary number is below
        // 100. Returning false plays a cancelled editor, so no event is written.
        h.ShowEvenPers = [this](int mode, int type, int, int& id, int value, int dict) {
            calls.push_back({QStringLiteral("ShowEvenPers"), mode, type, value * 100 + dict});
            return false;
        };
        h.DeleteEvenPers = [](int, bool) { return false; };
    }

    // Opens a sheet the way the side bar does: main page, click handler, then the selected item.
    // The kind is also the tab index, from 0 for sources to 8 for battles. A failed assertion
    // leaves this helper but not the calling test, so look at the first failure reported.
    void show(int kind)
    {
        w->SwitchMainPage(TfmMain::pgRefer);
        w->dxNavBarItemSOURClick(kind);
        w->dxNavBar->selectItem(TfmMain::grpRefer, kind);
        ASSERT_EQ(w->pcRefer->currentIndex(), kind);
    }
    // Moves the current cell as a user would, and the tests rely on the dataset following it. The
    // sheet must have a grid and the row must exist; battles live in a tree and are reached
    // through battleNode instead.
    void selectRow(int kind, int row)
    {
        QTableView* g = page->sheet(kind).grid;
        g->setCurrentIndex(g->model()->index(row, 0));
    }
    // Goes from the battle id to its row in the dataset and from there to the tree index. An id
    // that is not in the dataset gives row -1 and an invalid index, which the delete test uses to
    // show that a node is gone.
    QModelIndex battleNode(int battleId) const
    {
        const ReferencePage::Sheet& s = page->sheet(ReferencePage::kBattle);
        const int row = dmMain->qryBattle->find(QStringLiteral("BATTLE_ID"), battleId);
        return s.treeModel->indexOfRow(row);
    }
    // The same route for event categories. The model is taken from the view with an unchecked
    // cast, so this holds as long as the category tree sits directly on a DatasetTreeModel, with
    // no proxy between.
    QModelIndex categoryNode(int catId) const
    {
        const int row = dmMain->qryEventCat->find(QStringLiteral("EVEN_CAT_ID"), catId);
        return static_cast<const db::DatasetTreeModel*>(page->tlEventCat->model())->indexOfRow(row);
    }
    void trigger(const char* action) { w->action(QString::fromLatin1(action))->trigger(); }
    QVariant scalar(const QString& sql) { return dmMain->ADOConnection.scalar(sql); }

    MainWindowEnv env;
    // Runs a prepared function in place of a modal dialog, so that a test is not blocked by one;
    // see the new category test.
    ui::ScriptedModals modals;
    TfmMain* w = nullptr;
    ReferencePage* page = nullptr;
    std::vector<Call> calls;
    // What the editor fakes return. Set it to false to play Cancel and keep the page on its
    // current record.
    bool confirm = true;
    // The id the fakes report for a new record; -1 leaves the caller without one.
    int newId = -1;
    // Written into the battle by the next edit; while it is empty an edit changes nothing.
    QByteArray battlePicture;
};

TEST_F(ReferencePageTest, NineSheetsInOrderWithTheirLists)
{
    // Both arrays are indexed by sheet kind, so their order is part of the check. Entry 3, the
    // places sheet, has no list name here and is skipped after its tab name has been compared.
    const char* const sheets[] = {"tsSOUR", "tsREPO", "tsEvenType", "tsPLACE", "tsDYNA",
                                  "tsREWARD", "tsCemetery", "tsChurch", "tsBattle"};
    const char* const lists[] = {"grdSour", "grdRepo", "grdEvenType", nullptr, "grdDyna",
                                 "grdReward", "grdCemetery", "grdChurch", "tlBattle"};
    ASSERT_EQ(w->pcRefer->count(), 9);
    for (int k = 0; k < 9; ++k) {
        EXPECT_EQ(w->pcRefer->widget(k)->objectName(), QString::fromLatin1(sheets[k]));
        if (!lists[k])
            continue;
        EXPECT_TRUE(w->pcRefer->widget(k)->findChild<QWidget*>(QString::fromLatin1(lists[k]))) << lists[k];
        // A sub-page is registered under main page * 100 + sheet, so the churches sheet, for
        // instance, is found at pgRefer * 100 + 7.
        EXPECT_TRUE(w->pages.value(TfmMain::pgRefer * 100 + k).panel) << k;
    }
    // The sources' panel frame holds the sources panel and the source's notes.
    EXPECT_TRUE(page->sourPanelHost()->findChild<QWidget*>(QStringLiteral("SourcesPanel")));
    EXPECT_TRUE(page->sourPanelHost()->findChild<QWidget*>(QStringLiteral("edSourNotes")));
}

// New, edit (also by double click) and delete of each book call its routines.
TEST_F(ReferencePageTest, CommandsCallTheBooksRoutinesAndDeleteFocusesTheNextRow)
{
    // One book and what its commands must do. The question is null where the second row's name
    // does not come from fillBooks; the text is then not compared, but the dialog must still
    // appear.
    struct Case {
        int kind;
        const char* show;
        const char* del;
        const char* table;
        const char* key;
        const char* question; // with the second row's name
    };
    const Case cases[] = {
        {0, "ShowSour", "DeleteSour", "SOUR", "SOUR_ID", "Do you really want to delete the source \"Census 1897\" ?"},
        {1, "ShowRepo", "DeleteRepo", "REPO", "REPO_ID", "Do you really want to delete the repository \"Town archive\" ?"},
        {4, "ShowDynasty", "DeleteDynasty", "DYNASTY", "DYNASTY_ID",
         "Do you really want to delete the family line \"Romanovs\" ?"},
        {7, "ShowChurch", "DeleteChurch", "CHURCH", "CHURCH_ID", "Are you sure you want to delete the \"Holy Trinity\" temple ?"},
        {6, "ShowCemetery", "DeleteCemetery", "CEMETERY", "CEMETERY_ID", nullptr},
        {5, "ShowReward", "DeleteReward", "REWARD", "REWARD_ID", nullptr},
        {2, "ShowEventType", "DeleteEventType", "EVEN_TYPE", "EVEN_TYPE_ID", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        show(c.kind);
        QTableView* g = page->sheet(c.kind).grid;
        // Row 1 is selected and deleted below, so two rows are the minimum.
        ASSERT_GE(g->model()->rowCount(), 2);
        selectRow(c.kind, 1);
        db::Query* q = ReferencePage::dataset(c.kind);
        // Read from the dataset after the grid selection, so it also depends on the dataset having
        // moved to row 1.
        const int second = q->fieldByName(QString::fromLatin1(c.key)).asInteger();
        // The new record the editor reports becomes current.
        newId = second;
        calls.clear();
        trigger("bnNewRefer");
        trigger("bnEditRefer");
        // The signal is sent directly, without a mouse event. Together with the two actions above
        // it makes three calls: one new and two edits of the same record.
        Q_EMIT g->doubleClicked(g->currentIndex());
        ASSERT_EQ(calls.size(), 3u);
        EXPECT_EQ(calls[0].routine, QString::fromLatin1(c.show));
        EXPECT_EQ(calls[0].mode, 0);
        EXPECT_EQ(calls[0].id, -1);
        EXPECT_EQ(calls[1].mode, 1);
        EXPECT_EQ(calls[1].id, second);
        EXPECT_EQ(calls[2].id, second);
        // The row after the deleted one becomes current.
        selectRow(c.kind, 1);
        const int rows = g->model()->rowCount();
        // The key of the row after the deleted one has to be read before the delete. The view row
        // is translated to a stored row first, since the list may be sorted. With just two rows
        // there is no such record and -1 switches the last check off.
        const int third = rows > 2 ? q->valueAt(q->storedRow(2), q->fieldIndex(QString::fromLatin1(c.key))).toInt() : -1;
        env.dialogs.clearAsked();
        // The answer is queued before the action because the dialog is asked while trigger() is
        // still running.
        env.dialogs.answer(ui::Button::Yes);
        calls.clear();
        trigger("bnDelRefer");
        ASSERT_EQ(env.dialogs.asked().size(), 1u);
        EXPECT_EQ(env.dialogs.asked()[0].caption, QStringLiteral("Confirmation"));
        if (c.question) {
            EXPECT_EQ(env.dialogs.asked()[0].text, QString::fromUtf8(c.question));
        }
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].routine, QString::fromLatin1(c.del));
        EXPECT_EQ(calls[0].id, second);
        EXPECT_EQ(g->model()->rowCount(), rows - 1);
        // With three sources the index stays at min(1, 3 - 2) = 1, where the third record has
        // moved up. With two repositories it becomes min(1, 2 - 2) = 0, the row before the deleted
        // one.
        EXPECT_EQ(g->currentIndex().row(), std::min(1, rows - 2));
        if (third > 0) {
            EXPECT_EQ(q->fieldByName(QString::fromLatin1(c.key)).asInteger(), third);
        }
    }
}

TEST_F(ReferencePageTest, NoAnswerNoDeleteAndEmptyListsAndPlacesDoNothing)
{
    show(7);
    env.dialogs.answer(ui::Button::No);
    trigger("bnDelRefer");
    EXPECT_TRUE(calls.empty());
    // The rows are removed behind the dataset's back, so it still holds the old list until it is
    // closed and opened again below.
    dmMain->ADOConnection.exec(QStringLiteral("DELETE FROM CHURCH"));
    show(6);
    show(7);
    dmMain->qryChurch->close();
    dmMain->qryChurch->open();
    env.dialogs.clearAsked();
    trigger("bnEditRefer");
    trigger("bnDelRefer");
    // The handlers are called directly as well, so the check for an empty list must sit in the
    // command and not just in the state of its action.
    page->commands().bnEditReferClick();
    page->commands().bnDelReferClick();
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(env.dialogs.asked().empty());
    // The places sheet has its own page, so these three handlers must make no editor call and ask
    // nothing about it.
    show(3);
    page->commands().bnNewReferClick();
    page->commands().bnEditReferClick();
    page->commands().bnDelReferClick();
    EXPECT_TRUE(calls.empty());
}

TEST_F(ReferencePageTest, RootBattleAndBattleWithSubBattlesAreRefusedBeforeAnyQuestion)
{
    show(8);
    struct Case {
        int battle;
        const char* text;
    };
    // Battle 1 is the root and battle 6 has battles below it. One dialog and an empty call list
    // prove that the refusal comes instead of the question, not after it.
    for (const Case& c : {Case{1, "The root node cannot be deleted."},
                          Case{6, "The node has subordinate positions. Deletion is prohibited."}}) {
        page->tlBattle->setCurrentIndex(battleNode(c.battle));
        env.dialogs.clearAsked();
        env.dialogs.answer(ui::Button::Ok);
        trigger("bnDelRefer");
        ASSERT_EQ(env.dialogs.asked().size(), 1u);
        EXPECT_EQ(env.dialogs.asked()[0].text, QString::fromLatin1(c.text));
        EXPECT_EQ(env.dialogs.asked()[0].caption, QStringLiteral("Warning"));
    }
    EXPECT_TRUE(calls.empty());
    // A leaf battle is asked about and goes; only its node leaves the tree.
    page->tlBattle->setCurrentIndex(battleNode(7));
    env.dialogs.clearAsked();
    env.dialogs.answer(ui::Button::Yes);
    trigger("bnDelRefer");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].routine, QStringLiteral("DeleteBattle"));
    EXPECT_EQ(env.dialogs.asked()[0].text, QStringLiteral("Are you sure you want to delete battle \"Brusilov offensive\" ?"));
    // The project starts with nine battles, so eight left means that exactly one row went.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM BATTLE")).toInt(), 8);
    EXPECT_FALSE(battleNode(7).isValid());
}

// After a delete the tree's neighbour becomes current, not the next row of the
// list: the next sibling, else the one before, else the parent.
TEST_F(ReferencePageTest, BattleDeleteMakesTheTreesNextNodeCurrent)
{
    struct Case {
        int deleted;
        int current;
    };
    // The list holds battles in key order: 5 is followed by 6, and 7 by 8.
    for (const Case& c : {Case{3, 4}, Case{5, 4}, Case{7, 6}}) {
        SCOPED_TRACE(c.deleted);
        show(8);
        page->tlBattle->setCurrentIndex(battleNode(c.deleted));
        env.dialogs.answer(ui::Button::Yes);
        calls.clear();
        trigger("bnDelRefer");
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].id, c.deleted);
        EXPECT_EQ(dmMain->qryBattle->find(QStringLiteral("BATTLE_ID"), c.deleted), -1);
        EXPECT_EQ(page->currentId(ReferencePage::kBattle), c.current);
        // The current index may stand in another column, while battleNode gives column 0, so both
        // are compared in column 0.
        EXPECT_EQ(page->tlBattle->currentIndex().siblingAtColumn(0), battleNode(c.current));
        // The panel shows the new current battle.
        EXPECT_EQ(dmMain->qryBattleDoc->param(QStringLiteral("BATTLE_ID")).toInt(), c.current);
    }
}

TEST_F(ReferencePageTest, CategoriesFilterTheTypesAndCurrentTypeReopensItsLists)
{
    show(2);
    page->tlEventCat->setCurrentIndex(categoryNode(1));
    // The root category does not narrow the list, so the number of types shown must equal the
    // whole table.
    const int all = scalar(QStringLiteral("SELECT COUNT(*) FROM EVEN_TYPE")).toInt();
    EXPECT_EQ(dmMain->qryEventType->recordCount(), all);
    // "Punishments" (15) with its three sub-categories.
    page->tlEventCat->setCurrentIndex(categoryNode(15));
    EXPECT_EQ(dmMain->qryEventType->recordCount(),
              scalar(QStringLiteral("SELECT COUNT(*) FROM EVEN_TYPE WHERE EVEN_CAT_ID IN (15, 16, 17, 18)")).toInt());
    // The condition names the category itself followed by its descendants. For 15 this is 15, 16,
    // 17 and 18, the same set the count above uses.
    EXPECT_EQ(eventCategoryCondition(*page->tlEventCat->model(), page->tlEventCat->currentIndex(), 1),
              QStringLiteral("(ET.EVEN_CAT_ID IN (15,16,17,18))"));
    // Row 0 is selected next and must exist.
    ASSERT_GT(dmMain->qryEventType->recordCount(), 0);
    selectRow(2, 0);
    const int type = dmMain->qryEventType->fieldByName(QStringLiteral("EVEN_TYPE_ID")).asInteger();
    // The roles and the fields are separate queries with the type id as a parameter; these checks
    // show that both were pointed at the newly selected type.
    EXPECT_EQ(dmMain->qryEventTypeMem->param(QStringLiteral("EVEN_TYPE_ID")).toInt(), type);
    EXPECT_EQ(dmMain->qryEventTypeField->param(QStringLiteral("EVEN_TYPE_ID")).toInt(), type);
    EXPECT_TRUE(dmMain->qryEventTypeMem->active());
    // A new type goes into the current category.
    calls.clear();
    trigger("bnNewRefer");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].extra, 15);
}

TEST_F(ReferencePageTest, ShownMarkOfATypeIsStoredAndRebuildsTheNewEventMenu)
{
    // The test sends a real mouse click, which needs a visible grid with laid out cells.
    w->show();
    show(2);
    page->tlEventCat->setCurrentIndex(categoryNode(1));
    ASSERT_TRUE(page->locate(ReferencePage::kEvenType, 102));
    QTableView* grid = page->grdEvenType;
    EXPECT_EQ(grid->model()->headerData(3, Qt::Horizontal).toString(), GetUIString(sShow));
    const auto stored = [&] {
        return scalar(QStringLiteral("SELECT IS_SHOW FROM EVEN_TYPE WHERE EVEN_TYPE_ID = 102")).toInt() != 0;
    };
    // The new event menu names its items by type id, so type 102 is looked up as pmNewEvent102.
    // The actions are read afresh on each call because storing the mark rebuilds the menu.
    const auto inMenu = [&] {
        for (QAction* a : w->persPage->persEvents->pmNewEvent->actions())
            if (a->objectName() == QStringLiteral("pmNewEvent102"))
                return true;
        return false;
    };
    const bool before = stored();
    // Flips the mark and then flips it back. This covers both directions whatever the initial
    // state is, and leaves the type as it was.
    for (const bool want : {!before, before}) {
        SCOPED_TRACE(want);
        // The cell is worked out again in each round, from the current row and column 3, where the
        // mark stands.
        const QRect cell = grid->visualRect(grid->model()->index(grid->currentIndex().row(), 3));
        ASSERT_TRUE(cell.isValid());
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 8, cell.center().y()));
        EXPECT_EQ(stored(), want);
        EXPECT_EQ(inMenu(), want);
        // The list stays on the type.
        EXPECT_EQ(dmMain->qryEventType->fieldByName(QStringLiteral("EVEN_TYPE_ID")).asInteger(), 102);
    }
}

TEST_F(ReferencePageTest, CategoryDeleteGuardsAndNewCategory)
{
    show(2);
    db::Connection& c = dmMain->ADOConnection;
    // The root: the question first, then the refusal.
    page->tlEventCat->setCurrentIndex(categoryNode(1));
    // Two answers are queued in the order of the dialogs: Yes to the question and Ok to the
    // refusal that follows it.
    env.dialogs.answer(ui::Button::Yes);
    env.dialogs.answer(ui::Button::Ok);
    page->commands().bnDelCategoryClick();
    ASSERT_EQ(env.dialogs.asked().size(), 2u);
    EXPECT_EQ(env.dialogs.asked()[0].text, QStringLiteral("Do you really want to delete the category \"Events\" ?"));
    EXPECT_EQ(env.dialogs.asked()[1].text, QStringLiteral("Top-level category delete prohibited."));
    EXPECT_EQ(env.dialogs.asked()[1].caption, QStringLiteral("Error"));

    // A type in a grandchild keeps the whole subtree.
    c.exec(QStringLiteral("INSERT INTO EVEN_CAT (EVEN_CAT_ID, PARENT_ID, EVEN_CAT_NAME) VALUES (40, 13, 'Trades')"));
    c.exec(QStringLiteral("INSERT INTO EVEN_CAT (EVEN_CAT_ID, PARENT_ID, EVEN_CAT_NAME) VALUES (41, 40, 'Smiths')"));
    c.exec(QStringLiteral("INSERT INTO EVEN_CAT (EVEN_CAT_ID, PARENT_ID, EVEN_CAT_NAME) VALUES (42, 41, 'Farriers')"));
    c.exec(QStringLiteral("INSERT INTO EVEN_TYPE (EVEN_TYPE_ID, EVEN_TYPE_NAME, EVEN_CAT_ID) VALUES (900, 'Shoeing', 42)"));
    // The rows were added with plain SQL, so the tree has no nodes for them until the dataset is
    // reopened.
    dmMain->qryEventCat->close();
    dmMain->qryEventCat->open();
    page->tlEventCat->setCurrentIndex(categoryNode(40));
    env.dialogs.clearAsked();
    env.dialogs.answer(ui::Button::Yes);
    env.dialogs.answer(ui::Button::Ok);
    page->commands().bnDelCategoryClick();
    ASSERT_EQ(env.dialogs.asked().size(), 2u);
    EXPECT_EQ(env.dialogs.asked()[1].text, QStringLiteral("The category can not be deleted because of linked types."));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM EVEN_CAT WHERE EVEN_CAT_ID >= 40")).toInt(), 3);

    // Without the type the three go at once.
    c.exec(QStringLiteral("DELETE FROM EVEN_TYPE WHERE EVEN_TYPE_ID = 900"));
    page->tlEventCat->setCurrentIndex(categoryNode(40));
    env.dialogs.clearAsked();
    env.dialogs.answer(ui::Button::Yes);
    page->commands().bnDelCategoryClick();
    // A single dialog means that the question was not followed by a refusal.
    EXPECT_EQ(env.dialogs.asked().size(), 1u);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM EVEN_CAT WHERE EVEN_CAT_ID >= 40")).toInt(), 0);

    // A new category lands under the current one and becomes current.
    page->tlEventCat->setCurrentIndex(categoryNode(15));
    // Plays the user in the category dialog: fills in the name, accepts, and returns the result
    // the dialog's exec would give. It must be pushed before the command, which opens the dialog
    // at once.
    modals.push([](QDialog& d) {
        auto* edit = d.findChild<QLineEdit*>(QStringLiteral("edCatName"));
        edit->setText(QStringLiteral("Fines"));
        d.accept();
        return int(QDialog::Accepted);
    });
    page->commands().bnNewCategoryClick();
    EXPECT_EQ(scalar(QStringLiteral("SELECT PARENT_ID FROM EVEN_CAT WHERE EVEN_CAT_NAME = 'Fines'")).toInt(), 15);
    EXPECT_EQ(dmMain->qryEventCat->fieldByName(QStringLiteral("EVEN_CAT_NAME")).asString(), QStringLiteral("Fines"));
}

TEST_F(ReferencePageTest, DropsMoveTheFirstTypeAndNeverPutANodeBelowItself)
{
    show(2);
    page->tlEventCat->setCurrentIndex(categoryNode(1));
    QTableView* g = page->grdEvenType;
    // Leaves just rows 3 and 5 selected. Selecting through the selection model does not move the
    // current cell, so the drop has to work from the selection.
    g->clearSelection();
    g->selectionModel()->select(g->model()->index(3, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    g->selectionModel()->select(g->model()->index(5, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    db::Query* t = dmMain->qryEventType;
    const int first = t->valueAt(t->storedRow(3), t->fieldIndex(QStringLiteral("EVEN_TYPE_ID"))).toInt();
    const int second = t->valueAt(t->storedRow(5), t->fieldIndex(QStringLiteral("EVEN_TYPE_ID"))).toInt();
    // Kept so that the test can show that the second selected type stays in its category.
    const int secondCat = scalar(QStringLiteral("SELECT EVEN_CAT_ID FROM EVEN_TYPE WHERE EVEN_TYPE_ID = %1").arg(second)).toInt();
    // A drag is refused without a target node, and also when it comes from a view that is not part
    // of this sheet, such as the battle tree.
    EXPECT_FALSE(page->commands().tlEventCatDragOver(g, QModelIndex()));
    EXPECT_FALSE(page->commands().tlEventCatDragOver(page->tlBattle, categoryNode(17)));
    ASSERT_TRUE(page->commands().tlEventCatDragOver(g, categoryNode(17)));
    page->commands().tlEventCatDragDrop(g, categoryNode(17));
    EXPECT_EQ(scalar(QStringLiteral("SELECT EVEN_CAT_ID FROM EVEN_TYPE WHERE EVEN_TYPE_ID = %1").arg(first)).toInt(), 17);
    EXPECT_EQ(scalar(QStringLiteral("SELECT EVEN_CAT_ID FROM EVEN_TYPE WHERE EVEN_TYPE_ID = %1").arg(second)).toInt(), secondCat);

    // A category onto its own descendant or itself keeps its parent.
    page->tlEventCat->setCurrentIndex(categoryNode(15));
    page->commands().tlEventCatDragDrop(page->tlEventCat, categoryNode(16));
    page->tlEventCat->setCurrentIndex(categoryNode(15));
    page->commands().tlEventCatDragDrop(page->tlEventCat, categoryNode(15));
    EXPECT_EQ(scalar(QStringLiteral("SELECT PARENT_ID FROM EVEN_CAT WHERE EVEN_CAT_ID = 15")).toInt(), 1);

    // Battles: the same rule; a move elsewhere is written.
    show(8);
    // Battle 2 lies under battle 1, so dropping 1 onto 2 would close a loop. The root must keep
    // parent 0 after both attempts.
    page->tlBattle->setCurrentIndex(battleNode(1));
    EXPECT_FALSE(page->commands().tlBattleDragOver(page->grdEvenType, battleNode(2)));
    page->commands().tlBattleDragDrop(page->tlBattle, battleNode(2));
    page->tlBattle->setCurrentIndex(battleNode(1));
    page->commands().tlBattleDragDrop(page->tlBattle, battleNode(1));
    EXPECT_EQ(scalar(QStringLiteral("SELECT PARENT_ID FROM BATTLE WHERE BATTLE_ID = 1")).toInt(), 0);
    page->tlBattle->setCurrentIndex(battleNode(9));
    page->commands().tlBattleDragDrop(page->tlBattle, battleNode(6));
    // Battle 6 is not below battle 9, so this move is allowed. The next check shows that the moved
    // battle is still the current record.
    EXPECT_EQ(scalar(QStringLiteral("SELECT PARENT_ID FROM BATTLE WHERE BATTLE_ID = 9")).toInt(), 6);
    EXPECT_EQ(dmMain->qryBattle->fieldByName(QStringLiteral("BATTLE_ID")).asInteger(), 9);
}

TEST_F(ReferencePageTest, ChurchEventsListAndEventAddMenu)
{
    show(7);
    const int row = dmMain->qryChurch->find(QStringLiteral("CHURCH_ID"), 12);
    selectRow(7, row);
    db::Query* ev = dmMain->qryChurchEven;
    // The last line of the query text holds the condition and is rewritten for the current church,
    // here number 12.
    EXPECT_EQ(ev->sqlLines().last(), QStringLiteral("PEV.VALUE_NUMBER = 12"));
    ASSERT_EQ(ev->recordCount(), 1);
    EXPECT_EQ(ev->fieldByName(QStringLiteral("PERS_EVEN_ID")).asInteger(), 901);
    EXPECT_EQ(page->sheet(7).evenGrid->model()->rowCount(), 1);

    // Battles: two types with a battle field give two menu items; Add passes type, record and 3.
    dmMain->ADOConnection.exec(
        QStringLiteral("DELETE FROM EVEN_TYPE_FIELD WHERE DICT_ID = 3 AND EVEN_TYPE_ID NOT IN (102, 106)"));
    // The sheet is opened after the delete above, so its Add menu is built from the two types that
    // are left.
    show(8);
    page->tlBattle->setCurrentIndex(battleNode(2));
    QToolButton* add = page->sheet(8).bnAddEven;
    ASSERT_EQ(add->menu(), page->pmNewEvenRefer);
    ASSERT_EQ(page->pmNewEvenRefer->actions().size(), 2);
    EXPECT_EQ(page->pmNewEvenRefer->actions()[0]->objectName(), QStringLiteral("pmNewEvenRefer102"));
    // With a menu there is no single type to add, so the button's tag stays at -1 and the type
    // comes from the chosen menu item.
    EXPECT_EQ(add->property("Tag").toInt(), -1);
    page->pmNewEvenRefer->actions()[1]->trigger();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].routine, QStringLiteral("ShowEvenPers"));
    EXPECT_EQ(calls[0].mode, 0);
    EXPECT_EQ(calls[0].id, 106);
    // Record 2 and dictionary 3, packed by the fake as 203.
    EXPECT_EQ(calls[0].extra, 2 * 100 + 3);

    // One type: a plain button tagged with it; none: disabled with tag -1.
    dmMain->ADOConnection.exec(QStringLiteral("DELETE FROM EVEN_TYPE_FIELD WHERE DICT_ID = 4 AND EVEN_TYPE_ID <> 58"));
    // Type 58 is the one left with a field of dictionary 4, so the button needs no menu and
    // carries the type in its tag.
    show(6);
    EXPECT_EQ(page->sheet(6).bnAddEven->menu(), nullptr);
    EXPECT_EQ(page->sheet(6).bnAddEven->property("Tag").toInt(), 58);
    dmMain->ADOConnection.exec(QStringLiteral("DELETE FROM EVEN_TYPE_FIELD WHERE DICT_ID = 8"));
    show(7);
    EXPECT_FALSE(page->sheet(7).bnAddEven->isEnabled());
    EXPECT_EQ(page->sheet(7).bnAddEven->property("Tag").toInt(), -1);
}

TEST_F(ReferencePageTest, PanelsShowPicturesBattleCommandsAndTheTaskCount)
{
    // A reward without a ribbon bar: its picture, and an empty bar.
    dmMain->ADOConnection.exec(QStringLiteral("UPDATE REWARD SET FOTO_REWARD = ?, FOTO_PLANK = NULL"), {{{}, png(50, 80)}});
    show(5);
    selectRow(5, 1);
    EXPECT_TRUE(page->edRewardFoto->property("hasPicture").toBool());
    EXPECT_FALSE(page->edRewardFotoPlank->property("hasPicture").toBool());
    EXPECT_TRUE(page->edRewardFotoPlank->pixmap().isNull());

    show(8);
    page->tlBattle->setCurrentIndex(battleNode(6));
    // The first command creates a battle beside the current one, under the same parent; the second
    // creates it under the current battle. For battle 2 that means parents 1 and 2. Battle 6
    // stands at the top, so the first command has no parent to name: it shows dots and carries tag
    // 0.
    const QString prefix = QStringLiteral("Create a battle included in ");
    EXPECT_EQ(page->bnNewBattle1->text(), prefix + QStringLiteral("..."));
    EXPECT_EQ(page->bnNewBattle1->property("Tag").toInt(), 0);
    page->tlBattle->setCurrentIndex(battleNode(2));
    EXPECT_EQ(page->bnNewBattle1->text(), prefix + QStringLiteral("Great Patriotic War"));
    EXPECT_EQ(page->bnNewBattle1->property("Tag").toInt(), 1);
    EXPECT_EQ(page->bnNewBattle2->text(), prefix + QStringLiteral("Battle of Moscow"));
    EXPECT_EQ(page->bnNewBattle2->property("Tag").toInt(), 2);
    EXPECT_EQ(w->action(QStringLiteral("bnNewRefer"))->property("Tag").toInt(), 2);
    // The ribbon's create command drops the two down on this sheet only.
    QToolButton* ribbonNew = w->findChild<QToolButton*>(QStringLiteral("bnNewRefer_in_dxBarManagerBarREFER"));
    ASSERT_TRUE(ribbonNew);
    EXPECT_EQ(ribbonNew->menu(), page->pmNewBattle);
    EXPECT_EQ(page->pmNewBattle->actions(), (QList<QAction*>{page->bnNewBattle1, page->bnNewBattle2}));
    // The create commands pass their parent.
    confirm = false;
    calls.clear();
    page->bnNewBattle1->trigger();
    page->bnNewBattle2->trigger();
    trigger("bnNewRefer");
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].extra, 1);
    EXPECT_EQ(calls[1].extra, 2);
    // The ribbon's own create command acts like the second menu item and puts the new battle under
    // the current one.
    EXPECT_EQ(calls[2].extra, 2);
    // An edited picture shows at once.
    EXPECT_FALSE(page->edBattleFoto->property("hasPicture").toBool());
    confirm = true;
    // The fake writes this picture during the edit and then returns true; the panel can show it
    // only by reading the record again.
    battlePicture = png(120, 90);
    trigger("bnEditRefer");
    EXPECT_TRUE(page->edBattleFoto->property("hasPicture").toBool());

    dmMain->qryTask->close();
    dmMain->qryTask->open();
    // The handler is called directly so that the caption is rebuilt from the freshly opened task
    // list.
    dsTaskDataChange(*dmMain);
    EXPECT_EQ(w->dxNavBar->groupCaption(TfmMain::grpTodo), QStringLiteral("Task list (3)"));
}

TEST_F(ReferencePageTest, OnlyWebAndMailLinksOpenFromTheLists)
{
    std::vector<QUrl> opened;
    // Collects the addresses instead of starting a browser or mail program. The vector is local to
    // this test, and TearDown removes the opener that refers to it.
    shell::setUrlOpener([&opened](const QUrl& u) {
        opened.push_back(u);
        return true;
    });
    show(1);
    QTableView* g = page->grdRepo;
    // Finds the column by field name, so the test does not depend on the order of the columns.
    auto click = [&](int row, const char* field) {
        auto* m = static_cast<db::DatasetModel*>(g->model());
        page->commands().grdSourDBTableView1CellClick(m->index(row, m->columnOfField(QString::fromLatin1(field))));
    };
    click(0, "EMAIL");
    click(0, "WEB1");
    click(1, "EMAIL");
    click(1, "WEB1");
    click(0, "REPO_NAME");
    // Five clicks open two addresses: the mail and web fields of row 0. Row 1 holds a script
    // address and a local path, and the name is an ordinary text column.
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].toString(), QStringLiteral("mailto:a@b.ru"));
    EXPECT_EQ(opened[1].toString(), QStringLiteral("http://www.x.org"));
    EXPECT_TRUE(env.dialogs.asked().empty());

    // The same addresses in the repository's panel.
    opened.clear();
    // The labels carry "#" as their link target, so the address must come from the current record.
    // Six activations open two addresses, as the second web field is empty in both rows and the
    // other values of row 1 are refused.
    for (int row : {0, 1}) {
        selectRow(1, row);
        for (QLabel* field : {page->edEmail, page->edWeb1, page->edWeb2})
            Q_EMIT field->linkActivated(QStringLiteral("#"));
    }
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].toString(), QStringLiteral("mailto:a@b.ru"));
    EXPECT_EQ(opened[1].toString(), QStringLiteral("http://www.x.org"));
    EXPECT_TRUE(env.dialogs.asked().empty());
}

// The repository's panel shows its address, phones and links; markup in them stays text.
TEST_F(ReferencePageTest, RepositoryPanelShowsAddressPhonesAndLinks)
{
    dmMain->ADOConnection.exec(QStringLiteral(
        "INSERT INTO REPO (REPO_ID, REPO_NAME, ADDRESS, CITY, POST, COUNTRY, PHONE1, PHONE1_NOTE, PHONE2, EMAIL, WEB1) "
        "VALUES (95, 'Regional archive', 'Lenina 5', 'Tula', '300000', 'Russia', '+7 4872 000000', 'reading room', "
        "'<b>8 800</b>', 'archive@tula.ru', 'https://archive.tula.ru/?a=1&b=<2>')"));
    show(1);
    ASSERT_TRUE(page->locate(ReferencePage::kRepo, 95));
    // The parts are joined in the order address, city, post code, country, whatever their order in
    // the table.
    EXPECT_EQ(page->lbRepoAddress->text(), QStringLiteral("Lenina 5, Tula, 300000, Russia"));
    EXPECT_EQ(page->lbRepoPhone[0]->text(), QStringLiteral("+7 4872 000000 (reading room)"));
    EXPECT_EQ(page->lbRepoPhone[1]->text(), QStringLiteral("<b>8 800</b>"));
    // Without the plain text format a QLabel may detect the tags and show the number in bold.
    EXPECT_EQ(page->lbRepoPhone[1]->textFormat(), Qt::PlainText);
    EXPECT_EQ(page->lbRepoPhone[2]->text(), QString());
    // The web field does show rich text, because it needs a link. The address is therefore
    // escaped: & becomes &amp; and <2> becomes &lt;2&gt;, so the user reads it exactly as it is
    // stored.
    EXPECT_EQ(page->edWeb1->text(), QStringLiteral("<a href=\"#\">https://archive.tula.ru/?a=1&amp;b=&lt;2&gt;</a>"));
    EXPECT_EQ(page->edWeb2->text(), QString());
    auto* caption = page->sheet(ReferencePage::kRepo).panel->findChild<QLabel*>(QStringLiteral("lcRepoItem9"));
    ASSERT_TRUE(caption);
    EXPECT_EQ(caption->text(), QStringLiteral("Phone 2:"));
    dmMain->ADOConnection.exec(QStringLiteral("UPDATE REPO SET NOTES = ? WHERE REPO_ID = 95"),
                               {{{}, QStringLiteral("Parish registers of the Tula province, 1780-1917; census lists of 1897.")}});
    // The notes were written with plain SQL, so the dataset is read again; the key field lets it
    // stay on repository 95.
    dmMain->qryRepo->reopen(QStringLiteral("REPO_ID"));
    // The picture shows the repository with its notes.
    EXPECT_TRUE(kl::test::waitFor([&] { return caption->isVisible() && page->edNotes->toPlainText().startsWith(QStringLiteral("Parish registers")); }));
    // The pictures go into a folder next to the one with the test binaries. Creating it is
    // harmless when it already exists.
    const QString folder = kl::test::binDir() + QStringLiteral("../screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(w->grab().save(folder + QStringLiteral("/reference-repositories.png")));
}

TEST(DataLinks, OnlyWebAndMailAddressesBecomeLinks)
{
    // One stored text, the kind of field it stands in, and the address that may be opened. The
    // same text can be judged differently as a web field and as a mail field, hence the flag.
    struct Case {
        const char* text;
        bool email;
        const char* url; // empty: not opened
    };
    const Case cases[] = {
        {"https://x.org", false, "https://x.org"},
        {"www.x.org", false, "http://www.x.org"},
        {"a@b.ru", true, "mailto:a@b.ru"},
        {" a@b.ru ", true, "mailto:a@b.ru"},
        {"C:\\x.exe", false, ""},
        {"/usr/bin/xterm", false, ""},
        {"file:///etc/passwd", false, ""},
        {"javascript:alert(1)", false, ""},
        {"javascript:alert(1)", true, ""},
        {"a@b.ru?body=x", true, "mailto:a@b.ru%3Fbody%3Dx"},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The fully encoded form is needed here, so that an encoded character such as %3F is
        // compared as it is.
        EXPECT_EQ(shell::dataLinkUrl(QString::fromUtf8(c.text), c.email).toString(QUrl::FullyEncoded),
                  QString::fromUtf8(c.url));
    }
}

} // namespace

namespace {

// A drawn picture: a field under the sky with a caption, as a JPEG.
QByteArray paintedJpeg(int w, int h, QColor sky, const QString& caption)
{
    // The new image is not initialised, so the two rectangles have to cover it completely. For a
    // height of 260 the sky takes 173 rows and the field the remaining 87; using the remainder for
    // the field leaves no gap from integer division.
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    p.fillRect(0, 0, w, h * 2 / 3, sky);
    p.fillRect(0, h * 2 / 3, w, h - h * 2 / 3, QColor(0x6b, 0x8e, 0x23));
    p.setPen(Qt::white);
    // The caption grows with the picture, 26 points at a height of 260, and does not drop below 8.
    p.setFont(QFont(QStringLiteral("DejaVu Sans"), qMax(8, h / 10), QFont::Bold));
    p.drawText(QRect(0, 0, w, h * 2 / 3), Qt::AlignCenter, caption);
    // The painter is ended explicitly before the image is encoded, so the drawing is finished and
    // nothing still paints on the image.
    p.end();
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "JPG", 85);
    return bytes;
}

} // namespace

TEST_F(ReferencePageTest, ScreenshotOfTheBattlesPage)
{
    db::Connection& c = dmMain->ADOConnection;
    c.exec(QStringLiteral("UPDATE BATTLE SET IMAGE_FOTO = ?, START_DATE = '1812-09-07' WHERE BATTLE_ID = 9"),
           {{{}, paintedJpeg(400, 260, QColor(0x7a, 0x9c, 0xc6), QStringLiteral("Borodino 1812"))}});
    const char* const names[] = {"Nikolai Raevsky", "Pyotr Bagration", "Mikhail Barclay de Tolly", "Denis Davydov"};
    // Four people take part in battle 9: three with event type 102 and the last with type 105,
    // which keeps its battle in another field, 224 instead of 220. The list must find both kinds
    // and show four rows.
    for (int i = 0; i < 4; ++i) {
        c.exec(QStringLiteral("INSERT INTO PERS (PERS_ID, SEX, DISPLAY_NAME, IS_LIFE) VALUES (?, 'M', ?, 0)"),
               {{{}, 600 + i}, {{}, QString::fromLatin1(names[i])}});
        c.exec(QStringLiteral("INSERT INTO PERS_EVEN (PERS_EVEN_ID, EVEN_TYPE_ID, PERS_ID) VALUES (?, ?, ?)"),
               {{{}, 700 + i}, {{}, i == 3 ? 105 : 102}, {{}, 600 + i}});
        c.exec(QStringLiteral("INSERT INTO PERS_EVEN_VALUE (PERS_EVEN_ID, EVEN_TYPE_FIELD_ID, VALUE_NUMBER) VALUES (?, ?, 9)"),
               {{{}, 700 + i}, {{}, i == 3 ? 224 : 220}});
    }
    const char* const docs[] = {"Map of the battlefield", "Raevsky redoubt", "Order of battle"};
    const QColor skies[] = {QColor(0xc9, 0xb2, 0x7c), QColor(0x8a, 0x6f, 0x5a), QColor(0x9a, 0xa5, 0xb1)};
    for (int i = 0; i < 3; ++i) {
        c.exec(QStringLiteral("INSERT INTO DOC (DOC_ID, ALBUM_ID, DOC_NAME, FILE_NAME, FILE_EXT, IMAGE_FOTO) "
                              "VALUES (?, 1, ?, ?, 'jpg', ?)"),
               {{{}, 800 + i}, {{}, QString::fromLatin1(docs[i])}, {{}, QStringLiteral("doc%1.jpg").arg(i)},
                {{}, paintedJpeg(160, 120, skies[i], QString::number(i + 1))}});
        // The link row is what places a document in the battle's gallery; the document itself
        // belongs to album 1.
        c.exec(QStringLiteral("INSERT INTO BATTLE_DOC (BATTLE_ID, DOC_ID) VALUES (9, ?)"), {{{}, 800 + i}});
    }
    show(8);
    page->tlBattle->setCurrentIndex(battleNode(9));
    // The result of the wait is not used, because the check on the next line reports the actual
    // row count if the list did not fill in time.
    kl::test::waitFor([&] { return page->sheet(8).evenGrid->model()->rowCount() == 4; });
    EXPECT_EQ(page->sheet(8).evenGrid->model()->rowCount(), 4);
    ASSERT_TRUE(page->lcBattleDocPanel);
    EXPECT_EQ(page->lcBattleDocPanel->gallery->groupCount(), 1);
    EXPECT_TRUE(page->edBattleFoto->property("hasPicture").toBool());
    const QString folder = kl::test::binDir() + QStringLiteral("../screenshots");
    QDir().mkpath(folder);
    const QPixmap shot = w->grab();
    // A pixmap's size is in device pixels, so this equals the window size at a display scale of 1.
    EXPECT_EQ(shot.size(), QSize(1600, 1000));
    EXPECT_TRUE(shot.save(folder + QStringLiteral("/reference-battles.png")));
}

// A double click on a battle's document: pictures open in the viewer over
// the battle's documents, other files with the desktop's program, a missing
// file is reported, and with viewing by click off the editor opens instead.
TEST_F(ReferencePageTest, DoubleClickOnABattleDocumentViewsIt)
{
    db::Connection& c = dmMain->ADOConnection;
    const QString letter = env.dataDir() + QStringLiteral("letter.pdf");
    {
        // The inner block closes the file, so that it is complete on disk before the page looks
        // for it.
        QFile f(letter);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4\n");
    }
    struct Doc {
        int id;
        const char* ext;
        QString path;
    };
    // One document for each outcome: two pictures, one with its extension in capitals, a PDF that
    // exists on disk, and a file that was not created.
    const Doc docs[] = {{810, "jpg", QString()},
                        {811, "PNG", QString()},
                        {812, "pdf", letter},
                        {813, "doc", env.dataDir() + QStringLiteral("gone.doc")}};
    for (const Doc& d : docs) {
        c.exec(QStringLiteral("INSERT INTO DOC (DOC_ID, ALBUM_ID, DOC_NAME, FILE_EXT, FILE_PATH) VALUES (?, 1, ?, ?, ?)"),
               {{{}, d.id}, {{}, QStringLiteral("Document %1").arg(d.id)}, {{}, QString::fromLatin1(d.ext)}, {{}, d.path}});
        c.exec(QStringLiteral("INSERT INTO BATTLE_DOC (BATTLE_ID, DOC_ID) VALUES (9, ?)"), {{{}, d.id}});
    }
    QList<int> viewed;
    int viewedCurrent = -1;
    // Stands in for the picture viewer and keeps what it was given. It captures local variables by
    // reference, so it is valid within this test; TearDown replaces it.
    mainHooks().editors.ShowPreviewImages = [&](const QList<int>& ids, int current, bool slideShow) {
        viewed = ids;
        viewedCurrent = current;
        EXPECT_FALSE(slideShow);
        return false;
    };
    mainHooks().editors.ShowDoc = [this](int mode, const QString&, int, int, int& docId) {
        calls.push_back({QStringLiteral("ShowDoc"), mode, docId});
        return false;
    };
    std::vector<QUrl> opened;
    shell::setUrlOpener([&opened](const QUrl& u) {
        opened.push_back(u);
        return true;
    });
    show(8);
    page->tlBattle->setCurrentIndex(battleNode(9));
    ASSERT_TRUE(page->lcBattleDocPanel);
    QAbstractItemView* gallery = page->lcBattleDocPanel->gallery->view();
    // The gallery keeps the document id in the user role of an item, so items are found by id and
    // not by position. An unknown id gives an invalid index.
    auto item = [gallery](int docId) {
        for (int r = 0; r < gallery->model()->rowCount(); ++r) {
            const QModelIndex i = gallery->model()->index(r, 0);
            if (i.data(Qt::UserRole).toInt() == docId)
                return i;
        }
        return QModelIndex();
    };
    ASSERT_TRUE(item(811).isValid());

    Q_EMIT gallery->doubleClicked(item(811));
    // The document may be opened after the signal has returned, so the test waits for the effect
    // instead of checking at once. The later double clicks do the same.
    kl::test::waitFor([&viewed] { return !viewed.isEmpty(); }, kl::test::kWaitMs);
    // The order of the ids is not part of the check. The viewer gets the whole set of the battle's
    // documents, including the two that are not pictures, and the clicked one as current.
    std::sort(viewed.begin(), viewed.end());
    EXPECT_EQ(viewed, (QList<int>{810, 811, 812, 813}));
    EXPECT_EQ(viewedCurrent, 811);
    EXPECT_EQ(dmMain->qryBattleDoc->fieldByName(QStringLiteral("DOC_ID")).asInteger(), 811);

    // Emptied so that the check below proves that the PDF did not go to the viewer as well.
    viewed.clear();
    Q_EMIT gallery->doubleClicked(item(812));
    kl::test::waitFor([&opened] { return !opened.empty(); }, kl::test::kWaitMs);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(letter));
    EXPECT_TRUE(viewed.isEmpty());

    env.dialogs.clearAsked();
    env.dialogs.answer(ui::Button::Ok);
    Q_EMIT gallery->doubleClicked(item(813));
    kl::test::waitFor([this] { return !env.dialogs.asked().empty(); }, kl::test::kWaitMs);
    ASSERT_EQ(env.dialogs.asked().size(), 1u);
    EXPECT_EQ(env.dialogs.asked()[0].text, QStringLiteral("The file does not exist."));
    EXPECT_EQ(env.dialogs.asked()[0].caption, QStringLiteral("Error"));
    // Still one, from the PDF: the missing file was reported and not passed on to the desktop.
    EXPECT_EQ(opened.size(), 1u);

    // With this setting off even picture 810 must go to the document editor, in mode 1, which is
    // editing.
    w->settings.ClickDocView = false;
    calls.clear();
    Q_EMIT gallery->doubleClicked(item(810));
    kl::test::waitFor([this] { return !calls.empty(); }, kl::test::kWaitMs);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].routine, QStringLiteral("ShowDoc"));
    EXPECT_EQ(calls[0].mode, 1);
    EXPECT_EQ(calls[0].id, 810);
    EXPECT_TRUE(viewed.isEmpty());
}

TEST_F(ReferencePageTest, NamesFromTheProjectAreShownAsTheyStand)
{
    dmMain->ADOConnection.exec(QStringLiteral("UPDATE BATTLE SET BATTLE_NAME = '<b>Smith & Sons</b>' WHERE BATTLE_ID = 2"));
    dmMain->ADOConnection.exec(QStringLiteral("UPDATE EVEN_TYPE SET EVEN_TYPE_NAME = 'Raid & <i>siege</i>' WHERE EVEN_TYPE_ID = 102"));
    show(8);
    page->tlBattle->setCurrentIndex(battleNode(2));
    // In the text of an action a single & marks a shortcut letter and is not shown, so it has to
    // be doubled. The tags are left alone because menus show them as plain text.
    EXPECT_EQ(page->bnNewBattle2->text(), QStringLiteral("Create a battle included in <b>Smith && Sons</b>"));
    QStringList items;
    for (QAction* a : page->pmNewEvenRefer->actions())
        items << a->text();
    EXPECT_TRUE(items.contains(QStringLiteral("Raid && <i>siege</i>"))) << items.join(QLatin1Char('|')).toStdString();
}

// A military service type with its roles, three fields and a note.
void describeMilitaryService(db::Connection& c)
{
    c.exec(QStringLiteral("UPDATE EVEN_TYPE SET NOTES = ? WHERE EVEN_TYPE_ID = 102"),
           {{{}, QStringLiteral("Service in the army or navy during a war: the battle, the unit and the rank held. "
                                "Record each campaign as a separate event.")}});
    // The type already has one field, so these two bring the list to the three rows the screenshot
    // test expects.
    c.exec(QStringLiteral("INSERT INTO EVEN_TYPE_FIELD (EVEN_TYPE_ID, FIELD_TYPE, FIELD_NAME, SORT_NO) VALUES "
                          "(102, 'TEXT', 'Regiment', 4), (102, 'TEXT', 'Rank', 5)"));
}

TEST_F(ReferencePageTest, ScreenshotOfTheEventTypesPage)
{
    describeMilitaryService(dmMain->ADOConnection);
    show(2);
    page->tlEventCat->setCurrentIndex(categoryNode(10));
    ASSERT_TRUE(page->locate(ReferencePage::kEvenType, 102));
    // The roles are waited for because they may arrive after the type has become current; the
    // fields and the note are checked after that.
    EXPECT_TRUE(kl::test::waitFor([&] { return page->grdEvenTypeMem->model()->rowCount() == 2; }));
    EXPECT_EQ(page->grdEvenTypeField->model()->rowCount(), 3);
    EXPECT_TRUE(page->edEvenTypeNotes->toPlainText().startsWith(QStringLiteral("Service in the army")));
    const QString folder = kl::test::binDir() + QStringLiteral("../screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(w->grab().save(folder + QStringLiteral("/reference-event-types.png")));
    // Nothing of the types, roles and fields is cut off or scrolled sideways.
    for (QTableView* g : {page->grdEvenType, page->grdEvenTypeMem, page->grdEvenTypeField}) {
        SCOPED_TRACE(g->objectName().toStdString());
        EXPECT_FALSE(g->horizontalScrollBar()->isVisible());
        // Adds up the column widths as a second check: a sum larger than the viewport would mean a
        // cut off column even with the scroll bar hidden.
        int width = 0;
        for (int c = 0; c < g->model()->columnCount(); ++c)
            width += g->columnWidth(c);
        EXPECT_LE(width, g->viewport()->width());
    }
}

TEST_F(ReferencePageTest, ScreenshotOfTheSourcesPage)
{
    db::Connection& c = dmMain->ADOConnection;
    // The repository gets a fixed id so that the source below can refer to it.
    c.exec(QStringLiteral("INSERT INTO REPO (REPO_ID, REPO_NAME, CITY) VALUES (90, ?, ?)"),
           {{{}, QStringLiteral("State Archive of the Tula Region")}, {{}, QStringLiteral("Tula")}});
    c.exec(QStringLiteral("INSERT INTO SOUR (SOUR_ID, SOUR_NAME, ABBR, AUTH, PUBL, AGNC, CALL_NUMBER, MEDIA_TYPE, REPO_ID, "
                          "LINK, IMAGE_FOTO, NOTES) VALUES (90, ?, ?, ?, ?, ?, ?, '0', 90, ?, ?, ?)"),
           {{{}, QStringLiteral("Metric book of the Church of the Assumption, 1895")},
            {{}, QStringLiteral("Metric book 1895")},
            {{}, QStringLiteral("Fr. Nikolai Smirnov")},
            {{}, QStringLiteral("Tula Spiritual Consistory")},
            {{}, QStringLiteral("Church of the Assumption, Tula")},
            {{}, QStringLiteral("F. 32, op. 4, d. 118")},
            {{}, QStringLiteral("https://archive.example.org/f32/118")},
            {{}, paintedJpeg(240, 300, QColor(0x8b, 0x6b, 0x4a), QStringLiteral("1895"))},
            {{}, QStringLiteral("Births, marriages and deaths of the parish, 212 leaves.")}});
    const char* const names[] = {"Ivan Petrovich Sokolov", "Maria Ivanovna Sokolova", "Pyotr Ivanovich Sokolov"};
    for (int i = 0; i < 3; ++i) {
        c.exec(QStringLiteral("INSERT INTO PERS (PERS_ID, SEX, DISPLAY_NAME, IS_LIFE) VALUES (?, ?, ?, 0)"),
               {{{}, 900 + i}, {{}, i == 1 ? QStringLiteral("F") : QStringLiteral("M")}, {{}, QString::fromUtf8(names[i])}});
        // The page and text differ from row to row: leaf 12, 19 and 26 with entries 40, 41 and 42.
        c.exec(QStringLiteral("INSERT INTO PERS_SOUR (PERS_ID, SOUR_ID, PAGE, SOUR_TEXT, QUAY) VALUES (?, 90, ?, ?, 3)"),
               {{{}, 900 + i}, {{}, QStringLiteral("leaf %1").arg(12 + i * 7)}, {{}, QStringLiteral("entry No. %1").arg(40 + i)}});
    }
    show(0);
    ASSERT_TRUE(page->locate(ReferencePage::kSour, 90));
    // The panel pointer is tested first, as the panel may not exist yet while waiting. The
    // assertion below then stops the test if it did not appear.
    kl::test::waitFor([&] { return w->sourPanel && w->sourPanel->sourId() == 90; });
    ASSERT_TRUE(w->sourPanel);
    EXPECT_EQ(w->sourPanel->sourId(), 90);
    EXPECT_EQ(w->sourPanel->grdSourPers->model()->rowCount(), 3);
    const QString folder = kl::test::binDir() + QStringLiteral("../screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(w->grab().save(folder + QStringLiteral("/reference-sources.png")));
}

TEST_F(ReferencePageTest, CaptionsFollowTheLanguage)
{
    show(8);
    // Battle 6 has no parent, so the first create command has no battle name in its text. What is
    // compared is then just the translated wording.
    page->tlBattle->setCurrentIndex(battleNode(6));
    // Gathers seven captions set in different ways: column headers, a button, tool tips and an
    // action. A caption that LocalizeCaptions leaves out would keep its English text and fail
    // below.
    auto captions = [this] {
        QStringList out;
        const ReferencePage::Sheet& s = page->sheet(ReferencePage::kReward);
        for (int c = 0; c < 2; ++c)
            out << s.evenGrid->model()->headerData(c, Qt::Horizontal).toString();
        out << s.bnAddEven->text() << page->bnNewCategory->toolTip() << page->bnExpandCategory->toolTip()
            << page->grdReward->model()->headerData(0, Qt::Horizontal).toString() << page->bnNewBattle1->text();
        return out;
    };
    const QStringList english = captions();
    kl::test::inEachLanguage(
        [&](const kl::test::InterfaceLanguage&) {
            // Changing the language does not by itself change captions that are already set, so
            // they are applied again for each language, and once more after the loop for the
            // return to English.
            w->LocalizeCaptions();
            const QStringList shown = captions();
            for (int i = 0; i < shown.size(); ++i) {
                EXPECT_FALSE(shown[i].isEmpty()) << i;
                EXPECT_NE(shown[i], english[i]) << i;
            }
        },
        {kl::test::kRussian, kl::test::kUkrainian});
    w->LocalizeCaptions();
    EXPECT_EQ(captions(), english);
}

TEST_F(ReferencePageTest, DamagedTreesOpenAndMovesInsideThemAreRefused)
{
    db::Connection& c = dmMain->ADOConnection;
    // Battles 60 and 61 are each other's parent and 62 is its own, so no path from them reaches
    // the root. Code that walks up the parents must notice the loop, or it would not end.
    c.exec(QStringLiteral("INSERT INTO BATTLE (BATTLE_ID, PARENT_ID, BATTLE_NAME) VALUES (60, 61, 'a'), (61, 60, 'b'), "
                          "(62, 62, 'self')"));
    c.exec(QStringLiteral("INSERT INTO EVEN_CAT (EVEN_CAT_ID, PARENT_ID, EVEN_CAT_NAME) VALUES (60, 61, 'a'), (61, 60, 'b')"));
    show(8);
    // The nine battles of the project and the three damaged ones: the loop must not hide any
    // record.
    EXPECT_EQ(dmMain->qryBattle->recordCount(), 12);
    page->tlBattle->setCurrentIndex(battleNode(62));
    EXPECT_EQ(page->bnNewBattle1->text(), QStringLiteral("Create a battle included in ..."));
    page->tlBattle->setCurrentIndex(battleNode(60));
    // 61 is already the parent of 60, and also lies below it because of the loop. The stored
    // parent must come out unchanged.
    page->commands().tlBattleDragDrop(page->tlBattle, battleNode(61));
    EXPECT_EQ(dmMain->ADOConnection.scalar(QStringLiteral("SELECT PARENT_ID FROM BATTLE WHERE BATTLE_ID = 60")).toInt(), 61);
    show(2);
    page->tlEventCat->setCurrentIndex(categoryNode(60));
    // Collecting the sub-categories has to end in spite of the loop. No type belongs to 60 or 61,
    // so the list is empty.
    EXPECT_EQ(dmMain->qryEventType->recordCount(), 0);
}

// The event types sheet of a Russian project under the Russian interface:
// the sheet's titles, headers and buttons in Russian, nothing cut off.
TEST(ReferencePageRussian, ScreenshotOfTheEventTypesPage)
{
    MainWindowEnv env;
    const int id = env.addProject(QStringLiteral("Родословная Соколовых"));
    const QFileInfo file(env.projectFile(id));
    // Creates the project again in Russian at the path the environment registered, so that the
    // window opens this one from the recent list. It has to happen before the window starts.
    kl::test::makeProject(file.absolutePath(), QStringLiteral("ru"), file.fileName());
    {
        db::Connection c;
        c.open(file.absoluteFilePath());
        c.exec(QStringLiteral("UPDATE EVEN_TYPE SET NOTES = ? WHERE EVEN_TYPE_ID = 102"),
               {{{}, QStringLiteral("Служба в армии или на флоте во время войны: сражение, часть и звание. "
                                    "Каждую кампанию записывайте отдельным событием.")}});
        c.exec(QStringLiteral("INSERT INTO EVEN_TYPE_FIELD (EVEN_TYPE_ID, FIELD_TYPE, FIELD_NAME, SORT_NO) VALUES "
                              "(102, 'TEXT', 'Полк', 4), (102, 'TEXT', 'Звание', 5)"));
    }
    TfmMain* w = env.start();
    w->openFromRecent(id);
    w->resize(1600, 1000);
    // Loads the translations and lives to the end of the test. If they did not load, the test
    // stops here and does not save an English picture under the Russian name.
    kl::test::ShippedLanguages shipped;
    ASSERT_TRUE(shipped.loaded());
    shipped.use(kl::test::kRussian.locale);
    w->LocalizeCaptions();
    ReferencePage* page = w->referPage;
    ASSERT_TRUE(page);
    w->SwitchMainPage(TfmMain::pgRefer);
    w->dxNavBarItemSOURClick(ReferencePage::kEvenType);
    w->dxNavBar->selectItem(TfmMain::grpRefer, ReferencePage::kEvenType);
    const int catRow = dmMain->qryEventCat->find(QStringLiteral("EVEN_CAT_ID"), 10);
    page->tlEventCat->setCurrentIndex(static_cast<const db::DatasetTreeModel*>(page->tlEventCat->model())->indexOfRow(catRow));
    ASSERT_TRUE(page->locate(ReferencePage::kEvenType, 102));
    // The title is waited for, and also proves that the Russian texts have been applied before the
    // picture is taken.
    EXPECT_TRUE(kl::test::waitFor([&] { return page->gbEvenTypeMem->title() == QStringLiteral("Роли участников"); }));
    EXPECT_EQ(page->gbEvenTypeNotes->title(), QStringLiteral("Примечание"));
    EXPECT_EQ(page->grdEvenTypeMem->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Имя для женщин"));
    const QString folder = kl::test::binDir() + QStringLiteral("../screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(w->grab().save(folder + QStringLiteral("/reference-event-types-ru.png")));
    for (QTableView* g : {page->grdEvenType, page->grdEvenTypeMem, page->grdEvenTypeField})
        EXPECT_FALSE(g->horizontalScrollBar()->isVisible()) << g->objectName().toStdString();
}

// The category tree comes back at the width the user left it, and the width
// moved to last is stored, also when another sheet is shown at close.
TEST(ReferencePageLayout, CategoryTreeWidthIsRestoredAndStored)
{
    MainWindowEnv env;
    const int id = env.addProject(QStringLiteral("Reference books"));
    {
        // The inner block destroys the settings object, which writes the value to disk before the
        // window starts and reads it.
        QSettings s(env.registryFile(), QSettings::IniFormat);
        s.setValue(QStringLiteral("SOFTWARE/KL/fmMain/tlEventCat_Width"), 310);
    }
    TfmMain* w = env.start();
    w->openFromRecent(id);
    w->resize(1600, 1000);
    auto showSheet = [w](int kind) {
        w->SwitchMainPage(TfmMain::pgRefer);
        w->dxNavBarItemSOURClick(kind);
        w->dxNavBar->selectItem(TfmMain::grpRefer, kind);
    };
    showSheet(ReferencePage::kEvenType);
    auto* split = w->findChild<QSplitter*>(QStringLiteral("lcEvenTypeCat"));
    ASSERT_TRUE(split);
    // The splitter gets its sizes when the sheet is laid out, so the stored width of 310 is waited
    // for. If it does not come, the message shows the width found.
    EXPECT_TRUE(kl::test::waitFor([split] { return split->sizes().value(0) == 310; })) << split->sizes().value(0);
    EXPECT_EQ(w->referPage->eventCategoryWidth(), 310);
    // The user drags the divider, then leaves for the battles.
    split->setSizes({260, split->sizes().value(0) + split->sizes().value(1) - 260});
    // Setting sizes from code does not send splitterMoved, which a real drag does, so the signal
    // is sent by hand. The second pane above takes the rest of the old total, which keeps the tree
    // at exactly 260.
    Q_EMIT split->splitterMoved(260, 1);
    showSheet(ReferencePage::kBattle);
    // The width must be remembered when the sheet is left, because the window is closed with the
    // battles on screen and the category tree hidden.
    EXPECT_EQ(w->referPage->eventCategoryWidth(), 260);
    env.close();
    EXPECT_EQ(env.reg(QStringLiteral("SOFTWARE\\KL\\fmMain"), QStringLiteral("tlEventCat_Width")).toInt(), 260);
}
