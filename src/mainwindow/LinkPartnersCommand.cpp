/*
 * Reads the current person's sex once, then passes each picked person to LinkPartners in a
 * separate transaction. A failure rolls back only that link and the loop goes on, so links already
 * committed stay.
 */
#include "mainwindow/LinkPartnersCommand.h"

#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
#include "database/relations/RelationOps.h"
#include "database/relations/RelationSql.h"
#include "platform/core/Error.h"
#include "platform/ui/Dialogs.h"

namespace kl {

int linkPickedPartners(int currentPersId, const QList<int>& pickedIds)
{
    const auto row = rel::firstRow(QStringLiteral("SELECT SEX FROM PERS WHERE PERS_ID = ?"), {{{}, currentPersId}});
    // A missing person and a null sex both become an empty string and so end in the warning below.
    const QString sex = row.empty() || row[0].isNull() ? QString() : row[0].toString();
    if (sex != QLatin1String("M") && sex != QLatin1String("F")) {
        ui::messageBox(GetUIString(LocRes::sWarnPerson1), GetUIString(LocRes::sWarning),
                       static_cast<int>(ui::Button::Ok), ui::Icon::Warning);
        return 0;
    }
    int linked = 0;
    for (int picked : pickedIds) {
        db::Transaction t(dmMain->ADOConnection);
        try {
            // With current person 5 and picked person 8, "M" calls (5, 8) and "F" calls (8, 5).
            const bool made = sex == QLatin1String("M") ? LinkPartners(currentPersId, picked)
                                                        : LinkPartners(picked, currentPersId);
            if (made) {
                t.commit();
                ++linked;
            } else {
                t.rollback();
            }
        } catch (const ReportedError&) {
            // Rolled back without a message here, unlike Error below.
            t.rollback();
        } catch (const Error& e) {
            t.rollback();
            ui::messageBox(e.message(), GetUIString(LocRes::sError), static_cast<int>(ui::Button::Ok),
                           ui::Icon::Error);
        }
    }
    return linked;
}

} // namespace kl
