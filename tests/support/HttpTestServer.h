#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrlQuery>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

struct ssl_ctx_st;

namespace kl::test {

// A small HTTP/1.1 server on 127.0.0.1 for the network tests. It runs on its
// own thread (the client blocks the test's thread), serves one connection at a
// time, answers each request with the next recorded answer and records what
// it was asked. With `tls` it speaks HTTPS with the certificate of
// tests/fixtures/smtp (signed by the CA in caFile(), valid for 127.0.0.1).
class HttpTestServer {
public:
    struct Answer {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json; charset=UTF-8";
        bool silent = false; // read the request, never answer
    };
    struct Request {
        QByteArray method;
        QByteArray target; // path and query as sent
        QList<QPair<QByteArray, QByteArray>> headers;

        QByteArray path() const;
        // A query value, percent-decoded as UTF-8.
        QString query(const QString& name) const;
    };

    explicit HttpTestServer(bool tls = false);
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    // Queues answers in order; with none queued a request gets 404.
    void answer(Answer a);
    void answer(int status, const QByteArray& body);
    void answerSilently();

    int port() const { return port_; }
    // "http://127.0.0.1:<port>" (or https) followed by `pathAndQuery`.
    QString url(const QString& pathAndQuery = QStringLiteral("/")) const;
    QList<Request> requests() const;

    static QString caFile();

private:
    void serve(int fd);

    bool tls_;
    std::shared_ptr<ssl_ctx_st> ctx_;
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::deque<Answer> answers_;
    QList<Request> requests_;
    std::thread thread_;
};

} // namespace kl::test
