#pragma once

#include <QHashFunctions>
#include <QString>
#include <QStringView>

#include <cstring>
#include <deque>
#include <vector>

namespace kl::gedcom {

// Texts with a value each, for the look-ups a large file makes per line
// (shared values, cross-references). The texts lie in blocks in the order
// they came; the look-up is a small array of numbers (part of each text's
// hash and its place), probed in order: a probe reads a text only when its
// part of the hash matches. QHash compares the text of every slot it probes,
// which costs a cache miss per probe once the table outgrows the cache.
// Growing moves no text and frees no large block: a freed large block in the
// middle of the heap makes each later allocation of the parse split it.
template <class V>
class TextTable {
public:
    // Valid as long as the table.
    struct Entry {
        const QString* key = nullptr; // the table's own copy of the text
        V* value = nullptr;
        bool inserted = false;
    };

    void reserve(qsizetype count)
    {
        size_t want = 16;
        while (want < static_cast<size_t>(count) * 2)
            want *= 2;
        if (want > slots_.size())
            rehash(want);
    }
    qsizetype size() const { return static_cast<qsizetype>(items_.size()); }

    // The entry of `key`, or none.
    Entry find(QStringView key)
    {
        if (slots_.empty())
            return {};
        const size_t h = hashOf(key);
        for (size_t i = h & mask();; i = (i + 1) & mask()) {
            const quint64 slot = slots_[i];
            if (slot == 0)
                return {};
            if (matches(slot, h, key)) {
                Item& item = items_[static_cast<quint32>(slot) - 1];
                return {&item.key, &item.value, false};
            }
        }
    }

    // The entry of `key`, made with `value` (and a copy of the text) when
    // there is none.
    Entry insert(QStringView key, const V& value = V())
    {
        if ((items_.size() + 1) * 2 > slots_.size())
            rehash(slots_.empty() ? 16 : slots_.size() * 2);
        const size_t h = hashOf(key);
        for (size_t i = h & mask();; i = (i + 1) & mask()) {
            const quint64 slot = slots_[i];
            if (slot == 0) {
                items_.push_back({h, key.toString(), value});
                slots_[i] = slotOf(h, items_.size());
                Item& item = items_.back();
                return {&item.key, &item.value, true};
            }
            if (matches(slot, h, key)) {
                Item& item = items_[static_cast<quint32>(slot) - 1];
                return {&item.key, &item.value, false};
            }
        }
    }

private:
    struct Item {
        size_t hash;
        QString key;
        V value;
    };

    // Seeded per run as QHash is, so that a file cannot be made of texts
    // that all fall on one slot.
    static size_t hashOf(QStringView key) { return qHash(key, QHashSeed::globalSeed()); }
    // A slot: the high half of the hash (the low half chose the slot) and the
    // text's place in the list plus one; 0 is an empty slot.
    static quint64 slotOf(size_t hash, size_t position)
    {
        return (quint64(hash >> 32) << 32) | quint64(static_cast<quint32>(position));
    }
    bool matches(quint64 slot, size_t hash, QStringView key) const
    {
        if ((slot >> 32) != quint64(hash >> 32))
            return false;
        const Item& item = items_[static_cast<quint32>(slot) - 1];
        return item.hash == hash && item.key.size() == key.size()
               && std::memcmp(item.key.constData(), key.data(), size_t(key.size()) * sizeof(QChar)) == 0;
    }
    size_t mask() const { return slots_.size() - 1; }
    void rehash(size_t capacity)
    {
        slots_.assign(capacity, 0);
        for (size_t k = 0; k < items_.size(); ++k) {
            size_t i = items_[k].hash & mask();
            while (slots_[i] != 0)
                i = (i + 1) & mask();
            slots_[i] = slotOf(items_[k].hash, k + 1);
        }
    }

    std::vector<quint64> slots_;
    std::deque<Item> items_;
};

} // namespace kl::gedcom
