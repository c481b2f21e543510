#pragma once

// The site's pages use the shared page filler.
#include "common/utils/PageText.h"

namespace kl::site {
using namespace kl::page;

// The frame of a chart page: boxed in the page up to 1220 pixels of chart,
// the full window width beyond.
void addChartFrame(Placeholders& p, int canvasWidth);
} // namespace kl::site
