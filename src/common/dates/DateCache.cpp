#include "common/dates/DateCache.h"

#include "common/dates/TDateStruct.h"

#include <algorithm>

namespace kl {

TDateNode dateNodeOf(const TDateStruct& r)
{
    return TDateNode{r.DATE_ID, r.STYLE_ID, r.TYPE_ID, r.TYPE_D1, r.D1, r.M1, r.Y1, r.TYPE_D2, r.D2, r.M2, r.Y2};
}

void DateCache::clearRows()
{
    blocks_.clear();
    sparse_.clear();
    texts_.clear();
    count_ = 0;
    whole_ = false;
}

void DateCache::clear()
{
    clearRows();
}

void DateCache::setSource(const std::shared_ptr<DateSource>& source)
{
    source_ = source;
}

namespace {

// A cache read one date at a time that comes to hold this many dates is
// being walked through (a list of every person, a report): the rest of the
// table is then read in one go, which costs less than the single reads left.
constexpr std::size_t kHeldBeforeWholeRead = 4096;

} // namespace

void DateCache::ensureWhole() const
{
    if (whole_)
        return;
    const std::shared_ptr<DateSource> source = source_.lock();
    if (!source)
        return;
    // Filling is not a change of what the cache answers: only of what it holds.
    // What it holds already stays: a date stored or removed here may not have
    // reached the table yet, so only dates never known are taken from it.
    auto* self = const_cast<DateCache*>(this);
    if (count_ == 0 && sparse_.empty() && blocks_.empty()) {
        source->readAll(*self);
    } else {
        DateCache table;
        table.reserve(count_);
        source->readAll(table);
        auto take = [self, &table](const Slot& s) {
            if (s.state == kPresent && self->slotFor(s.node.DATE_ID).state == kUnknown)
                self->upsertUtf8(s.node, table.texts_.constData() + s.offset, s.length);
        };
        for (const auto& block : table.blocks_)
            for (std::size_t i = 0; i < kBlockSize; ++i)
                take(block[i]);
        for (const auto& entry : table.sparse_)
            take(entry.second);
    }
    self->whole_ = true;
}

const DateCache::Slot* DateCache::readThrough(int dateId) const
{
    const std::shared_ptr<DateSource> source = source_.lock();
    if (!source || whole_)
        return nullptr;
    auto* self = const_cast<DateCache*>(this);
    if (count_ >= kHeldBeforeWholeRead) {
        ensureWhole();
        return heldSlot(dateId);
    }
    TDateNode node;
    QByteArray text;
    // A key the table lacks is not remembered: a row written later is read then.
    if (!source->read(dateId, node, text))
        return nullptr;
    node.DATE_ID = dateId;
    self->upsertUtf8(node, text.constData(), static_cast<int>(text.size()));
    return heldSlot(dateId);
}

void DateCache::reserve(std::size_t n)
{
    blocks_.reserve((n >> kBlockShift) + 1);
    texts_.reserve(static_cast<qsizetype>(n) * 12);
}

const DateCache::Slot* DateCache::heldSlot(int dateId) const
{
    if (dateId >= 0 && static_cast<std::size_t>(dateId) < denseSize() && dense(dateId).state == kPresent)
        return &dense(dateId);
    if (sparse_.empty())
        return nullptr;
    const auto it = sparse_.find(dateId);
    return it == sparse_.end() || it->second.state != kPresent ? nullptr : &it->second;
}

bool DateCache::unknown(int dateId) const
{
    if (heldSlot(dateId))
        return false;
    // Removed: not read back.
    if (dateId >= 0 && static_cast<std::size_t>(dateId) < denseSize())
        return dense(dateId).state != kAbsent;
    const auto it = sparse_.find(dateId);
    return it == sparse_.end() || it->second.state != kAbsent;
}

const DateCache::Slot* DateCache::slotOf(int dateId) const
{
    if (const Slot* s = heldSlot(dateId))
        return s;
    if (whole_ || source_.expired() || !unknown(dateId))
        return nullptr;
    return readThrough(dateId);
}

void DateSource::readMany(const std::vector<int>& ids, DateCache& cache)
{
    TDateNode node;
    QByteArray text;
    for (int id : ids)
        if (read(id, node, text)) {
            node.DATE_ID = id;
            cache.upsertUtf8(node, text.constData(), static_cast<int>(text.size()));
        }
}

void DateCache::prefetch(const std::vector<int>& ids)
{
    const std::shared_ptr<DateSource> source = source_.lock();
    // A cache about to read the whole table does so at the next date asked for.
    if (!source || whole_ || count_ >= kHeldBeforeWholeRead)
        return;
    std::vector<int> wanted;
    for (int id : ids)
        if (unknown(id))
            wanted.push_back(id);
    if (wanted.empty())
        return;
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    source->readMany(wanted, *this);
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
    if (slot.state != kPresent) {
        slot.state = kPresent;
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
    // The text kept is the stored one: read it first when not held yet.
    slotOf(node.DATE_ID);
    store(slotFor(node.DATE_ID), node);
}

void DateCache::setText(int dateId, const QString& text)
{
    // A date not read yet is read with its new text when first asked for.
    if (!heldSlot(dateId))
        return;
    const QByteArray bytes = text.toUtf8();
    setBytes(slotFor(dateId), bytes.constData(), static_cast<int>(bytes.size()));
}

void DateCache::remove(int dateId)
{
    // A cache that reads on demand remembers the date as gone, so that it is
    // not read back from a table whose delete has not run yet.
    const bool remember = !whole_ && !source_.expired();
    if (!sparse_.empty()) {
        const auto it = sparse_.find(dateId);
        if (it != sparse_.end()) {
            if (it->second.state == kPresent)
                --count_;
            if (remember)
                it->second = Slot{TDateNode{}, 0, 0, kAbsent};
            else
                sparse_.erase(it);
            return;
        }
    }
    if (dateId >= 0 && static_cast<std::size_t>(dateId) < denseSize()) {
        Slot& s = dense(dateId);
        if (s.state == kPresent)
            --count_;
        s = Slot{};
        if (remember)
            s.state = kAbsent;
        return;
    }
    if (remember)
        slotFor(dateId).state = kAbsent;
}

} // namespace kl
