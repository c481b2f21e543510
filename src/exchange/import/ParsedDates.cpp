/*
 * Parsed dates stay in a deque, and an open-addressing table of their places finds them by linear
 * probing. A caller tries find() first and calls add() on a miss, because add() does not look for
 * a duplicate. Nothing is removed, so a probe may stop at the first empty slot.
 */
#include "exchange/import/ParsedDates.h"

#include <utility>

namespace kl::gedcom {

TDateStruct ParsedDates::Entry::value() const
{
    TDateStruct d;
    d.STYLE_ID = style;
    d.TYPE_ID = type;
    d.TYPE_D1 = typeD1;
    d.D1 = d1;
    d.M1 = m1;
    d.Y1 = y1;
    d.TYPE_D2 = typeD2;
    d.D2 = d2;
    d.M2 = m2;
    d.Y2 = y2;
    d.DATE_STR = QString::fromUtf8(storedText.bytes());
    return d;
}

size_t ParsedDates::hashOf(const QChar* key)
{
    // Texts lie at least 8 bytes apart: the low bits say nothing; the
    // multiplication spreads the rest over the high bits, which pick the slot.
    const auto k = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key)) >> 3;
    return static_cast<size_t>((k * 0x9E3779B97F4A7C15ull) >> 20);
}

const ParsedDates::Entry* ParsedDates::find(const QString& text) const
{
    if (slots_.empty())
        return nullptr;
    const QChar* key = text.constData();
    // Ends even for an unknown key, since add() leaves at least half the slots empty.
    for (size_t i = hashOf(key) & mask();; i = (i + 1) & mask()) {
        const std::uint32_t slot = slots_[i];
        if (slot == 0)
            return nullptr;
        const Entry& e = entries_[slot - 1];
        if (e.text.constData() == key)
            return &e;
    }
}

const ParsedDates::Entry& ParsedDates::add(const QString& text, const TDateStruct& value, bool keptAsText)
{
    // Counts the entry about to be added: with 1024 slots the 512th still fits, the 513th (1026 >
    // 1024) doubles the table.
    if ((entries_.size() + 1) * 2 > slots_.size())
        grow();
    // Appending to a deque moves no entry, so pointers and references handed out earlier stay
    // valid.
    Entry& e = entries_.emplace_back();
    e.text = text;
    e.storedText = db::BoundValue(value.DATE_STR);
    e.style = value.STYLE_ID;
    e.type = value.TYPE_ID;
    e.typeD1 = value.TYPE_D1;
    e.d1 = value.D1;
    e.m1 = value.M1;
    e.y1 = value.Y1;
    e.typeD2 = value.TYPE_D2;
    e.d2 = value.D2;
    e.m2 = value.M2;
    e.y2 = value.Y2;
    e.keptAsText = keptAsText;
    size_t i = hashOf(e.text.constData()) & mask();
    while (slots_[i] != 0)
        i = (i + 1) & mask();
    slots_[i] = static_cast<std::uint32_t>(entries_.size());
    return e;
}

void ParsedDates::grow()
{
    // The size must stay a power of two, or mask() would skip slots. Places depend on it, so all
    // are worked out again.
    slots_.assign(slots_.empty() ? 1024 : slots_.size() * 2, 0);
    for (size_t k = 0; k < entries_.size(); ++k) {
        size_t i = hashOf(entries_[k].text.constData()) & mask();
        while (slots_[i] != 0)
            i = (i + 1) & mask();
        slots_[i] = static_cast<std::uint32_t>(k + 1);
    }
}

} // namespace kl::gedcom
