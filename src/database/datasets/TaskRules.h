#pragma once

#include <QDate>
#include <QDateTime>
#include <QVariant>

namespace kl::datasets {

// The Monday of the date's week.
QDate WeekStart(const QDate& date);

// The due flag of a task: 0 due today, 1 tomorrow, 2 this week (past days of
// the week included), 3 next week, 4 no due date, 5 another time, 6 done.
int taskFlagStatus(int status, const QVariant& dueDate, const QDate& today);

// Status and percentage complete follow each other (status 2 means done).
int TaskStatusForCompleted(int completed, int status);
int TaskCompletedForStatus(int completed, int status);

// The editable values of a task row that the two change rules keep in step.
struct TaskEdit {
    int status = 0;
    int completed = 0;
    QVariant dateCompleted; // null unless done
};

// The change rules of a task being edited: setting the percentage may change
// the status, setting the status may change the percentage and stamps or
// clears the completion time. Each rule triggers the other at most once.
void qryTaskCOMPLETEDChange(TaskEdit& task, int completed, const QDateTime& now);
void qryTaskSTATUSChange(TaskEdit& task, int status, const QDateTime& now);

} // namespace kl::datasets
