#pragma once
// What every benchmark does before its application object: the offscreen
// platform unless another is named, the browser engine prepared as the
// program prepares it (so a benchmark runs as the superuser as the program
// does), and a watchdog: no benchmark may wait on a dialog or hang, so one
// that runs past its time ends with a message and exit status 4.
#include "platform/web/EngineStart.h"

#include <QByteArray>
#include <QtGlobal>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace kl::bench {

namespace detail {
inline char watchdogMessage[160];
inline size_t watchdogLength = 0;
extern "C" inline void watchdogFired(int)
{
    // Only what a signal handler may call.
    [[maybe_unused]] const ssize_t written = ::write(2, watchdogMessage, watchdogLength);
    ::_exit(4);
}
} // namespace detail

// `seconds`: the longest the whole run may take (generation included); the
// environment variable KL_BENCH_TIME_LIMIT (seconds) overrides it.
inline void startLikeTheProgram(const char* name, unsigned seconds = 900)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    kl::web::prepareEngineStart();
    bool ok = false;
    const unsigned limit = qEnvironmentVariable("KL_BENCH_TIME_LIMIT").toUInt(&ok);
    if (ok && limit > 0)
        seconds = limit;
    const int n = std::snprintf(detail::watchdogMessage, sizeof detail::watchdogMessage,
                                "\n%s: stopped after %u s, past its time limit (waiting on a dialog?)\n", name, seconds);
    detail::watchdogLength = n > 0 ? std::min(static_cast<size_t>(n), sizeof detail::watchdogMessage - 1) : 0;
    std::signal(SIGALRM, detail::watchdogFired);
    ::alarm(seconds);
}

} // namespace kl::bench
