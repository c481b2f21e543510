#pragma once

#include "charts/engine/PedigreeState.h"

#include <vector>

namespace kl::charts {

// The relatives of a person as a card chart shows them, with the tab's
// display options applied, and the figures of the persons on the chart.
class PedigreeRelatives {
public:
    explicit PedigreeRelatives(PedigreeState& state) : s_(state) {}

    std::vector<TChildData> GetChildren(int famId);
    std::vector<TChildData> GetSiblings(int famId, int persId);
    std::vector<TFamData> GetPartners(int persId, int excludedPartner);
    // Counted once per family and build.
    int CountChildSlots(int famId);
    // Whether an adopted child is listed: with the option on, or when the
    // child has no birth family to be drawn under.
    bool showsAdopted(int persId);
    void GetParentsFamily(int persId, int& father, int& mother, int& famId);
    void GetAdoptiveParentsFamily(int persId, int& father, int& mother, int& famId);
    // The persons of the chart (`level` -250) or of one row.
    TreeStatistics CalcTreeStatistics(int level) const;

private:
    void fillChildDates(TChildData& c, int birthDateId);
    void sortChildren(std::vector<TChildData>& list) const;

    PedigreeState& s_;
};

} // namespace kl::charts
