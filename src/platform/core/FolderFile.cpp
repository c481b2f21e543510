#include "platform/core/FolderFile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kl {

namespace {

void tell(FileRefusal* why, FileRefusal value)
{
    if (why)
        *why = value;
}

// The real path of an open descriptor, as the kernel resolved it.
QString realPathOf(int fd)
{
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
    QByteArray buffer(4096, Qt::Uninitialized);
    const ssize_t n = ::readlink(link.constData(), buffer.data(), static_cast<size_t>(buffer.size()));
    if (n <= 0 || n >= buffer.size())
        return {};
    return QFile::decodeName(buffer.left(static_cast<int>(n)));
}

bool inside(const QString& real, const QString& folder)
{
    // A run reads many files of one folder: its real path is resolved once
    // per thread and folder name.
    thread_local QString lastFolder, lastRoot;
    if (folder != lastFolder || lastRoot.isEmpty()) {
        lastFolder = folder;
        lastRoot = QFileInfo(folder).canonicalFilePath();
    }
    const QString root = lastRoot;
    if (root.isEmpty() || real.isEmpty())
        return false;
    return real.startsWith(root == QLatin1String("/") ? root : root + QLatin1Char('/'));
}

// Opens the descriptor; -1 with the reason when refused.
int openChecked(const QString& path, const QString& folder, FileRefusal* why)
{
    tell(why, FileRefusal::None);
    if (path.isEmpty()) {
        tell(why, FileRefusal::Missing);
        return -1;
    }
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        const int e = errno;
        struct stat st {};
        if (e == ELOOP || (::lstat(name.constData(), &st) == 0 && S_ISLNK(st.st_mode)))
            tell(why, FileRefusal::Link);
        else if (e == ENOENT || e == ENOTDIR)
            tell(why, FileRefusal::Missing);
        else
            tell(why, FileRefusal::Unreadable);
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        tell(why, FileRefusal::NotRegular);
        return -1;
    }
    if (!folder.isEmpty() && !inside(realPathOf(fd), folder)) {
        ::close(fd);
        tell(why, FileRefusal::Outside);
        return -1;
    }
    // Reads block again as usual (the flag only kept a pipe from holding the open).
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

} // namespace

std::unique_ptr<QFile> openInsideFolder(const QString& path, const QString& folder, FileRefusal* why)
{
    const int fd = openChecked(path, folder, why);
    if (fd < 0)
        return nullptr;
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        tell(why, FileRefusal::Unreadable);
        return nullptr;
    }
    return file;
}

QByteArray readInsideFolder(const QString& path, const QString& folder, qint64 maxBytes, FileRefusal* why)
{
    std::unique_ptr<QFile> f = openInsideFolder(path, folder, why);
    if (!f)
        return {};
    if (maxBytes >= 0 && f->size() > maxBytes) {
        tell(why, FileRefusal::TooLarge);
        return {};
    }
    // The size read, not the size told: the file may grow meanwhile.
    QByteArray data = maxBytes >= 0 ? f->read(maxBytes + 1) : f->readAll();
    if (f->error() != QFileDevice::NoError) {
        tell(why, FileRefusal::Unreadable);
        return {};
    }
    if (maxBytes >= 0 && data.size() > maxBytes) {
        tell(why, FileRefusal::TooLarge);
        return {};
    }
    return data;
}

bool copyInsideFolder(const QString& path, const QString& folder, const QString& target, FileRefusal* why)
{
    std::unique_ptr<QFile> in = openInsideFolder(path, folder, why);
    if (!in)
        return false;
    const QFileInfo existing(target);
    if (existing.isSymLink() || existing.exists()) {
        if ((!existing.isSymLink() && !existing.isFile()) || !QFile::remove(target)) {
            tell(why, FileRefusal::Unreadable);
            return false;
        }
    }
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        tell(why, FileRefusal::Unreadable);
        return false;
    }
    QByteArray chunk;
    bool ok = true;
    while (ok) {
        chunk = in->read(1 << 20);
        if (chunk.isEmpty())
            break;
        ok = out.write(chunk) == chunk.size();
    }
    ok = ok && in->error() == QFileDevice::NoError && out.flush();
    if (ok)
        out.setFileTime(in->fileTime(QFileDevice::FileModificationTime), QFileDevice::FileModificationTime);
    out.close();
    if (!ok) {
        out.remove();
        tell(why, FileRefusal::Unreadable);
    }
    return ok;
}

FileRefusal checkInsideFolder(const QString& path, const QString& folder)
{
    FileRefusal why = FileRefusal::None;
    const int fd = openChecked(path, folder, &why);
    if (fd >= 0)
        ::close(fd);
    return why;
}

const char* refusalName(FileRefusal why)
{
    switch (why) {
    case FileRefusal::None:
        return "read";
    case FileRefusal::Missing:
        return "missing";
    case FileRefusal::Link:
        return "symbolic link";
    case FileRefusal::NotRegular:
        return "not a plain file";
    case FileRefusal::Outside:
        return "outside the documents folder";
    case FileRefusal::Unreadable:
        return "unreadable";
    case FileRefusal::TooLarge:
        return "too large";
    }
    return "unreadable";
}

} // namespace kl
