#pragma once

#include "reports/builders/ReportKinds.h"

namespace kl {

struct ReportContext;

// The printable project statistics ("STAT"): the project's properties and
// record counts, the general person figures and the frequency of every
// counted field's values, as the statistics page shows them.
QString CreateStatReport(const ReportContext& context, const ReportRequest& request, ReportSections& sections);

} // namespace kl
