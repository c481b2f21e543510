#pragma once

#include "reports/builders/ReportKinds.h"

namespace kl {

struct ReportContext;

// The ancestors ("PERS1") and descendants ("PERS2") reports of a person,
// generation by generation. Each person is written once; a person reached
// again gets a line pointing to the first heading, and a person among his
// own ancestors or descendants is not followed again.
QString CreateAncestorsReport(const ReportContext& context, const ReportRequest& request, ReportSections& sections);
QString CreateDescendantsReport(const ReportContext& context, const ReportRequest& request, ReportSections& sections);

} // namespace kl
