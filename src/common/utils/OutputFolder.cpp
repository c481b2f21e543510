#include "common/utils/OutputFolder.h"

#include "common/strings/FormatText.h"
#include "common/strings/UIStrings.h"
#include "platform/core/Error.h"
#include "platform/core/Paths.h"
#include "platform/core/RunFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>

#include <memory>

namespace kl {

namespace {

const QString kRunPrefix = QStringLiteral("run-");

struct RunState {
    QMutex mutex;
    std::unique_ptr<RunFolder> run;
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

} // namespace

QString outputRunFolder()
{
    RunState& s = state();
    QMutexLocker locker(&s.mutex);
    const QString base = outputBase();
    const QFileInfo bi(base);
    if (bi.exists() && (!bi.isDir() || bi.isSymLink()))
        failFolder(base);
    // The pages and pictures of the user's project are the user's alone.
    if (!RunFolder::makePrivateFolder(base))
        failFolder(base);
    if (s.run) {
        if (!RunFolder::makePrivateFolder(s.run->path()))
            failFolder(s.run->path());
        return s.run->path();
    }
    // Folders of programs that ended without removing theirs go first.
    RunFolder::removeDead(base, kRunPrefix);
    auto run = std::make_unique<RunFolder>(base, kRunPrefix);
    if (run->path().isEmpty())
        failFolder(base);
    s.run = std::move(run);
    return s.run->path();
}

QString outputSubFolder(const QString& name, bool withImages)
{
    const QString folder = QDir(outputRunFolder()).filePath(name);
    if (!RunFolder::makePrivateFolder(folder))
        failFolder(folder);
    if (withImages && !RunFolder::makePrivateFolder(QDir(folder).filePath(QStringLiteral("images"))))
        failFolder(QDir(folder).filePath(QStringLiteral("images")));
    return folder;
}

QString outputTempFolder()
{
    return outputSubFolder(QStringLiteral("temp"), false);
}

QString chartTabFolder(int tabNo)
{
    return outputSubFolder(QStringLiteral("tab%1").arg(tabNo), true);
}

int removeDeadOutputRuns()
{
    const QFileInfo bi(outputBase());
    if (!bi.isDir() || bi.isSymLink())
        return 0;
    return RunFolder::removeDead(outputBase(), kRunPrefix);
}

void removeOutputRunFolder()
{
    RunState& s = state();
    QMutexLocker locker(&s.mutex);
    s.run.reset(); // removes the folder and releases its lock
}

} // namespace kl
