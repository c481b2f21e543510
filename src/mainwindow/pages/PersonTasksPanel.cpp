/*
 * Shows the current person's tasks in a grid and lets the user add, edit, delete and flag them or
 * change their progress. The rows come from the shared query dmMain->qryPersTask, and the commands
 * act on its current record, read through currentTaskId. Buttons, menu entries and double clicks
 * meet in the same click methods, which call the editor hooks. A successful change ends in
 * refresh, which reloads the task queries, returns to the task and sets the commands' states anew.
 * Without dmMain the widgets exist but the grid has no model.
 */
#include "mainwindow/pages/PersonTasksPanel.h"

#include "common/dates/DateClock.h"
#include "common/report/ShowTrace.h"
#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
#include "database/datasets/TaskViews.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/backstage/CommandIcons.h"
#include "mainwindow/pages/RecordGridDelegates.h"
#include "platform/db/Connection.h"
#include "platform/db/DatasetModel.h"
#include "platform/db/Query.h"
#include "platform/text/Format.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/WaitCursor.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace kl {

namespace {

// The positions in this list are used as bare numbers further down: 0 for the flag, 1 for the
// status, 3 for the subject's width, 6 for the percentage, and the rest in the delegate's columns.
// Moving an entry means changing all of these.
const char* const kColumns[] = {"FLAG_STATUS", "STATUS", "PRIORITY", "SUBJECT", "START_DATE", "DUE_DATE", "COMPLETED"};
// Runs parallel to kColumns: section 3 shows SUBJECT under sSubject. A new column needs an entry
// in both lists and a higher bound in headerData.
const LocRes kCaptions[] = {LocRes::sFlag, LocRes::sStatus, LocRes::sPriority, LocRes::sSubject,
                            LocRes::sStart, LocRes::sDueDate, LocRes::sComplete};

// Captions are looked up each time the header asks for them, so a change of language needs no new
// model, only a headerDataChanged signal.
class PersTaskModel : public db::DatasetModel {
public:
    using db::DatasetModel::DatasetModel;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 7)
            return GetUIString(kCaptions[section]);
        return db::DatasetModel::headerData(section, orientation, role);
    }
    // The percentage is edited in its cell (the delegate writes it).
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        const Qt::ItemFlags f = db::DatasetModel::flags(index);
        return index.column() == 6 ? f | Qt::ItemIsEditable : f;
    }
};

// Fetched at each use, so a hook installed after the panel was built is still found.
EditorHost& host()
{
    return mainHooks().editors;
}

} // namespace

// The buttons and menu entries are made first because localize and updateCommands, called at the
// end, use them without a null test.
PersonTasksPanel::PersonTasksPanel(std::function<int()> currentPerson, QWidget* parent)
    : QWidget(parent)
    , currentPerson_(std::move(currentPerson))
{
    setObjectName(QStringLiteral("lcPersTask"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QHBoxLayout;
    // The button gets no text here; localize supplies it, as it does for the menu entries.
    auto button = [this, bar](const char* name, const char* icon) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setIcon(commandIcon(QString::fromLatin1(icon)));
        b->setAutoRaise(true);
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        bar->addWidget(b);
        return b;
    };
    bnAddPersTask = button("bnAddPersTask", "bnNewTask");
    bnEditPersTask = button("bnEditPersTask", "bnEditTask");
    bnDelPersTask = button("bnDelPersTask", "bnDelTask");
    bar->addStretch(1);
    column->addLayout(bar);
    grdPersTask = new QTableView(this);
    grdPersTask->setObjectName(QStringLiteral("grdPersTask"));
    grdPersTask->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdPersTask->setSelectionMode(QAbstractItemView::SingleSelection);
    // The view starts no editing by itself; only the double click handler below calls edit(). That
    // call still needs the editable flag the model gives column 6.
    grdPersTask->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdPersTask->verticalHeader()->setVisible(false);
    grdPersTask->horizontalHeader()->setStretchLastSection(true);
    grdPersTask->setContextMenuPolicy(Qt::CustomContextMenu);
    column->addWidget(grdPersTask, 1);

    pmPersTask = new QMenu(this);
    bnPersTaskNew = pmPersTask->addAction(commandIcon(QStringLiteral("bnNewTask")), QString(), this, [this] { bnAddPersTaskClick(); });
    bnPersTaskEdit = pmPersTask->addAction(commandIcon(QStringLiteral("bnEditTask")), QString(), this, [this] { bnEditPersTaskClick(); });
    bnPersTaskDel = pmPersTask->addAction(commandIcon(QStringLiteral("bnDelTask")), QString(), this, [this] { bnDelPersTaskClick(); });
    bnPersTaskNew->setObjectName(QStringLiteral("bnPersTaskNew"));
    bnPersTaskEdit->setObjectName(QStringLiteral("bnPersTaskEdit"));
    bnPersTaskDel->setObjectName(QStringLiteral("bnPersTaskDel"));
    connect(grdPersTask, &QTableView::customContextMenuRequested, this, [this](const QPoint& at) {
        // The states are worked out again here, since the person or the hooks may have changed
        // since the last reload.
        updateCommands();
        pmPersTask->exec(grdPersTask->viewport()->mapToGlobal(at));
    });
    connect(bnAddPersTask, &QToolButton::clicked, this, [this] { bnAddPersTaskClick(); });
    connect(bnEditPersTask, &QToolButton::clicked, this, [this] { bnEditPersTaskClick(); });
    connect(bnDelPersTask, &QToolButton::clicked, this, [this] { bnDelPersTaskClick(); });
    // A double click edits the percentage in its cell and opens the task editor from the other
    // columns. The flag column is left out because single clicks there already toggle the flag.
    connect(grdPersTask, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.column() == 6)
            grdPersTask->edit(index);
        else if (index.column() != 0)
            bnEditPersTaskClick();
    });
    connect(grdPersTask, &QTableView::clicked, this, [this](const QModelIndex& index) {
        if (index.column() == 0)
            flagClick(currentTaskId());
    });

    if (dmMain) {
        model_ = new PersTaskModel(dmMain->qryPersTask, this);
        QStringList names;
        for (const char* c : kColumns)
            names << QString::fromLatin1(c);
        model_->setColumns(names);
        model_->bindView(grdPersTask);
        // Status and isCompleted share column 1, as this grid has no separate column for
        // completion.
        TaskGridDelegate::Columns cols;
        cols.flagStatus = 0;
        cols.status = 1;
        cols.isCompleted = 1;
        cols.priority = 2;
        cols.startDate = 4;
        cols.dueDate = 5;
        cols.completed = 6;
        delegate_ = new TaskGridDelegate(*dmMain, cols, grdPersTask);
        // Called with the grid's row, which storedRow turns into the query's own row; a negative
        // result means there is no such row and the value is dropped. The flag column == 1 tells a
        // status from a percentage. After storing, the callback reloads the lists on the task.
        delegate_->setCellStore(dmMain->edrepTaskCompleted, [this](int row, int column, const QVariant& value) {
            db::Query* q = dmMain->qryPersTask;
            const int stored = q->storedRow(row);
            if (stored >= 0)
                storeTaskCell(this, q->valueAt(stored, q->fieldIndex(QStringLiteral("TASK_ID"))).toInt(), column == 1,
                              value.toInt(), [this](int id) { refresh(id); });
        });
        grdPersTask->setItemDelegate(delegate_);
        // Today's date is handed over at each reset, so a program left running past midnight uses
        // the new day from the next reload on.
        connect(model_, &QAbstractItemModel::modelReset, this, [this] {
            delegate_->setToday(dateClockToday());
            updateCommands();
        });
    }
    grdPersTask->setColumnWidth(3, 240);
    localize();
    updateCommands();
}

void PersonTasksPanel::localize()
{
    const std::pair<QToolButton*, LocRes> buttons[] = {{bnAddPersTask, LocRes::sAdd}, {bnEditPersTask, LocRes::sEdit}, {bnDelPersTask, LocRes::sDel}};
    for (const auto& [b, key] : buttons)
        b->setText(GetUIString(key));
    bnPersTaskNew->setText(GetUIString(LocRes::sAdd));
    bnPersTaskEdit->setText(GetUIString(LocRes::sEdit));
    bnPersTaskDel->setText(GetUIString(LocRes::sDel));
    if (model_)
        Q_EMIT model_->headerDataChanged(Qt::Horizontal, 0, model_->columnCount() - 1);
    fitTaskColumns(grdPersTask);
}

// Gives -1 when the query is closed or empty, which the callers treat as no task.
int PersonTasksPanel::currentTaskId() const
{
    if (!dmMain || !dmMain->qryPersTask->active() || dmMain->qryPersTask->isEmpty())
        return -1;
    return dmMain->qryPersTask->findField(QStringLiteral("TASK_ID")).asInteger();
}

void PersonTasksPanel::updateCommands()
{
    const bool person = currentPerson_ && currentPerson_() > 0;
    const bool rows = currentTaskId() > 0;
    // QToolButton and QAction share no base class with setEnabled, so both are reached through
    // QObject and their common "enabled" property.
    for (QObject* o : std::initializer_list<QObject*>{bnAddPersTask, bnPersTaskNew})
        o->setProperty("enabled", person && static_cast<bool>(host().ShowTask));
    for (QObject* o : std::initializer_list<QObject*>{bnEditPersTask, bnPersTaskEdit})
        o->setProperty("enabled", rows && static_cast<bool>(host().ShowTask));
    for (QObject* o : std::initializer_list<QObject*>{bnDelPersTask, bnPersTaskDel})
        o->setProperty("enabled", rows && static_cast<bool>(host().DeleteTask));
}

// The record is located after the reload, since reloading may lose the position. An id of 0 or
// less, as passed after a deletion, skips that step.
void PersonTasksPanel::refresh(int taskId)
{
    if (!dmMain)
        return;
    ui::WaitScope wait;
    for (db::Query* q : {dmMain->qryTask, dmMain->qryPersTask})
        if (q->active())
            dmMain->UpdateNavCounts(q, QStringLiteral("TASK_ID"));
    if (taskId > 0)
        dmMain->qryPersTask->locate(QStringLiteral("TASK_ID"), taskId);
    updateCommands();
}

void PersonTasksPanel::bnAddPersTaskClick()
{
    const int persId = currentPerson_ ? currentPerson_() : -1;
    if (persId <= 0 || !host().ShowTask)
        return;
    // The editor hands the new task's id back through this variable, and refresh then selects that
    // task.
    int id = -1;
    if (host().ShowTask(0, persId, id))
        refresh(id);
}

void PersonTasksPanel::bnEditPersTaskClick()
{
    int id = currentTaskId();
    if (id <= 0 || !host().ShowTask)
        return;
    if (host().ShowTask(1, -1, id))
        refresh(id);
}

void PersonTasksPanel::bnDelPersTaskClick()
{
    // Both the id and the subject are read before the question, so the task deleted is the one
    // named in it. No is the default button.
    const int id = currentTaskId();
    if (id <= 0 || !host().DeleteTask)
        return;
    const QString subject = dmMain->qryPersTask->findField(QStringLiteral("SUBJECT")).asString();
    if (ui::messageBox(text::Format(GetUIString(LocRes::sWarnDelTask), {subject}), GetUIString(LocRes::sConfirmation),
                       ui::Button::Yes | ui::Button::No, ui::Icon::Question, ui::Button::No, window())
        != ui::Button::Yes)
        return;
    if (host().DeleteTask(id))
        refresh(-1);
}

// Nothing is reloaded when there is no task or the toggle reports failure.
void PersonTasksPanel::flagClick(int taskId)
{
    if (dmMain && taskId > 0 && datasets::toggleTaskFlag(dmMain->ADOConnection, taskId, dateClockNow()))
        refresh(taskId);
}

} // namespace kl
