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
// ignores its transforms, at most kMaxElements elements, kMaxDepth deep.
// False with the reason.
bool checkDrawing(const QByteArray& svg, QString* why);
inline constexpr double kMaxBlur = 100;
inline constexpr qint64 kMaxElements = 1000000;
inline constexpr int kMaxDepth = 256;
inline constexpr int kMaxFilterEffects = 16;
// A few seconds of drawing; a chart of ten thousand cards, every line and
// frame dashed, draws a few million.
inline constexpr double kMaxDashes = 10000000;

// Draws a stand-alone SVG text on white into a picture of `size`, its view
// box stretched over the whole picture, in this process (the SVG renderer of
// the desktop, which reads CSS, nested drawings and texts as browsers do).
// Nothing outside the text is read: no file and no address is loaded, so a
// picture must come inside it as a data address; the renderer's own limits
// on nesting and size hold. A drawing checkDrawing refuses is not drawn;
// one that takes longer than renderLimit() is given up (renderWithin).
// Null with the reason.
QImage drawSvg(const QByteArray& svg, QSize size, QString* error);

} // namespace kl::image
