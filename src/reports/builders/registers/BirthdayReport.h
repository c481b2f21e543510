#pragma once

#include "reports/builders/ReportKinds.h"

namespace kl {

struct ReportContext;

// The coming birthdays of the project's persons ("PERS_BIRTHDAY"), from today
// through the next twelve months, with the age reached, a mark for jubilees
// and the time left.
QString CreateBirthdayReport(const ReportContext& context, const ReportRequest& request, ReportSections& sections);

} // namespace kl
