#pragma once

#include "charts/engine/LineGenerations.h"
#include "charts/engine/PedigreeState.h"

#include <utility>
#include <vector>

namespace kl::charts {

class RowPlacement;

// The last step of a card chart's layout, after the walk: every card stands
// on its row, and no two cards of a row overlap (a row is moved the least that
// keeps its cards their width and gap apart, in their order). Every kind is
// then packed (`packRows`).
class RowSettling {
public:
    RowSettling(PedigreeState& state, const RowPlacement& placement) : s_(state), placement_(placement) {}

    void settleRows();

private:
    // Puts every card on a row of its generations (`generations` by row of
    // dxPers), below the rows of its drawn parents and on its partners' row.
    void keepChildrenBelowParents(const std::vector<Generations>& generations);
    // Puts the root on row 0 and each of its ancestors on the generation of
    // its longest line, so that every parent stands above each of its
    // children however many lines lead to them; those cards hold their rows
    // (set in the result).
    std::vector<char> ancestorRows(const std::vector<Generations>& generations,
                                   const std::vector<std::pair<int, int>>& links);
    // The highest row each card that does not hold its own may take: below
    // every ancestor of it that holds a row, a row for each card between.
    std::vector<int> rowCeilings(const std::vector<char>& held, const std::vector<std::pair<int, int>>& links);
    // Marks the cards that stand on none of their generations' rows
    // (`walked`: the rows the walk gave the cards).
    void markOffGenerationCards(const std::vector<Generations>& generations, const std::vector<int>& walked);
    // The chart made as narrow as its cards need: each row keeps its
    // order while cards are drawn toward their parents, partners and
    // children, then the strips no card covers are closed to one gap.
    void packRows(std::vector<std::vector<int>>& rows, std::vector<double>& xs);

    PedigreeState& s_;
    const RowPlacement& placement_;
};

} // namespace kl::charts
