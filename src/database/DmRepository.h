#pragma once

namespace kl {

// The data module's edit-repository items, grid styles, image lists and picture collections.
struct DmRepository {
};

} // namespace kl
