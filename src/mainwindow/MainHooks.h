#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace kl {

namespace db {
class Command;
class Connection;
class Query;
} // namespace db

// What the main window calls of other parts of the program, wired by the main
// block (and by tests), so that the window does not depend on their folders.
struct MainHooks {
    // Brings the master database up to date (no transaction of its own).
    std::function<void(db::Connection&)> updateMasterDBStructure;
    // Brings the open project up to date inside the caller's transaction.
    std::function<void(db::Query*, db::Command*)> updateDBStructure;
    // The new-project command run at the first activation of a first start.
    std::function<void()> newProject;
    // Height in pixels of the first monitor; none when the system reports none.
    std::function<std::optional<int>()> screenHeight;
    // The system's default language as a Windows locale id.
    std::function<int()> systemLocaleId;
};

MainHooks& mainHooks();

} // namespace kl
