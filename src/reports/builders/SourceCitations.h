#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

namespace kl {

struct ReportContext;
class ReportFile;
class ReportQuery;

// The sources cited on one report, by SOUR_ID text in the order of first
// citation; a source's footnote number is its position plus one.
using CitedSources = QStringList;

// Turns the citation row the query stands on (SOUR_ID, PAGE, SOUR_TEXT,
// MEDIA_TYPE) into its footnote position (from 0, the source appended when
// new) and its text. Database values are escaped; a page of media type "1"
// becomes a link only for http, https and mailto.
void FormatSourCitation(const ReportContext& context, CitedSources& citedSources, const ReportQuery& citationRow,
                        int& number, QString& text);

// Writes the citation paragraphs "<p><small>[n]. text</small></p>" of every
// row of the query run with `id`.
void writeCitationParagraphs(const ReportContext& context, ReportFile& file, CitedSources& citedSources,
                             ReportQuery& citations, int id);

// The closing numbered list of every cited source. The person card's form puts
// a blank before the closing angle bracket of a link's start tag.
enum class SourceListForm { Card, PersonCard };
void writeClosingSourceList(const ReportContext& context, ReportFile& file, const CitedSources& citedSources,
                            SourceListForm form);

// The link of a stored address: "<a href=... target="_blank" title=...>text</a>"
// for http, https and mailto (`spaceBeforeClose` adds the blank before ">"),
// the escaped text alone for anything else.
QString pageLink(const QString& address, const QString& title, bool spaceBeforeClose = false);

} // namespace kl
