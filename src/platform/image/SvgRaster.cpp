#include "platform/image/SvgRaster.h"

#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>

#include <vector>

#include <cairo.h>
#include <librsvg/rsvg.h>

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
// spell any property), references only inside the drawing, no masks or
// markers, filters only by reference.
bool checkCss(const QString& css, QString* why)
{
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
    static const QRegularExpression property(QStringLiteral("(?:^|[;{\\s])(mask[-a-z]*|marker[-a-z]*|filter)\\s*:\\s*([^;}]*)"),
                                             QRegularExpression::CaseInsensitiveOption);
    for (auto it = property.globalMatch(css); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString value = m.captured(2).trimmed();
        const bool byReference = m.captured(1).compare(QLatin1String("filter"), Qt::CaseInsensitive) == 0
            && value.startsWith(QLatin1String("url("), Qt::CaseInsensitive);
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
    if (name == QLatin1String("style"))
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
    if (local.startsWith(QLatin1String("mask")) || local.startsWith(QLatin1String("marker"))) {
        *why = QStringLiteral("the attribute %1").arg(name);
        return false;
    }
    // Presentation attributes follow the style's rules.
    if (value.contains(QLatin1String("url("), Qt::CaseInsensitive) || local == QLatin1String("filter"))
        return checkCss(name + QLatin1Char(':') + value, why);
    return true;
}

// What an element with an id draws wherever it is referenced: its own
// elements, and the references inside it (a range of the drawing's list).
struct Named {
    qint64 elements = 0;
    qsizetype from = 0, to = 0;
};

// The elements a reference to `id` draws, references inside it followed;
// -1 when they refer to themselves or go deeper than kMaxDepth.
qint64 drawnBy(const QString& id, const QHash<QString, Named>& named, const std::vector<QString>& refs,
               QHash<QString, qint64>& known, int depth)
{
    const auto it = named.constFind(id);
    if (it == named.constEnd())
        return 0;
    const auto seen = known.constFind(id);
    if (seen != known.constEnd())
        return *seen;
    if (depth > kMaxDepth)
        return -1;
    known.insert(id, -1); // while it is counted: a reference back to it is a loop
    qint64 total = it->elements;
    for (qsizetype i = it->from; i < it->to && total <= kMaxElements; ++i) {
        const qint64 inner = drawnBy(refs[static_cast<std::size_t>(i)], named, refs, known, depth + 1);
        if (inner < 0)
            return -1;
        total += inner;
    }
    known.insert(id, total);
    return total;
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
    qint64 elements = 0;
    int depth = 0;
    bool inStyle = false;
    // References to parts of the drawing (uses, fills, clips, filters), in
    // order, and the open elements: a reference draws its target again, so
    // that a few hundred nested uses could draw a billion shapes.
    std::vector<QString> refs;
    struct Open {
        qint64 first;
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
            // Elements of other name spaces are not drawn (an editor's own notes).
            const bool svgElement = xml.namespaceUri() == kSvgNames;
            if (svgElement && !drawnElements().contains(name))
                return refuse(QStringLiteral("the element %1").arg(name));
            open.push_back({elements - 1, static_cast<qsizetype>(refs.size()), xml.attributes().value(QLatin1String("id")).toString()});
            for (const QXmlStreamAttribute& a : xml.attributes()) {
                if (!checkAttribute(svgElement ? name : QString(), a, &reason))
                    return refuse(reason);
                if (a.name() == QLatin1String("href") && a.value().startsWith(QLatin1Char('#')))
                    refs.push_back(a.value().mid(1).toString());
                else
                    for (auto it = inside.globalMatch(a.value()); it.hasNext();)
                        refs.push_back(it.next().captured(1));
            }
            inStyle = svgElement && name == QLatin1String("style");
            break;
        }
        case QXmlStreamReader::EndElement:
            --depth;
            inStyle = false;
            if (!open.empty()) {
                if (!open.back().id.isEmpty())
                    named.insert(open.back().id, {elements - open.back().first, open.back().firstRef,
                                                  static_cast<qsizetype>(refs.size())});
                open.pop_back();
            }
            break;
        case QXmlStreamReader::Characters:
            if (inStyle && !checkCss(xml.text().toString(), &reason))
                return refuse(reason);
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
    QHash<QString, qint64> known;
    qint64 drawn = elements;
    for (const QString& id : refs) {
        const qint64 more = drawnBy(id, named, refs, known, 0);
        if (more < 0)
            return refuse(QStringLiteral("references that loop or nest more than %1 deep").arg(kMaxDepth));
        drawn += more;
        if (drawn > kMaxElements)
            return refuse(QStringLiteral("references that draw more than %1 elements").arg(kMaxElements));
    }
    return true;
}

QImage drawSvg(const QByteArray& svg, QSize size, QString* error)
{
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return QImage();
    };
    QString refused;
    if (!checkDrawing(svg, &refused))
        return fail(refused);
    if (size.isEmpty())
        return fail(QStringLiteral("The picture has no size."));
    QImage out(size, QImage::Format_RGB32);
    if (out.isNull())
        return fail(QStringLiteral("Not enough memory for a picture of %1 x %2 pixels.").arg(size.width()).arg(size.height()));
    out.fill(Qt::white);
    GError* failure = nullptr;
    // Without a base address the renderer loads nothing but data addresses.
    RsvgHandle* handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.constData()),
                                                   static_cast<gsize>(svg.size()), &failure);
    if (!handle) {
        const QString why = failure ? QString::fromUtf8(failure->message) : QString();
        if (failure)
            g_error_free(failure);
        return fail(QStringLiteral("The drawing could not be read: %1").arg(why));
    }
    // Points and other absolute units as browsers and CSS count them: 96 pixels an inch.
    rsvg_handle_set_dpi(handle, 96);
    // The picture's own rows: Qt's 32-bit RGB is cairo's RGB24, row for row.
    cairo_surface_t* surface = cairo_image_surface_create_for_data(out.bits(), CAIRO_FORMAT_RGB24, size.width(),
                                                                   size.height(), static_cast<int>(out.bytesPerLine()));
    cairo_t* cr = cairo_create(surface);
    const RsvgRectangle viewport{0, 0, static_cast<double>(size.width()), static_cast<double>(size.height())};
    const bool drawn = rsvg_handle_render_document(handle, cr, &viewport, &failure);
    const bool whole = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
    g_object_unref(handle);
    if (!drawn || !whole) {
        const QString why = failure ? QString::fromUtf8(failure->message) : QStringLiteral("the drawing failed");
        if (failure)
            g_error_free(failure);
        return fail(QStringLiteral("The drawing could not be drawn: %1").arg(why));
    }
    return out;
}

} // namespace kl::image
