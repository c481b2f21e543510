#pragma once

#include <QString>
#include <QStringList>

namespace kl::test {

// The cells of a workbook's first sheet as openpyxl (Debian's
// python3-openpyxl) reads them: one line per row, cells joined by tabs;
// numbers as Python writes them, texts as repr|length|type ("s" a string,
// "f" would be a formula), empty cells as None. On failure one line saying so.
QStringList readXlsx(const QString& path);

} // namespace kl::test
