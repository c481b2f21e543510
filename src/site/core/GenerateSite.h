#pragma once

#include "site/core/SiteOptions.h"

namespace kl::db {
class Connection;
}

namespace kl::site {

// Builds the web site of the project on `project` from the template package
// `options.TemplateFile` into a new folder "KL_SITE_<yymmdd-hhnnss>" of the
// build folder (built as "KL_BUILD_<stamp>" and renamed when whole, so that
// a site folder is always a whole site), and returns it with what was
// written. A note of the build (WorkRecord) lives while it runs. The package is unpacked
// into "TEMPL_TMP_<stamp>" beside it, which is removed on every path. Throws
// kl::Error (naming the file or entry at fault) or Cancelled; a failed or
// cancelled build removes its site folder. Runs on any thread: it reads its
// two connections and `options`, and the record pages' workers (see
// SiteOptions::threads) read the project's file through connections of their
// own, so the project must hold no change that is not committed.
SiteResult GenerateSite(db::Connection& project, db::Connection& master, const SiteOptions& options,
                        const SiteProgress& progress = {});

// The time stamp of folder names.
QString siteStamp(const QDateTime& time);

} // namespace kl::site
