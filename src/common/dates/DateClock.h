#pragma once

#include <QDateTime>

#include <optional>

namespace kl {

// "Now" for every date routine that measures up to today. Tests fix it.
QDateTime dateClockNow();
QDate dateClockToday();
// Fixes the clock; std::nullopt returns to the system clock.
void setDateClock(std::optional<QDateTime> fixed);

} // namespace kl
