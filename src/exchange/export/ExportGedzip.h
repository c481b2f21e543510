#pragma once

#include "exchange/export/ExportOptions.h"

namespace kl::db {
class Connection;
}

namespace kl::exchange {

// A target named "*.gdz" (any case) is written as a GEDZIP package.
bool isGedzipTarget(const QString& target);

// Writes the project as a GEDZIP package at `options.target`: "gedcom.ged" as
// ExportGedcom writes it and, with media, the files it names by paths relative
// to it ("gedcom.ged_files/..."), packed into one ZIP that replaces the target
// only when complete. Nothing is left beside the target. Throws kl::Error.
void ExportGedzip(db::Connection& connection, const ExportOptions& options);

} // namespace kl::exchange
