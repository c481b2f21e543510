#include "platform/core/CloseSignals.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace kl {

namespace {

int pipeEnds[2] = {-1, -1};
volatile std::sig_atomic_t requested = 0;

// Only what is safe in a signal handler: a flag, a write, an exit.
extern "C" void onCloseSignal(int signal)
{
    if (requested)
        ::_exit(128 + signal);
    requested = 1;
    const char byte = static_cast<char>(signal);
    [[maybe_unused]] const ssize_t n = ::write(pipeEnds[1], &byte, 1);
}

void handle(int signal, void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(signal, &action, nullptr);
}

} // namespace

CloseSignals::CloseSignals(std::function<void()> onRequest, QObject* parent)
    : QObject(parent)
    , onRequest_(std::move(onRequest))
{
    if (pipeEnds[0] >= 0 || ::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    requested = 0;
    notifier_ = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &CloseSignals::readRequest);
    handle(SIGTERM, onCloseSignal);
    handle(SIGHUP, onCloseSignal);
}

CloseSignals::~CloseSignals()
{
    if (!notifier_)
        return;
    handle(SIGTERM, SIG_DFL);
    handle(SIGHUP, SIG_DFL);
    delete notifier_;
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    pipeEnds[0] = pipeEnds[1] = -1;
}

void CloseSignals::readRequest()
{
    char bytes[16];
    while (::read(pipeEnds[0], bytes, sizeof bytes) > 0) {
    }
    if (onRequest_)
        onRequest_();
}

} // namespace kl
