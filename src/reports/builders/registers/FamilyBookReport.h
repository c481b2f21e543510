#pragma once

#include "reports/builders/ReportKinds.h"

namespace kl {

struct ReportContext;

// The family book ("PERS_BOOK"): contents, one record per person grouped by
// the surname's initial (life span, parents, personal facts), then the
// catalogues of birth and death years and places and of every personal fact
// type shown in statistics, each entry linking to its person's record.
QString CreateFamilyBookReport(const ReportContext& context, const ReportRequest& request, ReportSections& sections);

// " (" + the life dates + ")", or "" when no date is known; the texts are
// escaped for the page.
QString LifeSpanSuffix(bool isLiving, const QString& birthText, const QString& deathText);

} // namespace kl
