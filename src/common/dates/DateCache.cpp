#include "common/dates/DateCache.h"

#include "common/dates/TDateStruct.h"

namespace kl {

TDateNode dateNodeOf(const TDateStruct& r)
{
    return TDateNode{r.DATE_ID, r.STYLE_ID, r.TYPE_ID, r.TYPE_D1, r.D1, r.M1, r.Y1, r.TYPE_D2, r.D2, r.M2, r.Y2};
}

const TDateNode* DateCache::find(int dateId) const
{
    const auto it = entries_.find(dateId);
    return it == entries_.end() ? nullptr : &it->second.node;
}

QString DateCache::text(int dateId) const
{
    const auto it = entries_.find(dateId);
    return it == entries_.end() ? QString() : it->second.text;
}

void DateCache::upsert(const TDateNode& node, const QString& text)
{
    entries_[node.DATE_ID] = Entry{node, text};
}

void DateCache::upsert(const TDateNode& node)
{
    entries_[node.DATE_ID].node = node;
}

void DateCache::setText(int dateId, const QString& text)
{
    const auto it = entries_.find(dateId);
    if (it != entries_.end())
        it->second.text = text;
}

} // namespace kl
