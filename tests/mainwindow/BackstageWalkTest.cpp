// A headless walk through the real window: a first start creates a project,
// the author is saved, statistics shown, the close archives the project; the
// next start shows a birthday alert; the project is then deleted.
#include "MainWindowEnv.h"

#include "common/dates/DateClock.h"
#include "database/TdmMain.h"
#include "database/newproject/TfmNewProj.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/backstage/Backstage.h"
#include "mainwindow/backstage/ReminderAlerts.h"
#include "mainwindow/backstage/StartupChecks.h"
#include "platform/db/Connection.h"
#include "platform/ui/ModalRunner.h"
#include "platform/zip/ZipArchive.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStackedWidget>
#include <QTableWidget>

#include <gtest/gtest.h>

using namespace kl;
using kl::test::MainWindowEnv;

// Each stage works on what the one before left: the project made at the first start is the one
// archived, reopened and finally deleted. That is why id and file are kept across the restart,
// while w and b are fetched again.
TEST(BackstageWalk, FirstStartToDelete)
{
    // The clock is pinned before the window starts so that the person born on 10.6.1990 has a
    // birthday "today", 10.6.2025.
    setDateClock(QDateTime(QDate(2025, 6, 10), QTime(9, 0)));
    MainWindowEnv env;
    mainHooks().newProject = {}; // the real command of the first activation
    ui::ScriptedModals modals;
    // Queued before start() because the new project dialog opens during it. The cast holds only if
    // that dialog is the first modal shown.
    modals.push([](QDialog& d) {
        auto& dlg = static_cast<TfmNewProj&>(d);
        dlg.edProjName->setText(QStringLiteral("Walk"));
        dlg.okPressed();
        return int(QDialog::Accepted);
    });
    TfmMain* w = env.start();
    ASSERT_EQ(modals.shown(), 1);
    const int id = w->fProjectID;
    ASSERT_GT(id, 0);
    Backstage* b = w->backstage;
    EXPECT_EQ(w->pcMain->currentIndex(), TfmMain::pgBackStage);
    b->submEdits[0]->setText(QStringLiteral("Walker"));
    b->bnSaveSubmClick();
    b->bnAuthorClick(2);
    EXPECT_EQ(b->grdPersonCommon->item(0, 0)->text(), QStringLiteral("0"));
    // Taken while the project is open; the archive entry and the deletion are checked against it
    // later.
    const QString file = dmMain->ADOConnection.path();
    {
        // A person born on this day.
        db::Connection& c = dmMain->ADOConnection;
        c.exec(QStringLiteral("INSERT INTO PERS (SEX, DISPLAY_NAME, IS_LIFE) VALUES ('F', 'Birthday Girl', 1)"));
        // Read before the next INSERT, which replaces the last id; the third statement needs both
        // the person's and the date's.
        const qint64 p = c.lastInsertId();
        c.exec(QStringLiteral("INSERT INTO DATES (TYPE_ID, D1, M1, Y1) VALUES (1, 10, 6, 1990)"));
        c.exec(QStringLiteral("INSERT INTO PERS_EVEN (EVEN_TYPE_ID, PERS_ID, DATE_ID) VALUES (67, ?, ?)"),
               {{{}, p}, {{}, c.lastInsertId()}});
    }
    const QString zipPath = env.homeDir() + QStringLiteral("walk.zip");
    // Both answers must wait in the queue before close(), which asks whether to archive and then
    // for the file name.
    env.tasks.answer(ui::Button::Yes);
    env.dialogs.answer(zipPath);
    env.close();
    ASSERT_EQ(env.tasks.askedTasks().size(), 1u);
    ASSERT_TRUE(QFile::exists(zipPath));
    EXPECT_EQ(zip::listEntries(zipPath).front().name, QFileInfo(file).fileName());

    w = env.start();
    ASSERT_EQ(w->fProjectID, id);
    ReminderAlerts* alerts = reminderAlerts(*w);
    ASSERT_TRUE(alerts);
    ASSERT_EQ(alerts->reminders().size(), 1u);
    EXPECT_TRUE(alerts->tmGenerateMessage.isActive());
    // Calls the timer's handler directly instead of waiting out its interval; the check above has
    // shown that the timer is armed.
    alerts->tmGenerateMessageTimer();
    ASSERT_EQ(alerts->alerts().size(), 1);
    EXPECT_EQ(alerts->alerts().front()->captionLabel->text(), QStringLiteral("Birthday Girl"));

    w->backstage->bnOpenProjLogoClick();
    b = w->backstage;
    b->checkLocation(Backstage::locAll);
    b->bvgcLocationsItemClick(Backstage::locAll);
    b->galleryAll->setCurrentRow(0);
    b->galleryAll->item(0)->setSelected(true);
    // The confirmation is queued first, since the delete command asks for it while it runs.
    env.dialogs.answer(ui::Button::Yes);
    b->bnDelProjectClick();
    EXPECT_EQ(w->fProjectID, -1);
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(b->galleryAll->count(), 0);
    // The pinned date outlives the window, so it is released for the tests that follow.
    setDateClock(std::nullopt);
}
