#pragma once

#include "common/dates/TDateStruct.h"
#include "platform/db/BoundValue.h"

#include <QString>

#include <cstdint>
#include <deque>
#include <vector>

namespace kl::gedcom {

// The date values a run has parsed, found again by the address of their
// text: the parser gives a repeated value one shared copy, and each entry
// holds a reference to the text it is keyed by (so no other text can take
// that address while it lives); a text met at another address is only parsed
// once more. Hashing and comparing the texts cost more than parsing a fresh
// one.
// A large file has a hundred thousand and more of them, held until the run
// has written everything: an entry keeps its numbers and its DATE_STR once,
// in the form its column takes, and the entries lie in blocks with a small
// table of their places rather than in a node each.
class ParsedDates {
public:
    struct Entry {
        QString text; // its address is the key; held, so that no other text takes it
        db::BoundValue storedText; // DATE_STR as its column takes it
        // The value's numbers (TDateStruct's STYLE_ID to Y2).
        qint32 style = 0, type = 0, typeD1 = 0, d1 = 0, m1 = 0, y1 = 0, typeD2 = 0, d2 = 0, m2 = 0, y2 = 0;
        bool keptAsText = false;

        // The whole value, DATE_STR as the DATES row holds it.
        TDateStruct value() const;
    };

    // The entry of the text at this address, or null.
    const Entry* find(const QString& text) const;
    // A new entry for `text` (not found before) with its parsed value.
    const Entry& add(const QString& text, const TDateStruct& value, bool keptAsText);
    size_t size() const { return entries_.size(); }

private:
    static size_t hashOf(const QChar* key);
    size_t mask() const { return slots_.size() - 1; }
    void grow();

    std::deque<Entry> entries_;
    std::vector<std::uint32_t> slots_; // an entry's place plus one; 0: empty
};

} // namespace kl::gedcom
