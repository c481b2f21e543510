#include "charts/engine/LineGenerations.h"

#include "charts/engine/NodeTables.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace kl::charts {

namespace {

struct Relatives {
    std::vector<std::vector<int>> parents, children, partners; // rows of dxPers
};

Relatives drawnRelatives(const NodeTables& t)
{
    const size_t count = t.dxPers.size();
    Relatives r{std::vector<std::vector<int>>(count), std::vector<std::vector<int>>(count),
                std::vector<std::vector<int>>(count)};
    for (const auto& [p, c] : t.parentChildLinks()) {
        r.parents[static_cast<size_t>(c)].push_back(p);
        r.children[static_cast<size_t>(p)].push_back(c);
    }
    for (const FamNode& f : t.dxFam) {
        const int a = f.PERS1_ID > 0 ? t.persRow(f.PERS1_ID) : -1, b = f.PERS2_ID > 0 ? t.persRow(f.PERS2_ID) : -1;
        if (a >= 0 && b >= 0 && a != b) {
            r.partners[static_cast<size_t>(a)].push_back(b);
            r.partners[static_cast<size_t>(b)].push_back(a);
        }
    }
    return r;
}

// Sorted, without repeats, at most the allowed number (those nearest the root's generation kept).
void tidy(Generations& g)
{
    std::sort(g.begin(), g.end());
    g.erase(std::unique(g.begin(), g.end()), g.end());
    if (g.size() > static_cast<size_t>(kMostGenerations)) {
        std::sort(g.begin(), g.end(), [](int a, int b) { return std::abs(a) < std::abs(b) || (std::abs(a) == std::abs(b) && a > b); });
        g.resize(static_cast<size_t>(kMostGenerations));
        std::sort(g.begin(), g.end());
    }
}

// The lengths of the lines from the root's card along `next` (parents with
// `step` 1, children with -1), ring by ring: every card of a ring is one
// step further than the cards of the ring before.
void walkLines(int start, int step, const std::vector<std::vector<int>>& next, std::vector<Generations>& out,
               std::vector<int>& found)
{
    std::vector<int> stamp(out.size(), INT_MIN);
    std::vector<int> ring{start};
    for (int length = 0; !ring.empty(); length += step) {
        std::vector<int> further;
        for (const int p : ring) {
            const size_t sp = static_cast<size_t>(p);
            // A person who is his own ancestor is met again and again; his
            // lines end once he holds as many as a card keeps.
            if (found[sp] >= kMostGenerations)
                continue;
            ++found[sp];
            out[sp].push_back(length);
            for (const int q : next[sp])
                if (stamp[static_cast<size_t>(q)] != length) {
                    stamp[static_cast<size_t>(q)] = length;
                    further.push_back(q);
                }
        }
        ring = std::move(further);
    }
}

} // namespace

std::vector<Generations> lineGenerations(const NodeTables& tables, int rootId)
{
    const size_t count = tables.dxPers.size();
    std::vector<Generations> out(count);
    const int start = tables.persRow(rootId);
    if (start < 0)
        return out;
    const Relatives r = drawnRelatives(tables);
    {
        std::vector<int> up(count, 0), down(count, 0);
        walkLines(start, 1, r.parents, out, up);
        walkLines(start, -1, r.children, out, down);
    }
    for (Generations& g : out)
        tidy(g);
    // Cards without lines, ring by ring outward from those with some: each
    // takes its relatives' that had theirs a ring before, so that the result
    // does not depend on the order of the table.
    std::vector<int> ring;
    for (size_t i = 0; i < count; ++i)
        if (!out[i].empty())
            ring.push_back(static_cast<int>(i));
    std::vector<char> asked(count, 0);
    while (!ring.empty()) {
        std::vector<int> candidates;
        for (const int p : ring)
            for (const auto* list : {&r.partners, &r.children, &r.parents})
                for (const int q : (*list)[static_cast<size_t>(p)])
                    if (out[static_cast<size_t>(q)].empty() && !asked[static_cast<size_t>(q)]) {
                        asked[static_cast<size_t>(q)] = 1;
                        candidates.push_back(q);
                    }
        std::vector<std::pair<int, Generations>> taken;
        for (const int i : candidates) {
            const size_t si = static_cast<size_t>(i);
            asked[si] = 0;
            Generations g;
            const auto take = [&](const std::vector<int>& from, int shift) {
                for (const int q : from)
                    for (const int k : out[static_cast<size_t>(q)])
                        g.push_back(k + shift);
            };
            take(r.partners[si], 0);
            if (g.empty())
                take(r.children[si], 1);
            if (g.empty())
                take(r.parents[si], -1);
            tidy(g);
            taken.emplace_back(i, std::move(g));
        }
        ring.clear();
        for (auto& [i, g] : taken) {
            out[static_cast<size_t>(i)] = std::move(g);
            ring.push_back(i);
        }
    }
    return out;
}

std::optional<int> nearestGeneration(const Generations& g)
{
    std::optional<int> best;
    for (const int k : g)
        if (!best || std::abs(k) < std::abs(*best) || (std::abs(k) == std::abs(*best) && k > *best))
            best = k;
    return best;
}

std::optional<int> farthestGeneration(const Generations& g)
{
    if (g.empty())
        return std::nullopt;
    if (g.front() > 0)
        return g.back();
    if (g.back() < 0)
        return g.front();
    return nearestGeneration(g);
}

std::optional<int> nextGeneration(const Generations& g, int from, int step)
{
    if (step > 0) {
        const auto it = std::lower_bound(g.begin(), g.end(), from);
        return it == g.end() ? std::nullopt : std::optional<int>(*it);
    }
    const auto it = std::upper_bound(g.begin(), g.end(), from);
    return it == g.begin() ? std::nullopt : std::optional<int>(*std::prev(it));
}

bool hasGeneration(const Generations& g, int generation) { return std::binary_search(g.begin(), g.end(), generation); }

} // namespace kl::charts
