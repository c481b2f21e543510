// The families page's child commands and the persons page's go-to-family.
#include "FamilyTreeData.h"
#include "MainWindowEnv.h"

#include "database/TdmMain.h"
#include "database/relations/RelationOps.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/TfmMain.h"
#include "mainwindow/pages/FamiliesPage.h"
#include "mainwindow/pages/FamilyChildrenModel.h"
#include "mainwindow/pages/PersonsCommands.h"
#include "mainwindow/pages/PersonsPage.h"
#include "platform/db/Connection.h"
#include "platform/ui/SideBar.h"
#include "common/strings/Localizer.h"
#include "mainwindow/pages/PersonNamesCitations.h"
#include "platform/ui/TaskDialog.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QToolButton>
#include <QListWidget>
#include <QTabWidget>
#include <QTableView>

#include <gtest/gtest.h>

using namespace kl;
using kl::test::MainWindowEnv;

namespace {

// Drives the families page's child commands against a real project database, with the editors
// replaced by handlers that log each call. SetUp puts those handlers into the global hooks, fills
// a project with a family tree, opens it in the main window and selects Robert's family. The tests
// then invoke page commands directly and compare the log in calls, the rows of the children model
// and the CHILD table. Some handlers also write to the database, so the page has real changes to
// show afterwards. The last test stands apart from the fixture and switches the interface
// language.
class FamilyChildren : public ::testing::Test {
protected:
    void SetUp() override
    {
        EditorHost& h = mainHooks().editors;
        // A new person becomes the child the kind says, as the editor's save does.
        h.ShowPers = [this](int mode, const QString& kind, int rel, int second, int& persId, bool& changed) {
            // Logged before persId is overwritten, so a new child shows the incoming -1. An empty
            // kind leaves two spaces in a row, as in "1  -1 -1 7" for editing person 7.
            calls << QStringLiteral("%1 %2 %3 %4 %5").arg(mode).arg(kind).arg(rel).arg(second).arg(persId);
            changed = true;
            // Only mode 0 creates a person; any other mode writes nothing and returns editSaves.
            if (mode != 0)
                return editSaves;
            db::Connection& c = dmMain->ADOConnection;
            db::Transaction t(c);
            c.exec(QStringLiteral("INSERT INTO PERS (SEX, DISPLAY_NAME, IS_LIFE) VALUES (?, 'Newborn Whitaker', 1)"),
                   {{{}, kind.startsWith(QStringLiteral("DAU")) ? QStringLiteral("F") : QStringLiteral("M")}});
            // Read straight after the insert, because a further insert on the same connection
            // could replace the value.
            persId = static_cast<int>(c.lastInsertId());
            // The suffix picks the link: SON_ADOP goes through AddAdopChild and SON through
            // AddChild, with rel and second as the two parents.
            const bool ok = kind.endsWith(QStringLiteral("_ADOP")) ? AddAdopChild(persId, rel, second)
                                                                    : AddChild(persId, rel, second);
            // Person and link are committed together, and a failed link skips the commit and
            // returns false.
            if (ok)
                t.commit();
            return ok;
        };
        h.ShowSearch = [this](int kind, int, const QString& role, int id1, int id2, QMap<int, QString>& chosen, bool) {
            calls << QStringLiteral("search %1 %2 %3 %4").arg(kind).arg(role).arg(id1).arg(id2);
            // The test's picks become the keys of chosen. With no picks the handler returns false,
            // which stands for a cancelled search.
            for (int p : picks)
                chosen.insert(p, QString());
            return !picks.isEmpty();
        };
        h.DeletePers = [this](int persId, bool) {
            calls << QStringLiteral("delete %1").arg(persId);
            db::Connection& c = dmMain->ADOConnection;
            db::Transaction t(c);
            // The child link goes before the person, so no CHILD row is left naming a deleted one.
            c.exec(QStringLiteral("DELETE FROM CHILD WHERE PERS_ID = ?"), {{{}, persId}});
            c.exec(QStringLiteral("DELETE FROM PERS WHERE PERS_ID = ?"), {{{}, persId}});
            t.commit();
            return true;
        };
        const int id = env.addProject(QStringLiteral("Whitaker family"));
        // The tree is written into the project file before the window opens that project.
        ids = kl::test::addFamilyTree(env.projectFile(id));
        w = env.start();
        w->openFromRecent(id);
        page = w->famPage;
        w->dxNavBar->setActiveGroup(TfmMain::grpFam);
        fam = ids.value(QStringLiteral("fam:Robert"));
        // A fatal failure here makes the test body be skipped, though TearDown still runs.
        ASSERT_TRUE(page->locate(fam));
        // Brings the page up to date for this family before a test reads its children or command
        // states.
        page->dsFamDataChange(true);
    }
    // The hooks are global and their lambdas capture this fixture, so they must be emptied before
    // it is destroyed.
    void TearDown() override { mainHooks().editors = EditorHost{}; }
    // An unknown name yields 0 rather than an error, so names must match the keys addFamilyTree
    // returns.
    int id(const char* name) const { return ids.value(QString::fromLatin1(name)); }
    QStringList children() const
    {
        QStringList out;
        for (int i = 0; i < page->childrenModel->rowCount(); ++i)
            out << page->childrenModel->childName(i);
        return out;
    }
    // Reads the stored link type within fam, the family chosen in SetUp, whichever one the page
    // shows now.
    int childType(int persId) const
    {
        return dmMain->ADOConnection
            .scalar(QStringLiteral("SELECT TYPE_ID FROM CHILD WHERE FAM_ID = ? AND PERS_ID = ?"),
                    {{{}, fam}, {{}, persId}})
            .toInt();
    }

    MainWindowEnv env;
    QHash<QString, int> ids;
    TfmMain* w = nullptr;
    FamiliesPage* page = nullptr;
    int fam = -1;
    QStringList calls;
    QList<int> picks;
    bool editSaves = true;
};

TEST_F(FamilyChildren, NewChildrenByTag)
{
    ASSERT_EQ(children().size(), 2);
    struct Case {
        int tag;
        const char* kind;
        int type;
    } cases[] = {{1, "SON", 1}, {2, "DAU", 1}, {10, "SON_ADOP", 2}, {20, "DAU_ADOP", 2}};
    int count = 2;
    for (const Case& k : cases) {
        calls.clear();
        page->bnFamNewSonRClick(k.tag);
        ASSERT_EQ(calls.size(), 1) << k.tag;
        // For tag 10 the expected entry is "0 SON_ADOP", Robert's id, Claire's id and -1.
        EXPECT_EQ(calls[0], QStringLiteral("0 %1 %2 %3 -1").arg(QString::fromLatin1(k.kind)).arg(id("Robert")).arg(id("Claire")));
        // The macro evaluates ++count once, so the expected size runs from 3 to 6 over the four
        // cases.
        EXPECT_EQ(children().size(), ++count) << k.tag;
        EXPECT_EQ(page->currentId(), fam);
    }
    // Tags 10 and 20 account for both rows; the tree's own two children are not of type 2.
    EXPECT_EQ(dmMain->ADOConnection
                  .scalar(QStringLiteral("SELECT COUNT(*) FROM CHILD WHERE FAM_ID = ? AND TYPE_ID = 2"), {{{}, fam}})
                  .toInt(),
              2);
}

TEST_F(FamilyChildren, SelectedChildrenAreLinkedByKind)
{
    // Cancelling the pick changes nothing.
    page->bnFamSelectSonRClick(1);
    EXPECT_EQ(children().size(), 2);
    EXPECT_EQ(calls.last(), QStringLiteral("search 1 SON %1 %2").arg(id("Robert")).arg(id("Claire")));

    picks = {id("Daniel")};
    // Tag 10 asks for the same search as tag 1; the difference appears only in the stored type, 2
    // instead of 1.
    page->bnFamSelectSonRClick(10);
    EXPECT_EQ(calls.last(), QStringLiteral("search 1 SON %1 %2").arg(id("Robert")).arg(id("Claire")));
    EXPECT_EQ(childType(id("Daniel")), 2);
    picks = {id("Helen")};
    page->bnFamSelectSonRClick(2);
    EXPECT_EQ(calls.last(), QStringLiteral("search 1 DAUGHTER %1 %2").arg(id("Robert")).arg(id("Claire")));
    EXPECT_EQ(childType(id("Helen")), 1);
    EXPECT_EQ(children().size(), 4);
}

TEST_F(FamilyChildren, EditAndDeleteTheCurrentChild)
{
    ASSERT_GE(page->currentChildRow(), 0);
    const int james = id("James");
    // Row 0 is James and row 1 is Emily; the edit command acts on the table's current row.
    page->grdFamChldDBTableView1->setCurrentIndex(page->childrenModel->index(0, 0));
    page->bnFamChildEditClick();
    EXPECT_EQ(calls.last(), QStringLiteral("1  -1 -1 %1").arg(james));

    // A double click on a child edits that child and stays on the family.
    calls.clear();
    const int emily = id("Emily");
    page->grdFamChldDBTableView1->setCurrentIndex(page->childrenModel->index(1, 0));
    Q_EMIT page->grdFamChldDBTableView1->doubleClicked(page->childrenModel->index(1, 0));
    // Lets any work queued by the double click run before the log is checked.
    QCoreApplication::processEvents();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls.last(), QStringLiteral("1  -1 -1 %1").arg(emily));
    EXPECT_EQ(w->dxNavBar->activeGroup(), TfmMain::grpFam);
    // Back to James, since the delete below takes the current child.
    page->grdFamChldDBTableView1->setCurrentIndex(page->childrenModel->index(0, 0));

    ui::ScriptedTaskDialogs tasks;
    // The answer must be queued before the click, because the question is asked during the
    // command.
    tasks.answer(ui::Button::No);
    page->bnFamDelChildClick();
    ASSERT_EQ(tasks.askedTasks().size(), 1u);
    EXPECT_EQ(tasks.askedTasks()[0].title, QStringLiteral("Do you really want to delete the person James Whitaker ?"));
    EXPECT_EQ(children().size(), 2);
    // The last entry is still Emily's edit, so answering No never reached the delete handler.
    EXPECT_FALSE(calls.last().startsWith(QStringLiteral("delete")));

    tasks.answer(ui::Button::Yes);
    page->bnFamDelChildClick();
    EXPECT_EQ(calls.last(), QStringLiteral("delete %1").arg(james));
    EXPECT_EQ(children(), QStringList{QStringLiteral("Emily Whitaker")});
    EXPECT_EQ(page->currentId(), fam);
}

TEST_F(FamilyChildren, CommandsFollowTheirEditors)
{
    EXPECT_TRUE(w->action(QStringLiteral("bnFamNewSonR"))->isEnabled());
    EXPECT_TRUE(w->action(QStringLiteral("bnFamSelectDauP"))->isEnabled());
    EXPECT_TRUE(w->action(QStringLiteral("bnFamDelChild"))->isEnabled());
    mainHooks().editors = EditorHost{};
    // Emptying the hooks is followed by a page refresh, after which the commands are expected to
    // be disabled.
    page->dsFamDataChange(true);
    for (const char* n : {"bnFamNewSonR", "bnFamSelectDauP", "bnFamChildEdit", "bnFamDelChild"})
        EXPECT_FALSE(w->action(QString::fromLatin1(n))->isEnabled()) << n;
}

TEST_F(FamilyChildren, GoToFamilyTakesTheWifesFamilyForAWoman)
{
    w->dxNavBar->setActiveGroup(TfmMain::grpPers);
    // Susan is a child of Arthur's family and the wife in Daniel's.
    ASSERT_TRUE(w->persPage->locate(id("Susan")));
    w->persPage->commands().bnGotoFamClick();
    EXPECT_EQ(w->dxNavBar->activeGroup(), TfmMain::grpFam);
    // Daniel is PERS1 of his family, so the expected id is looked up through him and not through
    // Susan.
    const int daniels = dmMain->ADOConnection
                            .scalar(QStringLiteral("SELECT FAM_ID FROM FAM WHERE PERS1_ID = ?"), {{{}, id("Daniel")}})
                            .toInt();
    EXPECT_EQ(page->currentId(), daniels);

    // A person without a family of their own stays where they are.
    w->dxNavBar->setActiveGroup(TfmMain::grpPers);
    // Emily is a child in Robert's family, which does not count as a family of her own.
    ASSERT_TRUE(w->persPage->locate(id("Emily")));
    w->persPage->commands().bnGotoFamClick();
    EXPECT_EQ(w->dxNavBar->activeGroup(), TfmMain::grpPers);
}

TEST(PagesLanguage, NewCommandsFollowTheLanguage)
{
    MainWindowEnv env;
    {
        const QString text = QStringLiteral("[1049]\nsGoToFamily=\"Перейти к семье\"\nsDelChild=\"Удалить ребенка\"\n"
                                            "sNames=\"Имена\"\nsAddFather=\"Создать отца\"\nsNewBrother=\"Новый брат\"\n"
                                            "sEdit=\"Изменить\"\nsReport1=\"Отчёт 1\"\n");
        // The block ends the file's lifetime, which flushes and closes it before the window
        // starts.
        QFile f(env.programDir() + QStringLiteral("KLLang.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The bytes FF FE mark UTF-16 little endian. The text follows as raw 16-bit units, hence
        // size() * 2 bytes, which fits the mark on a little-endian machine.
        f.write("\xFF\xFE");
        f.write(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    }
    const int id = env.addProject(QStringLiteral("Lang"), {}, 1);
    TfmMain* w = env.start();
    w->openFromRecent(id);
    EXPECT_EQ(w->action(QStringLiteral("bnGotoFam"))->text(), QStringLiteral("Go to family"));
    // The relative commands' entries built at start follow the language too.
    auto entry = [w](const char* name) {
        QAction* a = w->findChild<QAction*>(QString::fromLatin1(name));
        // A missing action gives a readable mismatch instead of a null dereference.
        return a ? a->text() : QStringLiteral("<missing>");
    };
    // The order must match the list russian, since the two are compared by index.
    const char* startEntries[] = {"bnAddFather", "bnNewBrotherMore", "bnFamilyPersEdit", "bnReportsPersonItem1"};
    const QStringList russian{QStringLiteral("Создать отца"), QStringLiteral("Новый брат"), QStringLiteral("Изменить"),
                              QStringLiteral("Отчёт 1")};
    // Captured before the switch, so that returning to index 0 can be checked against the same
    // texts.
    QStringList english;
    for (const char* n : startEntries)
        english << entry(n);
    w->cbLang->setCurrentIndex(1);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(entry(startEntries[i]), russian[i]) << startEntries[i];
    EXPECT_EQ(w->action(QStringLiteral("bnGotoFam"))->text(), QStringLiteral("Перейти к семье"));
    EXPECT_EQ(w->action(QStringLiteral("bnFamDelChild"))->text(), QStringLiteral("Удалить ребенка"));
    QTabWidget* tabs = w->persPage->tcPersNames;
    // The tab is found by its page's object name, so the check does not depend on tab order.
    EXPECT_EQ(tabs->tabText(tabs->indexOf(tabs->findChild<QWidget*>(QStringLiteral("tsPersNames")))), QStringLiteral("Имена"));
    w->cbLang->setCurrentIndex(0);
    EXPECT_EQ(w->action(QStringLiteral("bnFamDelChild"))->text(), QStringLiteral("Delete child"));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(entry(startEntries[i]), english[i]) << startEntries[i];
    env.close();
    // The Localizer is shared by the whole process, so the index is reset to keep this test's
    // choice from reaching later ones.
    Localizer::instance().setLanguageIndex(-1);
}

} // namespace
