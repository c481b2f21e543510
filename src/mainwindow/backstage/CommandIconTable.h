#pragma once

#include <QHash>
#include <QString>

namespace kl {

// How a command of the main window is drawn.
struct CommandIconDef {
    const char* names; // freedesktop names, "|"-separated, most fitting first
    const char* mark;  // the badge's mark when the theme has none
};

// The commands' icons by the commands' names.
const QHash<QString, CommandIconDef>& commandIconTable();

} // namespace kl
