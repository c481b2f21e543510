// A picture of the main window on the persons page, for the README.
#include "MainWindowEnv.h"

#include "mainwindow/PersonsModel.h"
#include "mainwindow/backstage/Backstage.h"

#include <QLineEdit>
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

namespace {

void saveShot(QWidget* w, const QString& name)
{
    const QString folder = kl::test::binDir() + QStringLiteral("../screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(w->grab().save(folder + QLatin1Char('/') + name));
}

} // namespace

TEST(Screenshot, BackstageInfoAndOpen)
{
    MainWindowEnv env;
    const int id = env.addProject(QStringLiteral("Smith family"), QStringLiteral("Fifty persons"));
    MainWindowEnv::addPersons(env.projectFile(id), 50, QStringLiteral("Smith"), true);
    env.addProject(QStringLiteral("Ivanov family"), QStringLiteral("From the parish books"), 120);
    env.addProject(QStringLiteral("Müller"), QStringLiteral("Emigrants"), 12);
    TfmMain* w = env.start();
    w->openFromRecent(id);
    w->resize(1600, 1000);
    w->showBackstage();
    Backstage* b = w->backstage;
    b->setCurrentTab(Backstage::tabInfo);
    b->bnAuthorClick(2);
    kl::test::waitFor([] { return false; }, 200);
    saveShot(w, QStringLiteral("backstage-statistics.png"));
    b->bnAuthorClick(1);
    b->submEdits[0]->setText(QStringLiteral("John Smith"));
    b->submEdits[2]->setText(QStringLiteral("Leeds"));
    kl::test::waitFor([] { return false; }, 100);
    saveShot(w, QStringLiteral("backstage-info.png"));
    b->setCurrentTab(Backstage::tabOpen);
    b->checkLocation(Backstage::locAll);
    b->bvgcLocationsItemClick(Backstage::locAll);
    kl::test::waitFor([] { return false; }, 100);
    saveShot(w, QStringLiteral("backstage-open.png"));
    // Every command has an icon.
    for (const QString& name : w->actionNames())
        EXPECT_FALSE(w->action(name)->icon().isNull()) << name.toStdString();
}
