/*
 * Runs the chart's steps in their fixed order, build, layout, render, with the level limit set
 * beforehand, then moves the finished lines out.
 */
#include "site/core/SiteButterfly.h"

#include "charts/engine/ChartContext.h"
#include "charts/engine/butterfly/ButterflyChart.h"

namespace kl::site {

bool siteButterflyLines(charts::ChartContext& ctx, int templId, int levels, QStringList& lines)
{
    charts::ButterflyChart chart(ctx);
    chart.levelLimit = levels;
    chart.BuildButterfly();
    chart.LayoutTreeT5();
    chart.RenderButterfly(templId);
    lines = std::move(chart.PageLines);
    return true;
}

} // namespace kl::site
