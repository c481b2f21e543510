// The tasks page in the real main window: views, flags and commands.
#include "MainWindowEnv.h"

#include "common/dates/DateClock.h"
#include "database/TdmMain.h"
#include "database/datasets/TaskViews.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/TfmMain.h"
#include "mainwindow/pages/TasksPage.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/ui/SideBar.h"
#include "support/InterfaceLanguages.h"
#include "support/ProjectFixture.h"

#include <QAction>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QSlider>
#include <QScrollArea>
#include <QScrollBar>
#include "platform/ui/Ribbon.h"
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>

#include <gtest/gtest.h>

using namespace kl;
using kl::datasets::TaskView;
using kl::test::MainWindowEnv;

namespace {

// Wednesday, 15 May 2024.
const QDateTime kNow(QDate(2024, 5, 15), QTime(10, 30));

// Each test gets its own main window on a fresh project with the same six tasks. Tests name a task
// by its number from 1 to 6 in insertion order, and ids[n - 1] turns that number into the TASK_ID
// in the database. The clock and the editor hooks live outside the fixture, so SetUp sets them and
// TearDown puts them back.
class TasksPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The clock is fixed before the window starts, so views and flags that depend on today
        // give the same answer whenever the tests run.
        setDateClock(kNow);
        // By default a delete is noted and refused. A test that needs the row to go replaces this
        // hook with one that runs the DELETE.
        mainHooks().editors.DeleteTask = [this](int id) {
            deleteAsked.push_back(id);
            return false;
        };
        mainHooks().editors.ShowTask = [](int, int, int&) { return false; };
        const int project = env.addProject(QStringLiteral("Tasks"));
        w = env.start();
        w->openFromRecent(project);
        // Status 2 marks a done task. Against 15 May the rows are: 1 due today, 2 a day overdue, 3
        // due on the 20th, 4 without a due date, 5 done with a due date, 6 done without one.
        struct {
            const char* subject;
            int status, completed;
            QVariant due, done;
        } tasks[] = {
            {"Метрики 1897", 0, 0, QStringLiteral("2024-05-15"), {}},
            {"Ревизия", 1, 40, QStringLiteral("2024-05-14"), {}},
            {"Архив Тулы", 0, 0, QStringLiteral("2024-05-20"), {}},
            {"Письмо", 0, 0, {}, {}},
            {"Перепись", 2, 100, QStringLiteral("2024-05-01"), QStringLiteral("2024-05-10T09:00:00")},
            {"Фото", 2, 100, {}, QStringLiteral("2024-05-12T18:00:00")},
        };
        for (const auto& t : tasks) {
            // Values are bound by position, so their names stay empty. An empty QVariant is stored
            // as NULL, which gives tasks 4 and 6 no due date and tasks 1 to 4 no completion date.
            c().exec(QStringLiteral("INSERT INTO TASK (SUBJECT, STATUS, COMPLETED, PRIORITY, DUE_DATE, DATE_COMPLETED) VALUES (?, ?, ?, 1, ?, ?)"),
                     {{{}, QString::fromUtf8(t.subject)}, {{}, t.status}, {{}, t.completed}, {{}, t.due}, {{}, t.done}});
            // Read straight after its own INSERT, since the next one replaces the value.
            ids.push_back(static_cast<int>(c().lastInsertId()));
        }
        w->dxNavBar->setActiveGroup(TfmMain::grpTodo);
        page = w->tasksPage;
        // The rows went into the database past the page, so the page has to read them again before
        // shown() can find them.
        page->refreshTasks(-1);
    }
    void TearDown() override
    {
        // The hooks capture this and are global, so they are emptied before the fixture is
        // destroyed; otherwise a later call would reach a dead object.
        mainHooks().editors = EditorHost{};
        setDateClock(std::nullopt);
    }
    // The application's own connection, so what a test writes or reads here is the same data the
    // page works on.
    db::Connection& c() const { return dmMain->ADOConnection; }
    // The task numbers (1-based, in insertion order) the grid shows, in its order.
    std::vector<int> shown() const
    {
        std::vector<int> out;
        db::Query* q = dmMain->qryTask;
        const int id = q->fieldIndex(QStringLiteral("TASK_ID"));
        for (int r = 0; r < page->grdTask->model()->rowCount(); ++r) {
            // Grid rows and stored rows can be in different order, so the grid row is translated
            // by storedRow before the id is read.
            const int taskId = q->valueAt(q->storedRow(r), id).toInt();
            // An id that is not among the six gives 7: find stops at the end, 6 places on, plus 1.
            // A stray row therefore shows up as a wrong number in the comparison.
            out.push_back(static_cast<int>(std::find(ids.begin(), ids.end(), taskId) - ids.begin()) + 1);
        }
        return out;
    }

    MainWindowEnv env;
    // Both pointers are borrowed from the window that env started; the fixture never deletes them.
    TfmMain* w = nullptr;
    TasksPage* page = nullptr;
    std::vector<int> ids;
    // Ids handed to the default DeleteTask hook, in the order of the calls.
    std::vector<int> deleteAsked;
};

} // namespace

TEST_F(TasksPageTest, EachViewShowsItsTasks)
{
    ASSERT_TRUE(page);
    // Checked before anything is triggered: this is the view the page opens with.
    EXPECT_EQ(page->view(), TaskView::ByDate);
    EXPECT_TRUE(w->action(QStringLiteral("bnTaskbyDate"))->isChecked());
    // The order matters as much as the content. By date, dues of 1, 14, 15 and 20 May give 5, 2,
    // 1, 3, and the undated 4 and 6 come last. Completed runs from the newest completion back, 12
    // May before 10 May. Today also takes the overdue task 2.
    struct {
        const char* action;
        TaskView view;
        std::vector<int> tasks;
    } cases[] = {
        {"bnTaskbyDate", TaskView::ByDate, {5, 2, 1, 3, 4, 6}},
        {"bnTaskList", TaskView::ToDo, {2, 1, 3, 4}},
        {"bnTaskCompleted", TaskView::Completed, {6, 5}},
        {"bnTaskToday", TaskView::Today, {2, 1}},
    };
    for (const auto& v : cases) {
        SCOPED_TRACE(v.action);
        // The ribbon action is triggered instead of calling setView, so the link from command to
        // view is tested too.
        w->action(QString::fromLatin1(v.action))->trigger();
        EXPECT_EQ(page->view(), v.view);
        EXPECT_EQ(shown(), v.tasks);
        // Exactly one of the four actions may be checked, the one just triggered.
        for (const char* other : {"bnTaskbyDate", "bnTaskList", "bnTaskCompleted", "bnTaskToday"})
            EXPECT_EQ(w->action(QString::fromLatin1(other))->isChecked(), qstrcmp(other, v.action) == 0);
    }
}

TEST_F(TasksPageTest, ColumnsShowTheirCaptionsInEachLanguage)
{
    // Visibility and clipping can only be measured on a shown window of a known size.
    w->resize(1600, 1000);
    w->show();
    QHeaderView* header = page->grdTask->horizontalHeader();
    kl::test::inEachLanguage([&](const kl::test::InterfaceLanguage&) {
        w->LocalizeCaptions();
        // New captions change size hints; pending layout work has to run before anything is
        // measured.
        QCoreApplication::processEvents();
        // The ribbon's band holds its buttons and group captions whole, without a scroll bar.
        for (auto* scroll : w->dxRibbon->findChildren<QScrollArea*>()) {
            if (scroll->isVisible()) {
                EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
            }
        }
        for (auto* group : w->dxRibbon->findChildren<ui::RibbonGroup*>()) {
            if (!group->isVisible())
                continue;
            const auto* caption = group->findChild<QLabel*>(group->objectName() + QStringLiteral("_caption"));
            // Inside the lambda a failed ASSERT leaves only the pass for the current language; the
            // test itself goes on.
            ASSERT_TRUE(caption);
            // The visible region is cut by the parents' edges, so it equals the full size only
            // when no part of the caption is hidden.
            EXPECT_EQ(caption->visibleRegion().boundingRect().size(), caption->size()) << group->objectName().toStdString();
        }
        for (int c = 0; c < header->count(); ++c) {
            if (header->isSectionHidden(c))
                continue;
            EXPECT_FALSE(page->grdTask->model()->headerData(c, Qt::Horizontal).toString().isEmpty()) << c;
            // The size hint includes the caption, so a narrower column would cut its text.
            EXPECT_GE(page->grdTask->columnWidth(c), header->sectionSizeHint(c)) << c;
        }
    });
    // The loop is over here, so the captions are set again for the language now in force before
    // the picture is taken.
    w->LocalizeCaptions();
    const QString folder = kl::test::binDir() + QStringLiteral("../screenshots");
    // Saving does not create folders, so the path is made first; an existing one is no error.
    QDir().mkpath(folder);
    EXPECT_TRUE(w->grab().save(folder + QStringLiteral("/tasks-page.png")));
}

TEST_F(TasksPageTest, TheFlagCompletesAndReopensTasks)
{
    // The flags: due today 0, next week 3, no due date 4, done 6.
    db::Query* q = dmMain->qryTask;
    // Reads the flag from the page's dataset, not from the table: find gives the row of the task,
    // and storedRow leads to its values.
    auto flag = [q, this](int n) {
        const int row = q->find(QStringLiteral("TASK_ID"), ids[static_cast<size_t>(n - 1)]);
        return db::RowRef(q, q->storedRow(row)).value(QStringLiteral("FLAG_STATUS")).toInt();
    };
    EXPECT_EQ(flag(1), 0);
    EXPECT_EQ(flag(3), 3);
    EXPECT_EQ(flag(4), 4);
    EXPECT_EQ(flag(6), 6);

    page->setView(TaskView::Today);
    page->flagClick(ids[0]);
    // Reads status, percentage and completion date straight from the table, so the check does not
    // depend on what the page has loaded.
    auto row = [this](int n) {
        return std::make_tuple(c().scalar(QStringLiteral("SELECT STATUS FROM TASK WHERE TASK_ID = ?"), {{{}, ids[static_cast<size_t>(n - 1)]}}).toInt(),
                               c().scalar(QStringLiteral("SELECT COMPLETED FROM TASK WHERE TASK_ID = ?"), {{{}, ids[static_cast<size_t>(n - 1)]}}).toInt(),
                               c().scalar(QStringLiteral("SELECT DATE_COMPLETED FROM TASK WHERE TASK_ID = ?"), {{{}, ids[static_cast<size_t>(n - 1)]}}));
    };
    const auto [status1, completed1, date1] = row(1);
    EXPECT_EQ(status1, 2);
    EXPECT_EQ(completed1, 0); // the percentage follows only a done task going back
    EXPECT_FALSE(date1.isNull());
    // Once done, task 1 leaves the Today view and only the overdue task 2 remains.
    EXPECT_EQ(shown(), std::vector<int>{2});
    page->setView(TaskView::ToDo);
    EXPECT_EQ(shown(), (std::vector<int>{2, 3, 4}));

    page->flagClick(ids[5]);
    const auto [status6, completed6, date6] = row(6);
    EXPECT_EQ(status6, 0);
    // Reopening takes the percentage from 100 back to 0 and clears the date, the opposite of task
    // 1, whose 0 was left alone.
    EXPECT_EQ(completed6, 0);
    EXPECT_TRUE(date6.isNull());
    EXPECT_EQ(shown(), (std::vector<int>{2, 3, 4, 6}));
}

// The grid's own cells: a click on the status cell ticks or clears it, a
// double click on the percentage opens its track bar; both are written at
// once and the task rules follow (a done task is stamped, 100 % completes it).
TEST_F(TasksPageTest, StatusAndPercentageAreEditedInTheGrid)
{
    page->setView(TaskView::ByDate);
    w->resize(1400, 900);
    w->show();
    QTableView* grid = page->grdTask;
    // The row is looked up again for every use, because an edit can reorder the grid. A task that
    // is not shown gives -1.
    auto rowOf = [this, grid](int n) {
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            if (shown()[static_cast<size_t>(r)] == n)
                return r;
        return -1;
    };
    // A column name cannot be bound as a parameter, so it is put into the SQL text; the id is
    // bound.
    auto stored = [this](int n, const char* column) {
        return c().scalar(QStringLiteral("SELECT %1 FROM TASK WHERE TASK_ID = ?").arg(QLatin1String(column)),
                          {{{}, ids[static_cast<size_t>(n - 1)]}});
    };
    // Status: the open task 3 is ticked, the done task 5 cleared.
    for (const auto& [task, status] : {std::pair{3, 2}, std::pair{5, 0}}) {
        SCOPED_TRACE(task);
        const QModelIndex cell = grid->model()->index(rowOf(task), 1);
        // The clicks below use viewport coordinates, so the cell has to be scrolled into view
        // first.
        grid->scrollTo(cell);
        const QRect r = grid->visualRect(cell);
        ASSERT_TRUE(r.isValid());
        QMouseEvent press(QEvent::MouseButtonPress, r.center(), grid->viewport()->mapToGlobal(r.center()), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, r.center(), grid->viewport()->mapToGlobal(r.center()),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        // sendEvent delivers at once, so the table can be checked on the next lines without
        // running the event loop.
        QCoreApplication::sendEvent(grid->viewport(), &press);
        QCoreApplication::sendEvent(grid->viewport(), &release);
        EXPECT_EQ(stored(task, "STATUS").toInt(), status);
        // The completion date is NULL exactly when the task is not done: set for task 3, cleared
        // for task 5.
        EXPECT_EQ(stored(task, "DATE_COMPLETED").isNull(), status != 2);
        QCoreApplication::processEvents();
    }
    // Percentage: the track bar of task 2 (40 %) moved to 100 completes it.
    const QModelIndex cell = grid->model()->index(rowOf(2), 7);
    // The signal is emitted directly in place of a real double click; the editor then sits in the
    // cell as its index widget.
    Q_EMIT grid->doubleClicked(cell);
    auto* slider = qobject_cast<QSlider*>(grid->indexWidget(cell));
    ASSERT_TRUE(slider);
    EXPECT_EQ(slider->value(), 40);
    slider->setValue(100);
    // Moving the slider is followed by an explicit commit through the delegate, the step a view
    // takes when an editor hands over its data.
    grid->itemDelegateForIndex(cell)->setModelData(slider, grid->model(), cell);
    EXPECT_EQ(stored(2, "COMPLETED").toInt(), 100);
    EXPECT_EQ(stored(2, "STATUS").toInt(), 2);
    QCoreApplication::processEvents();
    // Other cells stay read-only.
    EXPECT_FALSE(grid->model()->flags(grid->model()->index(rowOf(2), 3)) & Qt::ItemIsEditable);
}

TEST_F(TasksPageTest, ARefusedDeleteLeavesTheGrid)
{
    page->setView(TaskView::ByDate);
    ASSERT_TRUE(page->locate(ids[2]));
    // The question is asked inside the command, so its answer has to be ready beforehand.
    env.dialogs.answer(ui::Button::Yes);
    page->bnDelTaskClick();
    // The user agreed and the hook was called once for task 3, but it returned false, so the row
    // stays and remains the current one.
    EXPECT_EQ(deleteAsked, std::vector<int>{ids[2]});
    EXPECT_EQ(env.dialogs.asked().back().text, QStringLiteral("Do you really want to delete the task \"Архив Тулы\" ?"));
    EXPECT_EQ(shown(), (std::vector<int>{5, 2, 1, 3, 4, 6}));
    EXPECT_EQ(page->currentId(), ids[2]);
}

// "Task list (n)" follows the rows the page shows after a new task, a delete,
// a view change and a flag click; away from the page a change of the tasks
// updates the count and leaves the page's header alone.
TEST_F(TasksPageTest, TheNavigationCaptionCountsThePagesRows)
{
    auto caption = [this] { return w->dxNavBar->groupCaption(TfmMain::grpTodo); };
    EXPECT_EQ(caption(), QStringLiteral("Task list (6)"));
    // Mode 0 stands in for the new-task editor: it inserts a row and hands the id back through the
    // reference, which lets the page go to it.
    mainHooks().editors.ShowTask = [this](int mode, int, int& id) {
        if (mode == 0) {
            c().exec(QStringLiteral("INSERT INTO TASK (SUBJECT, STATUS, COMPLETED, PRIORITY) VALUES ('Новая', 0, 0, 1)"));
            id = static_cast<int>(c().lastInsertId());
        }
        return true;
    };
    page->bnNewTaskClick();
    EXPECT_EQ(caption(), QStringLiteral("Task list (7)"));
    // Kept so that the delete below removes this new task and leaves the six of the fixture.
    const int added = page->currentId();
    mainHooks().editors.DeleteTask = [this](int id) {
        c().exec(QStringLiteral("DELETE FROM TASK WHERE TASK_ID = ?"), {{{}, id}});
        return true;
    };
    env.dialogs.answer(ui::Button::Yes);
    ASSERT_TRUE(page->locate(added));
    page->bnDelTaskClick();
    EXPECT_EQ(caption(), QStringLiteral("Task list (6)"));
    page->setView(TaskView::ToDo);
    // Six tasks less the done 5 and 6 leave four; the flag click on task 1 then leaves three.
    EXPECT_EQ(caption(), QStringLiteral("Task list (4)"));
    page->flagClick(ids[0]);
    EXPECT_EQ(caption(), QStringLiteral("Task list (3)"));

    w->SwitchMainPage(TfmMain::pgPers);
    // A text of its own in the header shows whether the count update below overwrites it.
    w->lblHeader2->setText(QStringLiteral("Ivanov Ivan"));
    // Task 1 is reopened past the page, so the count changes only through the UpdateNavCounts
    // call: three open tasks become four.
    c().exec(QStringLiteral("UPDATE TASK SET STATUS = 0 WHERE TASK_ID = ?"), {{{}, ids[0]}});
    dmMain->UpdateNavCounts(dmMain->qryTask, QStringLiteral("TASK_ID"));
    EXPECT_EQ(caption(), QStringLiteral("Task list (4)"));
    EXPECT_EQ(w->lblHeader2->text(), QStringLiteral("Ivanov Ivan"));
}
