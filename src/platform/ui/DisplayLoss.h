#pragma once

#include <functional>

namespace kl::ui {

// Qt's X11 platform ends the process with exit(1) from inside the event loop
// when its connection to the display breaks (a logout that takes the X server
// away first): the static objects then go while worker threads still use
// them, and nothing of the program's own close runs. The platform says so in
// a warning just before; while a DisplayLossWatch lives, that warning, on the
// main thread, runs `onLost` there instead (no event may be processed in it:
// there is no display any more), then ends the process with the status it
// returns, without the static objects' destructors. A second loss reported
// while `onLost` runs is left to the platform.
class DisplayLossWatch {
public:
    explicit DisplayLossWatch(std::function<int()> onLost);
    ~DisplayLossWatch();
    DisplayLossWatch(const DisplayLossWatch&) = delete;
    DisplayLossWatch& operator=(const DisplayLossWatch&) = delete;

    // Whether a platform message tells that the display connection broke.
    static bool isLossMessage(const QString& message);
};

} // namespace kl::ui
