#pragma once

#include <QWidget>

#include <functional>

class QAction;
class QMenu;
class QTableView;
class QToolButton;

namespace kl {

class TaskGridDelegate;

namespace db {
class DatasetModel;
}

// The persons page's tasks panel: the current person's tasks (grdPersTask
// over qryPersTask) with their flags, add, edit and delete buttons, the same
// commands in a context menu and a double click that edits. The editor and
// the delete routine come through EditorHost (ShowTask, DeleteTask); after a
// change both task lists are reloaded on the task.
class PersonTasksPanel : public QWidget {
    Q_OBJECT
public:
    // `currentPerson` gives the page's current PERS_ID (-1 none).
    PersonTasksPanel(std::function<int()> currentPerson, QWidget* parent = nullptr);

    void localize();
    void updateCommands();
    int currentTaskId() const;

    void bnAddPersTaskClick();
    void bnEditPersTaskClick();
    void bnDelPersTaskClick();
    void flagClick(int taskId);

    QTableView* grdPersTask = nullptr;
    QToolButton* bnAddPersTask = nullptr;
    QToolButton* bnEditPersTask = nullptr;
    QToolButton* bnDelPersTask = nullptr;
    QMenu* pmPersTask = nullptr;
    QAction* bnPersTaskNew = nullptr;
    QAction* bnPersTaskEdit = nullptr;
    QAction* bnPersTaskDel = nullptr;

private:
    void refresh(int taskId);
    std::function<int()> currentPerson_;
    db::DatasetModel* model_ = nullptr;
    TaskGridDelegate* delegate_ = nullptr;
};

} // namespace kl
