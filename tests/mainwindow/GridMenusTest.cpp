// The record lists' right-click menus, opened as a user opens them: the page's
// own commands before refresh and save as, one menu at a time.
#include "MainWindowEnv.h"
#include "support/Wait.h"

#include "mainwindow/pages/EventsPage.h"
#include "mainwindow/pages/FamiliesPage.h"
#include "mainwindow/pages/PersonsPage.h"
#include "platform/db/Connection.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>

#include <gtest/gtest.h>

#include <vector>

using namespace kl;
using kl::test::MainWindowEnv;

namespace {

// Right-clicks the middle of a grid and returns the object names of the items
// of every menu that opened (one list per menu), closing them again.
QList<QStringList> rightClick(QTableView* grid)
{
    QList<QStringList> menus;
    QTimer::singleShot(0, [&menus] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* menu = qobject_cast<QMenu*>(w);
            if (!menu || !menu->isVisible())
                continue;
            QStringList names;
            for (QAction* a : menu->actions())
                if (!a->isSeparator())
                    names << (a->objectName().isEmpty() ? a->text() : a->objectName());
            menus << names;
        }
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* menu = qobject_cast<QMenu*>(w); menu && menu->isVisible())
                menu->close();
    });
    const QPoint at = grid->viewport()->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, grid->viewport()->mapToGlobal(at));
    QApplication::sendEvent(grid->viewport(), &event);
    QApplication::processEvents();
    return menus;
}

} // namespace

TEST(GridMenus, EachListShowsItsPageCommandsInOneMenu)
{
    MainWindowEnv env;
    const int a = env.addProject(QStringLiteral("Alpha"), {}, 5);
    TfmMain* w = env.start();
    w->openFromRecent(a);

    struct Case {
        const char* list;
        QTableView* grid;
        std::vector<const char*> expected; // in this order, refresh and save as last
    };
    const Case cases[] = {
        {"persons", w->grdPers,
         {"bnNewPerson", "bnEditPerson", "bnDelPerson", "bnGotoFam", "bnPersAddFavorit", "bnHistoryPers", "bnRefresh",
          "bnSaveAs"}},
        {"families", w->famPage->grdFam,
         {"bnFamAddFavorit", "bnGotoHusbCard", "bnGotoWifeCard", "bnNewFam", "bnEditFam", "bnDelFam", "bnHistoryFam",
          "bnRefresh", "bnSaveAs"}},
        {"events", w->evenPage->grdEven,
         {"bnAddEvenPers", "bnEditEvenPers", "bnDelEvenPers", "bnHistoryEven", "bnRefresh", "bnSaveAs"}},
        {"sources", w->pages.value(TfmMain::pgRefer * 100).grid, {"bnHistorySour", "bnRefresh", "bnSaveAs"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        ASSERT_TRUE(c.grid);
        const QList<QStringList> menus = rightClick(c.grid);
        ASSERT_EQ(menus.size(), 1) << "menus opened over each other";
        QStringList expected;
        for (const char* name : c.expected)
            expected << QString::fromLatin1(name);
        EXPECT_EQ(menus.first(), expected);
    }

    // The documents list: its page menu alone, with the page's own refresh and save as.
    QTableView* docs = w->pages.value(TfmMain::pgDoc * 100).grid;
    ASSERT_TRUE(docs);
    const QList<QStringList> menus = rightClick(docs);
    ASSERT_EQ(menus.size(), 1) << "menus opened over each other";
    for (const char* name : {"bnViewDoc", "bnNewDoc", "bnHistoryDoc", "bnRefreshDoc", "bnSaveAsDoc"})
        EXPECT_TRUE(menus.first().contains(QString::fromLatin1(name))) << name;
    EXPECT_FALSE(menus.first().contains(QStringLiteral("bnRefresh")));
}

// The family menu's partner items go to the partner's card and are off for a
// partner not recorded.
TEST(GridMenus, FamilyMenuGoesToThePartnersCards)
{
    MainWindowEnv env;
    const int a = env.addProject(QStringLiteral("Alpha"), {}, 5);
    {
        db::Connection c;
        c.open(env.projectFile(a));
        const int first = c.scalar(QStringLiteral("SELECT MIN(PERS_ID) FROM PERS")).toInt();
        c.exec(QStringLiteral("INSERT INTO FAM (PERS1_ID, PERS2_ID, TYPE_ID) VALUES (?, ?, 1)"),
               {{{}, first}, {{}, first + 1}});
    }
    TfmMain* w = env.start();
    w->openFromRecent(a);
    w->SwitchMainPage(TfmMain::pgFam);
    w->famPage->open();
    ASSERT_GT(w->famPage->grdFam->model()->rowCount(), 0);
    w->famPage->grdFam->setCurrentIndex(w->famPage->grdFam->model()->index(0, 0));
    QAction* husband = w->action(QStringLiteral("bnGotoHusbCard"));
    QAction* wife = w->action(QStringLiteral("bnGotoWifeCard"));
    ASSERT_TRUE(husband && wife);
    EXPECT_EQ(husband->text(), QStringLiteral("Go to the husband's card"));
    const int wifeId = w->famPage->lblWifeCard->property("Tag").toInt();
    ASSERT_GT(wifeId, 0);
    EXPECT_TRUE(wife->isEnabled());
    wife->trigger();
    ASSERT_TRUE(kl::test::pumpUntil([&] { return w->pcMain->currentIndex() == TfmMain::pgPers; }, 30000));
    EXPECT_EQ(w->persPage->currentId(), wifeId);
}
