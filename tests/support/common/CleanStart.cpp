// The common services' part of each test's clean start (see TestMain.cpp),
// linked into every test program above the platform layer: the state an
// earlier test of the same process may have left in them goes back to what
// the program had before its first test.
#include "common/MainState.h"
#include "common/SiteSettings.h"
#include "common/strings/Localizer.h"
#include "common/utils/OutputFolder.h"

#include <optional>

extern "C" void klTestCleanStart()
{
    struct Initial {
        kl::MainState state = kl::mainState();
        kl::SiteSettings site = kl::siteSettings();
    };
    static const Initial initial;
    kl::Localizer& localizer = kl::Localizer::instance();
    if (!localizer.fileName().isEmpty() || localizer.languageIndex() >= 0)
        localizer.clear();
    kl::mainState() = initial.state;
    kl::siteSettings() = initial.site;
    kl::removeOutputRunFolder();
}
