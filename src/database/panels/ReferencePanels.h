#pragma once

#include <QString>

class QAbstractItemModel;
class QModelIndex;

namespace kl {

class TdmMain;
namespace db {
class Query;
}

// Data-change handlers of the reference-book pages: the current record's
// picture, the events naming it, the battle's documents and create commands,
// the task count, and the event-type filter of the category tree. They read
// the data module's datasets and write the main window through MainView.

// Line 16 of the events queries of a reference record: "PEV.VALUE_NUMBER = " and the key.
QString refEvenValueLine(int recordId);
// Closes an events query of a reference record, sets its line 16 for the key and opens it.
void reopenRefEvents(db::Query& query, int recordId);

void dsDynaDataChange(TdmMain& dm);
void dsRepoDataChange(TdmMain& dm);
void dsRewardDataChange(TdmMain& dm);
void dsCemeteryDataChange(TdmMain& dm);
void dsChurchDataChange(TdmMain& dm);
// Rebuilds only when the battle differs from the one qryBattleDoc shows (a
// command that changed the battle nulls that parameter first).
void dsBattleDataChange(TdmMain& dm);
// The number the task list's navigation caption shows: the rows of qryTask
// (those the tasks page's view shows) while it is open, else every task of
// the project (0 without a project).
int taskListCount(TdmMain& dm);
// The task list's navigation caption "Task list (n)" with taskListCount.
void showTaskCount(TdmMain& dm);
// The navigation caption (showTaskCount) and an empty header.
void dsTaskDataChange(TdmMain& dm);

// Appends the category ids of a node's descendants in the category tree
// (depth first, each child before its own children), each followed by ",".
// The id is the display value of column `idColumn`.
void AppendChildCategoryIds(const QAbstractItemModel& tree, const QModelIndex& node, QString& list, int idColumn = 0);
// The condition of line 14 of qryEventType for the focused category: "(0 = 0)"
// for category 1, else the category and its descendants. Ids that are not
// integers are left out. Empty when there is no focused node.
QString eventCategoryCondition(const QAbstractItemModel& tree, const QModelIndex& focused, int idColumn = 0);
// Filters qryEventType on the focused category of the tree and reopens it;
// nothing when qryEventCat is empty or no node is focused.
void dsEventCatDataChange(TdmMain& dm, const QAbstractItemModel& tree, const QModelIndex& focused, int idColumn = 0);
// Reopens the roles and fields of the current event type.
void dsEventTypeDataChange(TdmMain& dm);

} // namespace kl
