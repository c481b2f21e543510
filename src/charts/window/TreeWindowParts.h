#pragma once
// Helpers that the chart window's source files share: its tabs, its ribbon
// and its commands.

#include "common/report/ShowTrace.h"

#include <QIcon>
#include <QKeySequence>
#include <QString>
#include <QStringList>

#include <exception>

class QAction;
class QWidget;

namespace kl::db {
class Connection;
}

namespace kl::charts::tree_window {

// A ribbon command with its theme icon (or a drawn mark) and shortcut.
QAction* command(QWidget* owner, const char* name, const QStringList& icons, const char* mark,
                 const QKeySequence& key = {});
// The chart kind's name and icon, as the tabs, menus and header show them.
QString kindName(int kind);
QIcon kindIcon(int kind);
// A tab's caption: the chart's name (a butterfly's couple) and its kind.
QString tabCaption(const QString& displayName, int kind);
// The open project and master databases; null when closed.
db::Connection* project();
db::Connection* master();
// Whether the interface speaks Russian or Ukrainian (template and category names).
bool russianUi();

// Runs a command; an error shows the error report and ends the command.
template<class F>
void guarded(F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        ShowTrace(e);
    }
}

} // namespace kl::charts::tree_window
