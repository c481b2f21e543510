/*
 * Brings the reference-book pages in line with their current records. A handler reads the current
 * row of its dataset, sends the picture or captions to the main view, and reopens the queries that
 * depend on the record's key. Some of those queries take a parameter; the others are filtered by
 * replacing one line of their SQL text at a fixed position while they are closed. The main view
 * may be absent, so it is tested before each use, and the dependent queries are reopened without
 * it all the same.
 */
#include "database/panels/ReferencePanels.h"

#include "common/strings/UIStrings.h"
#include "database/MainView.h"
#include "database/TdmMain.h"
#include "database/datasets/DocGallery.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/ui/WaitCursor.h"

#include <QAbstractItemModel>

namespace kl {

namespace {

// Line 16 of the events queries (counted from 0).
constexpr int kRefEvenValueLine = 16;
// Line 14 of qryEventType.
constexpr int kEventTypeCategoryLine = 14;

// The query must stand on a row; callers check that first. A NULL picture goes out as an empty
// array, and `fallback` tells the view whether its default picture may stand in.
void showPicture(db::Query& q, const char* column, MainView::RefPicture control, bool fallback = true)
{
    if (!mainView())
        return;
    const db::Field f = q.fieldByName(QString::fromLatin1(column));
    mainView()->setReferencePicture(control, f.isNull() ? QByteArray() : f.asBlob(), fallback);
}

// The reward, cemetery and church handlers: picture, then the events naming the record.
void referenceWithEvents(db::Query* record, const char* key, const char* picture, MainView::RefPicture control,
                         db::Query* events)
{
    // Without a current record only the picture is reset; the events query is left as it is.
    if (!record || !record->active() || record->isEmpty()) {
        if (mainView())
            mainView()->setReferencePicture(control, {}, true);
        return;
    }
    showPicture(*record, picture, control);
    if (events)
        reopenRefEvents(*events, record->fieldByName(QString::fromLatin1(key)).asInteger());
}

} // namespace

// The key goes into the text as a plain integer: record 12 gives "PEV.VALUE_NUMBER = 12".
QString refEvenValueLine(int recordId)
{
    return QStringLiteral("PEV.VALUE_NUMBER = ") + QString::number(recordId);
}

// The line is replaced by position, not by content. A query passed here must keep its record
// condition at index 16, or another part of its SQL would be overwritten.
void reopenRefEvents(db::Query& query, int recordId)
{
    query.close();
    query.replaceLine(kRefEvenValueLine, refEvenValueLine(recordId));
    query.open();
}

void dsDynaDataChange(TdmMain& dm)
{
    if (dm.qryDyna->active() && !dm.qryDyna->isEmpty())
        showPicture(*dm.qryDyna, "GERB_IMAGE", MainView::RefPicture::Gerb);
    else if (mainView())
        mainView()->setReferencePicture(MainView::RefPicture::Gerb, {}, true);
}

void dsRepoDataChange(TdmMain& dm)
{
    if (dm.qryRepo->active() && !dm.qryRepo->isEmpty())
        showPicture(*dm.qryRepo, "IMAGE_FOTO", MainView::RefPicture::Repo);
    else if (mainView())
        mainView()->setReferencePicture(MainView::RefPicture::Repo, {}, true);
}

// Kept apart from referenceWithEvents because a reward has two pictures.
void dsRewardDataChange(TdmMain& dm)
{
    db::Query* q = dm.qryReward;
    if (!q->active() || q->isEmpty()) {
        if (mainView())
            mainView()->setReferencePicture(MainView::RefPicture::Reward, {}, true);
        return;
    }
    showPicture(*q, "FOTO_REWARD", MainView::RefPicture::Reward);
    // The ribbon bar has no default picture: a reward without one shows an empty bar.
    showPicture(*q, "FOTO_PLANK", MainView::RefPicture::RewardPlank, false);
    reopenRefEvents(*dm.qryRewardEven, q->fieldByName(QStringLiteral("REWARD_ID")).asInteger());
}

void dsCemeteryDataChange(TdmMain& dm)
{
    referenceWithEvents(dm.qryCemetery, "CEMETERY_ID", "IMAGE_FOTO", MainView::RefPicture::Cemetery,
                        dm.qryCemeteryEven);
}

void dsChurchDataChange(TdmMain& dm)
{
    referenceWithEvents(dm.qryChurch, "CHURCH_ID", "IMAGE_FOTO", MainView::RefPicture::Church, dm.qryChurchEven);
}

// The BATTLE_ID parameter of qryBattleDoc doubles as the memory of which battle is shown, so
// repeated notifications for the same battle cost nothing.
void dsBattleDataChange(TdmMain& dm)
{
    db::Query* q = dm.qryBattle;
    const bool rows = q->active() && !q->isEmpty();
    const int battleId = rows ? q->fieldByName(QStringLiteral("BATTLE_ID")).asInteger() : 0;
    // A null parameter matches no battle and lets the rebuild run, which is how a caller forces
    // one.
    const QVariant shown = dm.qryBattleDoc->param(QStringLiteral("BATTLE_ID"));
    if (!shown.isNull() && shown.toInt() == battleId)
        return;
    if (!rows) {
        if (mainView())
            mainView()->setReferencePicture(MainView::RefPicture::Battle, {}, true);
        return;
    }
    showPicture(*q, "IMAGE_FOTO", MainView::RefPicture::Battle);
    reopenRefEvents(*dm.qryBattleEven, battleId);

    db::Query* docs = dm.qryBattleDoc;
    // Closing, setting the parameter, opening and moving to the first row happen with the views
    // held back, so they see only the finished list.
    docs->disableControls();
    docs->close();
    docs->setParam(QStringLiteral("BATTLE_ID"), battleId);
    docs->open();
    // The battle's documents panel refills its gallery when the reopened list is released.
    docs->first();
    docs->enableControls();

    MainView::BattleCommands c;
    c.newReferTag = battleId;
    const int parentId = q->fieldByName(QStringLiteral("PARENT_ID")).asInteger();
    // A battle whose parent is itself, is 0, or is not in the loaded list is captioned as a
    // top-level one.
    const QString prefix = GetUIString(LocRes::sCreateBattle);
    // The parent is the tree node above the battle: a battle of the list with that key.
    const int parentRow = parentId > 0 && parentId != battleId ? q->find(QStringLiteral("BATTLE_ID"), parentId) : -1;
    if (parentRow < 0) {
        c.caption1 = prefix + QStringLiteral("...");
    } else {
        const QVariant name = q->valueAt(q->storedRow(parentRow), q->fieldIndex(QStringLiteral("BATTLE_NAME")));
        // With a NULL parent name caption1 holds the bare prefix, and keepCaption1 tells the view
        // so.
        c.keepCaption1 = name.isNull();
        c.caption1 = prefix + name.toString();
    }
    // The first command carries the parent's key, for a battle beside this one; the second carries
    // this battle's own key, for a battle below it.
    c.tag1 = parentId;
    c.caption2 = prefix + q->fieldByName(QStringLiteral("BATTLE_NAME")).asString();
    c.tag2 = battleId;
    if (mainView())
        mainView()->setBattleCommands(c);
}

// The two sources can differ: the open query counts the rows it holds, the table count takes them
// all. A closed connection or a project without a TASK table gives 0.
int taskListCount(TdmMain& dm)
{
    if (dm.qryTask->active())
        return dm.qryTask->recordCount();
    db::Connection& c = dm.ADOConnection;
    if (!c.isOpen() || !c.tableExists(QStringLiteral("TASK")))
        return 0;
    return c.scalar(QStringLiteral("SELECT COUNT(*) AS CNT FROM TASK")).toInt();
}

void showTaskCount(TdmMain& dm)
{
    if (mainView())
        mainView()->setNavGroupCaption(MainView::NavGroup::Todo,
                                       navGroupCaption(GetUIString(LocRes::sTaskList), taskListCount(dm)));
}

void dsTaskDataChange(TdmMain& dm)
{
    if (!mainView())
        return;
    showTaskCount(dm);
    mainView()->setHeaderText(QString());
}

void AppendChildCategoryIds(const QAbstractItemModel& tree, const QModelIndex& node, QString& list, int idColumn)
{
    // The same walk as the album tree's.
    AppendChildAlbumIds(tree, node, list, idColumn);
}

// Collects the focused id and its descendants as text, then rebuilds the list from parsed
// integers. Category 5 with child 7, which has child 9, gives "5,7,9," and from it
// "(ET.EVEN_CAT_ID IN (5,7,9))".
QString eventCategoryCondition(const QAbstractItemModel& tree, const QModelIndex& focused, int idColumn)
{
    if (!focused.isValid())
        return {};
    // In Qt models children conventionally hang from column 0, so the walk starts there whichever
    // column has the focus.
    const QModelIndex node = focused.sibling(focused.row(), 0);
    const QModelIndex idCell = focused.sibling(focused.row(), idColumn);
    bool ok = false;
    const int id = tree.data(idCell).toString().toInt(&ok);
    // The root takes a condition that is true for all rows, so types whose category is missing
    // from the tree are still listed.
    if (ok && id == 1)
        return QStringLiteral("(0 = 0)");
    QString raw = tree.data(idCell).toString() + QLatin1Char(',');
    AppendChildCategoryIds(tree, node, raw, idColumn);
    // Only integers reach the SQL text, whatever the tree shows.
    QStringList ids;
    for (const QString& part : raw.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool isInt = false;
        const qint64 v = part.trimmed().toLongLong(&isInt);
        if (isInt)
            ids << QString::number(v);
    }
    // When no part parses as an integer, the list holds the single key -1 instead of being empty.
    if (ids.isEmpty())
        ids << QStringLiteral("-1");
    return QStringLiteral("(ET.EVEN_CAT_ID IN (") + ids.join(QLatin1Char(',')) + QStringLiteral("))");
}

void dsEventCatDataChange(TdmMain& dm, const QAbstractItemModel& tree, const QModelIndex& focused, int idColumn)
{
    if (!dm.qryEventCat->active() || dm.qryEventCat->isEmpty() || !focused.isValid())
        return;
    // The focus was checked above, so the condition is not empty and the replaced line cannot turn
    // blank.
    const QString condition = eventCategoryCondition(tree, focused, idColumn);
    ui::WaitScope wait;
    db::Query* q = dm.qryEventType;
    q->close();
    q->replaceLine(kEventTypeCategoryLine, condition);
    q->open();
}

void dsEventTypeDataChange(TdmMain& dm)
{
    ui::WaitScope wait;
    const bool rows = dm.qryEventType->active() && !dm.qryEventType->isEmpty();
    // Without a current type both queries get a null parameter, so they do not keep the key of the
    // type shown before.
    const QVariant type = rows ? QVariant(dm.qryEventType->fieldByName(QStringLiteral("EVEN_TYPE_ID")).asInteger())
                               : QVariant();
    // Each query is closed before its parameter changes and ends on its first row.
    for (db::Query* q : {dm.qryEventTypeMem, dm.qryEventTypeField}) {
        q->close();
        q->setParam(QStringLiteral("EVEN_TYPE_ID"), type);
        q->open();
        q->first();
    }
}

} // namespace kl
