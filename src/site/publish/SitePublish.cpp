/*
 * Delivers a built site in three ways: copied to a folder, packed into a zip archive or uploaded
 * by FTP. All three start from publishableFiles, so they carry the same set of entries, in which
 * an empty sourcePath marks a folder. Progress and cancelling run through PublishProgress. A
 * cancelled copy or archive ends in PublishCancelled, while an upload reports cancelling and
 * failures alike as UploadError, which uploadFailureText turns into a message. Mail link and
 * remote path helpers complete the set.
 */
#include "site/publish/SitePublish.h"

#include "common/strings/UIStrings.h"
#include "common/utils/FolderUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace kl::site {

namespace {

void stopIfCancelled(const PublishProgress& progress)
{
    if (progress.cancelled())
        throw PublishCancelled();
}

void report(const PublishProgress& progress, int done, int total, const QString& item)
{
    if (progress.step)
        progress.step(done, total, item);
}

// Folder entries are left out, so the total matches the steps reported, one for each file.
int countFiles(const std::vector<zip::Entry>& entries)
{
    int n = 0;
    for (const zip::Entry& e : entries)
        if (!e.sourcePath.isEmpty())
            ++n;
    return n;
}

QString withoutSlash(QString name)
{
    if (name.endsWith(QLatin1Char('/')))
        name.chop(1);
    return name;
}

} // namespace

std::vector<zip::Entry> publishableFiles(const QString& siteFolder)
{
    std::vector<zip::Entry> out;
    // A site folder that is itself a link, or is missing, gives an empty list rather than an
    // error; callers decide what that means.
    if (QFileInfo(siteFolder).isSymLink() || !QFileInfo(siteFolder).isDir())
        return out;
    // folderEntries skips links and enters no linked folder.
    for (zip::Entry& e : zip::folderEntries(siteFolder, QString())) {
        const QString name = withoutSlash(e.name);
        if (!zip::isSafeEntryName(name))
            continue;
        bool hidden = false;
        // One dotted part anywhere drops the entry, so img/.cache/a.png goes although its file
        // name is plain.
        for (const QString& part : name.split(QLatin1Char('/')))
            hidden = hidden || part.startsWith(QLatin1Char('.'));
        if (!hidden)
            out.push_back(std::move(e));
    }
    return out;
}

// Both paths are made canonical before they are compared, so links and ".." cannot disguise a
// target that lies inside the folder. A folder that does not exist contains nothing.
bool isInsideFolder(const QString& folder, const QString& candidate)
{
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty())
        return false;
    // The candidate may not exist yet: resolve its nearest existing parent.
    QString path = QDir::cleanPath(QDir(candidate).absolutePath());
    QString tail;
    while (!path.isEmpty() && !QFileInfo::exists(path)) {
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        if (slash <= 0)
            break;
        // The missing parts are collected in front of each other: with /a/site present,
        // /a/site/new/x leaves path at /a/site and tail at /new/x.
        tail = path.mid(slash) + tail;
        path = path.left(slash);
    }
    const QString resolved = QFileInfo(path).canonicalFilePath() + tail;
    // The added slash keeps a neighbour such as /a/site2 from counting as inside /a/site.
    return resolved == root || resolved.startsWith(root + QLatin1Char('/'));
}

void copySite(const QString& siteFolder, const QString& target, const PublishProgress& progress)
{
    // Checked before the target is created, since a copy inside its own source would become part
    // of the site.
    if (isInsideFolder(siteFolder, target))
        throw Error(GetUIString(sSiteCopyInside));
    const std::vector<zip::Entry> entries = publishableFiles(siteFolder);
    const int total = countFiles(entries);
    const QDir to(target);
    if (!to.mkpath(QStringLiteral(".")))
        throw Error(QString(GetUIString(sSiteCopyFailed)).replace(QStringLiteral("%s"), QDir::toNativeSeparators(target)));
    int done = 0;
    // Files are copied without making their parent folders, so a folder's entry has to come before
    // the files in it. Cancelling or an error leaves what was already copied in place.
    for (const zip::Entry& e : entries) {
        stopIfCancelled(progress);
        const QString dest = to.filePath(withoutSlash(e.name));
        const QFileInfo existing(dest);
        if (e.sourcePath.isEmpty()) {
            // A link in the target is replaced, never written through.
            if (existing.isSymLink())
                QFile::remove(dest);
            if (!QDir().mkpath(dest))
                throw Error(QString(GetUIString(sSiteCopyFailed)).replace(QStringLiteral("%s"), QDir::toNativeSeparators(dest)));
            continue;
        }
        // QFile::copy refuses to overwrite, so an old file must go first. isSymLink() is asked as
        // well because exists() is false for a link whose target is gone.
        if (existing.exists() || existing.isSymLink())
            QFile::remove(dest);
        if (!QFile::copy(e.sourcePath, dest))
            throw Error(QString(GetUIString(sSiteCopyFailed)).replace(QStringLiteral("%s"), QDir::toNativeSeparators(dest)));
        report(progress, ++done, total, e.name);
    }
}

QString siteArchivePath(const QString& projectsFolder, const QDateTime& now)
{
    QString folder = projectsFolder.isEmpty() ? GetTempDir() : projectsFolder;
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    // The stamp goes down to seconds, so two calls within the same second give the same path.
    return folder + QStringLiteral("SITE_ARHIV_") + now.toString(QStringLiteral("yyMMdd-HHmmss")) + QStringLiteral(".zip");
}

void archiveSite(const QString& siteFolder, const QString& archive, const PublishProgress& progress)
{
    const std::vector<zip::Entry> entries = publishableFiles(siteFolder);
    if (entries.empty())
        throw Error(QStringLiteral("The site folder %1 holds nothing to pack").arg(QDir::toNativeSeparators(siteFolder)));
    // Progress by bytes, shown as thousandths.
    zip::createZip(archive, entries, [&progress](qint64 done, qint64 total) {
        // The callback can only ask createZip to stop by returning false; the check after the call
        // turns that into PublishCancelled.
        if (progress.cancelled())
            return false;
        // The product is taken in 64 bits before narrowing: 250 of 2000 bytes gives 125. A total
        // of zero counts as finished, which avoids dividing by zero.
        const int permille = total > 0 ? static_cast<int>(done * 1000 / total) : 1000;
        report(progress, permille, 1000, QString());
        return true;
    });
    stopIfCancelled(progress);
}

SiteMailTexts SiteMailTexts::current()
{
    // The texts are matched to the fields by position, so this order must follow the declaration.
    return {GetUIString(sWWW), GetUIString(sSendEmailMess1), GetUIString(sSendEmailMess2), GetUIString(sSendEmailMess3),
            GetUIString(sSendEmailMess4)};
}

QString siteMailLink(const QString& address, const QString& siteName, const QString& archive,
                     const SiteMailTexts& texts)
{
    // Composed as text, then encoded: nothing typed can add a query part.
    const QString crlf = QStringLiteral("\r\n");
    const QString subject = texts.www + QLatin1Char(' ') + QLatin1Char('"') + siteName + QLatin1Char('"');
    const QString body = texts.greeting + crlf + crlf + texts.important + QLatin1Char(':') + crlf + texts.attach + crlf
        + QString(texts.location).replace(QStringLiteral("%s"), archive) + crlf + crlf;
    // Each part is encoded separately, so an "&" in the site name becomes %26 and stays within the
    // subject. Only "@" is exempted, to keep the address readable.
    return QStringLiteral("mailto:") + QString::fromLatin1(QUrl::toPercentEncoding(address.trimmed(), "@"))
        + QStringLiteral("?subject=") + QString::fromLatin1(QUrl::toPercentEncoding(subject))
        + QStringLiteral("&body=") + QString::fromLatin1(QUrl::toPercentEncoding(body));
}

// Resolves the typed path as text, without asking the server: "\www\.\site\..\pub\" becomes
// "/www/pub". A leading slash is kept, as it separates an absolute path from one relative to the
// login folder.
QString normaliseRemoteFolder(const QString& typed)
{
    QString text = typed.trimmed();
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const bool absolute = text.startsWith(QLatin1Char('/'));
    QStringList parts;
    for (const QString& part : text.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            // A ".." with nothing left to remove is dropped, so the result never climbs above its
            // start.
            if (!parts.isEmpty())
                parts.removeLast();
            continue;
        }
        parts << part;
    }
    return (absolute ? QStringLiteral("/") : QString()) + parts.join(QLatin1Char('/'));
}

bool isRemoteTop(const QString& normalised)
{
    return normalised.isEmpty() || normalised == QLatin1String("/");
}

namespace {

QString remoteJoin(const QString& folder, const QString& name)
{
    // An empty folder means the login folder, where a leading slash would turn the name into an
    // absolute path.
    if (folder.isEmpty())
        return name;
    if (folder.endsWith(QLatin1Char('/')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

[[noreturn]] void fail(net::FtpSession& ftp, const QString& item)
{
    // Takes the reason from the session's current state, so call it before another FTP operation
    // can change that state.
    throw UploadError(ftp.failure(), item, ftp.lastError());
}

// Empties a remote folder: files are deleted, plain sub-folders emptied and
// removed; links and other kinds are left alone. Deletion errors are passed
// over, as a half-emptied folder is still uploaded into.
void clearRemote(net::FtpSession& ftp, const QString& folder, const PublishProgress& progress, int depth)
{
    std::vector<net::FtpEntry> entries;
    if (!ftp.list(folder, entries)) {
        // Only cancelling and a transfer failure end the upload here; a folder that cannot be
        // listed for another reason is left as it is.
        if (ftp.failure() == net::FtpFailure::Cancelled || ftp.failure() == net::FtpFailure::Transfer)
            fail(ftp, folder);
        return;
    }
    for (const net::FtpEntry& e : entries) {
        if (progress.cancelled())
            throw UploadError(net::FtpFailure::Cancelled, folder, QStringLiteral("cancelled"));
        const QString path = remoteJoin(folder, e.name);
        if (e.isFile) {
            ftp.removeFile(path);
        } else if (e.isDir && !e.name.startsWith(QLatin1Char('.')) && depth < 64) {
            // The contents go before the folder itself. Skipping dotted names also keeps "." and
            // ".." from leading the recursion back to this folder or its parent, and the depth
            // limit bounds it at 64 levels below the start.
            clearRemote(ftp, path, progress, depth + 1);
            ftp.removeFolder(path);
        }
        // The results of the deletions are ignored, so cancelling during one of them has to be
        // read from the session.
        if (ftp.failure() == net::FtpFailure::Cancelled)
            fail(ftp, path);
    }
}

} // namespace

QString uploadFailureText(const UploadError& error, const QString& host)
{
    auto with = [](LocRes key, const QString& value) {
        return QString(GetUIString(key)).replace(QStringLiteral("%s"), value);
    };
    switch (error.failure) {
    case net::FtpFailure::NoTls:
        return GetUIString(sFtpNoTls);
    case net::FtpFailure::Certificate:
        return GetUIString(sFtpCertFailed);
    case net::FtpFailure::Login:
        return GetUIString(sFtpLoginFailed);
    case net::FtpFailure::Connect:
        return with(sFtpConnectFailed, host);
    case net::FtpFailure::NotFound:
        // An empty item comes from a blank remote folder setting, so the message shows "/" instead
        // of a gap.
        return with(sFtpNoFolder, error.item.isEmpty() ? QStringLiteral("/") : error.item);
    case net::FtpFailure::Cancelled:
        return GetUIString(sFtpCancelled);
    case net::FtpFailure::Transfer:
    case net::FtpFailure::None:
        break;
    }
    // Transfer errors without an item name the host instead.
    return with(sFtpTransferFailed, error.item.isEmpty() ? host : error.item);
}

void uploadSite(const QString& siteFolder, const UploadOptions& options, const PublishProgress& progress)
{
    const std::vector<zip::Entry> entries = publishableFiles(siteFolder);
    const int total = countFiles(entries);
    const QString root = normaliseRemoteFolder(options.remoteFolder);
    net::FtpOptions ftpOptions = options.ftp;
    // The session shares the cancel source, so FTP calls can themselves fail as Cancelled, besides
    // the checks made between entries.
    ftpOptions.cancel = progress.cancel;
    net::FtpSession ftp(ftpOptions);
    report(progress, 0, total, QString());
    if (!ftp.connect())
        fail(ftp, QString());
    // The remote folder must be there: it is listed before anything changes.
    std::vector<net::FtpEntry> top;
    if (!ftp.list(root, top))
        fail(ftp, root);
    // Clearing is skipped for an empty path and for "/", where it would reach everything in the
    // account's top folder.
    if (options.clearFirst && !isRemoteTop(root))
        clearRemote(ftp, root, progress, 0);
    int done = 0;
    for (const zip::Entry& e : entries) {
        if (progress.cancelled())
            throw UploadError(net::FtpFailure::Cancelled, e.name, QStringLiteral("cancelled"));
        const QString remote = remoteJoin(root, withoutSlash(e.name));
        if (e.sourcePath.isEmpty()) {
            // Failure is passed over because the folder may already exist; if it is really
            // missing, the upload of a file into it fails and reports the error.
            ftp.makeFolder(remote);
            if (ftp.failure() == net::FtpFailure::Cancelled)
                fail(ftp, e.name);
            continue;
        }
        if (!ftp.upload(e.sourcePath, remote))
            fail(ftp, e.name);
        report(progress, ++done, total, e.name);
    }
}

} // namespace kl::site
