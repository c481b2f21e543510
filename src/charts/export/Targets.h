#pragma once

#include <QHash>
#include <QRectF>
#include <QSet>
#include <QString>

#include <optional>

namespace kl::charts {
class DrawingStyles;
}

namespace kl::charts::drawing {

struct Tag;

// What an element named from elsewhere (a use of it, a text on its path)
// draws: its rectangle in its own place, or nothing.
struct Extent {
    QRectF rect;
    bool draws = false;
};

// The elements of a drawing that others name, bounded once each when first named.
class Targets {
public:
    // `unfilled`: the classes the drawing's style gives no fill; `svgPrefixes`:
    // the prefixes the root declares for the drawing's name space. All four
    // are read as the drawing's head is, and must outlive this.
    Targets(const QString& text, const QSet<QString>& unfilled, const DrawingStyles& styles, const QSet<QString>& svgPrefixes)
        : text_(text), unfilled_(unfilled), styles_(styles), svgPrefixes_(svgPrefixes)
    {
    }
    // Notes an element's name where it starts; the first of a name counts.
    void note(const Tag& tag);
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

} // namespace kl::charts::drawing
