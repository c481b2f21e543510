// The persons page's tasks panel in the real main window.
#include "FamilyTreeData.h"
#include "MainWindowEnv.h"

#include "common/dates/DateClock.h"
#include "database/TdmMain.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/TfmMain.h"
#include "mainwindow/pages/PersonTasksPanel.h"
#include "mainwindow/pages/PersonsPage.h"
#include "mainwindow/pages/TasksPage.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QTableView>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace kl;
using kl::test::MainWindowEnv;

namespace {

// Checks the tasks panel of the persons page with the task editor and the delete command replaced
// by hooks. The clock is fixed at 15 May 2024, so a task that the ShowTask hook inserts with a due
// date of 16 May gets the same flag on every run. SetUp opens a project on Robert and also opens
// the full task list, so that a test can compare it with his own list after each action. TearDown
// resets the hooks and the clock, which would otherwise carry over into later tests.
class PersonTasks : public ::testing::Test {
protected:
    void SetUp() override
    {
        setDateClock(QDateTime(QDate(2024, 5, 15), QTime(9, 0)));
        EditorHost& h = mainHooks().editors;
        // The task editor writes a task for the person it is given.
        h.ShowTask = [this](int mode, int persId, int& id) {
            // Recorded before id is overwritten below, so shown keeps the id the panel passed in.
            shown.push_back({mode, persId, id});
            if (mode == 0)
                c().exec(QStringLiteral("INSERT INTO TASK (SUBJECT, STATUS, COMPLETED, PERS_ID, DUE_DATE) VALUES ('Запрос в архив', 0, 0, ?, "
                                        "'2024-05-16')"),
                         {{{}, persId}});
            // Mode 0 hands the new row's id back through the reference; in other modes the last
            // inserted id would belong to some unrelated row.
            id = mode == 0 ? static_cast<int>(c().lastInsertId()) : id;
            return true;
        };
        // Refuses without touching the table, so the task has to survive even a Yes.
        h.DeleteTask = [](int) { return false; };
        const int id = env.addProject(QStringLiteral("Whitaker family"));
        ids = kl::test::addFamilyTree(env.projectFile(id));
        w = env.start();
        w->openFromRecent(id);
        robert = ids.value(QStringLiteral("Robert"));
        ASSERT_TRUE(w->persPage->locate(robert));
        w->persPage->dsPersDataChange(true);
        panel = w->persPage->persTasks;
        dmMain->qryTask->open();
    }
    void TearDown() override
    {
        mainHooks().editors = EditorHost{};
        setDateClock(std::nullopt);
    }
    db::Connection& c() const { return dmMain->ADOConnection; }

    struct Call {
        int mode, persId, id;
    };
    MainWindowEnv env;
    QHash<QString, int> ids;
    TfmMain* w = nullptr;
    PersonTasksPanel* panel = nullptr;
    int robert = -1;
    std::vector<Call> shown;
};

} // namespace

TEST_F(PersonTasks, AddFlagAndRefusedDelete)
{
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->bnAddPersTask->isEnabled());
    EXPECT_FALSE(panel->bnEditPersTask->isEnabled());
    panel->bnAddPersTaskClick();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].mode, 0);
    EXPECT_EQ(shown[0].persId, robert);
    // Both lists hold the new task; its flag is "tomorrow".
    ASSERT_EQ(panel->grdPersTask->model()->rowCount(), 1);
    EXPECT_EQ(dmMain->qryTask->recordCount(), 1);
    EXPECT_EQ(db::RowRef(dmMain->qryPersTask, 0).value(QStringLiteral("FLAG_STATUS")).toInt(), 1);
    EXPECT_TRUE(panel->bnEditPersTask->isEnabled());

    const int task = panel->currentTaskId();
    panel->flagClick(task);
    // One click completes the task: STATUS goes from 0 to 2 and DATE_COMPLETED is filled.
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT STATUS FROM TASK WHERE TASK_ID = ?"), {{{}, task}}).toInt(), 2);
    EXPECT_FALSE(c().scalar(QStringLiteral("SELECT DATE_COMPLETED FROM TASK WHERE TASK_ID = ?"), {{{}, task}}).isNull());
    // The due date is still tomorrow, so completion takes precedence over it and the flag goes
    // from 1 to 6.
    EXPECT_EQ(db::RowRef(dmMain->qryPersTask, 0).value(QStringLiteral("FLAG_STATUS")).toInt(), 6);

    env.dialogs.answer(ui::Button::Yes);
    panel->bnDelPersTaskClick();
    EXPECT_EQ(env.dialogs.asked().back().text, QStringLiteral("Do you really want to delete the task \"Запрос в архив\" ?"));
    // Yes was answered but the hook returned false, so neither list may drop the row.
    EXPECT_EQ(panel->grdPersTask->model()->rowCount(), 1);
    EXPECT_EQ(dmMain->qryTask->recordCount(), 1);
}
