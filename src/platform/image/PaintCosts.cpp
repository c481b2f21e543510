#include "platform/image/PaintCosts.h"

#include "platform/image/DrawingCosts.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kl::image {

namespace {

// A view without a size is drawn one unit a pixel: weighed as the largest
// picture drawn at once.
constexpr double kUnsizedView = 4096;

// The id a filter reference names ("url(#id)"), in an attribute or a style.
QString filterNamed(const QXmlStreamAttributes& a)
{
    static const QRegularExpression reference(QStringLiteral("url\\(\\s*['\"]?#([^'\")\\s]+)"));
    static const QRegularExpression inStyle(QStringLiteral("(?:^|[;\\s])filter\\s*:\\s*([^;]*)"),
                                            QRegularExpression::CaseInsensitiveOption);
    QString value = a.value(QLatin1String("filter")).toString();
    const QStringView style = a.value(QLatin1String("style"));
    if (style.contains(QLatin1String("filter"), Qt::CaseInsensitive)) {
        const QRegularExpressionMatch styled = inStyle.match(style);
        if (styled.hasMatch())
            value = styled.captured(1);
    }
    if (value.isEmpty())
        return {};
    return reference.match(value).captured(1);
}

// How much a transform list grows a length at most: the product of its
// steps' largest stretches. Infinity for a number that is not finite.
double stretchOf(const QString& transform)
{
    if (transform.isEmpty())
        return 1;
    static const QRegularExpression step(QStringLiteral("([a-zA-Z]+)\\s*\\(([^)]*)\\)"));
    static const QRegularExpression separators(QStringLiteral("[\\s,]+"));
    double stretch = 1;
    for (auto it = step.globalMatch(transform); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString kind = m.captured(1).toLower();
        std::vector<double> n;
        for (const QString& v : m.captured(2).split(separators, Qt::SkipEmptyParts))
            n.push_back(v.toDouble());
        double a = 1, b = 0, c = 0, d = 1;
        if (kind == QLatin1String("matrix") && n.size() >= 4) {
            a = n[0], b = n[1], c = n[2], d = n[3];
        } else if (kind == QLatin1String("scale") && !n.empty()) {
            a = n[0];
            d = n.size() > 1 ? n[1] : n[0];
        } else if (kind == QLatin1String("skewx") && !n.empty()) {
            c = std::tan(n[0] * std::numbers::pi / 180);
        } else if (kind == QLatin1String("skewy") && !n.empty()) {
            b = std::tan(n[0] * std::numbers::pi / 180);
        }
        // The largest singular value of [a c; b d].
        const double s = a * a + b * b + c * c + d * d;
        const double det = a * d - b * c;
        const double largest = std::sqrt((s + std::sqrt(std::max(0.0, s * s - 4 * det * det))) / 2);
        stretch *= std::isfinite(largest) ? std::max(largest, 1e-9) : HUGE_VAL;
    }
    return stretch;
}

// How many segments an element's outline has at most.
double segmentsOf(const QString& name, const QXmlStreamAttributes& a)
{
    // The numbers in a text as the renderer splits them: a second point
    // starts another number (".5.5" is two); an exponent's sign counts one
    // more, which errs on the safe side.
    const auto numbers = [](QStringView text) {
        double count = 0;
        bool in = false, point = false;
        for (const QChar c : text) {
            if (c.isDigit()) {
                if (!in)
                    ++count;
                in = true;
            } else if (c == QLatin1Char('.')) {
                if (!(in && !point))
                    in = false;
                point = true;
            } else if (!(in && (c == QLatin1Char('e') || c == QLatin1Char('E')))) {
                in = false;
                point = false;
            }
        }
        return count;
    };
    if (name == QLatin1String("path"))
        return numbers(a.value(QLatin1String("d")));
    if (name == QLatin1String("polyline") || name == QLatin1String("polygon"))
        return numbers(a.value(QLatin1String("points"))) / 2 + 1;
    if (name == QLatin1String("rect") || name == QLatin1String("circle") || name == QLatin1String("ellipse"))
        return 8;
    if (name == QLatin1String("line"))
        return 1;
    return 0;
}

double strokeWidthIn(const QString& css)
{
    if (!css.contains(QLatin1String("stroke-width"), Qt::CaseInsensitive))
        return -1;
    static const QRegularExpression width(QStringLiteral("(?:^|[;{\\s])stroke-width\\s*:\\s*([^;}]*)"),
                                          QRegularExpression::CaseInsensitiveOption);
    double widest = -1;
    for (auto it = width.globalMatch(css); it.hasNext();) {
        const DrawingCosts::Length l = DrawingCosts::lengths(it.next().captured(1));
        widest = std::max(widest, l.px + l.em * 48 + l.percent * kUnsizedView / 100);
    }
    return widest;
}

} // namespace

PaintCosts::Work& PaintCosts::Work::operator+=(const Work& o)
{
    filtered += o.filtered;
    characters += o.characters;
    strokes += o.strokes;
    segments += o.segments;
    return *this;
}

PaintCosts::Work PaintCosts::Work::operator-(const Work& o) const
{
    return {filtered - o.filtered, characters - o.characters, strokes - o.strokes, segments - o.segments};
}

PaintCosts::PaintCosts(const QByteArray& svg)
{
    QXmlStreamReader xml(svg);
    QString id;
    int depth = 0, filterDepth = 0;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType t = xml.readNext();
        if (t == QXmlStreamReader::EndElement && depth-- == filterDepth)
            filterDepth = 0;
        if (t != QXmlStreamReader::StartElement)
            continue;
        ++depth;
        const QXmlStreamAttributes a = xml.attributes();
        if (depth == 1) {
            static const QRegularExpression separators(QStringLiteral("[\\s,]+"));
            const QStringList box = a.value(QLatin1String("viewBox")).toString().split(separators, Qt::SkipEmptyParts);
            if (box.size() == 4) {
                viewW_ = box[2].toDouble();
                viewH_ = box[3].toDouble();
            } else {
                viewW_ = DrawingCosts::lengths(a.value(QLatin1String("width")).toString()).px;
                viewH_ = DrawingCosts::lengths(a.value(QLatin1String("height")).toString()).px;
            }
            if (!(viewW_ > 0 && viewH_ > 0 && std::isfinite(viewW_ * viewH_)))
                viewW_ = viewH_ = kUnsizedView;
        }
        if (filterDepth > 0 && xml.name().startsWith(QLatin1String("fe")) && xml.name() != QLatin1String("feMergeNode"))
            ++filters_[id].effects;
        if (xml.name() == QLatin1String("filter") && filterDepth == 0) {
            filterDepth = depth;
            id = a.value(QLatin1String("id")).toString();
            Filter& f = filters_[id];
            const QString w = a.value(QLatin1String("width")).toString(), h = a.value(QLatin1String("height")).toString();
            if (a.value(QLatin1String("filterUnits")) == QLatin1String("userSpaceOnUse")) {
                if (!w.isEmpty() && !h.isEmpty())
                    f.area = length(w, viewW_) * length(h, viewH_);
            } else {
                // Shares of the element's box, as fractions or percentages.
                const auto share = [](const QString& v) {
                    return v.isEmpty() ? 1.2 : v.trimmed().endsWith(QLatin1Char('%')) ? v.trimmed().chopped(1).toDouble() / 100 : v.toDouble();
                };
                f.share = std::fabs(share(w) * share(h));
            }
        }
    }
}

double PaintCosts::length(const QString& value, double extent) const
{
    const DrawingCosts::Length l = DrawingCosts::lengths(value);
    return l.px + l.em * 48 + l.percent * extent / 100;
}

double PaintCosts::ownArea(const QString& name, const QXmlStreamAttributes& a, double scale) const
{
    const auto at = [this, &a](const char* attribute, double extent) {
        return length(a.value(QLatin1String(attribute)).toString(), extent);
    };
    const bool sized = a.hasAttribute(QLatin1String("width")) && a.hasAttribute(QLatin1String("height"));
    double area = -1;
    if (sized && (name == QLatin1String("rect") || name == QLatin1String("image") || name == QLatin1String("use")
                  || name == QLatin1String("svg") || name == QLatin1String("pattern")))
        area = at("width", viewW_) * at("height", viewH_);
    else if (name == QLatin1String("circle"))
        area = 4 * std::pow(at("r", std::hypot(viewW_, viewH_)), 2);
    else if (name == QLatin1String("ellipse"))
        area = 4 * at("rx", viewW_) * at("ry", viewH_);
    else if (name == QLatin1String("use")) {
        QString target;
        for (const QXmlStreamAttribute& one : a)
            if (one.name() == QLatin1String("href"))
                target = one.value().toString();
        // A drawing not read yet: as large as the view.
        area = areas_.value(target.mid(1), viewW_ * viewH_);
    }
    return area < 0 ? area : area * scale * scale;
}

void PaintCosts::open(const QString& name, const QXmlStreamAttributes& attributes, bool svgElement)
{
    Open o;
    if (!open_.empty()) {
        o.scale = open_.back().scale;
        o.strokeWidth = open_.back().strokeWidth;
    }
    if (!svgElement) {
        open_.push_back(o);
        return;
    }
    const QString style = DrawingCosts::plainCss(attributes.value(QLatin1String("style")).toString());
    static const QRegularExpression styled(QStringLiteral("(?:^|[;\\s])transform\\s*:\\s*([^;]*)"),
                                           QRegularExpression::CaseInsensitiveOption);
    o.scale *= stretchOf(attributes.value(QLatin1String("transform")).toString())
        * stretchOf(attributes.value(QLatin1String("patternTransform")).toString());
    if (style.contains(QLatin1String("transform"), Qt::CaseInsensitive))
        o.scale *= stretchOf(styled.match(style).captured(1));
    const double width = std::max(strokeWidthIn(style),
                                  attributes.hasAttribute(QLatin1String("stroke-width"))
                                      ? length(attributes.value(QLatin1String("stroke-width")).toString(), viewW_)
                                      : -1.0);
    if (width >= 0)
        o.strokeWidth = width;
    const double segments = segmentsOf(name, attributes);
    if (o.strokeWidth >= 0)
        total_.strokes += segments * o.strokeWidth * o.scale;
    else
        total_.segments += segments * o.scale;
    o.own = ownArea(name, attributes, o.scale);
    o.id = attributes.value(QLatin1String("id")).toString();
    o.filter = filterNamed(attributes);
    o.gradient = name == QLatin1String("linearGradient") || name == QLatin1String("radialGradient");
    if (name == QLatin1String("stop") && !open_.empty() && open_.back().gradient)
        ++open_.back().stops;
    open_.push_back(std::move(o));
}

void PaintCosts::text(qsizetype characters)
{
    const double scale = open_.empty() ? 1 : open_.back().scale;
    total_.characters += static_cast<double>(characters) * scale * scale;
    if (!open_.empty())
        open_.back().inner += static_cast<double>(characters) * 48 * 48 * scale * scale;
}

void PaintCosts::close()
{
    if (open_.empty())
        return;
    const Open o = std::move(open_.back());
    open_.pop_back();
    const double area = o.own >= 0 ? o.own : o.inner;
    if (!o.filter.isEmpty()) {
        const auto f = filters_.constFind(o.filter);
        if (f != filters_.constEnd())
            total_.filtered += f->effects * (f->area >= 0 ? f->area * o.scale * o.scale : area * f->share);
    }
    if (!o.id.isEmpty())
        areas_.insert(o.id, area);
    if (!open_.empty())
        open_.back().inner += area;
    mostStops_ = std::max(mostStops_, o.stops);
}

void PaintCosts::sheet(const QString& css) { sheetStroke_ = std::max(sheetStroke_, strokeWidthIn(DrawingCosts::plainCss(css))); }

double PaintCosts::filterCover(const Work& w) const { return w.filtered / (viewW_ * viewH_); }

double PaintCosts::glyphCover(const Work& w, double fontPx) const { return w.characters * fontPx * fontPx / (viewW_ * viewH_); }

double PaintCosts::strokeCover(const Work& w) const
{
    return (w.strokes + w.segments * sheetStroke_) / std::max(viewW_, viewH_);
}

} // namespace kl::image
