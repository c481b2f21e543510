#pragma once

#include <vector>

namespace kl::charts {

// Positions for the cards of one row, in their order: as near to `targets`
// as the weights ask (least squares) while each stands at least `step` right
// of the one before. Cards already that far apart stay where they are.
std::vector<double> separateInOrder(const std::vector<double>& targets, const std::vector<double>& weights,
                                    double step);

// One card's left edge and width, on any row.
struct CardSpan {
    int x = 0;
    int width = 0;
};

// The shift of each card that closes the vertical strips no card covers on
// any row down to `gap`: cards keep their order and alignment across rows,
// and neighbours on one row stay at least `gap` apart.
std::vector<int> closeEmptyColumns(const std::vector<CardSpan>& cards, int gap);

// The width the cards cover together (the union of their horizontal extents).
long long coveredWidth(const std::vector<CardSpan>& cards);

// The width the fullest row needs: its cards side by side, `gap` apart
// (`levels` holds each card's row).
long long widestRowWidth(const std::vector<int>& levels, int cardWidth, int gap);

} // namespace kl::charts
