#include "common/dates/DateClock.h"

#include <chrono>

namespace kl {

namespace {
std::optional<QDateTime>& fixedNow()
{
    static std::optional<QDateTime> value;
    return value;
}
} // namespace

QDateTime dateClockNow()
{
    return fixedNow() ? *fixedNow() : QDateTime::currentDateTime();
}

QDate dateClockToday()
{
    if (fixedNow())
        return fixedNow()->date();
    // Reading the local time asks the system for its time zone every time, and
    // ages are computed per row of large lists: the date is read again at most
    // once a second.
    thread_local QDate today;
    thread_local std::chrono::steady_clock::time_point readAt;
    const auto now = std::chrono::steady_clock::now();
    if (!today.isValid() || now - readAt >= std::chrono::seconds(1)) {
        today = QDateTime::currentDateTime().date();
        readAt = now;
    }
    return today;
}

void setDateClock(std::optional<QDateTime> fixed)
{
    fixedNow() = std::move(fixed);
}

} // namespace kl
