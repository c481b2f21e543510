#pragma once

#include "reports/builders/ReportKinds.h"

namespace kl {

struct ReportContext;

// The register of all persons ("PERS3"), by display name: photo, life line,
// natural and adoptive parents, partners and children, in plain text.
QString CreateAllPersonsReport(const ReportContext& context, const ReportRequest& request, ReportSections& sections);

} // namespace kl
