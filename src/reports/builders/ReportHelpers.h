#pragma once

#include "reports/builders/ReportKinds.h"

#include <QString>

namespace kl {

struct ReportContext;

// Replaces `sections` by the items of a section list text ("HEAD_1;NOTE_0"):
// empty items and parts are skipped, the first part is the code, the second
// the view flag (none leaves it null), further parts are ignored. A flag that
// is no whole number throws kl::Error naming the text and VIEW_FLAG; the rows
// before it stay.
void LoadReportSections(const QString& text, ReportSections& sections);

// The citation switch of a citing report: on when no row's code is exactly
// "SOUR", else when the first such row's flag is above 0.
bool citationSwitch(const ReportSections& sections);

// A person's life dates: the birth text for the living; otherwise birth and
// death joined by " - " with "?" for a missing one, or "" when neither is known.
QString FormatLifeDates(bool isLiving, const QString& birthText, const QString& deathText);

// Database text for the page: HTML-escaped.
QString h(const QString& value);
// A note for the page: escaped, every CR LF pair turned into "<br>".
QString notesHtml(const QString& value);
// True when a stored address may become a link: http, https or mailto.
bool isPageLink(const QString& address);
// A URL or EMAIL fact's stored text as a link opening in a new window, or as
// escaped text when it cannot be one; an e-mail address without a scheme is
// linked as "mailto:".
QString factLinkHtml(const ReportContext& context, const QString& columnType, const QString& stored);

} // namespace kl
