/*
 * Keeps a process-wide, mutex-guarded count of the connections holding each file, so that other
 * code can avoid opening a held file itself. Files are compared by device and inode, so links and
 * different spellings of a path meet in one entry. Each holdFile() is undone by releaseFile() with
 * the same owner.
 */
#include "platform/db/HeldFiles.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>

#include <map>

#include <sys/stat.h>

namespace kl::db {

namespace {

struct Held {
    QMutex mutex;
    std::map<FileKey, int> files;           // connections holding each file
    std::map<const void*, FileKey> owners;  // the file each connection holds
};

Held& held()
{
    static Held h;
    return h;
}

} // namespace

std::optional<FileKey> fileKey(const QString& path)
{
    struct stat st {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return FileKey{static_cast<quint64>(st.st_dev), static_cast<quint64>(st.st_ino)};
}

void holdFile(const void* owner, const QString& path)
{
    const auto key = fileKey(path);
    if (!key)
        return;
    QMutexLocker lock(&held().mutex);
    // A repeated hold by one owner counts once, as a single release removes it.
    if (held().owners.count(owner))
        return;
    held().owners[owner] = *key;
    ++held().files[*key];
}

void releaseFile(const void* owner)
{
    QMutexLocker lock(&held().mutex);
    const auto o = held().owners.find(owner);
    if (o == held().owners.end())
        return;
    // The remembered key is used, so release works even after the file was renamed or deleted.
    const auto it = held().files.find(o->second);
    if (it != held().files.end() && --it->second <= 0)
        held().files.erase(it);
    held().owners.erase(o);
}

bool isFileHeld(const QString& path)
{
    const auto key = fileKey(path);
    if (!key)
        return false;
    QMutexLocker lock(&held().mutex);
    return held().files.count(*key) > 0;
}

QByteArray readUnheldHead(const QString& path, qint64 bytes, bool* isHeld, QString* error)
{
    *isHeld = false;
    const auto key = fileKey(path);
    // A connection that starts holding the file meanwhile waits for the read to end.
    QMutexLocker lock(&held().mutex);
    if (key && held().files.count(*key) > 0) {
        *isHeld = true;
        return {};
    }
    // Declared after the lock, `f` closes before the mutex is released, so no connection can
    // register in between and lose its locks to that close.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return {};
    }
    return f.read(bytes);
}

} // namespace kl::db
