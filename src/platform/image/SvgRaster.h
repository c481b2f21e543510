#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace kl::image {

// Whether a drawing holds only what a chart draws, so that drawing it takes
// bounded time: an SVG root; the elements of shapes, texts, pictures, links,
// clips, patterns, gradients and the cards' shadow (offset, blur, blend,
// flood, merge), read by their names in any name space as the renderer reads
// them; references only inside the drawing ("#id"); pictures only as PNG
// data addresses (what the program's own decoder wrote) or none; no masks,
// markers, other filter effects or foreign content; style sheets read with
// their CDATA sections and comments folded; a blur of at most kMaxBlur, at
// most kMaxFilterEffects effects a filter, at most kMaxDashes dashes along
// the outlines the dash patterns apply to (DrawingCosts), no stroke that
// ignores its transforms, at most kMaxElements elements, kMaxDepth deep;
// and what painting it takes (PaintCosts), in pictures of its view: filter
// effects over at most kMaxFilterCover times its area, glyphs of its largest
// font over at most kMaxGlyphCover times, stroked segments at most
// kMaxStrokeCover times as wide as the view, at most kMaxGradientStops stops
// a gradient; a pattern's or a symbol's work counted at each use.
// False with the reason.
bool checkDrawing(const QByteArray& svg, QString* why);
inline constexpr double kMaxBlur = 100;
inline constexpr qint64 kMaxElements = 1000000;
inline constexpr int kMaxDepth = 256;
inline constexpr int kMaxFilterEffects = 16;
// A few seconds of drawing; a chart of ten thousand cards, every line and
// frame dashed, draws a few million.
inline constexpr double kMaxDashes = 10000000;
// Far above what a chart's shadows, texts and lines cost, also in a tile
// of a chart drawn larger than its cards; far below what takes minutes.
inline constexpr double kMaxFilterCover = 5000;
inline constexpr double kMaxGlyphCover = 10000;
inline constexpr double kMaxStrokeCover = 1000000;
inline constexpr qint64 kMaxGradientStops = 1000;

// Draws a stand-alone SVG text on white into a picture of `size`, its view
// box stretched over the whole picture, by the SVG renderer of the desktop
// (which reads CSS, nested drawings and texts as browsers do) in the helper
// program kl_drawing, which draws one picture after another. Nothing outside the
// text is read: no file and no address is loaded, so a picture must come
// inside it as a data address; the renderer's own limits on nesting and
// size hold. A drawing checkDrawing refuses is not drawn; one that takes
// longer than renderLimit() is given up and its helper ended at once, so
// that it keeps nothing from the next drawing. Null with the reason.
QImage drawSvg(const QByteArray& svg, QSize size, QString* error);

// The drawing helper program, found as helperProgram finds it; empty when
// it is missing.
QString drawingHelper();
// Drawing helpers kept running for the next pictures (a few at most): a
// helper's start costs more than many a tile's drawing.
int idleDrawingHelpers();

} // namespace kl::image
