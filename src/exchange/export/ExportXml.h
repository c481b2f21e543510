#pragma once

#include "exchange/export/ExportOptions.h"

namespace kl::db {
class Connection;
}

namespace kl::exchange {

// Characters XML 1.0 cannot hold (C0 controls but tab, CR and LF; U+FFFE,
// U+FFFF; lone surrogates) removed.
QString xmlSafeText(const QString& text);

// Writes the project on `connection` as one XML file (root "xml": header,
// persons, families, events, documents, sources, repositories, places,
// familyLines), UTF-8 without a byte-order mark, indented. Persons follow the
// scope and, like families, the private-records option; everything else is
// written whole. Reads inside one read transaction; the target is replaced
// only when complete. Returns true; throws kl::Error.
bool ExportXml(db::Connection& connection, const ExportOptions& options);

} // namespace kl::exchange
