#pragma once

#include "charts/engine/PedigreeState.h"

#include <QHash>
#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace kl::charts {

// The lines of a laid-out card chart: partner lines, divorce and child marks,
// and the lines from parents to children, with colliding horizontal runs
// moved apart and runs and columns kept clear of the cards.
class PedigreeConnectors {
public:
    explicit PedigreeConnectors(PedigreeState& state) : s_(state) {}

    // Page mode (the lines written into the page) with all lists null; else
    // the elements' geometry is collected.
    void RenderConnectors(std::vector<TPathCircleData>* paths, std::vector<TPathCircleData>* circles,
                          std::vector<TPathCircleData>* rects);
    // The y at which a family's horizontal run is drawn (moved VShift away
    // from its cards, lower or with `away` -1 higher, when it would lie on
    // another family's run).
    int PlaceHorizontalRun(int famId, int y, int xa, int xb, int away = 1);
    // The lines from one parent or from a couple's junction to a child.
    void RenderParentChildPath(std::vector<TPathCircleData>* pathList, int famId, int px, int childType,
                               const QString& familyStroke, int radius, int cy, int cx, int py, int childId);
    void RenderCoupleChildPath(std::vector<TPathCircleData>* pathList, int famId, int jx, int childType,
                               const QString& familyStroke, bool close, int radius, int cy, int cx, int jy,
                               int childId);

private:
    QString colorAttr();
    QString childLineAttr(const QString& familyAttr);

    // Connector segments of one rendering: y -> runs.
    struct TSeg {
        int left = 0, right = 0, famId = 0;
    };
    struct THSegment {
        int y = 0;
        std::vector<TSeg> segs;
    };
    // A run wanted inside a row of cards moves into the nearest gap between
    // rows (between `from` and `to` where one lies).
    int betweenRows(int y, int from, int to) const;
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

    PedigreeState& s_;
    std::vector<THSegment> segments_;
    QHash<int, int> segmentByY_; // the first level entry of each y
    // The top of the card rows on the page, modulo the row height, while
    // connectors are drawn.
    std::optional<int> rowBase_;
    // The left edges of the cards of each row, by the row's top on the page,
    // while connectors are drawn.
    std::map<int, std::vector<int>> rowCards_;
};

} // namespace kl::charts
