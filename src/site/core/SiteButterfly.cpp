#include "site/core/SiteButterfly.h"

#include "charts/engine/ChartContext.h"

namespace kl::site {

bool siteButterflyLines(charts::ChartContext& ctx, int templId, QStringList& lines)
{
    Q_UNUSED(ctx);
    Q_UNUSED(templId);
    lines.clear();
    return false;
}

} // namespace kl::site
