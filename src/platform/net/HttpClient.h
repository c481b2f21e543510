#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>

struct sockaddr;

namespace kl::net {

// How an HTTP request may go. Only http and https addresses are fetched;
// certificates are always verified; redirects are not followed unless asked
// for, and then only to https.
struct HttpOptions {
    int connectTimeoutMs = 10000;
    int totalTimeoutMs = 30000;
    // Answers longer than this fail instead of filling memory.
    qint64 maxBodyBytes = 16LL * 1024 * 1024;
    QString caFile; // PEM bundle; empty: the system trust store
    // Redirects are followed (at most 5) only to https addresses.
    bool followHttpsRedirects = false;
    // A proxy ("host", port) with optional Basic credentials; none when empty.
    // The credentials are never logged.
    QString proxyHost;
    int proxyPort = 80;
    bool proxyAuth = false;
    QString proxyUser;
    QString proxyPassword;
    // Set (from any thread) to stop the request; it then fails as "cancelled".
    const std::atomic<bool>* cancel = nullptr;
    // Extra request headers ("Accept: text/html, */*").
    QList<QByteArray> headers;
    // Connect only to public addresses: loopback, private, link-local,
    // multicast and reserved ones are refused, checked on the address actually
    // connected to (after name resolution, for every redirect), so that an
    // address from data cannot reach the user's own machine or network.
    bool publicAddressesOnly = false;
};

// Whether a connection to this IPv4 or IPv6 socket address reaches the public
// internet (see HttpOptions::publicAddressesOnly).
bool isPublicAddress(const ::sockaddr* address);

// The outcome of one request. `transportOk` is false when no complete answer
// came (no connection, timeout, certificate refused, body too long); then
// `status` is 0 and `error` says why, free of the address and its query.
struct HttpResponse {
    bool transportOk = false;
    int status = 0;
    QByteArray contentType;
    QByteArray body;
    QString error;

    // A complete answer with a 2xx status.
    bool ok() const { return transportOk && status >= 200 && status < 300; }
};

// A blocking GET: the calling thread waits until the answer arrived or a
// timeout ran out. The address is never logged (it may carry a key).
HttpResponse httpGet(const QString& url, const HttpOptions& options = {});

} // namespace kl::net
