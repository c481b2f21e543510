#pragma once

#include "common/dates/TDateNode.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <unordered_map>
#include <vector>

namespace kl {

// The open project's DATES rows in memory, keyed by DATE_ID: the numbers of
// each date and its shown text (DATE_STR). The project's DATES table is read
// into it once when the project opens, and every reader of dates at open (the
// date arithmetic, the persons grid, the life phrases) uses it. It must mirror
// the rows the database holds: the routines that store or delete a date update
// it, and a rollback of work that stored dates reloads it from the table.
//
// Keys are the table's counted keys, so the dates sit in blocks indexed by
// key (a key far beyond the others goes to a map); texts are kept as UTF-8,
// one after the other, and turned into a QString when asked for. A project of
// hundreds of thousands of dates loads without an allocation per date.
class DateCache {
public:
    void clear();
    void reserve(std::size_t n);
    // The node of a key, or nullptr; valid until the cache is next changed.
    const TDateNode* find(int dateId) const;
    bool contains(int dateId) const { return find(dateId) != nullptr; }
    // The shown text of a key; empty when there is none.
    QString text(int dateId) const;
    // Adds or replaces the node under node.DATE_ID with its text.
    void upsert(const TDateNode& node, const QString& text);
    // The same with the text as UTF-8 bytes, as the table gives it.
    void upsertUtf8(const TDateNode& node, const char* text, int length);
    // Adds or replaces the node; a replaced node keeps its text.
    void upsert(const TDateNode& node);
    // Replaces the text of a date held; nothing for an unknown key.
    void setText(int dateId, const QString& text);
    void remove(int dateId);
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }

    // Calls fn(node, text) for every date held.
    template <typename Fn>
    void forEach(Fn fn) const
    {
        for (const auto& block : blocks_)
            for (std::size_t i = 0; i < kBlockSize; ++i)
                if (block[i].present)
                    fn(block[i].node, textOf(block[i]));
        for (const auto& [id, s] : sparse_)
            fn(s.node, textOf(s));
    }

private:
    struct Slot {
        TDateNode node;
        qsizetype offset = 0;
        int length = 0;
        bool present = false;
    };
    const Slot* slotOf(int dateId) const;
    Slot& slotFor(int dateId);
    void store(Slot& slot, const TDateNode& node);
    void setBytes(Slot& slot, const char* text, int length);
    QString textOf(const Slot& s) const { return QString::fromUtf8(texts_.constData() + s.offset, s.length); }

    // Slots indexed by DATE_ID, in blocks, so that growing never moves them.
    static constexpr int kBlockShift = 12;
    static constexpr std::size_t kBlockSize = std::size_t(1) << kBlockShift;
    std::size_t denseSize() const { return blocks_.size() << kBlockShift; }
    Slot& dense(int dateId) const
    {
        return blocks_[static_cast<std::size_t>(dateId) >> kBlockShift][static_cast<std::size_t>(dateId) & (kBlockSize - 1)];
    }
    std::vector<std::unique_ptr<Slot[]>> blocks_;
    std::unordered_map<int, Slot> sparse_;   // keys far beyond the dense ones
    QByteArray texts_;                       // every text's UTF-8, one after the other
    std::size_t count_ = 0;
};

} // namespace kl
