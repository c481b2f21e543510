#pragma once
// Whether a card chart keeps its generations on rows, judged from the lines
// it draws alone: a person's generations are the lengths of its lines of
// parents up from the root (or of children down), every line counted, so an
// ancestor reached along lines of different lengths has several. A person with no
// such line takes those of its nearest drawn relatives that have some: its
// partner's generations, else its drawn child's plus one, else its drawn
// parent's minus one (a brother: his parents').
//
// A card stands on its generation's row when its row is one of them. A card
// off those rows is forced there only by a partner drawn beside it (a
// marriage across generations), as a parent that cannot stand on any of its
// generations above a child (above the root's row) or as a child that
// cannot stand on any of its generations below a parent (a niece married to
// her uncle, below her father who stands right under his own parents), and
// stands right next to it. Every other card off its rows is a fault of the
// layout.
#include "charts/engine/PedigreeChart.h"

#include <QHash>
#include <QStringList>

#include <QSet>

#include <bitset>
#include <climits>
#include <cstdlib>
#include <vector>

namespace kl::test {

// Generation numbers from -255 to 255.
using GenerationSet = std::bitset<512>;
constexpr int kGenerationZero = 256;

inline bool hasGeneration(const GenerationSet& s, int g)
{
    return g > -kGenerationZero && g < kGenerationZero && s.test(static_cast<size_t>(g + kGenerationZero));
}

inline int highestGeneration(const GenerationSet& s)
{
    for (int i = 511; i >= 0; --i)
        if (s.test(static_cast<size_t>(i)))
            return i - kGenerationZero;
    return INT_MIN;
}

inline int lowestGeneration(const GenerationSet& s)
{
    for (int i = 0; i < 512; ++i)
        if (s.test(static_cast<size_t>(i)))
            return i - kGenerationZero;
    return INT_MAX;
}

// Each drawn person's generations: the lengths of its lines of parents up
// from the root's card (ancestors, positive) and of children down
// (descendants, negative), along the parent and child lines the chart draws.
inline std::vector<GenerationSet> drawnLines(const charts::NodeTables& t, int root,
                                             const std::vector<std::vector<int>>& parentsOf,
                                             const std::vector<std::vector<int>>& childrenOf)
{
    std::vector<GenerationSet> out(t.dxPers.size());
    const int start = t.persRow(root);
    if (start < 0)
        return out;
    for (const auto& [step, next] : {std::pair{1, &parentsOf}, std::pair{-1, &childrenOf}}) {
        QSet<int> ring{start};
        for (int length = 0; !ring.isEmpty() && std::abs(length) < kGenerationZero - 1; length += step) {
            QSet<int> further;
            for (const int p : std::as_const(ring)) {
                out[static_cast<size_t>(p)].set(static_cast<size_t>(length + kGenerationZero));
                for (const int q : (*next)[static_cast<size_t>(p)])
                    further.insert(q);
            }
            ring = further;
        }
    }
    return out;
}

struct GenerationRowsCheck {
    int cards = 0;       // cards with generations
    int onRow = 0;       // on a row of one of their generations
    int forced = 0;      // off them, forced there
    QStringList faults;  // off them, not forced: "person P (gens a..b) on row R"
    int highest = INT_MIN, lowest = INT_MAX; // generations the cards are of
    QHash<int, GenerationSet> generations;   // of the drawn persons
};

inline GenerationRowsCheck checkGenerationRows(const charts::PedigreeChart& chart, int root)
{
    const charts::NodeTables& t = chart.tables();
    const size_t count = t.dxPers.size();
    GenerationRowsCheck out;
    std::vector<std::vector<int>> partners(count), parentsOf(count), childrenOf(count);
    for (const charts::FamNode& f : t.dxFam) {
        const int a = f.PERS1_ID > 0 ? t.persRow(f.PERS1_ID) : -1, b = f.PERS2_ID > 0 ? t.persRow(f.PERS2_ID) : -1;
        if (a >= 0 && b >= 0 && a != b) {
            partners[static_cast<size_t>(a)].push_back(b);
            partners[static_cast<size_t>(b)].push_back(a);
        }
    }
    for (const auto& [p, c] : t.parentChildLinks()) {
        parentsOf[static_cast<size_t>(c)].push_back(p);
        childrenOf[static_cast<size_t>(p)].push_back(c);
    }
    std::vector<GenerationSet> gens = drawnLines(t, root, parentsOf, childrenOf);
    // Persons with no line of their own take the generations of their
    // nearest drawn relatives that have some, ring by ring (what a round
    // finds is taken at its end, so the table's order does not matter).
    for (int round = 0; round < 512; ++round) {
        std::vector<GenerationSet> next = gens;
        bool grew = false;
        for (size_t i = 0; i < count; ++i) {
            if (gens[i].any())
                continue;
            for (const int q : partners[i])
                next[i] |= gens[static_cast<size_t>(q)];
            if (next[i].none())
                for (const int c : childrenOf[i])
                    next[i] |= gens[static_cast<size_t>(c)] << 1;
            if (next[i].none())
                for (const int q : parentsOf[i])
                    next[i] |= gens[static_cast<size_t>(q)] >> 1;
            grew |= next[i].any();
        }
        gens = std::move(next);
        if (!grew)
            break;
    }
    std::vector<char> ok(count, 0);
    for (size_t i = 0; i < count; ++i)
        ok[i] = gens[i].none() || hasGeneration(gens[i], t.dxPers[i].LEVEL);
    std::vector<char> onRow = ok;
    for (bool changed = true; changed;) {
        changed = false;
        for (size_t i = 0; i < count; ++i) {
            if (ok[i])
                continue;
            const int level = t.dxPers[i].LEVEL;
            bool forced = false;
            for (const int q : partners[i])
                forced |= ok[static_cast<size_t>(q)] && t.dxPers[static_cast<size_t>(q)].LEVEL == level;
            if (level >= 0)
                for (const int c : childrenOf[i]) {
                    const int below = t.dxPers[static_cast<size_t>(c)].LEVEL;
                    forced |= ok[static_cast<size_t>(c)] && below == level - 1 && highestGeneration(gens[i]) <= below;
                }
            for (const int q : parentsOf[i]) {
                const int above = t.dxPers[static_cast<size_t>(q)].LEVEL;
                forced |= ok[static_cast<size_t>(q)] && above == level + 1 && lowestGeneration(gens[i]) >= above;
            }
            if (forced) {
                ok[i] = 1;
                changed = true;
            }
        }
    }
    for (size_t i = 0; i < count; ++i) {
        const charts::PersNode& n = t.dxPers[i];
        out.generations.insert(n.PERS_ID, gens[i]);
        if (gens[i].none())
            continue;
        ++out.cards;
        out.highest = std::max(out.highest, onRow[i] ? n.LEVEL : highestGeneration(gens[i]));
        out.lowest = std::min(out.lowest, onRow[i] ? n.LEVEL : lowestGeneration(gens[i]));
        if (onRow[i])
            ++out.onRow;
        else if (ok[i])
            ++out.forced;
        else
            out.faults << QStringLiteral("person %1 (generations %2..%3) on row %4")
                              .arg(n.PERS_ID).arg(lowestGeneration(gens[i])).arg(highestGeneration(gens[i])).arg(n.LEVEL);
    }
    return out;
}

} // namespace kl::test
