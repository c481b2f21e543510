#include "platform/web/EngineStart.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>

#include <unistd.h>

namespace kl::web {

namespace {

void addEngineSwitch(const QByteArray& flag)
{
    const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.split(' ').contains(flag))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", (flags.isEmpty() ? QByteArray() : flags + ' ') + flag);
}

} // namespace

void prepareEngineStart()
{
    // No page of the program talks to peers: WebRTC's connections (STUN and
    // TURN servers, peers) bypass the request check that holds every other
    // request of a page, so the engine sends no WebRTC over UDP unless
    // through a proxy, which the program never sets.
    addEngineSwitch("--force-webrtc-ip-handling-policy=disable_non_proxied_udp");
    if (::geteuid() != 0)
        return;
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    addEngineSwitch("--no-sandbox");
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
