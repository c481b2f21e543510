#pragma once

#include <QString>

#include <chrono>
#include <functional>

namespace kl::image {

// Runs a drawing's work on a thread of its own and waits for it at most
// renderLimit(): a drawing that passed its check but still takes longer is
// given up. Work past the limit is abandoned: its thread runs on to its end
// and lets go of what it holds, and its result is thrown away. While
// kMaxAbandonedRenders abandoned works still run, no more is started, so
// that drawings given up cannot take every core. `work` must own all it
// touches and return false with its reason. False with the reason;
// `givenUp` tells whether the work was abandoned (and so still runs).
bool renderWithin(std::function<bool(QString*)> work, QString* error, bool* givenUp = nullptr);

inline constexpr int kMaxAbandonedRenders = 2;
std::chrono::milliseconds renderLimit();
void setRenderLimit(std::chrono::milliseconds limit);
// Abandoned works that still run.
int abandonedRenders();

} // namespace kl::image
