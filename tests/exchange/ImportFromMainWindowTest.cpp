// The Import command of the main window, headless: the wizard loads a GEDCOM
// file into a new project, which the backstage lists and the window opens;
// the same file into the open project reopens it with the added persons.
#include "ImportCommandRun.h"
#include "MainWindowEnv.h"

#include "common/MainState.h"
#include "database/TdmMain.h"
#include "exchange/ui/TfmImportNew.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/PersonsModel.h"
#include "mainwindow/backstage/Backstage.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace kl;
using kl::test::MainWindowEnv;

TEST(ImportFromMainWindow, NewProjectIsListedAndOpenedThenReloaded)
{
    MainWindowEnv env;
    const QString ged = env.dataDir() + QStringLiteral("Smiths.ged");
    {
        QFile f(ged);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME John /Smith/\n1 SEX M\n0 @I2@ INDI\n1 NAME Mary /Smith/\n"
                "1 SEX F\n0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n0 TRLR\n");
    }
    bool intoOpen = false;
    mainHooks().showImport = [&](QWidget*) { return kl::test::runImportWizard(env, ged, intoOpen); };
    TfmMain* w = env.start();
    ASSERT_TRUE(w->findChild<QAction*>(QStringLiteral("bnImport"))->isEnabled());
    w->bnImportClick();
    const int id = mainState().fProjectID;
    ASSERT_GT(id, 0);
    bool listed = false;
    for (int i = 0; i < w->bvgcRecentProjectsGroup1->count(); ++i)
        listed = listed || w->bvgcRecentProjectsGroup1->item(i)->data(Qt::UserRole).toInt() == id;
    EXPECT_TRUE(listed);
    EXPECT_EQ(w->pcMain->currentIndex(), TfmMain::pgPers);
    EXPECT_EQ(w->persModel->rowCount(), 2);
    // All projects lists it too, and keeps every registered project however
    // it came (here one registered behind the window's back, as a merge or a
    // received project does) whenever the backstage opens.
    const auto galleryIds = [&] {
        QList<int> ids;
        for (int i = 0; i < w->backstage->galleryAll->count(); ++i)
            ids << w->backstage->galleryAll->item(i)->data(Qt::UserRole).toInt();
        return ids;
    };
    EXPECT_TRUE(galleryIds().contains(id));
    dmMain->ADOConnectionM.exec(QStringLiteral("INSERT INTO PROJ (PROJ_NAME, FILE_NAME, DOC_PATH, LANG_ID, GROUP_ID, PERS_COUNT) "
                                               "VALUES ('Elsewhere', '', '', 1, 0, 0)"));
    const int other = static_cast<int>(dmMain->ADOConnectionM.lastInsertId());
    w->backstage->dxRibbonBackstageViewPopup();
    w->backstage->dxRibbonBackstageViewCloseUp();
    EXPECT_TRUE(galleryIds().contains(id));
    EXPECT_TRUE(galleryIds().contains(other));
    EXPECT_EQ(galleryIds().count(id), 1);

    intoOpen = true;
    w->bnImportClick();
    EXPECT_EQ(mainState().fProjectID, id);
    EXPECT_EQ(w->pcMain->currentIndex(), TfmMain::pgPers);
    EXPECT_EQ(w->persModel->rowCount(), 4);
    mainHooks().showImport = nullptr;
    env.close();
}
