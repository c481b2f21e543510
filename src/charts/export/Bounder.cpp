/*
 * Works out the rectangle an SVG element and its children draw in, without rendering them. bound
 * walks the tags and hands them to open and close, which keep a stack of frames with the inherited
 * transform, font, clip and hidden state; characters between tags go to text. Shapes reach add at
 * once, texts only in endText, when their runs are measured. add grows one common box and a list
 * of smaller pieces. What cannot be followed sets unknown_, and bounded then gives no result. The
 * order of calls is reset, bound, then bounded or drawsNothing.
 */
#include "charts/export/Bounder.h"

#include "charts/export/DrawingTags.h"
#include "charts/export/Targets.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kl::charts::drawing {

namespace {

// The size assumed, per character and either side, for a text whose size
// cannot be told (a chart's title is 36 pt, its cards 9 pt).
constexpr double kTextEm = 48;

} // namespace

// Without targets no named element can be looked up: a use or textPath that is reached then makes
// the bounds unknown, and a clip-path narrows nothing.
Bounder::Bounder(const QTransform& base, const QSet<QString>& unfilled, const DrawingStyles& styles, Targets* targets)
    : base_(base), unfilled_(unfilled), styles_(styles), targets_(targets)
{
}

// Has to run before each new measurement, as bound clears nothing itself. The box starts inverted,
// from plus to minus infinity, so the first rectangle added replaces it and an untouched box is
// recognised as empty.
void Bounder::reset()
{
    frames_.assign(1, Frame{base_, false, false, DrawingStyles::Font(), std::nullopt});
    x0_ = y0_ = std::numeric_limits<double>::infinity();
    x1_ = y1_ = -std::numeric_limits<double>::infinity();
    unknown_ = false;
    textDepth_ = 0;
    chunks_.clear();
    current_.clear();
    pieces_.clear();
    gathering_ = gathered_ = false;
}

void Bounder::close()
{
    if (frames_.size() > 1) {
        // open stored the stack size from before the text's own frame was pushed. A text under the
        // base frame stores 1 and makes the size 2, so 2 - 1 matches here, while a tspan inside it
        // closes at size 3 and does not. endText comes before the pop because add reads the clip
        // of the top frame.
        if (textDepth_ == frames_.size() - 1)
            endText();
        frames_.pop_back();
    }
}

void Bounder::text(QStringView chars)
{
    const Frame& f = frames_.back();
    // Characters on a path are not measured, since open has already added the path's box with room
    // for them.
    if (textDepth_ == 0 || f.hidden || f.onPath)
        return;
    const QString run = chars.toString().simplified();
    if (run.isEmpty())
        return;
    const double w = styles_.width(f.font, run);
    // When a list of places has opened several chunks, each is given the whole run, as it is not
    // worked out which character stands at which place. This can only make the box wider.
    for (std::size_t k : current_) {
        Chunk& c = chunks_[k];
        c.width += w;
        c.chars += run.size();
        c.size = std::max(c.size, f.font.size);
        c.sizeKnown = c.sizeKnown && f.font.sizeKnown;
        c.anchors |= f.font.anchors;
    }
}

// On false the outputs are left as they were. Pieces are given only when there are at least two,
// as a single one says no more than the box; they are moved out, so take them once per reset.
bool Bounder::bounded(QRectF* bounds, std::vector<QRectF>* pieces)
{
    if (unknown_ || !(x0_ <= x1_ && y0_ <= y1_))
        return false;
    *bounds = QRectF(QPointF(x0_, y0_), QPointF(x1_, y1_));
    pieces->clear();
    if (pieces_.size() > 1)
        *pieces = std::move(pieces_);
    return true;
}

// Tells an element known to be empty from one whose extent is unknown; bounded returns false for
// both.
bool Bounder::drawsNothing() const { return !unknown_ && !(x0_ <= x1_ && y0_ <= y1_); }

// The local rectangle may have negative sides, as for a line running leftwards, so it is
// normalized first. Under a rotation the result is the upright box around the turned rectangle.
void Bounder::add(const QTransform& t, const QRectF& local)
{
    QRectF r = t.mapRect(local.normalized());
    if (!finite(r.left()) || !finite(r.right()) || !finite(r.top()) || !finite(r.bottom())) {
        unknown_ = true;
        return;
    }
    if (const std::optional<QRectF>& clip = frames_.back().clip) {
        // Only what the clip lets through draws (a line's box may have no width).
        const QPointF from(std::max(r.left(), clip->left()), std::max(r.top(), clip->top()));
        const QPointF to(std::min(r.right(), clip->right()), std::min(r.bottom(), clip->bottom()));
        if (from.x() > to.x() || from.y() > to.y())
            return;
        r = QRectF(from, to);
    }
    x0_ = std::min(x0_, r.left());
    y0_ = std::min(y0_, r.top());
    x1_ = std::max(x1_, r.right());
    y1_ = std::max(y1_, r.bottom());
    // While an element is gathered its boxes merge into element_, which endElement hands on as one
    // piece; otherwise each box is a piece of its own. The common box grows the same either way.
    if (!gathering_)
        piece(r);
    else if (gathered_)
        element_ = QRectF(QPointF(std::min(element_.left(), r.left()), std::min(element_.top(), r.top())),
                          QPointF(std::max(element_.right(), r.right()), std::max(element_.bottom(), r.bottom())));
    else
        element_ = r;
    gathered_ = gathering_;
}

// Only the last four pieces are compared, which keeps the cost per piece constant; with ten pieces
// those are indexes 6 to 9. A box inside an older piece is therefore kept, which repeats area but
// loses none.
void Bounder::piece(const QRectF& r)
{
    const auto within = [&r](const QRectF& p) {
        return r.left() >= p.left() && r.right() <= p.right() && r.top() >= p.top() && r.bottom() <= p.bottom();
    };
    const std::size_t from = pieces_.size() > 4 ? pieces_.size() - 4 : 0;
    if (std::none_of(pieces_.begin() + static_cast<std::ptrdiff_t>(from), pieces_.end(), within))
        pieces_.push_back(r);
}

// Has to be paired with endElement, or the merged box never becomes a piece and later shapes go on
// merging into it.
void Bounder::gatherElement(bool gather)
{
    gathering_ = gather;
    gathered_ = false;
}

void Bounder::endElement()
{
    if (gathered_)
        piece(element_);
    gathering_ = gathered_ = false;
}

// Decides only whether an outline's boxes may stay separate pieces. A fill attribute answers
// first, then the style, then the class, whose whole value has to be in the set. Without an answer
// the shape counts as filled, and one piece then covers its inside too.
bool Bounder::unfilled(QStringView body) const
{
    const QStringView fill = attribute(body, QLatin1StringView("fill"));
    if (!fill.isNull())
        return fill.trimmed() == QLatin1String("none");
    QString style = attribute(body, QLatin1StringView("style")).toString();
    style.remove(QLatin1Char(' '));
    if (style.contains(QLatin1String("fill:none")))
        return true;
    if (style.contains(QLatin1String("fill:")))
        return false;
    return unfilled_.contains(attribute(body, QLatin1StringView("class")).trimmed().toString());
}

// An absent attribute gives the fallback and spoils the result only if it is required; a value
// that is present but unreadable spoils it in either case.
double Bounder::num(QStringView body, const char* name, double fallback, bool required)
{
    const QStringView v = attribute(body, QLatin1StringView(name));
    double d = fallback;
    if (v.isNull()) {
        unknown_ |= required;
        return fallback;
    }
    if (!number(v, &d))
        unknown_ = true;
    return d;
}

std::vector<double> Bounder::numbers(QStringView body, const char* name)
{
    std::vector<double> out;
    NumberReader r(attribute(body, QLatin1StringView(name)));
    double d = 0;
    while (!r.atEnd() && r.read(&d))
        out.push_back(d);
    // Anything left over after the last readable number makes the bounds unknown, though the
    // numbers read so far are still returned.
    if (!r.atEnd())
        unknown_ = true;
    return out;
}

// f.t has to hold the element's own transform already, as the clip's shapes are mapped through it.
// A reference that cannot be resolved leaves the clip as it was, so the box may come out too large
// but not too small.
void Bounder::clipTo(Frame& f, QStringView ref)
{
    ref = ref.trimmed();
    if (!targets_ || !ref.startsWith(QLatin1String("url(#")) || !ref.endsWith(QLatin1Char(')')))
        return;
    // The name starts after the five characters of "url(#" and ends before the bracket: "url(#c1)"
    // has 8 characters, so mid(5, 2) gives "c1".
    const std::optional<Extent> e = targets_->extent(ref.mid(5, ref.size() - 6).trimmed(), true);
    if (!e)
        return;
    // A clip that draws nothing becomes a rectangle from 0 to -1, which no box can meet, so add
    // drops whatever is under it. Clips that do not overlap intersect to such an inverted
    // rectangle as well.
    const QRectF c = e->draws ? f.t.mapRect(e->rect) : QRectF(QPointF(0, 0), QSizeF(-1, -1));
    f.clip = f.clip ? QRectF(QPointF(std::max(f.clip->left(), c.left()), std::max(f.clip->top(), c.top())),
                             QPointF(std::min(f.clip->right(), c.right()), std::min(f.clip->bottom(), c.bottom())))
                    : c;
}

// Only references within the drawing, starting with #, are followed. False means the extent is not
// known, which callers turn into unknown_; a known element that draws nothing returns true.
bool Bounder::named(QStringView body, std::optional<Extent>* out)
{
    QStringView href = attribute(body, QLatin1StringView("xlink:href"));
    if (href.isNull())
        href = attribute(body, QLatin1StringView("href"));
    href = href.trimmed();
    if (!targets_ || !href.startsWith(QLatin1Char('#')))
        return false;
    *out = targets_->extent(href.mid(1));
    return out->has_value();
}

// An element without a prefix counts as SVG. A prefix counts if targets_ lists it or if the
// element itself declares it for the SVG namespace.
bool Bounder::foreign(const Tag& tag) const
{
    if (tag.prefix.isEmpty() || (targets_ && targets_->svgPrefixes().contains(tag.prefix.toString())))
        return false;
    const QByteArray declared = "xmlns:" + tag.prefix.toLatin1();
    return attribute(tag.body, QLatin1StringView(declared)) != QLatin1String(kSvgNamespace);
}

// A chunk is a run of text with a place of its own. Shifts by dx and dy are not followed one by
// one: their absolute values add up to slack on both sides, so a dx of "3 -2" gives 5.
void Bounder::startChunks(const Frame& f, QStringView body, bool textElement)
{
    const std::vector<double> xs = numbers(body, "x"), ys = numbers(body, "y");
    double slackX = 0, slackY = 0;
    for (double d : numbers(body, "dx"))
        slackX += std::abs(d);
    for (double d : numbers(body, "dy"))
        slackY += std::abs(d);
    if (!attribute(body, QLatin1StringView("rotate")).isNull())
        slackX = slackY = std::max(slackX, slackY) + f.font.size;
    const QStringView length = attribute(body, QLatin1StringView("textLength"));
    double minWidth = 0;
    if (!length.isNull() && !number(length, &minWidth))
        unknown_ = true;
    if (xs.empty() && ys.empty() && !textElement) {
        // A span without a place of its own goes on where the text stands.
        for (std::size_t k : current_) {
            chunks_[k].slackX += slackX + minWidth;
            chunks_[k].slackY += slackY;
        }
        return;
    }
    // A place named in part keeps the other coordinate of the run before,
    // wherever along it that run ended.
    const Chunk* before = chunks_.empty() ? nullptr : &chunks_.back();
    const double carriedX = before && xs.empty() ? before->width * 1.2 + before->slackX : 0;
    // Copied before the loop because push_back may move chunks_ and leave the pointer before
    // dangling; current_ holds indexes for the same reason.
    const QPointF last = before ? before->at : QPointF();
    current_.clear();
    const std::size_t n = std::max<std::size_t>({xs.size(), ys.size(), 1});
    for (std::size_t k = 0; k < n; ++k) {
        Chunk c;
        // The shorter list repeats its last value: x "10 20 30" with y "5" gives three chunks, all
        // at height 5. A coordinate that is missing altogether is 0 for a text element and that of
        // the chunk before for a span.
        c.at = QPointF(xs.empty() ? (textElement ? 0 : last.x()) : xs[std::min(k, xs.size() - 1)],
                       ys.empty() ? (textElement ? 0 : last.y()) : ys[std::min(k, ys.size() - 1)]);
        c.t = f.t;
        c.size = f.font.size;
        c.sizeKnown = f.font.sizeKnown;
        // With x carried over, it is open to which side of the old place the run lies, so both the
        // start and the end anchor are allowed for.
        c.anchors = f.font.anchors | (xs.empty() && !textElement ? DrawingStyles::kStart | DrawingStyles::kEnd : 0);
        c.slackX = slackX + carriedX;
        c.slackY = slackY;
        c.minWidth = minWidth;
        current_.push_back(chunks_.size());
        chunks_.push_back(c);
    }
}

void Bounder::endText()
{
    for (const Chunk& c : chunks_) {
        // Without characters a chunk still counts when textLength gives it a width.
        if (c.chars == 0 && c.minWidth <= 0)
            continue;
        if (!c.sizeKnown) {
            // A size it cannot tell: a generous size per character, either side.
            const double w = static_cast<double>(std::max<qsizetype>(c.chars, 1)) * kTextEm + c.slackX, h = 2 * kTextEm + c.slackY;
            add(c.t, QRectF(c.at.x() - w, c.at.y() - h, 2 * w, 2 * h));
            continue;
        }
        // The measured width with room for a font drawn a little wider than
        // the one measured, placed by every anchor that may apply; the line
        // from above the tallest letters to below the descenders, moved by
        // half a line either way where the text is set on its middle.
        const double w = std::max(c.width * 1.1 + 0.5 * c.size, c.minWidth);
        double left = 0, right = 0;
        if (c.anchors & DrawingStyles::kStart || c.anchors == 0)
            right = w;
        if (c.anchors & DrawingStyles::kMiddle) {
            left = std::max(left, w / 2);
            right = std::max(right, w / 2);
        }
        if (c.anchors & DrawingStyles::kEnd)
            left = w;
        left += c.slackX;
        right += c.slackX;
        const double above = 1.25 * c.size + c.slackY, below = 0.85 * c.size + c.slackY;
        add(c.t, QRectF(c.at.x() - left, c.at.y() - above, left + right, above + below));
    }
    textDepth_ = 0;
    chunks_.clear();
    current_.clear();
}

// target marks the element that bound was started on, so a symbol or clipPath is drawn only there
// and not where it is met as a child.
void Bounder::open(const Tag& tag, bool target)
{
    const Frame parent = frames_.back();
    Frame f = parent;
    const QStringView name = tag.name, body = tag.body;
    const auto push = [&] {
        if (!tag.selfClosing)
            frames_.push_back(f);
    };
    // An element named from elsewhere is drawn where it is named, a symbol
    // or a clip's shapes as a group.
    const bool symbol = target && (name == QLatin1String("symbol") || name == QLatin1String("clipPath"));
    if (parent.hidden || (notDrawn(name) && !symbol) || foreign(tag)) {
        // The frame is pushed even for a hidden element, so that its closing tag pops the right
        // one; its children inherit hidden.
        f.hidden = true;
        push();
        return;
    }
    const QStringView transform = attribute(body, QLatin1StringView("transform"));
    if (!transform.isNull()) {
        QTransform own;
        // QTransform applies the left factor first: the element's own transform, then that of its
        // parents.
        if (parseTransform(transform, &own))
            f.t = own * parent.t;
        else
            unknown_ = true;
    }
    // These are looked for as plain substrings, so text-transform also makes the bounds unknown.
    const QStringView style = attribute(body, QLatin1StringView("style"));
    if (style.contains(QLatin1String("transform")) || style.contains(QLatin1String("overflow"))
        || !attribute(body, QLatin1StringView("overflow")).isNull())
        unknown_ = true;
    clipTo(f, attribute(body, QLatin1StringView("clip-path")));
    const bool container = name == QLatin1String("g") || name == QLatin1String("a") || name == QLatin1String("switch") || symbol;
    const bool textual = name == QLatin1String("text") || name == QLatin1String("tspan") || name == QLatin1String("textPath");
    if (container || textual || name == QLatin1String("svg"))
        f.font = styles_.fontOf(parent.font, name, [body](QLatin1StringView a) { return attribute(body, a); });
    if (container) {
        // A group draws what its children draw; a symbol shown in a box of
        // its own scale is not followed.
        if (symbol && !attribute(body, QLatin1StringView("viewBox")).isNull())
            unknown_ = true;
    } else if (name == QLatin1String("rect") || name == QLatin1String("image") || name == QLatin1String("foreignObject")
               || name == QLatin1String("svg")) {
        const double x = num(body, "x", 0, false), y = num(body, "y", 0, false);
        const bool nested = name == QLatin1String("svg");
        // A nested svg has to state its size, as one left out does not mean 0 there; a rect
        // without a size draws nothing.
        const double w = num(body, "width", 0, nested), h = num(body, "height", 0, nested);
        if (w > 0 && h > 0)
            add(f.t, QRectF(x, y, w, h));
        // A nested drawing shows nothing outside its own rectangle.
        f.hidden = nested;
    } else if (name == QLatin1String("circle") || name == QLatin1String("ellipse")) {
        const double cx = num(body, "cx", 0, false), cy = num(body, "cy", 0, false);
        const bool circle = name == QLatin1String("circle");
        const double rx = num(body, circle ? "r" : "rx", 0, false), ry = circle ? rx : num(body, "ry", 0, false);
        add(f.t, QRectF(cx - rx, cy - ry, 2 * rx, 2 * ry));
    } else if (name == QLatin1String("line")) {
        add(f.t, QRectF(QPointF(num(body, "x1", 0, false), num(body, "y1", 0, false)),
                        QPointF(num(body, "x2", 0, false), num(body, "y2", 0, false))));
    } else if (name == QLatin1String("polyline") || name == QLatin1String("polygon")) {
        NumberReader r(attribute(body, QLatin1StringView("points")));
        double x = 0, y = 0;
        // A polygon is gathered even when unfilled, because its closing edge, from the last point
        // to the first, is not added below; the merged box covers it.
        gatherElement(name == QLatin1String("polygon") || !unfilled(body));
        std::optional<QPointF> last;
        while (!r.atEnd()) {
            // An odd count of coordinates ends here with an x and no y, and makes the bounds
            // unknown.
            if (!r.read(&x) || !r.read(&y)) {
                unknown_ = true;
                break;
            }
            add(f.t, QRectF(last.value_or(QPointF(x, y)), QPointF(x, y)));
            last = QPointF(x, y);
        }
        endElement();
    } else if (name == QLatin1String("path")) {
        const QTransform t = f.t;
        gatherElement(!unfilled(body));
        if (!pathPoints(attribute(body, QLatin1StringView("d")), [this, &t](QRectF r) { add(t, r); }))
            unknown_ = true;
        endElement();
    } else if (name == QLatin1String("use")) {
        // The element it shows, moved to its place; its own children are not drawn.
        std::optional<Extent> e;
        if (!named(body, &e))
            unknown_ = true;
        else if (e->draws)
            add(QTransform::fromTranslate(num(body, "x", 0, false), num(body, "y", 0, false)) * f.t, e->rect);
        f.hidden = true;
    } else if (name == QLatin1String("text")) {
        if (textDepth_ == 0)
            textDepth_ = frames_.size();
        startChunks(f, body, true);
        // A self-closing text pushes no frame and gets no closing tag, so close would not end it.
        if (tag.selfClosing)
            endText();
    } else if (name == QLatin1String("tspan") && textDepth_ > 0) {
        startChunks(f, body, false);
    } else if (name == QLatin1String("textPath") && textDepth_ > 0) {
        // Its characters stand along the path, within a line's height of it.
        std::optional<Extent> e;
        if (!named(body, &e) || !f.font.sizeKnown)
            unknown_ = true;
        else if (e->draws)
            add(f.t, e->rect.adjusted(-1.5 * f.font.size, -1.5 * f.font.size, 1.5 * f.font.size, 1.5 * f.font.size));
        f.onPath = true;
    } else {
        // Anything else (a text on a path outside a text, an element of
        // another kind) may draw anywhere.
        unknown_ = true;
    }
    push();
}

// True means only that the element was walked to its end; whether its bounds are known is for
// bounded to say. False comes from a drawing that ends early or a closing tag met before any
// opening one.
bool Bounder::bound(const QString& svg, qsizetype from, bool target)
{
    qsizetype pos = from;
    Tag tag;
    bool malformed = false;
    int depth = 0;
    qsizetype textFrom = pos;
    while (nextTag(svg, pos, tag, &malformed)) {
        if (depth > 0)
            text(QStringView(svg).mid(textFrom, tag.from - textFrom));
        if (tag.closing) {
            close();
            if (--depth <= 0)
                return depth == 0;
        } else {
            open(tag, target && depth == 0);
            // Raw content is skipped instead of being read as tags, so the frame open pushed is
            // popped here and depth stays as it was.
            if (!tag.selfClosing && rawContent(tag.name)) {
                if (!skipRaw(svg, pos, tag.name))
                    return false;
                close();
            } else if (!tag.selfClosing) {
                ++depth;
            }
            // Reached after a self-closing or raw first element, which is complete without a
            // closing tag.
            if (depth == 0)
                return true;
        }
        textFrom = pos;
    }
    return false;
}

} // namespace kl::charts::drawing
