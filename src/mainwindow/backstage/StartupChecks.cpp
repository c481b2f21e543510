/*
 * Runs the window's late start-up work and loads and saves its skin, colour scheme and grids. No
 * state is kept here: the helper objects belong to the window and are found again among its direct
 * children by type and object name. Giving such an object another name or parent makes its lookup
 * return null, which the skin functions take as nothing to do.
 */
#include "mainwindow/backstage/StartupChecks.h"

#include "common/dates/DateClock.h"
#include "common/report/ShowTrace.h"
#include "database/TdmMain.h"
#include "mainwindow/TfmMain.h"
#include "mainwindow/backstage/ReminderAlerts.h"
#include "mainwindow/backstage/ShellCommands.h"
#include "mainwindow/backstage/UpdateCheck.h"
#include "mainwindow/commands/ViewCommands.h"
#include "platform/settings/Registry.h"

namespace kl {

ShellCommands* shellCommands(const TfmMain& window)
{
    return window.findChild<ShellCommands*>(QStringLiteral("shellCommands"), Qt::FindDirectChildrenOnly);
}

void restoreSkin(TfmMain& window)
{
    ShellCommands* shell = shellCommands(window);
    if (!shell)
        return;
    Registry reg;
    reg.openKey(QStringLiteral("SOFTWARE\\KL\\fmMain"), true);
    shell->restore(reg);
    shell->updateMakerCommands();
    if (ViewCommands* view = viewCommands(window))
        view->restoreGrids();
}

void storeSkin(const TfmMain& window)
{
    ShellCommands* shell = shellCommands(window);
    if (!shell)
        return;
    Registry reg;
    reg.openKey(QStringLiteral("SOFTWARE\\KL\\fmMain"), true);
    shell->store(reg);
    reg.closeKey();
    if (ViewCommands* view = viewCommands(window))
        view->saveGrids();
}

void runStartupChecks(TfmMain& window)
{
    auto* alerts = new ReminderAlerts(&window);
    std::vector<TNotifyData> found;
    // An fProjectID of -1 means no open project. dmMain is tested before its connection is
    // touched, and without an open connection the reminder list simply stays empty.
    if (window.fProjectID != -1 && dmMain && dmMain->ADOConnection.isOpen()) {
        try {
            found = CollectReminders(dmMain->ADOConnection, dateClockToday());
        } catch (const std::exception& e) {
            // Catching here keeps a failed collection from stopping the update check and the alert
            // start below.
            ShowTrace(e);
            found.clear();
        }
    }
    auto* check = new UpdateCheck(&window);
    check->CheckForUpdate();
    // Called with an empty list too, when there is no project or the collection failed.
    alerts->start(found);
}

ReminderAlerts* reminderAlerts(const TfmMain& window)
{
    return window.findChild<ReminderAlerts*>(QStringLiteral("dxAlertWindowManager"), Qt::FindDirectChildrenOnly);
}

UpdateCheck* updateCheck(const TfmMain& window)
{
    return window.findChild<UpdateCheck*>(QStringLiteral("IdHTTP1"), Qt::FindDirectChildrenOnly);
}

} // namespace kl
