#include "common/dates/DateClock.h"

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
    return dateClockNow().date();
}

void setDateClock(std::optional<QDateTime> fixed)
{
    fixedNow() = std::move(fixed);
}

} // namespace kl
