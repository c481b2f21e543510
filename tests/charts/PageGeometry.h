#pragma once
// Geometry read back from a chart page, as the browser would draw it: the
// card boxes of a butterfly page (drawn-frame templates), the ends of its
// connectors, and the texts of a fan page with the places they run along,
// measured in the page's own font. The readers take the page as written and
// know nothing of how the engine placed things.

#include <QFont>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QPointF>
#include <QSizeF>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <vector>

namespace kl::test::page {

inline double attr(const QString& tag, const QString& name, double fallback = 0)
{
    const QRegularExpression re(QStringLiteral("\\b%1=\"(-?[0-9.]+)\"").arg(QRegularExpression::escape(name)));
    const QRegularExpressionMatch m = re.match(tag);
    return m.hasMatch() ? m.captured(1).toDouble() : fallback;
}

inline QString textAttr(const QString& tag, const QString& name)
{
    const QRegularExpression re(QStringLiteral("\\b%1=\"([^\"]*)\"").arg(QRegularExpression::escape(name)));
    const QRegularExpressionMatch m = re.match(tag);
    return m.hasMatch() ? m.captured(1) : QString();
}

inline QString unescape(QString s)
{
    s.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    s.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    s.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    s.replace(QStringLiteral("&#39;"), QStringLiteral("'"));
    s.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return s;
}

struct Box {
    double x = 0, y = 0, w = 0, h = 0;
    int group = 0; // the card group the box belongs to (a couple's group holds several)
    bool contains(double px, double py, double slack = 0.5) const
    {
        return px >= x - slack && px <= x + w + slack && py >= y - slack && py <= y + h + slack;
    }
};

// The card boxes of a butterfly page in page units (the drawing's
// translation applied): every card group the drawing uses, resolved through
// the page's definitions down to its card rectangles.
inline std::vector<Box> butterflyCardBoxes(const QString& page)
{
    const qsizetype defsAt = page.indexOf(QStringLiteral("<defs>"));
    const qsizetype defsEnd = page.indexOf(QStringLiteral("</defs>"), defsAt);
    if (defsAt < 0 || defsEnd < 0)
        return {};
    const QString defs = page.mid(defsAt, defsEnd - defsAt);
    struct Item {
        bool use = false;
        QString ref;
        Box box;
    };
    QHash<QString, std::vector<Item>> groups;
    static const QRegularExpression groupRe(QStringLiteral("<g id=\"([^\"]+)\"[^>]*>(.*?)</g>"),
                                            QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression itemRe(QStringLiteral("<(rect|use)\\b([^>]*)>"));
    for (auto it = groupRe.globalMatch(defs); it.hasNext();) {
        const QRegularExpressionMatch g = it.next();
        std::vector<Item>& items = groups[g.captured(1)];
        for (auto jt = itemRe.globalMatch(g.captured(2)); jt.hasNext();) {
            const QRegularExpressionMatch e = jt.next();
            Item item;
            const QString tag = e.captured(2);
            item.box.x = attr(tag, QStringLiteral("x"));
            item.box.y = attr(tag, QStringLiteral("y"));
            if (e.captured(1) == QLatin1String("use")) {
                item.use = true;
                item.ref = textAttr(tag, QStringLiteral("xlink:href")).mid(1);
            } else {
                item.box.w = attr(tag, QStringLiteral("width"));
                item.box.h = attr(tag, QStringLiteral("height"));
            }
            items.push_back(item);
        }
    }
    std::function<void(const QString&, double, double, int, std::vector<Box>&)> resolve =
        [&](const QString& id, double dx, double dy, int depth, std::vector<Box>& out) {
            if (depth > 4)
                return;
            for (const Item& item : groups.value(id)) {
                if (item.use) {
                    resolve(item.ref, dx + item.box.x, dy + item.box.y, depth + 1, out);
                } else {
                    Box b = item.box;
                    b.x += dx;
                    b.y += dy;
                    out.push_back(b);
                }
            }
        };
    static const QRegularExpression areaRe(QStringLiteral("<g id=\"areaRect\" transform=\"translate\\((-?[0-9]+),(-?[0-9]+)\\)"));
    const QRegularExpressionMatch area = areaRe.match(page, defsEnd);
    if (!area.hasMatch())
        return {};
    const double tx = area.captured(1).toDouble(), ty = area.captured(2).toDouble();
    static const QRegularExpression useRe(QStringLiteral("<use xlink:href=\"#(rect_[MF]_[0-9]+)\"([^>]*)>"));
    std::vector<Box> boxes;
    int group = 0;
    for (auto it = useRe.globalMatch(page, area.capturedEnd()); it.hasNext();) {
        const QRegularExpressionMatch u = it.next();
        std::vector<Box> cards;
        resolve(u.captured(1), tx + attr(u.captured(2), QStringLiteral("x")), ty + attr(u.captured(2), QStringLiteral("y")),
                0, cards);
        for (Box& b : cards) {
            b.group = group;
            boxes.push_back(b);
        }
        ++group;
    }
    return boxes;
}

// Pairs of boxes whose insides meet, within a card group or across groups.
inline std::vector<std::pair<Box, Box>> overlappingBoxes(std::vector<Box> boxes)
{
    std::sort(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) { return a.x < b.x; });
    std::vector<std::pair<Box, Box>> out;
    for (size_t i = 0; i < boxes.size(); ++i)
        for (size_t j = i + 1; j < boxes.size() && boxes[j].x < boxes[i].x + boxes[i].w; ++j)
            if (boxes[j].y < boxes[i].y + boxes[i].h
                && boxes[i].y < boxes[j].y + boxes[j].h)
                out.emplace_back(boxes[i], boxes[j]);
    return out;
}

// The drawing's size from the page's view box.
inline QSizeF viewBox(const QString& page)
{
    static const QRegularExpression re(QStringLiteral("viewBox=\"0 0 ([0-9]+) ([0-9]+)\""));
    const QRegularExpressionMatch m = re.match(page);
    return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
}

// Where the page's drawing stands: the translation of its "areaRect" group.
inline QPointF areaShift(const QString& page)
{
    static const QRegularExpression areaRe(QStringLiteral("<g id=\"areaRect\" transform=\"translate\\((-?[0-9]+),(-?[0-9]+)\\)"));
    const QRegularExpressionMatch area = areaRe.match(page);
    return area.hasMatch() ? QPointF(area.captured(1).toDouble(), area.captured(2).toDouble()) : QPointF();
}

// The points each subpath of an SVG path's data passes through, in order:
// its start (M), the ends of its lines (L, H, V) and of its arcs (A).
inline std::vector<std::vector<QPointF>> pathPoints(const QString& d)
{
    static const QRegularExpression tokenRe(QStringLiteral("([MLHVA])|(-?[0-9.]+)"));
    std::vector<std::vector<QPointF>> out;
    QPointF at;
    QChar op;
    std::vector<double> args;
    auto flush = [&] {
        bool moved = true;
        if (op == QLatin1Char('M') && args.size() >= 2) {
            at = QPointF(args[0], args[1]);
            out.emplace_back();
        } else if (op == QLatin1Char('L') && args.size() >= 2)
            at = QPointF(args[0], args[1]);
        else if (op == QLatin1Char('H') && !args.empty())
            at.setX(args[0]);
        else if (op == QLatin1Char('V') && !args.empty())
            at.setY(args[0]);
        else if (op == QLatin1Char('A') && args.size() >= 7)
            at = QPointF(args[5], args[6]);
        else
            moved = false;
        if (moved && !out.empty())
            out.back().push_back(at);
        args.clear();
    };
    for (auto jt = tokenRe.globalMatch(d); jt.hasNext();) {
        const QRegularExpressionMatch t = jt.next();
        if (t.capturedLength(1)) {
            flush();
            op = t.captured(1).at(0);
        } else {
            args.push_back(t.captured(2).toDouble());
        }
    }
    flush();
    return out;
}

// The first and the last point of every path of a class, in page units (the
// first is where its last subpath starts).
inline std::vector<std::pair<QPointF, QPointF>> pathEnds(const QString& page, const QString& cls)
{
    std::vector<std::pair<QPointF, QPointF>> out;
    const QPointF shift = areaShift(page);
    const QRegularExpression re(QStringLiteral("<path d=\"([^\"]*)\" class=\"%1\"").arg(cls));
    for (auto it = re.globalMatch(page); it.hasNext();) {
        const std::vector<std::vector<QPointF>> points = pathPoints(it.next().captured(1));
        if (points.empty())
            out.emplace_back(shift, shift);
        else
            out.emplace_back(points.back().front() + shift, points.back().back() + shift);
    }
    return out;
}

// A font of the page measured as the browser draws it: the same font files,
// read at a large size and scaled, without hinting or kerning.
class PageFont {
public:
    // A family the system lacks is drawn in the browser's default font: the
    // larger of the two measures counts.
    PageFont(const QString& family, bool bold, bool italic)
    {
        auto make = [&](const QString& name) {
            QFont f(name);
            f.setPixelSize(100);
            f.setBold(bold);
            f.setItalic(italic);
            f.setHintingPreference(QFont::PreferNoHinting);
            f.setKerning(false);
            return QFontMetricsF(f);
        };
        fonts_.push_back(make(family));
        if (QFontInfo(QFont(family)).family().compare(family, Qt::CaseInsensitive) != 0)
            fonts_.push_back(make(QStringLiteral("serif")));
    }
    double width(const QString& text, double px) const
    {
        return most([&](const QFontMetricsF& m) { return m.horizontalAdvance(text); }) * px / 100;
    }
    // Ink above and below the base line.
    std::pair<double, double> ink(const QString& text, double px) const
    {
        return {most([&](const QFontMetricsF& m) { return -m.tightBoundingRect(text).top(); }) * px / 100,
                most([&](const QFontMetricsF& m) { return m.tightBoundingRect(text).bottom(); }) * px / 100};
    }
    double xHeight(double px) const { return most([](const QFontMetricsF& m) { return m.xHeight(); }) * px / 100; }
    double descent(double px) const { return most([](const QFontMetricsF& m) { return m.descent(); }) * px / 100; }
    double ascent(double px) const { return most([](const QFontMetricsF& m) { return m.ascent(); }) * px / 100; }

private:
    template <typename F>
    double most(F f) const
    {
        double v = 0;
        for (const QFontMetricsF& m : fonts_)
            v = std::max(v, f(m));
        return v;
    }
    std::vector<QFontMetricsF> fonts_;
};

// A text rule of the page's style sheet: its font and size in points.
struct TextRule {
    QString family;
    double pt = 0;
    bool bold = false, italic = false;
};
inline TextRule textRule(const QString& page, const QString& cls)
{
    const QRegularExpression re(QStringLiteral("\\.%1 \\{([^}]*)\\}").arg(cls));
    const QRegularExpressionMatch m = re.match(page);
    TextRule r;
    if (!m.hasMatch())
        return r;
    const QString body = m.captured(1);
    auto value = [&body](const char* key) {
        const QRegularExpression v(QStringLiteral("%1: *([^;]*);").arg(QLatin1String(key)));
        return v.match(body).captured(1).trimmed();
    };
    r.family = value("font-family");
    r.pt = value("font-size").remove(QStringLiteral("pt")).toDouble();
    r.bold = value("font-weight") == QLatin1String("bold");
    r.italic = value("font-style") == QLatin1String("italic");
    return r;
}

// One text of a fan page and the place it is drawn in: a line of the root
// in the central circle, or a line of a sector along an arc or a radius.
struct FanText {
    QString text;
    double px = 0;
    QString cls;
    int sector = -1; // index into the sectors; -1 for the root
    // Root: the base line's y. Arc: the radius, and whether the letters stand
    // outward (the upper half). Radius: the angle (radians) and the two ends'
    // radii in reading order.
    double y = 0, r = 0, angle = 0, from = 0, to = 0;
    bool arc = false, outward = false;
};
struct FanSectorShape {
    double ri = 0, ro = 0, start = 0, end = 0; // radians, end > start
    int person = 0;
};
struct FanPage {
    double cx = 0, cy = 0, rootRadius = 0;
    std::vector<FanSectorShape> sectors;
    std::vector<FanText> texts;
};

inline double angleOf(double cx, double cy, double x, double y)
{
    double a = std::atan2(cy - y, x - cx);
    if (a < -1e-9)
        a += 2 * M_PI;
    return a;
}

inline FanPage readFanPage(const QString& page)
{
    FanPage out;
    static const QRegularExpression circleRe(
        QStringLiteral("<circle cx=\"([0-9-]+)\" cy=\"([0-9-]+)\" r=\"([0-9-]+)\" class=\"sectionM\""));
    const QRegularExpressionMatch c = circleRe.match(page);
    out.cx = c.captured(1).toDouble();
    out.cy = c.captured(2).toDouble();
    out.rootRadius = c.captured(3).toDouble();
    QHash<QString, QString> paths;
    static const QRegularExpression defRe(QStringLiteral("<path id=\"(myPath_[0-9]+_[0-9]+)\" d=\"([^\"]*)\""));
    for (auto it = defRe.globalMatch(page); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        paths.insert(m.captured(1), m.captured(2));
    }
    QHash<QString, double> rulePx;
    for (const char* cls : {"textSection", "textSectionSm", "textSectionMain"})
        rulePx.insert(QLatin1String(cls), textRule(page, QLatin1String(cls)).pt * 4 / 3);
    static const QRegularExpression sectorRe(QStringLiteral("^<path d=\"M([-0-9.]+),([-0-9.]+) a([-0-9.]+),[-0-9.]+ 0 0,0 "
                                                            "([-0-9.]+),([-0-9.]+) L[-0-9.]+,[-0-9.]+ a([-0-9.]+),"));
    static const QRegularExpression linkRe(QStringLiteral("^<a xlink:href=\"[^\"]*?([0-9]+)[^\"0-9]*\""));
    static const QRegularExpression rootTextRe(
        QStringLiteral("^<text text-anchor=\"middle\" x=\"[0-9-]+\" y=\"([-0-9.]+)\" class=\"(\\w+)\"(?: style=\"font-size:([0-9.]+)pt\")?>(.*)</text>$"));
    static const QRegularExpression pathTextRe(QStringLiteral(
        "^<text class=\"(\\w+)\"(?: style=\"font-size:([0-9.]+)pt\")?> <textPath xlink:href=\"#(myPath_[0-9]+_[0-9]+)\" "
        "startOffset=\"50%\">(.*)</textPath> </text>$"));
    static const QRegularExpression arcRe(QStringLiteral("^M([-0-9.]+),([-0-9.]+) a([-0-9.]+),[-0-9.]+ 0 0,([01]) ([-0-9.]+),([-0-9.]+)$"));
    static const QRegularExpression lineRe(QStringLiteral("^M([-0-9.]+),([-0-9.]+) L([-0-9.]+),([-0-9.]+)$"));
    for (QString line : page.split(QStringLiteral("\r\n"))) {
        line = line.trimmed();
        if (const QRegularExpressionMatch m = sectorRe.match(line); m.hasMatch()) {
            FanSectorShape s;
            const double x0 = m.captured(1).toDouble(), y0 = m.captured(2).toDouble();
            s.ri = m.captured(3).toDouble();
            s.ro = m.captured(6).toDouble();
            s.start = angleOf(out.cx, out.cy, x0, y0);
            s.end = angleOf(out.cx, out.cy, x0 + m.captured(4).toDouble(), y0 + m.captured(5).toDouble());
            if (s.end <= s.start + 1e-9)
                s.end += 2 * M_PI;
            out.sectors.push_back(s);
            continue;
        }
        if (const QRegularExpressionMatch m = linkRe.match(line); m.hasMatch() && !out.sectors.empty())
            out.sectors.back().person = m.captured(1).toInt();
        if (const QRegularExpressionMatch m = rootTextRe.match(line); m.hasMatch()) {
            FanText t;
            t.y = m.captured(1).toDouble();
            t.cls = m.captured(2);
            t.px = m.capturedLength(3) ? m.captured(3).toDouble() * 4 / 3 : rulePx.value(t.cls);
            t.text = unescape(m.captured(4));
            out.texts.push_back(t);
            continue;
        }
        const QRegularExpressionMatch m = pathTextRe.match(line);
        if (!m.hasMatch())
            continue;
        FanText t;
        t.cls = m.captured(1);
        t.px = m.capturedLength(2) ? m.captured(2).toDouble() * 4 / 3 : rulePx.value(t.cls);
        t.text = unescape(m.captured(4));
        t.sector = static_cast<int>(out.sectors.size()) - 1;
        const QString d = paths.value(m.captured(3));
        if (const QRegularExpressionMatch a = arcRe.match(d); a.hasMatch()) {
            t.arc = true;
            t.r = a.captured(3).toDouble();
            t.outward = a.captured(4) == QLatin1String("1");
        } else if (const QRegularExpressionMatch l = lineRe.match(d); l.hasMatch()) {
            const double x1 = l.captured(1).toDouble(), y1 = l.captured(2).toDouble();
            const double x2 = l.captured(3).toDouble(), y2 = l.captured(4).toDouble();
            t.angle = angleOf(out.cx, out.cy, x2, y2);
            t.from = std::hypot(x1 - out.cx, y1 - out.cy);
            t.to = std::hypot(x2 - out.cx, y2 - out.cy);
        } else {
            t.r = -1; // no path: a fault the caller reports
        }
        out.texts.push_back(t);
    }
    return out;
}

// Why a text of a fan page is not wholly inside its place, or empty: the
// root's lines in the circle, a sector's within the sector's radii and
// angles; the neighbouring lines of one place must not meet (`bands` keeps
// the extent of each line across its place for that check).
inline QString fanTextFault(const FanPage& p, const FanText& t, const PageFont& font,
                            std::vector<std::pair<double, double>>& band)
{
    const double w = font.width(t.text, t.px);
    const auto [above, below] = font.ink(t.text, t.px);
    const double eps = 0.01;
    if (t.sector < 0) {
        const double top = t.y - above, bottom = t.y + below;
        const double d = std::max(std::abs(top - p.cy), std::abs(bottom - p.cy));
        const double r = p.rootRadius;
        if (d > r || w > 2 * std::sqrt(r * r - d * d) + eps)
            return QStringLiteral("centre line wider than its chord: %1 px at %2 from the centre, circle %3").arg(w).arg(d).arg(r);
        band = {{top, bottom}};
        return {};
    }
    if (t.sector >= static_cast<int>(p.sectors.size()))
        return QStringLiteral("no sector");
    const FanSectorShape& s = p.sectors[static_cast<size_t>(t.sector)];
    if (t.r < 0)
        return QStringLiteral("no text path");
    if (t.arc) {
        const double inward = t.outward ? below : above, outward = t.outward ? above : below;
        const double lo = t.r - inward, hi = t.r + outward;
        if (lo < s.ri - eps || hi > s.ro + eps)
            return QStringLiteral("letters from radius %1 to %2 outside the ring %3-%4").arg(lo).arg(hi).arg(s.ri).arg(s.ro);
        if (w > lo * (s.end - s.start) + eps)
            return QStringLiteral("%1 px on an arc of %2 px").arg(w).arg(lo * (s.end - s.start));
        band = {{lo, hi}};
        return {};
    }
    const double length = std::abs(t.to - t.from);
    if (w > length + eps)
        return QStringLiteral("%1 px on a radius of %2 px").arg(w).arg(length);
    const double rin = (t.from + t.to) / 2 - w / 2;
    // Letters stand toward the larger angle when the text reads outward.
    const double up = std::atan(above / rin), down = std::atan(below / rin);
    const double lo = t.to > t.from ? t.angle - down : t.angle - up;
    const double hi = t.to > t.from ? t.angle + up : t.angle + down;
    if (lo < s.start - 1e-6 || hi > s.end + 1e-6)
        return QStringLiteral("letters across the sector's edge");
    band = {{lo, hi}};
    return {};
}

} // namespace kl::test::page
