#include "common/dates/DateCache.h"

#include "common/dates/TDateStruct.h"

namespace kl {

TDateNode dateNodeOf(const TDateStruct& r)
{
    return TDateNode{r.DATE_ID, r.STYLE_ID, r.TYPE_ID, r.TYPE_D1, r.D1, r.M1, r.Y1, r.TYPE_D2, r.D2, r.M2, r.Y2};
}

void DateCache::clear()
{
    blocks_.clear();
    sparse_.clear();
    texts_.clear();
    count_ = 0;
}

void DateCache::reserve(std::size_t n)
{
    blocks_.reserve((n >> kBlockShift) + 1);
    texts_.reserve(static_cast<qsizetype>(n) * 12);
}

const DateCache::Slot* DateCache::slotOf(int dateId) const
{
    if (dateId >= 0 && static_cast<std::size_t>(dateId) < denseSize() && dense(dateId).present)
        return &dense(dateId);
    if (sparse_.empty())
        return nullptr;
    const auto it = sparse_.find(dateId);
    return it == sparse_.end() ? nullptr : &it->second;
}

DateCache::Slot& DateCache::slotFor(int dateId)
{
    if (!sparse_.empty()) {
        const auto it = sparse_.find(dateId);
        if (it != sparse_.end())
            return it->second;
    }
    if (dateId >= 0 && static_cast<std::size_t>(dateId) < denseSize())
        return dense(dateId);
    // The blocks grow to keys near those they hold; a key far beyond them
    // (a project edited elsewhere, or a damaged one) goes to the map.
    if (dateId >= 0 && static_cast<std::size_t>(dateId) <= 2 * denseSize() + 65536) {
        while (static_cast<std::size_t>(dateId) >= denseSize())
            blocks_.push_back(std::make_unique<Slot[]>(kBlockSize));
        return dense(dateId);
    }
    return sparse_[dateId];
}

void DateCache::store(Slot& slot, const TDateNode& node)
{
    if (!slot.present) {
        slot.present = true;
        slot.length = 0;
        ++count_;
    }
    slot.node = node;
}

void DateCache::setBytes(Slot& slot, const char* text, int length)
{
    // A replaced text stays behind in the buffer until the cache is reloaded.
    slot.offset = texts_.size();
    slot.length = length;
    texts_.append(text, length);
}

const TDateNode* DateCache::find(int dateId) const
{
    const Slot* s = slotOf(dateId);
    return s ? &s->node : nullptr;
}

QString DateCache::text(int dateId) const
{
    const Slot* s = slotOf(dateId);
    return s ? textOf(*s) : QString();
}

void DateCache::upsertUtf8(const TDateNode& node, const char* text, int length)
{
    Slot& s = slotFor(node.DATE_ID);
    store(s, node);
    setBytes(s, text, length);
}

void DateCache::upsert(const TDateNode& node, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    upsertUtf8(node, bytes.constData(), static_cast<int>(bytes.size()));
}

void DateCache::upsert(const TDateNode& node)
{
    store(slotFor(node.DATE_ID), node);
}

void DateCache::setText(int dateId, const QString& text)
{
    if (!slotOf(dateId))
        return;
    const QByteArray bytes = text.toUtf8();
    setBytes(slotFor(dateId), bytes.constData(), static_cast<int>(bytes.size()));
}

void DateCache::remove(int dateId)
{
    if (!sparse_.empty() && sparse_.erase(dateId)) {
        --count_;
        return;
    }
    if (dateId >= 0 && static_cast<std::size_t>(dateId) < denseSize()) {
        Slot& s = dense(dateId);
        if (s.present) {
            s = Slot{};
            --count_;
        }
    }
}

} // namespace kl
