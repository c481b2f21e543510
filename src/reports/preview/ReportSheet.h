#pragma once

#include <QString>

namespace kl {

// A report's page as one sheet of an Excel workbook (.xlsx), written by the
// program itself: each row of a table is a row of cells, a cell spanning
// columns takes their first; every other paragraph, heading or line is a
// row of one cell. Scripts, styles and the page's head are left out. The
// file appears only whole; throws kl::Error when it cannot be written.
void writeReportSheet(const QString& reportFile, const QString& target);

} // namespace kl
