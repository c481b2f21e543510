#pragma once

#include <QByteArray>

// The conversions of the metafile helper program: a metafile's records to
// the SVG text its converter library writes. Each runs inside the helper,
// whose memory and time the program caps; an empty result for data the
// library refuses.
namespace kl::image {

// WMF through libwmf, at most kMaxMetafileSvgBytes of SVG.
QByteArray wmfToSvg(const QByteArray& data);
// EMF (and EMF+) through libemf2svg.
QByteArray emfToSvg(const QByteArray& data);

} // namespace kl::image
