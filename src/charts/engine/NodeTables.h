#pragma once

#include <QHash>
#include <QSet>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace kl::charts {

// One card of a chart of kinds 0 to 3 (a row of the person node table).
struct PersNode {
    int PERS_ID = 0;
    int FAM_ID = 0;   // the family the person hangs under as a child; 0 none
    int FAM_P_ID = 0; // the adoptive family whose parents are drawn; 0 none
    int CHILD_TYPE_ID = 0;
    int LEVEL = 0; // the row the card is drawn on
    // The person's generation (0 the root's, parents 1, children -1): while
    // the walk runs, the row it was first reached on; once the rows are
    // settled, one of the lengths of its lines to the root (that row when it
    // is one of them, else the one nearest the root's).
    int generation = 0;
    // Drawn on a row that is none of its generations: a partner or a parent
    // of someone drawn elsewhere forced it there. The card shows its generation.
    bool offGeneration = false;
    std::optional<int> X, Y;
    int X2 = 0, Y2 = 0;
    QString SEX;
    bool IS_LIFE = false;
    std::optional<int> AGE;
    std::optional<int> LIFE_TIME;
    std::optional<int> LIFE_TIME_TYPE;
    QString LIFE_TIME_STR;
    QString PERSON_NAME;
    int OFFSET_X = 0, OFFSET_Y = 0;
    QString RELATION;
    QString RELATION_TST;
    bool FAVORITE = false;
    QHash<int, QString> F; // card texts by tag ("F_<tag>")

    // The value a card field of `tagId` shows.
    QString cardValue(int tagId) const;
};

// One family drawn (a row of the family node table).
struct FamNode {
    int FAM_ID = 0;
    int PERS1_ID = -1;
    int PERS2_ID = -1;
    int TYPE_ID = 0;
    bool IS_RAZVOD = false;
};

// One row of the branch list: whether a person's parents are drawn.
struct TreeRow {
    int PERS_ID = 0;
    bool SHOW_PARENT = true;
    QString PERS_NAME;
};

// The node tables of one chart: persons, families and branches, each in
// table order with a hash from its key to the row.
class NodeTables {
public:
    std::vector<PersNode> dxPers;
    std::vector<FamNode> dxFam;
    std::vector<TreeRow> dxTree;

    PersNode* pers(int persId);
    const PersNode* pers(int persId) const;
    int persRow(int persId) const { return persIndex_.value(persId, -1); }
    PersNode& appendPers(int persId);
    FamNode* fam(int famId);
    const FamNode* fam(int famId) const;
    // Appends a family row unless the family has one.
    void addFam(int famId, int man, int woman);
    TreeRow* tree(int persId);
    void setTree(std::vector<TreeRow> rows);

    void clearPersFam();
    // Rebuilds the hashes after the rows were replaced wholesale.
    void reindex();

    // Each link from a drawn parent to a drawn child (natural or adoptive),
    // as rows of dxPers: parent row, child row.
    std::vector<std::pair<int, int>> parentChildLinks() const;
    // How many generations the cards are of: every generation of a person
    // reached along lines of different lengths counts, so the count follows
    // the lines, not the rows (rows may be more where partners share one).
    // Tables read back without those generations count each card's row, or
    // its own generation when it is drawn off its generations' rows.
    int generationCount() const;
    // The generations the layout found the cards to be of, with the rows
    // they stand on; empty until a layout sets it.
    QSet<int> generationsDrawn;

    // The rows whose FAM_ID (natural) or FAM_P_ID (adoptive) is the family, in table order.
    QHash<int, std::vector<int>> childrenByFamily(bool adoptive) const;

private:
    QHash<int, int> persIndex_;
    QHash<int, int> famIndex_;
    QHash<int, int> treeIndex_;
};

} // namespace kl::charts
