#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QXmlStreamAttributes>

#include <limits>
#include <vector>

namespace kl::image {

// What dash patterns cost the renderer: a dash is a piece of outline drawn
// on its own, so a pattern of a fraction of a unit along a long path draws
// millions. A drawing's elements are read in order (open, text, close), its
// style sheets as they end; at the end the dashes it can draw are counted.
// An element's dashes come from its own pattern or one it inherits (by an
// attribute, a style, or a class whose rule sets one); a rule that chooses
// elements otherwise than by class only dashes every outline.
class DrawingCosts {
public:
    // A length in the drawing's units: lengths in the font's size and in
    // parts of the view are weighed at the end, when every size is known.
    struct Length {
        double px = 0, em = 0, percent = 0;
        Length& operator+=(const Length& o);
        Length operator-(const Length& o) const;
        Length operator*(double f) const;
    };

    void open(const QString& name, const QXmlStreamAttributes& attributes, bool svgElement);
    void close();
    // Characters of text inside the element open: each is an outline of up
    // to ten times the font's size.
    void text(qsizetype characters);
    void sheet(const QString& css);
    // Every outline read so far.
    Length outline() const { return total_; }
    // The dashes the drawing can draw, `referenced` outlines (drawn again
    // by references) counted as dashed by the shortest pattern anywhere.
    double dashes(const Length& referenced) const;
    // The shortest period of the dash patterns in a style's text; infinity
    // for none. Patterns dashPeriod refuses are left out.
    static double shortestDash(const QString& css);
    // The length of one period of a dash pattern's value (0 for "none");
    // false for a pattern in units that cannot be weighed here.
    static bool dashPeriod(const QString& value, double* period);
    // A style's text as the renderer reads it: CSS comments are no text.
    static QString plainCss(const QString& css);
    // Every length written in a value, by magnitude; a unit the renderer
    // does not know counted as the largest absolute one, an inch.
    static Length lengths(const QString& value);
    // The largest font size any text can have, in drawing units.
    double largestFont() const { return fontPx_ * fontGrowth_; }

private:
    struct Context {
        double period = std::numeric_limits<double>::infinity();
        QStringList classes;
        bool text = false;
    };
    void add(const Context& c, const Length& l);
    void noteSizes(const QString& name, const QString& value);
    void sizesIn(const QString& css);
    double weigh(const Length& l) const;

    std::vector<Context> open_;
    Length total_, explicit_;
    QHash<QString, Length> byClasses_;
    QHash<QString, double> classPeriod_;
    double everyPeriod_ = std::numeric_limits<double>::infinity();
    double anyPeriod_ = std::numeric_limits<double>::infinity();
    double fontPx_ = 48, fontGrowth_ = 1, viewExtent_ = 32768;
};

} // namespace kl::image
