/*
 * Opens nothing: returns false at once and leaves its arguments untouched.
 */
#include "charts/templates/ShowTreeSetup.h"

namespace kl::charts {

bool ShowTreeSetup(int, int, int, TBackData&, QStringList&, bool&, int&) { return false; }

} // namespace kl::charts
