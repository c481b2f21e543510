#pragma once

#include "common/places/GeocodeSearch.h"

#include <vector>

namespace kl {

// The places page's "Find and create": the ticked components of the chosen
// geocoder result become places under place 1, country first. A place that
// already stands under the same parent with the same type and long name
// (letter case ignored) is reused; the most specific component gets the
// result's address and coordinates (full precision, 0 stored as null), also a
// reused place that has no address yet. Each created place gets its history
// row. Runs in one transaction of the open project: any failure rolls back
// everything and propagates. Returns the most specific place handled (1 when
// nothing was ticked).
int FindAndCreatePlace(const MestoRow& result, const std::vector<MestoDetailRow>& details);

} // namespace kl
