#include "support/HttpTestServer.h"
#include "support/LoopbackListener.h"
#include "support/ProjectFixture.h"

#include <QUrl>

#include <openssl/ssl.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kl::test {

namespace {

// One connection, plain or inside TLS.
class Connection {
public:
    Connection(int fd, SSL_CTX* ctx) : fd_(fd)
    {
        if (ctx) {
            ssl_ = SSL_new(ctx);
            SSL_set_fd(ssl_, fd_);
            ok_ = SSL_accept(ssl_) == 1;
        }
    }
    ~Connection()
    {
        if (ssl_) {
            SSL_shutdown(ssl_);
            SSL_free(ssl_);
        }
        ::close(fd_);
    }
    bool ok() const { return ok_; }

    // Reads until the blank line after the headers; false when the peer went away.
    bool readHead(QByteArray& head, const std::atomic<bool>& stop)
    {
        while (!stop) {
            const qsizetype end = buffer_.indexOf("\r\n\r\n");
            if (end >= 0) {
                head = buffer_.left(end);
                return true;
            }
            if (!readMore(stop))
                return false;
        }
        return false;
    }
    // Waits until the peer closes (or the server stops).
    void waitForClose(const std::atomic<bool>& stop)
    {
        while (!stop && readMore(stop)) {
        }
    }
    void write(const QByteArray& data)
    {
        if (ssl_)
            SSL_write(ssl_, data.constData(), static_cast<int>(data.size()));
        else
            (void)!::send(fd_, data.constData(), static_cast<size_t>(data.size()), MSG_NOSIGNAL);
    }

private:
    bool readMore(const std::atomic<bool>& stop)
    {
        while (!stop) {
            if (!ssl_ || SSL_pending(ssl_) == 0) {
                pollfd p{fd_, POLLIN, 0};
                const int n = ::poll(&p, 1, 100);
                if (n == 0)
                    continue;
                if (n < 0)
                    return false;
            }
            char buf[4096];
            const int got = ssl_ ? SSL_read(ssl_, buf, sizeof buf) : static_cast<int>(::recv(fd_, buf, sizeof buf, 0));
            if (got <= 0)
                return false;
            buffer_.append(buf, got);
            return true;
        }
        return false;
    }

    int fd_;
    SSL* ssl_ = nullptr;
    bool ok_ = true;
    QByteArray buffer_;
};

QByteArray reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

} // namespace

QByteArray HttpTestServer::Request::path() const
{
    const qsizetype q = target.indexOf('?');
    return q < 0 ? target : target.left(q);
}

QString HttpTestServer::Request::query(const QString& name) const
{
    const qsizetype q = target.indexOf('?');
    if (q < 0)
        return {};
    for (const QByteArray& pair : target.mid(q + 1).split('&')) {
        const qsizetype eq = pair.indexOf('=');
        const QByteArray key = eq < 0 ? pair : pair.left(eq);
        if (QString::fromUtf8(QByteArray::fromPercentEncoding(key)) == name)
            return QString::fromUtf8(QByteArray::fromPercentEncoding(eq < 0 ? QByteArray() : pair.mid(eq + 1)));
    }
    return {};
}

HttpTestServer::HttpTestServer(bool tls) : tls_(tls)
{
    if (tls_)
        ctx_ = loopbackTlsContext("HTTP server");
    listenFd_ = listenOnLoopback("HTTP server", &port_);
    thread_ = std::thread([this] { acceptUntilStopped(listenFd_, stop_, [this](int fd) { serve(fd); }); });
}

HttpTestServer::~HttpTestServer()
{
    stopListening(listenFd_, stop_, thread_);
}

void HttpTestServer::answer(Answer a)
{
    std::lock_guard lock(mutex_);
    answers_.push_back(std::move(a));
}

void HttpTestServer::answer(int status, const QByteArray& body)
{
    Answer a;
    a.status = status;
    a.body = body;
    answer(std::move(a));
}

void HttpTestServer::answerSilently()
{
    Answer a;
    a.silent = true;
    answer(std::move(a));
}

QString HttpTestServer::url(const QString& pathAndQuery) const
{
    return QStringLiteral("%1://127.0.0.1:%2%3")
        .arg(tls_ ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(port_)
        .arg(pathAndQuery);
}

QList<HttpTestServer::Request> HttpTestServer::requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

QString HttpTestServer::caFile()
{
    return fixturesDir() + QStringLiteral("/smtp/ca.pem");
}

void HttpTestServer::serve(int fd)
{
    Connection c(fd, ctx_.get());
    if (!c.ok())
        return;
    QByteArray head;
    if (!c.readHead(head, stop_))
        return;
    Request req;
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    req.method = first.value(0);
    req.target = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            req.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    Answer a;
    a.status = 404;
    a.body = "not found";
    a.contentType = "text/plain";
    {
        std::lock_guard lock(mutex_);
        requests_.append(req);
        if (!answers_.empty()) {
            a = answers_.front();
            answers_.pop_front();
        }
    }
    if (a.silent) {
        c.waitForClose(stop_);
        return;
    }
    QByteArray out = "HTTP/1.1 " + QByteArray::number(a.status) + ' ' + reason(a.status) + "\r\n";
    out += "Content-Type: " + a.contentType + "\r\n";
    out += "Content-Length: " + QByteArray::number(a.body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    out += a.body;
    c.write(out);
}

} // namespace kl::test
