// The lines of a card chart: partner lines, divorce and child marks, and the
// lines from parents to children, with colliding horizontal runs moved apart.
#include "charts/engine/PedigreeConnectors.h"
#include "charts/engine/SvgHelpers.h"

#include "common/strings/FormatText.h"
#include "common/utils/ValueText.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace kl::charts {

namespace {

// Draws the lines between the cards. `RenderConnectors` notes where the cards stand, then takes
// the families in table order: a couple gets its partner line, from whose junction the children's
// lines start, and a lone parent's children are joined to that card. Horizontal runs are
// registered by height, so a later family's run gives way to an earlier one, and a line that has
// to pass whole rows of cards is led around them. The result goes to the page or to the caller's
// lists, and the notes are emptied at the end.
QString n(int v)
{
    return QString::number(v);
}

// "M x0 start V v1 A d,d 90 0, s1 ax r H hx A d,d 90 0, s2 fx v2 V end": a line
// with two rounded corners.
QString arc(int x0, const QString& start, int v1, int d, int s1, int ax, int r, int hx, int s2, int fx, int v2,
            const QString& end)
{
    // The two radii are equal, so the 90 degree tilt changes nothing; the 0 picks the short arc,
    // and `s1` and `s2` tell its direction, 1 being clockwise on the screen.
    return formatText(QStringLiteral("M %d %s V %d A %d,%d 90 0, %d %d %d H %d A %d,%d 90 0, %d %d %d V %s"),
                      {n(x0), start, n(v1), n(d), n(d), n(s1), n(ax), n(r), n(hx), n(d), n(d), n(s2), n(fx), n(v2),
                       end});
}

// The radius of a line's two rounded corners (from `y0` down or up to the
// run at `run`, across from `x0` to `x1`, on to `y1`): at most `d`, half the
// run's length, and the straight pieces before and after the run, so that
// no corner reaches past the line's end into the card it ends at.
int cornerRadius(int d, int x0, int x1, int y0, int run, int y1)
{
    // A run from 100 to 112 with radius 10 and straight pieces of 30 gives min(10, 6, 30, 30) = 6.
    // A run of no length gives 0, which SVG draws without a curve.
    d = std::min({d, std::abs(x1 - x0) / 2, std::abs(run - y0), std::abs(y1 - run)});
    return std::max(d, 0);
}

} // namespace

// How far a line's end reaches into a framed card. OFFSET_LINE_Y belongs to the frame picture at
// its height SOUR_H and is scaled to the card: 12 of 300 on a card 100 high gives 4.
double PedigreeConnectors::lineDy() const
{
    const TemplateRow& t = s_.ctx.templ;
    return t.framePicture() ? static_cast<double>(t.OFFSET_LINE_Y) * s_.H / t.SOUR_H : 0.0;
}

double PedigreeConnectors::lineDx() const
{
    const TemplateRow& t = s_.ctx.templ;
    return t.framePicture() ? static_cast<double>(t.OFFSET_LINE_X) * s_.W / t.SOUR_W : 0.0;
}

// Returns the height a family's run takes, and remembers the run there. Runs of one family may
// overlap; one that overlaps another family's is moved by VShift, down, or up for a negative
// `away`. The result depends on the order of the calls, and the caller must draw at the returned
// height.
int PedigreeConnectors::PlaceHorizontalRun(int famId, int y, int xa, int xb, int away)
{
    const int lo = std::min(xa, xb), hi = std::max(xa, xb);
    const auto it = segmentByY_.constFind(y);
    if (it == segmentByY_.constEnd()) {
        segmentByY_.insert(y, static_cast<int>(segments_.size()));
        segments_.push_back({y, {{lo, hi, famId}}});
        return y;
    }
    THSegment& level = segments_[static_cast<size_t>(*it)];
    for (const TSeg& s : level.segs) {
        // The bounds are strict, so runs that merely touch share a height. With family 1 on 100 to
        // 300 at y 150 and a VShift of 6, family 2 asking for 250 to 400 gets 156, while 300 to
        // 400 stays at 150.
        if (s.famId != famId && s.left < hi && lo < s.right) {
            // Shifted once; an existing entry of the new y keeps being found first.
            const int shifted = y + (away < 0 ? -s_.ctx.VShift : s_.ctx.VShift);
            if (!segmentByY_.contains(shifted))
                segmentByY_.insert(shifted, static_cast<int>(segments_.size()));
            segments_.push_back({shifted, {{lo, hi, famId}}});
            return shifted;
        }
    }
    level.segs.push_back({lo, hi, famId});
    return y;
}

// Finds the x nearest to the wished one where a vertical line from `top` to `bottom` crosses no
// card. It reads `rowCards_`, which `RenderConnectors` has to fill first.
int PedigreeConnectors::freeColumn(int x, int top, int bottom) const
{
    // The cards of the rows crossed, as spans kept clear by a few pixels.
    constexpr int kClear = 4;
    std::vector<std::pair<int, int>> taken;
    for (auto it = rowCards_.lower_bound(top - s_.H + 1); it != rowCards_.end() && it->first < bottom; ++it)
        for (const int left : it->second)
            taken.emplace_back(left - kClear, left + s_.W + kClear);
    if (taken.empty())
        return x;
    std::sort(taken.begin(), taken.end());
    // The free stretches between the merged spans; the point of each nearest x.
    int best = std::min(x, taken.front().first), reach = taken.front().second;
    // One step past the last span handles the endless stretch to its right. Cards 100 wide at 0
    // and 120 give the spans -4 to 104 and 116 to 224; for x 60 the candidates are -4, 104 and
    // 224, and 104 wins. On a tie the leftmost stays.
    for (std::size_t k = 1; k <= taken.size(); ++k) {
        if (k < taken.size() && taken[k].first <= reach) {
            reach = std::max(reach, taken[k].second);
            continue;
        }
        const int next = k < taken.size() ? taken[k].first : std::numeric_limits<int>::max();
        const int here = std::clamp(x, reach, next);
        if (std::abs(here - x) < std::abs(best - x))
            best = here;
        if (k < taken.size())
            reach = taken[k].second;
    }
    return best;
}

// Moves a run's height out of a row of cards to the middle of a neighbouring gap. It reckons with
// the regular grid of rows, so a dragged card does not count.
int PedigreeConnectors::betweenRows(int y, int from, int to) const
{
    const int H = s_.H, P = s_.H + s_.V;
    if (!rowBase_ || P <= 0)
        return y;
    // Rows of cards fill [top, top + H] of every period P; the gaps the rest.
    auto floorDiv = [](int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
    // Division in C++ rounds toward zero; rounding down keeps `inPeriod` within 0 to P - 1 for
    // heights above the base too.
    const int k = floorDiv(y - *rowBase_, P);
    const int inPeriod = y - *rowBase_ - k * P;
    if (inPeriod > H)
        return y;
    // With H 100, V 60 and base 20, y 230 lies 50 into the row from 180 to 280, and the gaps'
    // middles are 150 and 310.
    const int above = *rowBase_ + (k - 1) * P + H + s_.V / 2, below = *rowBase_ + k * P + H + s_.V / 2;
    const int lo = std::min(from, to), hi = std::max(from, to);
    const bool aboveFits = lo < above && above < hi, belowFits = lo < below && below < hi;
    // A run between the line's two ends needs no turning back, so a gap that alone lies there
    // wins: for ends 100 and 250 that is 150. Otherwise the nearer is taken, the upper one on a
    // tie.
    if (aboveFits != belowFits)
        return aboveFits ? above : below;
    return y - above <= below - y ? above : below;
}

// Leads a line around the cards when whole rows lie between its ends: in the gap before such a row
// it moves sideways to a free place, then passes the row there. An empty string means no such row,
// and the callers then draw their usual shape. The runs of a detour are not registered with
// `PlaceHorizontalRun`.
QString PedigreeConnectors::detourPath(int x0, int y0, int x1, int y1, int toTop) const
{
    // The rows wholly between the start (on or beside the parents' row) and
    // the child's row.
    const bool down = y0 < toTop;
    // Bounds on the tops of the rows, both exclusive. Going up, H is taken off so that a row must
    // end above `y0` to count.
    const int lo = down ? y0 : toTop, hi = down ? toTop : y0 - s_.H;
    std::vector<int> between;
    for (auto it = rowCards_.upper_bound(lo); it != rowCards_.end() && it->first < hi; ++it)
        between.push_back(it->first);
    if (between.empty())
        return {};
    if (!down)
        std::reverse(between.begin(), between.end());
    // The gap between rows on the side of a row that the line comes from.
    auto gapBefore = [&](int top) { return down ? top - s_.V / 2 : top + s_.H + s_.V / 2; };
    QString path = QStringLiteral("M %1 %2").arg(n(x0), n(y0));
    int x = x0;
    for (const int top : between) {
        const std::vector<int>& lefts = rowCards_.at(top);
        // Looks at the last card starting at or before `c`, both edges counting as inside; the
        // search needs the row's left edges sorted.
        auto inCard = [&](int c) {
            const auto it = std::upper_bound(lefts.begin(), lefts.end(), c);
            return it != lefts.begin() && c < *std::prev(it) + s_.W + 1;
        };
        // The free place of the row nearest the way on: where the line is,
        // then where it ends, then the middle of a gap between cards.
        std::vector<int> free;
        for (const int c : {x, x1})
            if (!inCard(c - 1) && !inCard(c + 1))
                free.push_back(c);
        // The places beyond both ends of the row leave a choice when the row has no gap.
        if (!lefts.empty()) {
            free.push_back(lefts.front() - s_.G / 2 - 1);
            free.push_back(lefts.back() + s_.W + s_.G / 2 + 1);
        }
        for (size_t k = 1; k < lefts.size(); ++k)
            if (lefts[k] - lefts[k - 1] - s_.W > 2)
                free.push_back((lefts[k - 1] + s_.W + lefts[k]) / 2);
        int best = x;
        long long cost = -1;
        for (const int c : free) {
            // Twice the whole way over `c` plus its first part again, so that of two ways of equal
            // length the nearer turn wins. From 50 to 250, a gap at 120 costs 2 * 200 + 70 = 470
            // and 250 itself 2 * 200 + 200 = 600.
            const long long v = 2LL * (std::llabs(c - x) + std::llabs(c - x1)) + std::llabs(c - x);
            if (cost < 0 || v < cost) {
                cost = v;
                best = c;
            }
        }
        const int gap = gapBefore(top);
        path += QStringLiteral(" V %1").arg(n(gap));
        if (best != x)
            path += QStringLiteral(" H %1").arg(n(best));
        x = best;
    }
    // Past the last row the line turns to the child in the gap before its row. With H 100, V 60
    // and cards 100 wide at 0 and 140 in a row at 160, the way from 50,100 to 250,320 becomes M 50
    // 100 V 130 H 120 V 290 H 250 V 320.
    path += QStringLiteral(" V %1").arg(n(gapBefore(toTop)));
    if (x1 != x)
        path += QStringLiteral(" H %1").arg(n(x1));
    return path + QStringLiteral(" V %1").arg(n(y1));
}

// Draws red, green and blue in this order from the context's generator, so a colour depends on how
// many draws came before. Red goes into the lowest byte.
QString PedigreeConnectors::colorAttr()
{
    std::uniform_int_distribution<int> byte(0, 255);
    const int r = byte(s_.ctx.random), g = byte(s_.ctx.random), b = byte(s_.ctx.random);
    return ColorToHtml(r | (g << 8) | (b << 16));
}

// Style 0 leaves the colour to the line's class, 1 repeats the family's, and other values draw a
// new one for the child.
QString PedigreeConnectors::childLineAttr(const QString& familyAttr)
{
    if (s_.ctx.LineStyle == 0)
        return {};
    if (s_.ctx.LineStyle == 1)
        return familyAttr;
    return QStringLiteral("stroke=\"%1\"").arg(colorAttr());
}

// A given list takes the id and geometry alone; class and colour are for the page.
void PedigreeConnectors::emitPath(std::vector<TPathCircleData>* pathList, const QString& id, const QString& d,
                             const QString& cls, const QString& attr, bool tight)
{
    if (pathList) {
        pathList->push_back({id, d, 0, 0});
        return;
    }
    s_.out.PageLines << QStringLiteral("<path id=\"%1\" d=\"%2\" class=\"%3\" %4%5/> ")
                     .arg(id, d, cls, attr, tight ? QString() : QStringLiteral(" "));
}

// Joins the middle of the parent's bottom edge to the middle of the child's top edge, or top to
// bottom in the upward order. Where no detour is needed, the run is wished halfway into the gap
// beside the parent's row.
void PedigreeConnectors::RenderParentChildPath(std::vector<TPathCircleData>* pathList, int famId, int px, int childType,
                                          const QString& familyStroke, int d, int cy, int cx, int py, int childId)
{
    const int W = s_.W, H = s_.H, L = s_.V;
    const int style = s_.ctx.templ.LINE1_STYLE;
    const double dy = lineDy();
    const QString id = QStringLiteral("FAM_%1_%2").arg(famId).arg(childId);
    const QString cls = childType == 2 ? QStringLiteral("lineTreeAdop") : QStringLiteral("lineTree");
    const QString attr = childLineAttr(familyStroke);
    const int fx = cx + W / 2, pxc = px + W / 2;
    const bool upward = s_.ctx.tab->OrderType == 2;
    QString path = detourPath(pxc, static_cast<int>(upward ? py + dy : py + H - dy), fx,
                              static_cast<int>(upward ? cy + H - dy : cy + dy), cy);
    if (!path.isEmpty()) {
        emitPath(pathList, id, path, cls, attr);
        return;
    }
    if (!upward) {
        const int r = PlaceHorizontalRun(famId, py + H + L / 2, pxc, fx);
        const QString start = FloatToSvg(py + H - dy), end = FloatToSvg(cy + dy);
        // Worked out once the run has its final height, as a moved run leaves a shorter straight
        // piece on one side.
        d = cornerRadius(d, pxc, fx, static_cast<int>(py + H - dy), r, static_cast<int>(cy + dy));
        // Style 1 has square corners and 2 rounded ones; a child straight below and the other
        // styles get a plain line. For a child to the left the line turns clockwise into the run
        // and anticlockwise out of it, hence the flags 1 and 0; upward they swap.
        if (style == 1)
            path = QStringLiteral("M %1 %2 V %3 H %4 V %5").arg(n(pxc), start, n(r), n(fx), end);
        else if (style == 2 && px != cx)
            path = cx < px ? arc(pxc, start, r - d, d, 1, pxc - d, r, fx + d, 0, fx, r + d, end)
                           : arc(pxc, start, r - d, d, 0, pxc + d, r, fx - d, 1, fx, r + d, end);
        else
            path = QStringLiteral("M %1 %2 L %3 %4").arg(n(pxc), start, n(fx), end);
    } else {
        const int r = PlaceHorizontalRun(famId, py - L / 2, pxc, fx);
        const QString start = FloatToSvg(py + dy), end = FloatToSvg(cy + H - dy);
        d = cornerRadius(d, pxc, fx, static_cast<int>(py + dy), r, static_cast<int>(cy + H - dy));
        if (style == 1)
            path = QStringLiteral("M %1 %2 V %3 H %4 V %5").arg(n(pxc), start, n(r), n(fx), end);
        else if (style == 2 && px != cx)
            path = cx < px ? arc(pxc, start, r + d, d, 0, pxc - d, r, fx + d, 1, fx, r - d, end)
                           : arc(pxc, start, r + d, d, 1, pxc + d, r, fx - d, 0, fx, r - d, end);
        else
            path = QStringLiteral("M %1 %2 L %3 %4").arg(n(pxc), start, n(fx), end);
    }
    emitPath(pathList, id, path, cls, attr);
}

// Joins the couple's junction to a child's card: first the edge to enter and the wished height `m`
// of the run are picked, then the line is led around rows or its run placed.
void PedigreeConnectors::RenderCoupleChildPath(std::vector<TPathCircleData>* pathList, int famId, int jx, int childType,
                                          const QString& familyStroke, bool close, int radius, int cy, int cx, int jy,
                                          int childId)
{
    const int W = s_.W, H = s_.H, L = s_.V;
    const int style = s_.ctx.templ.LINE1_STYLE;
    const double dy = lineDy();
    const QString id = QStringLiteral("FAM_%1_%2").arg(famId).arg(childId);
    const QString cls = childType == 2 ? QStringLiteral("lineTreeAdop") : QStringLiteral("lineTree");
    const QString attr = childLineAttr(familyStroke);
    const int fx = cx + W / 2, k = H / 2;
    int m = jy + (cy - jy) / 2;
    double e = 0;
    if (s_.ctx.tab->OrderType != 2) {
        // A junction above the middle of the child's card enters at the top, else at the bottom.
        // One level with the card's upper half has no room between, so the run goes a third of the
        // gap outside the card.
        if (jy < cy + k) {
            // For close partners the junction lies at half the cards' height, so the half card
            // below it is left out: junction 70, H 100 and child 180 give 120 + 60 / 2 = 150, the
            // middle of the gap, where the plain midpoint would be 125.
            if (jy >= cy)
                m = cy - L / 3;
            else if (close)
                m = jy + k + (cy - jy - k) / 2;
            e = cy + dy;
        } else {
            const int b = cy + H;
            m = close ? b + (jy - k - b) / 2 : jy - (jy - b) / 2;
            if (jy < b)
                m = b + L / 3;
            e = b - dy;
        }
    } else {
        if (jy < cy + k) {
            if (jy >= cy)
                m = cy - L / 3;
            e = cy + dy;
        } else {
            const int b = cy + H;
            if (jy < b)
                m = b + L / 3;
            else
                m = close ? jy - k - (jy - k - b) / 2 : jy - (jy - b) / 2;
            e = b - dy;
        }
    }
    QString path = detourPath(jx, jy, fx, static_cast<int>(e), cy);
    if (!path.isEmpty()) {
        emitPath(pathList, id, path, cls, attr);
        return;
    }
    // `betweenRows` comes first, because the height registered must be the one the run was given
    // in the gap.
    const int r = PlaceHorizontalRun(famId, betweenRows(m, jy, static_cast<int>(e)), jx, fx);
    const QString end = FloatToSvg(e);
    if (style == 1 || (style == 2 && jx == fx)) {
        path = QStringLiteral("M %1 %2 V %3 H %4 V %5").arg(n(jx), n(jy), n(r), n(fx), end);
    } else if (style == 0) {
        path = QStringLiteral("M %1 %2 V %3 L %4 %5").arg(n(jx), n(jy), n(r), n(fx), end);
    } else {
        const int d = cornerRadius(radius, jx, fx, jy, r, static_cast<int>(e));
        const QString start = n(jy);
        // The direction is read from the ends and not from the chart's order, since a dragged card
        // may lie on the other side of its parents.
        const bool down = jy <= e;
        const bool left = fx < jx;
        if (down)
            path = left ? arc(jx, start, r - d, d, 1, jx - d, r, fx + d, 0, fx, r + d, end)
                        : arc(jx, start, r - d, d, 0, jx + d, r, fx - d, 1, fx, r + d, end);
        else
            path = left ? arc(jx, start, r + d, d, 0, jx - d, r, fx + d, 1, fx, r - d, end)
                        : arc(jx, start, r + d, d, 1, jx + d, r, fx - d, 0, fx, r - d, end);
    }
    emitPath(pathList, id, path, cls, attr);
}

// Where the card is seen on the page. `rowCards_` is filled with the same sums, so lines and
// obstacles agree.
void PedigreeConnectors::cardPosition(const PersNode& p, int& x, int& y) const
{
    x = p.X2 + p.OFFSET_X;
    y = p.Y2 + p.OFFSET_Y + s_.titleOffset();
}

// Partners at different heights get a line around the rows between, partners apart on one row a
// U-shaped run beside it, and neighbours a straight line between their cards. The returned
// junction lies on the line as drawn, after any move of its run.
PedigreeConnectors::CoupleJunction PedigreeConnectors::RenderPartnerLine(std::vector<TPathCircleData>* paths,
                                                               const FamNode& fam, const PersNode& p1,
                                                               const PersNode& p2, const QString& lineAttr)
{
    const TemplateRow& t = s_.ctx.templ;
    const bool upward = s_.ctx.tab->OrderType == 2;
    const int W = s_.W, H = s_.H, L = s_.V, G = s_.G;
    const double dx = lineDx(), dy = lineDy();
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    cardPosition(p1, x1, y1);
    cardPosition(p2, x2, y2);
    CoupleJunction j;
    // Neighbours are at most a card and a gap apart: with W 100 and G 20 a distance of 120 is
    // close and 121 is not.
    j.close = !(W + G < std::abs(x2 - x1)) && y1 == y2;
    const QString cls = fam.IS_RAZVOD         ? QStringLiteral("lineBeetwenPartRazvod")
                        : fam.TYPE_ID == 1 ? QStringLiteral("lineBeetwenPart")
                                              : QStringLiteral("lineBeetwenPartNoReg");
    const QString spId = QStringLiteral("SP_%1_%2").arg(fam.PERS1_ID).arg(fam.PERS2_ID);
    if (y1 != y2) {
        // Partners on two rows (a marriage across generations): a straight
        // line from one card to the other's row would cross the cards of the
        // rows between. It leaves the card farther from the couple's run into
        // the gap beside its row, goes along it to a column free of cards in
        // the rows between, along that column to the gap beside the nearer
        // card's row, along it to that card, and enters it; the nearer card's
        // far edge leads on to the run the children's lines hang from.
        const bool firstFar = upward ? y1 > y2 : y1 < y2;
        const int ax = firstFar ? x1 : x2, ay = firstFar ? y1 : y2, bx = firstFar ? x2 : x1, by = firstFar ? y2 : y1;
        const int qa = ax + W / 2, qb = bx + W / 2;
        const int column = freeColumn(qa + (qb - qa) / 2, std::min(ay, by) + H, std::max(ay, by));
        const int away = upward ? -1 : 1;
        const int gapA = PlaceHorizontalRun(fam.FAM_ID, upward ? ay - L / 3 : ay + H + L / 3, qa, column, away);
        // This run lies on the opposite side of its card from the first one, so it gives way in
        // the opposite direction, again away from the card. The three runs carry one family id and
        // so do not push one another.
        const int gapB = PlaceHorizontalRun(fam.FAM_ID, upward ? by + H + L / 3 : by - L / 3, column, qb, -away);
        // A run without length still claims its point and moves if another family's run passes
        // over it. In the downward order, with H 100, L 60 and cards at 20 and 340, the three
        // heights are 140, 320 and 460.
        const int r = PlaceHorizontalRun(fam.FAM_ID, upward ? by - L / 3 : by + H + L / 3, qb, qb, away);
        const double leaveA = upward ? ay + dy : ay + H - dy, enterB = upward ? by + H - dy : by + dy,
                     leaveB = upward ? by + dy : by + H - dy;
        const QString path = QStringLiteral("M %1 %2 V %3 H %4 V %5 H %6 V %7 M %6 %8 V %9")
                                 .arg(n(qa), FloatToSvg(leaveA), n(gapA), n(column), n(gapB), n(qb), FloatToSvg(enterB),
                                      FloatToSvg(leaveB), n(r));
        j.x = qb;
        j.y = r;
        emitPath(paths, spId, path, cls, lineAttr, true);
        return j;
    }
    if (!j.close) {
        // Below the row (above it when ancestors lie below): a run that
        // meets another family's moves farther from the cards.
        j.x = x1 + W / 2 + (x2 - x1) / 2;
        const int q1 = x1 + W / 2, q2 = x2 + W / 2;
        QString path;
        bool tight = false;
        if (!upward) {
            const QString start = FloatToSvg(y1 + H - dy), end = FloatToSvg(y2 + H - dy);
            const int r = PlaceHorizontalRun(fam.FAM_ID, y1 + H + L / 3, q1, q2);
            if (t.LINE1_STYLE == 2) {
                j.radius = std::min(L / 3, s_.ctx.Radius);
                // Both corners of a U turn the same way, so one flag serves both; `e` points from
                // the first partner to the second.
                const int d = j.radius, s = x1 < x2 ? 0 : 1, e = x1 < x2 ? d : -d;
                path = arc(q1, start, r - d, d, s, q1 + e, r, q2 - e, s, q2, r - d, end);
                tight = x1 > x2;
            } else {
                path = QStringLiteral("M %1 %2 V %3 H %4 V %5").arg(n(q1), start, n(r), n(q2), end);
            }
            j.y = r;
        } else {
            const QString start = FloatToSvg(y1 + dy), end = FloatToSvg(y2 + dy);
            const int r = PlaceHorizontalRun(fam.FAM_ID, y1 - L / 3, q1, q2, -1);
            if (t.LINE1_STYLE == 2) {
                j.radius = std::min(L / 3, s_.ctx.Radius);
                const int d = j.radius, s = x1 < x2 ? 1 : 0, e = x1 < x2 ? d : -d;
                path = arc(q1, start, r + d, d, s, q1 + e, r, q2 - e, s, q2, r + d, end);
            } else {
                path = QStringLiteral("M %1 %2 V %3 H %4 V %5").arg(n(q1), start, n(r), n(q2), end);
            }
            tight = true;
            j.y = r;
        }
        emitPath(paths, spId, path, cls, lineAttr, tight);
        return j;
    }
    // The middle of the gap in either order: with W 100, partners at 0 and 120 give 100 + 20 / 2 =
    // 110, and at 120 and 0 they give 220 - 220 / 2 = 110.
    j.x = x1 + W + (x2 - x1 - W) / 2;
    j.y = y1 + H / 2;
    j.radius = std::min(L / 2, s_.ctx.Radius);
    // The ends reach into the frames by `dx`. When `b <= a` the second partner stands to the left
    // and the line starts at that card.
    const double a = x1 < x2 ? x1 - dx : x1 + dx, b = x1 < x2 ? x2 + dx : x2 - dx;
    const QString path = b <= a ? QStringLiteral("M %1 %2 H %3").arg(FloatToSvg(b + W), n(y2 + H / 2), FloatToSvg(a))
                                : QStringLiteral("M %1 %2 H %3").arg(FloatToSvg(a + W), n(y1 + H / 2), FloatToSvg(b));
    emitPath(paths, spId, path, cls, lineAttr, upward);
    return j;
}

// Adopted children come second and count as type 2 whatever their own record says, which picks the
// line class for adoption.
void PedigreeConnectors::RenderOneParentChildren(std::vector<TPathCircleData>* paths, int famId, const PersNode& parent,
                                            const std::vector<int>& kids, const std::vector<int>& adoptedKids,
                                            const QString& lineAttr)
{
    int px = 0, py = 0;
    cardPosition(parent, px, py);
    const int radius = std::min(s_.V / 2, s_.ctx.Radius);
    for (const bool adoptedRow : {false, true})
        for (const int row : adoptedRow ? adoptedKids : kids) {
            const PersNode& c = s_.tables.dxPers[static_cast<size_t>(row)];
            int cx = 0, cy = 0;
            cardPosition(c, cx, cy);
            RenderParentChildPath(paths, famId, px, adoptedRow ? 2 : c.CHILD_TYPE_ID, lineAttr, radius, cy, cx, py,
                                  c.PERS_ID);
        }
}

// With the three lists null the drawing goes to the page; with one given, the page is left as it
// is.
void PedigreeConnectors::RenderConnectors(std::vector<TPathCircleData>* paths, std::vector<TPathCircleData>* circles,
                                     std::vector<TPathCircleData>* rects)
{
    const TemplateRow& t = s_.ctx.templ;
    const TTabData& tab = *s_.ctx.tab;
    const bool collecting = paths || circles || rects;
    std::vector<TPathCircleData> scratch;
    if (collecting) {
        // `emitPath` writes to the page when it has no list, so a caller asking for circles or
        // rectangles alone needs a path list that is thrown away.
        if (!paths)
            paths = &scratch;
    }
    segments_.clear();
    segmentByY_.clear();
    const int titleH = s_.titleOffset();
    rowBase_.reset();
    // The second remainder keeps the base from being negative; with rows 160 apart, a first card
    // at 360 gives 40. One card is enough, as rows are taken to repeat at H + V.
    if (!s_.tables.dxPers.empty() && s_.H + s_.V > 0)
        rowBase_ = ((s_.tables.dxPers.front().Y2 + titleH) % (s_.H + s_.V) + (s_.H + s_.V)) % (s_.H + s_.V);
    rowCards_.clear();
    for (const PersNode& p : s_.tables.dxPers)
        rowCards_[p.Y2 + p.OFFSET_Y + titleH].push_back(p.X2 + p.OFFSET_X);
    // `detourPath` needs sorted edges: it searches them by halving and reads the first and last as
    // the row's ends.
    for (auto& [top, lefts] : rowCards_)
        std::sort(lefts.begin(), lefts.end());
    const QHash<int, std::vector<int>> natural = s_.tables.childrenByFamily(false);
    const QHash<int, std::vector<int>> adopted = s_.tables.childrenByFamily(true);
    auto circle = [&](const QString& id, int cx, int cy, const QString& page) {
        if (collecting) {
            if (circles)
                circles->push_back({id, QString(), cx, cy});
        } else {
            s_.out.PageLines << page;
        }
    };
    auto rect = [&](const QString& id, int x, int y, const QString& page) {
        if (collecting) {
            if (rects)
                rects->push_back({id, QString(), x, y});
        } else {
            s_.out.PageLines << page;
        }
    };

    for (const FamNode& fam : s_.tables.dxFam) {
        QString lineAttr, markAttr;
        if (s_.ctx.LineStyle != 0) {
            const QString c = colorAttr();
            lineAttr = QStringLiteral("stroke=\"%1\"").arg(c);
            markAttr = QStringLiteral("fill=\"%1\" stroke=\"%1\"").arg(c);
        }
        const PersNode* p1 = fam.PERS1_ID > 0 ? s_.tables.pers(fam.PERS1_ID) : nullptr;
        const PersNode* p2 = fam.PERS2_ID > 0 ? s_.tables.pers(fam.PERS2_ID) : nullptr;
        const std::vector<int> kids = natural.value(fam.FAM_ID);
        const std::vector<int> adoptedKids = tab.ShowAdopParents ? adopted.value(fam.FAM_ID) : std::vector<int>();
        if (p1 && p2) {
            const CoupleJunction j = RenderPartnerLine(paths, fam, *p1, *p2, lineAttr);
            const bool close = j.close;
            const int u = j.x, tY = j.y, d = j.radius;
            bool divorceMark = false;
            if (fam.IS_RAZVOD && t.RAZ_MARK >= 1 && t.RAZ_MARK <= 3) {
                divorceMark = true;
                // Cut to a whole number, so a square of odd size lies half a unit off: size 9 at u
                // 50 goes from 46 to 55.
                const int i = t.RAZ_SIZE / 2;
                const QString id = QStringLiteral("DIV_F_%1").arg(fam.FAM_ID);
                if (t.RAZ_MARK == 1) {
                    const QString path = QStringLiteral("M %1 %2 L %3 %4 M %5 %6 L %7 %8")
                                             .arg(n(u - i), n(tY - i), n(u + i), n(tY + i), n(u + i), n(tY - i),
                                                  n(u - i), n(tY + i));
                    if (collecting)
                        paths->push_back({id, path, 0, 0});
                    else
                        s_.out.PageLines << QStringLiteral("<path id=\"%1\" d=\"%2\" stroke-width=\"2\" stroke-dasharray=\"none\" "
                                                    "class=\"divPath\"/>")
                                         .arg(id, path);
                } else if (t.RAZ_MARK == 2) {
                    circle(id, u, tY,
                           QStringLiteral("<circle id=\"%1\" cx=\"%2\" cy=\"%3\" r=\"%4\" class=\"divCircle\" />")
                               .arg(id, n(u), n(tY), n(i)));
                } else {
                    rect(id, u - i, tY - i,
                         QStringLiteral("<rect id=\"%1\" x=\"%2\" y=\"%3\" width=\"%4\" height=\"%5\" class=\"divRect\" />")
                             .arg(id, n(u - i), n(tY - i), n(t.RAZ_SIZE), n(t.RAZ_SIZE)));
                }
            }
            const QString markId = QStringLiteral("FAM_%1").arg(fam.FAM_ID);
            auto childMark = [&](bool adoptedForm) {
                // The divorce mark stands on the same point and replaces the child mark.
                if (divorceMark)
                    return;
                if (t.CHILD_MARK == 1) {
                    const QString page =
                        adoptedForm
                            ? QStringLiteral("<circle id=\"%1\" cx=\"%2\" cy=\"%3\" r=\"4\" class=\"circleTree\" %4 /> ")
                                  .arg(markId, n(u), n(tY), markAttr)
                            : QStringLiteral("<circle id=\"%1\" cx=\"%2\" cy=\"%3\" r=\"%4\" class=\"circleTree\" %5/>")
                                  .arg(markId, n(u), n(tY), FloatToSvg(t.CHILD_SIZE / 2.0), markAttr);
                    circle(markId, u, tY, page);
                } else if (t.CHILD_MARK == 2) {
                    const int c = t.CHILD_SIZE / 2;
                    rect(markId, u - c, tY - c,
                         QStringLiteral("<rect id=\"%1\" x=\"%2\" y=\"%3\" width=\"%4\" height=\"%5\" class=\"circleTree\" "
                                        "%6 />")
                             .arg(markId, n(u - c), n(tY - c), n(t.CHILD_SIZE), n(t.CHILD_SIZE), markAttr));
                }
            };
            if (!kids.empty())
                childMark(false);
            for (const int row : kids) {
                const PersNode& c = s_.tables.dxPers[static_cast<size_t>(row)];
                int cx = 0, cy = 0;
                cardPosition(c, cx, cy);
                RenderCoupleChildPath(paths, fam.FAM_ID, u, c.CHILD_TYPE_ID, lineAttr, close, d, cy, cx, tY, c.PERS_ID);
            }
            if (!adoptedKids.empty())
                childMark(true);
            for (const int row : adoptedKids) {
                const PersNode& c = s_.tables.dxPers[static_cast<size_t>(row)];
                int cx = 0, cy = 0;
                cardPosition(c, cx, cy);
                RenderCoupleChildPath(paths, fam.FAM_ID, u, 2, lineAttr, close, d, cy, cx, tY, c.PERS_ID);
            }
            continue;
        }
        // One parent on the chart (a partner without a card counts as absent);
        // a family with neither is skipped.
        const PersNode* parent = fam.PERS2_ID > 0 ? p2 : p1;
        // The second partner is preferred when the family names one; without a card for that
        // person the other partner takes the place.
        if (!parent)
            parent = p1 ? p1 : p2;
        if (parent)
            RenderOneParentChildren(paths, fam.FAM_ID, *parent, kids, adoptedKids, lineAttr);
    }
    // A later `PlaceHorizontalRun` then starts with no heights claimed.
    segments_.clear();
    segmentByY_.clear();
    rowCards_.clear();
    rowBase_.reset();
}

} // namespace kl::charts
