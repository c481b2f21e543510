#pragma once

#include <QRect>
#include <QSize>

#include <vector>

namespace kl::charts {

// How the print bitmap is cut into paper pages.
struct PrintLayout {
    int paperSize = 2; // 1 A5, 2 A4, 3 A3
    bool landscape = false;
    int scale = 100;   // print scale in percent, 5 to 100
    double factor = 2; // the bitmap's drawing factor
};

struct PrintGrid {
    int rows = 0, cols = 0;
    std::vector<int> xs, ys; // the page edges in bitmap pixels, the bitmap's edge last
    // The print scale in percent the pages take: the one asked, or a little
    // less where a last row or column would carry only a thin strip.
    double scale = 100;
    int pageCount() const { return rows * cols; }
    // Page n (from 1, row by row).
    QRect page(int n) const;
};

// The paper's size in millimetres for the layout's size and orientation.
QSize paperMillimetres(const PrintLayout& layout);
// The pages a bitmap is cut into. A last row or column that would carry less
// than a fifth of a page is saved by printing that little smaller.
PrintGrid computePrintGrid(QSize bitmap, const PrintLayout& layout);
// The print scale the preview uses: a scale below 5 or above 100 is held there.
int clampPrintScale(int scale);

} // namespace kl::charts
