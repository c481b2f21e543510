/*
 * Fetches one http or https address per call and returns its status, content type and body, or the
 * reason for a failure. httpGet() checks the address, sets up a fresh curl handle and blocks in
 * curl_easy_perform(), which calls back into the helpers: body bytes pass through a sink into the
 * response, a progress check watches the caller's cancel flag and, when asked for, a socket opener
 * turns away addresses that isPublicAddress() rejects. The helpers stop a transfer by their return
 * value, and httpGet() turns the resulting curl code into the error text.
 */
#include "platform/net/HttpClient.h"

#include <QLoggingCategory>
#include <QUrl>

#include <curl/curl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <mutex>

Q_LOGGING_CATEGORY(lcHttp, "kl.net.http")

namespace kl::net {

namespace {

void globalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Carries the response buffer and its limit through curl's untyped callback pointer. The body
// belongs to the response in httpGet(); overflow tells a stop at the limit apart from other write
// errors.
struct Sink {
    QByteArray* body;
    qint64 cap;
    bool overflow = false;
};

size_t writeBody(char* data, size_t size, size_t count, void* user)
{
    auto* sink = static_cast<Sink*>(user);
    const size_t n = size * count;
    // Checked before appending, so the body never grows past the limit: with a cap of 1000 and 900
    // bytes held, 100 more fit and 101 stop the transfer. A cap of 0 or less means no limit.
    if (sink->cap > 0 && sink->body->size() + static_cast<qint64>(n) > sink->cap) {
        sink->overflow = true;
        return 0; // makes curl stop with a write error
    }
    sink->body->append(data, static_cast<qsizetype>(n));
    return n;
}

// A non-zero return makes curl abort with CURLE_ABORTED_BY_CALLBACK, which httpGet() reports as
// "cancelled".
int progressCheck(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto* cancel = static_cast<const std::atomic<bool>*>(user);
    return cancel && cancel->load() ? 1 : 0;
}

bool isPublicV4(quint32 a)
{
    const auto in = [a](quint32 net, int bits) { return (a >> (32 - bits)) == (net >> (32 - bits)); };
    return !(in(0x00000000, 8)        // "this" network
             || in(0x0A000000, 8)     // private
             || in(0x64400000, 10)    // shared address space (carrier NAT)
             || in(0x7F000000, 8)     // loopback
             || in(0xA9FE0000, 16)    // link-local
             || in(0xAC100000, 12)    // private
             || in(0xC0000000, 24)    // protocol assignments
             || in(0xC0A80000, 16)    // private
             || in(0xC6120000, 15)    // benchmarking
             || in(0xE0000000, 4)     // multicast
             || in(0xF0000000, 4));   // reserved, broadcast
}

curl_socket_t openPublicSocket(void*, curlsocktype purpose, struct curl_sockaddr* address)
{
    if (purpose != CURLSOCKTYPE_IPCXN || !isPublicAddress(&address->addr))
        return CURL_SOCKET_BAD;
    return ::socket(address->family, address->socktype, address->protocol);
}

} // namespace

bool isPublicAddress(const ::sockaddr* address)
{
    if (!address)
        return false;
    if (address->sa_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
        return isPublicV4(ntohl(v4->sin_addr.s_addr));
    }
    if (address->sa_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
        const unsigned char* b = v6->sin6_addr.s6_addr;
        static const unsigned char mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
        if (std::memcmp(b, mapped, 12) == 0)
            return isPublicV4(quint32(b[12]) << 24 | quint32(b[13]) << 16 | quint32(b[14]) << 8 | b[15]);
        static const unsigned char zero[16] = {};
        if (std::memcmp(b, zero, 15) == 0)
            return false; // unspecified, loopback
        if (b[0] == 0xFF)
            return false; // multicast
        if ((b[0] & 0xFE) == 0xFC)
            return false; // unique local
        if (b[0] == 0xFE && (b[1] & 0xC0) == 0x80)
            return false; // link-local
        if (b[0] == 0xFE && (b[1] & 0xC0) == 0xC0)
            return false; // site-local (deprecated)
        if (std::memcmp(b, zero, 12) == 0)
            return false; // IPv4-compatible
        if (b[0] == 0x20 && b[1] == 0x01 && b[2] == 0x0D && b[3] == 0xB8)
            return false; // documentation
        if (b[0] == 0x00 && b[1] == 0x64 && b[2] == 0xFF && b[3] == 0x9B)
            return false; // IPv4 translation: its v4 part decides elsewhere
        return true;
    }
    return false;
}

HttpResponse httpGet(const QString& url, const HttpOptions& options)
{
    HttpResponse r;
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    if (!parsed.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || parsed.host().isEmpty()) {
        r.error = QStringLiteral("Not an http or https address");
        return r;
    }
    globalInit();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl) {
        r.error = QStringLiteral("The HTTP client could not start");
        return r;
    }
    const QByteArray address = url.toUtf8();
    const QByteArray caFile = options.caFile.toLocal8Bit();
    Sink sink{&r.body, options.maxBodyBytes};
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, address.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    if (options.followHttpsRedirects) {
        curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
        curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    } else {
        curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    }
    // curl calls the progress function only when NOPROGRESS is 0. The flag is read through the
    // caller's pointer, so it must live until this function returns.
    if (options.cancel) {
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, progressCheck);
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, options.cancel);
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    }
    // curl keeps a pointer to this list, not a copy, so the guard holds it until the function
    // ends, after the transfer.
    struct curl_slist* headerList = nullptr;
    for (const QByteArray& h : options.headers)
        headerList = curl_slist_append(headerList, h.constData());
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headersGuard(headerList, &curl_slist_free_all);
    if (headerList)
        curl_easy_setopt(c, CURLOPT_HTTPHEADER, headerList);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // curl_easy_setopt() takes variable arguments, so an int has to be cast to the long that curl
    // reads. The total time includes connecting.
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connectTimeoutMs));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(options.totalTimeoutMs));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.isEmpty())
        curl_easy_setopt(c, CURLOPT_CAINFO, caFile.constData());
    curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(c, CURLOPT_USERAGENT, "Kinloom");
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, writeBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    // A proxy from the environment is not asked for; one from the settings is.
    const QByteArray proxy = options.proxyHost.trimmed().toUtf8();
    const QByteArray proxyUser = options.proxyUser.toUtf8();
    const QByteArray proxyPassword = options.proxyPassword.toUtf8();
    if (proxy.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_PROXY, "");
    } else {
        curl_easy_setopt(c, CURLOPT_PROXY, proxy.constData());
        curl_easy_setopt(c, CURLOPT_PROXYPORT, static_cast<long>(options.proxyPort));
        curl_easy_setopt(c, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
        if (options.proxyAuth) {
            curl_easy_setopt(c, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC));
            curl_easy_setopt(c, CURLOPT_PROXYUSERNAME, proxyUser.constData());
            curl_easy_setopt(c, CURLOPT_PROXYPASSWORD, proxyPassword.constData());
        }
    }

    if (options.publicAddressesOnly)
        curl_easy_setopt(c, CURLOPT_OPENSOCKETFUNCTION, openPublicSocket);

    const CURLcode code = curl_easy_perform(c);
    // Only transport failures land here: a 404 still gives CURLE_OK and is returned with its
    // status and body. What arrived before a failure is dropped.
    if (code != CURLE_OK) {
        r.body.clear();
        // The overflow flag is tested first, because curl itself reports only a general write
        // error when writeBody() stops it.
        r.error = sink.overflow                                   ? QStringLiteral("The answer is too long")
                  : code == CURLE_ABORTED_BY_CALLBACK             ? QStringLiteral("cancelled")
                                                                  : QString::fromUtf8(curl_easy_strerror(code));
        // The host only: the path and query may carry a key.
        qCInfo(lcHttp) << "GET to" << parsed.host() << "failed:" << r.error;
        return r;
    }
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    // curl owns this string and frees it with the handle, so it is copied into the response. It
    // stays null when the server sent no Content-Type.
    char* type = nullptr;
    curl_easy_getinfo(c, CURLINFO_CONTENT_TYPE, &type);
    r.transportOk = true;
    r.status = static_cast<int>(status);
    if (type)
        r.contentType = QByteArray(type);
    return r;
}

} // namespace kl::net
