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

QString ReportContext::stamp() const
{
    return now().toString(QStringLiteral("yyMMdd-HHmmss"));
}

} // namespace kl
