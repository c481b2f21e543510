/*
 * Spreads, tightens and measures rows of cards using plain numbers, with no chart state and
 * nothing kept between calls. One function spaces a single row around wanted positions, and
 * another closes gaps shared by all rows. Two more measure the width that cards cover or that the
 * fullest row needs.
 */
#include "charts/engine/RowPacking.h"

#include <algorithm>
#include <map>
#include <numeric>

namespace kl::charts {

std::vector<double> separateInOrder(const std::vector<double>& targets, const std::vector<double>& weights,
                                    double step)
{
    // With z_i = t_i - i * step the spacing becomes a plain order z_0 <= z_1
    // <= ..., solved by pooling adjacent violators.
    struct Block {
        // A run of neighbouring cards that share one z; their weighted mean is the least-squares
        // choice.
        double weight = 0, sum = 0;
        size_t count = 0;
        double mean() const { return sum / weight; }
    };
    const size_t n = targets.size();
    std::vector<Block> blocks;
    blocks.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        // A missing or non-positive weight becomes tiny, not zero, so mean() never divides by
        // zero.
        const double w = i < weights.size() && weights[i] > 0 ? weights[i] : 1e-6;
        blocks.push_back({w, w * (targets[i] - static_cast<double>(i) * step), 1});
        // Each merge lowers the mean of the block before, which may then clash with its own
        // predecessor, hence a loop. Targets 0 and 10 with step 100 and equal weights give z of 0
        // and -90, pooled to -45, so the cards land at -45 and 55.
        while (blocks.size() > 1 && blocks[blocks.size() - 2].mean() > blocks.back().mean()) {
            const Block last = blocks.back();
            blocks.pop_back();
            blocks.back().weight += last.weight;
            blocks.back().sum += last.sum;
            blocks.back().count += last.count;
        }
    }
    std::vector<double> out;
    out.reserve(n);
    // out.size() is the index of the card being written, so this adds back the i * step taken off
    // above.
    for (const Block& b : blocks)
        for (size_t k = 0; k < b.count; ++k)
            out.push_back(b.mean() + static_cast<double>(out.size()) * step);
    return out;
}

std::vector<int> closeEmptyColumns(const std::vector<CardSpan>& cards, int gap)
{
    std::vector<size_t> order(cards.size());
    std::iota(order.begin(), order.end(), size_t(0));
    // Sorting indexes instead of cards lets the shifts come back in the caller's order.
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return cards[a].x < cards[b].x; });
    std::vector<int> shift(cards.size(), 0);
    long long removed = 0;
    bool any = false;
    long long reach = 0; // the right end of the strip covered so far
    for (const size_t i : order) {
        const CardSpan& c = cards[i];
        // Cards 100 wide at 0, 120 and 500 with gap 20: reach is 220, the strip is 280, so 260
        // goes and the third card lands at 240.
        if (any && c.x - reach > gap)
            removed += c.x - reach - gap;
        shift[i] = static_cast<int>(-removed);
        // The first card sets reach outright, because comparing with the initial 0 would be wrong
        // for negative x.
        reach = any ? std::max<long long>(reach, static_cast<long long>(c.x) + c.width)
                    : static_cast<long long>(c.x) + c.width;
        any = true;
    }
    return shift;
}

long long coveredWidth(const std::vector<CardSpan>& cards)
{
    std::vector<CardSpan> sorted = cards;
    std::sort(sorted.begin(), sorted.end(), [](const CardSpan& a, const CardSpan& b) { return a.x < b.x; });
    long long total = 0, start = 0, end = 0;
    bool open = false;
    for (const CardSpan& c : sorted) {
        const long long l = c.x, r = static_cast<long long>(c.x) + c.width;
        // A card starting past the open strip closes it; others extend it. Spans 0-100, 50-150 and
        // 300-400 add up to 250.
        if (!open || l > end) {
            if (open)
                total += end - start;
            start = l;
            end = r;
            open = true;
        } else {
            end = std::max(end, r);
        }
    }
    if (open)
        total += end - start;
    return total;
}

// Three cards of width 100 on one level with gap 20 need 340; no cards at all give 0.
long long widestRowWidth(const std::vector<int>& levels, int cardWidth, int gap)
{
    std::map<int, long long> counts;
    for (const int level : levels)
        ++counts[level];
    long long widest = 0;
    for (const auto& [level, n] : counts)
        widest = std::max(widest, n * cardWidth + (n - 1) * gap);
    return widest;
}

} // namespace kl::charts
