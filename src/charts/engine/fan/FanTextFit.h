#pragma once

#include "charts/engine/fan/FanGeometry.h"

#include <QString>

#include <vector>

namespace kl::charts {

class TextMeasure;

// Fitting the texts of a fan chart into their places: the root's lines into
// the central circle, a sector's lines along its arcs or radii. A text that
// does not fit is written smaller, down to a floor, and then a name is
// shortened at its end with an ellipsis; a date stays whole (smaller still
// when it must be). Nothing is written beyond its circle or sector, so no
// text covers another.
struct FanTextLine {
    QString text;
    double pt = 0;     // the size to write it at (points, as the page's rules)
    bool date = false; // dates are never shortened
    double y = 0;      // the root's lines: the base line
};

// The smallest size a text is made to fit at (names are shortened there);
// below it only dates go smaller, down to kFanLeastPt, still readable.
constexpr double kFanFloorPt = 6;
constexpr double kFanLeastPt = 5;
// A sector holds at most this many lines: its three, and a fourth when its
// dates of life go over two lines.
constexpr size_t kFanMostLines = 4;
// Room kept between a text and its sector's or circle's edge (pixels).
constexpr double kFanTextPad = 1.5;

// The root's lines (each with its base size) in a circle of `radius` around
// (cx, cy). Lines that fit at their sizes stand where the page has always
// put them: the first at cy - 5 per line, the next ones 15 lower; otherwise
// the block is centred at a pitch that shrinks with the size, and the dates
// of life go over two lines at their dash when one is too wide.
std::vector<FanTextLine> fitFanRootLines(const TextMeasure& measure, std::vector<FanTextLine> lines, double cy,
                                         double radius);

// The lines of a sector of `level` between `angleStart` and `angleEnd`
// (degrees), its ring narrowed by `gap`. The result may hold fewer lines
// than given (the last ones left out) when the sector cannot hold them all
// side by side, or one more when dates too long for one line go over two;
// the text paths are made for the lines returned.
std::vector<FanTextLine> fitFanSectorLines(const TextMeasure& measure, const FanGeometry& g, int gap, int level,
                                           double angleStart, double angleEnd, std::vector<FanTextLine> lines);

} // namespace kl::charts
