/*
 * Decides which loaded tasks a view shows and in what order, and writes the edits made in the task
 * grids. Filtering works on values already read, while ordering is SQL text for the query. The
 * three edit functions share one path: changeTask reads the row, a rule from TaskRules adjusts the
 * values in memory, and one UPDATE stores them together.
 */
#include "database/datasets/TaskViews.h"

#include "database/datasets/TaskRules.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"

#include <algorithm>
#include <functional>

namespace kl::datasets {

bool taskShownInView(const TaskViewRow& row, TaskView view, const QDate& today)
{
    const bool done = row.status == 2;
    switch (view) {
    case TaskView::ByDate:
        return true;
    case TaskView::ToDo:
        return !done;
    case TaskView::Completed:
        return done;
    case TaskView::Today: {
        if (done || row.dueDate.isNull())
            return false;
        // The first ten characters are the date part, so a stored time of day does not matter;
        // text that is no ISO date keeps the task out of this view.
        const QDate due = QDate::fromString(row.dueDate.toString().left(10), Qt::ISODate);
        return due.isValid() && due <= today;
    }
    }
    return true;
}

QString taskViewOrderBy(TaskView view)
{
    // Dates are ISO texts: their text order is their time order.
    if (view == TaskView::Completed)
        return QStringLiteral("ORDER BY (T.DATE_COMPLETED IS NULL), T.DATE_COMPLETED DESC, T.TASK_ID");
    // IS NULL sorts as 0 before 1, which puts undated tasks last; the key makes the order of equal
    // dates stable.
    return QStringLiteral("ORDER BY (T.DUE_DATE IS NULL), T.DUE_DATE, T.TASK_ID");
}

namespace {

// Reads the task, lets `change` apply a rule to it and writes the result.
bool changeTask(db::Connection& c, int taskId, const std::function<void(TaskEdit&)>& change)
{
    db::Statement st(c, QStringLiteral("SELECT STATUS, COMPLETED, DATE_COMPLETED FROM TASK WHERE TASK_ID = ?"));
    st.bind(1, taskId);
    // Without a row the rule is not run and nothing is written.
    if (!st.step())
        return false;
    TaskEdit task;
    task.status = static_cast<int>(st.int64(0));
    task.completed = static_cast<int>(st.int64(1));
    task.dateCompleted = st.value(2);
    change(task);
    c.exec(QStringLiteral("UPDATE TASK SET STATUS = ?, COMPLETED = ?, DATE_COMPLETED = ? WHERE TASK_ID = ?"),
           {{{}, task.status}, {{}, task.completed}, {{}, task.dateCompleted}, {{}, taskId}});
    return true;
}

} // namespace

bool toggleTaskFlag(db::Connection& c, int taskId, const QDateTime& now)
{
    // The flag completes an open task and reopens a completed one.
    return changeTask(c, taskId, [&](TaskEdit& task) { qryTaskSTATUSChange(task, task.status == 2 ? 0 : 2, now); });
}

bool setTaskStatus(db::Connection& c, int taskId, int status, const QDateTime& now)
{
    // Any value but 2 counts as unchecked and is stored as 0. Checking a task that is already done
    // stamps its completion time anew.
    return changeTask(c, taskId, [&](TaskEdit& task) { qryTaskSTATUSChange(task, status == 2 ? 2 : 0, now); });
}

bool setTaskCompleted(db::Connection& c, int taskId, int completed, const QDateTime& now)
{
    return changeTask(c, taskId, [&](TaskEdit& task) { qryTaskCOMPLETEDChange(task, std::clamp(completed, 0, 100), now); });
}

} // namespace kl::datasets
