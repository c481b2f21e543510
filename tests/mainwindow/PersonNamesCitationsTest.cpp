// The persons page's names and citations panels in the real main window.
#include "FamilyTreeData.h"
#include "MainWindowEnv.h"

#include "database/TdmMain.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/TfmMain.h"
#include "mainwindow/pages/PersonNamesCitations.h"
#include "mainwindow/pages/PersonsPage.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"

#include <QAction>
#include <QMenu>
#include <QTableView>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace kl;
using kl::test::MainWindowEnv;

namespace {

// Drives the names and citations panels of the persons page through a running main window, with
// the two editor dialogs replaced by lambdas that record what they were given and hand back a
// prepared answer. SetUp installs those hooks, writes a family tree into a new project, opens it
// and moves the page to Robert. A test then sets nameAnswer or citationAnswer, calls the panel's
// click handlers and compares the database, the grids and the buttons with what the answer should
// have caused. TearDown drops the hooks, because they capture the fixture.
class NamesCitations : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The hooks go in before the window starts, since an Add button stays disabled while its
        // hook is empty, as the last test shows.
        EditorHost& h = mainHooks().editors;
        h.TfmPersName = [this](const QString& caption, PersNameValues& v) {
            captions << caption;
            shownName = v;
            // An empty optional plays Cancel: v stays as it came in, and false tells the panel to
            // store nothing.
            if (!nameAnswer)
                return false;
            v = *nameAnswer;
            return true;
        };
        h.TfmSourCitat = [this](const QString& caption, HostCitation& v) {
            // Both dialogs append to the same list, so captions.last() is the latest dialog of
            // either kind.
            captions << caption;
            shownCitation = v;
            if (!citationAnswer)
                return false;
            v = *citationAnswer;
            return true;
        };
        const int id = env.addProject(QStringLiteral("Whitaker family"));
        // The tree is written to the file before the window opens it; the returned hash gives a
        // person's PERS_ID by name.
        ids = kl::test::addFamilyTree(env.projectFile(id));
        w = env.start();
        w->openFromRecent(id);
        panel = w->persPage->tcPersNames;
        robert = ids.value(QStringLiteral("Robert"));
        ASSERT_TRUE(w->persPage->locate(robert));
        // The handler is called directly after locate, so the tests do not depend on when the page
        // would run it by itself.
        w->persPage->dsPersDataChange(true);
    }
    // Without this the global hooks would keep a pointer to a destroyed fixture, and the next
    // window to call them would write through it.
    void TearDown() override { mainHooks().editors = EditorHost{}; }
    // This is the window's own connection, so the checks see what the panel has just written to
    // the open project.
    db::Connection& c() const { return dmMain->ADOConnection; }
    // Returns the ten columns in SELECT order, or an empty list when the person has no name. NULL
    // becomes "<null>", so a comparison can tell it from an empty text. With no ORDER BY, the
    // result is definite only while the person has a single name.
    QStringList nameRow(int persId) const
    {
        db::Statement st(c(), QStringLiteral("SELECT TYPE_ID, SURN, GIVN, MIDN, NPFX, NSFX, NICK, SPFX, ALIA, NOTES "
                                             "FROM PERS_NAME WHERE PERS_ID = ?"));
        st.bind(1, persId);
        QStringList out;
        if (st.step())
            for (int i = 0; i < 10; ++i)
                out << (st.isNull(i) ? QStringLiteral("<null>") : st.text(i));
        return out;
    }
    int count(const char* table) const
    {
        // A table name cannot be bound as a parameter, so it is joined into the SQL and callers
        // pass literals; the person is bound, and is Robert in each call.
        return c().scalar(QStringLiteral("SELECT COUNT(*) FROM ") + QString::fromLatin1(table)
                              + QStringLiteral(" WHERE PERS_ID = ?"),
                          {{{}, robert}})
            .toInt();
    }

    // Members are destroyed in reverse order, so env goes after the captions and answers that the
    // hooks use; TearDown has cleared the hooks by then.
    MainWindowEnv env;
    QHash<QString, int> ids;
    TfmMain* w = nullptr;
    PersonNamesCitations* panel = nullptr;
    int robert = -1;
    QStringList captions;
    // A set answer stays in place for later clicks until a test replaces or resets it.
    std::optional<PersNameValues> nameAnswer;
    std::optional<HostCitation> citationAnswer;
    // Copied before the answer overwrites v, so these hold what the panel passed to the dialog.
    PersNameValues shownName;
    HostCitation shownCitation;
};

TEST_F(NamesCitations, NamesAreAddedEditedAndDeleted)
{
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->grdName->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Last name"));
    EXPECT_EQ(panel->grdPersSour->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Page"));
    EXPECT_TRUE(panel->bnAddPersName->isEnabled());
    // Edit and Delete need a current row, and Robert starts with no names.
    EXPECT_FALSE(panel->bnEditPersName->isEnabled());
    EXPECT_FALSE(panel->bnDelPersName->isEnabled());

    // Cancel stores nothing; a name of only its type stores empty texts.
    panel->bnAddPersNameClick();
    EXPECT_EQ(count("PERS_NAME"), 0);
    // Taking the lowest and highest type ids lets the edit below change the type without the test
    // fixing any ids itself.
    const int type = c().scalar(QStringLiteral("SELECT MIN(PERS_NAME_TYPE_ID) FROM PERS_NAME_TYPE")).toInt();
    const int type2 = c().scalar(QStringLiteral("SELECT MAX(PERS_NAME_TYPE_ID) FROM PERS_NAME_TYPE")).toInt();
    nameAnswer = PersNameValues{};
    nameAnswer->typeId = type;
    panel->bnAddPersNameClick();
    // The type id is followed by nine empty texts; a column stored as NULL would read "<null>" and
    // fail here.
    EXPECT_EQ(nameRow(robert), (QStringList{QString::number(type), {}, {}, {}, {}, {}, {}, {}, {}, {}}));
    EXPECT_EQ(captions.last(), QStringLiteral("Create new name"));
    EXPECT_EQ(panel->grdName->model()->rowCount(), 1);
    EXPECT_TRUE(panel->bnEditPersName->isEnabled());

    // Edit shows the stored values and writes what the dialog returns, verbatim.
    PersNameValues v;
    v.typeId = type2;
    v.lastName = QStringLiteral("O'Brien");
    // A quote or a statement inside the value would break or change SQL built by joining text, so
    // getting it back unchanged shows that it was passed as data.
    v.firstName = QStringLiteral("'); DROP TABLE PERS;--");
    v.notes = QStringLiteral("<b>not markup</b>");
    nameAnswer = v;
    panel->bnEditPersNameClick();
    EXPECT_EQ(captions.last(), QStringLiteral("Edit name"));
    // The dialog was shown the type stored by the add, not the type2 it then returned.
    EXPECT_EQ(shownName.typeId, type);
    // The first three columns are TYPE_ID, SURN and GIVN, so this also shows that lastName goes to
    // SURN and firstName to GIVN.
    EXPECT_EQ(nameRow(robert).mid(0, 3), (QStringList{QString::number(type2), QStringLiteral("O'Brien"),
                                                       QStringLiteral("'); DROP TABLE PERS;--")}));
    EXPECT_EQ(nameRow(robert).last(), QStringLiteral("<b>not markup</b>"));
    EXPECT_EQ(count("PERS_NAME"), 1);
    // A cancelled edit is enough to see what the panel loads from the row after the change.
    nameAnswer.reset();
    panel->bnEditPersNameClick();
    EXPECT_EQ(shownName.lastName, QStringLiteral("O'Brien"));

    // Delete asks; No keeps the row, Yes removes it and the commands turn off.
    env.dialogs.answer(ui::Button::No);
    panel->bnDelPersNameClick();
    EXPECT_EQ(count("PERS_NAME"), 1);
    EXPECT_EQ(env.dialogs.asked().back().text, QStringLiteral("Do you really want to delete the person's name?"));
    env.dialogs.answer(ui::Button::Yes);
    panel->bnDelPersNameClick();
    EXPECT_EQ(count("PERS_NAME"), 0);
    EXPECT_EQ(panel->grdName->model()->rowCount(), 0);
    EXPECT_FALSE(panel->bnEditPersName->isEnabled());
    EXPECT_FALSE(panel->bnDelPersName->isEnabled());
    panel->bnDelPersNameClick(); // nothing to delete: no question
}

TEST_F(NamesCitations, CitationsAreAddedEditedAndDeleted)
{
    c().exec(QStringLiteral("INSERT INTO SOUR (SOUR_NAME) VALUES ('Parish register')"));
    // Read straight after the insert, because another insert on this connection would replace the
    // value.
    const int sour = static_cast<int>(c().lastInsertId());
    HostCitation cit;
    cit.sourId = sour;
    cit.page = QStringLiteral("'); DROP TABLE PERS;--");
    cit.sourText = QStringLiteral("O'Brien");
    citationAnswer = cit;
    panel->bnAddPersSourClick();
    EXPECT_EQ(captions.last(), QStringLiteral("Create link to source"));
    ASSERT_EQ(count("PERS_SOUR"), 1);
    db::Statement st(c(), QStringLiteral("SELECT SOUR_ID, PAGE, SOUR_TEXT, QUAY FROM PERS_SOUR WHERE PERS_ID = ?"));
    st.bind(1, robert);
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.int64(0), sour);
    EXPECT_EQ(st.text(1), QStringLiteral("'); DROP TABLE PERS;--"));
    EXPECT_EQ(st.text(2), QStringLiteral("O'Brien"));
    // The answer left quay unset, and it is stored as 0 rather than NULL or an error.
    EXPECT_EQ(st.int64(3), 0);
    EXPECT_EQ(panel->grdPersSour->model()->rowCount(), 1);

    // cit keeps its source and text from the add; just the quality and the page change.
    cit.quay = 3;
    cit.page = QStringLiteral("p. 12");
    citationAnswer = cit;
    panel->bnEditPersSourClick();
    EXPECT_EQ(captions.last(), QStringLiteral("Edit link source"));
    // The answer never set sourName, so the panel has to look it up from the linked source.
    EXPECT_EQ(shownCitation.sourName, QStringLiteral("Parish register"));
    EXPECT_EQ(shownCitation.page, QStringLiteral("'); DROP TABLE PERS;--"));
    // Joining the columns checks both in one comparison: page "p. 12" and quay 3 give "p. 12/3".
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT PAGE || '/' || QUAY FROM PERS_SOUR WHERE PERS_ID = ?"), {{{}, robert}})
                  .toString(),
              QStringLiteral("p. 12/3"));

    env.dialogs.answer(ui::Button::Yes);
    panel->bnDelPersSourClick();
    EXPECT_EQ(env.dialogs.asked().back().text,
              QStringLiteral("Do you really want to delete the link to the source \"Parish register\" ?"));
    EXPECT_EQ(count("PERS_SOUR"), 0);
    EXPECT_FALSE(panel->bnDelPersSour->isEnabled());
}

TEST_F(NamesCitations, CommandsNeedTheirDialogsAndFollowThePerson)
{
    nameAnswer = PersNameValues{};
    nameAnswer->typeId = c().scalar(QStringLiteral("SELECT MIN(PERS_NAME_TYPE_ID) FROM PERS_NAME_TYPE")).toInt();
    panel->bnAddPersNameClick();
    ASSERT_EQ(panel->grdName->model()->rowCount(), 1);
    // Another person shows their own (no) names.
    ASSERT_TRUE(w->persPage->locate(ids.value(QStringLiteral("Helen"))));
    w->persPage->dsPersDataChange(true);
    // Robert's row is still in PERS_NAME, so an empty grid means the list is filtered by the
    // current person.
    EXPECT_EQ(panel->grdName->model()->rowCount(), 0);
    EXPECT_FALSE(panel->bnEditPersName->isEnabled());

    mainHooks().editors.TfmPersName = nullptr;
    mainHooks().editors.TfmSourCitat = nullptr;
    // Emptying a hook does not notify the panel, so the buttons are worked out again by hand.
    panel->updateCommands();
    EXPECT_FALSE(panel->bnAddPersName->isEnabled());
    EXPECT_FALSE(panel->bnAddPersSour->isEnabled());
}

} // namespace
