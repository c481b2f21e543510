#pragma once

// The site's pages use the shared page filler.
#include "common/utils/PageText.h"

namespace kl::site {
using namespace kl::page;
} // namespace kl::site
