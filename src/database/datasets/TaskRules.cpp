/*
 * Keeps a task's status, percentage and completion time in step, and sorts due dates into flags.
 * The two public change rules enter a mutually recursive pair: setCompleted and setStatus each
 * store their value, derive the other one from it and call across only when it differs. The depth
 * count bounds that exchange.
 */
#include "database/datasets/TaskRules.h"

namespace kl::datasets {

namespace {

int percentForStatus(int status)
{
    switch (status) {
    case 0:
        return 0;
    case 1:
        return 25;
    case 3:
        return 70;
    case 4:
        return 90;
    default:
        return 100;
    }
}

void setStatus(TaskEdit& task, int status, const QDateTime& now, int depth);

void setCompleted(TaskEdit& task, int completed, const QDateTime& now, int depth)
{
    task.completed = completed;
    // Setting 40 on a done task yields status 1, and setStatus then clears the completion time;
    // 100 on a task already done changes no status, so its old time stays.
    const int s = TaskStatusForCompleted(completed, task.status);
    if (s != task.status && depth < 2)
        setStatus(task, s, now, depth + 1);
}

void setStatus(TaskEdit& task, int status, const QDateTime& now, int depth)
{
    task.status = status;
    const int c = TaskCompletedForStatus(task.completed, status);
    if (c != task.completed && depth < 2)
        setCompleted(task, c, now, depth + 1);
    task.dateCompleted = status == 2 ? QVariant(now) : QVariant();
}

} // namespace

QDate WeekStart(const QDate& date)
{
    return date.addDays(1 - date.dayOfWeek());
}

int taskFlagStatus(int status, const QVariant& dueDate, const QDate& today)
{
    if (status == 2)
        return 6;
    if (!dueDate.isValid() || dueDate.isNull())
        return 4;
    QDate d = dueDate.toDate();
    if (!d.isValid())
        d = QDateTime::fromString(dueDate.toString(), Qt::ISODate).date();
    if (!d.isValid())
        return 4;
    if (d == today)
        return 0;
    if (d == today.addDays(1))
        return 1;
    // Today and tomorrow are already taken, so on a Sunday the next Monday (x = 7) is flagged 1,
    // not 3. Days before this week's Monday give a negative x and end at 5.
    const qint64 x = WeekStart(today).daysTo(d);
    if (x >= 0 && x < 7)
        return 2;
    if (x >= 7 && x < 14)
        return 3;
    return 5;
}

int TaskStatusForCompleted(int completed, int status)
{
    if (completed == 100 && status != 2)
        return 2;
    if (completed == 0 && status != 0)
        return 0;
    if (completed > 0 && completed < 100 && (status == 0 || status == 2))
        return 1;
    return status;
}

int TaskCompletedForStatus(int completed, int status)
{
    // Only a full 100 gives way: status 3 turns 100 into 70 but leaves 40 alone.
    return completed == 100 ? percentForStatus(status) : completed;
}

void qryTaskCOMPLETEDChange(TaskEdit& task, int completed, const QDateTime& now)
{
    setCompleted(task, completed, now, 0);
}

void qryTaskSTATUSChange(TaskEdit& task, int status, const QDateTime& now)
{
    setStatus(task, status, now, 0);
}

} // namespace kl::datasets
