#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

namespace kl::db {
class Connection;
}

namespace kl::datasets {

// The four views of the tasks page over the loaded tasks.
enum class TaskView {
    ByDate = 0,    // every task by due date (none last), then by key
    ToDo = 1,      // not done (STATUS not 2), in the same order
    Completed = 2, // done, the latest completion first
    Today = 3,     // not done and due today or earlier
};

// The values of one task row a view reads.
struct TaskViewRow {
    int status = 0;
    QVariant dueDate; // ISO date text or null
};

// Whether a view shows the task.
bool taskShownInView(const TaskViewRow& row, TaskView view, const QDate& today);

// The last line of qryTask's text that orders the rows of a view.
QString taskViewOrderBy(TaskView view);

// A click on a task's flag: an open task becomes done (STATUS 2, completed
// at `now`), a done one open again (STATUS 0, its percentage and completion
// time following as the task rules say). Writes the row; false when there is none.
bool toggleTaskFlag(db::Connection& c, int taskId, const QDateTime& now);
// The grids' own cells: the status check box (2 checked, 0 unchecked) and the
// percentage track bar (0..100), each followed by the task rules and written
// at once. False when there is no such task.
bool setTaskStatus(db::Connection& c, int taskId, int status, const QDateTime& now);
bool setTaskCompleted(db::Connection& c, int taskId, int completed, const QDateTime& now);

} // namespace kl::datasets
