#pragma once

class QWebEngineProfile;

namespace kl::web {

// The one browser profile of the program: cache and storage under
// "<data folder>/CustomCache", shared by every window that shows a page and
// living until the program ends.
QWebEngineProfile* sharedProfile();

// Runs once on the shared profile right after it is made (before any page
// uses it); set before the first browser exists. Test programs put their
// request checks here so that no page of theirs can reach the internet.
void setProfileSetup(void (*setup)(QWebEngineProfile* profile));

} // namespace kl::web
