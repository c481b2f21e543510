#pragma once

namespace kl::ui {

// The nested busy cursor: the first start() shows it, the matching last stop()
// restores the cursor that was current before; a surplus stop() is ignored.
class WaitCursor {
public:
    static void start();
    static void stop();
    static int level();
};

// Scoped form: start() now, stop() when leaving the scope.
class WaitScope {
public:
    WaitScope() { WaitCursor::start(); }
    ~WaitScope() { WaitCursor::stop(); }
    WaitScope(const WaitScope&) = delete;
    WaitScope& operator=(const WaitScope&) = delete;
};

} // namespace kl::ui
