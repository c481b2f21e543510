#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

namespace kl::image {

// Windows metafiles (WMF, placeable or not, and EMF) recognised by their first
// bytes, whatever the file name says.
enum class MetafileKind { None, Wmf, Emf };
MetafileKind metafileKind(const QByteArray& head);

// Limits on one metafile: larger files are not read; the conversion and the
// drawing stop past the time; the converters' memory is capped; the picture is at most kMaxMetafileEdge
// pixels on its longer side whatever size the file claims.
inline constexpr qint64 kMaxMetafileBytes = 16LL * 1024 * 1024;
inline constexpr int kMetafileTimeLimitMs = 1500;
inline constexpr qint64 kMaxMetafileMemory = 256LL * 1024 * 1024;
inline constexpr int kMaxMetafileEdge = 2048;
// The SVG a conversion may give: past it the drawing would take too long and
// too much memory to be worth it.
inline constexpr qint64 kMaxMetafileSvgBytes = 8LL * 1024 * 1024;

// Draws a metafile into a picture over white that fits `box` (the metafile's
// own proportions; an empty box: its own size up to kMaxMetafileEdge). A null
// image for damaged, truncated or hostile data, or when a limit was hit.
// WMF is drawn through libwmf, EMF through libemf2svg (in a child process
// of capped memory), both to SVG that Qt Svg renders until the deadline. The records are walked first: a record that runs past the end
// of the data or a missing end record refuses the file before any library sees it.
QImage decodeMetafile(const QByteArray& data, QSize box = {});

// The size decodeMetafile gives without a box, read from the header (EMF,
// placeable WMF); only a WMF without the placeable header is walked, within
// the same limits. Empty for data decodeMetafile refuses by its kind or size.
QSize metafileSize(const QByteArray& data);

} // namespace kl::image
