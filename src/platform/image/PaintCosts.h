#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QXmlStreamAttributes>

#include <vector>

namespace kl::image {

// What painting a drawing costs the renderer besides its elements and its
// dashes: a filter's effects each work over the area they filter, a glyph
// over its font's size squared, a stroked segment along its width, a
// gradient over its stops. Areas and widths are read in the drawing's units,
// grown by the transforms on the way, and weighed at the end against the
// drawing's view, which is stretched over the picture: a picture of any size
// costs that share of it. A drawing's elements are read in order (open,
// text, close), its style sheets as they end.
class PaintCosts {
public:
    // Work in the drawing's units: areas times the effects that filter them,
    // characters (weighed by the largest font at the end), stroked segments
    // times their width, and segments whose width only a style sheet knows.
    struct Work {
        double filtered = 0, characters = 0, strokes = 0, segments = 0;
        Work& operator+=(const Work& o);
        Work operator-(const Work& o) const;
    };

    // Reads the drawing's filters first, so that a use of one before it is
    // weighed as well.
    explicit PaintCosts(const QByteArray& svg);
    void open(const QString& name, const QXmlStreamAttributes& attributes, bool svgElement);
    void text(qsizetype characters);
    void close();
    void sheet(const QString& css);
    // The work of everything read so far.
    Work work() const { return total_; }
    // The most stops one gradient has.
    qint64 mostStops() const { return mostStops_; }
    // `w` in whole pictures: filtered areas over the view's area; glyphs of
    // `fontPx` over it; stroked segments' widths over the view's extent.
    double filterCover(const Work& w) const;
    double glyphCover(const Work& w, double fontPx) const;
    double strokeCover(const Work& w) const;

private:
    struct Filter {
        int effects = 0;
        double share = 1.44; // of the filtered element's area: its box and a tenth round it
        double area = -1;    // the region's own area, when it is in the drawing's units
    };
    struct Open {
        double scale = 1;        // how much the transforms on the way grow a length
        double strokeWidth = -1; // -1: not set on the way
        double own = -1;         // the element's own area, when its size says it
        double inner = 0;        // the areas of what it holds
        QString id, filter;
        qint64 stops = 0;
        bool gradient = false;
    };
    double length(const QString& value, double extent) const;
    double ownArea(const QString& name, const QXmlStreamAttributes& a, double scale) const;

    QHash<QString, Filter> filters_;
    QHash<QString, double> areas_;
    std::vector<Open> open_;
    Work total_;
    qint64 mostStops_ = 0;
    double viewW_ = 0, viewH_ = 0;
    double sheetStroke_ = 1;
};

} // namespace kl::image
