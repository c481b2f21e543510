#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

struct ssl_ctx_st;

namespace kl::test {

// What the test servers on the loopback address (HTTP, mail) share.

// The servers' TLS context: the certificate and key in tests/fixtures/smtp.
// Throws naming `server` when they cannot be loaded.
std::shared_ptr<ssl_ctx_st> loopbackTlsContext(const char* server);

// A socket listening on 127.0.0.1 at a free port, written to `port`. A
// client that hangs up mid-write must not end the test run: SIGPIPE is
// ignored from here on. Throws naming `server` when it cannot listen.
int listenOnLoopback(const char* server, int* port);

// Accepts on `listenFd` until `stop`, handing each connection to `serve`
// one at a time (the server's thread; `serve` owns the descriptor).
void acceptUntilStopped(int listenFd, const std::atomic<bool>& stop, const std::function<void(int fd)>& serve);

// Ends a server's thread that accepts on `listenFd` until `stop`: wakes the
// waiting accept, joins the thread and closes the socket.
void stopListening(int listenFd, std::atomic<bool>& stop, std::thread& thread);

} // namespace kl::test
