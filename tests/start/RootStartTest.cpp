// The program started as the superuser: the browser engine of the places page
// starts with the switches the program itself sets (none of the tests' own),
// and the page's map loads instead of the engine ending the program. Started
// by any other user, the test runs as the superuser of a user namespace.
#include "MainWindowEnv.h"
#include "mainwindow/pages/PlacesPage.h"
#include "platform/web/BrowserView.h"
#include "platform/web/EngineStart.h"
#include "support/Wait.h"
#include "support/web/WebStandIn.h"

#include <QAction>
#include <QCoreApplication>
#include <QProcess>
#include <QStackedWidget>

#include <gtest/gtest.h>

#include <unistd.h>

// Before the application object: only what the program's main does, then the
// stand-in for the map provider (no page of a test reaches the internet).
extern "C" void klTestBeforeApplication()
{
    qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    kl::web::prepareEngineStart();
    kl::test::WebStandIn::prepare();
}

using namespace kl;

TEST(RootStart, PlacesMapLoadsWithTheProgramsOwnSwitches)
{
    if (::geteuid() != 0) {
        // Any user is the superuser of a user namespace of its own, which
        // needs no privilege: the test runs itself again there.
        QProcess child;
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QStringLiteral("unshare"), {QStringLiteral("--user"), QStringLiteral("--map-root-user"),
                                                QCoreApplication::applicationFilePath(),
                                                QStringLiteral("--gtest_filter=RootStart.PlacesMapLoadsWithTheProgramsOwnSwitches")});
        ASSERT_TRUE(child.waitForStarted(test::kWaitMs)) << "unshare (util-linux) cannot start";
        ASSERT_TRUE(child.waitForFinished(5 * test::kWaitMs));
        const QByteArray out = child.readAll();
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << out.toStdString();
        EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
        EXPECT_TRUE(out.contains("[  PASSED  ] 1 test.")) << out.toStdString();
        return;
    }
    EXPECT_EQ(qgetenv("QTWEBENGINE_DISABLE_SANDBOX"), QByteArray("1"));
    EXPECT_TRUE(web::engineStartProblem().isEmpty()) << web::engineStartProblem().toStdString();

    test::MainWindowEnv env;
    PlacesPage::setOnlineForTests(1);
    const int id = env.addProject(QStringLiteral("Petrov family"));
    TfmMain* w = env.start();
    w->openFromRecent(id);
    w->resize(1600, 1000);
    w->settings.TypeMaps = 1;
    w->SwitchMainPage(TfmMain::pgRefer);
    w->dxNavBarItemSOURClick(3);
    QCoreApplication::processEvents();
    w->action(QStringLiteral("bnViewMap"))->trigger();
    ASSERT_EQ(w->pcPlace->currentIndex(), 1);
    web::BrowserView* map = w->findChild<web::BrowserView*>(QStringLiteral("wvbPlaceMain"));
    ASSERT_TRUE(map);
    EXPECT_TRUE(test::waitLoaded(map, 30000));
    EXPECT_TRUE(test::WebStandIn::forbiddenRequests().isEmpty());
    PlacesPage::setOnlineForTests(-1);
}
