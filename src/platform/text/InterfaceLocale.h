#pragma once

class QLocale;

namespace kl::text {

// The locale of the interface language, for what the toolkit's own views
// show the user in it (the dates a file dialog lists): US English until the
// localiser sets it at each language change. Main thread only.
void setInterfaceLocale(const QLocale& locale);
const QLocale& interfaceLocale();

} // namespace kl::text
