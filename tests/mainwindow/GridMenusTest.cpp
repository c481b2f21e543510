// The record lists' right-click menus, opened as a user opens them: the page's
// own commands before refresh and save as, one menu at a time.
#include "MainWindowEnv.h"

#include "mainwindow/pages/EventsPage.h"
#include "mainwindow/pages/FamiliesPage.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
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
         {"bnNewFam", "bnEditFam", "bnDelFam", "bnHistoryFam", "bnRefresh", "bnSaveAs"}},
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
}
