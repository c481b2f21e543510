#include "common/dates/DateCache.h"

#include "common/dates/TDateStruct.h"

namespace kl {

TDateNode dateNodeOf(const TDateStruct& r)
{
    return TDateNode{r.DATE_ID, r.STYLE_ID, r.TYPE_ID, r.TYPE_D1, r.D1, r.M1, r.Y1, r.TYPE_D2, r.D2, r.M2, r.Y2};
}

const TDateNode* DateCache::find(int dateId) const
{
    const auto it = nodes_.find(dateId);
    return it == nodes_.end() ? nullptr : &it->second;
}

void DateCache::upsert(const TDateNode& node)
{
    nodes_[node.DATE_ID] = node;
}

} // namespace kl
