#pragma once

#include <QString>

#include <functional>

namespace kl {

// Editors the backstage, the alerts and the view commands open, installed by
// the main block (and tests) until the editor host of the main window serves
// them. Not installed: the command does nothing.
struct BackstageHooks {
    // The person editor in edit mode; true when confirmed.
    std::function<bool(int persId)> editPerson;
    // The event editor in edit mode for an event of a type; true when confirmed.
    std::function<bool(int evenTypeId, int persEvenId)> editEvent;
};

BackstageHooks& backstageHooks();

} // namespace kl
