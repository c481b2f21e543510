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

void warn(const QString& text)
{
    ui::messageBox(text, GetUIString(LocRes::sWarning), static_cast<int>(ui::Button::Ok), ui::Icon::Warning,
                   ui::Button::None, QApplication::activeWindow());
}

bool exists(const QString& sql, int id)
{
    return project().scalar(sql, {{QString(), id}}).isValid();
}

// Runs `work` in a transaction; a failure is reported by `report` and undone.
bool inTransaction(const std::function<void()>& work, const std::function<void(const std::exception&)>& report)
{
    ui::WaitScope wait;
    try {
        db::Transaction t(project());
        work();
        t.commit();
        return true;
    } catch (const std::exception& e) {
        report(e);
        return false;
    }
}

void trace(const std::exception& e)
{
    ShowTrace(e);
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

bool DeleteReward(int rewardId)
{
    if (dictionaryValueInUse(1, rewardId)) {
        warn(GetUIString(LocRes::sWarnReward));
        return false;
    }
    return inTransaction([rewardId] { project().exec(QStringLiteral("DELETE FROM REWARD WHERE REWARD_ID = ?"), {{QString(), rewardId}}); },
                         trace);
}

bool DeleteBattle(int battleId)
{
    if (dictionaryValueInUse(3, battleId)) {
        warn(QStringLiteral("Данное сражение удалить нельзя, т.к. оно уже используется в созданных событиях"));
        return false;
    }
    return inTransaction([battleId] { project().exec(QStringLiteral("DELETE FROM BATTLE WHERE BATTLE_ID = ?"), {{QString(), battleId}}); },
                         trace);
}

bool DeleteChurch(int churchId)
{
    if (dictionaryValueInUse(8, churchId)) {
        warn(GetUIString(LocRes::sWarnChurch1));
        return false;
    }
    return inTransaction([churchId] { project().exec(QStringLiteral("DELETE FROM CHURCH WHERE CHURCH_ID = ?"), {{QString(), churchId}}); },
                         trace);
}

bool DeleteDynasty(int dynastyId)
{
    if (exists(QStringLiteral("SELECT PERS_ID FROM PERS WHERE DYNASTY_ID = ? LIMIT 1"), dynastyId)) {
        warn(GetUIString(LocRes::sWarnDyna1));
        return false;
    }
    return inTransaction(
        [dynastyId] { project().exec(QStringLiteral("DELETE FROM DYNASTY WHERE DYNASTY_ID = ?"), {{QString(), dynastyId}}); },
        [](const std::exception& e) {
            ui::messageBox(text::Format(GetUIString(LocRes::sErrorDelete), {QStringLiteral("DYNASTY"), QString::fromUtf8(e.what())}),
                           GetUIString(LocRes::sError), static_cast<int>(ui::Button::Ok), ui::Icon::Error, ui::Button::None,
                           QApplication::activeWindow());
        });
}

bool ShowReward(bool, int&)
{
    return false;
}
bool ShowBattle(bool, int, int&)
{
    return false;
}
bool ShowCemetery(bool, int&)
{
    return false;
}
bool ShowChurch(bool, int&)
{
    return false;
}
bool ShowDynasty(bool, int&)
{
    return false;
}

} // namespace kl
