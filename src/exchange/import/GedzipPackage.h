#pragma once

#include "platform/zip/ZipArchive.h"

#include <QString>

#include <atomic>

namespace kl::gedcom {

// The GEDCOM file of a GEDZIP package: at the archive's root, by this name.
inline constexpr char kGedzipGedcomName[] = "gedcom.ged";

// True when the file is a ZIP archive by its first bytes (whatever its name):
// the import reads it as a GEDZIP package.
bool isZipFile(const QString& file);

// The limits of an archive received with a GEDCOM file (a GEDZIP package, a
// media archive beside the file): besides the free space and each entry's
// ratio, what it unpacks to in all is bounded by its own size, at most the
// ratio allowed to one entry times it plus that ratio's start (many small
// entries of zeros each stay below the start); never more than `limits`
// already allows.
zip::ExtractLimits receivedArchiveLimits(const QString& archive, zip::ExtractLimits limits = {});

// Unpacks a received archive into `folder` within receivedArchiveLimits, as
// extractAll does. Once `cancel` is set it stops within one read block and
// throws Cancelled, the files it wrote removed.
QStringList extractReceived(const QString& archive, const QString& folder, const zip::ExtractLimits& limits,
                            const std::atomic_bool* cancel);

// Unpacks a GEDZIP package (its "gedcom.ged" and the media it names by paths
// relative to it) into `folder` as every received archive is unpacked: no
// absolute name, ".." part or link, nothing named as a database or its side
// file, within `limits` bounded as receivedArchiveLimits says; the files it
// made are removed again on a failure or a cancel (see extractReceived).
// Returns the unpacked "gedcom.ged". Throws NotGedcom (the file is no GEDCOM)
// when the archive holds no "gedcom.ged" at its root, kl::Error when it cannot be read or is refused.
QString unpackGedzip(const QString& package, const QString& folder, zip::ExtractLimits limits = {},
                     const std::atomic_bool* cancel = nullptr);

} // namespace kl::gedcom
