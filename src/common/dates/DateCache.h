#pragma once

#include "common/dates/TDateNode.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <unordered_map>
#include <vector>

namespace kl {

class DateCache;

// Where a cache filled on demand reads the rows it does not hold yet.
class DateSource {
public:
    virtual ~DateSource() = default;
    // The row of `dateId` with its text as UTF-8; false when there is none.
    virtual bool read(int dateId, TDateNode& node, QByteArray& text) = 0;
    // Every row, each through cache.upsertUtf8.
    virtual void readAll(DateCache& cache) = 0;
    // The rows of `ids` (sorted, distinct) the table holds, each through
    // cache.upsertUtf8; by default one read per key.
    virtual void readMany(const std::vector<int>& ids, DateCache& cache);
};

// The open project's DATES rows in memory, keyed by DATE_ID: the numbers of
// each date and its shown text (DATE_STR). Every reader of dates (the date
// arithmetic, the persons grid, the life phrases) uses it. It must mirror the
// rows the database holds: the routines that store or delete a date update
// it, and a rollback of work that stored dates makes it read them again.
//
// With a source it is filled on demand: a date not held yet is read when
// first asked for, so that opening a large project reads only the dates its
// first screen shows; questions about all dates (size, forEach) read the
// whole table first. Such a cache reads through its source's connection and
// is used on that connection's thread.
//
// Keys are the table's counted keys, so the dates sit in blocks indexed by
// key (a key far beyond the others goes to a map); texts are kept as UTF-8,
// one after the other, and turned into a QString when asked for. A project of
// hundreds of thousands of dates loads without an allocation per date.
class DateCache {
public:
    // Forgets every date; with a source they are read again when asked for.
    void clear();
    void reserve(std::size_t n);
    // Reads through `source` what it does not hold; the cache keeps only a
    // weak reference, so that a source that dies with its connection turns
    // it into a plain cache of what it holds.
    void setSource(const std::shared_ptr<DateSource>& source);
    bool hasSource() const { return !source_.expired(); }
    // Marks the cache as holding every row (after a whole read).
    void markWhole() { whole_ = true; }
    // Reads in one go the dates of `ids` not known yet, so that a list about
    // to ask for them one by one (a page of persons' ages) does not read them
    // one by one. Nothing for a cache without a source or holding every row.
    void prefetch(const std::vector<int>& ids);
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
    // The number of dates the project holds.
    std::size_t size() const
    {
        ensureWhole();
        return count_;
    }
    bool empty() const { return size() == 0; }

    // Calls fn(node, text) for every date the project holds.
    template <typename Fn>
    void forEach(Fn fn) const
    {
        ensureWhole();
        for (const auto& block : blocks_)
            for (std::size_t i = 0; i < kBlockSize; ++i)
                if (block[i].state == kPresent)
                    fn(block[i].node, textOf(block[i]));
        for (const auto& [id, s] : sparse_)
            if (s.state == kPresent)
                fn(s.node, textOf(s));
    }

private:
    // A slot is unknown until read, or absent once its date was removed (so that
    // it is not read back before the delete reaches the table).
    enum State : char { kUnknown = 0, kPresent = 1, kAbsent = 2 };
    struct Slot {
        TDateNode node;
        qsizetype offset = 0;
        int length = 0;
        State state = kUnknown;
    };
    // The slot of a date held, reading it through the source when not known yet.
    const Slot* slotOf(int dateId) const;
    // The slot of a date held, without reading.
    const Slot* heldSlot(int dateId) const;
    // Neither held nor known to be gone: a date the source may have.
    bool unknown(int dateId) const;
    // Reads a date not known yet; the slot of it or nullptr.
    const Slot* readThrough(int dateId) const;
    void ensureWhole() const;
    void clearRows();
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
    std::weak_ptr<DateSource> source_;
    bool whole_ = false;                     // every row of the table is held
};

} // namespace kl
