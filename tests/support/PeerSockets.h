#pragma once

// Plain sockets for the synchronisation server's tests, usable from any
// thread: peers as a stranger's program would open them, each from its own
// loopback address (every 127.x.y.z is this machine on Linux).

#include <QByteArray>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace kl::test {

// A TCP connection from `from` to 127.0.0.1:`port`; -1 when no socket.
inline int rawConnect(const char* from, quint16 port, bool blocking)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | (blocking ? 0 : SOCK_NONBLOCK), 0);
    if (fd < 0)
        return -1;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from, &local.sin_addr);
    ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
    return fd;
}

// Writes everything (waiting while the server's side is full) or stops at
// the first error (the server closed).
inline qint64 sendAll(int fd, const QByteArray& bytes)
{
    qint64 sent = 0;
    while (sent < bytes.size()) {
        const qint64 n =
            ::send(fd, bytes.constData() + sent, size_t(std::min<qint64>(bytes.size() - sent, 65536)), MSG_NOSIGNAL);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 1000);
            continue;
        }
        if (n <= 0)
            break;
        sent += n;
    }
    return sent;
}

// The next line from a blocking socket (without its LF); empty when the
// connection ended or nothing came within `ms`.
inline QByteArray readLine(int fd, int ms = 120000)
{
    QByteArray line;
    char c = 0;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, ms) <= 0)
            return {};
        if (::recv(fd, &c, 1, 0) != 1)
            return {};
        if (c == '\n')
            return line;
        line += c;
    }
}

// Whether the server closed the connection (end of stream or reset); reads
// and drops what is waiting.
inline bool closedByServer(int fd)
{
    char buf[4096];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0)
            return false;
        const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK))
            return true;
        if (n < 0)
            return false;
    }
}

} // namespace kl::test
