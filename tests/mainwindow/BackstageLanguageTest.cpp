// The project gallery's descriptions follow a language switch.
#include "MainWindowEnv.h"

#include "common/strings/Localizer.h"
#include "common/strings/UIStrings.h"
#include "mainwindow/backstage/Backstage.h"
#include "support/ProjectFixture.h"

#include <QComboBox>
#include <QFile>
#include <QListWidget>

#include <gtest/gtest.h>

using namespace kl;
using kl::test::MainWindowEnv;

TEST(BackstageLanguage, ProjectDescriptionsFollowTheLanguage)
{
    MainWindowEnv env;
    ASSERT_TRUE(QFile::copy(test::binDir() + QStringLiteral("KLLang.ini"), env.programDir() + QStringLiteral("KLLang.ini")));
    env.addProject(QStringLiteral("Alpha"), QStringLiteral("notes A"), 3);
    TfmMain* w = env.start();
    Backstage* b = w->backstage;
    b->bnOpenProjLogoClick();
    ASSERT_EQ(b->galleryAll->count(), 1);
    for (int lang : {1, 2, 0}) {
        SCOPED_TRACE(lang);
        w->cbLang->setCurrentIndex(lang);
        const QString description = b->galleryAll->item(0)->data(Qt::UserRole + 1).toString();
        const QString words = GetUIString(sProjectDescr).section(QLatin1Char(':'), 0, 0);
        EXPECT_TRUE(description.startsWith(words)) << description.toStdString() << " / " << words.toStdString();
    }
    env.close();
    Localizer::instance().setLanguageIndex(-1);
}
