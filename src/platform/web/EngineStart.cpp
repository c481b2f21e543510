#include "platform/web/EngineStart.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>

#include <unistd.h>

namespace kl::web {

void prepareEngineStart()
{
    if (::geteuid() != 0)
        return;
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.split(' ').contains("--no-sandbox"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", (flags.isEmpty() ? QByteArray() : flags + ' ') + "--no-sandbox");
}

QString missingEngineHelper()
{
    // The places the engine looks for its helper, in its order.
    static const QString kHelper = QStringLiteral("QtWebEngineProcess");
    QStringList candidates;
    const QString named = qEnvironmentVariable("QTWEBENGINEPROCESS_PATH");
    if (!named.isEmpty()) {
        candidates << named;
    } else {
        if (QCoreApplication::instance())
            candidates << QDir(QCoreApplication::applicationDirPath()).filePath(kHelper);
        candidates << QDir(QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath)).filePath(kHelper);
    }
    for (const QString& c : candidates) {
        const QFileInfo fi(c);
        if (fi.isFile() && fi.isExecutable())
            return {};
    }
    return QDir::toNativeSeparators(candidates.last());
}

QString engineStartProblem()
{
    const QString helper = missingEngineHelper();
    if (helper.isEmpty())
        return {};
    return QStringLiteral("The browser engine cannot start: its helper program %1 was not found.").arg(helper);
}

} // namespace kl::web
