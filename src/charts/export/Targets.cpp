/*
 * Answers what a named element of a drawing draws, by bounding it on the first request and
 * remembering the answer. `note` records where a name first starts in the text, and `extent` needs
 * that position before it can tell anything. The Bounder gets this object too, so it can ask for
 * names used inside.
 */
#include "charts/export/Targets.h"

#include "charts/export/Bounder.h"
#include "charts/export/DrawingTags.h"

namespace kl::charts::drawing {

void Targets::note(const Tag& tag)
{
    const QStringView id = attribute(tag.body, QLatin1StringView("id"));
    if (!id.isEmpty() && !at_.contains(id.toString()))
        at_.insert(id.toString(), tag.from);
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
    // Marked while it is being bounded, so that an element naming itself, directly or through
    // others, ends with no answer instead of endless recursion.
    open_.insert(key);
    Bounder bounder(QTransform(), unfilled_, styles_, this);
    bounder.reset();
    const bool whole = bounder.bound(text_, *at, true);
    open_.remove(key);
    std::optional<Extent> result;
    QRectF rect;
    std::vector<QRectF> pieces;
    if (whole && bounder.drawsNothing())
        result = Extent();
    else if (whole && bounder.bounded(&rect, &pieces))
        result = Extent{rect, true};
    // Stored also when nothing could be told, so a name is bounded once.
    known_.insert(key, result);
    return result;
}

} // namespace kl::charts::drawing
