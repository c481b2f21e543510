#pragma once

#include <QByteArray>

// The conversions of the metafile helper program: a metafile's records to
// the SVG text its converter library writes. Each runs inside the helper,
// whose memory and time the program caps; an empty result for data the
// library refuses.
namespace kl::image {

// WMF through libwmf, at most kMaxMetafileSvgBytes of SVG; `tooLarge` tells
// whether a longer SVG was refused.
QByteArray wmfToSvg(const QByteArray& data, bool* tooLarge = nullptr);
// EMF (and EMF+) through libemf2svg, likewise.
QByteArray emfToSvg(const QByteArray& data, bool* tooLarge = nullptr);

} // namespace kl::image
