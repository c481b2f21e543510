/*
 * Gives each run of a job a locked scratch folder and clears away those of dead runs, with helpers
 * that restrict files and folders to their owner. The constructor claims a name by creating the
 * folder, then locks a file in it; the destructor unlocks and deletes. removeDead() tries the same
 * lock on each matching folder and deletes where it gets it. Both sides must therefore use the
 * same lock name and stale time.
 */
#include "platform/core/RunFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>

namespace kl {

namespace {

const QString kLockName = QStringLiteral(".lock");

constexpr QFile::Permissions kPrivateFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
constexpr QFile::Permissions kPrivateFile = QFile::ReadOwner | QFile::WriteOwner;

} // namespace

RunFolder::RunFolder(const QString& parent, const QString& prefix)
{
    if (!QDir().mkpath(parent))
        return;
    for (int attempt = 0; attempt < 100; ++attempt) {
        // A value below 1000000 fits four base-36 digits, as 36^4 is 1679616; 35 becomes "000z".
        const QString name = prefix + QString::number(QRandomGenerator::global()->generate() % 1000000, 36).rightJustified(4, u'0');
        const QString candidate = QDir(parent).filePath(name);
        if (!QDir(parent).mkdir(name, kPrivateFolder))
            continue; // taken
        auto lock = std::make_unique<QLockFile>(QDir(candidate).filePath(kLockName));
        // 0 turns off expiry by age, so a run longer than QLockFile's default limit keeps its
        // folder; a lock whose process is gone can still be taken over.
        lock->setStaleLockTime(0);
        if (!lock->tryLock(0)) {
            QDir(candidate).removeRecursively();
            continue;
        }
        path_ = candidate;
        lock_ = std::move(lock);
        return;
    }
}

RunFolder::~RunFolder()
{
    if (path_.isEmpty())
        return;
    // Unlocked first, since Windows does not delete a lock file that is still open.
    lock_->unlock();
    QDir(path_).removeRecursively();
}

bool RunFolder::makePrivateFolder(const QString& path)
{
    const QFileInfo info(path);
    if (info.isSymLink() || (info.exists() && !info.isDir()))
        return false;
    if (!info.exists()) {
        const QString parent = info.absolutePath();
        // The recursion stops at the first folder that exists; that one and those above it keep
        // their rights.
        if (!QFileInfo(parent).isDir() && !makePrivateFolder(parent))
            return false;
        // mkdir also fails when another process has just made the folder, which is good enough
        // here.
        if (!QDir(parent).mkdir(info.fileName(), kPrivateFolder) && !QFileInfo(path).isDir())
            return false;
    }
    return QFile::setPermissions(path, kPrivateFolder);
}

bool RunFolder::writePrivateFile(const QString& path, const QByteArray& bytes)
{
    const QFileInfo info(path);
    // remove() takes away a link itself, not its target; a folder at this path is refused.
    if ((info.exists() || info.isSymLink()) && (info.isDir() || !QFile::remove(path)))
        return false;
    QFile f(path);
    // Made anew with the user's rights only: no other file is written through.
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly, kPrivateFile))
        return false;
    // Flushing here brings out a full disk while the partial file can still be removed.
    const bool ok = f.write(bytes) == bytes.size() && f.flush();
    f.close();
    if (!ok)
        QFile::remove(path);
    return ok;
}

void RunFolder::makePrivate(const QString& folder)
{
    const QFileInfo top(folder);
    if (top.isSymLink() || !top.isDir())
        return;
    QFile::setPermissions(folder, kPrivateFolder);
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo f(it.next());
        if (f.isSymLink())
            continue;
        if (f.isDir())
            QFile::setPermissions(f.filePath(), kPrivateFolder);
        else if (f.isFile())
            QFile::setPermissions(f.filePath(), kPrivateFile);
    }
}

int RunFolder::removeDead(const QString& parent, const QString& prefix)
{
    // An empty parent would mean the current folder to QDir.
    if (parent.isEmpty())
        return 0;
    int removed = 0;
    const QFileInfoList found = QDir(parent).entryInfoList({prefix + QLatin1Char('*')},
                                                           QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System);
    for (const QFileInfo& f : found) {
        if (f.isSymLink() || !f.isDir())
            continue;
        QLockFile lock(QDir(f.filePath()).filePath(kLockName));
        lock.setStaleLockTime(0);
        // Held by a living run: not ours to touch.
        if (!lock.tryLock(0))
            continue;
        lock.unlock();
        if (QDir(f.filePath()).removeRecursively())
            ++removed;
    }
    return removed;
}

} // namespace kl
