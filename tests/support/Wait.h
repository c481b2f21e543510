#pragma once
// How long a test waits for something to happen. A test waits on a condition
// and asserts it; the cap only ends a wait that would otherwise never end, so
// it is long enough for a machine busy with other builds and test runs (a CI
// machine runs every test program at once, one per core).

#include <functional>

namespace kl::test {

// The cap of a wait on a condition: a page loaded, a worker done, a window shown or gone.
inline constexpr int kWaitMs = 60000;

// The cap of a wait on a file converted through LibreOffice: the first run
// of a fresh profile makes the profile, which takes long on a busy machine.
inline constexpr int kConversionWaitMs = 120000;

// Runs pending events until `done` holds or the time is up.
bool pumpUntil(const std::function<bool()>& done, int ms = kWaitMs);

} // namespace kl::test
