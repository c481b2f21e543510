#include "charts/export/DrawingCut.h"

#include "charts/export/DrawingStyles.h"
#include "platform/text/NumberList.h"

#include <QHash>
#include <QRegularExpression>
#include <QTransform>

#include <QSet>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>

namespace kl::charts {

namespace {

// A coordinate past this is no place a chart draws at: the part is kept everywhere.
constexpr double kFar = 1e12;
// The size assumed, per character and either side, for a text whose size
// cannot be told (a chart's title is 36 pt, its cards 9 pt).
constexpr double kTextEm = 48;
constexpr const char* kSvgNamespace = "http://www.w3.org/2000/svg";

struct Tag {
    qsizetype from = 0;
    qsizetype to = 0; // just past the '>'
    QStringView name;   // without its prefix
    QStringView prefix; // its name space's, when it names one
    QStringView body;   // the attributes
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
        if (colon >= 0) {
            tag.prefix = tag.name.left(colon);
            tag.name = tag.name.mid(colon + 1);
        }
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

// The boxes a path's pieces draw in, one per command: a line's box from
// where it starts to where it ends, a curve's around its ends and control
// points (it stays inside them), an arc's its reach around its ends. False
// for a path it cannot read.
bool pathPoints(QStringView d, const std::function<void(QRectF)>& add)
{
    const auto span = [](QPointF a, QPointF b) { return QRectF(a, b).normalized(); };
    NumberReader r(d);
    QChar cmd;
    QPointF cur, start;
    while (!r.atEnd()) {
        const QChar c = r.peek();
        if (c.isLetter()) {
            cmd = c;
            r.advance();
            if (cmd == QLatin1Char('Z') || cmd == QLatin1Char('z')) {
                add(span(cur, start));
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
        case 'T': {
            const QPointF from = cur;
            cur = point(0);
            add(span(from, cur));
            break;
        }
        case 'H':
        case 'V': {
            const QPointF from = cur;
            if (upper == 'H')
                cur.setX(rel ? cur.x() + a[0] : a[0]);
            else
                cur.setY(rel ? cur.y() + a[0] : a[0]);
            add(span(from, cur));
            break;
        }
        case 'A': {
            const double reach = 2 * std::max(std::abs(a[0]), std::abs(a[1]));
            const QPointF end = point(5);
            add(span(cur, end).adjusted(-reach, -reach, reach, reach));
            cur = end;
            break;
        }
        default: { // C, S, Q: control points, then the end
            double x0 = cur.x(), y0 = cur.y(), x1 = x0, y1 = y0;
            for (int k = 0; k < count; k += 2) {
                const QPointF p = point(k);
                x0 = std::min(x0, p.x());
                y0 = std::min(y0, p.y());
                x1 = std::max(x1, p.x());
                y1 = std::max(y1, p.y());
            }
            add(QRectF(QPointF(x0, y0), QPointF(x1, y1)));
            cur = point(count - 2);
        }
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

// The rectangle one part draws in, and the boxes of its pieces (an element,
// a stretch of a line), from its elements as they open and close.
class Bounder;

// What an element named from elsewhere (a use of it, a text on its path)
// draws: its rectangle in its own place, or nothing.
struct Extent {
    QRectF rect;
    bool draws = false;
};

// The elements of a drawing that others name, bounded once each when first named.
class Targets {
public:
    Targets(const QString& text, const QSet<QString>& unfilled, const DrawingStyles& styles, const QSet<QString>& svgPrefixes)
        : text_(text), unfilled_(unfilled), styles_(styles), svgPrefixes_(svgPrefixes)
    {
    }
    // Notes an element's name where it starts; the first of a name counts.
    void note(const Tag& tag)
    {
        const QStringView id = attribute(tag.body, QLatin1StringView("id"));
        if (!id.isEmpty() && !at_.contains(id.toString()))
            at_.insert(id.toString(), tag.from);
    }
    // What the element named `id` (noted before) draws; none when it cannot
    // be told. With `clip`, only a clip whose shapes are in the user's units counts.
    std::optional<Extent> extent(QStringView id, bool clip = false);
    const QSet<QString>& svgPrefixes() const { return svgPrefixes_; }

private:
    const QString& text_;
    const QSet<QString>& unfilled_;
    const DrawingStyles& styles_;
    const QSet<QString>& svgPrefixes_;
    QHash<QString, qsizetype> at_;
    QHash<QString, std::optional<Extent>> known_;
    // The names being bounded: a name met again inside itself draws nowhere known.
    QSet<QString> open_;
};

class Bounder {
public:
    // `unfilled`: the classes the drawing's style gives no fill, whose lines
    // draw only along their pieces.
    Bounder(const QTransform& base, const QSet<QString>& unfilled, const DrawingStyles& styles, Targets* targets)
        : base_(base), unfilled_(unfilled), styles_(styles), targets_(targets)
    {
    }

    void reset()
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

    void open(const Tag& tag, bool target = false);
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
        const Frame& f = frames_.back();
        if (textDepth_ == 0 || f.hidden || f.onPath)
            return;
        const QString run = chars.toString().simplified();
        if (run.isEmpty())
            return;
        const double w = styles_.width(f.font, run);
        for (std::size_t k : current_) {
            Chunk& c = chunks_[k];
            c.width += w;
            c.chars += run.size();
            c.size = std::max(c.size, f.font.size);
            c.sizeKnown = c.sizeKnown && f.font.sizeKnown;
            c.anchors |= f.font.anchors;
        }
    }

    // Whether the part's place is known, and where: its rectangle, and the
    // boxes of its pieces where they are more than that one.
    bool bounded(QRectF* bounds, std::vector<QRectF>* pieces)
    {
        if (unknown_ || !(x0_ <= x1_ && y0_ <= y1_))
            return false;
        *bounds = QRectF(QPointF(x0_, y0_), QPointF(x1_, y1_));
        pieces->clear();
        if (pieces_.size() > 1)
            *pieces = std::move(pieces_);
        return true;
    }
    // Whether the part's place is known and it draws nothing there (a group
    // of definitions, a title).
    bool drawsNothing() const { return !unknown_ && !(x0_ <= x1_ && y0_ <= y1_); }

private:
    struct Frame {
        QTransform t;
        bool hidden;
        bool onPath; // inside a text on a path: its characters follow the path
        DrawingStyles::Font font;
        // What a clip lets through, in the drawing's pixels; none: no clip known.
        std::optional<QRectF> clip;
    };
    // A run of a text from a place its element names: the characters after
    // it up to the next place named.
    struct Chunk {
        QPointF at;
        QTransform t;
        double width = 0, size = 0;
        qsizetype chars = 0;
        bool sizeKnown = true;
        int anchors = 0;
        // Reach beyond the measured width and line: shifts, turned glyphs, a
        // place only partly named.
        double slackX = 0, slackY = 0;
        double minWidth = 0;
    };

    void add(const QTransform& t, const QRectF& local)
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
        if (!gathering_)
            piece(r);
        else if (gathered_)
            element_ = QRectF(QPointF(std::min(element_.left(), r.left()), std::min(element_.top(), r.top())),
                              QPointF(std::max(element_.right(), r.right()), std::max(element_.bottom(), r.bottom())));
        else
            element_ = r;
        gathered_ = gathering_;
    }
    // A piece within one already kept adds nothing (a card's texts and
    // pictures inside its frame).
    void piece(const QRectF& r)
    {
        const auto within = [&r](const QRectF& p) {
            return r.left() >= p.left() && r.right() <= p.right() && r.top() >= p.top() && r.bottom() <= p.bottom();
        };
        const std::size_t from = pieces_.size() > 4 ? pieces_.size() - 4 : 0;
        if (std::none_of(pieces_.begin() + static_cast<std::ptrdiff_t>(from), pieces_.end(), within))
            pieces_.push_back(r);
    }
    // A line of pieces that may be filled draws in its whole box: its pieces
    // are gathered into one.
    void gatherElement(bool gather)
    {
        gathering_ = gather;
        gathered_ = false;
    }
    void endElement()
    {
        if (gathered_)
            piece(element_);
        gathering_ = gathered_ = false;
    }
    bool unfilled(QStringView body) const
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
    std::vector<double> numbers(QStringView body, const char* name)
    {
        std::vector<double> out;
        NumberReader r(attribute(body, QLatin1StringView(name)));
        double d = 0;
        while (!r.atEnd() && r.read(&d))
            out.push_back(d);
        if (!r.atEnd())
            unknown_ = true;
        return out;
    }
    // Narrows a frame to the clip a "clip-path" names, where its shapes are
    // known and in the element's own units.
    void clipTo(Frame& f, QStringView ref)
    {
        ref = ref.trimmed();
        if (!targets_ || !ref.startsWith(QLatin1String("url(#")) || !ref.endsWith(QLatin1Char(')')))
            return;
        const std::optional<Extent> e = targets_->extent(ref.mid(5, ref.size() - 6).trimmed(), true);
        if (!e)
            return;
        const QRectF c = e->draws ? f.t.mapRect(e->rect) : QRectF(QPointF(0, 0), QSizeF(-1, -1));
        f.clip = f.clip ? QRectF(QPointF(std::max(f.clip->left(), c.left()), std::max(f.clip->top(), c.top())),
                                 QPointF(std::min(f.clip->right(), c.right()), std::min(f.clip->bottom(), c.bottom())))
                        : c;
    }
    // The places a text or a span names start runs of its characters.
    void startChunks(const Frame& f, QStringView body, bool textElement);
    void endText();
    // What an element named by `href` draws, at `t`; false when it cannot be told.
    bool named(QStringView body, std::optional<Extent>* out)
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
    // Whether an element of another name space than the drawing's (an
    // editor's notes inside a text) is drawn: it is not, unless its prefix
    // names the drawing's own.
    bool foreign(const Tag& tag) const
    {
        if (tag.prefix.isEmpty() || (targets_ && targets_->svgPrefixes().contains(tag.prefix.toString())))
            return false;
        const QByteArray declared = "xmlns:" + tag.prefix.toLatin1();
        return attribute(tag.body, QLatin1StringView(declared)) != QLatin1String(kSvgNamespace);
    }

    QTransform base_;
    std::vector<Frame> frames_;
    double x0_ = 0, y0_ = 0, x1_ = 0, y1_ = 0;
    bool unknown_ = false;
    std::size_t textDepth_ = 0;
    std::vector<Chunk> chunks_;
    std::vector<std::size_t> current_; // the chunks the next characters extend
    const QSet<QString>& unfilled_;
    const DrawingStyles& styles_;
    Targets* targets_;
    std::vector<QRectF> pieces_;
    bool gathering_ = false, gathered_ = false;
    QRectF element_;
};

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
    const QPointF last = before ? before->at : QPointF();
    current_.clear();
    const std::size_t n = std::max<std::size_t>({xs.size(), ys.size(), 1});
    for (std::size_t k = 0; k < n; ++k) {
        Chunk c;
        c.at = QPointF(xs.empty() ? (textElement ? 0 : last.x()) : xs[std::min(k, xs.size() - 1)],
                       ys.empty() ? (textElement ? 0 : last.y()) : ys[std::min(k, ys.size() - 1)]);
        c.t = f.t;
        c.size = f.font.size;
        c.sizeKnown = f.font.sizeKnown;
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
        gatherElement(name == QLatin1String("polygon") || !unfilled(body));
        std::optional<QPointF> last;
        while (!r.atEnd()) {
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

// Bounds the element whose start tag is at `from`, the element itself taken
// as named from elsewhere (`target`); false when it never ends.
bool boundElement(const QString& text, qsizetype from, Bounder& bounder, bool target)
{
    qsizetype pos = from;
    Tag tag;
    bool malformed = false;
    int depth = 0;
    qsizetype textFrom = pos;
    while (nextTag(text, pos, tag, &malformed)) {
        if (depth > 0)
            bounder.text(QStringView(text).mid(textFrom, tag.from - textFrom));
        if (tag.closing) {
            bounder.close();
            if (--depth <= 0)
                return depth == 0;
        } else {
            bounder.open(tag, target && depth == 0);
            if (!tag.selfClosing && rawContent(tag.name)) {
                if (!skipRaw(text, pos, tag.name))
                    return false;
                bounder.close();
            } else if (!tag.selfClosing) {
                ++depth;
            }
            if (depth == 0)
                return true;
        }
        textFrom = pos;
    }
    return false;
}

std::optional<Extent> Targets::extent(QStringView id, bool clip)
{
    const QString key = id.toString();
    const auto at = at_.constFind(key);
    if (clip) {
        // A clip of another element, or in units of the clipped element's box, is not followed.
        qsizetype pos = at == at_.constEnd() ? 0 : *at;
        Tag tag;
        bool malformed = false;
        if (at == at_.constEnd() || !nextTag(text_, pos, tag, &malformed) || tag.name != QLatin1String("clipPath")
            || attribute(tag.body, QLatin1StringView("clipPathUnits")).trimmed() == QLatin1String("objectBoundingBox")
            || !attribute(tag.body, QLatin1StringView("clip-path")).isNull())
            return std::nullopt;
    }
    const auto known = known_.constFind(key);
    if (known != known_.constEnd())
        return *known;
    // A name not yet met, or one met again inside itself.
    if (at == at_.constEnd() || open_.contains(key) || open_.size() > 16)
        return std::nullopt;
    open_.insert(key);
    Bounder bounder(QTransform(), unfilled_, styles_, this);
    bounder.reset();
    const bool whole = boundElement(text_, *at, bounder, true);
    open_.remove(key);
    std::optional<Extent> result;
    QRectF rect;
    std::vector<QRectF> pieces;
    if (whole && bounder.drawsNothing())
        result = Extent();
    else if (whole && bounder.bounded(&rect, &pieces))
        result = Extent{rect, true};
    known_.insert(key, result);
    return result;
}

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
        if (none.match(body).hasMatch() && body.count(QLatin1String("fill")) == 1)
            unfilled.insert(m.captured(1));
        else if (body.contains(QLatin1String("fill")))
            filled.insert(m.captured(1));
    }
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
    Targets targets(text_, unfilled, styles, svgPrefixes);
    // The texts drawn above the parts (a title), and whether each open element is drawn.
    std::vector<qsizetype> texts;
    std::vector<char> drawn;
    QTransform rootBase;
    while (!found && nextTag(text_, pos, tag, &malformed)) {
        if (!tag.closing)
            targets.note(tag);
        if (tag.closing) {
            if (plain.empty())
                return;
            plain.pop_back();
            drawn.pop_back();
            continue;
        }
        const bool shown = (drawn.empty() || drawn.back()) && !notDrawn(tag.name);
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
            continue;
        }
        if (plain.empty()) {
            // The root: its view box's corner is the drawing's origin.
            const QStringView box = attribute(tag.body, QLatin1StringView("viewBox"));
            NumberReader r(box);
            double x = 0, y = 0;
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
        Bounder title(rootBase, unfilled, styles, &targets);
        title.reset();
        QRectF r;
        std::vector<QRectF> pieces;
        if (boundElement(text_, at, title, false) && title.bounded(&r, &pieces))
            inkAbove_.push_back(r);
    }
    Bounder bounder(base, unfilled, styles, &targets);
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
                ++depth;
            }
            if (depth == 0) {
                part.length = tag.to - part.from;
                part.everywhere = !bounder.bounded(&part.bounds, &part.pieces);
                part.draws = !bounder.drawsNothing();
                parts.push_back(part);
            }
        }
        textFrom = pos;
    }
}

bool DrawingCut::meets(const Part& p, const QRectF& area, double margin)
{
    if (p.everywhere)
        return true;
    const auto near = [&](const QRectF& r) {
        return r.left() - margin < area.right() && r.right() + margin > area.left() && r.top() - margin < area.bottom()
            && r.bottom() + margin > area.top();
    };
    return near(p.bounds) && (p.pieces.empty() || std::any_of(p.pieces.begin(), p.pieces.end(), near));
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
