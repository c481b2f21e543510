#include "platform/image/DrawingCosts.h"

#include "platform/image/PathLength.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kl::image {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// A glyph's outline, in sizes of its font: no letter of a usual font goes
// round more than this.
constexpr double kGlyphOutline = 10;
// The largest size the font-size keywords give, in drawing units.
constexpr double kKeywordFont = 48;

// The drawing units of one of an absolute unit; 0 for a relative unit, -1
// for a unit the renderer does not know.
double unitSize(QStringView unit)
{
    const QString u = unit.toString().toLower();
    if (u.isEmpty() || u == QLatin1String("px"))
        return 1;
    if (u == QLatin1String("pt"))
        return 96.0 / 72;
    if (u == QLatin1String("pc"))
        return 16;
    if (u == QLatin1String("in"))
        return 96;
    if (u == QLatin1String("cm"))
        return 96 / 2.54;
    if (u == QLatin1String("mm"))
        return 96 / 25.4;
    if (u == QLatin1String("q"))
        return 96 / 101.6;
    if (u == QLatin1String("em") || u == QLatin1String("ex") || u == QLatin1String("rem") || u == QLatin1String("ch")
        || u == QLatin1String("%") || u.startsWith(QLatin1String("vw")) || u.startsWith(QLatin1String("vh"))
        || u == QLatin1String("vmin") || u == QLatin1String("vmax"))
        return 0;
    return -1;
}

const QRegularExpression& lengthPattern()
{
    static const QRegularExpression re(
        QStringLiteral("([-+]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][-+]?\\d+)?)\\s*(%|[a-zA-Z]*)"));
    return re;
}

// Every length written in a value, by magnitude; a unit the renderer does
// not know counted as the largest absolute one, an inch.
DrawingCosts::Length lengthsIn(const QString& value)
{
    DrawingCosts::Length l;
    for (auto it = lengthPattern().globalMatch(value); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const double n = std::fabs(m.captured(1).toDouble());
        const QString unit = m.captured(2).toLower();
        const double size = unitSize(unit);
        if (size > 0)
            l.px += n * size;
        else if (size < 0)
            l.px += n * 96;
        else if (unit == QLatin1String("%") || unit.startsWith(QLatin1Char('v')))
            l.percent += n;
        else
            l.em += n;
    }
    return l;
}

double number(const QXmlStreamAttributes& a, const char* name)
{
    return a.value(QLatin1String(name)).toDouble();
}

bool plain(const DrawingCosts::Length& l) { return l.em == 0 && l.percent == 0; }

// How long an element's outline can be.
DrawingCosts::Length outlineOf(const QString& name, const QXmlStreamAttributes& a)
{
    const auto length = [&a](const char* attribute) { return lengthsIn(a.value(QLatin1String(attribute)).toString()); };
    if (name == QLatin1String("path"))
        return {pathLength(a.value(QLatin1String("d"))), 0, 0};
    if (name == QLatin1String("rect"))
        return (length("width") += length("height")) * 2;
    if (name == QLatin1String("circle"))
        return length("r") * (2 * std::numbers::pi);
    if (name == QLatin1String("ellipse"))
        return (length("rx") += length("ry")) * (2 * std::numbers::pi);
    if (name == QLatin1String("line")) {
        DrawingCosts::Length ends = length("x1");
        ends += length("x2");
        ends += length("y1");
        ends += length("y2");
        if (!plain(ends))
            return ends;
        return {std::hypot(number(a, "x2") - number(a, "x1"), number(a, "y2") - number(a, "y1")), 0, 0};
    }
    if (name == QLatin1String("polyline") || name == QLatin1String("polygon")) {
        static const QRegularExpression separators(QStringLiteral("[\\s,]+"));
        const QStringList n = a.value(QLatin1String("points")).toString().split(separators, Qt::SkipEmptyParts);
        if (n.size() < 2)
            return {};
        // A polygon closes: it is the polyline drawn back to its start.
        QString d = QStringLiteral("M") + n.join(QLatin1Char(' '));
        if (name == QLatin1String("polygon"))
            d += QLatin1Char('z');
        return {pathLength(d), 0, 0};
    }
    return {};
}

} // namespace

DrawingCosts::Length& DrawingCosts::Length::operator+=(const Length& o)
{
    px += o.px;
    em += o.em;
    percent += o.percent;
    return *this;
}

DrawingCosts::Length DrawingCosts::Length::operator-(const Length& o) const
{
    return {px - o.px, em - o.em, percent - o.percent};
}

DrawingCosts::Length DrawingCosts::Length::operator*(double f) const { return {px * f, em * f, percent * f}; }

DrawingCosts::Length DrawingCosts::lengths(const QString& value) { return lengthsIn(value); }

QString DrawingCosts::plainCss(const QString& css)
{
    QString out;
    out.reserve(css.size());
    qsizetype i = 0;
    while (i < css.size()) {
        const qsizetype start = css.indexOf(QLatin1String("/*"), i);
        if (start < 0) {
            out += QStringView(css).mid(i);
            break;
        }
        out += QStringView(css).mid(i, start - i);
        out += QLatin1Char(' ');
        const qsizetype end = css.indexOf(QLatin1String("*/"), start + 2);
        if (end < 0)
            break;
        i = end + 2;
    }
    return out;
}

bool DrawingCosts::dashPeriod(const QString& value, double* period)
{
    *period = 0;
    const QString v = value.trimmed().remove(QStringLiteral("!important"), Qt::CaseInsensitive).trimmed();
    if (v.isEmpty() || v.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0
        || v.compare(QLatin1String("inherit"), Qt::CaseInsensitive) == 0)
        return true;
    static const QRegularExpression separators(QStringLiteral("[\\s,]+"));
    for (QString n : v.split(separators, Qt::SkipEmptyParts)) {
        if (n.endsWith(QLatin1String("px"), Qt::CaseInsensitive))
            n.chop(2);
        bool isNumber = false;
        const double d = n.toDouble(&isNumber);
        if (!isNumber || !std::isfinite(d) || d < 0)
            return false;
        *period += d;
    }
    return true;
}

double DrawingCosts::shortestDash(const QString& css)
{
    static const QRegularExpression dash(QStringLiteral("stroke-dasharray\\s*:\\s*([^;}]*)"),
                                         QRegularExpression::CaseInsensitiveOption);
    double shortest = kInfinity;
    for (auto it = dash.globalMatch(css); it.hasNext();) {
        double period = 0;
        if (dashPeriod(it.next().captured(1), &period) && period > 0)
            shortest = std::min(shortest, period);
    }
    return shortest;
}

void DrawingCosts::noteSizes(const QString& name, const QString& value)
{
    if (name != QLatin1String("font-size") && name != QLatin1String("font"))
        return;
    static const QRegularExpression larger(QStringLiteral("\\blarger\\b"), QRegularExpression::CaseInsensitiveOption);
    if (value.contains(larger))
        fontGrowth_ *= 1.5;
    for (auto it = lengthPattern().globalMatch(value); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const double n = std::fabs(m.captured(1).toDouble());
        const double size = unitSize(m.captured(2));
        if (size != 0)
            fontPx_ = std::max(fontPx_, n * std::fabs(size) * (size < 0 ? 96 : 1));
        else // a size relative to the one it inherits: grown at every step
            fontGrowth_ *= std::max(1.0, m.captured(2) == QLatin1String("%") ? n / 100 : n);
    }
}

void DrawingCosts::sizesIn(const QString& css)
{
    static const QRegularExpression declaration(QStringLiteral("(?:^|[;{\\s])(font-size|font)\\s*:\\s*([^;}]*)"),
                                                QRegularExpression::CaseInsensitiveOption);
    for (auto it = declaration.globalMatch(css); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        noteSizes(m.captured(1).toLower(), m.captured(2));
    }
}

void DrawingCosts::sheet(const QString& text)
{
    const QString css = plainCss(text);
    static const QRegularExpression rule(QStringLiteral("([^{}]*)\\{([^{}]*)"));
    static const QRegularExpression byClass(QStringLiteral("^\\s*\\.[-\\w]+\\s*(,\\s*\\.[-\\w]+\\s*)*$"));
    sizesIn(css);
    for (auto it = rule.globalMatch(css); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const double period = shortestDash(m.captured(2));
        if (!std::isfinite(period))
            continue;
        anyPeriod_ = std::min(anyPeriod_, period);
        const QString selector = m.captured(1);
        if (!byClass.match(selector).hasMatch()) {
            everyPeriod_ = std::min(everyPeriod_, period);
            continue;
        }
        for (const QString& one : selector.split(QLatin1Char(','))) {
            const QString name = one.trimmed().mid(1);
            const auto known = classPeriod_.constFind(name);
            classPeriod_.insert(name, known == classPeriod_.constEnd() ? period : std::min(*known, period));
        }
    }
}

void DrawingCosts::open(const QString& name, const QXmlStreamAttributes& attributes, bool svgElement)
{
    Context c = open_.empty() ? Context() : open_.back();
    const QString style = plainCss(attributes.value(QLatin1String("style")).toString());
    c.period = std::min({c.period, shortestDash(style),
                         shortestDash(QStringLiteral("stroke-dasharray:")
                                      + attributes.value(QLatin1String("stroke-dasharray")).toString())});
    anyPeriod_ = std::min(anyPeriod_, c.period);
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList own = attributes.value(QLatin1String("class")).toString().split(blanks, Qt::SkipEmptyParts);
    if (!own.isEmpty()) {
        c.classes += own;
        c.classes.sort();
        c.classes.removeDuplicates();
    }
    for (const char* size : {"font-size", "font"})
        noteSizes(QLatin1String(size), attributes.value(QLatin1String(size)).toString());
    sizesIn(style);
    if (svgElement) {
        if (name == QLatin1String("svg"))
            for (const char* extent : {"width", "height", "viewBox"}) {
                const Length l = lengthsIn(attributes.value(QLatin1String(extent)).toString());
                viewExtent_ = std::max(viewExtent_, l.px);
            }
        c.text = c.text || name == QLatin1String("text");
        add(c, outlineOf(name, attributes));
    }
    open_.push_back(std::move(c));
}

void DrawingCosts::close()
{
    if (!open_.empty())
        open_.pop_back();
}

void DrawingCosts::text(qsizetype characters)
{
    if (!open_.empty() && open_.back().text)
        add(open_.back(), {0, kGlyphOutline * static_cast<double>(characters), 0});
}

void DrawingCosts::add(const Context& c, const Length& l)
{
    if (l.px == 0 && l.em == 0 && l.percent == 0)
        return;
    total_ += l;
    if (std::isfinite(c.period))
        explicit_ += l * (1 / c.period);
    if (!c.classes.isEmpty())
        byClasses_[c.classes.join(QLatin1Char(' '))] += l;
}

double DrawingCosts::weigh(const Length& l) const
{
    return l.px + l.em * fontPx_ * fontGrowth_ + l.percent * viewExtent_ / 100;
}

double DrawingCosts::dashes(const Length& referenced) const
{
    double n = weigh(explicit_);
    if (std::isfinite(everyPeriod_))
        n += weigh(total_) / everyPeriod_;
    if (std::isfinite(anyPeriod_))
        n += weigh(referenced) / anyPeriod_;
    for (auto it = byClasses_.constBegin(); it != byClasses_.constEnd(); ++it) {
        double period = kInfinity;
        for (const QString& name : it.key().split(QLatin1Char(' ')))
            period = std::min(period, classPeriod_.value(name, kInfinity));
        if (std::isfinite(period))
            n += weigh(it.value()) / period;
    }
    return n;
}

} // namespace kl::image
