/*
 * Answers builders' requests for UI text, time and stop state from the context's own hooks, with
 * program-wide defaults for text and time.
 */
#include "reports/builders/ReportContext.h"

#include "common/dates/DateClock.h"
#include "common/strings/UIStrings.h"

namespace kl {

QString ReportContext::text(LocRes key) const
{
    return uiString ? uiString(key) : GetUIString(key);
}

QDateTime ReportContext::now() const
{
    return clock ? clock() : dateClockNow();
}

bool ReportContext::stopped(int done, int total) const
{
    if (!progress)
        return false;
    if (progress->report)
        progress->report(done, total);
    // Relaxed order is enough because the flag carries no other data with it.
    return progress->cancelled.load(std::memory_order_relaxed);
}

QString ReportContext::stamp() const
{
    return now().toString(QStringLiteral("yyMMdd-HHmmss"));
}

} // namespace kl
