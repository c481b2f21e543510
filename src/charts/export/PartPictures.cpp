#include "charts/export/PartPictures.h"

#include <QRegularExpression>

#include <optional>
#include <vector>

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

PartPictures::PartPictures(std::function<QString(const QString& href)> identity)
    : identity_(std::move(identity))
{
}

QString PartPictures::reference(QStringView tag)
{
    static const QRegularExpression attribute(QStringLiteral("\\s([\\w:.-]+)\\s*=\\s*(\"[^\"]*\"|'[^']*')"));
    static const QRegularExpression zero(QStringLiteral("^[\"']\\s*[+-]?0*(\\.0*)?(px)?\\s*[\"']$"));
    QString href, size, rest, place;
    bool moved = false;
    for (auto it = attribute.globalMatch(tag); it.hasNext();) {
        const QRegularExpressionMatch a = it.next();
        const QStringView name = a.capturedView(1);
        if (name == QLatin1String("xlink:href") || name == QLatin1String("href"))
            href = a.captured(2);
        else if (name == QLatin1String("width") || name == QLatin1String("height")
                 || name == QLatin1String("preserveAspectRatio"))
            size += a.captured(0);
        else if (name == QLatin1String("x") || name == QLatin1String("y")) {
            place += a.captured(0);
            moved = moved || !zero.match(a.capturedView(2)).hasMatch();
        } else if (name != QLatin1String("id"))
            rest += a.captured(0);
    }
    if (href.isEmpty())
        return {};
    // One definition per picture and size: the picture at the origin; the
    // reference puts it where the card has it.
    // The photos of several persons are often one picture under as many
    // names: they share a definition.
    // The picture of each name is told once: most cards show a few.
    auto same = same_.constFind(href);
    if (same == same_.constEnd())
        same = same_.insert(href, identity_ ? identity_(href.mid(1).chopped(1)) : QString());
    const QString key = (same->isEmpty() ? QStringLiteral("href ") + href : QStringLiteral("same ") + *same) + size;
    auto id = ids_.constFind(key);
    if (id == ids_.constEnd()) {
        id = ids_.insert(key, QStringLiteral("klPicture%1").arg(ids_.size()));
        definitions_ += QStringLiteral("<image id=\"%1\" x=\"0\" y=\"0\"%2 xlink:href=%3/>\n").arg(*id, size, href);
    }
    // A reference's place moves all it draws, as a transform would, where a
    // picture's own moves the picture alone, not its clip, mask or filter:
    // a picture placed away from the origin keeps those on a group around it.
    if (moved && !rest.isEmpty())
        return QStringLiteral("<g%1><use xlink:href=\"#%2\"%3/></g>").arg(rest, *id, place);
    return QStringLiteral("<use xlink:href=\"#%1\"%2%3/>").arg(*id, place, rest);
}

namespace {

const QRegularExpression& idAttribute()
{
    static const QRegularExpression re(QStringLiteral("\\sid\\s*=\\s*(\"[^\"]*\"|'[^']*')"));
    return re;
}

// A start tag without its name.
QString withoutId(QStringView tag) { return tag.toString().remove(idAttribute()); }

// What a group hands down to a clip defined inside it: its start tag
// without its name and its transform (a clip is laid over the element that
// names it, in that element's own space, wherever it is defined).
QString handedDown(QStringView tag)
{
    static const QRegularExpression transform(QStringLiteral("\\stransform\\s*=\\s*(\"[^\"]*\"|'[^']*')"));
    return withoutId(tag).remove(transform);
}

// The name a start tag gives its element.
QString tagName(QStringView tag)
{
    static const QRegularExpression name(QStringLiteral("^<([A-Za-z][\\w:.-]*)"));
    return name.match(tag).captured(1);
}

// The clips an element of definitions holds, each whole; none when it holds
// anything else or does not end.
std::optional<std::vector<QStringView>> clipsAlone(QStringView whole)
{
    std::vector<QStringView> clips;
    int depth = 0;
    qsizetype from = 0;
    for (auto it = tags().globalMatch(whole, tags().match(whole).capturedEnd(0)); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.capturedView(2).isEmpty())
            continue; // a comment
        const bool end = !m.capturedView(1).isEmpty(), closed = !m.capturedView(4).isEmpty();
        if (depth == 0) {
            if (end)
                break; // the definitions' own end
            if (m.capturedView(2) != QLatin1String("clipPath"))
                return std::nullopt;
            from = m.capturedStart(0);
        }
        depth += end ? -1 : (closed ? 0 : 1);
        if (depth == 0)
            clips.push_back(whole.mid(from, m.capturedEnd(0) - from));
    }
    if (depth != 0)
        return std::nullopt;
    return clips;
}

// `markup` with its links to the part's own clips ("url(#name)") pointing at
// the shared definitions they were renamed to.
QString linkedToShared(const QString& markup, const QHash<QString, QString>& renamed)
{
    static const QRegularExpression link(QStringLiteral("url\\(\\s*(['\"]?)#([^'\")\\s]+)\\1\\s*\\)"));
    QString linked;
    linked.reserve(markup.size());
    qsizetype from = 0;
    for (auto it = link.globalMatch(markup); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const auto shared = renamed.constFind(m.captured(2));
        if (shared == renamed.constEnd())
            continue;
        linked += QStringView(markup).mid(from, m.capturedStart(0) - from);
        linked += QStringLiteral("url(#%1)").arg(*shared);
        from = m.capturedEnd(0);
    }
    linked += QStringView(markup).mid(from);
    return linked;
}

// `markup` as one element named `id`. `topTag`: the length of the start tag
// of the single placing element that holds it all (0 when there is none):
// that element takes the name, with no group of its own around it.
QString namedAs(const QString& markup, qsizetype topTag, const QString& id)
{
    if (topTag > 0) {
        const QString tag = withoutId(QStringView(markup).left(topTag));
        const QString name = tagName(tag);
        return QLatin1Char('<') + name + QStringLiteral(" id=\"%1\"").arg(id) + QStringView(tag).mid(name.size() + 1)
            + QStringView(markup).mid(topTag);
    }
    return QStringLiteral("<g id=\"%1\">").arg(id) + markup + QStringLiteral("</g>");
}

} // namespace

QString PartPictures::sharedClip(QStringView clip, const QStringList& groups)
{
    const QRegularExpressionMatch start = tags().match(clip);
    const QRegularExpressionMatch id = idAttribute().match(start.capturedView(0));
    if (!id.hasMatch())
        return {};
    // The clip's shapes take the style their groups hand down (a rule of
    // filling, a font size for lengths in em): it is defined inside groups
    // like them.
    const QString rest = clip.mid(start.capturedEnd(0)).toString();
    const QString opened = groups.join(QString());
    const QString key = opened + withoutId(start.capturedView(0)) + rest;
    auto name = clips_.constFind(key);
    if (name == clips_.constEnd()) {
        name = clips_.insert(key, QStringLiteral("klClip%1").arg(clips_.size()));
        QString closed;
        for (const QString& g : groups)
            closed.prepend(QStringLiteral("</%1>").arg(tagName(g)));
        QString tag = start.captured(0);
        tag.replace(id.capturedStart(0), id.capturedLength(0), QStringLiteral(" id=\"%1\"").arg(*name));
        definitions_ += opened + tag + rest + closed + QLatin1Char('\n');
    }
    return *name;
}

QString PartPictures::picturesOf(QStringView part, const QString& id)
{
    // The placing elements open around what comes next: where each begins
    // in the output, what it hands down to a clip, and whether it holds
    // anything drawn (else it is left out when it ends).
    struct Open {
        qsizetype from;
        QString handed;
        bool holds = false;
    };
    std::vector<Open> open;
    QString out;
    bool any = false;
    // How many elements stand at the top of the output, and the length of
    // the first one's start tag when it is a placing element.
    int top = 0;
    qsizetype topTag = 0;
    // The names of the part's clips that are now defined for all parts.
    QHash<QString, QString> renamed;
    const auto held = [&] {
        if (open.empty())
            ++top;
        else
            open.back().holds = true;
    };
    const auto clipOrKept = [&](QStringView clip) {
        QStringList groups;
        for (const Open& o : open)
            groups << o.handed;
        const QString shared = sharedClip(clip, groups);
        if (shared.isEmpty()) {
            out += clip;
            held();
            return;
        }
        const QRegularExpressionMatch name = idAttribute().match(tags().match(clip).capturedView(0));
        renamed.insert(name.captured(1).mid(1).chopped(1), shared);
    };
    // An element kept whole: a clip, or definitions whose clips are shared
    // when they hold nothing else (else they are kept as they are).
    const auto keep = [&](QStringView whole, QStringView name) {
        if (name == QLatin1String("clipPath")) {
            clipOrKept(whole);
            return;
        }
        const std::optional<std::vector<QStringView>> clips = clipsAlone(whole);
        if (!clips) {
            out += whole;
            held();
            return;
        }
        for (QStringView clip : *clips)
            clipOrKept(clip);
    };

    // Depth inside an element left out (with all it holds), and inside one kept whole.
    int dropped = 0, whole = 0;
    qsizetype wholeFrom = 0;
    QStringView wholeName;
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
                keep(part.mid(wholeFrom, m.capturedEnd(0) - wholeFrom), wholeName);
            continue;
        }
        if (dropped > 0) {
            dropped += step;
            continue;
        }
        if (transparent(name))
            continue;
        if (keptWhole(name) && !end) {
            if (!closed) {
                whole = 1;
                wholeFrom = m.capturedStart(0);
                wholeName = name;
            } else if (name == QLatin1String("clipPath")) {
                // An empty clip hides what it is laid over; empty definitions hold nothing.
                clipOrKept(m.capturedView(0));
            }
        } else if (places(name)) {
            if (closed)
                continue; // holds nothing
            if (!end) {
                open.push_back({out.size(), handedDown(m.capturedView(0))});
                out += m.capturedView(0);
                continue;
            }
            if (open.empty())
                continue; // an end without its start
            const Open o = open.back();
            open.pop_back();
            if (!o.holds) {
                out.truncate(o.from);
                continue;
            }
            out += m.capturedView(0);
            if (open.empty() && top == 0)
                topTag = tags().match(out, o.from).capturedLength(0);
            held();
        } else if (isPicture(name)) {
            if (end)
                continue;
            const QString use = reference(m.capturedView(3));
            if (!use.isEmpty()) {
                any = true;
                out += use;
                held();
            }
            // A picture written with an end tag: what it holds is not drawn.
            dropped = closed ? 0 : 1;
        } else if (!end) {
            dropped = closed ? 0 : 1;
        }
    }
    // The groups a part leaves open end with it; those holding nothing are left out.
    while (!open.empty()) {
        const Open o = open.back();
        open.pop_back();
        if (!o.holds) {
            out.truncate(o.from);
            continue;
        }
        out += QStringLiteral("</%1>").arg(tagName(o.handed));
        topTag = 0;
        held();
    }
    if (!any)
        return {};
    if (!renamed.isEmpty()) {
        out = linkedToShared(out, renamed);
        if (topTag > 0)
            topTag = tags().match(out).capturedLength(0);
    }
    return namedAs(out, top == 1 ? topTag : 0, id);
}

} // namespace kl::charts
