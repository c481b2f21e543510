#include "platform/core/RunFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>

namespace kl {

namespace {

const QString kLockName = QStringLiteral(".lock");

} // namespace

RunFolder::RunFolder(const QString& parent, const QString& prefix)
{
    if (!QDir().mkpath(parent))
        return;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = prefix + QString::number(QRandomGenerator::global()->generate() % 1000000, 36).rightJustified(4, u'0');
        const QString candidate = QDir(parent).filePath(name);
        if (!QDir(parent).mkdir(name))
            continue; // taken
        auto lock = std::make_unique<QLockFile>(QDir(candidate).filePath(kLockName));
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
    lock_->unlock();
    QDir(path_).removeRecursively();
}

int RunFolder::removeDead(const QString& parent, const QString& prefix)
{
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
