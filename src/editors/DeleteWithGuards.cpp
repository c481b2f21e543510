#include "editors/DeleteWithGuards.h"

#include "common/report/ShowTrace.h"
#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
#include "database/relations/RelationSql.h"
#include "platform/core/Error.h"
#include "platform/text/Format.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/WaitCursor.h"

#include <QApplication>

namespace kl {

bool deleteWithGuards(const std::vector<DeleteGuard>& guards, const std::function<void()>& deletes, const QString& errorName)
{
    for (const DeleteGuard& g : guards) {
        if (!rel::firstRow(g.sql, g.params).empty()) {
            ui::messageBox(g.warning, GetUIString(LocRes::sWarning), static_cast<int>(ui::Button::Ok), ui::Icon::Warning,
                           ui::Button::Ok, QApplication::activeWindow());
            return false;
        }
    }
    ui::WaitScope wait;
    try {
        db::Transaction t(dmMain->ADOConnection);
        deletes();
        t.commit();
        return true;
    } catch (const ReportedError&) {
        return false;
    } catch (const std::exception& e) {
        if (errorName.isEmpty()) {
            ShowTrace(e);
        } else {
            const auto* err = dynamic_cast<const Error*>(&e);
            ui::messageBox(text::Format(GetUIString(LocRes::sErrorDelete), {errorName, err ? err->message() : QString::fromUtf8(e.what())}),
                           GetUIString(LocRes::sError), static_cast<int>(ui::Button::Ok), ui::Icon::Error, ui::Button::Ok,
                           QApplication::activeWindow());
        }
        return false;
    }
}

} // namespace kl
