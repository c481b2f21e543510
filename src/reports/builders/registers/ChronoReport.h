#pragma once

#include "reports/builders/ReportKinds.h"

namespace kl {

struct ReportContext;

// A person's chronology ("PERS_CHRONO"): the dated events of the person, the
// natural parents, brothers and sisters, partners and children in date order,
// with the person's age and a picture beside every birth.
QString CreateChronoReport(const ReportContext& context, const ReportRequest& request, ReportSections& sections);

} // namespace kl
