#pragma once
// What a card chart's drawing must hold whatever the tree: no two cards
// overlap, no connector runs through a card, and (for the full tree) the
// cards fill the drawing's width.
#include "charts/engine/PedigreeChart.h"
#include "charts/engine/RowPacking.h"
#include "platform/db/Statement.h"
#include "support/ChartRows.h"

#include <QSet>

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace kl::test {

// How much wider than its widest row of cards a chart may be drawn.
constexpr double kWidestRowBar = 1.3;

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

// A straight piece of a connector.
struct Segment {
    QString id;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// The straight pieces of an SVG path of the card charts (M, V, H and L; the
// rounded corners' A commands only move the pen).
inline std::vector<Segment> pathSegments(const QString& id, const QString& d)
{
    static const QRegularExpression separators(QStringLiteral("[ ,]+"));
    const QStringList t = d.split(separators, Qt::SkipEmptyParts);
    std::vector<Segment> out;
    double x = 0, y = 0;
    for (int i = 0; i < t.size();) {
        const QString c = t[i++];
        auto num = [&]() { return i < t.size() ? t[i++].toDouble() : 0.0; };
        if (c == QLatin1String("M")) {
            x = num();
            y = num();
        } else if (c == QLatin1String("V")) {
            const double ny = num();
            out.push_back({id, x, y, x, ny});
            y = ny;
        } else if (c == QLatin1String("H")) {
            const double nx = num();
            out.push_back({id, x, y, nx, y});
            x = nx;
        } else if (c == QLatin1String("L")) {
            const double nx = num(), ny = num();
            out.push_back({id, x, y, nx, ny});
            x = nx;
            y = ny;
        } else if (c == QLatin1String("A")) {
            for (int k = 0; k < 5; ++k)
                num();
            x = num();
            y = num();
        }
    }
    return out;
}

// Whether the segment passes through the open box (Liang-Barsky clipping).
inline bool segmentCrossesBox(const Segment& s, double left, double top, double right, double bottom)
{
    if (left >= right || top >= bottom)
        return false;
    double t0 = 0, t1 = 1;
    const double dx = s.x2 - s.x1, dy = s.y2 - s.y1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {s.x1 - left, right - s.x1, s.y1 - top, bottom - s.y1};
    for (int k = 0; k < 4; ++k) {
        if (p[k] == 0) {
            if (q[k] <= 0)
                return false;
            continue;
        }
        const double r = q[k] / p[k];
        if (p[k] < 0)
            t0 = std::max(t0, r);
        else
            t1 = std::min(t1, r);
        if (t0 >= t1)
            return false;
    }
    return true;
}

// Connectors whose straight pieces run through a card's box (more than
// `reach` into it: lines may end inside a frame picture), as "id through card".
inline QStringList connectorsThroughCards(charts::PedigreeChart& chart, double reach = 1)
{
    const int w = chart.context().templ.CARD_WIDTH, h = chart.context().templ.CARD_HEIGHT;
    std::vector<charts::TPathCircleData> paths, circles, rects;
    chart.RenderConnectors(&paths, &circles, &rects);
    std::vector<CardBox> boxes = cardBoxes(chart);
    const int titleH = chart.TitleHeight;
    std::sort(boxes.begin(), boxes.end(), [](const CardBox& a, const CardBox& b) { return a.x < b.x; });
    QStringList faults;
    for (const charts::TPathCircleData& p : paths)
        for (const Segment& s : pathSegments(p.Id, p.Path)) {
            const double lo = std::min(s.x1, s.x2), hi = std::max(s.x1, s.x2);
            auto from = std::lower_bound(boxes.begin(), boxes.end(), lo - w,
                                         [](const CardBox& b, double x) { return b.x < x; });
            for (auto it = from; it != boxes.end() && it->x <= hi; ++it) {
                const double top = it->y + titleH;
                if (segmentCrossesBox(s, it->x + reach, top + reach, it->x + w - reach, top + h - reach))
                    faults << QStringLiteral("%1 through card %2").arg(s.id).arg(it->persId);
            }
        }
    return faults;
}

// Cards that do not stand below a parent drawn above them by a connector, as
// "child under parent". Where the parent reaches the child by going up to
// drawn parents and across to drawn partners (a son married to his mother,
// someone his own ancestor), the child cannot stand below that parent and
// is left out.
inline QStringList childrenNotBelowParents(const charts::PedigreeChart& chart)
{
    const charts::NodeTables& t = chart.tables();
    auto parentsOf = [&t](const charts::PersNode& c) {
        std::vector<int> out;
        for (const int famId : {c.FAM_ID, c.FAM_P_ID})
            if (const charts::FamNode* fam = famId > 0 ? t.fam(famId) : nullptr)
                for (const int id : {fam->PERS1_ID, fam->PERS2_ID})
                    if (id > 0 && id != c.PERS_ID && t.pers(id))
                        out.push_back(id);
        return out;
    };
    QHash<int, QList<int>> partners;
    for (const charts::FamNode& f : t.dxFam)
        if (f.PERS1_ID > 0 && f.PERS2_ID > 0 && t.pers(f.PERS1_ID) && t.pers(f.PERS2_ID)) {
            partners[f.PERS1_ID] << f.PERS2_ID;
            partners[f.PERS2_ID] << f.PERS1_ID;
        }
    auto reaches = [&](int from, int target) {
        QSet<int> seen{from};
        std::vector<int> todo{from};
        while (!todo.empty()) {
            const int p = todo.back();
            todo.pop_back();
            std::vector<int> next = parentsOf(*t.pers(p));
            for (const int q : partners.value(p))
                next.push_back(q);
            for (const int q : next) {
                if (q == target)
                    return true;
                if (!seen.contains(q)) {
                    seen.insert(q);
                    todo.push_back(q);
                }
            }
        }
        return false;
    };
    QStringList faults;
    for (const charts::PersNode& c : t.dxPers)
        for (const int parentId : parentsOf(c)) {
            const charts::PersNode* p = t.pers(parentId);
            if (p->LEVEL <= c.LEVEL && !reaches(parentId, c.PERS_ID))
                faults << QStringLiteral("%1 (level %2) under %3 (level %4)")
                              .arg(c.PERS_ID).arg(c.LEVEL).arg(p->PERS_ID).arg(p->LEVEL);
        }
    return faults;
}

// The width the written page's cards span over the width its widest row of
// cards needs side by side.
inline double widestRowRatio(const charts::PedigreeChart& chart)
{
    const charts::TemplateRow& t = const_cast<charts::PedigreeChart&>(chart).context().templ;
    return pageWidestRowRatio(chart.PagePath, t.CARD_OFFSET);
}

// The persons joined to `root` by family links: partners, parents and their
// children, adopted ones where they have no birth family.
inline QSet<int> familyGroup(db::Connection& conn, int root)
{
    QHash<int, QSet<int>> links;
    db::Statement st(conn, QStringLiteral("SELECT F.PERS1_ID, F.PERS2_ID, C.PERS_ID FROM FAM F "
                                          "LEFT JOIN CHILD C ON C.FAM_ID = F.FAM_ID AND (C.TYPE_ID = 1 OR NOT EXISTS "
                                          "(SELECT 1 FROM CHILD N WHERE N.PERS_ID = C.PERS_ID AND N.TYPE_ID = 1))"));
    while (st.step()) {
        std::vector<int> members;
        for (int col = 0; col < 3; ++col)
            if (!st.isNull(col))
                members.push_back(static_cast<int>(st.int64(col)));
        for (const int a : members)
            for (const int b : members)
                if (a != b)
                    links[a].insert(b);
    }
    QSet<int> seen{root};
    std::vector<int> todo{root};
    while (!todo.empty()) {
        const int p = todo.back();
        todo.pop_back();
        for (const int q : links.value(p))
            if (!seen.contains(q)) {
                seen.insert(q);
                todo.push_back(q);
            }
    }
    return seen;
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
