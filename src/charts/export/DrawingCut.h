#pragma once

#include <QRectF>
#include <QString>

#include <vector>

namespace kl::charts {

// A chart drawing (the SVG text our chart page writes) cut once into the part
// every picture of it needs (the root, its styles and definitions, the rows,
// the title) and the chart's parts: the children of the group "areaRect"
// (cards, connectors, marks), each with the rectangle it draws in. A browser
// asked for one area of a chart of thousands of cards then holds only the
// parts near that area.
//
// The bounds come from what the elements say (positions, sizes, path points,
// nested transforms, the elements a reference shows) and, for texts, from
// their characters measured in the font the drawing's styles give them,
// placed by their anchors. A part whose place cannot be told is kept in every
// area, and a text that cannot be cut is kept whole, so that no part is ever
// lost.
class DrawingCut {
public:
    // Added around each area: strokes, shadows and texts reach past the
    // points their elements name.
    static constexpr double kMargin = 64;

    struct Part {
        qsizetype from = 0;
        qsizetype length = 0;
        QRectF bounds;
        // The boxes its pieces draw in (elements, stretches of a line),
        // where they cover less than `bounds`: a line that turns a corner
        // draws nothing in most of its rectangle. Empty: `bounds` alone.
        std::vector<QRectF> pieces;
        // Drawn wherever the area: its place is not known.
        bool everywhere = false;
        // False for a part that draws nothing (definitions, a title): it
        // goes with every area, yet puts nothing on any.
        bool draws = true;
    };

    DrawingCut() = default;
    // `cutParts` false keeps the drawing whole, its root found (tests draw
    // the whole drawing to compare with the parts' pictures).
    explicit DrawingCut(const QString& svgText, bool cutParts = true);

    // Whether the drawing had parts to cut; otherwise every area is the whole text.
    bool isCut() const { return cut_; }
    const std::vector<Part>& parts() const { return parts_; }
    // Where the texts drawn outside the parts (a chart's title) reach.
    const std::vector<QRectF>& inkOutsideParts() const { return inkAbove_; }
    QStringView partText(const Part& p) const { return QStringView(text_).mid(p.from, p.length); }

    // The parts' text that an area of the drawing (in drawing pixels) needs.
    QString partsFor(const QRectF& area) const;
    // The drawing with only the parts that an area needs.
    QString drawingFor(const QRectF& area) const;
    // The root element's start tag, and the drawing from it on with
    // `rootTag` in its place and only the parts an area needs (a print
    // page's own drawing). A drawing that could not be cut comes whole, with
    // `rootTag` in its root's place when it has one.
    QStringView rootTag() const { return QStringView(text_).mid(rootFrom_, rootTo_ - rootFrom_); }
    QString rootedFor(const QString& rootTag, const QRectF& area) const;
    // The drawing after the root's start tag up to its parts, and from the
    // end of its parts on (the whole drawing after the root when not cut).
    QStringView beforeParts() const;
    QStringView afterParts() const;
    // A root start tag showing `area` of the drawing over the whole of its
    // box: `root` with its own place, size, name and style taken out, and
    // `attributes` (each with its leading space) put in.
    static QString areaRootTag(QStringView root, const QRectF& area, const QString& attributes = {});
    // Whether a part is drawn in an area, or within `margin` of it.
    static bool meets(const Part& p, const QRectF& area, double margin = kMargin);

private:
    QString text_;
    qsizetype rootFrom_ = 0;
    qsizetype rootTo_ = 0;
    qsizetype innerFrom_ = 0;
    qsizetype innerTo_ = 0;
    std::vector<Part> parts_;
    std::vector<QRectF> inkAbove_;
    bool cut_ = false;
};

} // namespace kl::charts
