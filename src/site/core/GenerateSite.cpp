/*
 * Builds a whole site in a temporary folder and gives it its final name only at the end. The
 * template package is unpacked to one folder and copied to a second, and the page stages then fill
 * that copy one after another through a shared SiteBuild, which carries the options, folders and
 * results. Any exception, a cancel included, removes both folders and is passed on. The stages
 * rely on the folders and on prepare(), so these come first.
 */
#include "site/core/GenerateSite.h"

#include "common/utils/FolderUtils.h"
#include "common/utils/WorkRecord.h"
#include "platform/core/Error.h"
#include "platform/core/Paths.h"
#include "platform/zip/ZipArchive.h"
#include "site/core/SiteBuild.h"
#include "site/core/SiteFiles.h"
#include "site/core/SitePages.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

namespace kl::site {

// 5 March 2024, 14:07:09 gives "240305-140709". The stamp is exact to the second, so two builds
// started in the same second get the same names.
QString siteStamp(const QDateTime& time)
{
    return time.toString(QStringLiteral("yyMMdd-HHmmss"));
}

namespace {

// Removes a folder this build made: through DeleteFolder inside the data
// folder, else directly (the folder was created by this run, links inside it
// are removed as links).
void removeOwnFolder(const QString& folder)
{
    // The path is empty when the build failed before that folder was made. A link is left alone,
    // since its target is not this build's.
    if (folder.isEmpty() || !QFileInfo(folder).isDir() || QFileInfo(folder).isSymLink())
        return;
    if (!DeleteFolder(folder))
        QDir(folder).removeRecursively();
}

// Returns the path only when this call made the folder. On failure it throws, so the caller's
// variable stays empty and the cleanup cannot touch a folder that was there before.
QString makeStampFolder(const QString& buildFolder, const QString& prefix, const QDateTime& time,
                        const SiteTexts& tx)
{
    const QString folder = QDir(buildFolder).filePath(prefix + siteStamp(time));
    // An existing folder is someone else's: never built into.
    if (QFileInfo::exists(folder) || !QDir().mkdir(folder))
        throw Error(QString(tx.sWarnProj5).replace(QStringLiteral("%s"), QDir::toNativeSeparators(folder)));
    return folder;
}

} // namespace

SiteResult GenerateSite(db::Connection& project, db::Connection& master, const SiteOptions& options,
                        const SiteProgress& progress)
{
    auto now = [&options] { return options.clock ? options.clock() : QDateTime::currentDateTime(); };
    const QString buildFolder =
        options.buildFolder.isEmpty() ? QDir(dataDir()).filePath(QStringLiteral("site")) : options.buildFolder;
    // mkpath() also succeeds when the folder exists. It has to come first, because the mkdir() in
    // makeStampFolder creates one level only.
    if (!QDir().mkpath(buildFolder))
        throw Error(QString(options.texts.sWarnProj5).replace(QStringLiteral("%s"), QDir::toNativeSeparators(buildFolder)));

    SiteBuild build(project, master, options, progress);
    QString templFolder, siteFolder;
    // The site is built under a name of its own and gets its final name when
    // whole; the note lets the next start remove what a killed build left.
    const QDateTime started = now();
    // All the names are made from the one `started` value, so the note, the temporary folders and
    // the final folder carry the same stamp.
    const QString finalFolder = QDir(buildFolder).filePath(QStringLiteral("KL_SITE_") + siteStamp(started));
    WorkNote note;
    note.kind = QStringLiteral("site");
    note.target = finalFolder;
    note.scratchDir = QDir(buildFolder).filePath(QStringLiteral("TEMPL_TMP_") + siteStamp(started));
    note.buildDir = QDir(buildFolder).filePath(QStringLiteral("KL_BUILD_") + siteStamp(started));
    WorkRecord record(note);
    try {
        // Tested before the long work to fail early, and again before the rename, since the folder
        // may appear while the build runs.
        if (entryExists(finalFolder))
            throw Error(QString(options.texts.sWarnProj5).replace(QStringLiteral("%s"), QDir::toNativeSeparators(finalFolder)));
        templFolder = makeStampFolder(buildFolder, QStringLiteral("TEMPL_TMP_"), started, options.texts);
        build.templFolder = templFolder;
        build.status(options.texts.sUnzipFiles);
        zip::extractAll(options.TemplateFile, templFolder);
        build.checkCancel();

        build.status(options.texts.sCopyFiles);
        siteFolder = makeStampFolder(buildFolder, QStringLiteral("KL_BUILD_"), started, options.texts);
        build.siteFolder = siteFolder;
        if (!CopyFolder(templFolder + QStringLiteral("/*"), siteFolder))
            throw Error(QStringLiteral("Cannot copy the site template files to %1.").arg(siteFolder));

        QElapsedTimer clock;
        clock.start();
        // restart() returns the elapsed milliseconds and sets the clock to zero, so each stage is
        // charged only with its own time.
        auto stage = [&](const char* name, void (*write)(SiteBuild&)) {
            write(build);
            build.result.stageMs.append({QString::fromLatin1(name), clock.restart()});
        };
        build.prepare();
        build.result.stageMs.append({QStringLiteral("prepare"), clock.restart()});
        stage("index", &GenerateIndexPage);
        stage("persons", &GeneratePersonPages);
        stage("families", &GenerateFamilyPages);
        stage("events", &GenerateEventPages);
        stage("catalog", &GenerateCatalogPages);
        stage("documents", &GenerateDocsPage);
        stage("contact", &GenerateContactPage);
        stage("statistics", &GenerateStatPage);
        stage("sitemap", &GenerateSitemapPage);
        if (options.ShowPagePers)
            stage("charts", &GenerateTreePages);
        if (options.ShowPageTree)
            stage("full tree", &GenerateFullTreePage);
        // Called when the pages are complete but still under the build name: an exception from it
        // removes the site like any other failure.
        if (options.atWhole)
            options.atWhole();
        // Never over another folder: rename() would take an empty one's place.
        if (entryExists(finalFolder) || !QDir().rename(siteFolder, finalFolder))
            throw Error(QString(options.texts.sWarnProj5).replace(QStringLiteral("%s"), QDir::toNativeSeparators(finalFolder)));
        siteFolder = finalFolder;
    } catch (...) {
        // After these removals the bare throw passes on the same exception, so a caller can still
        // tell Cancelled from an Error.
        removeOwnFolder(siteFolder);
        removeOwnFolder(templFolder);
        throw;
    }
    removeOwnFolder(templFolder);
    build.result.leftOut = build.leftOutNames();
    // The local variable holds the final name, while build.siteFolder was set to the temporary
    // one.
    build.result.siteFolder = siteFolder;
    return build.result;
}

} // namespace kl::site
