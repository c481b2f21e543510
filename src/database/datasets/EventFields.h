#pragma once

namespace kl {
struct DmDatasets;
}

namespace kl::datasets {

class CalcLookups;

// The event lists' value texts, years and ages, the participants' names,
// the facts' shown values and the source lists' record names.
void attachEventFields(DmDatasets& d, CalcLookups& lookups);

} // namespace kl::datasets
