#include "database/datasets/TaskViews.h"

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
    return QStringLiteral("ORDER BY (T.DUE_DATE IS NULL), T.DUE_DATE, T.TASK_ID");
}

} // namespace kl::datasets
