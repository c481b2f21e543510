// Maker pages, skins and the colour scheme.
#include "MainWindowEnv.h"

#include "mainwindow/backstage/Backstage.h"
#include "mainwindow/backstage/ShellCommands.h"
#include "mainwindow/backstage/StartupChecks.h"
#include "platform/settings/Registry.h"
#include "platform/shell/OpenUrl.h"

#include <QAction>
#include <QComboBox>
#include <QUrl>

#include <gtest/gtest.h>

using namespace kl;
using kl::test::MainWindowEnv;

// Checks how a locale and a tag select a maker page path, and how skin and colour choices pass
// through ShellCommands into the settings and back at the next start. The path table needs no
// window. The other tests start the real main window in a MainWindowEnv, so whatever a start has
// to find must be stored before start(), and saved values are read after close().
TEST(MakerPages, ByLocaleAndTag)
{
    struct Case {
        int locale, tag;
        const char* path;
    };
    // Language and tag decide together: tag 3 gives forum_en for 1033 but forum for 1031 and 1049,
    // and tag 2 gives a path for 1031 and an empty one for 1033 and 1045. Tag 4 stands for a tag
    // with no page.
    const Case cases[] = {
        {1031, 3, "forum"},          {1033, 3, "forum_en"},      {1049, 3, "forum"},
        {1049, 1, "ru/support.html"}, {1058, 1, "ru/support.html"}, {1045, 1, "support.html"},
        {1033, 1, "en/support.html"}, {1031, 2, "de"},            {1033, 2, ""},
        {1045, 2, ""},               {1049, 4, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(makerPagePath(c.locale, c.tag), QString::fromLatin1(c.path)) << c.locale << " " << c.tag;
}

TEST(MakerPages, DisabledWithoutASiteOpenedWithOne)
{
    {
        MainWindowEnv env;
        TfmMain* w = env.start();
        EXPECT_FALSE(w->action(QStringLiteral("bnSiteKL"))->isEnabled());
        EXPECT_FALSE(w->action(QStringLiteral("bnForumKL"))->isEnabled());
    }
    {
        MainWindowEnv env;
        Registry reg;
        // The address has to be stored before start(), because the buttons are expected to be
        // enabled as soon as the window is up.
        reg.openKey(QStringLiteral("SOFTWARE\\KL\\fmSetup"), true);
        reg.writeString(QStringLiteral("MakerSiteURL"), QStringLiteral("https://kinloom.example"));
        reg.writeBool(QStringLiteral("CheckUpdate"), false);
        reg.closeKey();
        QList<QUrl> opened;
        shell::setUrlOpener([&opened](const QUrl& u) {
            opened << u;
            return true;
        });
        TfmMain* w = env.start();
        ASSERT_TRUE(w->action(QStringLiteral("bnForumKL"))->isEnabled());
        w->action(QStringLiteral("bnForumKL"))->trigger();
        w->action(QStringLiteral("bnSupport"))->trigger();
        // The list must hold both addresses before it is indexed below. Each is the stored site, a
        // slash and the path from the table above for 1033.
        ASSERT_EQ(opened.size(), 2);
        EXPECT_EQ(opened[0].toString(), QStringLiteral("https://kinloom.example/forum_en"));
        EXPECT_EQ(opened[1].toString(), QStringLiteral("https://kinloom.example/en/support.html"));
        // The opener holds a reference to the local list, so it must not stay installed after this
        // block.
        shell::setUrlOpener({});
    }
}

TEST(Skins, ColourBoxFollowsTheSkinAndBothSurviveARestart)
{
    MainWindowEnv env;
    TfmMain* w = env.start();
    ShellCommands* s = shellCommands(*w);
    ASSERT_TRUE(s);
    // The name is given in lower case and must be kept in upper case.
    s->dxSkinChooserGalleryItemSkinChanged(QStringLiteral("office2013darkgray"));
    EXPECT_EQ(s->fSkinName, QStringLiteral("OFFICE2013DARKGRAY"));
    EXPECT_EQ(s->ribbonScheme, QStringLiteral("DarkGray"));
    EXPECT_TRUE(s->colorBoxEnabled());
    s->bnColorShemaChange(2);
    EXPECT_EQ(s->colorIndex(), 2);
    s->dxSkinChooserGalleryItemSkinChanged(QStringLiteral("KINWEAVE"));
    EXPECT_EQ(s->colorIndex(), 0); // the program's own skin resets the box to its first entry
    EXPECT_TRUE(s->colorBoxEnabled());
    // An unknown skin has no colour variants to choose from: the box is disabled and the ribbon
    // falls back to UserSkin.
    s->dxSkinChooserGalleryItemSkinChanged(QStringLiteral("NoSuchSkin"));
    EXPECT_FALSE(s->colorBoxEnabled());
    EXPECT_EQ(s->ribbonScheme, QStringLiteral("UserSkin"));
    s->dxSkinChooserGalleryItemSkinChanged(QStringLiteral("OFFICE2010BLUE"));
    // The colour is set after the skin, since a skin change can move the box, as KINWEAVE did
    // above.
    s->bnColorShemaChange(4);
    env.close();
    EXPECT_EQ(env.reg(QStringLiteral("SOFTWARE\\KL\\fmMain"), QStringLiteral("Skin")).toString(),
              QStringLiteral("OFFICE2010BLUE"));
    EXPECT_EQ(env.reg(QStringLiteral("SOFTWARE\\KL\\fmMain"), QStringLiteral("ColorShema")).toInt(), 4);
    w = env.start();
    // The restart gives a new window, so both pointers are fetched again before use.
    s = shellCommands(*w);
    EXPECT_EQ(s->fSkinName, QStringLiteral("OFFICE2010BLUE"));
    EXPECT_EQ(s->colorIndex(), 4);
    s->bnDisableSkinClick();
    EXPECT_EQ(s->ribbonScheme, QStringLiteral("DarkGray"));
    EXPECT_EQ(s->ribbonAccent, 1);
}

TEST(Skins, LanguageChangeEmptiesTheSiteTemplates)
{
    MainWindowEnv env;
    TfmMain* w = env.start();
    // Without this entry a count of 0 would prove nothing.
    w->backstage->cbSiteTempl->addItem(QStringLiteral("old"));
    w->LocalizeCaptions();
    EXPECT_EQ(w->backstage->cbSiteTempl->count(), 0);
}
