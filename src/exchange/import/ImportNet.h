#pragma once

#include "common/places/GeocodingProvider.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <optional>

namespace kl::gedcom {

// The geocoder of one import run, safe on the run's thread (no wait cursor):
// one request per call, the first result as a place value; none for a failed
// request or an empty answer. OVER_QUERY_LIMIT, REQUEST_DENIED or three
// failures in a row end it for the rest of the run.
std::function<std::optional<TPlaceDataObj>(const QString&)> makeImportGeocoder(GeocodingSettings settings);

// Fetches an http(s) address into `file` (16 MiB at most, 10 s to connect,
// 120 s in all, public internet addresses only); the file, or empty when
// nothing complete came.
QString downloadMediaFile(const QString& url, const QString& file);

// The hosts of the web addresses a GEDCOM file names in its FILE lines, in
// the order they first come, lower-cased. It reads the whole file: for a
// worker, which `cancel` stops (none then).
QStringList mediaHosts(const QString& gedcomFile, const std::atomic_bool* cancel = nullptr);

} // namespace kl::gedcom
