// A picture of the main window on the persons page, for the README.
#include "MainWindowEnv.h"

#include "mainwindow/PersonsModel.h"
#include "support/ProjectFixture.h"

#include <QDir>
#include <QPixmap>
#include <QStackedWidget>
#include <QTableView>

#include <gtest/gtest.h>

using namespace kl;
using kl::test::MainWindowEnv;

TEST(Screenshot, MainWindowOnThePersonsPage)
{
    MainWindowEnv env;
    const int id = env.addProject(QStringLiteral("Smith family"), QStringLiteral("Fifty persons"));
    MainWindowEnv::addPersons(env.projectFile(id), 50, QStringLiteral("Smith"), true);
    TfmMain* w = env.start();
    w->openFromRecent(id);
    w->resize(1600, 1000);
    kl::test::waitFor([] { return false; }, 200);
    ASSERT_EQ(w->pcMain->currentIndex(), TfmMain::pgPers);
    ASSERT_GE(w->persModel->rowCount(), 30);
    const QPixmap shot = w->grab();
    EXPECT_EQ(shot.size(), QSize(1600, 1000));
    const QString folder = kl::test::binDir() + QStringLiteral("../screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(shot.save(folder + QStringLiteral("/main-window.png")));
}
