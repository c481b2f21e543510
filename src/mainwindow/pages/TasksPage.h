#pragma once

#include "database/datasets/TaskViews.h"

#include <QDate>
#include <QObject>

class QActionGroup;
class QModelIndex;
class QTableView;

namespace kl {

class TaskGridDelegate;
class TfmMain;

namespace db {
class DatasetModel;
}

// The tasks page: the grid `grdTask` over qryTask with its flags, the
// commands new, edit and delete, and the four views of the ribbon (by date,
// to-do, completed, today), one at a time, "by date" at start.
class TasksPage : public QObject {
    Q_OBJECT
public:
    TasksPage(TfmMain& main, QTableView* grid);

    // Opens qryTask when closed and shows the current view.
    void open();
    int currentId() const;
    bool locate(int taskId);
    datasets::TaskView view() const { return view_; }
    void setView(datasets::TaskView view);
    // Reloads the tasks, filters them again and moves to the task (-1: the first row).
    void refreshTasks(int taskId);
    // "Today" of the views and flags (tests fix it; the date clock otherwise).
    void setToday(const QDate& today) { today_ = today; }
    QDate today() const;
    void localize();

    void bnNewTaskClick();
    void bnEditTaskClick();
    void bnDelTaskClick();
    // A click on the flag of a row: an open task becomes done, a done one open again.
    void flagClick(int taskId);

    QTableView* grdTask = nullptr;
    QActionGroup* viewGroup = nullptr;

private:
    void applyView();
    void updateCommands();
    TfmMain& main_;
    db::DatasetModel* model_ = nullptr;
    TaskGridDelegate* delegate_ = nullptr;
    datasets::TaskView view_ = datasets::TaskView::ByDate;
    QDate today_;
};

} // namespace kl
