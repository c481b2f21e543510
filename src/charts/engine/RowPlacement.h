#pragma once

#include "charts/engine/PedigreeState.h"

#include <vector>

namespace kl::charts {

class PedigreeRelatives;

// The rows of a card chart: where each new card goes on its level, the rows'
// heights, and parents placed over their children.
class RowPlacement {
public:
    RowPlacement(PedigreeState& state, PedigreeRelatives& relatives) : s_(state), relatives_(relatives) {}

    int PlaceOnLevel(const TPlaceParams& params, const TFamData* family);
    int GetLevelY(int level) const;
    bool IsRightOfLowerRow(int famId) const;
    void ComputeParentsX(int famId, int persId, int father, bool notDirect, int depth, int mother, int& fatherX,
                         int& motherX);
    void CentreOverChildren(int persId, int partnerId, int level, const std::vector<TChildData>& children);
    const TLevelData* levelRow(int level) const;

private:
    PedigreeState& s_;
    PedigreeRelatives& relatives_;
};

} // namespace kl::charts
