#include "platform/core/FolderFile.h"

#include "platform/db/SideFiles.h"

#include "platform/settings/Registry.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStorageInfo>
#include <QStringList>

#include <algorithm>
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

// Closes a descriptor when it goes out of scope.
struct Fd {
    int fd = -1;
    explicit Fd(int f = -1) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
    int release()
    {
        const int f = fd;
        fd = -1;
        return f;
    }
};

QString cleanAbsolute(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

FileRefusal refusalOfErrno(int e)
{
    if (e == ENOENT || e == ENOTDIR)
        return FileRefusal::Missing;
    return FileRefusal::Unreadable;
}

// Opens the folder `folder` itself: its parent as the system finds it (the
// user's own layout), its own name without following a link.
int openFolderItself(const QString& folder, FileRefusal* why)
{
    const QFileInfo info(folder);
    const QString name = info.fileName();
    if (name.isEmpty()) { // the root folder
        const int fd = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            tell(why, FileRefusal::Unreadable);
        return fd;
    }
    const QByteArray parentName = QFile::encodeName(info.path());
    Fd parent(::open(parentName.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (parent.fd < 0) {
        tell(why, refusalOfErrno(errno));
        return -1;
    }
    const QByteArray own = QFile::encodeName(name);
    const int fd = ::openat(parent.fd, own.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int e = errno;
        struct stat st {};
        if (::fstatat(parent.fd, own.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
            tell(why, FileRefusal::Link);
        else if (e == ENOTDIR)
            tell(why, FileRefusal::NotRegular);
        else
            tell(why, refusalOfErrno(e));
    }
    return fd;
}

// Opens the folder that holds the last part of `path`, walking down from
// `folder` (which must hold `path` as written) without following a link;
// the last part comes back in `leaf`. -1 with the reason when refused.
int openFolderOf(const QString& path, const QString& folder, QByteArray* leaf, FileRefusal* why)
{
    const QString root = cleanAbsolute(folder);
    const QString file = cleanAbsolute(path);
    const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    if (file == root) {
        tell(why, FileRefusal::NotRegular);
        return -1;
    }
    if (!file.startsWith(prefix)) {
        tell(why, FileRefusal::Outside);
        return -1;
    }
    const QStringList parts = file.mid(prefix.size()).split(QLatin1Char('/'));
    Fd dir(openFolderItself(root, why));
    if (dir.fd < 0)
        return -1;
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        const QByteArray part = QFile::encodeName(parts.at(i));
        const int next = ::openat(dir.fd, part.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            const int e = errno;
            struct stat st {};
            // A link among the folders below leads somewhere else.
            if (::fstatat(dir.fd, part.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
                tell(why, FileRefusal::Outside);
            else
                tell(why, refusalOfErrno(e));
            return -1;
        }
        ::close(dir.fd);
        dir.fd = next;
    }
    *leaf = QFile::encodeName(parts.last());
    return dir.release();
}

// The reason for a failed open of the last part.
FileRefusal refusalOfOpen(int e, int dirFd, const QByteArray& leaf)
{
    struct stat st {};
    const int r = dirFd >= 0 ? ::fstatat(dirFd, leaf.constData(), &st, AT_SYMLINK_NOFOLLOW)
                             : ::lstat(leaf.constData(), &st);
    if (e == ELOOP || (r == 0 && S_ISLNK(st.st_mode)))
        return FileRefusal::Link;
    return refusalOfErrno(e);
}

// Opens the descriptor; -1 with the reason when refused.
int openChecked(const QString& path, const QString& folder, FileRefusal* why)
{
    tell(why, FileRefusal::None);
    if (path.isEmpty()) {
        tell(why, FileRefusal::Missing);
        return -1;
    }
    const int flags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    int fd = -1;
    if (folder.isEmpty()) {
        const QByteArray name = QFile::encodeName(path);
        fd = ::open(name.constData(), flags);
        if (fd < 0) {
            tell(why, refusalOfOpen(errno, -1, name));
            return -1;
        }
    } else {
        QByteArray leaf;
        const Fd dir(openFolderOf(path, folder, &leaf, why));
        if (dir.fd < 0)
            return -1;
        fd = ::openat(dir.fd, leaf.constData(), flags);
        if (fd < 0) {
            tell(why, refusalOfOpen(errno, dir.fd, leaf));
            return -1;
        }
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        tell(why, FileRefusal::NotRegular);
        return -1;
    }
    // Reads block again as usual (the flag only kept a pipe from holding the open).
    const int now = ::fcntl(fd, F_GETFL);
    if (now >= 0)
        ::fcntl(fd, F_SETFL, now & ~O_NONBLOCK);
    return fd;
}

std::unique_ptr<QFile> wrap(int fd, QIODevice::OpenMode mode, FileRefusal* why)
{
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, mode | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        tell(why, FileRefusal::Unreadable);
        return nullptr;
    }
    return file;
}

FileStamp stampOf(const struct stat& st)
{
    return FileStamp{static_cast<qint64>(st.st_size),
                     static_cast<qint64>(st.st_mtim.tv_sec) * 1000000000LL + static_cast<qint64>(st.st_mtim.tv_nsec)};
}

// Writes [from, to) of `in` at the same place of `out`, past both QFiles
// buffers and positions.
bool copyRange(int in, int out, qint64 from, qint64 to)
{
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (qint64 pos = from; pos < to;) {
        const ssize_t n = ::pread(in, block.data(), static_cast<size_t>(std::min<qint64>(to - pos, block.size())), pos);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::pwrite(out, block.constData() + done, static_cast<size_t>(n - done), pos + done);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return false;
            done += w;
        }
        pos += n;
    }
    return true;
}

// The bytes of `fd` that hold data (its holes left out), as far as the
// system tells; the whole size when it cannot.
qint64 dataBytes(int fd, qint64 size)
{
    qint64 total = 0;
    for (qint64 pos = 0; pos < size;) {
        const off_t data = ::lseek(fd, pos, SEEK_DATA);
        if (data < 0)
            return errno == ENXIO ? total : size;
        off_t hole = ::lseek(fd, data, SEEK_HOLE);
        if (hole < 0 || hole > size)
            hole = size;
        total += hole - data;
        pos = hole;
    }
    return total;
}

struct CopyLimit {
    QMutex lock;
    QString file;
    qint64 bytes = -1;
};

CopyLimit& copyLimit()
{
    static CopyLimit limit;
    return limit;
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
    // The size read, not the size told: the file may grow meanwhile. Read
    // a stretch at a time, so that a high limit (documents may be hundreds
    // of megabytes) does not take that much room for every small picture.
    QByteArray data;
    if (maxBytes < 0) {
        data = f->readAll();
    } else {
        // What the file told first; a stretch at a time only if it grew.
        const qint64 told = f->size();
        constexpr qint64 kStretch = 1 << 20;
        data.reserve(static_cast<qsizetype>(std::min(told, maxBytes)) + 1);
        while (data.size() <= maxBytes) {
            const qsizetype at = data.size();
            const qint64 want = std::min<qint64>(maxBytes + 1 - at, at < told ? told + 1 - at : kStretch);
            data.resize(at + static_cast<qsizetype>(want));
            const qint64 got = f->read(data.data() + at, want);
            data.resize(at + static_cast<qsizetype>(std::max<qint64>(got, 0)));
            if (got < want)
                break;
        }
        data.squeeze();
    }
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

bool copyFileData(QFile& in, QFile& out, const QString& outFolder, FileRefusal* why)
{
    tell(why, FileRefusal::None);
    const qint64 size = in.size();
    if (size > documentCopyLimit()) {
        tell(why, FileRefusal::TooLarge);
        return false;
    }
    const int fd = in.handle();
    const qint64 data = fd >= 0 ? dataBytes(fd, size) : size;
    const QStorageInfo storage(outFolder);
    if (storage.isValid() && storage.bytesAvailable() >= 0 && data > storage.bytesAvailable()) {
        tell(why, FileRefusal::NoSpace);
        return false;
    }
    const int outFd = out.handle();
    bool ok = fd >= 0 && outFd >= 0 && out.flush();
    for (qint64 pos = 0; ok && pos < size;) {
        const off_t start = ::lseek(fd, pos, SEEK_DATA);
        if (start < 0) {
            if (errno != ENXIO) // no hole support here: the rest as it is
                ok = copyRange(fd, outFd, pos, size);
            break;
        }
        off_t hole = ::lseek(fd, start, SEEK_HOLE);
        if (hole < 0 || hole > size)
            hole = size;
        ok = copyRange(fd, outFd, start, hole);
        pos = hole;
    }
    // A trailing hole is kept by the size alone.
    ok = ok && out.resize(size);
    if (!ok)
        tell(why, FileRefusal::Unreadable);
    return ok;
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
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
        tell(why, FileRefusal::Unreadable);
        return false;
    }
    const bool ok = copyFileData(*in, out, existing.absolutePath(), why);
    if (ok)
        out.setFileTime(in->fileTime(QFileDevice::FileModificationTime), QFileDevice::FileModificationTime);
    out.close();
    if (!ok)
        out.remove();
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

std::optional<FileStamp> stampInsideFolder(const QString& path, const QString& folder, FileRefusal* why)
{
    const int fd = openChecked(path, folder, why);
    if (fd < 0)
        return std::nullopt;
    const Fd file(fd);
    struct stat st {};
    if (::fstat(file.fd, &st) != 0) {
        tell(why, FileRefusal::Unreadable);
        return std::nullopt;
    }
    return stampOf(st);
}

bool removeInsideFolder(const QString& path, const QString& folder, const FileStamp* unchanged, FileRefusal* why)
{
    tell(why, FileRefusal::None);
    if (path.isEmpty() || folder.isEmpty()) {
        tell(why, path.isEmpty() ? FileRefusal::Missing : FileRefusal::Outside);
        return false;
    }
    QByteArray leaf;
    const Fd dir(openFolderOf(path, folder, &leaf, why));
    if (dir.fd < 0)
        return false;
    struct stat st {};
    if (::fstatat(dir.fd, leaf.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        tell(why, refusalOfErrno(errno));
        return false;
    }
    if (S_ISLNK(st.st_mode)) {
        tell(why, FileRefusal::Link);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        tell(why, FileRefusal::NotRegular);
        return false;
    }
    if (unchanged && !(stampOf(st) == *unchanged)) {
        tell(why, FileRefusal::Changed);
        return false;
    }
    if (::unlinkat(dir.fd, leaf.constData(), 0) != 0) {
        tell(why, refusalOfErrno(errno));
        return false;
    }
    return true;
}

std::unique_ptr<QFile> createInsideFolder(const QString& folder, const QString& name, FileRefusal* why)
{
    tell(why, FileRefusal::None);
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String(".") || name == QLatin1String("..")) {
        tell(why, FileRefusal::Outside);
        return nullptr;
    }
    // A database or a side file of one, wherever it lies, could be taken by
    // SQLite as a project's own: played back, replayed or opened.
    if (db::isDatabaseFileName(name)) {
        tell(why, FileRefusal::DatabaseName);
        return nullptr;
    }
    const Fd dir(openFolderItself(cleanAbsolute(folder), why));
    if (dir.fd < 0)
        return nullptr;
    const QByteArray leaf = QFile::encodeName(name);
    const int fd = ::openat(dir.fd, leaf.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0) {
        tell(why, errno == EEXIST ? FileRefusal::NotRegular : refusalOfOpen(errno, dir.fd, leaf));
        return nullptr;
    }
    return wrap(fd, QIODevice::WriteOnly, why);
}

FileRefusal checkFolderWay(const QString& folder, const QString& base)
{
    const QString target = cleanAbsolute(folder);
    QString from = base.isEmpty() ? QString() : cleanAbsolute(base);
    if (!from.isEmpty() && !from.endsWith(QLatin1Char('/')))
        from += QLatin1Char('/');
    // The folders to look at: below `base` (the user's own) each one down to
    // the target; elsewhere the target alone.
    QStringList steps;
    if (!from.isEmpty() && target.startsWith(from)) {
        QString step = from;
        for (const QString& part : target.mid(from.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            step += part;
            steps << step;
            step += QLatin1Char('/');
        }
    } else {
        steps << target;
    }
    for (const QString& step : std::as_const(steps)) {
        FileRefusal why = FileRefusal::None;
        const int fd = openFolderItself(step, &why);
        if (fd < 0)
            return why;
        ::close(fd);
    }
    return FileRefusal::None;
}

qint64 documentCopyLimit()
{
    CopyLimit& limit = copyLimit();
    QMutexLocker hold(&limit.lock);
    const QString file = Registry::fileName();
    if (limit.bytes < 0 || limit.file != file) {
        int mb = kDefaultDocumentCopyLimitMB;
        // A registry that is not there yet is not made for this.
        if (QFileInfo::exists(file)) {
            Registry reg;
            if (reg.openKey(QString::fromLatin1(kDocumentCopyLimitKey), false))
                mb = reg.readInteger(QString::fromLatin1(kDocumentCopyLimitName), kDefaultDocumentCopyLimitMB);
        }
        if (mb <= 0)
            mb = kDefaultDocumentCopyLimitMB;
        limit.bytes = static_cast<qint64>(mb) * 1024 * 1024;
        limit.file = file;
    }
    return limit.bytes;
}

void refreshDocumentCopyLimit()
{
    CopyLimit& limit = copyLimit();
    QMutexLocker hold(&limit.lock);
    limit.bytes = -1;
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
    case FileRefusal::DatabaseName:
        return "named as a database or its side file";
    case FileRefusal::Unreadable:
        return "unreadable";
    case FileRefusal::TooLarge:
        return "too large";
    case FileRefusal::NoSpace:
        return "no room on the disk";
    case FileRefusal::Changed:
        return "changed since it was added";
    }
    return "unreadable";
}

} // namespace kl
