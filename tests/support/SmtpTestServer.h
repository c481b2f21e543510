#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

struct ssl_ctx_st;

namespace kl::test {

// A small SMTP server on 127.0.0.1 for the mail tests. It runs on its own
// thread (the client blocks the test's thread), serves one connection at a
// time and records what it was told. Its certificate is the fixture in
// tests/fixtures/smtp, signed by the CA in caFile().
class SmtpTestServer {
public:
    struct Options {
        bool offerStartTls = true; // list STARTTLS in the EHLO answer
        bool implicitTls = false;  // TLS from the first byte (SMTPS)
        QByteArray user = "robot@example.org";
        QByteArray password = "s3cret-Pass";
        int dataReply = 250; // answer to the end of DATA
    };

    struct Command {
        QByteArray line; // without CR LF
        bool inTls = false;
    };

    struct Received {
        QList<Command> commands;
        QByteArray mailFrom;    // the address between < and >
        QList<QByteArray> rcpt; // likewise
        QByteArray authUser;
        QByteArray authPassword;
        bool authInTls = false;
        bool authAccepted = false;
        QByteArray data; // the message after DATA, dot-stuffing removed, without the final "."
        int messages = 0;
    };

    SmtpTestServer();
    explicit SmtpTestServer(Options options);
    ~SmtpTestServer();

    int port() const { return port_; }
    Received received() const;
    // True when any command of the sessions began with `verb` (e.g. "AUTH").
    bool saw(const QByteArray& verb) const;

    static QString caFile();

private:
    void serve(int fd);

    Options options_;
    std::shared_ptr<ssl_ctx_st> ctx_;
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    Received received_;
    std::thread thread_;
};

} // namespace kl::test
