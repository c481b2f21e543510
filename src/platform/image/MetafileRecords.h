#pragma once

#include <QByteArray>
#include <QSize>

// What can be told of a metafile from its bytes alone, without drawing it:
// shared by the program and the helper program that draws metafiles.
namespace kl::image {

// The records after the header: each fits in the data and the last is the
// end record. A file failing this is refused before any converter sees it.
bool metafileRecordsWhole(const QByteArray& data);

// The size of the picture the helper draws without a box, from the header
// (EMF, placeable WMF); empty when the header does not tell (a WMF without
// the placeable header) or the data is no metafile.
QSize metafileHeaderSize(const QByteArray& data);

// The scale of a WMF's drawing: half the longest picture edge on its longer
// side, so that the SVG's own size leaves room for a box to enlarge it.
inline constexpr double kWmfDrawnEdgeShare = 0.5;

// The helper's exit statuses when it ran out of its capped memory, when the
// drawing converted to more SVG than it takes, and when it stopped at its CPU
// budget by itself (1: the data was refused).
inline constexpr int kMetafileHelperOutOfMemory = 3;
inline constexpr int kMetafileHelperTooLarge = 4;
inline constexpr int kMetafileHelperCpuBudget = 5;

} // namespace kl::image
