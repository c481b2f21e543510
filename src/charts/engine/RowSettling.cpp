// The last step of a card chart's layout: rows whose cards never overlap, and
// every kind packed as narrow as its cards need.
#include "charts/engine/RowSettling.h"
#include "charts/engine/RowPlacement.h"
#include "charts/engine/LineGenerations.h"
#include "charts/engine/RowPacking.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>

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


std::vector<char> RowSettling::ancestorRows(const std::vector<Generations>& generations,
                                            const std::vector<std::pair<int, int>>& links)
{
    const size_t count = s_.tables.dxPers.size();
    std::vector<char> held(count, 0);
    const int root = s_.tables.persRow(s_.ctx.tab->PersID);
    if (root < 0)
        return held;
    std::vector<std::vector<int>> parentsOf(count);
    for (const auto& [p, c] : links)
        parentsOf[static_cast<size_t>(c)].push_back(p);
    std::vector<int> ring{root};
    held[static_cast<size_t>(root)] = 1;
    s_.tables.dxPers[static_cast<size_t>(root)].LEVEL = 0;
    while (!ring.empty()) {
        std::vector<int> further;
        for (const int c : ring)
            for (const int p : parentsOf[static_cast<size_t>(c)])
                if (!held[static_cast<size_t>(p)]) {
                    held[static_cast<size_t>(p)] = 1;
                    further.push_back(p);
                }
        ring = std::move(further);
    }
    for (size_t i = 0; i < count; ++i) {
        if (!held[i] || static_cast<int>(i) == root)
            continue;
        const Generations& g = generations[i];
        const auto top = std::find_if(g.rbegin(), g.rend(), [](int k) { return k > 0; });
        if (top != g.rend())
            s_.tables.dxPers[i].LEVEL = *top;
        else
            held[i] = 0; // his own ancestor only: placed as any other card
    }
    return held;
}

std::vector<int> RowSettling::rowCeilings(const std::vector<char>& held, const std::vector<std::pair<int, int>>& links)
{
    // Parents before their children (the links hold no loop).
    const size_t count = held.size();
    std::vector<int> ceiling(count, INT_MAX), waiting(count, 0);
    std::vector<std::vector<int>> childrenOf(count);
    for (const auto& [p, c] : links) {
        childrenOf[static_cast<size_t>(p)].push_back(c);
        ++waiting[static_cast<size_t>(c)];
    }
    std::vector<int> ready;
    for (size_t i = 0; i < count; ++i)
        if (waiting[i] == 0)
            ready.push_back(static_cast<int>(i));
    while (!ready.empty()) {
        const size_t p = static_cast<size_t>(ready.back());
        ready.pop_back();
        const int top = held[p] ? s_.tables.dxPers[p].LEVEL : ceiling[p];
        for (const int c : childrenOf[p]) {
            const size_t sc = static_cast<size_t>(c);
            if (!held[sc] && top != INT_MAX)
                ceiling[sc] = std::min(ceiling[sc], top - 1);
            if (--waiting[sc] == 0)
                ready.push_back(c);
        }
    }
    return ceiling;
}

void RowSettling::keepChildrenBelowParents(const std::vector<Generations>& generations)
{
    const size_t count = s_.tables.dxPers.size();
    // Each card starts on the row of its longest line from the root; one
    // with no line to the root keeps the row the walk gave it.
    for (size_t i = 0; i < count; ++i)
        if (const std::optional<int> g = farthestGeneration(generations[i]))
            s_.tables.dxPers[i].LEVEL = *g;
    // What ties rows together: a child lies below its parents, partners share a row.
    std::vector<std::pair<int, int>> links = s_.tables.parentChildLinks();
    std::vector<std::vector<int>> upOrBeside(count);
    for (const auto& [p, c] : links)
        upOrBeside[static_cast<size_t>(c)].push_back(p);
    for (const FamNode& fam : s_.tables.dxFam) {
        const int a = fam.PERS1_ID > 0 ? s_.tables.persRow(fam.PERS1_ID) : -1;
        const int b = fam.PERS2_ID > 0 ? s_.tables.persRow(fam.PERS2_ID) : -1;
        if (a >= 0 && b >= 0 && a != b) {
            upOrBeside[static_cast<size_t>(a)].push_back(b);
            upOrBeside[static_cast<size_t>(b)].push_back(a);
        }
    }
    // The root and its ancestors hold their rows: every other card moves
    // around them. They are found along every drawn link, before the links
    // that close a loop are set aside.
    const std::vector<char> held = ancestorRows(generations, links);
    // A child who reaches its own parent by going up and to partners (a son
    // married to his mother, someone his own ancestor) cannot stand below
    // that parent: such a child keeps its row, and its line goes round the cards.
    const std::vector<int> part = connectedParts(upOrBeside);
    links.erase(std::remove_if(links.begin(), links.end(),
                               [&part](const std::pair<int, int>& l) {
                                   return part[static_cast<size_t>(l.first)] == part[static_cast<size_t>(l.second)];
                               }),
                links.end());
    // Every other card stays below its ancestors that hold their rows, with
    // a row for each card between them.
    const std::vector<int> ceiling = rowCeilings(held, links);
    // A card goes to the nearest of its own generations past `from` (up with
    // `step` 1, down with -1), or to `from` when it has none there; never
    // above its ceiling.
    const auto moveTo = [&](size_t card, int from, int step) {
        const int to = nextGeneration(generations[card], from, step).value_or(from);
        return std::min(to, ceiling[card]);
    };
    for (size_t i = 0; i < count; ++i)
        if (!held[i] && s_.tables.dxPers[i].LEVEL > ceiling[i])
            s_.tables.dxPers[i].LEVEL = moveTo(i, ceiling[i], -1);
    // Where a child stands on a parent's row or above it, one of them moves
    // away: on the root's row and above the parent goes up, below it the
    // child goes down, and never a card that holds its row. Partners share a
    // row, the one farther from the root's, unless one of them holds a row:
    // that couple is joined across the rows. Each card moves away from the
    // root's row only, within its ceiling, so the moves come to an end.
    const size_t passes = count + 1;
    for (size_t pass = 0; pass < passes; ++pass) {
        bool moved = false;
        for (const auto& [p, c] : links) {
            PersNode& child = s_.tables.dxPers[static_cast<size_t>(c)];
            PersNode& parent = s_.tables.dxPers[static_cast<size_t>(p)];
            const bool heldChild = held[static_cast<size_t>(c)], heldParent = held[static_cast<size_t>(p)];
            if (child.LEVEL < parent.LEVEL || (heldChild && heldParent))
                continue;
            if (heldChild || (!heldParent && child.LEVEL >= 0)) {
                const int to = moveTo(static_cast<size_t>(p), child.LEVEL + 1, 1);
                moved |= to > parent.LEVEL;
                parent.LEVEL = std::max(parent.LEVEL, to);
            } else {
                const int to = moveTo(static_cast<size_t>(c), parent.LEVEL - 1, -1);
                moved |= to < child.LEVEL;
                child.LEVEL = std::min(child.LEVEL, to);
            }
        }
        for (const FamNode& fam : s_.tables.dxFam) {
            const int a = fam.PERS1_ID > 0 ? s_.tables.persRow(fam.PERS1_ID) : -1;
            const int b = fam.PERS2_ID > 0 ? s_.tables.persRow(fam.PERS2_ID) : -1;
            if (a < 0 || b < 0 || held[static_cast<size_t>(a)] || held[static_cast<size_t>(b)])
                continue;
            int& la = s_.tables.dxPers[static_cast<size_t>(a)].LEVEL;
            int& lb = s_.tables.dxPers[static_cast<size_t>(b)].LEVEL;
            if (la == lb || (la >= 0) != (lb >= 0))
                continue;
            const bool up = la >= 0;
            const int shared = up ? std::max(la, lb) : std::min(la, lb);
            for (const auto& [level, card] : {std::pair{&la, a}, std::pair{&lb, b}}) {
                const int to = up ? std::min(shared, ceiling[static_cast<size_t>(card)]) : shared;
                if (up ? to > *level : to < *level) {
                    *level = to;
                    moved = true;
                }
            }
        }
        if (!moved)
            break;
    }
}

void RowSettling::markOffGenerationCards(const std::vector<Generations>& generations, const std::vector<int>& walked)
{
    // A card stands on its generations' rows when its row is one of them. A
    // marked one shows the generation the walk met it in when that is one of
    // its own, else its own nearest the root's. A card with no line to the
    // root counts as standing on its own.
    s_.tables.generationsDrawn.clear();
    for (size_t i = 0; i < s_.tables.dxPers.size(); ++i) {
        PersNode& n = s_.tables.dxPers[i];
        const Generations& own = generations[i];
        if (own.empty()) {
            n.offGeneration = false;
            n.generation = n.LEVEL;
            s_.tables.generationsDrawn.insert(n.LEVEL);
            continue;
        }
        n.offGeneration = !hasGeneration(own, n.LEVEL);
        n.generation = hasGeneration(own, walked[i]) ? walked[i] : *nearestGeneration(own);
        for (const int g : own)
            s_.tables.generationsDrawn.insert(g);
    }
}

void RowSettling::settleRows()
{
    const int count = static_cast<int>(s_.tables.dxPers.size());
    if (count == 0)
        return;
    const std::vector<Generations> generations = lineGenerations(s_.tables, s_.ctx.tab->PersID);
    std::vector<int> walked;
    walked.reserve(s_.tables.dxPers.size());
    for (const PersNode& n : s_.tables.dxPers)
        walked.push_back(n.LEVEL);
    keepChildrenBelowParents(generations);
    markOffGenerationCards(generations, walked);
    const double step = s_.W + s_.G;
    // The rows in the order the walk left their cards (the table's order on a tie).
    std::map<int, std::vector<int>> byLevel;
    for (int i = 0; i < count; ++i)
        byLevel[s_.tables.dxPers[static_cast<size_t>(i)].LEVEL].push_back(i);
    std::vector<double> xs(static_cast<size_t>(count), 0.0);
    std::vector<std::vector<int>> rows;
    rows.reserve(byLevel.size());
    for (auto& [level, cards] : byLevel) {
        std::vector<int> placed, unplaced;
        for (const int i : cards)
            (s_.tables.dxPers[static_cast<size_t>(i)].X ? placed : unplaced).push_back(i);
        std::stable_sort(placed.begin(), placed.end(), [this](int a, int b) {
            return *s_.tables.dxPers[static_cast<size_t>(a)].X < *s_.tables.dxPers[static_cast<size_t>(b)].X;
        });
        std::vector<double> targets;
        for (const int i : placed)
            targets.push_back(*s_.tables.dxPers[static_cast<size_t>(i)].X);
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
    const int rootRow = s_.tables.persRow(s_.ctx.tab->PersID);
    const long long origin = rootRow >= 0 ? std::llround(xs[static_cast<size_t>(rootRow)]) : 0;
    for (int i = 0; i < count; ++i) {
        PersNode& n = s_.tables.dxPers[static_cast<size_t>(i)];
        n.X = static_cast<int>(std::llround(xs[static_cast<size_t>(i)]) - origin);
        n.Y = placement_.GetLevelY(n.LEVEL);
    }
}

void RowSettling::packRows(std::vector<std::vector<int>>& rows, std::vector<double>& xs)
{
    const double step = s_.W + s_.G;
    const size_t count = xs.size();
    // What each card is drawn toward: x of another card plus an offset.
    struct Link {
        int other;
        double offset;
        double weight;
    };
    std::vector<std::vector<Link>> links(count);
    const QHash<int, std::vector<int>> natural = s_.tables.childrenByFamily(false);
    const QHash<int, std::vector<int>> adopted = s_.tables.childrenByFamily(true);
    for (const FamNode& fam : s_.tables.dxFam) {
        std::vector<int> parents;
        for (const int id : {fam.PERS1_ID, fam.PERS2_ID})
            if (const int row = id > 0 ? s_.tables.persRow(id) : -1; row >= 0)
                parents.push_back(row);
        if (parents.empty())
            continue;
        // A couple on one row stands side by side around the family's junction.
        QHash<int, double> junctionOffset;
        if (parents.size() == 2 && s_.tables.dxPers[static_cast<size_t>(parents[0])].LEVEL ==
                                       s_.tables.dxPers[static_cast<size_t>(parents[1])].LEVEL) {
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
            lowestParent = std::min(lowestParent, s_.tables.dxPers[static_cast<size_t>(p)].LEVEL);
        for (const int k : kids)
            if (const int level = s_.tables.dxPers[static_cast<size_t>(k)].LEVEL; level < lowestParent)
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
                targets[k] = std::clamp(targets[k], bandLeft + i * step, bandRight - s_.W - (n - 1 - i) * step);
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
        if (s_.ctx.checkCancel)
            s_.ctx.checkCancel();
        if (sweep == kPackingSweeps / 2 && widest && !widest->empty()) {
            const double width = static_cast<double>(widest->size()) * step - s_.G;
            const double centre =
                (xs[static_cast<size_t>(widest->front())] + xs[static_cast<size_t>(widest->back())] + s_.W) / 2;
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
                x = std::max(x, last + s_.W + s_.G);
            last = x;
            spans[static_cast<size_t>(row[k])] = {static_cast<int>(x), s_.W};
        }
    }
    const std::vector<int> shift = closeEmptyColumns(spans, s_.G);
    for (size_t i = 0; i < count; ++i)
        xs[i] = spans[i].x + shift[i];
}

} // namespace kl::charts
