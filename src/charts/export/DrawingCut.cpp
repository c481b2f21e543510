/*
 * Splits an SVG text into a head, a tail and the children of one group between them, so that the
 * drawing of an area can be put together from slices. The constructor reads the text forward in
 * two loops that share `pos`: the first finds the group and gathers styles and titles, the second
 * measures the group's children. What it keeps are offsets into `text_`, and `cut_` is set last,
 * so a return before that leaves the drawing whole. The other methods join the slices, with
 * meets() choosing the parts.
 */
#include "charts/export/DrawingCut.h"

#include "charts/export/Bounder.h"
#include "charts/export/DrawingStyles.h"
#include "charts/export/DrawingTags.h"
#include "charts/export/Targets.h"

#include <QRegularExpression>
#include <QSet>
#include <QTransform>

#include <algorithm>

namespace kl::charts {

using namespace drawing;

namespace {

// The classes whose rules in the drawing's style sheets say "fill: none"
// and nothing else of a fill.
QSet<QString> unfilledClasses(QStringView head)
{
    static const QRegularExpression rule(QStringLiteral("\\.([A-Za-z_][A-Za-z0-9_-]*)\\s*\\{([^}]*)\\}"));
    static const QRegularExpression none(QStringLiteral("(^|;)\\s*fill\\s*:\\s*none\\s*(;|$)"));
    QSet<QString> unfilled, filled;
    for (auto it = rule.globalMatch(head.toString()); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString body = m.captured(2).trimmed();
        // The count keeps out a body with a second fill property: "fill:none;fill-opacity:0" holds
        // the word twice and goes to `filled`.
        if (none.match(body).hasMatch() && body.count(QLatin1String("fill")) == 1)
            unfilled.insert(m.captured(1));
        else if (body.contains(QLatin1String("fill")))
            filled.insert(m.captured(1));
    }
    // A class filled by one rule and unfilled by another counts as filled.
    return unfilled - filled;
}

// The prefixes a root element declares for the drawing's own name space.
QSet<QString> svgPrefixesOf(QStringView rootBody)
{
    static const QRegularExpression declared(QStringLiteral("xmlns:([A-Za-z_][A-Za-z0-9_.-]*)\\s*=\\s*([\"'])([^\"']*)\\2"));
    QSet<QString> out;
    for (auto it = declared.globalMatch(rootBody.toString()); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(3) == QLatin1String(kSvgNamespace))
            out.insert(m.captured(1));
    }
    return out;
}

} // namespace

DrawingCut::DrawingCut(const QString& svgText, bool cutParts)
    : text_(svgText)
{
    // Find the parts' group; every element above it must draw as it stands
    // (no transform, no nested drawing) for its parts' places to be the drawing's.
    qsizetype pos = 0;
    Tag tag;
    bool malformed = false;
    std::vector<bool> plain;
    QTransform base;
    bool found = false;
    // What the parts' texts and references are measured by, filled as the head is read.
    DrawingStyles styles;
    QString sheets;
    QSet<QString> unfilled, svgPrefixes;
    // `unfilled`, `styles` and `svgPrefixes` are still empty here and get their values further
    // down.
    Targets targets(text_, unfilled, styles, svgPrefixes);
    // The texts drawn above the parts (a title), and whether each open element is drawn.
    std::vector<qsizetype> texts;
    // Kept in step with `plain`: one entry in each for every open element, the root's first.
    std::vector<char> drawn;
    QTransform rootBase;
    while (!found && nextTag(text_, pos, tag, &malformed)) {
        if (!tag.closing)
            targets.note(tag);
        if (tag.closing) {
            // A closing tag with nothing open: the nesting cannot be relied on, so the drawing
            // stays whole.
            if (plain.empty())
                return;
            plain.pop_back();
            drawn.pop_back();
            continue;
        }
        // An element inside one that is not drawn is not drawn either.
        const bool shown = (drawn.empty() || drawn.back()) && !notDrawn(tag.name);
        // The root's entry is passed over: it tells whether the root is an svg element, not
        // whether it has a transform.
        if (tag.name == QLatin1String("text") && shown && !plain.empty()
            && std::all_of(plain.begin() + 1, plain.end(), [](bool p) { return p; }))
            texts.push_back(tag.from);
        if (tag.name == QLatin1String("g") && attribute(tag.body, QLatin1StringView("id")) == QLatin1String("areaRect")) {
            if (tag.selfClosing || plain.empty() || !std::all_of(plain.begin() + 1, plain.end(), [](bool p) { return p; }))
                return;
            // Its own transform applies before the root's origin.
            const QStringView t = attribute(tag.body, QLatin1StringView("transform"));
            QTransform own;
            if (!t.isNull() && !parseTransform(t, &own))
                return;
            // The left transform applies first: with translate(10,0) on the group and a view box
            // starting at x = 5, a point at x = 0 lands at 0 + 10 - 5 = 5.
            base = own * base;
            found = true;
            break;
        }
        if (tag.selfClosing)
            continue;
        if (rawContent(tag.name)) {
            const qsizetype from = pos;
            if (!skipRaw(text_, pos, tag.name))
                return;
            if (tag.name == QLatin1String("style"))
                sheets += QStringView(text_).mid(from, pos - from) + QLatin1Char('\n');
            // Nothing was pushed for this element, so its closing tag must not come up in the
            // loop, or it would pop its parent's entry.
            continue;
        }
        if (plain.empty()) {
            // The root: its view box's corner is the drawing's origin.
            const QStringView box = attribute(tag.body, QLatin1StringView("viewBox"));
            NumberReader r(box);
            double x = 0, y = 0;
            // Returning before the root's range is set makes rootedFor() give back the text
            // unchanged.
            if (!box.isNull() && (!r.read(&x) || !r.read(&y)))
                return;
            base = rootBase = QTransform::fromTranslate(-x, -y);
            svgPrefixes = svgPrefixesOf(tag.body);
            rootFrom_ = tag.from;
            rootTo_ = tag.to;
            if (!cutParts)
                return;
            plain.push_back(tag.name == QLatin1String("svg"));
            drawn.push_back(1);
            continue;
        }
        // A nested svg or other container is not plain even without a transform.
        const bool group = tag.name == QLatin1String("g") || tag.name == QLatin1String("a");
        plain.push_back(group && attribute(tag.body, QLatin1StringView("transform")).isNull());
        drawn.push_back(shown);
    }
    if (!found || plain.empty() || !plain.front())
        return;
    innerFrom_ = pos;
    unfilled = unfilledClasses(QStringView(text_).left(innerFrom_));
    styles = DrawingStyles(sheets);
    // A text above the parts is drawn on the pages it reaches: they print
    // although no part reaches them. One whose place cannot be told holds none.
    for (const qsizetype at : texts) {
        // Measured from `rootBase`, since the group's own transform does not reach texts outside
        // it.
        Bounder title(rootBase, unfilled, styles, &targets);
        title.reset();
        QRectF r;
        std::vector<QRectF> pieces;
        if (title.bound(text_, at, false) && title.bounded(&r, &pieces))
            inkAbove_.push_back(r);
    }
    Bounder bounder(base, unfilled, styles, &targets);
    std::vector<Part> parts;
    // Open elements inside the group; at 0 the reader stands between two parts.
    int depth = 0;
    qsizetype textFrom = pos;
    Part part;
    while (nextTag(text_, pos, tag, &malformed)) {
        if (depth > 0)
            bounder.text(QStringView(text_).mid(textFrom, tag.from - textFrom));
        if (tag.closing) {
            if (depth == 0) {
                // This is the group's own end tag, and it stays with the text after the parts.
                innerTo_ = tag.from;
                parts_ = std::move(parts);
                cut_ = true;
                return;
            }
            bounder.close();
            if (--depth == 0) {
                part.length = tag.to - part.from;
                part.everywhere = !bounder.bounded(&part.bounds, &part.pieces);
                part.draws = !bounder.drawsNothing();
                parts.push_back(part);
            }
        } else {
            if (depth == 0) {
                part = Part();
                part.from = tag.from;
                bounder.reset();
            }
            targets.note(tag);
            bounder.open(tag);
            if (!tag.selfClosing && rawContent(tag.name)) {
                if (!skipRaw(text_, pos, tag.name))
                    return;
                bounder.close();
            } else if (!tag.selfClosing) {
                // Counts just the elements whose closing tag this loop will still meet.
                ++depth;
            }
            if (depth == 0) {
                part.length = tag.to - part.from;
                part.everywhere = !bounder.bounded(&part.bounds, &part.pieces);
                part.draws = !bounder.drawsNothing();
                parts.push_back(part);
            }
        }
        // Taken from `pos` and not `tag.to`, so raw content skipped above is not measured as text.
        textFrom = pos;
    }
}

bool DrawingCut::meets(const Part& p, const QRectF& area, double margin)
{
    if (p.everywhere)
        return true;
    // Touching is not meeting: with margin 2, a box ending at x = 98 misses an area starting at
    // 100, one ending at 99 meets it. A line's box of no height can still meet.
    const auto near = [&](const QRectF& r) {
        return r.left() - margin < area.right() && r.right() + margin > area.left() && r.top() - margin < area.bottom()
            && r.bottom() + margin > area.top();
    };
    // A line along the top and right of a box from 0 to 1000 meets an area at x 100 to 300, y 500
    // to 700 by its bounds, but by neither piece with margin 64: 0 + 64 < 500 and 1000 - 64 > 300.
    return near(p.bounds) && (p.pieces.empty() || std::any_of(p.pieces.begin(), p.pieces.end(), near));
}

QString DrawingCut::partsFor(const QRectF& area) const
{
    QString out;
    // The order of the text is kept, because SVG paints later elements over earlier ones.
    for (const Part& p : parts_)
        if (meets(p, area)) {
            out += partText(p);
            out += QLatin1Char('\n');
        }
    return out;
}

QString DrawingCut::rootedFor(const QString& rootTag, const QRectF& area) const
{
    if (!cut_)
        return rootTo_ > rootFrom_ ? rootTag + QStringView(text_).mid(rootTo_) : text_;
    // `rootTag` may carry more than the tag: DrawingRaster adds a style element, which so becomes
    // the root's first child.
    return rootTag + QStringView(text_).mid(rootTo_, innerFrom_ - rootTo_) + partsFor(area) + QStringView(text_).mid(innerTo_);
}

// A view into `text_`, good only while this object lives unchanged. When cut, it ends with the
// group's start tag, which afterParts() closes.
QStringView DrawingCut::beforeParts() const
{
    if (!cut_)
        return rootTo_ > rootFrom_ ? QStringView(text_).mid(rootTo_) : QStringView(text_);
    return QStringView(text_).mid(rootTo_, innerFrom_ - rootTo_);
}

QStringView DrawingCut::afterParts() const { return cut_ ? QStringView(text_).mid(innerTo_) : QStringView(); }

QString DrawingCut::areaRootTag(QStringView root, const QRectF& area, const QString& attributes)
{
    // The space asked for before the name spares attributes such as stroke-width.
    static const QRegularExpression sized(
        QStringLiteral("\\s(id|width|height|style|viewBox|preserveAspectRatio)\\s*=\\s*(\"[^\"]*\"|'[^']*')"),
        QRegularExpression::CaseInsensitiveOption);
    QString tag = root.toString().remove(sized);
    // Finds the end of the element's name: `<svg width="9" class="c">` becomes `<svg viewBox="0 0
    // 800 600" preserveAspectRatio="none" class="c">` for an area of 800 x 600 at the origin.
    qsizetype at = 1;
    while (at < tag.size() && !tag[at].isSpace() && tag[at] != QLatin1Char('>') && tag[at] != QLatin1Char('/'))
        ++at;
    // `attributes` is joined on after the numbers are filled in, so a percent sign in it is not
    // taken for a place marker.
    return tag.insert(at, QStringLiteral(" viewBox=\"%1 %2 %3 %4\" preserveAspectRatio=\"none\"")
                              .arg(area.x())
                              .arg(area.y())
                              .arg(area.width())
                              .arg(area.height())
                              + attributes);
}

QString DrawingCut::drawingFor(const QRectF& area) const
{
    if (!cut_)
        return text_;
    // Unlike rootedFor(), this keeps the drawing's own root tag and whatever stands before it.
    return text_.left(innerFrom_) + partsFor(area) + QStringView(text_).mid(innerTo_);
}

} // namespace kl::charts
