#pragma once

#include "charts/engine/ChartContext.h"
#include "charts/engine/KinshipTerms.h"
#include "charts/engine/NodeTables.h"
#include "charts/engine/PedigreeConnectors.h"
#include "charts/engine/PedigreeRelatives.h"
#include "charts/engine/PedigreeState.h"
#include "charts/engine/RowPlacement.h"

#include <QList>
#include <QString>

#include <memory>
#include <vector>

namespace kl::charts {

class ProjectReader;

// Card charts of kinds 0 to 3 (direct line, with brothers and sisters, direct
// and indirect relatives, full tree): the entry to the layout walk
// (`PedigreeWalk`, then `RowSettling`), the node data, and the HTML page with
// its inline SVG drawing (`PedigreePage`). The results of the last build and
// page are the chart's own fields (`PedigreeResults`).
class PedigreeChart : public PedigreeResults {
public:
    explicit PedigreeChart(ChartContext& context);
    ~PedigreeChart();
    PedigreeChart(const PedigreeChart&) = delete;
    PedigreeChart& operator=(const PedigreeChart&) = delete;

    ChartContext& context() { return ctx_; }
    NodeTables& tables() { return s_.tables; }
    const NodeTables& tables() const { return s_.tables; }

    // Loads the branch switches of the tab's root person (TREE_INFO) into dxTree.
    void LoadBranches();
    // Lays the chart out for a root and template, then loads the node data.
    // withData false keeps the loaded texts and photos and only moves cards.
    void BuildPedigree(int templId, int rootPersId, bool withData);
    // Page positions, drag offsets, canvas and (withData) person data, photos and texts.
    int LoadNodeData(bool withData);
    // Writes the page into PageLines and, outside site mode, "output_1.html".
    void RenderPedigree(int templId);
    // Page mode with all lists null; else the elements' geometry is collected.
    void RenderConnectors(std::vector<TPathCircleData>* paths, std::vector<TPathCircleData>* circles,
                          std::vector<TPathCircleData>* rects);
    // Adds and fills the card texts of newly added card fields.
    void RefreshCardTexts(const QList<int>& tags);

    // Relatives with the tab's display options applied (`PedigreeRelatives`).
    std::vector<TChildData> GetChildren(int famId) { return relatives_.GetChildren(famId); }
    std::vector<TFamData> GetPartners(int persId, int excludedPartner)
    {
        return relatives_.GetPartners(persId, excludedPartner);
    }
    int CountChildSlots(int famId) { return relatives_.CountChildSlots(famId); }
    TreeStatistics CalcTreeStatistics(int level) const { return relatives_.CalcTreeStatistics(level); }

    // Row geometry (`RowPlacement`).
    int PlaceOnLevel(const TPlaceParams& params, const TFamData* family)
    {
        return placement_.PlaceOnLevel(params, family);
    }
    int GetLevelY(int level) const { return placement_.GetLevelY(level); }
    const TLevelData* levelRow(int level) const { return placement_.levelRow(level); }

    // The kinship term of a new card (`KinshipTerms`).
    QString GetRelationLabel(int childType, int level, const QString& sex, int siblingKind, int partnerOf,
                             PersNode* row)
    {
        return kinship_.GetRelationLabel(childType, level, sex, siblingKind, partnerOf, row);
    }
    int genCnt() const { return s_.genCnt; }
    void setGenCnt(int n) { s_.genCnt = n; }

    // The y of a family's horizontal run (`PedigreeConnectors`): the runs
    // placed so far stay until the connectors are drawn.
    int PlaceHorizontalRun(int famId, int y, int xa, int xb, int away = 1)
    {
        return connectors_.PlaceHorizontalRun(famId, y, xa, xb, away);
    }

    // Every line walked in full (the chart window): the ancestors of a person
    // reached on several lines are walked again from each, so that the work
    // grows with the paths to an ancestor (2^generations in a royal house).
    // Off (the site's pages), a person met again is the one card the lines
    // lead to, and nothing beyond him is walked again: the work grows with
    // the persons on the chart.
    bool completeLines = true;
    // The generations drawn above and below the root's own (0: every one).
    // The site bounds its pages so: each page then holds the persons near its
    // root, however deep the tree, and a person beyond the bound has pages of
    // his own.
    int generationLimit = 0;

private:
    // One layout of the chart with the context's card size, then its node data.
    void layoutPass(int templId, int rootPersId, bool withData);
    // The rows' working state, emptied before and after each pass.
    void clearWorking();
    // The person data, photos and texts of every card.
    void loadPersonData(const QList<int>& tags, bool withPhotos);

    ChartContext& ctx_;
    std::unique_ptr<ProjectReader> reader_;
    PedigreeState s_;
    PedigreeRelatives relatives_;
    RowPlacement placement_;
    KinshipTerms kinship_;
    PedigreeConnectors connectors_;
};

} // namespace kl::charts
