#pragma once

#include <QHashFunctions>
#include <QString>
#include <QStringView>

#include <cstring>
#include <vector>

namespace kl::gedcom {

// Texts with a value each, for the look-ups a large file makes per line
// (shared values, cross-references). Open addressing with each text's hash
// kept beside it: a probe compares numbers and reads a text only when the
// hashes match. QHash compares the text of every slot it probes, which costs
// a cache miss per probe once the table outgrows the cache.
template <class V>
class TextTable {
public:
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
    qsizetype size() const { return count_; }

    // The entry of `key`, or none.
    Entry find(QStringView key)
    {
        if (slots_.empty())
            return {};
        const size_t h = hashOf(key);
        for (size_t i = h & mask();; i = (i + 1) & mask()) {
            Slot& s = slots_[i];
            if (!s.used)
                return {};
            if (s.hash == h && same(s.key, key))
                return {&s.key, &s.value, false};
        }
    }

    // The entry of `key`, made with `value` (and a copy of the text) when
    // there is none.
    Entry insert(QStringView key, const V& value = V())
    {
        if (static_cast<size_t>(count_ + 1) * 2 > slots_.size())
            rehash(slots_.empty() ? 16 : slots_.size() * 2);
        const size_t h = hashOf(key);
        for (size_t i = h & mask();; i = (i + 1) & mask()) {
            Slot& s = slots_[i];
            if (!s.used) {
                s.used = true;
                s.hash = h;
                s.key = key.toString();
                s.value = value;
                ++count_;
                return {&s.key, &s.value, true};
            }
            if (s.hash == h && same(s.key, key))
                return {&s.key, &s.value, false};
        }
    }

private:
    struct Slot {
        size_t hash = 0;
        QString key;
        V value{};
        bool used = false;
    };

    // Seeded per run as QHash is, so that a file cannot be made of texts
    // that all fall on one slot.
    static size_t hashOf(QStringView key) { return qHash(key, QHashSeed::globalSeed()); }
    static bool same(const QString& a, QStringView b)
    {
        return a.size() == b.size() && std::memcmp(a.constData(), b.data(), size_t(b.size()) * sizeof(QChar)) == 0;
    }
    size_t mask() const { return slots_.size() - 1; }
    void rehash(size_t capacity)
    {
        std::vector<Slot> old;
        old.swap(slots_);
        slots_.resize(capacity);
        for (Slot& s : old) {
            if (!s.used)
                continue;
            size_t i = s.hash & mask();
            while (slots_[i].used)
                i = (i + 1) & mask();
            slots_[i] = std::move(s);
        }
    }

    std::vector<Slot> slots_;
    qsizetype count_ = 0;
};

} // namespace kl::gedcom
