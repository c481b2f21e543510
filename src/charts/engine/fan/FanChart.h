#pragma once

#include "charts/engine/SvgHelpers.h"

#include "charts/engine/ChartContext.h"
#include "charts/engine/fan/FanGeometry.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace kl::charts {

class ProjectReader;

// The fan chart (kind 4): the root in a central circle and the root's
// ancestors in rings of sectors, written as a page with one SVG drawing.
class FanChart {
public:
    explicit FanChart(ChartContext& ctx);
    ~FanChart();

    // The sector table of the tab's root: every level complete, the father's
    // half before the mother's. Levels stop at the first one without a person
    // or at `maxGenerations` (the root is level 1). A person met again on a
    // sector's own line to the root is drawn there but not followed further.
    void BuildFanChart();
    // Adds the sectors of level + 1 under every sector of `level`, and the
    // further levels while persons remain.
    void AddFanGeneration(int level);
    // Writes the page of the sector table with the fan template `templId`
    // (TEMPL_C; without a master connection the context's template is used)
    // into PageLines and, outside site mode, as "output_1.html" in the tab folder.
    void RenderFanChart(int templId);

    std::vector<FanNode> dxMemData;
    // The levels a fan may have; no template column holds it.
    int maxGenerations = 10;
    // Every level complete: a person met on several lines has his ancestors
    // on each, so that the sectors grow with the paths to an ancestor (up to
    // 2^levels - 1). Off, a person's parents get sectors once, beyond his
    // nearest sector; the fan then grows with its persons (the site's pages).
    bool completeRings = true;
    // Called with the number of sectors made so far while the table is built.
    std::function<void(qint64)> progress;

    QStringList PageLines;
    QString PagePath;
    // The chart title, one entry per line; only the first line is drawn.
    QStringList TitleLines;
    int TitleHeight = 0;
    // The space above and below the title's lines (the settings preview keeps a narrower one).
    int TitleMargin = kTitleMargin;
    int FanNodeCounter = 1;
    FanGeometry geometry; // the centre and ring widths of the last page
    QString caption;      // "Template: <name>"

private:
    void appendParents(const FanNode& child, bool follow, std::vector<int>& persons);
    void loadPersons(size_t firstRow, const std::vector<int>& persons);
    void fillColours();

    // The page, step by step.
    struct SectorStyle;
    // The title height, the levels drawn (an outermost one without a person
    // dropped), the canvas and the fan's centre.
    void layOutCanvas();
    // The page up to the drawing's area group; returns the line after which
    // the sectors' text paths are inserted.
    int writePageHead();
    void writeStyles();
    void writeRoot(const FanNode& row, const SectorStyle& s);
    // A ring sector and its texts; false when it holds no person.
    bool writeSector(const FanNode& row, const SectorStyle& s, QStringList& defs);
    // The cellular layout's connectors from a sector to its child's.
    void writeConnectors(const FanNode& row, const QHash<int, size_t>& byNode);
    // The page's end, the text paths in their place, and the page file.
    void finishPage(QStringList& defs, int defsAfter);

    ChartContext& ctx_;
    TemplateRow templ_;
    std::unique_ptr<ProjectReader> reader_;
};

} // namespace kl::charts
