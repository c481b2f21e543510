#pragma once

#include <QByteArray>

namespace kl::image {

// The SVG a converter wrote, rewritten so that drawing it reads nothing but
// the text itself: whatever a metafile's text smuggled into it (a closed
// CDATA section, an element of its own), no element is kept that names a
// file, an address or another document. Kept: elements whose links point
// inside the document ("#id"), pictures held inline as base64 PNG, JPEG,
// GIF or BMP whose header fits `maxPixels`. Dropped with all they hold:
// other pictures, scripts, style sheets that import or point outside,
// foreign objects; also dropped: the document type (and its entities),
// processing instructions and any attribute pointing outside through url().
// Empty when the text is no well-formed XML.
QByteArray safeSvg(const QByteArray& svg, qint64 maxPixels);

} // namespace kl::image
