#include "editors/ReferenceRecords.h"

#include "common/report/ShowTrace.h"
#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
#include "editors/DeleteWithGuards.h"
#include "platform/db/Connection.h"
#include "platform/text/Format.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/WaitCursor.h"

#include <QApplication>
#include <QVariant>

#include <functional>

namespace kl {

namespace {

db::Connection& project()
{
    return dmMain->ADOConnection;
}

} // namespace

bool dictionaryValueInUse(int dictId, int id)
{
    return project()
        .scalar(QStringLiteral("SELECT PEV.PERS_EVEN_VAL_ID FROM EVEN_TYPE_FIELD AS ETF INNER JOIN PERS_EVEN_VALUE AS PEV "
                               "ON ETF.EVEN_TYPE_FIELD_ID = PEV.EVEN_TYPE_FIELD_ID WHERE ETF.DICT_ID = ? AND "
                               "PEV.VALUE_NUMBER = ? LIMIT 1"),
                {{QString(), dictId}, {QString(), id}})
        .isValid();
}

bool DeleteEventType(int evenTypeId)
{
    const db::Params id{{QString(), evenTypeId}};
    return deleteWithGuards({{QStringLiteral("SELECT 1 FROM EVEN_TYPE WHERE EVEN_TYPE_ID = ? AND SYSTEM <> 0"), id,
                              GetUIString(LocRes::sWarnDelEvenType1)},
                             {QStringLiteral("SELECT PERS_EVEN_ID FROM PERS_EVEN WHERE EVEN_TYPE_ID = ? LIMIT 1"), id,
                              GetUIString(LocRes::sWarnDelEvenType2)}},
                            [evenTypeId] {
                                // The tab rows of the type stay: the menus skip types that no longer exist.
                                for (const char* table : {"EVEN_TYPE_FIELD", "EVEN_TYPE_MEM", "EVEN_TYPE_HIST", "EVEN_TYPE"})
                                    project().exec(QStringLiteral("DELETE FROM %1 WHERE EVEN_TYPE_ID = ?").arg(QLatin1String(table)),
                                                   {{QString(), evenTypeId}});
                            });
}

namespace {

// A guard on the event values of a dictionary field holding `id`.
DeleteGuard dictionaryGuard(int dictId, int id, const QString& warning)
{
    return {QStringLiteral("SELECT PEV.PERS_EVEN_VAL_ID FROM EVEN_TYPE_FIELD AS ETF INNER JOIN PERS_EVEN_VALUE AS PEV "
                           "ON ETF.EVEN_TYPE_FIELD_ID = PEV.EVEN_TYPE_FIELD_ID WHERE ETF.DICT_ID = ? AND PEV.VALUE_NUMBER = ? LIMIT 1"),
            {{QString(), dictId}, {QString(), id}},
            warning};
}

std::function<void()> deleteRow(const char* table, const char* key, int id)
{
    return [table, key, id] {
        project().exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(QLatin1String(table), QLatin1String(key)), {{QString(), id}});
    };
}

} // namespace

bool DeleteReward(int rewardId)
{
    return deleteWithGuards({dictionaryGuard(1, rewardId, GetUIString(LocRes::sWarnReward))}, deleteRow("REWARD", "REWARD_ID", rewardId));
}

bool DeleteBattle(int battleId)
{
    const db::Params id{{QString(), battleId}};
    // Battle 1 heads the seeded tree; a battle with sub-battles would leave them without a parent.
    return deleteWithGuards({{QStringLiteral("SELECT 1 WHERE ? = 1"), id, GetUIString(LocRes::sWarnDelPlace1)},
                             {QStringLiteral("SELECT BATTLE_ID FROM BATTLE WHERE PARENT_ID = ? LIMIT 1"), id,
                              GetUIString(LocRes::sWarnDelPlace2)},
                             dictionaryGuard(3, battleId,
                                             QStringLiteral("Данное сражение удалить нельзя, т.к. оно уже используется в созданных событиях"))},
                            deleteRow("BATTLE", "BATTLE_ID", battleId));
}

bool DeleteChurch(int churchId)
{
    return deleteWithGuards({dictionaryGuard(8, churchId, GetUIString(LocRes::sWarnChurch1))}, deleteRow("CHURCH", "CHURCH_ID", churchId));
}

bool DeleteCemetery(int cemeteryId)
{
    return deleteWithGuards({dictionaryGuard(4, cemeteryId, GetUIString(LocRes::sWarnCemet1))},
                            deleteRow("CEMETERY", "CEMETERY_ID", cemeteryId));
}

bool DeleteDynasty(int dynastyId)
{
    // The family line's history rows stay, as every record's history does.
    return deleteWithGuards({{QStringLiteral("SELECT PERS_ID FROM PERS WHERE DYNASTY_ID = ? LIMIT 1"), {{QString(), dynastyId}},
                              GetUIString(LocRes::sWarnDyna1)}},
                            deleteRow("DYNASTY", "DYNASTY_ID", dynastyId), QStringLiteral("DYNASTY"));
}

bool DeleteTask(int taskId)
{
    return deleteWithGuards({}, deleteRow("TASK", "TASK_ID", taskId), QStringLiteral("TASK"));
}

} // namespace kl
