#pragma once

#include <QString>

namespace kl {

// Generated pages (charts, their template previews) go to the running
// program's own folder "<data folder>/output/run-XXXX" (a RunFolder, held by
// its lock file while the program runs), so that two programs never share or
// delete each other's pages. Every folder there is the user's alone (0700).

// This program's run folder, made on first use. Making it removes the run
// folders whose lock no running program holds. Throws kl::Error naming the
// path (sErrChartFolder) when the folder cannot be made.
QString outputRunFolder();
// A folder inside the run folder ("tab1", "setup"), made when missing, with
// its "images" folder when `withImages`. Throws as outputRunFolder().
QString outputSubFolder(const QString& name, bool withImages = true);
// The run's folder for files handed to other programs or kept a short while
// (a portrait to crop, a picture to open elsewhere): "temp", made when
// missing. Throws as outputRunFolder().
QString outputTempFolder();
// The folder of chart tab `tabNo`: "tab<N>" with its "images" folder.
QString chartTabFolder(int tabNo);
// Removes this program's run folder and releases its lock (at exit); other
// programs' folders are left alone.
void removeOutputRunFolder();
// Removes the run folders of programs that died (their lock held by no
// living process); returns how many went. Called at start.
int removeDeadOutputRuns();

} // namespace kl
