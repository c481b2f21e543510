#pragma once

#include <QFile>
#include <QString>

#include <sys/inotify.h>
#include <unistd.h>

namespace kl::test {

// Counts the opens of a file (or of the files in a folder) since the watch
// began (inotify: any open counts, whatever the file system's access-time
// rule).
class OpenWatch {
public:
    explicit OpenWatch(const QString& path)
        : fd_(inotify_init1(IN_NONBLOCK))
        , wd_(inotify_add_watch(fd_, QFile::encodeName(path).constData(), IN_OPEN))
    {
    }
    ~OpenWatch() { ::close(fd_); }
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;
    bool valid() const { return fd_ >= 0 && wd_ >= 0; }
    // The opens since the watch began.
    int opens()
    {
        alignas(inotify_event) char buf[4096];
        ssize_t n;
        while ((n = ::read(fd_, buf, sizeof buf)) > 0)
            for (ssize_t i = 0; i < n; i += ssize_t(sizeof(inotify_event)) + reinterpret_cast<inotify_event*>(buf + i)->len)
                ++opens_;
        return opens_;
    }
    bool opened() { return opens() > 0; }

private:
    int fd_;
    int wd_;
    int opens_ = 0;
};

} // namespace kl::test
