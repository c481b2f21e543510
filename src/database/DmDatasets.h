#pragma once

namespace kl {

// The data module's shared page and detail datasets.
struct DmDatasets {
};

} // namespace kl
