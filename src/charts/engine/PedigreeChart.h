#pragma once

#include "charts/engine/ChartContext.h"
#include "charts/engine/LineGenerations.h"
#include "charts/engine/NodeTables.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <optional>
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

// Card charts of kinds 0 to 3 (direct line, with brothers and sisters, direct
// and indirect relatives, full tree): the layout walk, the node data, and the
// HTML page with its inline SVG drawing.
class PedigreeChart {
public:
    explicit PedigreeChart(ChartContext& context);
    ~PedigreeChart();
    PedigreeChart(const PedigreeChart&) = delete;
    PedigreeChart& operator=(const PedigreeChart&) = delete;

    ChartContext& context() { return ctx_; }
    NodeTables& tables() { return tables_; }
    const NodeTables& tables() const { return tables_; }

    // Loads the branch switches of the tab's root person (TREE_INFO) into dxTree.
    void LoadBranches();
    // Lays the chart out for a root and template, then loads the node data.
    // withData false keeps the loaded texts and photos and only moves cards.
    void BuildPedigree(int templId, int rootPersId, bool withData);
    // Page positions, drag offsets, canvas and (withData) person data, photos and texts.
    int LoadNodeData(bool withData);
    // Writes the page into PageLines and, outside site mode, "output_1.html".
    void RenderPedigree(int templId);
    void RenderCard(const PersNode& node);
    // Page mode with all lists null; else the elements' geometry is collected.
    void RenderConnectors(std::vector<TPathCircleData>* paths, std::vector<TPathCircleData>* circles,
                          std::vector<TPathCircleData>* rects);
    // Adds and fills the card texts of newly added card fields.
    void RefreshCardTexts(const QList<int>& tags);

    // Relatives with the tab's display options applied.
    std::vector<TChildData> GetChildren(int famId);
    std::vector<TChildData> GetSiblings(int famId, int persId);
    std::vector<TFamData> GetPartners(int persId, int excludedPartner);
    int CountChildSlots(int famId);
    // Whether an adopted child is listed: with the option on, or when the
    // child has no birth family to be drawn under.
    bool showsAdopted(int persId);
    void GetParentsFamily(int persId, int& father, int& mother, int& famId);
    void GetAdoptiveParentsFamily(int persId, int& father, int& mother, int& famId);
    TreeStatistics CalcTreeStatistics(int level) const;

    // Row geometry.
    int PlaceOnLevel(const TPlaceParams& params, const TFamData* family);
    int GetLevelY(int level) const;
    bool IsRightOfLowerRow(int famId) const;
    void ComputeParentsX(int famId, int persId, int father, bool notDirect, int depth, int mother, int& fatherX,
                         int& motherX);
    void CentreOverChildren(int persId, int partnerId, int level, const std::vector<TChildData>& children);
    const TLevelData* levelRow(int level) const;
    // Takes the card sizes of the context's template (a build does so itself).
    void applyTemplateSizes();

    // The kinship term of a new card; writes RELATION_TST on `row` unless adopted.
    QString GetRelationLabel(int childType, int level, const QString& sex, int siblingKind, int partnerOf,
                             PersNode* row);
    int genCnt() const { return genCnt_; }
    void setGenCnt(int n) { genCnt_ = n; }

    // Connector geometry: the y at which a family's horizontal run is drawn
    // (moved VShift away from its cards, lower or with `away` -1 higher, when
    // it would lie on another family's run), and the lines from one parent or
    // from a couple's junction to a child.
    int PlaceHorizontalRun(int famId, int y, int xa, int xb, int away = 1);
    void RenderParentChildPath(std::vector<TPathCircleData>* pathList, int famId, int px, int childType,
                               const QString& familyStroke, int radius, int cy, int cx, int py, int childId);
    void RenderCoupleChildPath(std::vector<TPathCircleData>* pathList, int famId, int jx, int childType,
                               const QString& familyStroke, bool close, int radius, int cy, int cx, int jy,
                               int childId);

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

    // Results of the last build and page.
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

private:
    // One layout of the chart with the context's card size, then its node data.
    void layoutPass(int templId, int rootPersId, bool withData);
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
    // After the walk: every card stands on its row, and no two cards of a row
    // overlap (a row is moved the least that keeps its cards their width and
    // gap apart, in their order). Every kind is then packed (`packRows`).
    void settleRows();
    // Puts every card on a row of its generations (`generations` by row of
    // dxPers), below the rows of its drawn parents and on its partners' row.
    void keepChildrenBelowParents(const std::vector<Generations>& generations);
    // Marks the cards that stand on none of their generations' rows
    // (`walked`: the rows the walk gave the cards).
    void markOffGenerationCards(const std::vector<Generations>& generations, const std::vector<int>& walked);
    // The chart made as narrow as its cards need: each row keeps its
    // order while cards are drawn toward their parents, partners and
    // children, then the strips no card covers are closed to one gap.
    void packRows(std::vector<std::vector<int>>& rows, std::vector<double>& xs);
    // The root's direct ancestors with the nearest generation each is reached at.
    void collectDirectLine(int root);
    // Whether a direct ancestor not yet on the chart must wait for its own
    // row: true unless it is placed as a direct ancestor (`directDepth`, else
    // -1) on the row of its nearest generation.
    bool heldForItsRow(int persId, int directDepth = -1) const;
    // Whether a row of cards at `level` (the root's 0) lies within the generation limit.
    bool withinLimit(int level) const { return generationLimit <= 0 || std::abs(level) <= generationLimit; }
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
    QString partnerTerm(const QString& placedSex, const QString& partnerSex, int level, bool divorced,
                        PersNode* row);
    QString ancestorTerm(int depth, const QString& sex, bool direct, int partnerOf, const QString& childSex);
    QString relationTst(int level);
    void fillChildDates(TChildData& c, int birthDateId);
    void sortChildren(std::vector<TChildData>& list) const;

    // Node data.
    void loadPersonData(const std::vector<int>& rows, const QList<int>& tags, bool withPhotos);
    void writeStockPictures();

    // Page.
    QString colorAttr();
    QString childLineAttr(const QString& familyAttr);

    ChartContext& ctx_;
    NodeTables tables_;
    std::unique_ptr<ProjectReader> reader_;

    // Working state of one build.
    int W_ = 130, H_ = 80, G_ = 20, V_ = 40;
    QHash<int, TLevelData> levels_;
    QHash<int, std::vector<int>> levelCards_; // rows of each level, in table order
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
    QHash<int, std::vector<int>> childRows_; // FAM_ID -> rows, kept while the walk sets FAM_ID
    QHash<int, int> childSlots_;
    int genCnt_ = 0;
    int testCounter_ = 1;
    // Persons with a photo file in the tab folder, listed once per page.
    std::optional<QSet<int>> photoIds_;
    // Whether this page's cards are written folded.
    bool foldCards_ = false;
    // The cards written so far whose markup is yet to be folded.
    struct FoldingCard {
        qsizetype groupLine = 0;
        QString id;
        QString markup;
    };
    std::vector<FoldingCard> foldingCards_;
    // Folds the cards written: the forms go at the end of `formsLine`.
    void foldWrittenCards(qsizetype formsLine);

    // Connector segments of one rendering: y -> runs.
    struct TSeg {
        int left = 0, right = 0, famId = 0;
    };
    struct THSegment {
        int y = 0;
        std::vector<TSeg> segs;
    };
    std::vector<THSegment> segments_;
    // The top of the card rows on the page, modulo the row height, while
    // connectors are drawn; a run wanted inside a row of cards moves into
    // the nearest gap between rows (between `from` and `to` where one lies).
    std::optional<int> rowBase_;
    int betweenRows(int y, int from, int to) const;
    QHash<int, int> segmentByY_; // the first level entry of each y
    // The left edges of the cards of each row, by the row's top on the page,
    // while connectors are drawn.
    std::map<int, std::vector<int>> rowCards_;
    // The x nearest `x` at which a vertical line from `top` to `bottom`
    // passes beside every card of the rows it crosses.
    int freeColumn(int x, int top, int bottom) const;
    // A card's place on the page while connectors are drawn.
    void cardPosition(const PersNode& p, int& x, int& y) const;
    // Where the lines of a couple's children start, and the radius of their
    // corners; `close` for partners side by side on one row.
    struct CoupleJunction {
        int x = 0, y = 0, radius = 0;
        bool close = false;
    };
    // The line joining two partners, round every other card.
    CoupleJunction RenderPartnerLine(std::vector<TPathCircleData>* paths, const FamNode& fam, const PersNode& p1,
                                     const PersNode& p2, const QString& lineAttr);
    void RenderOneParentChildren(std::vector<TPathCircleData>* paths, int famId, const PersNode& parent,
                                 const std::vector<int>& kids, const std::vector<int>& adoptedKids,
                                 const QString& lineAttr);
    // A line from (x0, y0), on or beside the parents' row, to (x1, y1) on the
    // row whose top is `toTop`, when rows of cards lie between them: it
    // crosses each of those rows through a free gap and runs along the gaps
    // between rows; empty when no row lies between.
    QString detourPath(int x0, int y0, int x1, int y1, int toTop) const;
    void emitPath(std::vector<TPathCircleData>* pathList, const QString& id, const QString& d, const QString& cls,
                  const QString& attr, bool tight = false);
    double lineDy() const;
    double lineDx() const;
    int titleOffset() const;
};

} // namespace kl::charts
