#pragma once

#include <QStringView>

namespace kl::image {

// How long a path's outline can be, in its own units, read from its "d"
// text as the renderer reads it: lines as they are, a curve as the path
// through its control points (which no curve exceeds, a smooth curve's
// mirrored point included), an arc as a whole ellipse of its larger radius
// or of its chord, whichever is longer. The path ends at the first fault,
// as the renderer's does. Infinity when a number is.
double pathLength(QStringView d);

} // namespace kl::image
