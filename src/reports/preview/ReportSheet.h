#pragma once

#include <QString>

#include <functional>

namespace kl {

// A report's page as one sheet of an Excel workbook (.xlsx), written by the
// program itself: each row of a table is a row of cells, a cell spanning
// columns takes their first; every other paragraph, heading or line is a
// row of one cell. Scripts, styles and the page's head are left out. The
// file appears only whole; throws kl::Error when it cannot be written.
// `progress`, when given, hears the share of the page read (0 to 100) now
// and then; when it answers false the writing stops, nothing is written and
// the result is false.
using SheetProgress = std::function<bool(int percent)>;
bool writeReportSheet(const QString& reportFile, const QString& target, const SheetProgress& progress = {});

} // namespace kl
