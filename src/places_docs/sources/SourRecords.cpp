#include "places_docs/sources/SourRecords.h"

#include "common/report/ShowTrace.h"
#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
#include "database/schema/GedcomLines.h"
#include "editors/EditorServices.h"
#include "places_docs/sources/TfmSour.h"
#include "platform/db/Connection.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/WaitCursor.h"

#include <QApplication>
#include <QVariant>

namespace kl {

bool DeleteSour(int sourId)
{
    db::Connection& c = dmMain->ADOConnection;
    static const std::pair<const char*, LocRes> refs[] = {{"DOC_SOUR", LocRes::sWarnSour1},
                                                          {"FAM_SOUR", LocRes::sWarnSour3},
                                                          {"PERS_EVEN_SOUR", LocRes::sWarnSour4},
                                                          {"PERS_FACT_SOUR", LocRes::sWarnSour5},
                                                          {"PERS_SOUR", LocRes::sWarnSour6},
                                                          {"PLACE_SOUR", LocRes::sWarnSour7},
                                                          // Name citations come only from a GEDCOM import; they are the persons'.
                                                          {"PERS_NAME_SOUR", LocRes::sWarnSour6}};
    for (const auto& [table, warning] : refs) {
        // The table names come from the fixed list above.
        if (c.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1 WHERE SOUR_ID = ?)").arg(QLatin1String(table)), {{QString(), sourId}})
                .toInt()
            != 0) {
            ui::messageBox(GetUIString(warning), GetUIString(LocRes::sWarning), static_cast<int>(ui::Button::Ok),
                           ui::Icon::Warning, ui::Button::None, QApplication::activeWindow());
            return false;
        }
    }
    ui::WaitScope wait;
    try {
        db::Transaction t(c);
        c.exec(QStringLiteral("DELETE FROM SOUR_HIST WHERE SOUR_ID = ?"), {{QString(), sourId}});
        c.exec(QStringLiteral("DELETE FROM SOUR WHERE SOUR_ID = ?"), {{QString(), sourId}});
        deleteGedcomLines(c, "SOUR", sourId);
        t.commit();
    } catch (const std::exception& e) {
        ShowTrace(e);
        return false;
    }
    return true;
}

bool DeleteRepo(int repoId)
{
    db::Connection& c = dmMain->ADOConnection;
    if (c.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM SOUR WHERE REPO_ID = ?)"), {{QString(), repoId}}).toInt() != 0) {
        ui::messageBox(GetUIString(LocRes::sWarnRepo2), GetUIString(LocRes::sWarning), static_cast<int>(ui::Button::Ok), ui::Icon::Warning,
                       ui::Button::None, QApplication::activeWindow());
        return false;
    }
    ui::WaitScope wait;
    try {
        db::Transaction t(c);
        c.exec(QStringLiteral("DELETE FROM REPO WHERE REPO_ID = ?"), {{QString(), repoId}});
        deleteGedcomLines(c, "REPO", repoId);
        t.commit();
    } catch (const std::exception& e) {
        ShowTrace(e);
        return false;
    }
    return true;
}

void installSourceServices()
{
    editorServices().deleteSour = &DeleteSour;
    editorServices().showSour = [](bool edit, int& id) { return ShowSour(edit ? 1 : 0, id); };
}

} // namespace kl
