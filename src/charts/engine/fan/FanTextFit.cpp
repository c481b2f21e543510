// Fitting the fan chart's texts into the root's circle and the sectors.
#include "charts/engine/fan/FanTextFit.h"

#include "charts/engine/CardSupport.h"

#include <algorithm>
#include <cmath>

namespace kl::charts {

namespace {

constexpr double kRad = M_PI / 180.0;
constexpr double kStepPt = 0.5;
// A template's size beyond this is written as it is, but fitting starts here.
constexpr double kLargestFitPt = 144;
// The root's lines stand this far apart at their own size.
constexpr double kRootPitch = 15;
const QChar kEllipsis(0x2026);

// One line's place and ink: where a sector or the circle measures it.
struct Placed {
    double width = 0;
    TextMeasure::Ink ink;
};

Placed place(const TextMeasure& m, const FanTextLine& line)
{
    Placed p;
    if (line.text.isEmpty())
        return p;
    const double px = pointsToPixels(line.pt);
    p.width = m.width(line.text, px);
    p.ink = m.ink(line.text, px);
    return p;
}

// The lines at a common size: each at the smaller of its own base size and `pt`.
std::vector<FanTextLine> sized(const std::vector<FanTextLine>& lines, const std::vector<double>& base, double pt)
{
    std::vector<FanTextLine> out = lines;
    for (size_t k = 0; k < out.size(); ++k)
        out[k].pt = std::min(base[k], pt);
    return out;
}

// A sector's room: its radii, angles (radians) and how its lines lie.
struct Sector {
    double ri = 0, ro = 0, S = 0, E = 0;
    bool arc = true;   // lines along arcs (else along radii)
    bool upper = true; // arcs: the upper half, letters standing outward
    bool right = true; // radii: the right half, letters standing toward the end angle
};

// Whether the lines fit the sector side by side, each wholly inside it; with
// `widths` false only their stacking counts.
bool sectorFits(const TextMeasure& m, const Sector& s, const std::vector<FanTextLine>& lines, bool widths)
{
    const size_t n = lines.size();
    if (n == 0)
        return true;
    std::vector<std::pair<double, double>> bands; // per line: the interval it takes across the lines' run
    bands.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const Placed p = place(m, lines[i]);
        const double k = static_cast<double>(i + 1);
        if (s.arc) {
            const double R = (s.ro - s.ri) / static_cast<double>(n + 1);
            const double r = s.upper ? s.ro - k * R : s.ri + k * R;
            const double outward = s.upper ? p.ink.above : p.ink.below;
            const double inward = s.upper ? p.ink.below : p.ink.above;
            const double lo = r - inward, hi = r + outward;
            if (lo < s.ri + kFanTextPad || hi > s.ro - kFanTextPad)
                return false;
            if (widths && p.width > lo * (s.E - s.S) - 2 * kFanTextPad)
                return false;
            bands.emplace_back(lo, hi);
        } else {
            const double length = s.ro - s.ri - 2 * kFanTextPad;
            if (widths && p.width > length)
                return false;
            // The text is centred on the radius; its inner end is where the
            // sector is narrowest.
            const double rin = (s.ri + s.ro) / 2 - std::min(p.width, length) / 2;
            if (rin <= 0)
                return false;
            const double U = (s.E - s.S) / static_cast<double>(n + 1);
            const double a = s.right ? s.E - k * U : s.S + k * U;
            const double toEnd = std::atan((s.right ? p.ink.above : p.ink.below) / rin);
            const double toStart = std::atan((s.right ? p.ink.below : p.ink.above) / rin);
            const double edge = kFanTextPad / rin;
            if (a - toStart < s.S + edge || a + toEnd > s.E - edge)
                return false;
            bands.emplace_back(a - toStart, a + toEnd);
        }
    }
    std::sort(bands.begin(), bands.end());
    for (size_t i = 1; i < bands.size(); ++i)
        if (bands[i].first < bands[i - 1].second)
            return false;
    return true;
}

// Shortens a name at its end, with an ellipsis, to the longest start that
// `fits`; false when not even the ellipsis does. A longer start is never
// narrower, so the longest is found by halving.
template <typename Fits>
bool shorten(FanTextLine& line, Fits fits)
{
    const QString whole = line.text;
    auto tryLength = [&](qsizetype n) {
        QString start = whole.left(n);
        while (!start.isEmpty() && start.back().isSpace())
            start.chop(1);
        line.text = start + kEllipsis;
        return fits();
    };
    if (!tryLength(0)) {
        line.text = whole;
        return false;
    }
    qsizetype lo = 0, hi = whole.size() - 1; // lo fits; the answer lies in [lo, hi]
    while (lo < hi) {
        const qsizetype mid = lo + (hi - lo + 1) / 2;
        if (tryLength(mid))
            lo = mid;
        else
            hi = mid - 1;
    }
    tryLength(lo);
    return true;
}

// Makes the one line `k` fit at or below its size: a date smaller (down to
// the least size, when `smallerDates`), a name shortened. False when it
// cannot.
template <typename Fits>
bool fitOne(std::vector<FanTextLine>& lines, size_t k, Fits fits, bool smallerDates = true)
{
    if (fits())
        return true;
    FanTextLine& line = lines[k];
    if (!line.date)
        return shorten(line, fits);
    if (!smallerDates)
        return false;
    const double pt = line.pt;
    for (line.pt = pt - kStepPt; line.pt >= kFanLeastPt - 1e-9; line.pt -= kStepPt)
        if (fits())
            return true;
    line.pt = pt;
    return false;
}

std::vector<FanTextLine> fitSector(const TextMeasure& m, const Sector& s, std::vector<FanTextLine> lines)
{
    while (!lines.empty()) {
        std::vector<double> base;
        double top = 0;
        for (const FanTextLine& l : lines) {
            base.push_back(l.pt);
            top = std::max(top, l.pt);
        }
        top = std::min(top, kLargestFitPt);
        const double floor = std::min(kFanFloorPt, top);
        // The largest common size at which every line fits whole.
        for (double pt = top; pt >= floor - 1e-9; pt -= kStepPt) {
            std::vector<FanTextLine> at = sized(lines, base, pt);
            if (sectorFits(m, s, at, true))
                return at;
        }
        std::vector<FanTextLine> at = sized(lines, base, floor);
        if (sectorFits(m, s, at, false)) {
            // At the floor the lines lie side by side: names are shortened,
            // dates made smaller; a date that cannot be whole is left out.
            bool ok = true;
            for (size_t k = 0; k < at.size() && ok; ++k) {
                const auto fits = [&] {
                    std::vector<FanTextLine> upTo(at.begin(), at.begin() + static_cast<std::ptrdiff_t>(k) + 1);
                    for (size_t j = k + 1; j < at.size(); ++j)
                        upTo.push_back(FanTextLine{QString(), at[j].pt, at[j].date, 0});
                    return sectorFits(m, s, upTo, true);
                };
                if (!fitOne(at, k, fits)) {
                    // Dates of life that cannot be whole on one line go
                    // over two at their dash; else the line is left out.
                    const auto at_k = lines.begin() + static_cast<std::ptrdiff_t>(k);
                    const qsizetype dash = lines[k].date && lines.size() < kFanMostLines
                                               ? lines[k].text.indexOf(QStringLiteral(" - "))
                                               : -1;
                    if (dash > 0) {
                        FanTextLine second = lines[k];
                        second.text = lines[k].text.mid(dash + 1);
                        lines[k].text = lines[k].text.left(dash);
                        lines.insert(at_k + 1, second);
                    } else {
                        lines.erase(at_k);
                    }
                    ok = false;
                }
            }
            if (ok)
                return at;
            continue;
        }
        if (lines.size() > 1) {
            // Dates over two lines go together.
            const bool date = lines.back().date;
            lines.pop_back();
            if (date && lines.size() > 1 && lines.back().date && lines.back().text.indexOf(QStringLiteral(" - ")) < 0)
                lines.pop_back();
            continue;
        }
        // A sector too narrow for one line at the floor: a date smaller
        // still, down to the least readable size; a name is never written
        // below the floor (it is shortened there, or left out).
        if (!lines.front().date) {
            lines.clear();
            break;
        }
        for (double pt = floor - kStepPt; pt >= kFanLeastPt - 1e-9; pt -= kStepPt) {
            std::vector<FanTextLine> one = sized(lines, base, pt);
            if (!sectorFits(m, s, one, false))
                continue;
            if (fitOne(one, 0, [&] { return sectorFits(m, s, one, true); }))
                return one;
            break;
        }
        lines.clear();
    }
    return lines;
}

// The root's lines in the circle: each wholly inside, none on another.
bool rootFits(const TextMeasure& m, const std::vector<FanTextLine>& lines, double cy, double radius)
{
    double lastBottom = -1e300;
    for (const FanTextLine& l : lines) {
        if (l.text.isEmpty())
            continue;
        const Placed p = place(m, l);
        const double top = l.y - p.ink.above, bottom = l.y + p.ink.below;
        if (top < lastBottom)
            return false;
        lastBottom = bottom;
        const double d = std::max(std::abs(top - cy), std::abs(bottom - cy));
        const double r = radius - kFanTextPad;
        if (d >= r || p.width > 2 * std::sqrt(r * r - d * d))
            return false;
    }
    return true;
}

// The lines at `pt` (each at most its base), centred on cy at a pitch that
// shrinks with the size and never lets two lines touch.
std::vector<FanTextLine> centred(const TextMeasure& m, const std::vector<FanTextLine>& lines,
                                 const std::vector<double>& base, double basePt, double pt, double cy)
{
    std::vector<FanTextLine> out = sized(lines, base, pt);
    if (out.empty())
        return out;
    std::vector<Placed> inks;
    for (const FanTextLine& l : out)
        inks.push_back(place(m, l));
    double pitch = basePt > 0 ? kRootPitch * pt / basePt : kRootPitch;
    for (size_t i = 1; i < out.size(); ++i)
        pitch = std::max(pitch, inks[i - 1].ink.below + inks[i].ink.above + 1);
    const double span = pitch * static_cast<double>(out.size() - 1) + inks.back().ink.below - inks.front().ink.above;
    double y = cy - span / 2;
    for (FanTextLine& l : out) {
        l.y = y;
        y += pitch;
    }
    return out;
}

// The dates of life over two lines at their dash: "birth" and "- death".
std::vector<FanTextLine> datesSplit(const std::vector<FanTextLine>& lines)
{
    std::vector<FanTextLine> out;
    for (const FanTextLine& l : lines) {
        const qsizetype dash = l.date ? l.text.indexOf(QStringLiteral(" - ")) : -1;
        if (dash <= 0) {
            out.push_back(l);
            continue;
        }
        FanTextLine first = l, second = l;
        first.text = l.text.left(dash);
        second.text = l.text.mid(dash + 1);
        out.push_back(first);
        out.push_back(second);
    }
    return out;
}

} // namespace

std::vector<FanTextLine> fitFanRootLines(const TextMeasure& measure, std::vector<FanTextLine> lines, double cy,
                                         double radius)
{
    if (lines.empty())
        return lines;
    // Where the page has always put them.
    double y = cy - static_cast<double>(static_cast<int>(lines.size()) * 10 / 2);
    for (FanTextLine& l : lines) {
        l.y = y;
        y += kRootPitch;
    }
    if (rootFits(measure, lines, cy, radius))
        return lines;
    double basePt = 0;
    for (const FanTextLine& l : lines)
        basePt = std::max(basePt, l.pt);
    basePt = std::min(basePt, kLargestFitPt);
    const double floor = std::min(kFanFloorPt, basePt);
    std::vector<FanTextLine> variants[2] = {lines, datesSplit(lines)};
    for (const std::vector<FanTextLine>& v : variants) {
        std::vector<double> base;
        for (const FanTextLine& l : v)
            base.push_back(l.pt);
        for (double pt = basePt; pt >= floor - 1e-9; pt -= kStepPt) {
            std::vector<FanTextLine> at = centred(measure, v, base, basePt, pt, cy);
            if (rootFits(measure, at, cy, radius))
                return at;
        }
    }
    // At the floor: names shortened, dates made smaller, the dates kept on
    // one line where they can be; lines the circle cannot hold are left out
    // from the last.
    auto atFloor = [&](const std::vector<FanTextLine>& v, bool smallerDates) {
        std::vector<double> base;
        for (const FanTextLine& l : v)
            base.push_back(l.pt);
        std::vector<FanTextLine> at = centred(measure, v, base, basePt, floor, cy);
        for (size_t k = 0; k < at.size(); ++k) {
            const auto fits = [&] {
                std::vector<FanTextLine> upTo(at.begin(), at.begin() + static_cast<std::ptrdiff_t>(k) + 1);
                return rootFits(measure, upTo, cy, radius);
            };
            if (!fitOne(at, k, fits, smallerDates))
                return std::vector<FanTextLine>();
        }
        return rootFits(measure, at, cy, radius) ? at : std::vector<FanTextLine>();
    };
    // Dates go over two lines before they go below the floor.
    for (const bool smallerDates : {false, true})
        for (const std::vector<FanTextLine>& v : variants) {
            std::vector<FanTextLine> at = atFloor(v, smallerDates);
            if (!at.empty())
                return at;
        }
    std::vector<FanTextLine> v = variants[1];
    while (v.size() > 1) {
        v.pop_back();
        std::vector<FanTextLine> at = atFloor(v, true);
        if (!at.empty())
            return at;
    }
    return {};
}

std::vector<FanTextLine> fitFanSectorLines(const TextMeasure& measure, const FanGeometry& g, int gap, int level,
                                           double angleStart, double angleEnd, std::vector<FanTextLine> lines)
{
    Sector s;
    s.ri = g.ringStart(level) + gap;
    s.ro = g.ringEnd(level) - gap;
    if (!(s.ro > s.ri) || !(angleEnd > angleStart))
        return {};
    s.S = angleStart * kRad;
    s.E = angleEnd * kRad;
    s.arc = s.ri < 200;
    s.upper = angleStart < 180;
    s.right = angleStart < 90 || angleStart >= 270;
    return fitSector(measure, s, std::move(lines));
}

} // namespace kl::charts
