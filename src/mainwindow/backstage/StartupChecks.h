#pragma once

namespace kl {

class TfmMain;
class ReminderAlerts;
class UpdateCheck;

// The end of the first showing: the anniversary reminders of the open project
// are collected, the update check starts, and the alert timer starts last.
// A damaged reminder rule is reported once and shows no alerts.
void runStartupChecks(TfmMain& window);

// The skin and colour scheme: restored at the first showing, stored at close.
class ShellCommands;
ShellCommands* shellCommands(const TfmMain& window);
void restoreSkin(TfmMain& window);
void storeSkin(const TfmMain& window);

// The window's alert manager and update check (nullptr before the start-up ran).
ReminderAlerts* reminderAlerts(const TfmMain& window);
UpdateCheck* updateCheck(const TfmMain& window);

} // namespace kl
