#pragma once

#include "charts/engine/ChartContext.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

namespace kl::charts {

class ButterflyChart;
struct ButterflyFamily;
struct ButterflyRow;

// The connector from a card edge (x0, y0) to a parent's card edge (x1, y1)
// bending at xm, in the template's line style; dir 1 on the man's side, -1
// on the woman's.
QString butterflyParentLine(const TemplateRow& t, int x0, int y0, int dir, int y1, int x1, int xm);
// The connector from a child card's top (x0, y0) to the anchor (xa, ya) on
// the couple's partner line, its run at ym; the mark where it meets.
// `childType` 2 (adoption) draws the line in the adoption style.
QString butterflyChildLine(const TemplateRow& t, int x0, int y0, bool mark, int ya, int xa, int ym, int childType = 1);

// The page of a laid-out butterfly chart: the head and style sheet, the card
// shapes and groups, the level bands, the cards of the couple, the ancestors
// and the children, and the connectors between them. It writes into the
// chart's PageLines and sets its caption, title height, card size and page path.
class ButterflyPage {
public:
    ButterflyPage(ButterflyChart& chart, ChartContext& ctx);
    ButterflyPage(const ButterflyPage&) = delete;
    ButterflyPage& operator=(const ButterflyPage&) = delete;

    // Writes the page with the card template `templId` and, outside site
    // mode, as "output_1.html" in the tab folder.
    void write(int templId);

private:
    struct CardBox;

    void writeHead();
    void writeStyles();
    // The shadow filter, the card shapes and the groups of every partner count.
    void writeShapes();
    // The level bands, the background picture, the title and the area group.
    void writeBands();
    // A title wider than the drawing widens the canvas; the canvas counts the title.
    void fitCanvasToTitle();

    // The card-group definitions of one partner count.
    QString ButterflyGroupDefs(int count);
    void RenderButterflyFamilyCard(ButterflyRow& row);
    void RenderButterflyCard(ButterflyRow& row);
    void renderConnectors();
    void renderPartnerLines(const ButterflyRow& row, qint64 gx, qint64 gy, const std::vector<const ButterflyFamily*>& sorted);
    // Writes a card; the line of its frame when it is a group of its own, else -1.
    int writeCard(CardBox box);
    // The group of a card's frame (the couple's, or a lone card's) opened, its frame drawn.
    void openFrame(ButterflyRow& row, const QString& frame, qint64 x, qint64 y);
    // A card alone in its frame (an ancestor's, a child's), with the frame's group.
    void writeFramedCard(ButterflyRow& row, const CardBox& box);
    QString uniqueId(const QString& base);
    // Lets the caller stop a long page (ChartContext::checkCancel).
    void checkCancel() const;

    ButterflyChart& chart_;
    ChartContext& ctx_;
    // The chart's page lines and tables, under the chart's own names.
    QStringList& PageLines;
    std::vector<ButterflyRow>& dxNodesT5;
    const std::vector<ButterflyFamily>& dxFamsT5;
    std::vector<ButterflyRow>& dxChildsT5;
    QString pictureRef_, visibility_; // the background picture's reference and visibility
    QSet<int> photoIds_;
    QSet<QString> ids_;            // ids written on the page
    QHash<QString, int> idSuffix_; // the last suffix each id base took
};

} // namespace kl::charts
