#pragma once

#include <QString>

namespace kl {

// Generated pages (charts, their template previews) go to the running
// program's own folder "<data folder>/output/run-XXXXXX", held by the lock
// file "run-XXXXXX.lock" beside it while the program runs, so that two
// programs never share or delete each other's pages.

// This program's run folder, made on first use. Making it removes the run
// folders whose lock no running program holds. Throws kl::Error naming the
// path (sErrChartFolder) when the folder cannot be made.
QString outputRunFolder();
// A folder inside the run folder ("tab1", "setup"), made when missing, with
// its "images" folder when `withImages`. Throws as outputRunFolder().
QString outputSubFolder(const QString& name, bool withImages = true);
// The folder of chart tab `tabNo`: "tab<N>" with its "images" folder.
QString chartTabFolder(int tabNo);
// Removes this program's run folder and releases its lock (at exit); other
// programs' folders are left alone.
void removeOutputRunFolder();

} // namespace kl
