#pragma once

#include <QIcon>
#include <QString>

namespace kl {

// The icon of a command of the main window (a ribbon action, a backstage
// button or tab, a start-page button), looked up in one table by the command's
// name: the desktop theme's icon for its freedesktop names, else a drawn badge
// with the command's initials, so that no command is ever shown without one.
QIcon commandIcon(const QString& name);

} // namespace kl
