// The site preview without the browser engine's helper program: the user is
// told why and the preview makes no browser (the engine would end the program).
#include "MainWindowEnv.h"

#include "common/SiteSettings.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/TfmMain.h"
#include "mainwindow/backstage/Backstage.h"
#include "site/ui/SiteTabWidget.h"
#include "support/TempDir.h"
#include "support/web/MissingEngine.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace kl;

TEST(SitePreviewEngine, RefusesWithoutTheBrowserEngine)
{
    test::MainWindowEnv env;
    const int projectId = env.addProject(QStringLiteral("Orlov family"), QString());
    site::installSiteTab();
    TfmMain* w = env.start();
    w->openFromRecent(projectId);
    w->showBackstage();
    w->backstage->setCurrentTab(Backstage::tabSite);
    auto* tab = w->findChild<site::SiteTabWidget*>();
    ASSERT_TRUE(tab);
    test::TempDir built;
    QFile index(built.path() + QStringLiteral("/index.html"));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.write("<html><body>Orlov family</body></html>");
    index.close();
    siteSettings().mFolderSite = built.path();
    {
        test::MissingEngineHelper missing;
        tab->bnSite1Click(1);
        missing.expectTold("site preview");
        EXPECT_FALSE(tab->wvbPreview);
    }
    env.close();
    mainHooks().siteTab = nullptr;
}
