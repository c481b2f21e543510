#pragma once

namespace kl {
struct DmDatasets;
}

namespace kl::datasets {

// The task flags, the document lists' file checks and icons, the favourites'
// node texts and the places' latitude and longitude texts.
void attachListFields(DmDatasets& d);

} // namespace kl::datasets
