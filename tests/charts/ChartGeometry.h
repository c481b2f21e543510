#pragma once
// What a card chart's drawing must hold whatever the tree: no two cards
// overlap, no connector runs through a card, and (for the full tree) the
// cards fill the drawing's width.
#include "charts/engine/PedigreeChart.h"
#include "charts/engine/RowPacking.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace kl::test {

struct CardBox {
    int persId = 0;
    int x = 0, y = 0;
};

inline std::vector<CardBox> cardBoxes(const charts::PedigreeChart& chart)
{
    std::vector<CardBox> boxes;
    for (const charts::PersNode& n : chart.tables().dxPers)
        boxes.push_back({n.PERS_ID, n.X2 + n.OFFSET_X, n.Y2 + n.OFFSET_Y});
    return boxes;
}

// Pairs of cards whose boxes share any interior point, as "a/b".
inline QStringList overlappingCards(charts::PedigreeChart& chart)
{
    const int w = chart.context().templ.CARD_WIDTH, h = chart.context().templ.CARD_HEIGHT;
    std::vector<CardBox> boxes = cardBoxes(chart);
    std::sort(boxes.begin(), boxes.end(), [](const CardBox& a, const CardBox& b) { return a.x < b.x; });
    QStringList pairs;
    for (size_t i = 0; i < boxes.size(); ++i)
        for (size_t j = i + 1; j < boxes.size() && boxes[j].x < boxes[i].x + w; ++j)
            if (std::abs(boxes[j].y - boxes[i].y) < h)
                pairs << QStringLiteral("%1/%2").arg(boxes[i].persId).arg(boxes[j].persId);
    return pairs;
}

// A horizontal piece of a connector.
struct HorizontalRun {
    QString id;
    double y = 0, left = 0, right = 0;
};

// The horizontal pieces of an SVG path of the card charts (M, V, H, L and
// the rounded corners' A commands).
inline std::vector<HorizontalRun> horizontalRuns(const QString& id, const QString& d)
{
    static const QRegularExpression separators(QStringLiteral("[ ,]+"));
    const QStringList t = d.split(separators, Qt::SkipEmptyParts);
    std::vector<HorizontalRun> runs;
    double x = 0, y = 0;
    for (int i = 0; i < t.size();) {
        const QString c = t[i++];
        auto num = [&]() { return i < t.size() ? t[i++].toDouble() : 0.0; };
        if (c == QLatin1String("M")) {
            x = num();
            y = num();
        } else if (c == QLatin1String("V")) {
            y = num();
        } else if (c == QLatin1String("H")) {
            const double nx = num();
            runs.push_back({id, y, std::min(x, nx), std::max(x, nx)});
            x = nx;
        } else if (c == QLatin1String("L")) {
            const double nx = num(), ny = num();
            if (ny == y)
                runs.push_back({id, y, std::min(x, nx), std::max(x, nx)});
            x = nx;
            y = ny;
        } else if (c == QLatin1String("A")) {
            for (int k = 0; k < 5; ++k)
                num();
            x = num();
            y = num();
        }
    }
    return runs;
}

// Connectors whose horizontal piece runs through a card's box (more than
// `reach` into it: lines may end inside a frame picture), as "id through card".
inline QStringList connectorsThroughCards(charts::PedigreeChart& chart, double reach = 1)
{
    const int w = chart.context().templ.CARD_WIDTH, h = chart.context().templ.CARD_HEIGHT;
    std::vector<charts::TPathCircleData> paths, circles, rects;
    chart.RenderConnectors(&paths, &circles, &rects);
    std::map<int, std::vector<CardBox>> rows; // top edge -> cards
    for (const CardBox& b : cardBoxes(chart))
        rows[b.y].push_back(b);
    QStringList faults;
    for (const charts::TPathCircleData& p : paths)
        for (const HorizontalRun& r : horizontalRuns(p.Id, p.Path))
            for (const auto& [top, cards] : rows) {
                if (!(top + reach < r.y && r.y < top + h - reach))
                    continue;
                for (const CardBox& b : cards)
                    if (b.x + reach < r.right && r.left < b.x + w - reach)
                        faults << QStringLiteral("%1 through card %2").arg(r.id).arg(b.persId);
            }
    return faults;
}

// The part of the drawing's width that the cards cover together.
inline double cardCoverage(charts::PedigreeChart& chart, int canvasWidth)
{
    std::vector<charts::CardSpan> spans;
    const int w = chart.context().templ.CARD_WIDTH;
    for (const CardBox& b : cardBoxes(chart))
        spans.push_back({b.x, w});
    return canvasWidth > 0 ? static_cast<double>(charts::coveredWidth(spans)) / canvasWidth : 0.0;
}

} // namespace kl::test
