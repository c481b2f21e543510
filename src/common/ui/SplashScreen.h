#pragma once

#include <QString>

namespace kl {

// The start-up splash: a picture by the system's language, shown from the
// main block until the main window is up. A missing picture means no splash;
// start-up goes on either way.

// ":/splash/KLSplRu.png" for Russian (1049) and Ukrainian (1058), else ":/splash/KLSpl.png".
QString splashPicture(int localeId);

// Shows the splash for the system's language; false when there is no picture.
bool ShowSplashScreen();
// Shows the splash of a given picture; false when it cannot be read.
bool showSplashPicture(const QString& path);
// Closes the splash, if one is up.
void HideSplashScreen();
bool isSplashShown();

} // namespace kl
