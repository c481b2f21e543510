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

PrintGrid computePrintGrid(QSize bitmap, const PrintLayout& l)
{
    PrintGrid g;
    const QSize mm = paperMillimetres(l);
    const int pw = rnd(mm.width() / 10.0 * kPixelsPerCm);
    const int ph = rnd(mm.height() / 10.0 * kPixelsPerCm);
    const double s = clampPrintScale(l.scale);
    const int f = std::max(1, rnd(l.factor));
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

QRect PrintGrid::page(int n) const
{
    if (n < 1 || n > pageCount())
        return {};
    const int i = (n - 1) / cols, j = (n - 1) % cols;
    return QRect(QPoint(xs[j], ys[i]), QPoint(xs[j + 1] - 1, ys[i + 1] - 1));
}

} // namespace kl::charts
