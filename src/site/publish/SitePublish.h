#pragma once

#include "platform/core/Error.h"
#include "platform/net/FtpClient.h"
#include "platform/zip/ZipArchive.h"

#include <QDateTime>
#include <QString>

#include <atomic>
#include <functional>
#include <vector>

namespace kl::site {

// What a publishing run reports while it works (called on its own thread) and
// how it is stopped.
struct PublishProgress {
    // `done` of `total` items, the last one named by its relative name.
    std::function<void(int done, int total, const QString& item)> step;
    const std::atomic<bool>* cancel = nullptr;

    bool cancelled() const { return cancel && cancel->load(); }
};

// A publishing run stopped by its Cancel.
class PublishCancelled : public Error {
public:
    PublishCancelled() : Error(QStringLiteral("cancelled")) {}
};

// The files of a built site that may leave it: regular files and folders below
// `siteFolder`, links neither followed nor taken, names that are safe archive
// names with no part starting with "."; folders end in "/" and come before
// what they hold.
std::vector<zip::Entry> publishableFiles(const QString& siteFolder);

// True when `candidate` is `folder` itself or lies inside it (links resolved).
bool isInsideFolder(const QString& folder, const QString& candidate);

// Copies the site into `target` (made when missing), replacing same-named
// files. Throws kl::Error when the target is inside the site or a file cannot
// be copied, PublishCancelled on Cancel.
void copySite(const QString& siteFolder, const QString& target, const PublishProgress& progress = {});

// "<folder>/SITE_ARHIV_<yymmdd-hhmmss>.zip"; `folder` is the projects folder,
// or the temporary folder when that is empty.
QString siteArchivePath(const QString& projectsFolder, const QDateTime& now);

// Packs the site into `archive` with every file by its relative name.
void archiveSite(const QString& siteFolder, const QString& archive, const PublishProgress& progress = {});

// The texts of the prepared mail.
struct SiteMailTexts {
    QString www, greeting, important, attach, location; // location holds "%s"
    static SiteMailTexts current();
};

// The "mailto:" link asking to send the archive: the address, the subject
// (www, a blank and the quoted site name) and the body, each percent-encoded.
QString siteMailLink(const QString& address, const QString& siteName, const QString& archive,
                     const SiteMailTexts& texts);

// The remote folder as typed, made plain: "\" read as "/", "." and empty parts
// dropped, ".." resolved; a leading "/" kept. "" is the login folder, "/" the
// server's root.
QString normaliseRemoteFolder(const QString& typed);
// The login folder or the server's root: never emptied.
bool isRemoteTop(const QString& normalised);

// An upload that failed: why, and the remote name it stopped at.
class UploadError : public Error {
public:
    UploadError(net::FtpFailure failure, const QString& item, const QString& detail)
        : Error(detail), failure(failure), item(item)
    {}
    net::FtpFailure failure;
    QString item;
};

// The message a user reads for a failed upload (the error report adds the detail).
QString uploadFailureText(const UploadError& error, const QString& host);

struct UploadOptions {
    net::FtpOptions ftp;
    QString remoteFolder; // as typed
    // Empty the remote folder first (never the login folder or the root).
    bool clearFirst = false;
};

// Uploads the site's publishable files below the remote folder, over one
// login, making remote folders as needed. Throws UploadError (Cancelled too).
void uploadSite(const QString& siteFolder, const UploadOptions& options, const PublishProgress& progress = {});

} // namespace kl::site
