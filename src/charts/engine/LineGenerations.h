#pragma once

#include <optional>
#include <vector>

namespace kl::charts {

class NodeTables;

// A person's generations on a card chart, in ascending order: the lengths of
// its lines of drawn parents up from the root (1 the parents, 2 the
// grandparents) and of drawn children down (-1 the children). An ancestor met
// again through a cousin marriage has one for every length of line that
// reaches him.
using Generations = std::vector<int>;

// The generations of every card of `tables` (by row of dxPers) for the chart
// of `rootId`. A card no line reaches (a partner, a brother of an ancestor,
// his descendants) takes those of its nearest drawn relatives that have
// some: its partners', else one more than its children's, else one less than
// its parents'. A card joined to the root by no drawn link has none. Each
// card keeps at most `kMostGenerations` of them, so that data that makes a
// person his own ancestor cannot make the lines endless.
std::vector<Generations> lineGenerations(const NodeTables& tables, int rootId);
constexpr int kMostGenerations = 256;

// The generation nearest the root's (a positive one on a tie); none when empty.
std::optional<int> nearestGeneration(const Generations& g);
// The generation of the longest line: the highest when every one lies above
// the root's, the lowest when every one lies below; else the nearest.
std::optional<int> farthestGeneration(const Generations& g);
// The first generation from `from` on, going up (`step` 1) or down (-1).
std::optional<int> nextGeneration(const Generations& g, int from, int step);
bool hasGeneration(const Generations& g, int generation);

} // namespace kl::charts
