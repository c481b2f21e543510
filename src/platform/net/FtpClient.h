#pragma once

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace kl::net {

// Where and how to reach an FTP server. The connection is encrypted with
// explicit AUTH TLS, control and data, the certificate and host name verified;
// a server that offers no TLS is refused before the login unless `allowPlain`.
// Transfers are binary and passive.
struct FtpOptions {
    QString host;
    int port = 21;
    QString user;
    QString password; // never logged, never put into a URL
    bool allowPlain = false;
    QString caFile; // PEM bundle; empty: the system trust store
    int connectTimeoutMs = 60000;
    // A connection that moves no byte for this long fails.
    int stallTimeoutMs = 60000;
    // Set (from any thread) to stop the running request; it fails as Cancelled.
    const std::atomic<bool>* cancel = nullptr;
};

// Why a request failed, in the terms a user can act on.
enum class FtpFailure { None, Connect, NoTls, Certificate, Login, NotFound, Transfer, Cancelled };

// One name of a folder listing (MLSD): only plain files and folders are marked;
// links and anything else the server reports are neither.
struct FtpEntry {
    QString name;
    bool isFile = false;
    bool isDir = false;
};

// Parses an MLSD listing; names holding control characters, "." and ".." are dropped.
std::vector<FtpEntry> parseMlsd(const QByteArray& listing);

// One login to a server, kept for every request of the session. Remote paths
// use "/" separators: a leading "/" starts at the server's root, otherwise
// they are relative to the login folder. Blocking: the calling thread waits.
class FtpSession {
public:
    explicit FtpSession(FtpOptions options);
    ~FtpSession();
    FtpSession(const FtpSession&) = delete;
    FtpSession& operator=(const FtpSession&) = delete;

    // Connects and logs in.
    bool connect();
    // The names in a folder ("" is the login folder).
    bool list(const QString& folder, std::vector<FtpEntry>& out);
    bool removeFile(const QString& path);
    bool removeFolder(const QString& path);
    // Makes a folder; one that exists already is no failure.
    bool makeFolder(const QString& path);
    // Sends a local file, replacing a remote one of that name. `sent` gets the
    // bytes sent so far.
    bool upload(const QString& localFile, const QString& remotePath,
                const std::function<void(qint64 sent)>& sent = {});

    FtpFailure failure() const { return failure_; }
    // Why the last request failed, free of the password.
    const QString& lastError() const { return lastError_; }

private:
    struct Curl;
    bool perform(const QByteArray& url, const char* what);
    QByteArray urlOf(const QString& path, bool folder) const;
    bool quote(const QByteArray& command, bool mayFail);

    FtpOptions options_;
    std::unique_ptr<Curl> curl_;
    FtpFailure failure_ = FtpFailure::None;
    bool loggedIn_ = false;
    QString lastError_;
};

} // namespace kl::net
