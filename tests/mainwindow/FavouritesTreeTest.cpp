// The favourites trees of the navigation bar in the real main window.
#include "FamilyTreeData.h"
#include "MainWindowEnv.h"

#include "database/TdmMain.h"
#include "mainwindow/TfmMain.h"
#include "mainwindow/pages/FamiliesPage.h"
#include "mainwindow/pages/FavouritesTree.h"
#include "mainwindow/pages/PersonsPage.h"
#include "mainwindow/TfmCategory.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/SideBar.h"

#include <QLineEdit>
#include <QMenu>
#include <QTableView>

#include <gtest/gtest.h>

using namespace kl;
using kl::test::MainWindowEnv;

namespace {

// Gives each test a fresh project holding the sample family, opened in the main window, with
// `tree` set to the persons' favourites tree. The helpers work the tree through its own commands
// and read the outcome from the tables, so a test can compare what is shown with what is stored.
class FavTrees : public ::testing::Test {
protected:
    void SetUp() override
    {
        const int id = env.addProject(QStringLiteral("Whitaker family"));
        // The family is written through a separate connection before the window opens the project,
        // so the pages load with it in place.
        ids = kl::test::addFamilyTree(env.projectFile(id));
        w = env.start();
        w->openFromRecent(id);
        // Leaving and coming back runs the group change that opens the tree.
        w->dxNavBar->setActiveGroup(TfmMain::grpFam);
        w->dxNavBar->setActiveGroup(TfmMain::grpPers);
        tree = w->tlFavPers;
    }
    // A name that is not in the map gives 0, not an error.
    int person(const char* name) const { return ids.value(QString::fromLatin1(name)); }
    // The connection the program itself uses, so the tests see the rows the tree has just written.
    db::Connection& c() const { return dmMain->ADOConnection; }
    int scalar(const QString& sql, int arg) const
    {
        return c().scalar(sql, {{{}, arg}}).toInt();
    }
    // The mark sits in PERS, apart from the FAV_PERS entry, so adding and deleting have to keep
    // the two in step.
    int favourite(int persId) const
    {
        return scalar(QStringLiteral("SELECT FAVORITE FROM PERS WHERE PERS_ID = ?"), persId);
    }
    // Adds a folder through the tree's command and returns its FAV_ID. The id is read from the
    // current node, so this relies on the new folder becoming current; a folder added right after
    // it therefore lands inside it.
    int folder(const QString& name)
    {
        ui::ScriptedModals modals;
        // The answer is queued before the click because the command waits for the name dialog.
        modals.push([name](QDialog& d) {
            static_cast<TfmCategory&>(d).edCatName->setText(name);
            return static_cast<int>(QDialog::Accepted);
        });
        tree->bnAddFolderClick();
        return tree->currentFavId();
    }
    // The persons' FAV_IDs in table order with their folders.
    QString order() const
    {
        // Each row reads as FAV_ID/PARENT_ID/SORT_NO, so a first top-level folder with id 1 gives
        // "1/-1/1". Comparing two such strings shows whether a refused action touched any row's
        // place.
        QStringList out;
        db::Statement st(c(), QStringLiteral("SELECT FAV_ID, PARENT_ID, SORT_NO FROM FAV_PERS ORDER BY SORT_NO"));
        while (st.step())
            out << QStringLiteral("%1/%2/%3").arg(st.int64(0)).arg(st.int64(1)).arg(st.real(2));
        return out.join(QLatin1Char(' '));
    }

    MainWindowEnv env;
    QHash<QString, int> ids;
    // Both pointers are borrowed from the running window; the fixture does not delete them.
    TfmMain* w = nullptr;
    FavouritesTree* tree = nullptr;
};

TEST_F(FavTrees, SitsUnderItsGroupAndShowsFolderNamesAsTyped)
{
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->objectName(), QStringLiteral("tlFavPers"));
    EXPECT_EQ(w->tlFavFam->objectName(), QStringLiteral("tlFavFam"));
    EXPECT_TRUE(tree->isVisibleTo(w));
    EXPECT_FALSE(w->tlFavFam->isVisibleTo(w));

    // Tags and quotes in one name: it must pass through the SQL and into the tree's label
    // unchanged.
    const int f = folder(QStringLiteral("<b>Whitakers</b> 'of' York"));
    ASSERT_GT(f, 0);
    // The first node is numbered 1, and a parent of -1 stands for the top level.
    EXPECT_EQ(scalar(QStringLiteral("SELECT SORT_NO FROM FAV_PERS WHERE FAV_ID = ?"), f), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT PARENT_ID FROM FAV_PERS WHERE FAV_ID = ?"), f), -1);
    ASSERT_TRUE(tree->itemOf(f));
    EXPECT_EQ(tree->itemOf(f)->text(0), QStringLiteral("<b>Whitakers</b> 'of' York"));

    // Cancelling the name dialog stores nothing.
    ui::ScriptedModals modals;
    modals.push([](QDialog&) { return static_cast<int>(QDialog::Rejected); });
    tree->bnAddFolderClick();
    // The one row is the folder made above.
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT COUNT(*) FROM FAV_PERS")).toInt(), 1);

    // The menu's items are captioned and named as the other menus are.
    ASSERT_TRUE(tree->popupMenu());
    EXPECT_EQ(tree->popupMenu()->objectName(), QStringLiteral("pmFavPers"));
    QStringList names;
    for (QAction* a : tree->popupMenu()->actions())
        if (!a->isSeparator()) {
            names << a->objectName();
            EXPECT_FALSE(a->text().isEmpty()) << a->objectName().toStdString();
        }
    // The lists are compared whole, so the order of the menu items counts too.
    EXPECT_EQ(names, (QStringList{QStringLiteral("bnAddFavPersFolder"), QStringLiteral("bnDelFavPers"),
                                  QStringLiteral("bnExpandFavPers"), QStringLiteral("bnCollapseFavPers")}));
}

// Three ids are in play: the person's PERS_ID, the folder's FAV_ID and the new entry's own FAV_ID.
// itemOf() takes a FAV_ID, while kRecordRole gives back the PERS_ID.
TEST_F(FavTrees, GridDropAddsOneEntryAndMarksThePerson)
{
    const int f = folder(QStringLiteral("Line"));
    const int robert = person("Robert");
    EXPECT_TRUE(tree->dropRecord(robert, f));
    EXPECT_EQ(favourite(robert), 1);
    ASSERT_EQ(c().scalar(QStringLiteral("SELECT COUNT(*) FROM FAV_PERS WHERE PERS_ID = ?"), {{{}, robert}}).toInt(), 1);
    const int entry = c().scalar(QStringLiteral("SELECT FAV_ID FROM FAV_PERS WHERE PERS_ID = ?"), {{{}, robert}}).toInt();
    EXPECT_EQ(scalar(QStringLiteral("SELECT PARENT_ID FROM FAV_PERS WHERE FAV_ID = ?"), entry), f);
    ASSERT_TRUE(tree->itemOf(entry));
    EXPECT_EQ(tree->itemOf(entry)->parent(), tree->itemOf(f));
    EXPECT_EQ(tree->currentFavId(), entry);
    EXPECT_EQ(tree->itemOf(entry)->data(0, FavouritesTree::kRecordRole).toInt(), robert);

    // A second drop of the same person changes nothing.
    const QString before = order();
    EXPECT_FALSE(tree->dropRecord(robert, f));
    EXPECT_EQ(order(), before);

    // The double click shows the person in the grid.
    ASSERT_TRUE(w->persPage->locate(person("Helen")));
    // The grid was put on Helen first, so the double click has to move it for Robert to be
    // current.
    tree->dblClick(tree->itemOf(entry));
    EXPECT_EQ(w->persPage->currentId(), robert);
    // A folder does nothing.
    tree->dblClick(tree->itemOf(f));
    EXPECT_EQ(w->persPage->currentId(), robert);
}

TEST_F(FavTrees, MovesFollowTheDropRules)
{
    const int a = folder(QStringLiteral("A"));
    const int b = folder(QStringLiteral("B"));
    // Folder B was current; with no current node the drops below have just their explicit target,
    // -1 for the top level.
    tree->setCurrentItem(nullptr);
    ASSERT_TRUE(tree->dropRecord(person("Robert"), -1));
    ASSERT_TRUE(tree->dropRecord(person("Helen"), -1));
    const int robert = c().scalar(QStringLiteral("SELECT FAV_ID FROM FAV_PERS WHERE PERS_ID = ?"),
                                  {{{}, person("Robert")}}).toInt();
    const int helen = c().scalar(QStringLiteral("SELECT FAV_ID FROM FAV_PERS WHERE PERS_ID = ?"),
                                 {{{}, person("Helen")}}).toInt();

    // Onto an entry, onto itself, a folder into its own subtree: refused, no row changes.
    ASSERT_TRUE(tree->moveNode(b, a, DropPosition::OnItem));
    // Taken once B lies in A, because the refusal of A into B needs that nesting.
    const QString before = order();
    EXPECT_FALSE(tree->moveNode(robert, helen, DropPosition::OnItem));
    EXPECT_FALSE(tree->moveNode(a, b, DropPosition::OnItem));
    EXPECT_FALSE(tree->moveNode(a, a, DropPosition::OnItem));
    EXPECT_EQ(order(), before);

    // Above the first row: first, then all numbered 1..n.
    ASSERT_TRUE(tree->moveNode(helen, a, DropPosition::Above));
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT FAV_ID FROM FAV_PERS ORDER BY SORT_NO LIMIT 1")).toInt(), helen);
    // Four rows, A, B, Robert and Helen, give 1.0 to 4.0; the decimals show that SORT_NO is a real
    // number. The inner query sorts before the values are joined.
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT GROUP_CONCAT(SORT_NO, ',') FROM (SELECT SORT_NO FROM FAV_PERS "
                                        "ORDER BY SORT_NO)"))
                  .toString(),
              QStringLiteral("1.0,2.0,3.0,4.0"));
    EXPECT_EQ(tree->topLevelItem(0), tree->itemOf(helen));
    EXPECT_EQ(tree->currentFavId(), helen);

    // Onto a folder: into it.
    ASSERT_TRUE(tree->moveNode(robert, b, DropPosition::OnItem));
    EXPECT_EQ(tree->itemOf(robert)->parent(), tree->itemOf(b));
    // B must still lie in A, so the move into B did not disturb B's own place.
    EXPECT_EQ(tree->itemOf(b)->parent(), tree->itemOf(a));
}

TEST_F(FavTrees, DeletingAFolderAsksAndTakesItsSubtree)
{
    const int outer = folder(QStringLiteral("Outer"));
    const int inner = folder(QStringLiteral("Inner")); // the focused folder takes it in
    ASSERT_EQ(scalar(QStringLiteral("SELECT PARENT_ID FROM FAV_PERS WHERE FAV_ID = ?"), inner), outer);
    ASSERT_TRUE(tree->dropRecord(person("Robert"), inner));
    ASSERT_TRUE(tree->dropRecord(person("Helen"), outer));

    // A drop makes the new entry current, so the outer folder has to be selected again before
    // deleting.
    tree->setCurrentItem(tree->itemOf(outer));
    env.dialogs.answer(ui::Button::No);
    tree->bnDelClick();
    // The four rows are the two folders, Robert and Helen; answering No keeps them.
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT COUNT(*) FROM FAV_PERS")).toInt(), 4);
    ASSERT_EQ(env.dialogs.asked().size(), 1u);
    EXPECT_TRUE(env.dialogs.asked().back().text.contains(QStringLiteral("\"Outer\"")));

    env.dialogs.answer(ui::Button::Yes);
    tree->bnDelClick();
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT COUNT(*) FROM FAV_PERS")).toInt(), 0);
    // Robert lies two levels down and Helen one, so the marks must be cleared through the whole
    // subtree.
    EXPECT_EQ(favourite(person("Robert")), 0);
    EXPECT_EQ(favourite(person("Helen")), 0);
    EXPECT_EQ(tree->topLevelItemCount(), 0);
}

TEST_F(FavTrees, DamagedParentsLoseNoNode)
{
    // A loop and a missing folder: every node still shows, at the top.
    c().exec(QStringLiteral("INSERT INTO FAV_PERS (FAV_ID, PARENT_ID, FAV_NAME, SORT_NO) VALUES "
                            "(50, 51, 'Loop A', 1), (51, 50, 'Loop B', 2), (52, 999, 'Orphan', 3)"));
    c().exec(QStringLiteral("INSERT INTO FAV_PERS (FAV_ID, PARENT_ID, PERS_ID, SORT_NO) VALUES (53, 52, ?, 4)"),
             {{{}, person("Robert")}});
    // The rows were inserted past the tree, so it has to read the table again.
    tree->reload();
    for (int id : {50, 51, 52, 53})
        EXPECT_TRUE(tree->itemOf(id)) << id;
    // The entry's link to folder 52 is sound and is kept, although that folder's own parent 999
    // does not exist.
    EXPECT_EQ(tree->itemOf(53)->parent(), tree->itemOf(52));
    EXPECT_FALSE(tree->itemOf(52)->parent());
}

TEST_F(FavTrees, FamiliesTreeShowsCouplesAndLocatesThem)
{
    w->dxNavBar->setActiveGroup(TfmMain::grpFam);
    FavouritesTree* fam = w->tlFavFam;
    EXPECT_TRUE(fam->isVisibleTo(w));
    EXPECT_FALSE(tree->isVisibleTo(w));
    // In this tree dropRecord() takes a FAM_ID, and the mark is set in FAM.
    const int arthurs = ids.value(QStringLiteral("fam:Arthur"));
    ASSERT_TRUE(fam->dropRecord(arthurs, -1));
    EXPECT_EQ(scalar(QStringLiteral("SELECT FAVORITE FROM FAM WHERE FAM_ID = ?"), arthurs), 1);
    ASSERT_EQ(fam->topLevelItemCount(), 1);
    // The comparison is exact: two spaces before the dash and one at the end belong to the label.
    EXPECT_EQ(fam->topLevelItem(0)->text(0), QStringLiteral("Arthur Whitaker  - Edith Whitaker "));
    // Puts the grid on another family first, so the double click has to move it.
    ASSERT_TRUE(w->famPage->locate(ids.value(QStringLiteral("fam:Robert"))));
    fam->dblClick(fam->topLevelItem(0));
    EXPECT_EQ(w->famPage->currentId(), arthurs);
}

// A row 20 high has quarters of 5. From top 100, y 104 is still in the first quarter and means
// above, 105 starts the middle half, and 115 starts the last quarter and means below.
TEST(FavDropPosition, QuartersOfTheRow)
{
    const QRect row(0, 100, 200, 20);
    struct Case {
        int y;
        DropPosition want;
    } cases[] = {{100, DropPosition::Above}, {104, DropPosition::Above}, {105, DropPosition::OnItem},
                 {110, DropPosition::OnItem}, {115, DropPosition::Below}, {119, DropPosition::Below}};
    for (const Case& k : cases)
        EXPECT_EQ(FavouritesTree::dropPositionAt(row, k.y), k.want) << k.y;
}

} // namespace
