#include "common/utils/OutputFolder.h"

#include "common/strings/FormatText.h"
#include "common/strings/UIStrings.h"
#include "common/utils/FolderUtils.h"
#include "platform/core/Error.h"
#include "platform/core/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QMutex>
#include <QRandomGenerator>

#include <memory>

namespace kl {

namespace {

struct RunState {
    QMutex mutex;
    QString folder;
    std::unique_ptr<QLockFile> lock;
};

RunState& state()
{
    static RunState s;
    return s;
}

[[noreturn]] void failFolder(const QString& path)
{
    throw Error(formatText(GetUIString(LocRes::sErrChartFolder), {QDir::toNativeSeparators(path)}));
}

QString outputBase()
{
    return dataDir() + QStringLiteral("output");
}

// A lock that only a running program holds: a lock file of a program that
// has ended is stale at once, whatever its age.
std::unique_ptr<QLockFile> makeLock(const QString& path)
{
    auto lock = std::make_unique<QLockFile>(path);
    lock->setStaleLockTime(0);
    return lock;
}

// Removes the run folders (and lone lock files) whose lock no running program holds.
void removeStaleRuns(const QString& base)
{
    QDir dir(base);
    const QFileInfoList entries =
        dir.entryInfoList({QStringLiteral("run-*")}, QDir::Dirs | QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo& e : entries) {
        if (e.isSymLink())
            continue;
        QString folder;
        if (e.isDir())
            folder = e.absoluteFilePath();
        else if (e.fileName().endsWith(QLatin1String(".lock")))
            folder = e.absoluteFilePath().chopped(5);
        else
            continue;
        if (folder == state().folder)
            continue;
        auto lock = makeLock(folder + QStringLiteral(".lock"));
        if (!lock->tryLock(0))
            continue; // a running program's folder
        const QFileInfo f(folder);
        if (f.exists() && f.isDir() && !f.isSymLink())
            DeleteFolder(folder);
        lock->unlock();
    }
}

} // namespace

QString outputRunFolder()
{
    RunState& s = state();
    QMutexLocker locker(&s.mutex);
    if (!s.folder.isEmpty() && QFileInfo(s.folder).isDir())
        return s.folder;
    const QString base = outputBase();
    const QFileInfo bi(base);
    if ((bi.exists() && (!bi.isDir() || bi.isSymLink())) || !QDir().mkpath(base))
        failFolder(base);
    if (s.folder.isEmpty()) {
        removeStaleRuns(base);
        static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
        for (int attempt = 0; attempt < 100 && s.folder.isEmpty(); ++attempt) {
            QString name = QStringLiteral("run-");
            for (int i = 0; i < 6; ++i)
                name += QLatin1Char(kChars[QRandomGenerator::global()->bounded(36)]);
            const QString folder = QDir(base).filePath(name);
            auto lock = makeLock(folder + QStringLiteral(".lock"));
            if (QFileInfo::exists(folder) || !lock->tryLock(0))
                continue;
            if (!QDir().mkdir(folder))
                failFolder(folder);
            s.folder = folder;
            s.lock = std::move(lock);
        }
        if (s.folder.isEmpty())
            failFolder(base);
    } else if (!QDir().mkpath(s.folder)) {
        failFolder(s.folder);
    }
    return s.folder;
}

QString outputSubFolder(const QString& name, bool withImages)
{
    const QString folder = QDir(outputRunFolder()).filePath(name);
    if (!QDir().mkpath(folder))
        failFolder(folder);
    if (withImages && !QDir().mkpath(QDir(folder).filePath(QStringLiteral("images"))))
        failFolder(QDir(folder).filePath(QStringLiteral("images")));
    return folder;
}

QString chartTabFolder(int tabNo)
{
    return outputSubFolder(QStringLiteral("tab%1").arg(tabNo), true);
}

void removeOutputRunFolder()
{
    RunState& s = state();
    QMutexLocker locker(&s.mutex);
    if (s.folder.isEmpty())
        return;
    DeleteFolder(s.folder);
    s.lock.reset(); // unlocking removes the lock file
    s.folder.clear();
}

} // namespace kl
