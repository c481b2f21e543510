#include "platform/image/HelperProcess.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kl::image {

HelperProcess::~HelperProcess()
{
    closeFd(input_);
    closeFd(output_);
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        reap(0, nullptr, nullptr);
    }
}

bool HelperProcess::start(const QString& program, const QStringList& arguments)
{
    int in[2], out[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in) != 0)
        return false;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, out) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return false;
    }
    input_ = in[0];
    output_ = out[0];
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, in[1], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&files, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    const QByteArray path = QFile::encodeName(program);
    std::vector<QByteArray> args{path};
    for (const QString& a : arguments)
        args.push_back(a.toUtf8());
    std::vector<char*> argv;
    for (QByteArray& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // Nothing of the program's environment: the helpers need none of it.
    char lang[] = "LANG=C.UTF-8";
    char* env[] = {lang, nullptr};
    const int failed = ::posix_spawn(&pid_, path.constData(), &files, &attr, argv.data(), env);
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attr);
    ::close(in[1]);
    ::close(out[1]);
    if (failed != 0) {
        pid_ = -1;
        return false;
    }
    ::fcntl(input_, F_SETFL, O_NONBLOCK);
    ::fcntl(output_, F_SETFL, O_NONBLOCK);
    return true;
}

HelperProcess::Cut HelperProcess::exchange(const QByteArray& data, QByteArray& answer, qint64 limit,
                                           const QDeadlineTimer& deadline,
                                           const std::function<bool(const QByteArray&)>& whole)
{
    qsizetype sent = 0;
    char buf[65536];
    for (;;) {
        if (!whole && input_ >= 0 && sent == data.size())
            closeFd(input_);
        const bool sending = input_ >= 0 && sent < data.size();
        pollfd p[2] = {{output_, POLLIN, 0}, {input_, POLLOUT, 0}};
        const int left = int(std::min<qint64>(std::max<qint64>(0, deadline.remainingTime()), 1 << 30));
        if (left == 0 && !deadline.isForever())
            return Cut::Deadline;
        const int ready = ::poll(p, sending ? 2 : 1, deadline.isForever() ? -1 : left);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return Cut::Deadline;
        if (sending && (p[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t n = ::send(input_, data.constData() + sent, size_t(data.size() - sent), MSG_NOSIGNAL);
            if (n > 0)
                sent += n;
            else if (n < 0 && errno != EAGAIN && errno != EINTR)
                closeFd(input_); // the helper stopped reading: its answer tells
        }
        if (p[0].revents & (POLLIN | POLLERR | POLLHUP)) {
            const ssize_t n = ::read(output_, buf, sizeof buf);
            if (n == 0)
                return Cut::Ended;
            if (n < 0 && errno != EAGAIN && errno != EINTR)
                return Cut::Ended;
            if (n > 0) {
                answer.append(buf, n);
                if (answer.size() > limit)
                    return Cut::TooLong;
                if (whole && whole(answer))
                    return Cut::Answered;
            }
        }
    }
}

bool HelperProcess::running()
{
    return pid_ > 0 && !reap(WNOHANG, nullptr, nullptr);
}

bool HelperProcess::finish(const QDeadlineTimer& deadline, int* status, qint64* peakKb)
{
    while (pid_ > 0 && !deadline.hasExpired()) {
        if (reap(WNOHANG, status, peakKb))
            return true;
        QThread::msleep(2);
    }
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        reap(0, nullptr, peakKb);
    }
    return false;
}

void HelperProcess::closeFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

bool HelperProcess::reap(int options, int* status, qint64* peakKb)
{
    int s = 0;
    rusage usage{};
    pid_t r;
    while ((r = ::wait4(pid_, &s, options, &usage)) < 0 && errno == EINTR) {
    }
    if (r < 0)
        pid_ = -1; // not ours to wait for any more
    if (r <= 0)
        return false;
    pid_ = -1;
    if (status)
        *status = s;
    if (peakKb)
        *peakKb = usage.ru_maxrss;
    return true;
}

QString helperProgram(const QString& name)
{
    const QString dir = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2);
    for (const QString& candidate : QStringList{dir + QLatin1Char('/') + name, dir + QStringLiteral("/../bin/") + name}) {
        const QFileInfo helper(candidate);
        if (helper.isFile() && helper.isExecutable())
            return helper.canonicalFilePath();
    }
    return QString();
}

} // namespace kl::image
