// The chart window reached from the real main window: the persons page's
// chart command, a tab of the full tree, a person link's other chart, a card
// moved and stored, an SVG export, the print preview and the folders at close.
#include "MainWindowEnv.h"

#include "charts/export/TfmPrintPreview.h"
#include "charts/window/ChartPage.h"
#include "charts/window/TfmTree.h"
#include "common/MainState.h"
#include "database/TdmMain.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/PersonsModel.h"
#include "mainwindow/TfmMain.h"
#include "mainwindow/pages/PersonsPage.h"
#include "platform/ui/SideBar.h"
#include "platform/db/Connection.h"
#include "platform/ui/ModalRunner.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QTabWidget>

using namespace kl;
using namespace kl::charts;

namespace kl::test {

TEST(ChartMainPath, PersonsPageToChartWindowAndBack)
{
    MainWindowEnv env;
    ui::ScriptedModals modals;
    const int project = env.addProject(QStringLiteral("Petrov family"), QString(), 3, false);
    TfmMain* w = env.start();
    int asked = 0;
    mainHooks().editors.ShowTree = [&asked](int pers, int kind) {
        asked = pers * 10 + kind;
        return ShowTree(pers, kind);
    };
    w->openFromRecent(project);
    w->dxNavBar->setActiveGroup(TfmMain::grpPers);
    db::Connection& conn = dmMain->ADOConnection;
    const int father = w->persModel->keyAt(0), mother = w->persModel->keyAt(1), child = w->persModel->keyAt(2);
    conn.exec(QStringLiteral("UPDATE PERS SET SEX = 'M', DISPLAY_NAME = 'Ivan Petrov', GIVN = 'Ivan' WHERE PERS_ID = ?"),
              {{{}, father}});
    conn.exec(QStringLiteral("UPDATE PERS SET SEX = 'F', DISPLAY_NAME = 'Anna Petrova', GIVN = 'Anna' WHERE PERS_ID = ?"),
              {{{}, mother}});
    conn.exec(QStringLiteral("INSERT INTO FAM (PERS1_ID, PERS2_ID, TYPE_ID, IS_RAZVOD) VALUES (?, ?, 1, 0)"),
              {{{}, father}, {{}, mother}});
    conn.exec(QStringLiteral("INSERT INTO CHILD (FAM_ID, PERS_ID, TYPE_ID) VALUES (?, ?, 1)"),
              {{{}, conn.lastInsertId()}, {{}, child}});
    ASSERT_TRUE(w->persPage->locate(father));
    w->persPage->dsPersDataChange(true);

    QString tabFolder;
    bool stored = false, exported = false, previewed = false;
    TempDir out;
    // The chart window's session, scripted: no step waits on a person.
    modals.push([&](QDialog& dialog) {
        auto* tree = qobject_cast<TfmTree*>(&dialog);
        EXPECT_TRUE(tree);
        if (!tree)
            return int(QDialog::Rejected);
        tree->resize(1400, 900);
        tree->show();
        EXPECT_TRUE(waitFor([tree] { return tree->current() && tree->current()->pageLoaded; }, 20000));
        EXPECT_EQ(tree->current()->data.TreeType, 3);
        tabFolder = tree->current()->data.Folder;
        // A person link's other chart: a fan tab.
        tree->onPersonLink(child, QPoint(10, 10));
        tree->pmPerson->hide();
        tree->treeButtons[4]->trigger();
        EXPECT_EQ(tree->tabCount(), 2);
        EXPECT_EQ(tree->current()->data.TreeType, 4);
        // Back on the first tab: a card moved in edit mode and stored.
        tree->tcTree->setCurrentIndex(0);
        EXPECT_TRUE(waitFor([tree] { return tree->current()->pageLoaded; }, 20000));
        tree->bnEditModeClick(true);
        tree->current()->page->run(QStringLiteral(
            "var g = document.getElementById('N%1'); g.setAttribute('offsetx', '40'); g.setAttribute('offsety', '20'); 1")
                                       .arg(child));
        tree->bnEditModeClick(false, [&stored] { stored = true; });
        EXPECT_TRUE(waitFor([&] { return stored; }, 20000));
        tree->exportSvg(out.path() + QStringLiteral("/tree.svg"), [&](bool ok, const QString&) { exported = ok; });
        EXPECT_TRUE(waitFor([&] { return exported; }, 20000));
        // Print opens the preview.
        modals.push([&previewed](QDialog& preview) {
            previewed = qobject_cast<TfmPrintPreview*>(&preview) != nullptr;
            return int(QDialog::Rejected);
        });
        tree->bnPrintClick();
        EXPECT_TRUE(waitFor([&] { return previewed; }, 30000));
        tree->close();
        return int(QDialog::Rejected);
    });
    QAction* chart = w->action(QStringLiteral("bnGraphsPersonGroup5Item3"));
    ASSERT_TRUE(chart);
    ASSERT_TRUE(chart->isEnabled());
    chart->trigger();
    // The page runs its commands from the event loop, after the menu closed.
    ASSERT_TRUE(waitFor([&] { return asked != 0; }, 60000));
    EXPECT_EQ(asked, father * 10 + 3);
    EXPECT_EQ(modals.shown(), 2);
    EXPECT_TRUE(stored);
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT OFFSET_X FROM DRAG_INFO WHERE PERS_ID = ?"), {{{}, child}}).toInt(), 40);
    EXPECT_TRUE(QFileInfo::exists(out.path() + QStringLiteral("/tree.svg")));
    EXPECT_FALSE(tabFolder.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(tabFolder)) << "closing removes the tab folders";
    env.close();
    mainHooks().editors.ShowTree = nullptr;
}

} // namespace kl::test
