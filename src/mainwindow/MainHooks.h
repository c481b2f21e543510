#pragma once

#include "mainwindow/EditorHost.h"

#include <QString>

#include <functional>
#include <optional>

namespace kl {

// What the main window calls of other parts of the program, wired by the main
// block (and by tests), so that the window does not depend on their folders.
struct MainHooks {
    // The new-project command run at the first activation of a first start.
    std::function<void()> newProject;
    // Height in pixels of the first monitor; none when the system reports none.
    std::function<std::optional<int>()> screenHeight;
    // The system's default language as a Windows locale id.
    std::function<int()> systemLocaleId;
    // Editors and windows of later folders.
    EditorHost editors;
};

MainHooks& mainHooks();

} // namespace kl
