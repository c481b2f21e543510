#pragma once

#include <QString>
#include <QStringList>

namespace kl {

// The body text a page of a long report holds at least before the next cut:
// the browser engine spends about 100 µs on each element it lays out, so a
// page of this size shows within a second while a register of thousands of
// persons in one page would keep the preview waiting for minutes.
inline constexpr qint64 kPreviewPageBytes = 160 * 1024;

// Splits a report file into pages for the preview, written beside it as
// "<report minus .html>-page<n>.html" (n from 1): each page is the report's
// head, a run of its body cut once `pageBytes` of body are reached, only
// between top-level blocks or between rows of a top-level table that no cell
// spans (the table closed on one page and opened again on the next), and the
// report's closing lines. A link "#x" to an
// anchor on another page names that page's file, so links still lead across
// pages. The pictures a page shows from beside the report go into the page
// as data addresses (the engine fetches each file slowly), so a report that
// fits in one page but shows pictures gives one page. The report itself is
// left as it is (print, exports and Save As use it whole). Returns no pages
// when the report fits in one page without pictures or has no body. Throws
// Error when a page cannot be written; nothing is left then.
QStringList splitReportPages(const QString& reportPath, qint64 pageBytes = kPreviewPageBytes);

// Removes the page files of a report.
void removeReportPages(const QStringList& pages);

} // namespace kl
