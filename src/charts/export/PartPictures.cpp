#include "charts/export/PartPictures.h"

#include <QRegularExpression>

namespace kl::charts {

namespace {

// A tag of the chart's markup: its end mark, name, attributes, and whether it
// closes itself; or a comment.
const QRegularExpression& tags()
{
    static const QRegularExpression re(
        QStringLiteral("<!--.*?-->|<(/?)([A-Za-z][\\w:.-]*)((?:[^>\"']|\"[^\"]*\"|'[^']*')*?)(/?)>"),
        QRegularExpression::DotMatchesEverythingOption);
    return re;
}

bool isPicture(QStringView name) { return name == QLatin1String("image"); }

// Elements that only place what they hold: kept around a picture.
bool places(QStringView name)
{
    return name == QLatin1String("g") || name == QLatin1String("svg") || name == QLatin1String("switch");
}

// Elements a picture may draw from (its clip): kept whole.
bool keptWhole(QStringView name)
{
    return name == QLatin1String("clipPath") || name == QLatin1String("defs");
}

// Elements whose content is theirs alone (a link's is not: it is drawn).
bool transparent(QStringView name) { return name == QLatin1String("a"); }

} // namespace

QString PartPictures::withoutPictures(QStringView part)
{
    QString out;
    out.reserve(part.size());
    qsizetype from = 0;
    int inPicture = 0;
    for (auto it = tags().globalMatch(part); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (!isPicture(m.capturedView(2)))
            continue;
        const bool end = !m.capturedView(1).isEmpty(), closed = !m.capturedView(4).isEmpty();
        if (!end && inPicture++ == 0)
            out += part.mid(from, m.capturedStart(0) - from);
        if (end || closed) {
            if (--inPicture == 0)
                from = m.capturedEnd(0);
            inPicture = std::max(inPicture, 0);
        }
    }
    out += part.mid(from);
    return out;
}

QString PartPictures::reference(QStringView tag)
{
    static const QRegularExpression attribute(QStringLiteral("\\s([\\w:.-]+)\\s*=\\s*(\"[^\"]*\"|'[^']*')"));
    QString href, size, rest, place;
    for (auto it = attribute.globalMatch(tag); it.hasNext();) {
        const QRegularExpressionMatch a = it.next();
        const QStringView name = a.capturedView(1);
        if (name == QLatin1String("xlink:href") || name == QLatin1String("href"))
            href = a.captured(2);
        else if (name == QLatin1String("width") || name == QLatin1String("height")
                 || name == QLatin1String("preserveAspectRatio"))
            size += a.captured(0);
        else if (name == QLatin1String("x") || name == QLatin1String("y"))
            place += a.captured(0);
        else if (name != QLatin1String("id"))
            rest += a.captured(0);
    }
    if (href.isEmpty())
        return {};
    // One definition per picture and size: the picture at the origin; the
    // reference puts it where the card has it (a reference's place moves
    // it as the picture's own would, inside the same transform and clip).
    const QString key = href + size;
    auto id = ids_.constFind(key);
    if (id == ids_.constEnd()) {
        id = ids_.insert(key, QStringLiteral("klPicture%1").arg(ids_.size()));
        definitions_ += QStringLiteral("<image id=\"%1\" x=\"0\" y=\"0\"%2 xlink:href=%3/>\n").arg(*id, size, href);
    }
    return QStringLiteral("<use xlink:href=\"#%1\"%2%3/>").arg(*id, place, rest);
}

QString PartPictures::picturesOf(QStringView part)
{
    QString out;
    bool any = false;
    // Depth inside an element left out (with all it holds), and inside one kept whole.
    int dropped = 0, whole = 0;
    qsizetype wholeFrom = 0;
    for (auto it = tags().globalMatch(part); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QStringView name = m.capturedView(2);
        if (name.isEmpty())
            continue; // a comment
        const bool end = !m.capturedView(1).isEmpty(), closed = !m.capturedView(4).isEmpty();
        const int step = end ? -1 : (closed ? 0 : 1);
        if (whole > 0) {
            whole += step;
            if (whole == 0)
                out += part.mid(wholeFrom, m.capturedEnd(0) - wholeFrom);
            continue;
        }
        if (dropped > 0) {
            dropped += step;
            continue;
        }
        if (transparent(name))
            continue;
        if (keptWhole(name) && !end) {
            if (closed)
                out += m.capturedView(0);
            else {
                whole = 1;
                wholeFrom = m.capturedStart(0);
            }
        } else if (places(name)) {
            out += m.capturedView(0);
        } else if (isPicture(name)) {
            if (end)
                continue;
            const QString use = reference(m.capturedView(3));
            any = any || !use.isEmpty();
            out += use;
            // A picture written with an end tag: what it holds is not drawn.
            dropped = closed ? 0 : 1;
        } else if (!end) {
            dropped = closed ? 0 : 1;
        }
    }
    return any ? out : QString();
}

} // namespace kl::charts
