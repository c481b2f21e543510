// The list commands of the current-view group on the real window's pages.
#include "MainWindowEnv.h"

#include "mainwindow/PersonsModel.h"
#include "database/TdmMain.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/commands/ViewCommands.h"
#include "platform/db/DatasetModel.h"
#include "platform/settings/Registry.h"
#include "platform/ui/GridView.h"
#include <QTreeView>
#include "platform/ui/SideBar.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableView>

#include <gtest/gtest.h>

using namespace kl;
using kl::test::MainWindowEnv;

// The menu is extended twice on purpose: the second call has to find the first one's entries and
// add nothing.
TEST(ViewCommands, HeaderMenuIsExtendedOnce)
{
    QTableView view;
    QMenu menu;
    ExtendGridHeaderMenu(&menu, &view);
    ExtendGridHeaderMenu(&menu, &view);
    int separators = 0, autoWidth = 0;
    for (QAction* a : menu.actions()) {
        // A bool counts as 0 or 1, so each action lands in exactly one of the two sums.
        separators += a->isSeparator();
        autoWidth += !a->isSeparator();
    }
    EXPECT_EQ(separators, 1);
    EXPECT_EQ(autoWidth, 1);
    EXPECT_TRUE(menu.findChild<QAction*>(QStringLiteral("_ExtPopupSeparator")));
}

TEST(ViewCommands, SwitchesPanelsRefreshAndPrintOnThePersonsPage)
{
    MainWindowEnv env;
    const int a = env.addProject(QStringLiteral("Alpha"), {}, 5);
    TfmMain* w = env.start();
    w->openFromRecent(a);
    // The commands belong to this window; after a restart they have to be fetched again.
    ViewCommands* v = viewCommands(*w);
    ASSERT_TRUE(v);
    ASSERT_EQ(v->currentGrid(), w->grdPers);
    v->bnGroupByClick(3, true);  // footer
    v->bnGroupByClick(5, true);  // navigator
    v->bnGroupByClick(2, true);  // indicator
    v->bnGridFullClick(2);       // vertical lines
    ui::GridView* g = ui::GridView::of(w->grdPers);
    EXPECT_TRUE(g->footer());
    EXPECT_EQ(g->gridLines(), ui::GridView::LinesVertical);
    // The check marks are brought up to date from the state of the grid, so this call comes before
    // they are read.
    w->UpdateRibbonForPage(TfmMain::pgPers, 9, 0);
    // The menu may lack a bnFooter action of its own; if there is one, it must be checked.
    EXPECT_TRUE(v->tableMenu->findChild<QAction*>(QStringLiteral("bnFooter")) == nullptr ||
                v->tableMenu->findChild<QAction*>(QStringLiteral("bnFooter"))->isChecked());
    // The position in the group equals the argument of bnGridFullClick, here 2.
    EXPECT_TRUE(v->linesGroup->actions().at(2)->isChecked());

    // Hide, then top: the panel comes back above the list.
    RecordPage* p = v->currentPage();
    v->bnInfoPanelBottomClick(5);
    EXPECT_TRUE(p->panel->isHidden());
    v->bnInfoPanelBottomClick(4);
    EXPECT_FALSE(p->panel->isHidden());
    // Index 0 in the splitter puts the panel before the list.
    EXPECT_EQ(p->splitter->indexOf(p->panel), 0);
    w->UpdateRibbonForPage(TfmMain::pgPers, 9, 0);
    EXPECT_TRUE(v->infoGroup->actions().at(1)->isChecked());

    // Refresh keeps the current row.
    ASSERT_TRUE(w->locateRecord(TfmMain::pgPers, 9, 3));
    // The refresh loads the rows again, so the current person has to be found by id afterwards.
    v->bnRefreshPersClick();
    EXPECT_EQ(w->currentRecordId(TfmMain::pgPers), 3);

    // The persons page prints nothing of its own; families print "FAM".
    EXPECT_EQ(ViewCommands::printCode(TfmMain::pgPers, 9), QString());
    EXPECT_EQ(ViewCommands::printCode(TfmMain::pgRefer, 8), QStringLiteral("BATTLE"));
    EXPECT_EQ(ViewCommands::printCode(TfmMain::pgFam, 9), QStringLiteral("FAM"));
    int previews = 0;
    // The hook only counts, so no preview window opens.
    mainHooks().editors.ShowPreview = [&previews](const QString&, int, const QString&) { ++previews; };
    w->dxNavBar->setActiveGroup(TfmMain::grpFam);
    v->bnPrintDynaClick(); // no family: nothing
    EXPECT_EQ(previews, 0);
    // The hook is global and refers to a local variable, so it is emptied as soon as the count is
    // checked.
    mainHooks().editors.ShowPreview = {};

    // Card and back to table.
    w->dxNavBar->setActiveGroup(TfmMain::grpPers);
    // 3 selects the card and 2 the table; they are pages 1 and 0 of pcPers. The table's setup
    // command is hidden while the card is shown.
    v->bnViewTreeClick(3);
    EXPECT_EQ(w->pcPers->currentIndex(), 1);
    EXPECT_TRUE(w->action(QStringLiteral("bnViewCard"))->isChecked());
    EXPECT_FALSE(w->action(QStringLiteral("bnSetupTable"))->isVisible());
    v->bnViewTreeClick(2);
    EXPECT_EQ(w->pcPers->currentIndex(), 0);
    EXPECT_TRUE(w->action(QStringLiteral("bnViewTable"))->isChecked());

    // The preview row shows the person's notes as they are written.
    dmMain->ADOConnection.exec(QStringLiteral("UPDATE PERS SET NOTES = '<b>Born</b> at sea' WHERE PERS_ID = 2"));
    v->bnRefreshPersClick();
    v->bnGroupByClick(7, true);
    ASSERT_TRUE(w->locateRecord(TfmMain::pgPers, 9, 2));
    // The preview is asked for by row, hence the move to person 2 first. The tags must come back
    // as plain characters.
    EXPECT_EQ(g->previewText(w->grdPers->currentIndex().row()), QStringLiteral("<b>Born</b> at sea"));
    v->bnGroupByClick(7, false);

    // Grouped by a column; the commands fold and unfold the groups.
    const int groupCol = 1;
    // The field name is kept because the stored layout names its columns by field, not by number.
    const QString groupField = w->persModel->fields().at(groupCol);
    ASSERT_TRUE(g->groupBy(groupCol));
    ASSERT_GT(g->groupTree()->model()->rowCount(), 0);
    const QModelIndex first = g->groupTree()->model()->index(0, 0);
    // 9 folds all groups and 10 unfolds them; the first group stands for the rest.
    v->bnGroupByClick(9, false);
    EXPECT_FALSE(g->groupTree()->isExpanded(first));
    v->bnGroupByClick(10, false);
    EXPECT_TRUE(g->groupTree()->isExpanded(first));

    // The switches survive a restart.
    w->dxNavBar->setActiveGroup(TfmMain::grpPers);
    // Closing writes the layout, so the registry is read only after it. The window, its grid and
    // its commands are gone from here on.
    env.close();
    {
        // Kept in the project's persons layout key, beside the columns.
        Registry reg;
        // The key ends in the project id, so each project has its own persons layout.
        const QString key = QStringLiteral("SOFTWARE\\KL\\fmMain\\grdPersTableViewV2_%1").arg(a);
        ASSERT_TRUE(reg.openKey(key, false));
        EXPECT_TRUE(reg.readBool(QStringLiteral("Footer")));
        ASSERT_TRUE(reg.openKey(key + QLatin1Char('\\') + groupField, false));
        // GroupIndex 0 is the first grouping level. The default -1 makes a missing value fail.
        EXPECT_EQ(reg.readInteger(QStringLiteral("GroupIndex"), -1), 0);
    }
    w = env.start();
    g = ui::GridView::of(w->grdPers);
    EXPECT_TRUE(g->footer());
    EXPECT_TRUE(g->navigator());
    EXPECT_TRUE(g->indicator());
    EXPECT_EQ(g->gridLines(), ui::GridView::LinesVertical);
    EXPECT_EQ(g->groupColumn(), groupCol);
}

// Each page with a side list keeps its own position for it, both while pages are switched and
// across a restart.
TEST(ViewCommands, SideListBesideTheCardMovesAndIsKept)
{
    MainWindowEnv env;
    const int a = env.addProject(QStringLiteral("Alpha"), {}, 3);
    TfmMain* w = env.start();
    w->openFromRecent(a);
    ViewCommands* v = viewCommands(*w);
    ASSERT_TRUE(v);
    v->bnViewTreeClick(3);
    // The menu on the ribbon button and the one the commands work with must be the same object, or
    // check marks would be set where nobody sees them.
    EXPECT_EQ(v->cardMenu, w->action(QStringLiteral("bnSetupCard"))->menu());
    // Every position is taken from a different one, so a command that does nothing cannot pass.
    v->bnListLeftClick(2);
    EXPECT_EQ(v->listAlign(TfmMain::pgPers), 2);
    v->bnListLeftClick(3);
    EXPECT_EQ(v->listAlign(TfmMain::pgPers), 3);
    v->bnListLeftClick(1);
    EXPECT_EQ(v->listAlign(TfmMain::pgPers), 1);
    v->bnListLeftClick(2);
    w->UpdateRibbonForPage(TfmMain::pgPers, 9, 1);
    // The actions count from 0 and the positions from 1, so position 2 is the action at 1.
    EXPECT_TRUE(v->listGroup->actions().at(1)->isChecked());
    w->dxNavBar->setActiveGroup(TfmMain::grpFam);
    v->bnListLeftClick(3);
    EXPECT_EQ(v->listAlign(TfmMain::pgFam), 3);
    // Other pages have no side list: nothing happens.
    w->dxNavBar->setActiveGroup(TfmMain::grpEven);
    v->bnListLeftClick(1);
    // 0 means that the page has no side list. The call must not spill over to the families page,
    // which keeps its 3.
    EXPECT_EQ(v->listAlign(TfmMain::pgEven), 0);
    EXPECT_EQ(v->listAlign(TfmMain::pgFam), 3);
    env.close();
    w = env.start();
    v = viewCommands(*w);
    EXPECT_EQ(v->listAlign(TfmMain::pgPers), 2);
    EXPECT_EQ(v->listAlign(TfmMain::pgFam), 3);
}

#include "mainwindow/commands/PanelLayout.h"
#include "platform/ui/ModalRunner.h"
#include "support/TempDir.h"
#include "support/ProjectFixture.h"
#include "common/strings/UIStrings.h"
#include <QComboBox>
#include <QFile>

#include <QListWidget>
#include <QVBoxLayout>

// The same dialog is run twice, once accepted and once cancelled, and the accepted arrangement is
// then looked for in a new window.
TEST(ViewCommands, CustomizeLayoutArrangesThePanelAndKeepsIt)
{
    MainWindowEnv env;
    const int a = env.addProject(QStringLiteral("Alpha"), {}, 2);
    TfmMain* w = env.start();
    w->openFromRecent(a);
    ViewCommands* v = viewCommands(*w);
    ASSERT_TRUE(v);
    QWidget* panel = v->infoLayout();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->objectName(), QStringLiteral("lcPers"));
    // The designed order is kept for comparison, so the test does not depend on the names of the
    // items.
    const QList<PanelItem> before = panelItems(panel);
    ASSERT_GE(before.size(), 2);
    ui::ScriptedModals modals;
    // The dialog runs inside the command, so its script is queued beforehand; what the script
    // returns becomes the dialog's result.
    modals.push([](QDialog& d) {
        // The cast to a reference throws if some other dialog comes up, so the script cannot work
        // on the wrong one.
        auto& dlg = dynamic_cast<TfmLayoutCustomize&>(d);
        // Moving row 1 up by one swaps the first two items: the old second is now at 0 and the old
        // first at 1, where it is unchecked.
        dlg.lbItems->setCurrentRow(1);
        dlg.move(-1);                                          // second item first
        dlg.lbItems->item(1)->setCheckState(Qt::Unchecked);    // the old first hidden
        return int(QDialog::Accepted);
    });
    v->bnInfoSetupClick();
    EXPECT_EQ(modals.shown(), 1);
    QList<PanelItem> after = panelItems(panel);
    EXPECT_EQ(after.at(0).name, before.at(1).name);
    EXPECT_EQ(after.at(1).name, before.at(0).name);
    EXPECT_FALSE(after.at(1).visible);
    // Cancel changes nothing.
    modals.push([](QDialog& d) {
        dynamic_cast<TfmLayoutCustomize&>(d).move(1);
        return int(QDialog::Rejected);
    });
    v->bnInfoSetupClick();
    // The cancelled move must not reach the panel, so the order from the first run still stands.
    EXPECT_EQ(panelItems(panel).at(0).name, before.at(1).name);
    // The card view arranges the card layout.
    v->bnViewTreeClick(3);
    EXPECT_EQ(v->infoLayout()->objectName(), QStringLiteral("lcPersCard"));
    v->bnViewTreeClick(2);
    env.close();
    w = env.start();
    v = viewCommands(*w);
    // Pages are filed under page number times 100 plus the item. The old panel pointer died with
    // its window, so the panel is taken from the new one.
    after = panelItems(w->pages.value(TfmMain::pgPers * 100).panel);
    EXPECT_EQ(after.at(0).name, before.at(1).name);
    EXPECT_FALSE(after.at(1).visible);
}

TEST(ViewCommands, DamagedPanelLayoutsAreReadSafely)
{
    kl::test::TempDir dir;
    // The registry is pointed at a file in the temporary folder, so the damaged values never touch
    // real settings.
    Registry::setFileName(dir.file(QStringLiteral("reg.ini")));
    const QString key = QStringLiteral("SOFTWARE\\KL\\fmMain\\LayoutControl_Test");
    struct Case {
        const char* order;
        const char* hidden;
        const char* expected; // names in order, "-" before a hidden one
    };
    // Known names come first in their stored order, each once, then the unlisted ones in designed
    // order. From "zz,,c,c,c" the unknown and the empty name drop out, c counts once, and a and b
    // follow: "-c,a,b". Spaces around a name are ignored, as the last case shows.
    const Case cases[] = {
        {"b,a,c", "", "b,a,c"},
        {"", "a", "a,b,c"},                      // nothing listed: as designed
        {"zz,,c,c,c", "c,zz", "-c,a,b"},         // unknown and repeated names ignored
        {"a,b,c,d,e,f,g", "a,b,c", "-a,-b,-c"},
        {" b , a", "a", "b,-a,c"},
    };
    for (const Case& c : cases) {
        QWidget panel;
        auto* box = new QVBoxLayout(&panel);
        for (const char* n : {"a", "b", "c"}) {
            auto* w = new QWidget(&panel);
            // The object name is what the stored lists are matched against.
            w->setObjectName(QString::fromLatin1(n));
            box->addWidget(w);
        }
        {
            // The block closes this registry object before the layout is read through another one.
            Registry reg;
            reg.openKey(key, true);
            reg.writeString(QStringLiteral("ItemOrder"), QString::fromLatin1(c.order));
            reg.writeString(QStringLiteral("HiddenItems"), QString::fromLatin1(c.hidden));
        }
        // Bad entries are skipped rather than reported, so the result is true for every case.
        EXPECT_TRUE(restorePanelLayout(&panel, key));
        QStringList got;
        for (const PanelItem& item : panelItems(&panel))
            got << (item.visible ? QString() : QStringLiteral("-")) + item.name;
        EXPECT_EQ(got.join(QLatin1Char(',')), QString::fromLatin1(c.expected)) << c.order;
    }
    QWidget bare; // no layout at all
    EXPECT_TRUE(restorePanelLayout(&bare, key));
    EXPECT_TRUE(panelItems(&bare).isEmpty());
    // The file name is static, so it is reset before the temporary folder goes away and later
    // tests start from the default.
    Registry::setFileName({});
}

TEST(ViewCommands, MenuCaptionsFollowTheLanguage)
{
    MainWindowEnv env;
    // The language file has to be in the program folder before the window starts, or the list
    // would lack the second language chosen below.
    QFile::copy(kl::test::binDir() + QStringLiteral("KLLang.ini"), env.programDir() + QStringLiteral("KLLang.ini"));
    const int a = env.addProject(QStringLiteral("Alpha"), {}, 1);
    TfmMain* w = env.start();
    w->openFromRecent(a);
    ViewCommands* v = viewCommands(*w);
    ASSERT_TRUE(v);
    // The action is fetched before the language changes: the existing one must get a new text,
    // since a rebuilt menu would leave this pointer dangling.
    QAction* left = v->cardMenu->findChild<QAction*>(QStringLiteral("bnListLeft"));
    ASSERT_TRUE(left);
    EXPECT_EQ(left->text(), QStringLiteral("Left"));
    ASSERT_GT(w->cbLang->count(), 1);
    w->cbLang->setCurrentIndex(1); // Russian
    EXPECT_NE(left->text(), QStringLiteral("Left"));
    // Compared with the string table in the new language, so the caption must come from there and
    // not just differ from the English.
    EXPECT_EQ(left->text(), GetUIString(sInfoPanelPositionLeft));
    QAction* group = nullptr;
    for (QAction* act : v->tableMenu->actions())
        if (act->objectName() == QStringLiteral("bnGroupBy"))
            group = act;
    ASSERT_TRUE(group);
    EXPECT_EQ(group->text(), QStringLiteral("Панель группировки"));
}

TEST(ViewCommands, ReferenceListKeepsItsGroupingInItsLayoutKey)
{
    MainWindowEnv env;
    const int a = env.addProject(QStringLiteral("Alpha"), {}, 1);
    TfmMain* w = env.start();
    w->openFromRecent(a);
    // Inserted before the page is opened, so the list has a row to group when it first loads.
    dmMain->ADOConnection.exec(QStringLiteral("INSERT INTO REPO (REPO_NAME) VALUES ('State archive')"));
    w->dxNavBar->setActiveGroup(TfmMain::grpRefer);
    w->dxNavBarItemSOURClick(1);
    ViewCommands* v = viewCommands(*w);
    // Item 1 of the reference pages is filed under pgRefer * 100 + 1.
    ASSERT_EQ(v->currentGrid(), w->pages.value(TfmMain::pgRefer * 100 + 1).grid);
    QTableView* grid = v->currentGrid();
    ASSERT_TRUE(grid->model());
    const auto* m = qobject_cast<const db::DatasetModel*>(grid->model());
    ASSERT_TRUE(m);
    // Columns are found by field name, because their numbers depend on how the model is set up.
    const int column = m->columnOfField(QStringLiteral("REPO_NAME"));
    ASSERT_GE(column, 0);
    ASSERT_TRUE(ui::GridView::of(grid)->groupBy(column));
    env.close();
    {
        Registry reg;
        // Unlike the persons layout, this key carries no project id, so the list's layout is
        // shared by all projects.
        ASSERT_TRUE(reg.openKey(QStringLiteral("SOFTWARE\\KL\\fmMain\\grdRepoTableView_V4\\REPO_NAME"), false));
        EXPECT_EQ(reg.readInteger(QStringLiteral("GroupIndex"), -1), 0);
    }
    w = env.start();
    w->openFromRecent(a);
    w->dxNavBar->setActiveGroup(TfmMain::grpRefer);
    w->dxNavBarItemSOURClick(1);
    grid = viewCommands(*w)->currentGrid();
    // The column number is looked up again in the new window's model; only the field name lasts
    // across the restart.
    EXPECT_EQ(ui::GridView::of(grid)->groupColumn(),
              qobject_cast<const db::DatasetModel*>(grid->model())->columnOfField(QStringLiteral("REPO_NAME")));
}

#include <QHeaderView>
#include "common/ui/TcxGridAutoColumnWidth.h"

// The detail lists beside the records keep their columns from one start to
// the next; a damaged stored arrangement leaves a list as designed.
TEST(ViewCommands, DetailListsKeepTheirColumnsAcrossARestart)
{
    MainWindowEnv env;
    const int a = env.addProject(QStringLiteral("Alpha"), {}, 3);
    TfmMain* w = env.start();
    w->openFromRecent(a);
    // w is captured by reference, so after the restart the same lambda searches the new window. A
    // missing list is reported by name and returned as null, which the ASSERT after the calls
    // catches.
    auto view = [&w](const char* name) {
        auto* v = w->findChild<QTableView*>(QString::fromLatin1(name));
        EXPECT_TRUE(v) << name;
        return v;
    };
    QTableView* sour = view("grdPersSourDBTableView1");
    QTableView* docs = view("grdSourPers");
    QTableView* names = view("grdNameDBTableView1");
    ASSERT_TRUE(sour && docs && names);
    ASSERT_GE(sour->horizontalHeader()->count(), 3);
    ASSERT_GE(docs->horizontalHeader()->count(), 3);
    // Taken before any change, since this is the width the damaged list has to fall back to.
    const int designWidth = docs->horizontalHeader()->sectionSize(1);
    sour->horizontalHeader()->resizeSection(1, 187);
    sour->horizontalHeader()->moveSection(2, 0);
    sour->horizontalHeader()->setSectionHidden(3, true);
    // The width differs from the design by 61, so a stored value that is used in spite of the
    // damage shows up.
    docs->horizontalHeader()->resizeSection(1, designWidth + 61);
    TcxGridAutoColumnWidth::setColumnAutoWidth(names, true);
    env.close();
    EXPECT_TRUE(env.reg(QStringLiteral("SOFTWARE\\KL\\fmMain"), QStringLiteral("grdNameDBTableView_ColumnAutoWidth")).toBool());
    // One damaged value spoils the whole stored arrangement of that list.
    {
        Registry reg;
        const QString key = QStringLiteral("SOFTWARE\\KL\\fmMain\\grdSourPersTableView_V1");
        ASSERT_TRUE(reg.openKey(key, false));
        // Each column has its own subkey. Damaging whichever comes first is enough, because one
        // bad value discards the widths of all of them.
        const QStringList columns = reg.getKeyNames();
        ASSERT_FALSE(columns.isEmpty());
        Registry col;
        col.openKey(key + QLatin1Char('\\') + columns.first(), true);
        col.writeString(QStringLiteral("Width"), QStringLiteral("wide"));
    }
    w = env.start();
    w->openFromRecent(a);
    sour = view("grdPersSourDBTableView1");
    docs = view("grdSourPers");
    names = view("grdNameDBTableView1");
    ASSERT_TRUE(sour && docs && names);
    // The undamaged list keeps its width, its order and its hidden column, so one bad arrangement
    // does not affect its neighbours.
    EXPECT_EQ(sour->horizontalHeader()->sectionSize(1), 187);
    EXPECT_EQ(sour->horizontalHeader()->visualIndex(2), 0);
    EXPECT_TRUE(sour->horizontalHeader()->isSectionHidden(3));
    EXPECT_EQ(docs->horizontalHeader()->sectionSize(1), designWidth);
    EXPECT_TRUE(TcxGridAutoColumnWidth::isColumnAutoWidth(names));
}
