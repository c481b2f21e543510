#include "charts/export/DrawingCut.h"

#include "platform/text/NumberList.h"

#include <QRegularExpression>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

namespace kl::charts {

namespace {

// A coordinate past this is no place a chart draws at: the part is kept everywhere.
constexpr double kFar = 1e12;
// The size assumed for a text whose size the element does not say (a chart's
// title is 36 pt, its cards 9 pt).
constexpr double kTextEm = 48;

struct Tag {
    qsizetype from = 0;
    qsizetype to = 0; // just past the '>'
    QStringView name;
    QStringView body; // the attributes
    bool closing = false;
    bool selfClosing = false;
};

// The '>' that ends the tag starting at `from`, quotes respected; -1 when none.
qsizetype tagEnd(const QString& s, qsizetype from)
{
    QChar quote;
    for (qsizetype i = from + 1; i < s.size(); ++i) {
        const QChar c = s[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char('>')) {
            return i;
        }
    }
    return -1;
}

bool nameChar(QChar c) { return !c.isSpace() && c != QLatin1Char('>') && c != QLatin1Char('/') && c != QLatin1Char('='); }

// The next element tag from `pos` (comments, declarations and processing
// instructions are passed over); false at the end or at a tag that never ends.
bool nextTag(const QString& s, qsizetype& pos, Tag& tag, bool* malformed)
{
    *malformed = false;
    for (;;) {
        const qsizetype lt = s.indexOf(QLatin1Char('<'), pos);
        if (lt < 0)
            return false;
        const QStringView rest = QStringView(s).mid(lt);
        const auto skipPast = [&](QLatin1StringView end) {
            const qsizetype e = s.indexOf(end, lt + 2);
            if (e < 0) {
                *malformed = true;
                return false;
            }
            pos = e + end.size();
            return true;
        };
        if (rest.startsWith(QLatin1String("<!--"))) {
            if (!skipPast(QLatin1StringView("-->")))
                return false;
            continue;
        }
        if (rest.startsWith(QLatin1String("<![CDATA["))) {
            if (!skipPast(QLatin1StringView("]]>")))
                return false;
            continue;
        }
        if (rest.startsWith(QLatin1String("<?"))) {
            if (!skipPast(QLatin1StringView("?>")))
                return false;
            continue;
        }
        const qsizetype gt = tagEnd(s, lt);
        if (gt < 0) {
            *malformed = true;
            return false;
        }
        if (rest.startsWith(QLatin1String("<!"))) {
            pos = gt + 1;
            continue;
        }
        tag = Tag();
        tag.from = lt;
        tag.to = gt + 1;
        qsizetype i = lt + 1;
        tag.closing = i < gt && s[i] == QLatin1Char('/');
        if (tag.closing)
            ++i;
        const qsizetype nameFrom = i;
        while (i < gt && nameChar(s[i]))
            ++i;
        tag.name = QStringView(s).mid(nameFrom, i - nameFrom);
        const qsizetype colon = tag.name.indexOf(QLatin1Char(':'));
        if (colon >= 0)
            tag.name = tag.name.mid(colon + 1);
        tag.selfClosing = !tag.closing && gt > i && s[gt - 1] == QLatin1Char('/');
        tag.body = QStringView(s).mid(i, gt - i - (tag.selfClosing ? 1 : 0));
        pos = gt + 1;
        if (tag.name.isEmpty()) {
            *malformed = true;
            return false;
        }
        return true;
    }
}

// An attribute's value, or a null view when the tag has none.
QStringView attribute(QStringView body, QLatin1StringView wanted)
{
    qsizetype i = 0;
    const qsizetype n = body.size();
    while (i < n) {
        while (i < n && (body[i].isSpace() || body[i] == QLatin1Char('/')))
            ++i;
        const qsizetype nameFrom = i;
        while (i < n && nameChar(body[i]))
            ++i;
        const QStringView name = body.mid(nameFrom, i - nameFrom);
        if (name.isEmpty()) {
            ++i;
            continue;
        }
        while (i < n && body[i].isSpace())
            ++i;
        QStringView value(u"");
        if (i < n && body[i] == QLatin1Char('=')) {
            ++i;
            while (i < n && body[i].isSpace())
                ++i;
            if (i < n && (body[i] == QLatin1Char('"') || body[i] == QLatin1Char('\''))) {
                const QChar q = body[i];
                const qsizetype e = body.indexOf(q, i + 1);
                const qsizetype end = e < 0 ? n : e;
                value = body.mid(i + 1, end - i - 1);
                i = end + 1;
            } else {
                const qsizetype from = i;
                while (i < n && !body[i].isSpace())
                    ++i;
                value = body.mid(from, i - from);
            }
        }
        if (name == wanted)
            return value;
    }
    return {};
}

bool finite(double v) { return std::isfinite(v) && std::abs(v) < kFar; }

// A plain number, in pixels ("px") or points ("pt"); false for anything else
// (percentages, other units, NaN, infinities, the far away).
bool number(QStringView v, double* out)
{
    v = v.trimmed();
    double unit = 1;
    if (v.endsWith(QLatin1String("px"))) {
        v.chop(2);
    } else if (v.endsWith(QLatin1String("pt"))) {
        v.chop(2);
        unit = 4.0 / 3.0;
    }
    bool ok = false;
    const double d = v.toDouble(&ok) * unit;
    if (!ok || !finite(d))
        return false;
    *out = d;
    return true;
}

// The numbers of a list, each within the drawing's reach.
class NumberReader : public kl::text::NumberList {
public:
    using NumberList::NumberList;
    bool read(double* out)
    {
        double d = 0;
        if (!NumberList::read(&d) || !finite(d))
            return false;
        *out = d;
        return true;
    }
};

// An SVG transform list; false for one it does not know.
bool parseTransform(QStringView v, QTransform* out)
{
    QTransform result;
    qsizetype i = 0;
    while (true) {
        while (i < v.size() && (v[i].isSpace() || v[i] == QLatin1Char(',')))
            ++i;
        if (i >= v.size())
            break;
        const qsizetype open = v.indexOf(QLatin1Char('('), i), close = v.indexOf(QLatin1Char(')'), i);
        if (open < 0 || close < open)
            return false;
        const QStringView name = v.mid(i, open - i).trimmed();
        NumberReader args(v.mid(open + 1, close - open - 1));
        double a[6];
        int n = 0;
        while (!args.atEnd()) {
            if (n == 6 || !args.read(&a[n]))
                return false;
            ++n;
        }
        QTransform op;
        if (name == QLatin1String("translate") && (n == 1 || n == 2)) {
            op.translate(a[0], n == 2 ? a[1] : 0);
        } else if (name == QLatin1String("scale") && (n == 1 || n == 2)) {
            op.scale(a[0], n == 2 ? a[1] : a[0]);
        } else if (name == QLatin1String("rotate") && (n == 1 || n == 3)) {
            if (n == 3)
                op.translate(a[1], a[2]);
            op.rotate(a[0]);
            if (n == 3)
                op.translate(-a[1], -a[2]);
        } else if (name == QLatin1String("matrix") && n == 6) {
            op.setMatrix(a[0], a[1], 0, a[2], a[3], 0, a[4], a[5], 1);
        } else if (name == QLatin1String("skewX") && n == 1) {
            op.shear(std::tan(a[0] * M_PI / 180), 0);
        } else if (name == QLatin1String("skewY") && n == 1) {
            op.shear(0, std::tan(a[0] * M_PI / 180));
        } else {
            return false;
        }
        // The list's last transform applies first.
        result = op * result;
        i = close + 1;
    }
    *out = result;
    return true;
}

// The points a path passes through or bends toward (a curve stays inside
// them); an arc adds its reach around its ends. False for a path it cannot read.
bool pathPoints(QStringView d, const std::function<void(QRectF)>& add)
{
    NumberReader r(d);
    QChar cmd;
    QPointF cur, start;
    while (!r.atEnd()) {
        const QChar c = r.peek();
        if (c.isLetter()) {
            cmd = c;
            r.advance();
            if (cmd == QLatin1Char('Z') || cmd == QLatin1Char('z')) {
                cur = start;
                cmd = QChar();
            }
            continue;
        }
        if (cmd.isNull())
            return false;
        const bool rel = cmd.isLower();
        const char upper = static_cast<char>(cmd.toUpper().unicode());
        static const char* const kinds = "MLTHVCSQA";
        static const int counts[] = {2, 2, 2, 1, 1, 6, 4, 4, 7};
        const char* at = std::strchr(kinds, upper);
        if (!at || upper == '\0')
            return false;
        const int count = counts[at - kinds];
        double a[7];
        for (int k = 0; k < count; ++k)
            if (!r.read(&a[k]))
                return false;
        const QPointF base = rel ? cur : QPointF();
        const auto point = [&](int k) { return base + QPointF(a[k], a[k + 1]); };
        switch (upper) {
        case 'M':
            cur = start = point(0);
            add(QRectF(cur, QSizeF(0, 0)));
            // Further pairs draw lines.
            cmd = rel ? QLatin1Char('l') : QLatin1Char('L');
            break;
        case 'L':
        case 'T':
            cur = point(0);
            add(QRectF(cur, QSizeF(0, 0)));
            break;
        case 'H':
            cur.setX(rel ? cur.x() + a[0] : a[0]);
            add(QRectF(cur, QSizeF(0, 0)));
            break;
        case 'V':
            cur.setY(rel ? cur.y() + a[0] : a[0]);
            add(QRectF(cur, QSizeF(0, 0)));
            break;
        case 'A': {
            const double reach = 2 * std::max(std::abs(a[0]), std::abs(a[1]));
            const QPointF end = point(5);
            for (const QPointF& p : {cur, end})
                add(QRectF(p - QPointF(reach, reach), QSizeF(2 * reach, 2 * reach)));
            cur = end;
            break;
        }
        default: // C, S, Q: control points, then the end
            for (int k = 0; k < count; k += 2)
                add(QRectF(point(k), QSizeF(0, 0)));
            cur = point(count - 2);
        }
    }
    return true;
}

bool notDrawn(QStringView name)
{
    static const char* const names[] = {"defs",  "clipPath", "mask",     "pattern",  "marker", "symbol",
                                        "title", "desc",     "metadata", "style",    "script", "linearGradient",
                                        "radialGradient", "filter"};
    return std::any_of(std::begin(names), std::end(names), [name](const char* n) { return name == QLatin1String(n); });
}

// The rectangle one part draws in, from its elements as they open and close.
class Bounder {
public:
    explicit Bounder(const QTransform& base)
        : base_(base)
    {
    }

    void reset()
    {
        frames_.assign(1, Frame{base_, false, kTextEm});
        x0_ = y0_ = std::numeric_limits<double>::infinity();
        x1_ = y1_ = -std::numeric_limits<double>::infinity();
        unknown_ = false;
        textDepth_ = 0;
        textAnchors_.clear();
        textChars_ = 0;
    }

    void open(const Tag& tag);
    void close()
    {
        if (frames_.size() > 1) {
            if (textDepth_ == frames_.size() - 1)
                endText();
            frames_.pop_back();
        }
    }
    void text(QStringView chars)
    {
        if (textDepth_ > 0 && !frames_.back().hidden)
            textChars_ += chars.trimmed().size();
    }

    // Whether the part's place is known, and where.
    bool bounded(QRectF* bounds) const
    {
        if (unknown_ || !(x0_ <= x1_ && y0_ <= y1_))
            return false;
        *bounds = QRectF(QPointF(x0_, y0_), QPointF(x1_, y1_));
        return true;
    }

private:
    struct Frame {
        QTransform t;
        bool hidden;
        double em;
    };

    void add(const QTransform& t, const QRectF& local)
    {
        const QRectF r = t.mapRect(local.normalized());
        if (!finite(r.left()) || !finite(r.right()) || !finite(r.top()) || !finite(r.bottom())) {
            unknown_ = true;
            return;
        }
        x0_ = std::min(x0_, r.left());
        y0_ = std::min(y0_, r.top());
        x1_ = std::max(x1_, r.right());
        y1_ = std::max(y1_, r.bottom());
    }
    double num(QStringView body, const char* name, double fallback, bool required)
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
    void anchors(const Frame& f, QStringView body)
    {
        std::vector<double> xs, ys;
        for (auto [name, into] : {std::pair{"x", &xs}, std::pair{"y", &ys}}) {
            const QStringView v = attribute(body, QLatin1StringView(name));
            NumberReader r(v);
            double d = 0;
            while (!r.atEnd() && r.read(&d))
                into->push_back(d);
            if (!r.atEnd())
                unknown_ = true;
        }
        if (xs.empty() && ys.empty())
            return;
        const std::size_t n = std::max(xs.size(), ys.size());
        for (std::size_t k = 0; k < n; ++k)
            textAnchors_.push_back({QPointF(xs.empty() ? 0 : xs[std::min(k, xs.size() - 1)],
                                            ys.empty() ? 0 : ys[std::min(k, ys.size() - 1)]),
                                    f.t, f.em});
    }
    void endText()
    {
        // A text reaches its length either side of its anchor (it may be
        // centred or end there), about a size per character.
        if (textAnchors_.empty())
            textAnchors_.push_back({QPointF(), frames_.back().t, frames_.back().em});
        for (const Anchor& a : textAnchors_) {
            const double w = std::max<qsizetype>(textChars_, 1) * a.em, h = 2 * a.em;
            add(a.t, QRectF(a.at.x() - w, a.at.y() - h, 2 * w, 2 * h));
        }
        textDepth_ = 0;
        textAnchors_.clear();
        textChars_ = 0;
    }

    struct Anchor {
        QPointF at;
        QTransform t;
        double em;
    };

    QTransform base_;
    std::vector<Frame> frames_;
    double x0_ = 0, y0_ = 0, x1_ = 0, y1_ = 0;
    bool unknown_ = false;
    std::size_t textDepth_ = 0;
    std::vector<Anchor> textAnchors_;
    qsizetype textChars_ = 0;
};

void Bounder::open(const Tag& tag)
{
    const Frame parent = frames_.back();
    Frame f = parent;
    const QStringView name = tag.name, body = tag.body;
    const auto push = [&] {
        if (!tag.selfClosing)
            frames_.push_back(f);
    };
    if (parent.hidden || notDrawn(name)) {
        f.hidden = true;
        push();
        return;
    }
    const QStringView transform = attribute(body, QLatin1StringView("transform"));
    if (!transform.isNull()) {
        QTransform own;
        if (parseTransform(transform, &own))
            f.t = own * parent.t;
        else
            unknown_ = true;
    }
    const QStringView style = attribute(body, QLatin1StringView("style"));
    if (style.contains(QLatin1String("transform")) || style.contains(QLatin1String("overflow"))
        || !attribute(body, QLatin1StringView("overflow")).isNull())
        unknown_ = true;
    const QStringView fontSize = attribute(body, QLatin1StringView("font-size"));
    double em = 0;
    if (!fontSize.isNull() && number(fontSize, &em) && em > 0)
        f.em = em;
    if (name == QLatin1String("g") || name == QLatin1String("a") || name == QLatin1String("switch")) {
        // A group draws what its children draw.
    } else if (name == QLatin1String("rect") || name == QLatin1String("image") || name == QLatin1String("foreignObject")
               || name == QLatin1String("svg")) {
        const double x = num(body, "x", 0, false), y = num(body, "y", 0, false);
        const bool nested = name == QLatin1String("svg");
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
        add(f.t, QRectF(QPointF(num(body, "x1", 0, false), num(body, "y1", 0, false)), QSizeF(0, 0)));
        add(f.t, QRectF(QPointF(num(body, "x2", 0, false), num(body, "y2", 0, false)), QSizeF(0, 0)));
    } else if (name == QLatin1String("polyline") || name == QLatin1String("polygon")) {
        NumberReader r(attribute(body, QLatin1StringView("points")));
        double x = 0, y = 0;
        while (!r.atEnd()) {
            if (!r.read(&x) || !r.read(&y)) {
                unknown_ = true;
                break;
            }
            add(f.t, QRectF(QPointF(x, y), QSizeF(0, 0)));
        }
    } else if (name == QLatin1String("path")) {
        const QTransform t = f.t;
        if (!pathPoints(attribute(body, QLatin1StringView("d")), [this, &t](QRectF r) { add(t, r); }))
            unknown_ = true;
    } else if (name == QLatin1String("text")) {
        if (textDepth_ == 0)
            textDepth_ = frames_.size();
        anchors(f, body);
        if (tag.selfClosing)
            endText();
    } else if (name == QLatin1String("tspan") && textDepth_ > 0) {
        anchors(f, body);
    } else {
        // Anything else (a use of another element, a text on a path, an
        // element of another kind) may draw anywhere.
        unknown_ = true;
    }
    push();
}

// Passes over an element whose content is not markup (a style sheet, a
// script); false when it never ends.
bool skipRaw(const QString& s, qsizetype& pos, QStringView name)
{
    const qsizetype end = s.indexOf(QStringLiteral("</") + name.toString(), pos);
    if (end < 0)
        return false;
    const qsizetype gt = tagEnd(s, end);
    if (gt < 0)
        return false;
    pos = gt + 1;
    return true;
}

bool rawContent(QStringView name) { return name == QLatin1String("style") || name == QLatin1String("script"); }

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
    while (!found && nextTag(text_, pos, tag, &malformed)) {
        if (tag.closing) {
            if (plain.empty())
                return;
            plain.pop_back();
            continue;
        }
        if (tag.name == QLatin1String("g") && attribute(tag.body, QLatin1StringView("id")) == QLatin1String("areaRect")) {
            if (tag.selfClosing || plain.empty() || !std::all_of(plain.begin() + 1, plain.end(), [](bool p) { return p; }))
                return;
            // Its own transform applies before the root's origin.
            const QStringView t = attribute(tag.body, QLatin1StringView("transform"));
            QTransform own;
            if (!t.isNull() && !parseTransform(t, &own))
                return;
            base = own * base;
            found = true;
            break;
        }
        if (tag.selfClosing)
            continue;
        if (rawContent(tag.name)) {
            if (!skipRaw(text_, pos, tag.name))
                return;
            continue;
        }
        if (plain.empty()) {
            // The root: its view box's corner is the drawing's origin.
            const QStringView box = attribute(tag.body, QLatin1StringView("viewBox"));
            NumberReader r(box);
            double x = 0, y = 0;
            if (!box.isNull() && (!r.read(&x) || !r.read(&y)))
                return;
            base = QTransform::fromTranslate(-x, -y);
            rootFrom_ = tag.from;
            rootTo_ = tag.to;
            if (!cutParts)
                return;
            plain.push_back(tag.name == QLatin1String("svg"));
            continue;
        }
        const bool group = tag.name == QLatin1String("g") || tag.name == QLatin1String("a");
        plain.push_back(group && attribute(tag.body, QLatin1StringView("transform")).isNull());
    }
    if (!found || plain.empty() || !plain.front())
        return;
    innerFrom_ = pos;
    Bounder bounder(base);
    std::vector<Part> parts;
    int depth = 0;
    qsizetype textFrom = pos;
    Part part;
    while (nextTag(text_, pos, tag, &malformed)) {
        if (depth > 0)
            bounder.text(QStringView(text_).mid(textFrom, tag.from - textFrom));
        if (tag.closing) {
            if (depth == 0) {
                innerTo_ = tag.from;
                parts_ = std::move(parts);
                cut_ = true;
                return;
            }
            bounder.close();
            if (--depth == 0) {
                part.length = tag.to - part.from;
                part.everywhere = !bounder.bounded(&part.bounds);
                parts.push_back(part);
            }
        } else {
            if (depth == 0) {
                part = Part();
                part.from = tag.from;
                bounder.reset();
            }
            bounder.open(tag);
            if (!tag.selfClosing && rawContent(tag.name)) {
                if (!skipRaw(text_, pos, tag.name))
                    return;
                bounder.close();
            } else if (!tag.selfClosing) {
                ++depth;
            }
            if (depth == 0) {
                part.length = tag.to - part.from;
                part.everywhere = !bounder.bounded(&part.bounds);
                parts.push_back(part);
            }
        }
        textFrom = pos;
    }
}

bool DrawingCut::meets(const Part& p, const QRectF& area)
{
    if (p.everywhere)
        return true;
    const QRectF reach = p.bounds.adjusted(-kMargin, -kMargin, kMargin, kMargin);
    return reach.left() < area.right() && reach.right() > area.left() && reach.top() < area.bottom()
        && reach.bottom() > area.top();
}

QString DrawingCut::partsFor(const QRectF& area) const
{
    QString out;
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
    return rootTag + QStringView(text_).mid(rootTo_, innerFrom_ - rootTo_) + partsFor(area) + QStringView(text_).mid(innerTo_);
}

QStringView DrawingCut::beforeParts() const
{
    if (!cut_)
        return rootTo_ > rootFrom_ ? QStringView(text_).mid(rootTo_) : QStringView(text_);
    return QStringView(text_).mid(rootTo_, innerFrom_ - rootTo_);
}

QStringView DrawingCut::afterParts() const { return cut_ ? QStringView(text_).mid(innerTo_) : QStringView(); }

QString DrawingCut::areaRootTag(QStringView root, const QRectF& area, const QString& attributes)
{
    static const QRegularExpression sized(
        QStringLiteral("\\s(id|width|height|style|viewBox|preserveAspectRatio)\\s*=\\s*(\"[^\"]*\"|'[^']*')"),
        QRegularExpression::CaseInsensitiveOption);
    QString tag = root.toString().remove(sized);
    qsizetype at = 1;
    while (at < tag.size() && !tag[at].isSpace() && tag[at] != QLatin1Char('>') && tag[at] != QLatin1Char('/'))
        ++at;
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
    return text_.left(innerFrom_) + partsFor(area) + QStringView(text_).mid(innerTo_);
}

} // namespace kl::charts
