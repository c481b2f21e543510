/*
 * Sets up and runs the accept side of a test server. The listening socket is bound and its port
 * known before any accept loop runs, so a client can connect at once and wait in the backlog. The
 * loop and the stopping call share only the descriptor and the stop flag.
 */
#include "support/LoopbackListener.h"

#include "support/ProjectFixture.h"

#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

namespace kl::test {

std::shared_ptr<ssl_ctx_st> loopbackTlsContext(const char* server)
{
    const auto fixture = [](const char* name) {
        return (fixturesDir() + QStringLiteral("/smtp/") + QString::fromLatin1(name)).toLocal8Bit();
    };
    std::shared_ptr<SSL_CTX> ctx(SSL_CTX_new(TLS_server_method()), &SSL_CTX_free);
    // The certificate is loaded first, so that OpenSSL rejects a key that does not match it.
    if (!ctx || SSL_CTX_use_certificate_chain_file(ctx.get(), fixture("server.pem").constData()) != 1
        || SSL_CTX_use_PrivateKey_file(ctx.get(), fixture("server.key").constData(), SSL_FILETYPE_PEM) != 1)
        throw std::runtime_error(std::string("test ") + server + ": cannot load its certificate");
    return ctx;
}

int listenOnLoopback(const char* server, int* port)
{
    ::signal(SIGPIPE, SIG_IGN);
    // Port 0 lets the kernel choose; getsockname then puts the chosen port into addr.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 4) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        if (fd >= 0)
            ::close(fd);
        throw std::runtime_error(std::string("test ") + server + ": cannot listen on 127.0.0.1");
    }
    *port = ntohs(addr.sin_port);
    return fd;
}

void acceptUntilStopped(int listenFd, const std::atomic<bool>& stop, const std::function<void(int fd)>& serve)
{
    while (!stop) {
        // A short poll, so that a stop is seen soon even when no one connects.
        pollfd p{listenFd, POLLIN, 0};
        // Zero is a timeout, negative an error; both lead back to the stop check.
        if (::poll(&p, 1, 100) <= 0)
            continue;
        const int fd = ::accept(listenFd, nullptr, nullptr);
        if (fd < 0)
            continue;
        // Runs on this thread, so a stop is noticed only after it returns.
        serve(fd);
    }
}

void stopListening(int listenFd, std::atomic<bool>& stop, std::thread& thread)
{
    // Set before the shutdown, so that the woken loop sees it; closing waits for the join, lest
    // the descriptor number be reused while still polled.
    stop = true;
    ::shutdown(listenFd, SHUT_RDWR);
    thread.join();
    ::close(listenFd);
}

} // namespace kl::test
