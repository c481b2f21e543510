/*
 * Plays the server side of SMTP on a loopback port, with or without TLS. The constructor opens the
 * listener and starts a thread that passes connections to serve(), which wraps each in a Session
 * and answers command by command until QUIT, a failed handshake or a lost peer. What the client
 * sends goes into received_ under mutex_, where the test's thread reads it through received() and
 * saw(). The lists of commands and recipients grow over all connections: neither a new session nor
 * RSET empties them.
 */
#include "support/SmtpTestServer.h"

#include "support/LoopbackListener.h"
#include "support/ProjectFixture.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kl::test {

namespace {

// One client connection, plain or inside TLS, read line by line.
class Session {
public:
    // Takes over the socket, which the destructor closes; the TLS context is only borrowed and has
    // to outlive the session.
    Session(int fd, SSL_CTX* ctx) : fd_(fd), ctx_(ctx) {}
    ~Session()
    {
        if (ssl_) {
            SSL_shutdown(ssl_);
            SSL_free(ssl_);
        }
        ::close(fd_);
    }

    bool inTls() const { return ssl_ != nullptr; }

    bool startTls()
    {
        ssl_ = SSL_new(ctx_);
        SSL_set_fd(ssl_, fd_);
        // Drops plain bytes that arrived before the handshake, so a command sent ahead of TLS is
        // not taken for part of the encrypted session.
        buffer_.clear();
        return SSL_accept(ssl_) == 1;
    }

    void write(const QByteArray& text)
    {
        if (ssl_)
            SSL_write(ssl_, text.constData(), static_cast<int>(text.size()));
        else
            (void)!::send(fd_, text.constData(), static_cast<size_t>(text.size()), MSG_NOSIGNAL);
    }

    // A line without its CR LF; false when the peer went away or was silent too long.
    bool readLine(QByteArray& line)
    {
        for (;;) {
            // One read may bring several lines or part of one: "NOOP\r\nQU" yields "NOOP" and
            // leaves "QU" for the next call to complete.
            const qsizetype eol = buffer_.indexOf("\r\n");
            if (eol >= 0) {
                line = buffer_.left(eol);
                buffer_.remove(0, eol + 2);
                return true;
            }
            char chunk[4096];
            int n = 0;
            // Decrypted bytes may already wait inside the TLS object while the socket is silent;
            // poll() would then sit out its 10 seconds for nothing.
            if (ssl_ && SSL_pending(ssl_) > 0) {
                n = SSL_read(ssl_, chunk, sizeof chunk);
            } else {
                pollfd p{fd_, POLLIN, 0};
                if (::poll(&p, 1, 10000) <= 0)
                    return false;
                n = ssl_ ? SSL_read(ssl_, chunk, sizeof chunk) : static_cast<int>(::recv(fd_, chunk, sizeof chunk, 0));
            }
            if (n <= 0)
                return false;
            buffer_.append(chunk, n);
        }
    }

private:
    int fd_;
    SSL_CTX* ctx_;
    SSL* ssl_ = nullptr;
    QByteArray buffer_;
};

} // namespace

SmtpTestServer::SmtpTestServer() : SmtpTestServer(Options{}) {}

SmtpTestServer::SmtpTestServer(Options options) : options_(std::move(options)), ctx_(loopbackTlsContext("mail server"))
{
    // Comes before the thread, which reads listenFd_, and fills port_ so that port() is right as
    // soon as the constructor returns.
    listenFd_ = listenOnLoopback("mail server", &port_);
    thread_ = std::thread([this] { acceptUntilStopped(listenFd_, stop_, [this](int fd) { serve(fd); }); });
}

SmtpTestServer::~SmtpTestServer()
{
    stopListening(listenFd_, stop_, thread_);
}

QString SmtpTestServer::caFile()
{
    return fixturesDir() + QStringLiteral("/smtp/ca.pem");
}

SmtpTestServer::Received SmtpTestServer::received() const
{
    // The result is copied while the lock is held, so the caller can study it as the server thread
    // goes on recording.
    std::lock_guard lock(mutex_);
    return received_;
}

bool SmtpTestServer::saw(const QByteArray& verb) const
{
    std::lock_guard lock(mutex_);
    for (const Command& c : received_.commands)
        if (c.line.toUpper().startsWith(verb.toUpper()))
            return true;
    return false;
}

void SmtpTestServer::serve(int fd)
{
    Session s(fd, ctx_.get());
    if (options_.implicitTls && !s.startTls())
        return;
    s.write("220 127.0.0.1 ESMTP test server\r\n");
    QByteArray line;
    auto record = [&](const QByteArray& l) {
        std::lock_guard lock(mutex_);
        received_.commands.append({l, s.inTls()});
    };
    auto finishAuth = [&](const QByteArray& user, const QByteArray& password) {
        const bool ok = user == options_.user && password == options_.password;
        {
            std::lock_guard lock(mutex_);
            received_.authUser = user;
            received_.authPassword = password;
            received_.authInTls = s.inTls();
            received_.authAccepted = ok;
        }
        s.write(ok ? "235 2.7.0 Authentication successful\r\n" : "535 5.7.8 Authentication failed\r\n");
    };
    while (s.readLine(line)) {
        // Message text and credentials sent on lines of their own are read inside the branches
        // below and do not appear among the commands.
        record(line);
        const QByteArray upper = line.toUpper();
        if (upper.startsWith("EHLO")) {
            QByteArray reply = "250-127.0.0.1\r\n";
            if (options_.offerStartTls && !s.inTls())
                reply += "250-STARTTLS\r\n";
            // A hyphen after 250 announces a further line; the space in "250 8BITMIME" marks the
            // last one.
            reply += "250-AUTH PLAIN LOGIN\r\n250 8BITMIME\r\n";
            s.write(reply);
        } else if (upper.startsWith("HELO")) {
            s.write("250 127.0.0.1\r\n");
        } else if (upper == "STARTTLS") {
            if (!options_.offerStartTls || s.inTls()) {
                s.write("502 5.5.1 Not offered\r\n");
                continue;
            }
            s.write("220 2.0.0 Ready to start TLS\r\n");
            // The 220 has to go out in plain text first, as it is the client's cue to begin the
            // handshake.
            if (!s.startTls())
                return;
        } else if (upper.startsWith("AUTH PLAIN")) {
            QByteArray b64 = line.mid(10).trimmed();
            if (b64.isEmpty()) {
                s.write("334 \r\n");
                if (!s.readLine(b64))
                    return;
            }
            // PLAIN holds three fields parted by NUL bytes, the user second and the password
            // third; value() gives an empty array for a missing one, so a malformed answer does
            // not stop the server.
            const QList<QByteArray> parts = QByteArray::fromBase64(b64).split('\0');
            finishAuth(parts.value(1), parts.value(2));
        } else if (upper.startsWith("AUTH LOGIN")) {
            QByteArray user = line.mid(10).trimmed();
            if (user.isEmpty()) {
                s.write("334 VXNlcm5hbWU6\r\n");
                if (!s.readLine(user))
                    return;
            }
            QByteArray password;
            s.write("334 UGFzc3dvcmQ6\r\n");
            if (!s.readLine(password))
                return;
            finishAuth(QByteArray::fromBase64(user), QByteArray::fromBase64(password));
        } else if (upper.startsWith("MAIL FROM:")) {
            const QByteArray addr = line.mid(10).trimmed();
            {
                std::lock_guard lock(mutex_);
                // For "<abc> SIZE=10" the ">" is at 4, so three characters from position 1 are
                // kept: "abc", without the parameter.
                received_.mailFrom = addr.mid(1, addr.indexOf('>') - 1);
            }
            s.write("250 2.1.0 Ok\r\n");
        } else if (upper.startsWith("RCPT TO:")) {
            const QByteArray addr = line.mid(8).trimmed();
            {
                std::lock_guard lock(mutex_);
                received_.rcpt.append(addr.mid(1, addr.indexOf('>') - 1));
            }
            s.write("250 2.1.5 Ok\r\n");
        } else if (upper == "DATA") {
            s.write("354 End data with <CR><LF>.<CR><LF>\r\n");
            QByteArray data;
            QByteArray l;
            for (;;) {
                if (!s.readLine(l))
                    return;
                if (l == ".")
                    break;
                // The sender doubles a leading dot, so "..x" on the wire is stored as ".x". The
                // lone "." was tested before this and ends the message.
                if (l.startsWith('.'))
                    l.remove(0, 1);
                data += l + "\r\n";
            }
            {
                std::lock_guard lock(mutex_);
                // The text is kept even when the reply is a refusal; the message count goes up
                // only for 250.
                received_.data = data;
                if (options_.dataReply == 250)
                    ++received_.messages;
            }
            s.write(options_.dataReply == 250 ? QByteArray("250 2.0.0 Queued\r\n")
                                              : QByteArray::number(options_.dataReply) + " Rejected\r\n");
        } else if (upper == "QUIT") {
            s.write("221 2.0.0 Bye\r\n");
            return;
        } else if (upper == "RSET" || upper == "NOOP") {
            s.write("250 2.0.0 Ok\r\n");
        } else {
            s.write("502 5.5.2 Command not recognised\r\n");
        }
    }
}

} // namespace kl::test
