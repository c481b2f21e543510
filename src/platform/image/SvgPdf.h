#pragma once

#include <QByteArray>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <memory>
#include <vector>

class QIODevice;

namespace kl::image {

// Writes PDF pages drawn from SVG drawings by the renderer of drawSvg, as
// vector drawing with real texts. Each page is written into the device as
// soon as it ends, so that memory holds one page and the drawings loaded.
// A drawing loaded once serves many pages, and its pictures are stored in
// the file once, at their own size, however many pages draw them.
class SvgPdf {
public:
    SvgPdf();
    ~SvgPdf();
    SvgPdf(const SvgPdf&) = delete;
    SvgPdf& operator=(const SvgPdf&) = delete;

    // Starts a document of pages `points` in size (width and height in
    // points) written into `out`. False with the reason.
    bool begin(QIODevice* out, QSizeF points, QString* error);
    // Reads a drawing to draw pages from; it is checked as drawSvg checks
    // it. Its number, or -1 with the reason.
    int load(const QByteArray& svg, QString* error);
    // Lets a drawing go (its pictures stay in the file).
    void unload(int drawing);
    // Draws an element of a loaded drawing (the element with that id; the
    // whole drawing for an empty id) on the page being made, the drawing's
    // own box placed at `box` (points, from the page's top left).
    bool draw(int drawing, const QByteArray& id, const QRectF& box, QString* error);
    // One element of a loaded drawing (empty id: the whole drawing).
    struct Layer {
        int drawing = -1;
        QByteArray id;
    };
    // Draws several elements in their order on the page being made, as
    // draw() draws each, within one time limit for them all: a page of many
    // cards costs one drawing thread, not one for each (a thread's fonts are
    // looked up afresh, which costs more than most cards' drawing). Stops at
    // the first that fails.
    bool drawLayers(const std::vector<Layer>& layers, const QRectF& box, QString* error);
    // The page's edge as a dashed line, and its number at the top left.
    void frame();
    void number(int n);
    // Writes the page made; false with the reason.
    bool endPage(QString* error);
    // Ends the document; false with the reason (a device that took fewer
    // bytes than it was given, for one).
    bool finish(QString* error);

private:
    struct State;
    std::unique_ptr<State> d_;
};

} // namespace kl::image
