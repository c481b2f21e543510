#pragma once

#include "exchange/export/ExportOptions.h"

namespace kl::db {
class Connection;
}

namespace kl::exchange {

// The media folder of a GEDCOM file: the full file name + "_files".
QString gedcomMediaFolder(const QString& target);

// Writes the project on `connection` as a GEDCOM 5.5.1 lineage-linked file
// (UTF-8 with a byte-order mark, CR LF): header, submitter, individuals by
// PERS_ID, families by FAM_ID, the cited sources and their repositories, the
// trailer. Reads inside one read transaction and streams the lines to the
// file, which replaces the target only when complete. With media, portraits
// and document files are copied into gedcomMediaFolder(target).
// Returns false, writing nothing, when media are asked for and the media
// folder exists but `options.clearMediaFolder` is false. Throws kl::Error.
bool ExportGedcom(db::Connection& connection, const ExportOptions& options);

} // namespace kl::exchange
