// The project gallery's descriptions follow a language switch.
#include "MainWindowEnv.h"

#include "common/strings/Localizer.h"
#include "common/strings/UIStrings.h"
#include "mainwindow/backstage/Backstage.h"
#include "support/ProjectFixture.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QStackedWidget>

#include <gtest/gtest.h>

using namespace kl;
using kl::test::MainWindowEnv;

// The gallery is filled in one language and then meets three switches without being reopened, so
// the descriptions have to be written anew by the switch itself.
TEST(BackstageLanguage, ProjectDescriptionsFollowTheLanguage)
{
    MainWindowEnv env;
    ASSERT_TRUE(QFile::copy(test::binDir() + QStringLiteral("KLLang.ini"), env.programDir() + QStringLiteral("KLLang.ini")));
    env.addProject(QStringLiteral("Alpha"), QStringLiteral("notes A"), 3);
    TfmMain* w = env.start();
    Backstage* b = w->backstage;
    b->bnOpenProjLogoClick();
    ASSERT_EQ(b->galleryAll->count(), 1);
    // Index 0 comes last so that English is a real change too; a combo box set to the index it
    // already has signals nothing.
    for (int lang : {1, 2, 0}) {
        SCOPED_TRACE(lang);
        w->cbLang->setCurrentIndex(lang);
        const QString description = b->galleryAll->item(0)->data(Qt::UserRole + 1).toString();
        // The text before the first colon is the part that depends on the language alone, such as
        // "Create date"; date, count and path come after it.
        const QString words = GetUIString(sProjectDescr).section(QLatin1Char(':'), 0, 0);
        EXPECT_TRUE(description.startsWith(words)) << description.toStdString() << " / " << words.toStdString();
    }
    env.close();
    // The Localizer is shared by the whole process, so the choice is undone for the tests that
    // follow.
    Localizer::instance().setLanguageIndex(-1);
}

// A language chosen while the backstage covers a page names that page and its
// reference kind in the new language once the backstage closes; the backstage's
// tab list shows its first tab whenever it opens.
TEST(BackstageLanguage, HeaderAndTabsFollowTheLanguage)
{
    MainWindowEnv env;
    ASSERT_TRUE(QFile::copy(test::binDir() + QStringLiteral("KLLang.ini"), env.programDir() + QStringLiteral("KLLang.ini")));
    const int a = env.addProject(QStringLiteral("Alpha"), QStringLiteral("notes A"), 3);
    TfmMain* w = env.start();
    w->openFromRecent(a);
    Backstage* b = w->backstage;
    // True if the first tab lies wholly inside the visible part of the list; a scrolled list gives
    // it a negative top.
    auto firstTabInView = [b] {
        const QRect first = b->tabList->visualItemRect(b->tabList->item(Backstage::tabInfo));
        return first.top() >= 0 && first.bottom() <= b->tabList->viewport()->height();
    };
    // One round of the test: the language to choose, the page under the backstage, and the
    // picture's file name, or nullptr for none.
    struct Step {
        int lang; // the language combo's index: 0 English, 1 Russian, 2 Ukrainian
        int page;
        const char* shot;
    };
    // Every step changes the language. The second and third stay on the references page, so there
    // the new header can only come from the language.
    const Step steps[] = {{1, TfmMain::pgPers, "backstage-open-ru.png"},
                          {2, TfmMain::pgRefer, "backstage-open-uk.png"},
                          {0, TfmMain::pgRefer, nullptr},
                          {1, TfmMain::pgPers, nullptr}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.lang);
        w->SwitchMainPage(s.page);
        // The references page needs a kind chosen, as its second header line names that kind.
        if (s.page == TfmMain::pgRefer)
            w->dxNavBarItemSOURClick(0);
        // File → Open, then the language chosen with the backstage shown.
        b->bnOpenProjLogoClick();
        ASSERT_EQ(w->pcMain->currentIndex(), TfmMain::pgBackStage);
        w->cbLang->setCurrentIndex(s.lang);
        w->showBackstage(); // closes it
        ASSERT_EQ(w->pcMain->currentIndex(), s.page);
        b->bnOpenProjLogoClick();
        EXPECT_EQ(b->currentTab(), Backstage::tabOpen);
        EXPECT_TRUE(firstTabInView()) << "the first tab is scrolled away";
        if (s.shot) {
            w->resize(1200, 800);
            w->show();
            QCoreApplication::processEvents();
            const QString folder = test::binDir() + QStringLiteral("../screenshots");
            QDir().mkpath(folder);
            EXPECT_TRUE(w->grab().save(folder + QLatin1Char('/') + QString::fromLatin1(s.shot)));
        }
        w->showBackstage(); // closes it
        ASSERT_EQ(w->pcMain->currentIndex(), s.page);
        const LocRes pageKey = s.page == TfmMain::pgPers ? sPersons : sReferences;
        // The interface strings mark the shortcut key with "&", which the header does not show.
        EXPECT_EQ(w->lblHeader1->text(), GetUIString(pageKey).remove(QLatin1Char('&')));
        if (s.page == TfmMain::pgRefer) {
            EXPECT_EQ(w->lblHeader2->text(), GetUIString(sSours).remove(QLatin1Char('&')));
        }
    }
    env.close();
    Localizer::instance().setLanguageIndex(-1);
}
