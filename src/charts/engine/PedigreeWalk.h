#pragma once

#include "charts/engine/KinshipTerms.h"
#include "charts/engine/PedigreeRelatives.h"
#include "charts/engine/PedigreeState.h"
#include "charts/engine/RowPlacement.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <cstdlib>
#include <set>
#include <tuple>
#include <vector>

namespace kl::charts {

// The layout walk of card charts of kinds 0 to 3: which relatives appear, in
// which order they are placed and on which row. One walk lays out one pass
// of a build; its working state ends with it.
class PedigreeWalk {
public:
    // `completeLines` and `generationLimit` as the chart's own.
    PedigreeWalk(PedigreeState& state, bool completeLines, int generationLimit);
    PedigreeWalk(const PedigreeWalk&) = delete;
    PedigreeWalk& operator=(const PedigreeWalk&) = delete;

    // Places the root with its families, its ancestors and (the full tree)
    // the ancestors of the partners met on the way.
    void walk(int rootPersId);
    // After the node data: the persons with parents on the chart listed in
    // the debug lines, and the branch list (dxTree) made of them.
    void listBranches();

private:
    void PlacePersonWithFamilies(int persId, int excludedPartner, int level, bool showChildren, int siblingKind,
                                 int childType, int partnerOf, bool withLabels, const TPlaceParams& params,
                                 TFamData* family);
    void AddAncestors(int persId, int depth, bool direct, int partnerOf);
    void AddAdoptiveParents(int persId, int depth);
    // The children of a parent's other family, on the row below the parent's.
    void placeFamilyChildren(TFamData& entry, int depth, bool direct, bool adoptive, int siblingKind);
    void placeOtherPartners(int parentId, int excludedId, int depth, bool direct, bool adoptive, int siblingKind,
                            std::vector<TFamData>& partners);
    bool descends(const QString& sex) const;
    // The root's direct ancestors with the nearest generation each is reached at.
    void collectDirectLine(int root);
    // Whether a direct ancestor not yet on the chart must wait for its own
    // row: true unless it is placed as a direct ancestor (`directDepth`, else
    // -1) on the row of its nearest generation.
    bool heldForItsRow(int persId, int directDepth = -1) const;
    // Whether a row of cards at `level` (the root's 0) lies within the generation limit.
    bool withinLimit(int level) const { return generationLimit_ <= 0 || std::abs(level) <= generationLimit_; }
    // Whether the ancestors of a parent reached at `directDepth` (-1 off the
    // direct line) are walked from there: a direct ancestor's are walked
    // only from the row of its nearest generation, on the direct line.
    bool walksAbove(int persId, int directDepth) const;
    void addSideFamily(int partnerId, int level, int rootMark);
    void addShowParent(int persId);
    void addShowParentIfHasParents(int persId);
    void setCardPosition(PersNode& n, int x, int level);
    void setChildFamily(PersNode& n, int famId, int childType);
    PersNode& newCard(int persId, int level, int x);

    PedigreeState& s_;
    PedigreeRelatives relatives_;
    RowPlacement placement_;
    KinshipTerms kinship_;
    const bool completeLines_;
    const int generationLimit_;

    std::vector<TFamData> sideFamilies_;
    QSet<int> sideFamilyIds_;
    QStringList showParentList_;
    QSet<int> showParentIds_;
    QSet<int> walkingFamilies_; // persons on the current path of the family walk
    // How a person's families were walked: person, partner left out, children
    // shown, adopted, partner-of mark, kinship terms.
    using WalkKey = std::tuple<int, int, bool, bool, int, bool>;
    std::set<WalkKey> walkedFamilies_;
    QSet<int> walkingAncestors_; // persons on the current path of the ancestor walk
    // Without complete lines: the persons whose ancestors were walked, and
    // whether on the root's direct line.
    QHash<int, bool> ancestorsWalked_;
    QHash<int, int> directGeneration_; // the root's direct ancestors -> nearest generation
};

} // namespace kl::charts
