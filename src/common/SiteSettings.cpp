/*
 * Keeps the one web-site settings object, built on first use.
 */
#include "common/SiteSettings.h"

namespace kl {

SiteSettings& siteSettings()
{
    static SiteSettings s;
    return s;
}

} // namespace kl
