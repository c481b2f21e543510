#pragma once

#include <QString>

namespace kl {

// The stack at the point where the current thread last threw an exception,
// recorded at throw time so that a handler far from the throw can still show
// where it came from. One line per frame, innermost first.
QString lastThrowTrace();

// Forgets the recorded stack (tests use it to tell a fresh throw from an old one).
void clearThrowTrace();

} // namespace kl
