#pragma once

#include "charts/engine/ChartContext.h"
#include "charts/engine/NodeTables.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

namespace kl::charts {

class ProjectReader;

// The figures of the persons on a chart or on one of its rows; -1 averages
// have no data.
struct TreeStatistics {
    int total = 0, males = 0, females = 0;
    int living = 0, livingMales = 0, livingFemales = 0;
    int lifeAll = -1, lifeMen = -1, lifeWomen = -1;
    int ageAll = -1, ageMen = -1, ageWomen = -1;
    int childrenPerFamily = -1;
    int unused1 = -1, unused2 = -1;
};

// One element of the connectors collected for moving them in an open page.
struct TPathCircleData {
    QString Id;
    QString Path;
    int X = 0;
    int Y = 0;
};

// What the last build and page of a card chart leave for their callers.
struct PedigreeResults {
    QString caption;          // "Template: <name>"
    QStringList debugLines;   // the branch candidates listed after a build
    QStringList PageLines;    // one item per page line; an item may hold "\r\n"
    QString PagePath;         // the tab folder's "output_1.html"
    // The folded cards' attributes by group id ("N<id>"), as the page holds
    // them: markup read back from the browser leaves them out.
    QHash<QString, QString> FoldedCards;
    int TitleHeight = 0;
    int LevelCount = 1;      // rows of cards
    int GenerationCount = 1; // generations drawn: rows may be more where ties move cards
    int HighLevel = 0;
    int LowLevel = 0;
    int RowsBeforeIndex = -1; // the last line before the level rows
    int LastRowIndex = -1;    // the last level row
    int TitleIndex = -1;      // the first title line; -1 without a title
};

// What the stages of a card chart share: the context, the cards and families
// on the chart, the project as read for this build, the card size and the
// rows of the layout. The stages (the walk, the rows, the connectors, the
// cards and the page) each take this and keep their own working state.
struct PedigreeState {
    PedigreeState(ChartContext& context, PedigreeResults& results, ProjectReader& projectReader)
        : ctx(context), out(results), reader(projectReader)
    {
    }
    PedigreeState(const PedigreeState&) = delete;
    PedigreeState& operator=(const PedigreeState&) = delete;

    // The top of the cards on the page: below the title unless the title
    // lies on a background picture that holds the whole chart.
    int titleOffset() const
    {
        const TBackData& back = ctx.tab->Back;
        return back.Enabled && back.ImageStyle == 1 ? 0 : out.TitleHeight;
    }
    // Takes the card sizes of the context's template.
    void applyTemplateSizes()
    {
        W = ctx.templ.CARD_WIDTH;
        H = ctx.templ.CARD_HEIGHT;
        G = ctx.templ.CARD_OFFSET;
        V = ctx.templ.LEVEL_OFFSET;
    }

    ChartContext& ctx;
    PedigreeResults& out;
    ProjectReader& reader;
    NodeTables tables;

    // The card size, the gap between cards and the gap between rows.
    int W = 130, H = 80, G = 20, V = 40;
    // The rows of one layout; emptied after each build.
    QHash<int, TLevelData> levels;
    QHash<int, std::vector<int>> levelCards; // rows of each level, in table order
    QHash<int, std::vector<int>> childRows;  // FAM_ID -> rows, kept while the walk sets FAM_ID
    QHash<int, int> childSlots;
    // The kinship terms' generation count and the test counter of RELATION_TST.
    int genCnt = 0;
    int testCounter = 1;
};

} // namespace kl::charts
