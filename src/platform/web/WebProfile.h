#pragma once

class QWebEngineProfile;

namespace kl::web {

// The one browser profile of the program: cache and storage under
// "<data folder>/CustomCache", shared by every window that shows a page and
// living until the program ends.
QWebEngineProfile* sharedProfile();

} // namespace kl::web
