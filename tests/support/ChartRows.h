#pragma once
// The rows of a card chart read back from its written page: each card's box
// as the page places it (folded cards unfolded first), rows told apart by the
// cards' tops. Knows nothing of how the engine placed the cards, so a figure
// taken from it tells what a reader of the page sees.

#include "charts/engine/CardSupport.h"

#include <QFile>
#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <map>
#include <vector>

namespace kl::test {

struct PageCard {
    double x = 0, y = 0, w = 0, h = 0;
    int persId = 0; // the person the card shows
};

// Every card of a card chart's page: its clickable frame ("stRectCard"),
// moved by its group's own offset.
inline std::vector<PageCard> pageCards(const QString& page)
{
    const QString whole = charts::unfoldCards(page);
    static const QRegularExpression groupRe(QStringLiteral("<g class=\"g_node\"([^>]*)>"));
    static const QRegularExpression idRe(QStringLiteral("\\bid=\"N(-?[0-9]+)\""));
    static const QRegularExpression shiftRe(QStringLiteral("transform=\"translate\\((-?[0-9.]+)[ ,](-?[0-9.]+)\\)\""));
    static const QRegularExpression frameRe(QStringLiteral(
        "<rect x=\"(-?[0-9.]+)\" y=\"(-?[0-9.]+)\" width=\"([0-9.]+)\" height=\"([0-9.]+)\" class=\"stRectCard\""));
    std::vector<PageCard> cards;
    for (auto it = groupRe.globalMatch(whole); it.hasNext();) {
        const QRegularExpressionMatch g = it.next();
        double dx = 0, dy = 0;
        if (const QRegularExpressionMatch s = shiftRe.match(g.captured(1)); s.hasMatch()) {
            dx = s.captured(1).toDouble();
            dy = s.captured(2).toDouble();
        }
        const QRegularExpressionMatch f = frameRe.match(whole, g.capturedEnd());
        if (!f.hasMatch())
            continue;
        cards.push_back({f.captured(1).toDouble() + dx, f.captured(2).toDouble() + dy, f.captured(3).toDouble(),
                         f.captured(4).toDouble(), idRe.match(g.captured(1)).captured(1).toInt()});
    }
    return cards;
}

// The width the page's cards span over the width its widest row of cards
// needs side by side, `gap` apart: 1 for a drawing with no stretch wider than
// its widest row, more for long empty stretches between cards. 0 without cards.
inline double pageWidestRowRatio(const QString& pagePath, double gap)
{
    QFile file(pagePath);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const std::vector<PageCard> cards = pageCards(QString::fromUtf8(file.readAll()));
    if (cards.empty())
        return 0;
    double left = cards.front().x, right = cards.front().x + cards.front().w;
    std::map<long long, std::pair<int, double>> rows; // top → cards, their width
    for (const PageCard& c : cards) {
        left = std::min(left, c.x);
        right = std::max(right, c.x + c.w);
        auto& row = rows[static_cast<long long>(c.y)];
        ++row.first;
        row.second += c.w;
    }
    double widest = 0;
    for (const auto& [top, row] : rows)
        widest = std::max(widest, row.second + (row.first - 1) * gap);
    return widest > 0 ? (right - left) / widest : 0;
}

// The width the page's cards span over the width the cards of the chart's
// widest generation need side by side, `gap` apart: the packing keeps every
// row within a band around its widest row, but a row may hold cards moved
// from other generations; this figure measures the drawing against its
// generations, which no clamp of the rows decides. `generations` holds each
// card's generation (the walk's, not the row it is drawn on). 0 without cards.
inline double pageWidestGenerationRatio(const QString& pagePath, const std::vector<int>& generations, double cardWidth,
                                        double gap)
{
    QFile file(pagePath);
    if (!file.open(QIODevice::ReadOnly) || generations.empty())
        return 0;
    const std::vector<PageCard> cards = pageCards(QString::fromUtf8(file.readAll()));
    if (cards.empty())
        return 0;
    double left = cards.front().x, right = cards.front().x + cards.front().w;
    for (const PageCard& c : cards) {
        left = std::min(left, c.x);
        right = std::max(right, c.x + c.w);
    }
    std::map<int, int> perGeneration;
    int widest = 0;
    for (const int g : generations)
        widest = std::max(widest, ++perGeneration[g]);
    const double need = widest * cardWidth + (widest - 1) * gap;
    return need > 0 ? (right - left) / need : 0;
}

} // namespace kl::test
