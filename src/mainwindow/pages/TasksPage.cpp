/*
 * Runs the task list of the main window: its grid, its four views and the commands that create,
 * edit, delete and flag tasks. The rows come from the shared qryTask dataset; a view is a filter
 * over the loaded rows plus the ORDER BY line at the end of the query text. Changing the filter
 * alone needs only applyView, while a new order or a changed task goes through refreshTasks, which
 * reopens the query and finds the task again. The editor and delete dialogs are reached through
 * hooks, and a command whose hook is unset stays disabled.
 */
#include "mainwindow/pages/TasksPage.h"

#include "common/dates/DateClock.h"
#include "common/report/ShowTrace.h"
#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
#include "database/panels/ReferencePanels.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/TfmMain.h"
#include "mainwindow/pages/RecordGridDelegates.h"
#include "platform/db/Connection.h"
#include "platform/db/DatasetModel.h"
#include "platform/db/Query.h"
#include "platform/text/Format.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/WaitCursor.h"

#include <QAction>
#include <QActionGroup>
#include <QHeaderView>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>

namespace kl {

namespace {

// The position in this list is the grid's column number. The captions below, the delegate's column
// numbers and the click handlers all rely on it, so a new or moved column has to be changed in
// each of them.
const char* const kColumns[] = {"FLAG_STATUS", "STATUS", "PRIORITY", "SUBJECT", "DISPLAY_NAME", "START_DATE", "DUE_DATE", "COMPLETED",
                                "DATE_COMPLETED"};
const LocRes kCaptions[] = {LocRes::sFlag,      LocRes::sStatus,  LocRes::sPriority, LocRes::sSubject,      LocRes::sPerson,
                            LocRes::sStart,     LocRes::sDueDate, LocRes::sComplete, LocRes::sCompleteDate};
// The index of an action is cast to datasets::TaskView, so this order must match that of the
// enum's values.
const char* const kViewActions[] = {"bnTaskbyDate", "bnTaskList", "bnTaskCompleted", "bnTaskToday"};

// The tasks' columns with captions from the string table, read afresh for a language switch.
class TaskModel : public db::DatasetModel {
public:
    using db::DatasetModel::DatasetModel;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 9)
            return GetUIString(kCaptions[section]);
        return db::DatasetModel::headerData(section, orientation, role);
    }
    // The percentage is edited in its cell (the delegate writes it).
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        const Qt::ItemFlags f = db::DatasetModel::flags(index);
        return index.column() == 7 ? f | Qt::ItemIsEditable : f;
    }
};

EditorHost& host()
{
    return mainHooks().editors;
}

} // namespace

// The page is a child of the grid and is destroyed with it.
TasksPage::TasksPage(TfmMain& main, QTableView* grid)
    : QObject(grid)
    , grdTask(grid)
    , main_(main)
{
    if (dmMain) {
        model_ = new TaskModel(dmMain->qryTask, this);
        QStringList names;
        for (const char* c : kColumns)
            names << QString::fromLatin1(c);
        model_->setColumns(names);
        grdTask->setModel(model_);
        model_->bindView(grdTask);
        // Positions in kColumns. The status text and the completed mark share column 1.
        TaskGridDelegate::Columns cols;
        cols.flagStatus = 0;
        cols.status = 1;
        cols.isCompleted = 1;
        cols.priority = 2;
        cols.startDate = 5;
        cols.dueDate = 6;
        cols.dateCompleted = 8;
        cols.completed = 7;
        delegate_ = new TaskGridDelegate(*dmMain, cols, grdTask);
        // The row given is a row of the view, which the filter makes different from the dataset's
        // stored row, so it is mapped before the id is read. The flag passed on tells an edit of
        // the status column (1) from one of the percentage.
        delegate_->setCellStore(dmMain->edrepTaskCompleted, [this](int row, int column, const QVariant& value) {
            const int stored = dmMain->qryTask->storedRow(row);
            if (stored >= 0)
                storeTaskCell(this, dmMain->qryTask->valueAt(stored, dmMain->qryTask->fieldIndex(QStringLiteral("TASK_ID"))).toInt(),
                              column == 1, value.toInt(), [this](int id) { refreshTasks(id); });
        });
        grdTask->setItemDelegate(delegate_);
        // The view's rows: the loaded tasks that the chosen view shows, in the
        // order of the text's last line.
        db::Query* q = dmMain->qryTask;
        // Appended as the last line of the query text, where setView looks for it to replace it.
        q->addSql(datasets::taskViewOrderBy(view_));
        // The filter reads view_ and today() each time it runs, so a change of view needs a
        // refilter but no new filter function.
        q->setFilterFn([this](const db::RowRef& r) {
            return datasets::taskShownInView({r.field(QStringLiteral("STATUS")).asInteger(), r.value(QStringLiteral("DUE_DATE"))}, view_,
                                             today());
        });
        dmMain->qryTask->setFiltered(true);
        // The navigation caption counts the rows the page shows after every
        // change of them; the header is the tasks page's only while it is shown.
        connect(dmMain->qryTask, &db::Dataset::dataChanged, this, [this] {
            if (main_.pcMain && main_.pcMain->currentIndex() == TfmMain::pgTodo)
                dsTaskDataChange(*dmMain);
            else
                showTaskCount(*dmMain);
        });
    }
    grdTask->setColumnWidth(3, 260);
    grdTask->setColumnWidth(4, 200);
    fitTaskColumns(grdTask);
    // Column 7, the percentage, is edited in place. Column 0 is left out because a plain click
    // there already toggles the flag; a double-click elsewhere opens the editor.
    connect(grdTask, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.column() == 7)
            grdTask->edit(index);
        else if (index.column() != 0)
            bnEditTaskClick();
    });
    connect(grdTask, &QTableView::clicked, this, [this](const QModelIndex& index) {
        if (index.column() == 0 && model_ && dmMain) {
            const int row = dmMain->qryTask->storedRow(index.row());
            if (row >= 0)
                flagClick(dmMain->qryTask->valueAt(row, dmMain->qryTask->fieldIndex(QStringLiteral("TASK_ID"))).toInt());
        }
    });

    viewGroup = new QActionGroup(this);
    viewGroup->setExclusive(true);
    for (int i = 0; i < 4; ++i) {
        QAction* a = main_.action(QString::fromLatin1(kViewActions[i]));
        if (!a)
            continue;
        a->setCheckable(true);
        a->setChecked(i == 0);
        a->setEnabled(true);
        viewGroup->addAction(a);
        // Connected to triggered rather than toggled: setView checks the action itself, and
        // setChecked emits toggled but not triggered, so it does not call itself again.
        connect(a, &QAction::triggered, this, [this, i] { setView(static_cast<datasets::TaskView>(i)); });
    }
    // Delays a command to the next turn of the event loop, so its dialog opens after the action's
    // signal has returned. With this as the timer's context, the call is dropped if the page is
    // destroyed first.
    auto queued = [this](void (TasksPage::*fn)()) {
        return [this, fn] { QTimer::singleShot(0, this, [this, fn] { (this->*fn)(); }); };
    };
    connect(main_.action(QStringLiteral("bnNewTask")), &QAction::triggered, this, queued(&TasksPage::bnNewTaskClick));
    connect(main_.action(QStringLiteral("bnEditTask")), &QAction::triggered, this, queued(&TasksPage::bnEditTaskClick));
    connect(main_.action(QStringLiteral("bnDelTask")), &QAction::triggered, this, queued(&TasksPage::bnDelTaskClick));
    updateCommands();
}

QDate TasksPage::today() const
{
    // A valid today_ takes the place of the clock, for the filter and the delegate alike.
    return today_.isValid() ? today_ : dateClockToday();
}

void TasksPage::localize()
{
    if (model_)
        Q_EMIT model_->headerDataChanged(Qt::Horizontal, 0, model_->columnCount() - 1);
    fitTaskColumns(grdTask);
}

void TasksPage::updateCommands()
{
    // Editing and deleting need a row to act on, creating doesn't. The rows counted are those of
    // the dataset, so this has to run again after each open or refilter.
    const bool rows = dmMain && dmMain->qryTask->active() && !dmMain->qryTask->isEmpty();
    main_.action(QStringLiteral("bnNewTask"))->setEnabled(static_cast<bool>(host().ShowTask));
    main_.action(QStringLiteral("bnEditTask"))->setEnabled(host().ShowTask && rows);
    main_.action(QStringLiteral("bnDelTask"))->setEnabled(host().DeleteTask && rows);
}

void TasksPage::open()
{
    if (!dmMain || !dmMain->ADOConnection.isOpen())
        return;
    // A list that is already open is left as it is, with its current row; rereading it is the work
    // of refreshTasks.
    if (!dmMain->qryTask->active()) {
        ui::WaitScope wait;
        if (delegate_)
            delegate_->setToday(today());
        dmMain->qryTask->open();
        dmMain->qryTask->first();
    }
    updateCommands();
}

int TasksPage::currentId() const
{
    if (!dmMain || !dmMain->qryTask->active() || dmMain->qryTask->isEmpty())
        return -1;
    return dmMain->qryTask->findField(QStringLiteral("TASK_ID")).asInteger();
}

bool TasksPage::locate(int taskId)
{
    return dmMain && dmMain->qryTask->active() && dmMain->qryTask->locate(QStringLiteral("TASK_ID"), taskId);
}

void TasksPage::applyView()
{
    if (!dmMain || !dmMain->qryTask->active())
        return;
    // Refiltering can move the current row, so the task is looked up again by id. If the new view
    // hides that task, locate finds nothing and the row stays where the refilter left it.
    const int keep = currentId();
    dmMain->qryTask->refilter();
    if (keep > 0)
        locate(keep);
    updateCommands();
}

void TasksPage::setView(datasets::TaskView view)
{
    view_ = view;
    if (QAction* a = main_.action(QString::fromLatin1(kViewActions[static_cast<int>(view)])))
        a->setChecked(true);
    if (!dmMain)
        return;
    db::Query* q = dmMain->qryTask;
    const QString order = datasets::taskViewOrderBy(view);
    const int last = q->lineCount() - 1;
    // The order is part of the query text, so a different one needs the query reopened, while an
    // equal one leaves only the filter to apply. The last line is replaced only if it is an ORDER
    // BY; otherwise the order is added after it. On a closed dataset just the text changes and
    // takes effect at the next open.
    if (q->line(last) != order) {
        if (q->line(last).startsWith(QLatin1String("ORDER BY")))
            q->replaceLine(last, order);
        else
            q->addSql(order);
        if (q->active())
            refreshTasks(currentId());
        return;
    }
    applyView();
}

void TasksPage::refreshTasks(int taskId)
{
    if (!dmMain)
        return;
    ui::WaitScope wait;
    db::Query* q = dmMain->qryTask;
    // Controls stay disabled until the wanted row is current, so the views don't follow the close,
    // the open and the jump to the first row. Each disableControls needs its enableControls, so an
    // early return in between must not skip it.
    q->disableControls();
    q->close();
    if (delegate_)
        delegate_->setToday(today());
    q->open();
    q->first();
    // Callers pass -1 when there is no task to return to, which leaves the first row current.
    if (taskId > 0)
        q->locate(QStringLiteral("TASK_ID"), taskId);
    q->enableControls();
    // The person's list shows the same tasks.
    if (dmMain->qryPersTask->active())
        dmMain->UpdateNavCounts(dmMain->qryPersTask, QStringLiteral("TASK_ID"));
    updateCommands();
}

void TasksPage::bnNewTaskClick()
{
    if (!host().ShowTask)
        return;
    // The dialog takes id by reference; after it succeeds, the value left there picks the row to
    // select.
    int id = -1;
    if (host().ShowTask(0, -1, id))
        refreshTasks(id);
}

void TasksPage::bnEditTaskClick()
{
    const int id0 = currentId();
    if (id0 <= 0 || !host().ShowTask)
        return;
    int id = id0;
    if (host().ShowTask(1, -1, id))
        refreshTasks(id);
}

void TasksPage::bnDelTaskClick()
{
    const int id = currentId();
    if (id <= 0 || !host().DeleteTask)
        return;
    // Read before the deletion, while the row is still current. No is the default button, so
    // pressing Enter deletes nothing.
    const QString subject = dmMain->qryTask->findField(QStringLiteral("SUBJECT")).asString();
    if (ui::messageBox(text::Format(GetUIString(LocRes::sWarnDelTask), {subject}), GetUIString(LocRes::sConfirmation),
                       ui::Button::Yes | ui::Button::No, ui::Icon::Question, ui::Button::No, &main_)
        != ui::Button::Yes)
        return;
    if (host().DeleteTask(id))
        refreshTasks(-1);
}

void TasksPage::flagClick(int taskId)
{
    // The flag is toggled through the connection, not the dataset, so the list shows it only after
    // being reopened; a toggle that reports failure skips that.
    if (dmMain && taskId > 0 && datasets::toggleTaskFlag(dmMain->ADOConnection, taskId, dateClockNow()))
        refreshTasks(taskId);
}

} // namespace kl
