#pragma once

#include <QStringList>

namespace kl::charts {
struct ChartContext;
}

namespace kl::site {

// The one place the site draws a butterfly chart (the tab of `ctx` holds the
// person, partner mode 2 and no chosen partner): builds, lays out and renders
// it in site mode and gives the page lines, `levels` levels of ancestors on
// each side (0: every one).
bool siteButterflyLines(charts::ChartContext& ctx, int templId, int levels, QStringList& lines);

} // namespace kl::site
