#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace kl::image {

// Draws a stand-alone SVG text on white into a picture of `size`, its view
// box stretched over the whole picture, in this process (the SVG renderer of
// the desktop, which reads CSS, nested drawings and texts as browsers do).
// Nothing outside the text is read: no file and no address is loaded, so a
// picture must come inside it as a data address; the renderer's own limits
// on nesting and size hold. Null with the reason.
QImage drawSvg(const QByteArray& svg, QSize size, QString* error);

} // namespace kl::image
