#pragma once

namespace kl {

// Wires the place windows into the editors: the place finder of every place
// field (the pick dialog) and the place editor's web search (the search window).
void installPlaceWindows();

} // namespace kl
