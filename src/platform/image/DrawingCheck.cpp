// What checkDrawing lets the renderer draw. The renderer reads an element by
// its local name whatever its name space, and a style sheet's text with its
// CDATA sections and comments folded, so the check reads them so too.
#include "platform/image/SvgRaster.h"

#include "platform/image/DrawingCosts.h"
#include "platform/image/PaintCosts.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>

#include <cmath>
#include <limits>
#include <vector>

namespace kl::image {

namespace {

const QString kSvgNames = QStringLiteral("http://www.w3.org/2000/svg");

// What the chart writer and its templates draw with.
const QSet<QString>& drawnElements()
{
    static const QSet<QString> names{
        QStringLiteral("svg"), QStringLiteral("g"), QStringLiteral("defs"), QStringLiteral("symbol"),
        QStringLiteral("use"), QStringLiteral("style"), QStringLiteral("title"), QStringLiteral("desc"),
        QStringLiteral("metadata"), QStringLiteral("a"), QStringLiteral("rect"), QStringLiteral("circle"),
        QStringLiteral("ellipse"), QStringLiteral("line"), QStringLiteral("polyline"), QStringLiteral("polygon"),
        QStringLiteral("path"), QStringLiteral("text"), QStringLiteral("tspan"), QStringLiteral("textPath"),
        QStringLiteral("image"), QStringLiteral("clipPath"), QStringLiteral("pattern"),
        QStringLiteral("linearGradient"), QStringLiteral("radialGradient"), QStringLiteral("stop"),
        QStringLiteral("filter"), QStringLiteral("feOffset"), QStringLiteral("feGaussianBlur"),
        QStringLiteral("feBlend"), QStringLiteral("feFlood"), QStringLiteral("feMerge"), QStringLiteral("feMergeNode")};
    return names;
}

// Every element name of SVG: one of these is drawn as SVG whatever name
// space it is given. Other names outside SVG's name space are an editor's
// own notes, which nothing draws.
const QSet<QString>& svgElementNames()
{
    static const QSet<QString> names = [] {
        QSet<QString> n = drawnElements();
        for (const char* e :
             {"altGlyph", "altGlyphDef", "altGlyphItem", "animate", "animateColor", "animateMotion", "animateTransform",
              "color-profile", "cursor", "discard", "feColorMatrix", "feComponentTransfer", "feComposite",
              "feConvolveMatrix", "feDiffuseLighting", "feDisplacementMap", "feDistantLight", "feDropShadow", "feFuncA",
              "feFuncB", "feFuncG", "feFuncR", "feImage", "feMorphology", "fePointLight", "feSpecularLighting",
              "feSpotLight", "feTile", "feTurbulence", "font", "font-face", "font-face-format", "font-face-name",
              "font-face-src", "font-face-uri", "foreignObject", "glyph", "glyphRef", "hatch", "hatchpath", "hkern",
              "marker", "mask", "mesh", "meshgradient", "meshpatch", "meshrow", "missing-glyph", "mpath", "script",
              "set", "solidcolor", "switch", "tref", "unknown", "view", "vkern"})
            n.insert(QString::fromLatin1(e));
        return n;
    }();
    return names;
}

// The attributes a filter and its effects may have: each effect draws in
// time bounded by its region, which the drawing's own size bounds.
const QSet<QString>& filterAttributes()
{
    static const QSet<QString> names{
        QStringLiteral("id"), QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("width"), QStringLiteral("height"),
        QStringLiteral("filterUnits"), QStringLiteral("primitiveUnits"), QStringLiteral("result"), QStringLiteral("in"),
        QStringLiteral("in2"), QStringLiteral("dx"), QStringLiteral("dy"), QStringLiteral("stdDeviation"),
        QStringLiteral("mode"), QStringLiteral("flood-color"), QStringLiteral("flood-opacity"),
        QStringLiteral("color-interpolation-filters"), QStringLiteral("class"), QStringLiteral("style")};
    return names;
}

// A style sheet or a style attribute: no imports, no escapes (which could
// spell any property), references only inside the drawing, no masks,
// markers or strokes that ignore their transforms, filters only by one
// reference, dash patterns only in the drawing's units.
bool checkCss(const QString& text, QString* why)
{
    const QString css = DrawingCosts::plainCss(text);
    if (css.contains(QLatin1Char('\\')) || css.contains(QLatin1String("@import"), Qt::CaseInsensitive)) {
        *why = QStringLiteral("a style that imports or escapes");
        return false;
    }
    static const QRegularExpression url(QStringLiteral("url\\(\\s*['\"]?\\s*([^'\")\\s]*)"),
                                        QRegularExpression::CaseInsensitiveOption);
    for (auto it = url.globalMatch(css); it.hasNext();) {
        const QString target = it.next().captured(1);
        if (!target.startsWith(QLatin1Char('#'))) {
            *why = QStringLiteral("a style naming %1").arg(target.left(60));
            return false;
        }
    }
    static const QRegularExpression property(
        QStringLiteral("(?:^|[;{\\s])(mask[-a-z]*|marker[-a-z]*|filter|vector-effect|stroke-dasharray)\\s*:\\s*([^;}]*)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression oneReference(
        QStringLiteral("^url\\(\\s*(['\"]?)#[^'\")\\s]+\\1\\s*\\)\\s*(!important)?$"), QRegularExpression::CaseInsensitiveOption);
    for (auto it = property.globalMatch(css); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString name = m.captured(1).toLower();
        const QString value = m.captured(2).trimmed();
        if (name == QLatin1String("stroke-dasharray")) {
            double period = 0;
            if (!DrawingCosts::dashPeriod(value, &period)) {
                *why = QStringLiteral("a dash pattern of %1").arg(value.left(60));
                return false;
            }
            continue;
        }
        const bool byReference = name == QLatin1String("filter") && oneReference.match(value).hasMatch();
        if (value.compare(QLatin1String("none"), Qt::CaseInsensitive) != 0 && !byReference) {
            *why = QStringLiteral("a style with %1: %2").arg(m.captured(1), value.left(60));
            return false;
        }
    }
    return true;
}

// One attribute of an element the chart draws with.
bool checkAttribute(const QString& element, const QXmlStreamAttribute& a, QString* why)
{
    const QString name = a.qualifiedName().toString();
    const QString value = a.value().toString();
    const QString local = a.name().toString();
    if (local == QLatin1String("href")) {
        const bool ok = element == QLatin1String("a") || value.isEmpty() || value.startsWith(QLatin1Char('#'))
            || (element == QLatin1String("image") && value.startsWith(QLatin1String("data:image/png;base64,")));
        if (!ok)
            *why = QStringLiteral("a reference to %1").arg(value.left(60));
        return ok;
    }
    if (local == QLatin1String("style"))
        return checkCss(value, why);
    if (element.startsWith(QLatin1String("fe")) || element == QLatin1String("filter")) {
        if (!filterAttributes().contains(name)) {
            *why = QStringLiteral("the attribute %1 of %2").arg(name, element);
            return false;
        }
        if (name == QLatin1String("stdDeviation")) {
            for (const QString& n : value.split(QRegularExpression(QStringLiteral("[\\s,]+")), Qt::SkipEmptyParts)) {
                bool number = false;
                const double d = n.toDouble(&number);
                if (!number || !(d >= 0 && d <= kMaxBlur)) {
                    *why = QStringLiteral("a blur of %1").arg(value.left(60));
                    return false;
                }
            }
        }
    }
    // A path's own length scales its dashes down to any size.
    if (local.startsWith(QLatin1String("mask")) || local.startsWith(QLatin1String("marker"))
        || local == QLatin1String("pathLength")) {
        *why = QStringLiteral("the attribute %1").arg(name);
        return false;
    }
    // Presentation attributes follow the style's rules.
    if (value.contains(QLatin1String("url("), Qt::CaseInsensitive) || local == QLatin1String("filter")
        || local == QLatin1String("stroke-dasharray") || local == QLatin1String("vector-effect"))
        return checkCss(local + QLatin1Char(':') + value, why);
    return true;
}

// What an element with an id draws wherever it is referenced: its own
// elements and outlines, and the references inside it (a range of the
// drawing's list).
struct Drawn {
    qint64 elements = 0;
    DrawingCosts::Length outline;
    PaintCosts::Work work;
};
struct Named {
    Drawn drawn;
    qsizetype from = 0, to = 0;
};

// What a reference to `id` draws, references inside it followed; elements
// -1 when they refer to themselves or go deeper than kMaxDepth.
Drawn drawnBy(const QString& id, const QHash<QString, Named>& named, const std::vector<QString>& refs,
              QHash<QString, Drawn>& known, int depth)
{
    const auto it = named.constFind(id);
    if (it == named.constEnd())
        return {};
    const auto seen = known.constFind(id);
    if (seen != known.constEnd())
        return *seen;
    if (depth > kMaxDepth)
        return {-1, {}, {}};
    known.insert(id, {-1, {}, {}}); // while it is counted: a reference back to it is a loop
    Drawn total = it->drawn;
    for (qsizetype i = it->from; i < it->to && total.elements <= kMaxElements; ++i) {
        const Drawn inner = drawnBy(refs[static_cast<std::size_t>(i)], named, refs, known, depth + 1);
        if (inner.elements < 0)
            return {-1, {}, {}};
        total.elements += inner.elements;
        total.outline += inner.outline;
        total.work += inner.work;
    }
    known.insert(id, total);
    return total;
}

// What painting the drawing's work takes, its references counted, against
// the limits: each in pictures of the drawing's own view.
template<typename Refuse>
bool checkPainting(const PaintCosts& paint, const PaintCosts::Work& work, double fontPx, const Refuse& refuse)
{
    const auto over = [](double cover, double limit) { return !(cover <= limit); };
    if (paint.mostStops() > kMaxGradientStops)
        return refuse(QStringLiteral("a gradient of %1 stops, more than %2").arg(paint.mostStops()).arg(kMaxGradientStops));
    if (over(paint.filterCover(work), kMaxFilterCover))
        return refuse(QStringLiteral("filter effects over %1 times the picture, more than %2")
                          .arg(paint.filterCover(work), 0, 'g', 3).arg(kMaxFilterCover, 0, 'g', 3));
    if (over(paint.glyphCover(work, fontPx), kMaxGlyphCover))
        return refuse(QStringLiteral("text glyphs over %1 times the picture, more than %2")
                          .arg(paint.glyphCover(work, fontPx), 0, 'g', 3).arg(kMaxGlyphCover, 0, 'g', 3));
    if (over(paint.strokeCover(work), kMaxStrokeCover))
        return refuse(QStringLiteral("stroked segments %1 times as wide as the picture, more than %2")
                          .arg(paint.strokeCover(work), 0, 'g', 3).arg(kMaxStrokeCover, 0, 'g', 3));
    return true;
}

} // namespace

bool checkDrawing(const QByteArray& svg, QString* why)
{
    QString reason;
    const auto refuse = [why, &reason](const QString& what) {
        if (why)
            *why = QStringLiteral("The drawing holds what a chart does not draw: %1.").arg(what);
        return false;
    };
    QXmlStreamReader xml(svg);
    DrawingCosts costs;
    PaintCosts paint(svg);
    qint64 elements = 0;
    int depth = 0;
    // The style sheet being read (its text pieces joined as the renderer
    // joins them) and its depth; 0: none.
    int styleDepth = 0;
    QString styleText;
    // The effects of the filter being read and its depth.
    int filterDepth = 0;
    int effects = 0;
    // References to parts of the drawing (uses, fills, clips, filters), in
    // order, and the open elements: a reference draws its target again, so
    // that a few hundred nested uses could draw a billion shapes.
    std::vector<QString> refs;
    struct Open {
        qint64 first;
        DrawingCosts::Length outline;
        PaintCosts::Work work;
        qsizetype firstRef;
        QString id;
    };
    std::vector<Open> open;
    QHash<QString, Named> named;
    static const QRegularExpression inside(QStringLiteral("url\\(\\s*['\"]?#([^'\")\\s]+)"));
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement: {
            if (++elements > kMaxElements)
                return refuse(QStringLiteral("more than %1 elements").arg(kMaxElements));
            if (++depth > kMaxDepth)
                return refuse(QStringLiteral("elements more than %1 deep").arg(kMaxDepth));
            const QString name = xml.name().toString();
            if (elements == 1 && (name != QLatin1String("svg") || xml.namespaceUri() != kSvgNames))
                return refuse(QStringLiteral("a root %1 that is no SVG drawing").arg(xml.qualifiedName().toString()));
            // The renderer draws an element of SVG's names in any name space.
            const bool svgElement = xml.namespaceUri() == kSvgNames || svgElementNames().contains(name);
            if (svgElement && !drawnElements().contains(name))
                return refuse(QStringLiteral("the element %1").arg(name));
            if (svgElement && filterDepth > 0 && name.startsWith(QLatin1String("fe")) && ++effects > kMaxFilterEffects)
                return refuse(QStringLiteral("a filter of more than %1 effects").arg(kMaxFilterEffects));
            if (svgElement && name == QLatin1String("filter") && filterDepth == 0) {
                filterDepth = depth;
                effects = 0;
            }
            open.push_back({elements - 1, costs.outline(), paint.work(), static_cast<qsizetype>(refs.size()),
                            xml.attributes().value(QLatin1String("id")).toString()});
            for (const QXmlStreamAttribute& a : xml.attributes()) {
                if (!checkAttribute(svgElement ? name : QString(), a, &reason))
                    return refuse(reason);
                if (a.name() == QLatin1String("href") && a.value().startsWith(QLatin1Char('#')))
                    refs.push_back(a.value().mid(1).toString());
                else
                    for (auto it = inside.globalMatch(a.value()); it.hasNext();)
                        refs.push_back(it.next().captured(1));
            }
            costs.open(name, xml.attributes(), svgElement);
            paint.open(name, xml.attributes(), svgElement);
            if (svgElement && name == QLatin1String("style") && styleDepth == 0) {
                styleDepth = depth;
                styleText.clear();
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            if (depth == styleDepth) {
                styleDepth = 0;
                if (!checkCss(styleText, &reason))
                    return refuse(reason);
                costs.sheet(styleText);
                paint.sheet(styleText);
            }
            if (depth == filterDepth)
                filterDepth = 0;
            --depth;
            paint.close();
            if (!open.empty()) {
                if (!open.back().id.isEmpty())
                    named.insert(open.back().id, {{elements - open.back().first, costs.outline() - open.back().outline,
                                                   paint.work() - open.back().work},
                                                  open.back().firstRef, static_cast<qsizetype>(refs.size())});
                open.pop_back();
            }
            costs.close();
            break;
        case QXmlStreamReader::Characters:
            // CDATA sections and the text around a comment are one sheet.
            if (styleDepth > 0)
                styleText += xml.text();
            else {
                costs.text(xml.text().size());
                paint.text(xml.text().size());
            }
            break;
        case QXmlStreamReader::DTD:
            if (!xml.entityDeclarations().isEmpty())
                return refuse(QStringLiteral("declared entities"));
            break;
        case QXmlStreamReader::ProcessingInstruction:
            return refuse(QStringLiteral("the instruction %1").arg(xml.processingInstructionTarget().toString()));
        case QXmlStreamReader::EntityReference:
            return refuse(QStringLiteral("an entity"));
        default:
            break;
        }
    }
    if (xml.hasError()) {
        if (why)
            *why = QStringLiteral("The drawing could not be read: %1").arg(xml.errorString());
        return false;
    }
    if (elements == 0)
        return refuse(QStringLiteral("no drawing"));
    // Every reference counted with what it draws (references inside it
    // twice over, which only errs on the safe side).
    QHash<QString, Drawn> known;
    Drawn drawn{elements, {}, paint.work()};
    for (const QString& id : refs) {
        const Drawn more = drawnBy(id, named, refs, known, 0);
        if (more.elements < 0)
            return refuse(QStringLiteral("references that loop or nest more than %1 deep").arg(kMaxDepth));
        drawn.elements += more.elements;
        drawn.outline += more.outline;
        drawn.work += more.work;
        if (drawn.elements > kMaxElements)
            return refuse(QStringLiteral("references that draw more than %1 elements").arg(kMaxElements));
    }
    const double dashes = costs.dashes(drawn.outline);
    if (!(dashes <= kMaxDashes))
        return refuse(QStringLiteral("%1 dashes, more than %2").arg(dashes, 0, 'g', 3).arg(kMaxDashes, 0, 'g', 3));
    return checkPainting(paint, drawn.work, costs.largestFont(), refuse);
}

} // namespace kl::image
