#include "platform/net/FtpClient.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QUrl>

#include <curl/curl.h>

#include <mutex>

Q_LOGGING_CATEGORY(lcFtp, "kl.net.ftp")

namespace kl::net {

namespace {

void globalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A listing longer than this is refused instead of filling memory.
constexpr qsizetype kMaxListing = 32 * 1024 * 1024;

bool hasControl(const QString& s)
{
    for (const QChar c : s)
        if (c.unicode() < 32 || c.unicode() == 127)
            return true;
    return false;
}

struct Sink {
    QByteArray data;
    bool overflow = false;
};

size_t writeSink(char* data, size_t size, size_t count, void* user)
{
    auto* s = static_cast<Sink*>(user);
    const size_t n = size * count;
    if (s->data.size() + static_cast<qsizetype>(n) > kMaxListing) {
        s->overflow = true;
        return 0;
    }
    s->data.append(data, static_cast<qsizetype>(n));
    return n;
}

size_t readFile(char* buffer, size_t size, size_t count, void* user)
{
    auto* f = static_cast<QFile*>(user);
    const qint64 n = f->read(buffer, static_cast<qint64>(size * count));
    return n < 0 ? CURL_READFUNC_ABORT : static_cast<size_t>(n);
}

struct ProgressState {
    const std::atomic<bool>* cancel = nullptr;
    const std::function<void(qint64)>* sent = nullptr;
};

int progressOf(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t ulnow)
{
    auto* p = static_cast<ProgressState*>(user);
    if (p->cancel && p->cancel->load())
        return 1;
    if (p->sent && *p->sent)
        (*p->sent)(static_cast<qint64>(ulnow));
    return 0;
}

} // namespace

std::vector<FtpEntry> parseMlsd(const QByteArray& listing)
{
    std::vector<FtpEntry> out;
    for (QByteArray line : listing.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        // "fact=value;fact=value; name": the name follows the first blank.
        const qsizetype blank = line.indexOf(' ');
        if (blank < 0)
            continue;
        FtpEntry e;
        e.name = QString::fromUtf8(line.mid(blank + 1));
        if (e.name.isEmpty() || e.name == QLatin1String(".") || e.name == QLatin1String("..") || hasControl(e.name)
            || e.name.contains(QLatin1Char('/')))
            continue;
        for (const QByteArray& fact : line.left(blank).split(';')) {
            const qsizetype eq = fact.indexOf('=');
            if (eq < 0 || fact.left(eq).toLower() != "type")
                continue;
            const QByteArray type = fact.mid(eq + 1).toLower();
            e.isFile = type == "file";
            e.isDir = type == "dir";
        }
        out.push_back(std::move(e));
    }
    return out;
}

struct FtpSession::Curl {
    CURL* handle = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    ~Curl()
    {
        if (handle)
            curl_easy_cleanup(handle);
    }
};

FtpSession::FtpSession(FtpOptions options) : options_(std::move(options)), curl_(std::make_unique<Curl>()) {}

FtpSession::~FtpSession() = default;

QByteArray FtpSession::urlOf(const QString& path, bool folder) const
{
    // A host name may be an IPv6 literal, which a URL writes in brackets.
    QString host = options_.host;
    if (host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('[')))
        host = QLatin1Char('[') + host + QLatin1Char(']');
    QByteArray url = "ftp://" + QUrl::toPercentEncoding(host, "[]:") + ':' + QByteArray::number(options_.port) + '/';
    // Each name is percent-encoded UTF-8; a leading "/" (the server's root)
    // is written "%2F", as an FTP URL's path is otherwise relative to the login folder.
    if (path.startsWith(QLatin1Char('/')))
        url += "%2F";
    QByteArrayList parts;
    for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        parts << QUrl::toPercentEncoding(part);
    url += parts.join('/');
    if (folder && !parts.isEmpty())
        url += '/';
    return url;
}

bool FtpSession::perform(const QByteArray& url, const char* what)
{
    CURL* c = curl_->handle;
    curl_->errorBuffer[0] = 0;
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    const CURLcode rc = curl_easy_perform(c);
    if (rc == CURLE_OK) {
        failure_ = FtpFailure::None;
        lastError_.clear();
        return true;
    }
    switch (rc) {
    case CURLE_USE_SSL_FAILED:
        failure_ = FtpFailure::NoTls;
        break;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        failure_ = FtpFailure::Certificate;
        break;
    case CURLE_LOGIN_DENIED:
        failure_ = FtpFailure::Login;
        break;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        failure_ = FtpFailure::Connect;
        break;
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_FTP_COULDNT_RETR_FILE:
        failure_ = FtpFailure::NotFound;
        break;
    case CURLE_ABORTED_BY_CALLBACK:
        failure_ = FtpFailure::Cancelled;
        break;
    default:
        failure_ = FtpFailure::Transfer;
        break;
    }
    // A server that goes away after the login fails the transfer, even when
    // libcurl's reconnect then finds nobody listening.
    if (loggedIn_ && (failure_ == FtpFailure::Connect || failure_ == FtpFailure::Login || failure_ == FtpFailure::NoTls))
        failure_ = FtpFailure::Transfer;
    if (options_.cancel && options_.cancel->load())
        failure_ = FtpFailure::Cancelled;
    // libcurl's texts name the host at most; the password is never in a URL.
    const QString detail = QString::fromUtf8(curl_->errorBuffer).trimmed();
    lastError_ = QString::fromUtf8(curl_easy_strerror(rc)) + (detail.isEmpty() ? QString() : QStringLiteral(": ") + detail);
    qCWarning(lcFtp).noquote() << what << "on" << options_.host + QLatin1Char(':') + QString::number(options_.port)
                               << "failed:" << lastError_;
    return false;
}

bool FtpSession::connect()
{
    globalInit();
    failure_ = FtpFailure::None;
    lastError_.clear();
    if (options_.host.isEmpty() || hasControl(options_.host) || options_.port <= 0 || options_.port > 65535) {
        failure_ = FtpFailure::Connect;
        lastError_ = QStringLiteral("no valid server or port");
        return false;
    }
    if (!curl_->handle)
        curl_->handle = curl_easy_init();
    CURL* c = curl_->handle;
    if (!c) {
        failure_ = FtpFailure::Connect;
        lastError_ = QStringLiteral("cannot start the FTP client");
        return false;
    }
    // Credentials travel only in the login commands, never inside the URL.
    const QByteArray user = options_.user.toUtf8();
    const QByteArray password = options_.password.toUtf8();
    const QByteArray caFile = options_.caFile.toLocal8Bit();
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(c, CURLOPT_PROXY, "");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, curl_->errorBuffer);
    curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(options_.allowPlain ? CURLUSESSL_TRY : CURLUSESSL_ALL));
    curl_easy_setopt(c, CURLOPT_FTPSSLAUTH, static_cast<long>(CURLFTPAUTH_TLS));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.isEmpty())
        curl_easy_setopt(c, CURLOPT_CAINFO, caFile.constData());
    // Passive data connections to the control connection's address only.
    curl_easy_setopt(c, CURLOPT_FTPPORT, nullptr);
    curl_easy_setopt(c, CURLOPT_FTP_SKIP_PASV_IP, 1L);
    curl_easy_setopt(c, CURLOPT_FTP_USE_EPSV, 1L);
    curl_easy_setopt(c, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));
    curl_easy_setopt(c, CURLOPT_TRANSFERTEXT, 0L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options_.connectTimeoutMs));
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>(qMax(1, options_.stallTimeoutMs / 1000)));
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(qMax(1, options_.stallTimeoutMs / 1000)));
    // Only the login: no listing, no transfer.
    curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    ProgressState progress{options_.cancel, nullptr};
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, progressOf);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &progress);
    const bool ok = perform(urlOf(QString(), true), "Login");
    loggedIn_ = ok;
    // libcurl copies string options; the buffers may go.
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, nullptr);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 1L);
    return ok;
}

bool FtpSession::quote(const QByteArray& command, bool mayFail)
{
    CURL* c = curl_->handle;
    // A leading "*" lets the command fail without failing the request.
    const QByteArray line = mayFail ? QByteArray("*" + command) : command;
    curl_slist* commands = curl_slist_append(nullptr, line.constData());
    curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(c, CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, nullptr);
    curl_easy_setopt(c, CURLOPT_QUOTE, commands);
    const bool ok = perform(urlOf(QString(), true), command.left(command.indexOf(' ')).constData());
    curl_easy_setopt(c, CURLOPT_QUOTE, nullptr);
    curl_slist_free_all(commands);
    return ok;
}

bool FtpSession::list(const QString& folder, std::vector<FtpEntry>& out)
{
    out.clear();
    if (!curl_->handle || hasControl(folder)) {
        failure_ = FtpFailure::NotFound;
        lastError_ = QStringLiteral("invalid folder name");
        return false;
    }
    CURL* c = curl_->handle;
    Sink sink;
    ProgressState progress{options_.cancel, nullptr};
    curl_easy_setopt(c, CURLOPT_NOBODY, 0L);
    curl_easy_setopt(c, CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, "MLSD");
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, writeSink);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, progressOf);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &progress);
    // The URL of a folder ends in "/"; the login folder is the bare server.
    QByteArray url = urlOf(folder, true);
    const bool ok = perform(url, "Listing");
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, nullptr);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, nullptr);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, nullptr);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 1L);
    if (!ok) {
        if (sink.overflow) {
            failure_ = FtpFailure::Transfer;
            lastError_ = QStringLiteral("the folder listing is too long");
        }
        return false;
    }
    out = parseMlsd(sink.data);
    return true;
}

bool FtpSession::removeFile(const QString& path)
{
    if (!curl_->handle || hasControl(path) || path.isEmpty())
        return false;
    return quote("DELE " + path.toUtf8(), false);
}

bool FtpSession::removeFolder(const QString& path)
{
    if (!curl_->handle || hasControl(path) || path.isEmpty())
        return false;
    return quote("RMD " + path.toUtf8(), false);
}

bool FtpSession::makeFolder(const QString& path)
{
    if (!curl_->handle || hasControl(path) || path.isEmpty())
        return false;
    return quote("MKD " + path.toUtf8(), true);
}

bool FtpSession::upload(const QString& localFile, const QString& remotePath,
                        const std::function<void(qint64 sent)>& sent)
{
    if (!curl_->handle || hasControl(remotePath) || remotePath.isEmpty()) {
        failure_ = FtpFailure::Transfer;
        lastError_ = QStringLiteral("invalid remote name");
        return false;
    }
    // Only a regular file is sent, never what a link points to.
    const QFileInfo info(localFile);
    QFile file(localFile);
    if (info.isSymLink() || !info.isFile() || !file.open(QIODevice::ReadOnly)) {
        failure_ = FtpFailure::Transfer;
        lastError_ = QStringLiteral("cannot read the local file");
        return false;
    }
    CURL* c = curl_->handle;
    ProgressState progress{options_.cancel, &sent};
    curl_easy_setopt(c, CURLOPT_NOBODY, 0L);
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, nullptr);
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, readFile);
    curl_easy_setopt(c, CURLOPT_READDATA, &file);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(file.size()));
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, progressOf);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &progress);
    const bool ok = perform(urlOf(remotePath, false), "Upload");
    curl_easy_setopt(c, CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(c, CURLOPT_READDATA, nullptr);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(-1));
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, nullptr);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 1L);
    if (ok && failure_ == FtpFailure::None)
        return true;
    if (failure_ == FtpFailure::NotFound)
        failure_ = FtpFailure::Transfer;
    return false;
}

} // namespace kl::net
