/*
 * Asks whether an event should be deleted and then carries the deletion out. askDeleteEvent()
 * builds a Yes/No question whose wording and optional check box depend on the event type, and
 * returns the box's state through withRecord. The caller passes that flag to deleteEvent(), which
 * works through the host's delete hooks and reports which lists have gone stale. No list is
 * reloaded here; that is left to the caller.
 */
#include "mainwindow/pages/EventCommands.h"

#include "common/strings/FormatText.h"
#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
#include "database/events/EventRecords.h"
#include "mainwindow/MainHooks.h"
#include "platform/db/Query.h"
#include "platform/ui/TaskDialog.h"

namespace kl {

namespace {

constexpr int kBirth = 67;
constexpr int kMarriage = 83;
constexpr int kDivorce = 85;

} // namespace

bool askDeleteEvent(const EventToDelete& e, QWidget* parent, bool& withRecord)
{
    withRecord = false;
    ui::Task task;
    task.caption = GetUIString(sConfirmation);
    task.title = formatText(GetUIString(sWarnDelEvent), {e.typeName});
    task.buttons = ui::Button::Yes | ui::Button::No;
    task.defaultButton = ui::Button::No;
    task.icon = ui::Icon::Warning;
    task.buttonTexts = {{ui::Button::Yes, GetUIString(sYes)}, {ui::Button::No, GetUIString(sNo)}};
    if (e.typeId == kBirth) {
        task.text = formatText(GetUIString(sWarnDelEven1), {e.name1}) + QLatin1Char('\n')
            + formatText(GetUIString(sWarnDelEven2), {e.name1});
        task.verificationText = GetUIString(sDelPers) + QStringLiteral(": ") + e.name1;
    } else if (e.typeId == kMarriage) {
        task.text = formatText(GetUIString(sWarnDelEven3), {e.name1, e.name2}) + QLatin1Char('\n')
            + formatText(GetUIString(sWarnDelEven4), {e.name1, e.name2});
        task.verificationText = GetUIString(sDelFamily) + QStringLiteral(": ") + e.name1 + QStringLiteral(" - ") + e.name2;
    } else {
        task.text = formatText(GetUIString(sWarnDelEven5), {e.typeName, e.ownerName});
    }
    bool checked = false;
    const ui::Button answer = ui::taskDialog(task, parent, &checked);
    // Counts the box only where the question offered one, so types other than birth and marriage
    // give false. The flag is also set after a No, so the return value has to be tested first.
    withRecord = !task.verificationText.isEmpty() && checked;
    return answer == ui::Button::Yes;
}

EventDeleted deleteEvent(const EventToDelete& e, bool withRecord)
{
    EventDeleted out;
    EditorHost& host = mainHooks().editors;
    if (!dmMain || e.persEvenId < 1)
        return out;
    // The event goes first: if the hook is unset or refuses, nothing else is touched and all flags
    // stay false.
    if (!host.DeleteEvenPers || !host.DeleteEvenPers(e.persEvenId, true))
        return out;
    out.deleted = true;
    if (withRecord && e.typeId == kBirth && e.pers1 > 0 && host.DeletePers && host.DeletePers(e.pers1, true)) {
        dmMain->qryPersAll->close();
        dmMain->qryNames->setParam(QStringLiteral("PERS_ID"), QVariant());
        out.person = true;
    } else if (withRecord && e.typeId == kMarriage) {
        const int fam = CoupleFamilyId(dmMain->ADOConnection, e.pers1, e.pers2);
        if (fam > 0 && host.DeleteFam && host.DeleteFam(fam, true)) {
            dmMain->qryPersAll->close();
            dmMain->qryNames->setParam(QStringLiteral("PERS_ID"), QVariant());
            out.person = true;
            out.families = true;
        }
    } else if (e.typeId == kDivorce) {
        // A divorce deletes no further record, yet both lists are reported stale whatever
        // withRecord says.
        dmMain->qryNames->setParam(QStringLiteral("PERS_ID"), QVariant());
        dmMain->qryPersAll->close();
        out.person = true;
        out.families = true;
    }
    return out;
}

} // namespace kl
