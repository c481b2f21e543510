// The last step of a card chart's layout: rows whose cards never overlap, and
// every kind packed as narrow as its cards need.
#include "charts/engine/PedigreeChart.h"
#include "charts/engine/RowPacking.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>

namespace kl::charts {

namespace {

// Sweeps of the full tree's packing: each pass goes down the rows and back up.
constexpr int kPackingSweeps = 40;
// How much wider than its widest row a chart's rows may spread.
constexpr double kBandWidth = 1.2;

} // namespace

namespace {

// The strongly connected parts of a graph given as lists of successors
// (Tarjan's method without recursion): the part's number of every node.
std::vector<int> connectedParts(const std::vector<std::vector<int>>& next)
{
    const int count = static_cast<int>(next.size());
    std::vector<int> index(static_cast<size_t>(count), -1), low(static_cast<size_t>(count), 0),
        part(static_cast<size_t>(count), -1);
    std::vector<int> stack, calls; // the open nodes, the walk's own stack of nodes
    std::vector<size_t> edge(static_cast<size_t>(count), 0);
    int counter = 0, parts = 0;
    for (int start = 0; start < count; ++start) {
        if (index[static_cast<size_t>(start)] >= 0)
            continue;
        calls.push_back(start);
        while (!calls.empty()) {
            const int v = calls.back();
            const size_t sv = static_cast<size_t>(v);
            if (index[sv] < 0) {
                index[sv] = low[sv] = counter++;
                stack.push_back(v);
            }
            if (edge[sv] < next[sv].size()) {
                const int w = next[sv][edge[sv]++];
                const size_t sw = static_cast<size_t>(w);
                if (index[sw] < 0)
                    calls.push_back(w);
                else if (part[sw] < 0)
                    low[sv] = std::min(low[sv], index[sw]);
                continue;
            }
            calls.pop_back();
            if (!calls.empty())
                low[static_cast<size_t>(calls.back())] = std::min(low[static_cast<size_t>(calls.back())], low[sv]);
            if (low[sv] == index[sv]) {
                int w = -1;
                do {
                    w = stack.back();
                    stack.pop_back();
                    part[static_cast<size_t>(w)] = parts;
                } while (w != v);
                ++parts;
            }
        }
    }
    return part;
}

} // namespace


void PedigreeChart::keepChildrenBelowParents()
{
    const size_t count = tables_.dxPers.size();
    // What ties rows together: a child lies below its parents, partners share a row.
    std::vector<std::pair<int, int>> links = tables_.parentChildLinks();
    std::vector<std::vector<int>> upOrBeside(count);
    for (const auto& [p, c] : links)
        upOrBeside[static_cast<size_t>(c)].push_back(p);
    for (const FamNode& fam : tables_.dxFam) {
        const int a = fam.PERS1_ID > 0 ? tables_.persRow(fam.PERS1_ID) : -1;
        const int b = fam.PERS2_ID > 0 ? tables_.persRow(fam.PERS2_ID) : -1;
        if (a >= 0 && b >= 0 && a != b) {
            upOrBeside[static_cast<size_t>(a)].push_back(b);
            upOrBeside[static_cast<size_t>(b)].push_back(a);
        }
    }
    // A child who reaches its own parent by going up and to partners (a son
    // married to his mother, someone his own ancestor) cannot stand below
    // that parent: such a child keeps the row the walk gave it, and its line
    // goes round the cards.
    const std::vector<int> part = connectedParts(upOrBeside);
    links.erase(std::remove_if(links.begin(), links.end(),
                               [&part](const std::pair<int, int>& l) {
                                   return part[static_cast<size_t>(l.first)] == part[static_cast<size_t>(l.second)];
                               }),
                links.end());
    // Where the walk left a child on a parent's row or above it, the one
    // farther from the root's row moves: on the root's row and above, the
    // parent goes up to the row above the child (its own parents follow);
    // below it, the child goes down below the parent (its children follow).
    // So the root keeps its row and each card moves away from it only.
    const size_t passes = count + 1;
    for (size_t pass = 0; pass < passes; ++pass) {
        bool moved = false;
        for (const auto& [p, c] : links) {
            PersNode& child = tables_.dxPers[static_cast<size_t>(c)];
            PersNode& parent = tables_.dxPers[static_cast<size_t>(p)];
            if (child.LEVEL < parent.LEVEL)
                continue;
            if (child.LEVEL >= 0)
                parent.LEVEL = child.LEVEL + 1;
            else
                child.LEVEL = parent.LEVEL - 1;
            moved = true;
        }
        // Partners share a row, the one farther from the root's.
        for (const FamNode& fam : tables_.dxFam) {
            const int a = fam.PERS1_ID > 0 ? tables_.persRow(fam.PERS1_ID) : -1;
            const int b = fam.PERS2_ID > 0 ? tables_.persRow(fam.PERS2_ID) : -1;
            if (a < 0 || b < 0)
                continue;
            int& la = tables_.dxPers[static_cast<size_t>(a)].LEVEL;
            int& lb = tables_.dxPers[static_cast<size_t>(b)].LEVEL;
            if (la == lb || (la >= 0) != (lb >= 0))
                continue;
            la = lb = la >= 0 ? std::max(la, lb) : std::min(la, lb);
            moved = true;
        }
        if (!moved)
            break;
    }
}

void PedigreeChart::markOffGenerationCards()
{
    // A person reached along lines of different length (an ancestor met
    // again through a cousin marriage) is of every one of those
    // generations: its own, where the walk met it, and, going away from the
    // root's row, one more than each generation of a drawn child (above the
    // root's row) or one less than each of a drawn parent's (below it). A
    // card stands on its generations' rows when its row is one of them.
    const size_t count = tables_.dxPers.size();
    if (count == 0)
        return;
    int lowest = 0, highest = 0;
    for (const PersNode& n : tables_.dxPers) {
        lowest = std::min(lowest, n.LEVEL);
        highest = std::max(highest, n.LEVEL);
    }
    // Only the generations that are rows of the chart matter: one bit per row.
    const size_t words = static_cast<size_t>(highest - lowest) / 64 + 1;
    std::vector<quint64> bits(count * words, 0);
    const auto set = [&](size_t card, int level) {
        if (level < lowest || level > highest)
            return false;
        const size_t bit = static_cast<size_t>(level - lowest);
        quint64& word = bits[card * words + bit / 64];
        const quint64 mask = quint64(1) << (bit % 64);
        if (word & mask)
            return false;
        word |= mask;
        return true;
    };
    const auto has = [&](size_t card, int level) {
        if (level < lowest || level > highest)
            return false;
        const size_t bit = static_cast<size_t>(level - lowest);
        return ((bits[card * words + bit / 64] >> (bit % 64)) & 1) != 0;
    };
    std::vector<std::vector<int>> outward(count);
    for (const auto& [p, c] : tables_.parentChildLinks()) {
        if (tables_.dxPers[static_cast<size_t>(c)].LEVEL >= 0)
            outward[static_cast<size_t>(c)].push_back(p);
        else
            outward[static_cast<size_t>(p)].push_back(c);
    }
    std::vector<int> open;
    for (size_t i = 0; i < count; ++i)
        if (set(i, tables_.dxPers[i].generation))
            open.push_back(static_cast<int>(i));
    // The generations of a relative one step away: the card's own moved one
    // row up or down, a word at a time; bits past the last row fall away.
    const size_t rowBits = static_cast<size_t>(highest - lowest) + 1;
    const quint64 lastMask = rowBits % 64 == 0 ? ~quint64(0) : (quint64(1) << (rowBits % 64)) - 1;
    const auto spread = [&](size_t from, size_t to, bool up) {
        bool grew = false;
        const quint64* src = &bits[from * words];
        quint64* dst = &bits[to * words];
        for (size_t w = 0; w < words; ++w) {
            quint64 moved = up ? (src[w] << 1) | (w > 0 ? src[w - 1] >> 63 : 0)
                               : (src[w] >> 1) | (w + 1 < words ? src[w + 1] << 63 : 0);
            if (w + 1 == words)
                moved &= lastMask;
            if (moved & ~dst[w]) {
                dst[w] |= moved;
                grew = true;
            }
        }
        return grew;
    };
    // Each card's generations only grow, within the rows: the walk ends even
    // where a person is recorded as his own ancestor.
    while (!open.empty()) {
        const size_t i = static_cast<size_t>(open.back());
        open.pop_back();
        for (const int k : outward[i])
            if (spread(i, static_cast<size_t>(k), tables_.dxPers[i].LEVEL >= 0))
                open.push_back(k);
    }
    // A partner with no parent or child of its own on the chart (a second
    // wife drawn beside her husband) is of her husband's generations.
    std::vector<char> linked(count, 0);
    for (size_t i = 0; i < count; ++i)
        linked[i] = !outward[i].empty();
    for (const auto& [p, c] : tables_.parentChildLinks())
        linked[static_cast<size_t>(p)] = linked[static_cast<size_t>(c)] = 1;
    for (const FamNode& fam : tables_.dxFam) {
        const int a = fam.PERS1_ID > 0 ? tables_.persRow(fam.PERS1_ID) : -1;
        const int b = fam.PERS2_ID > 0 ? tables_.persRow(fam.PERS2_ID) : -1;
        if (a < 0 || b < 0 || a == b)
            continue;
        for (const auto& [to, from] : {std::pair{a, b}, std::pair{b, a}})
            if (!linked[static_cast<size_t>(to)])
                for (size_t w = 0; w < words; ++w)
                    bits[static_cast<size_t>(to) * words + w] |= bits[static_cast<size_t>(from) * words + w];
    }
    tables_.generationsDrawn.clear();
    for (size_t i = 0; i < count; ++i) {
        tables_.dxPers[i].offGeneration = !has(i, tables_.dxPers[i].LEVEL);
        for (int level = lowest; level <= highest; ++level)
            if (has(i, level))
                tables_.generationsDrawn.insert(level);
    }
}

void PedigreeChart::settleRows()
{
    const int count = static_cast<int>(tables_.dxPers.size());
    if (count == 0)
        return;
    keepChildrenBelowParents();
    markOffGenerationCards();
    const double step = W_ + G_;
    // The rows in the order the walk left their cards (the table's order on a tie).
    std::map<int, std::vector<int>> byLevel;
    for (int i = 0; i < count; ++i)
        byLevel[tables_.dxPers[static_cast<size_t>(i)].LEVEL].push_back(i);
    std::vector<double> xs(static_cast<size_t>(count), 0.0);
    std::vector<std::vector<int>> rows;
    rows.reserve(byLevel.size());
    for (auto& [level, cards] : byLevel) {
        std::vector<int> placed, unplaced;
        for (const int i : cards)
            (tables_.dxPers[static_cast<size_t>(i)].X ? placed : unplaced).push_back(i);
        std::stable_sort(placed.begin(), placed.end(), [this](int a, int b) {
            return *tables_.dxPers[static_cast<size_t>(a)].X < *tables_.dxPers[static_cast<size_t>(b)].X;
        });
        std::vector<double> targets;
        for (const int i : placed)
            targets.push_back(*tables_.dxPers[static_cast<size_t>(i)].X);
        // A card the walk did not reach again goes to the right end of its row.
        for (const int i : unplaced) {
            targets.push_back(targets.empty() ? 0.0 : targets.back() + step);
            placed.push_back(i);
        }
        const std::vector<double> settled = separateInOrder(targets, std::vector<double>(targets.size(), 1.0), step);
        for (size_t k = 0; k < placed.size(); ++k)
            xs[static_cast<size_t>(placed[k])] = settled[k];
        rows.push_back(std::move(placed));
    }
    packRows(rows, xs);
    // Positions stay relative to the root's card.
    const int rootRow = tables_.persRow(ctx_.tab->PersID);
    const long long origin = rootRow >= 0 ? std::llround(xs[static_cast<size_t>(rootRow)]) : 0;
    for (int i = 0; i < count; ++i) {
        PersNode& n = tables_.dxPers[static_cast<size_t>(i)];
        n.X = static_cast<int>(std::llround(xs[static_cast<size_t>(i)]) - origin);
        n.Y = GetLevelY(n.LEVEL);
    }
}

void PedigreeChart::packRows(std::vector<std::vector<int>>& rows, std::vector<double>& xs)
{
    const double step = W_ + G_;
    const size_t count = xs.size();
    // What each card is drawn toward: x of another card plus an offset.
    struct Link {
        int other;
        double offset;
        double weight;
    };
    std::vector<std::vector<Link>> links(count);
    const QHash<int, std::vector<int>> natural = tables_.childrenByFamily(false);
    const QHash<int, std::vector<int>> adopted = tables_.childrenByFamily(true);
    for (const FamNode& fam : tables_.dxFam) {
        std::vector<int> parents;
        for (const int id : {fam.PERS1_ID, fam.PERS2_ID})
            if (const int row = id > 0 ? tables_.persRow(id) : -1; row >= 0)
                parents.push_back(row);
        if (parents.empty())
            continue;
        // A couple on one row stands side by side around the family's junction.
        QHash<int, double> junctionOffset;
        if (parents.size() == 2 && tables_.dxPers[static_cast<size_t>(parents[0])].LEVEL ==
                                       tables_.dxPers[static_cast<size_t>(parents[1])].LEVEL) {
            int left = parents[0], right = parents[1];
            if (xs[static_cast<size_t>(left)] > xs[static_cast<size_t>(right)])
                std::swap(left, right);
            links[static_cast<size_t>(left)].push_back({right, -step, 2.0});
            links[static_cast<size_t>(right)].push_back({left, step, 2.0});
            junctionOffset.insert(left, -step / 2);
            junctionOffset.insert(right, step / 2);
        }
        // The children of each row centred under the junction, in their order.
        std::vector<int> kids = natural.value(fam.FAM_ID);
        for (const int k : adopted.value(fam.FAM_ID))
            if (std::find(kids.begin(), kids.end(), k) == kids.end())
                kids.push_back(k);
        std::map<int, std::vector<int>> kidsByLevel;
        // A child who could not go below its parents is not drawn in between them.
        int lowestParent = INT_MAX;
        for (const int p : parents)
            lowestParent = std::min(lowestParent, tables_.dxPers[static_cast<size_t>(p)].LEVEL);
        for (const int k : kids)
            if (const int level = tables_.dxPers[static_cast<size_t>(k)].LEVEL; level < lowestParent)
                kidsByLevel[level].push_back(k);
        for (auto& [level, row] : kidsByLevel) {
            std::sort(row.begin(), row.end(),
                      [&xs](int a, int b) { return xs[static_cast<size_t>(a)] < xs[static_cast<size_t>(b)]; });
            const double n = static_cast<double>(row.size());
            for (size_t i = 0; i < row.size(); ++i) {
                const double off = (static_cast<double>(i) - (n - 1) / 2) * step;
                for (const int p : parents) {
                    const double pOff = junctionOffset.value(p, 0.0);
                    links[static_cast<size_t>(row[i])].push_back(
                        {p, off - pOff, 1.0 / static_cast<double>(parents.size())});
                    links[static_cast<size_t>(p)].push_back({row[i], pOff - off, 1.0 / n});
                }
            }
        }
    }
    // The band every row is kept within once the rows have found their
    // places: a little wider than the widest row, centred on it, so that no
    // branch drifts off and the drawing stays as wide as its rows need. Lines
    // between rows run through the gaps between the cards.
    double bandLeft = 0, bandRight = 0;
    bool banded = false;
    auto settle = [&](const std::vector<int>& row) {
        std::vector<double> targets, weights;
        targets.reserve(row.size());
        weights.reserve(row.size());
        for (const int c : row) {
            double sum = 0, weight = 0;
            for (const Link& l : links[static_cast<size_t>(c)]) {
                sum += l.weight * (xs[static_cast<size_t>(l.other)] + l.offset);
                weight += l.weight;
            }
            // A card without relatives on the chart only keeps its place in the row.
            if (weight <= 0) {
                sum = xs[static_cast<size_t>(c)] * 0.05;
                weight = 0.05;
            }
            targets.push_back(sum / weight);
            weights.push_back(weight);
        }
        if (banded) {
            const double n = static_cast<double>(row.size());
            for (size_t k = 0; k < row.size(); ++k) {
                const double i = static_cast<double>(k);
                targets[k] = std::clamp(targets[k], bandLeft + i * step, bandRight - W_ - (n - 1 - i) * step);
            }
        }
        const std::vector<double> out = separateInOrder(targets, weights, step);
        for (size_t k = 0; k < row.size(); ++k)
            xs[static_cast<size_t>(row[k])] = out[k];
    };
    const std::vector<int>* widest = nullptr;
    for (const std::vector<int>& row : rows)
        if (!widest || row.size() > widest->size())
            widest = &row;
    for (int sweep = 0; sweep < kPackingSweeps; ++sweep) {
        if (ctx_.checkCancel)
            ctx_.checkCancel();
        if (sweep == kPackingSweeps / 2 && widest && !widest->empty()) {
            const double width = static_cast<double>(widest->size()) * step - G_;
            const double centre =
                (xs[static_cast<size_t>(widest->front())] + xs[static_cast<size_t>(widest->back())] + W_) / 2;
            bandLeft = centre - width * kBandWidth / 2;
            bandRight = centre + width * kBandWidth / 2;
            banded = true;
        }
        for (const std::vector<int>& row : rows)
            settle(row);
        for (auto it = rows.rbegin(); it != rows.rend(); ++it)
            settle(*it);
    }
    // Whole positions, then the strips between the cards closed to one gap.
    std::vector<CardSpan> spans(count);
    for (const std::vector<int>& row : rows) {
        long long last = 0;
        for (size_t k = 0; k < row.size(); ++k) {
            long long x = std::llround(xs[static_cast<size_t>(row[k])]);
            if (k > 0)
                x = std::max(x, last + W_ + G_);
            last = x;
            spans[static_cast<size_t>(row[k])] = {static_cast<int>(x), W_};
        }
    }
    const std::vector<int> shift = closeEmptyColumns(spans, G_);
    for (size_t i = 0; i < count; ++i)
        xs[i] = spans[i].x + shift[i];
}

} // namespace kl::charts
