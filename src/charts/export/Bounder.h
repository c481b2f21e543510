#pragma once

#include "charts/export/DrawingStyles.h"

#include <QMarginsF>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QTransform>

#include <optional>
#include <vector>

namespace kl::charts::drawing {

struct Extent;
struct Tag;
class Targets;

// The rectangle one part of a drawing draws in, and the boxes of its pieces
// (an element, a stretch of a line), from its elements as they open and
// close.
class Bounder {
public:
    // `unfilled`: the classes the drawing's style gives no fill, whose lines
    // draw only along their pieces. `targets` (may be null) tells what
    // elements named from elsewhere draw.
    Bounder(const QTransform& base, const QSet<QString>& unfilled, const DrawingStyles& styles, Targets* targets);

    // Starts a part afresh.
    void reset();
    // The element whose tag `tag` is opens; `target`: it is the element
    // named from elsewhere being bounded.
    void open(const Tag& tag, bool target = false);
    void close();
    // Characters between tags.
    void text(QStringView chars);

    // Whether the part's place is known, and where: its rectangle, and the
    // boxes of its pieces where they are more than that one.
    bool bounded(QRectF* bounds, std::vector<QRectF>* pieces);
    // Whether the part's place is known and it draws nothing there (a group
    // of definitions, a title).
    bool drawsNothing() const;

    // Bounds the element whose start tag is at `from` in `svg`, the element
    // itself taken as named from elsewhere (`target`); false when it never ends.
    bool bound(const QString& svg, qsizetype from, bool target);

private:
    struct Frame {
        QTransform t;
        bool hidden;
        bool onPath; // inside a text on a path: its characters follow the path
        DrawingStyles::Font font;
        // What a clip lets through, in the drawing's pixels; none: no clip known.
        std::optional<QRectF> clip;
    };
    // A run of a text from a place its element names: the characters after
    // it up to the next place named.
    struct Chunk {
        QPointF at;
        QTransform t;
        double width = 0, size = 0;
        qsizetype chars = 0;
        bool sizeKnown = true;
        int anchors = 0;
        // Reach beyond the measured width and line: shifts, turned glyphs, a
        // place only partly named.
        double slackX = 0, slackY = 0;
        double minWidth = 0;
    };

    void add(const QTransform& t, const QRectF& local);
    void piece(const QRectF& r);
    void gatherElement(bool gather);
    void endElement();
    bool unfilled(QStringView body) const;
    double num(QStringView body, const char* name, double fallback, bool required);
    std::vector<double> numbers(QStringView body, const char* name);
    void clipTo(Frame& f, QStringView ref);
    // The places a text or a span names start runs of its characters.
    void startChunks(const Frame& f, QStringView body, bool textElement);
    void endText();
    bool named(QStringView body, std::optional<Extent>* out);
    bool foreign(const Tag& tag) const;

    QTransform base_;
    std::vector<Frame> frames_;
    double x0_ = 0, y0_ = 0, x1_ = 0, y1_ = 0;
    bool unknown_ = false;
    std::size_t textDepth_ = 0;
    std::vector<Chunk> chunks_;
    std::vector<std::size_t> current_; // the chunks the next characters extend
    const QSet<QString>& unfilled_;
    const DrawingStyles& styles_;
    Targets* targets_;
    std::vector<QRectF> pieces_;
    bool gathering_ = false, gathered_ = false;
    QRectF element_;
};

} // namespace kl::charts::drawing
