#pragma once

#include <QMap>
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
    // The pick dialog on one record kind (0 event types): fills id -> name of
    // the chosen records; false when cancelled.
    std::function<bool(int kind, QMap<int, QString>& result)> showSearch;
    // The file-type dialog: the typed extension and the chosen DOC_TYPE_ID;
    // false when cancelled.
    std::function<bool(QString& ext, int& docTypeId)> askFileType;
};

MainHooks& mainHooks();

} // namespace kl
