#include "charts/export/PrintGrid.h"

#include "platform/text/Numbers.h"

#include <algorithm>

namespace kl::charts {

namespace {

// Screen pixels per centimetre at 96 dots per inch.
constexpr double kPixelsPerCm = 37.795569;

int rnd(double v) { return static_cast<int>(text::roundHalfEven(v)); }

} // namespace

int clampPrintScale(int scale) { return std::clamp(scale, 5, 100); }

QSize paperMillimetres(const PrintLayout& l)
{
    QSize mm = l.paperSize == 1 ? QSize(148, 210) : l.paperSize == 3 ? QSize(297, 420) : QSize(210, 297);
    if (l.landscape)
        mm.transpose();
    return mm;
}

namespace {

PrintGrid gridAt(QSize bitmap, int pw, int ph, int f, double s)
{
    PrintGrid g;
    g.scale = s;
    for (int j = 0;; ++j) {
        const long long x = static_cast<long long>(text::roundHalfEven(100.0 / s * pw * j)) * f;
        if (x >= bitmap.width())
            break;
        g.xs.push_back(static_cast<int>(x));
    }
    for (int i = 0;; ++i) {
        const long long y = static_cast<long long>(text::roundHalfEven(100.0 / s * ph * i)) * f;
        if (y >= bitmap.height())
            break;
        g.ys.push_back(static_cast<int>(y));
    }
    g.cols = static_cast<int>(g.xs.size());
    g.rows = static_cast<int>(g.ys.size());
    // The far edges of the last column and row.
    g.xs.push_back(static_cast<int>(text::roundHalfEven(100.0 / s * pw * g.cols)) * f);
    g.ys.push_back(static_cast<int>(text::roundHalfEven(100.0 / s * ph * g.rows)) * f);
    return g;
}

// The scale at which `length` fits in `pages` pages of `step` pixels at scale
// s, when its last page would carry less than a fifth of a page; else s.
double fittedScale(int length, int pages, int step, double s)
{
    if (pages < 2 || step <= 0 || length - static_cast<long long>(step) * (pages - 1) >= step / 5.0)
        return s;
    return s * step * (pages - 1) / length;
}

} // namespace

PrintGrid computePrintGrid(QSize bitmap, const PrintLayout& l)
{
    const QSize mm = paperMillimetres(l);
    const int pw = rnd(mm.width() / 10.0 * kPixelsPerCm);
    const int ph = rnd(mm.height() / 10.0 * kPixelsPerCm);
    const int f = std::max(1, rnd(l.factor));
    PrintGrid g = gridAt(bitmap, pw, ph, f, clampPrintScale(l.scale));
    // A row or column of pages that would carry only a thin strip of the
    // chart is not printed: the chart is made that little smaller instead.
    for (int round = 0; round < 4; ++round) {
        const double s = std::min(fittedScale(bitmap.width(), g.cols, g.cols > 1 ? g.xs[1] : 0, g.scale),
                                  fittedScale(bitmap.height(), g.rows, g.rows > 1 ? g.ys[1] : 0, g.scale));
        if (s >= g.scale)
            break;
        // A hair smaller, so that rounding the edges never leaves a pixel over.
        g = gridAt(bitmap, pw, ph, f, s * 0.9999);
    }
    return g;
}

QRect PrintGrid::page(int n) const
{
    if (n < 1 || n > pageCount())
        return {};
    const int i = (n - 1) / cols, j = (n - 1) % cols;
    return QRect(QPoint(xs[j], ys[i]), QPoint(xs[j + 1] - 1, ys[i + 1] - 1));
}

} // namespace kl::charts
