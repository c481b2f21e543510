/*
 * Reads SVG markup by scanning the text, without building a document. nextTag cuts the string into
 * Tag records one at a time, and attribute picks a value out of a record's body; number,
 * parseTransform and pathPoints turn such values into geometry. The views in a Tag point into the
 * scanned string, so that string must outlive them and stay unchanged. The caller owns the
 * position and no state is kept between calls. After an opening tag for which rawContent is true,
 * call skipRaw before nextTag, or a '<' inside the script or style sheet is taken for a tag.
 */
#include "charts/export/DrawingTags.h"

#include <QTransform>

#include <algorithm>
#include <cstring>

namespace kl::charts::drawing {

namespace {

// The '>' that ends the tag starting at `from`, quotes respected; -1 when none.
qsizetype tagEnd(const QString& s, qsizetype from)
{
    // Null means outside quotes; only the same quote character closes a value. In <a t="x>y"> the
    // inner '>' is passed over and the last one is returned.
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

// A colon counts as a name character, so svg:rect is read whole and nextTag splits it afterwards.
bool nameChar(QChar c) { return !c.isSpace() && c != QLatin1Char('>') && c != QLatin1Char('/') && c != QLatin1Char('='); }

} // namespace

// The next element tag from `pos` (comments, declarations and processing
// instructions are passed over); false at the end or at a tag that never ends.
bool nextTag(const QString& s, qsizetype& pos, Tag& tag, bool* malformed)
{
    *malformed = false;
    // Each pass that continues has first moved `pos` beyond the construct it skipped, so the loop
    // makes progress.
    for (;;) {
        const qsizetype lt = s.indexOf(QLatin1Char('<'), pos);
        if (lt < 0)
            return false;
        const QStringView rest = QStringView(s).mid(lt);
        const auto skipPast = [&](QLatin1StringView end) {
            // The search starts after the two opening characters, so the '?' of "<?" cannot also
            // serve as the start of "?>".
            const qsizetype e = s.indexOf(end, lt + 2);
            if (e < 0) {
                *malformed = true;
                return false;
            }
            pos = e + end.size();
            return true;
        };
        // Comments and CDATA are tested before the general "<!" case: they may hold '>' or a lone
        // apostrophe, which tagEnd would misread as an end or an open quote.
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
        // The caller reuses one Tag, so an old prefix or body must not survive into this one.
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
        // <svg:rect x="1"/> gives prefix "svg" and name "rect"; callers compare names without
        // caring about the prefix.
        const qsizetype colon = tag.name.indexOf(QLatin1Char(':'));
        if (colon >= 0) {
            tag.prefix = tag.name.left(colon);
            tag.name = tag.name.mid(colon + 1);
        }
        // The slash must lie after the name and is kept out of the body: for <a/> the body is
        // empty and selfClosing is true.
        tag.selfClosing = !tag.closing && gt > i && s[gt - 1] == QLatin1Char('/');
        tag.body = QStringView(s).mid(i, gt - i - (tag.selfClosing ? 1 : 0));
        pos = gt + 1;
        // "<>" and "</>" end the scan as malformed, although `pos` is already past them.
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
        // A stray character such as '=' where a name should start is stepped over; without this
        // step the loop would stay in place.
        if (name.isEmpty()) {
            ++i;
            continue;
        }
        while (i < n && body[i].isSpace())
            ++i;
        // Empty but not null, so an attribute written without a value can be told from a missing
        // one.
        QStringView value(u"");
        if (i < n && body[i] == QLatin1Char('=')) {
            ++i;
            while (i < n && body[i].isSpace())
                ++i;
            if (i < n && (body[i] == QLatin1Char('"') || body[i] == QLatin1Char('\''))) {
                const QChar q = body[i];
                const qsizetype e = body.indexOf(q, i + 1);
                // A quote that never closes makes the value run to the end of the body.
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
        // The name is compared whole, case and prefix included, so a caller asks for "xlink:href".
        // The first of two equal attributes wins, and the value is returned raw, with entities
        // undecoded.
        if (name == wanted)
            return value;
    }
    return {};
}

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
        // A point is 1/72 inch and a pixel 1/96, so 12pt becomes 16.
        unit = 4.0 / 3.0;
    }
    bool ok = false;
    const double d = v.toDouble(&ok) * unit;
    // `out` is written only on success, so a caller's default survives a bad value.
    if (!ok || !finite(d))
        return false;
    *out = d;
    return true;
}


// An SVG transform list; false for one it does not know.
bool parseTransform(QStringView v, QTransform* out)
{
    // Starts as the identity, which is also the result for an empty list. "translate(10,0)
    // scale(2)" takes x = 3 to 6 and then to 16.
    QTransform result;
    qsizetype i = 0;
    while (true) {
        while (i < v.size() && (v[i].isSpace() || v[i] == QLatin1Char(',')))
            ++i;
        if (i >= v.size())
            break;
        const qsizetype open = v.indexOf(QLatin1Char('('), i), close = v.indexOf(QLatin1Char(')'), i);
        // A missing ')' gives -1 and so also falls under `close < open`.
        if (open < 0 || close < open)
            return false;
        const QStringView name = v.mid(i, open - i).trimmed();
        NumberReader args(v.mid(open + 1, close - open - 1));
        double a[6];
        int n = 0;
        while (!args.atEnd()) {
            // The count is tested before reading, so a seventh number refuses the list instead of
            // running past the array.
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
            // QTransform applies the last call first: the centre moves to the origin, the turn
            // happens, and the centre moves back. rotate(90,10,20) therefore leaves (10,20) in
            // place.
            if (n == 3)
                op.translate(a[1], a[2]);
            op.rotate(a[0]);
            if (n == 3)
                op.translate(-a[1], -a[2]);
        } else if (name == QLatin1String("matrix") && n == 6) {
            // Qt keeps the translation in the third row, so SVG's six numbers fill the rows in
            // pairs.
            op.setMatrix(a[0], a[1], 0, a[2], a[3], 0, a[4], a[5], 1);
        } else if (name == QLatin1String("skewX") && n == 1) {
            // SVG gives an angle in degrees and shear takes a factor: 45 becomes 1.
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
    // A line drawn leftwards or upwards would otherwise give a negative width or height.
    const auto span = [](QPointF a, QPointF b) { return QRectF(a, b).normalized(); };
    NumberReader r(d);
    // The command stays in force for further groups of numbers, as in "L 1 1 2 2". It is null
    // before the first command and after a Z, where a number makes the path unreadable. Boxes
    // already passed to `add` are not taken back then, so the caller must discard them on false.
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
        // strchr also finds the list's closing zero, which would index past `counts`.
        if (!at || upper == '\0')
            return false;
        const int count = counts[at - kinds];
        double a[7];
        for (int k = 0; k < count; ++k)
            if (!r.read(&a[k]))
                return false;
        // Taken once per group, before `cur` moves, so a relative curve's control points and end
        // are all measured from its start.
        const QPointF base = rel ? cur : QPointF();
        const auto point = [&](int k) { return base + QPointF(a[k], a[k + 1]); };
        switch (upper) {
        case 'M':
            cur = start = point(0);
            // A move gives a box of no size and a horizontal line one of no height;
            // QRectF::isEmpty() is true for both.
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
            // No ellipse is wider than twice its larger radius, so rotation and flags need not be
            // looked at: radii 5 and 3 widen the box by 10.
            const double reach = 2 * std::max(std::abs(a[0]), std::abs(a[1]));
            const QPointF end = point(5);
            add(span(cur, end).adjusted(-reach, -reach, reach, reach));
            cur = end;
            break;
        }
        default: { // C, S, Q: control points, then the end
            // The box starts as the current point and grows by each pair, so it comes out
            // normalized.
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

// Expects the name as nextTag leaves it, without prefix; the comparison respects case.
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
    // `pos` should stand just after the opening tag; it moves only when the closing tag is found
    // complete.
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

} // namespace kl::charts::drawing
