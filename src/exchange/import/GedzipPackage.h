#pragma once

#include "platform/zip/ZipArchive.h"

#include <QString>

namespace kl::gedcom {

// The GEDCOM file of a GEDZIP package: at the archive's root, by this name.
inline constexpr char kGedzipGedcomName[] = "gedcom.ged";

// True when the file is a ZIP archive by its first bytes (whatever its name):
// the import reads it as a GEDZIP package.
bool isZipFile(const QString& file);

// Unpacks a GEDZIP package (its "gedcom.ged" and the media it names by paths
// relative to it) into `folder` as every received archive is unpacked: no
// absolute name, ".." part or link, nothing named as a database or its side
// file, within `limits`; the files it made are removed again on a failure.
// Returns the unpacked "gedcom.ged". Throws NotGedcom (the file is no GEDCOM)
// when the archive holds no "gedcom.ged" at its root, kl::Error when it cannot be read or is refused.
QString unpackGedzip(const QString& package, const QString& folder, zip::ExtractLimits limits = {});

} // namespace kl::gedcom
