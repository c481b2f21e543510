#pragma once

#include "charts/engine/ChartContext.h"
#include "charts/engine/NodeTables.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace kl::charts {

class ProjectReader;

// A card of the butterfly: a person of the couple or of the two ancestries
// (dxNodesT5), or a child of the couple (dxChildsT5). `person` holds the
// person's data and card texts; its SEX and RELATION are the row's own.
struct ButterflyRow {
    int NODE_ID = 0;
    int PARENT_ID = -1; // the node this one is a parent of; -1 for the couple and children
    int LEVEL_NO = 0;
    QString TYPE;       // the side: "M" left of the couple, "F" right of it
    int COUNT_PARTNER = 0;
    int FAM_ID = 0;     // children: the family they belong to
    int CHILD_TYPE = 0; // children: 1 birth, 2 adoption
    qint64 X = 0, Y = 0; // the card's centre once laid out
    int ITEM_INDEX = -1;
    PersNode person;
};

// A family of the root that the chart shows (dxFamsT5), in SORT_NO order.
struct ButterflyFamily {
    int SORT_NO = 0;
    bool IS_MAIN = false;
    int FAM_ID = 0;
    int TYPE_FAM_ID = 0;
    bool IS_RAZVOD = false;
    QString LAST_NAME, FIRST_NAME, MIDDLE_NAME, MAR_LAST_NAME;
    PersNode person; // the partner; PERS_ID -1 when the family names none
};

// A level and side holding cards (dxLevelT5); level 0 has no side.
struct ButterflyLevel {
    int LEVEL_NO = 0;
    QString TYPE;
};

// The butterfly chart (kind 5): the root and partners in the centre, the
// root's ancestors on one side, the main partner's on the other and the
// couple's children below, written as a page with one SVG drawing.
class ButterflyChart {
public:
    explicit ButterflyChart(ChartContext& ctx);
    ~ButterflyChart();
    ButterflyChart(const ButterflyChart&) = delete;
    ButterflyChart& operator=(const ButterflyChart&) = delete;

    // Fills the four tables for the tab's root (PersID) by its PartnerMode,
    // PartnerID, PartnerOrder and ShowAdopChilds; sets HasSeveralPartners,
    // DisplayName, the title lines and the couple line; writes the photos and
    // stock pictures into the tab folder (not in site mode). Raises kl::Error
    // when the root person does not exist.
    void BuildButterfly();
    // Appends the father's row and ancestry, then the mother's, under the
    // first row of `person`. A person met before in this build is appended
    // again, but their ancestry is walked only once.
    void SetAncestorRelations(const QString& side, int person, int father, bool blood, int level, int mother);
    // Places every node and child (X, Y) and sets the tab's canvas, MaxLevelM,
    // MaxLevelF and CenterWidth. Every page needs a fresh layout.
    void LayoutTreeT5();
    // Writes the page with the card template `templId` into PageLines and,
    // outside site mode, as "output_1.html" in the tab folder.
    void RenderButterfly(int templId);

    // The root's group with several partners: each partner has a card of
    // its own, one below another a card and the vertical gap apart, in the
    // order of the family table; between the root and the partners' column
    // a gap wide enough for a line to every partner and a child line to
    // every family. One partner keeps the template's card offset.
    static int coupleGap(int cardOffset, int partners);
    static int partnerStep(int cardHeight);
    // The connector from a card edge (x0, y0) to a parent's card edge (x1, y1)
    // bending at xm; dir 1 on the man's side, -1 on the woman's.
    QString ButterflyParentLine(int x0, int y0, int dir, int y1, int x1, int xm) const;
    // The connector from a child card's top (x0, y0) to the anchor (xa, ya) on
    // the couple's partner line, its run at ym; the mark where it meets.
    // `childType` 2 (adoption) draws the line in the adoption style.
    QString ButterflyChildLine(int x0, int y0, bool mark, int ya, int xa, int ym, int childType = 1) const;

    // The persons the chart shows, each once: the couple, every partner of
    // the root (each has a card of its own), the ancestors and the children.
    int personCount() const;

    std::vector<ButterflyRow> dxNodesT5;
    std::vector<ButterflyFamily> dxFamsT5;
    std::vector<ButterflyRow> dxChildsT5;
    std::vector<ButterflyLevel> dxLevelT5;

    // The levels of ancestors drawn on each side (0: every one). The site
    // bounds its pages so; a person beyond the bound has pages of his own.
    int levelLimit = 0;
    // Called with the number of rows done while person data is filled.
    std::function<void(qint64)> progress;

    QStringList TitleLines; // "Family Chart:" and the couple line
    QString coupleLine;     // also the tab's DisplayName
    QStringList PageLines;  // one item per page line; an item may hold "\r\n"
    QString PagePath;
    QString caption; // "Template: <name>"
    int TitleHeight = 0;
    int CardWidth = 0;
    int CardHeight = 0;

private:
    void takeFamilies(int root, const QString& rootSex);
    void loadPersons();
    // Lets the caller stop a long build (ChartContext::checkCancel).
    void checkCancel() const;
    ButterflyRow* node(int nodeId);
    void indexNodes();
    // The layout, step by step: the template and the card size its texts
    // need; the cards' places, each column packed in its order; the
    // children's row below the couple; the whole moved to the top margin.
    void fitCardsToTexts();
    struct Column {
        int level = 0;
        std::vector<size_t> rows; // top to bottom
    };
    std::vector<Column> ancestorColumns() const;
    void placeAncestries(int maxLevelM, qint64 levelStep, qint64 centreWidth);
    void packAncestries();
    void placeChildren(int maxLevelM, qint64 levelStep, qint64 centreWidth, qint64 belowRoot);
    void moveToTopMargin();

    ChartContext& ctx_;
    std::unique_ptr<ProjectReader> reader_;
    QSet<int> walked_;               // persons whose ancestry is on the chart
    QHash<int, int> firstNode_;      // PERS_ID -> first node row
    QHash<int, int> nodeIndex_;      // NODE_ID -> node row
    QHash<int, std::vector<int>> parentRows_; // NODE_ID -> rows hanging from it
};

} // namespace kl::charts
