#include "platform/image/Metafile.h"

#include "platform/image/MetafileRecords.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QFutureWatcher>
#include <QPromise>
#include <QThread>
#include <QThreadPool>
#include <QtEndian>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kl::image {

namespace {

Q_LOGGING_CATEGORY(lcMetafile, "kl.image.metafile", QtWarningMsg)

constexpr qsizetype kHeadBytes = 12;
constexpr qint64 kMaxPixelBytes = qint64(kMaxMetafileEdge) * kMaxMetafileEdge * 4;

// The helper's answer: its header and exactly the pixels it names.
QImage pictureOf(const QByteArray& answer)
{
    if (answer.size() < kHeadBytes || !answer.startsWith("KLMF"))
        return {};
    const quint32 w = qFromLittleEndian<quint32>(answer.constData() + 4);
    const quint32 h = qFromLittleEndian<quint32>(answer.constData() + 8);
    if (w < 1 || h < 1 || w > quint32(kMaxMetafileEdge) || h > quint32(kMaxMetafileEdge)
        || answer.size() != kHeadBytes + qint64(w) * h * 4)
        return {};
    QImage image(int(w), int(h), QImage::Format_RGB32);
    if (image.isNull())
        return {};
    const char* at = answer.constData() + kHeadBytes;
    for (int y = 0; y < int(h); ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < int(w); ++x, at += 4)
            line[x] = qFromLittleEndian<quint32>(at) | 0xFF000000u;
    }
    return image;
}

// Each drawing holds a thread while its helper works: metafiles have threads
// of their own, so that a folder of hostile files keeps no other work of the
// program waiting for one.
QThreadPool& metafilePool()
{
    struct Pool : QThreadPool {
        Pool() { setMaxThreadCount(std::max(2, QThread::idealThreadCount() / 2)); }
    };
    static Pool pool;
    return pool;
}

// Owns the helper's end of the conversation: the process and the two sockets.
class HelperRun {
public:
    ~HelperRun()
    {
        closeFd(input_);
        closeFd(output_);
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            reap(0);
        }
    }

    // Starts the helper with the box as its arguments; false when it cannot start.
    bool start(const QString& program, QSize box)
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
        QByteArray w = QByteArray::number(box.isEmpty() ? 0 : box.width());
        QByteArray h = QByteArray::number(box.isEmpty() ? 0 : box.height());
        char* argv[] = {const_cast<char*>(path.constData()), w.data(), h.data(), nullptr};
        // Nothing of the program's environment: the offscreen platform and
        // its fonts need none of it.
        char lang[] = "LANG=C.UTF-8";
        char* env[] = {lang, nullptr};
        const int failed = ::posix_spawn(&pid_, path.constData(), &files, &attr, argv, env);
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

    // Hands over the data and reads the answer, at most `limit` bytes, until
    // the helper ends its output (NotRun), the deadline passes (Deadline) or
    // the answer grows past the limit (TooLong).
    MetafileEnd exchange(const QByteArray& data, QByteArray& answer, qint64 limit, const QDeadlineTimer& deadline)
    {
        qsizetype sent = 0;
        char buf[65536];
        for (;;) {
            if (input_ >= 0 && sent == data.size()) {
                closeFd(input_);
            }
            pollfd p[2] = {{output_, POLLIN, 0}, {input_, POLLOUT, 0}};
            const int left = int(std::max<qint64>(0, deadline.remainingTime()));
            if (left == 0)
                return MetafileEnd::Deadline;
            const int ready = ::poll(p, input_ >= 0 ? 2 : 1, left);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0)
                return MetafileEnd::Deadline;
            if (input_ >= 0 && (p[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
                const ssize_t n = ::send(input_, data.constData() + sent, size_t(data.size() - sent), MSG_NOSIGNAL);
                if (n > 0)
                    sent += n;
                else if (n < 0 && errno != EAGAIN && errno != EINTR)
                    closeFd(input_); // the helper stopped reading: its answer tells
            }
            if (p[0].revents & (POLLIN | POLLERR | POLLHUP)) {
                const ssize_t n = ::read(output_, buf, sizeof buf);
                if (n == 0)
                    return MetafileEnd::NotRun;
                if (n < 0 && errno != EAGAIN && errno != EINTR)
                    return MetafileEnd::NotRun;
                if (n > 0) {
                    answer.append(buf, n);
                    if (answer.size() > limit)
                        return MetafileEnd::TooLong;
                }
            }
        }
    }

    // Waits for the helper to end until the deadline, then ends it (for
    // `cause`, or past the deadline); how it ended.
    MetafileEnd finish(const QDeadlineTimer& deadline, MetafileEnd cause, MetafileRun* run)
    {
        int status = 0;
        while (pid_ > 0 && !deadline.hasExpired()) {
            if (reap(WNOHANG, &status, run))
                return endOf(status);
            QThread::msleep(2);
        }
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            reap(0, &status, run);
        }
        return cause == MetafileEnd::NotRun ? MetafileEnd::Deadline : cause;
    }

private:
    // How the helper ended by itself: its exit status, or the CPU budget's
    // signals (the soft limit's SIGXCPU, the hard limit's SIGKILL).
    static MetafileEnd endOf(int status)
    {
        if (WIFEXITED(status)) {
            switch (WEXITSTATUS(status)) {
            case 0: return MetafileEnd::Drawn;
            case kMetafileHelperOutOfMemory: return MetafileEnd::Memory;
            case kMetafileHelperTooLarge: return MetafileEnd::TooLarge;
            case kMetafileHelperCpuBudget: return MetafileEnd::CpuBudget;
            default: return MetafileEnd::Refused;
            }
        }
        if (WIFSIGNALED(status) && (WTERMSIG(status) == SIGXCPU || WTERMSIG(status) == SIGKILL))
            return MetafileEnd::CpuBudget;
        return MetafileEnd::Crashed;
    }

    static void closeFd(int& fd)
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }

    bool reap(int options, int* status = nullptr, MetafileRun* run = nullptr)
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
        if (run)
            run->peakKb = usage.ru_maxrss;
        return true;
    }

    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
};

} // namespace

bool onWindowThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && qobject_cast<const QGuiApplication*>(app) && QThread::currentThread() == app->thread();
}

QString metafileHelper()
{
    // Found from the program's own file as it was started, never from the
    // environment or the current folder.
    static const QString found = [] {
        const QString dir = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2);
        for (const QString& candidate : QStringList{dir + QStringLiteral("/kl_metafile"), dir + QStringLiteral("/../bin/kl_metafile")}) {
            const QFileInfo helper(candidate);
            if (helper.isFile() && helper.isExecutable())
                return helper.canonicalFilePath();
        }
        return QString();
    }();
    return found;
}

void drawMetafileLater(QObject* context, const QByteArray& data, QSize box, std::function<void(const QImage&)> done)
{
    // The watcher lives on the context's thread and dies with it: the picture
    // is handed over there, or not at all.
    auto promise = std::make_shared<QPromise<QImage>>();
    auto* watcher = new QFutureWatcher<QImage>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, done = std::move(done)] {
        watcher->deleteLater();
        done(watcher->future().resultCount() > 0 ? watcher->result() : QImage());
    });
    watcher->setFuture(promise->future());
    promise->start();
    metafilePool().start([promise, data, box] {
        promise->addResult(decodeMetafile(data, box));
        promise->finish();
    });
}

QSize metafileSize(const QByteArray& data)
{
    if (data.size() > kMaxMetafileBytes || metafileKind(data) == MetafileKind::None)
        return {};
    const QSize own = metafileHeaderSize(data);
    // Only a WMF without the placeable header needs its records drawn.
    return own.isEmpty() ? decodeMetafile(data).size() : own;
}

QImage decodeMetafile(const QByteArray& data, QSize box, MetafileRun* run)
{
    if (data.size() > kMaxMetafileBytes || metafileKind(data) == MetafileKind::None || !metafileRecordsWhole(data))
        return {};
    if (onWindowThread()) {
        qCDebug(lcMetafile) << "metafile not drawn on the window's thread";
        return {};
    }
    // One deadline for the helper's start, the conversion, the parse and the drawing.
    const QDeadlineTimer deadline(kMetafileTimeLimitMs);
    HelperRun helper;
    if (metafileHelper().isEmpty() || !helper.start(metafileHelper(), box)) {
        qCWarning(lcMetafile) << "the metafile helper" << metafileHelper() << "cannot start";
        return {};
    }
    if (run)
        run->started = true;
    QByteArray answer;
    const MetafileEnd cut = helper.exchange(data, answer, kHeadBytes + kMaxPixelBytes, deadline);
    // Past the deadline or with too long an answer the helper is ended at once.
    const MetafileEnd ended = helper.finish(cut == MetafileEnd::NotRun ? deadline : QDeadlineTimer(0), cut, run);
    QImage picture = ended == MetafileEnd::Drawn ? pictureOf(answer) : QImage();
    if (run)
        run->ended = ended == MetafileEnd::Drawn && picture.isNull() ? MetafileEnd::Refused : ended;
    return picture;
}

} // namespace kl::image
