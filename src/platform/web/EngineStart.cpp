#include "platform/web/EngineStart.h"

#include <QByteArrayList>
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

// Sets a switch to the program's value, dropping any other value given for
// it (or for the switches named in `rivals`) from the environment first.
void setEngineSwitch(const QByteArray& name, const QByteArray& value, const QList<QByteArray>& rivals = {})
{
    QList<QByteArray> kept;
    for (const QByteArray& flag : qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").split(' ')) {
        const QByteArray key = flag.left(flag.indexOf('=') < 0 ? flag.size() : flag.indexOf('='));
        if (!flag.isEmpty() && key != name && !rivals.contains(key))
            kept << flag;
    }
    kept << QByteArray(name + '=' + value);
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", kept.join(' '));
}

// The hosts that go to the network directly, each with its sub-domains; the
// engine's switches are split at blanks, so none may hold one.
QByteArray directHostList(const QStringList& directHosts)
{
    // Loopback addresses too go through the proxy: the engine would send
    // them past it otherwise.
    QByteArrayList rules{QByteArrayLiteral("<-loopback>")};
    for (const QString& host : directHosts) {
        const QByteArray h = host.trimmed().toLower().toUtf8();
        if (h.isEmpty() || h.contains(' ') || h.contains(';') || h.contains(','))
            continue;
        rules << h << QByteArray("*." + h);
    }
    return rules.join(';');
}

} // namespace

void prepareEngineStart(const QStringList& directHosts)
{
    // No page of the program talks to peers or servers of its own choosing.
    // Some connections of a page pass no request check: WebRTC's (STUN and
    // TURN servers, peers), a connection made ahead of time, WebTransport.
    // So the engine sends no WebRTC over UDP unless through a proxy, and every
    // connection it makes goes through a proxy at port 0, which takes none,
    // save those to the hosts the map pages load their provider from (their
    // requests are checked as any other).
    setEngineSwitch("--force-webrtc-ip-handling-policy", "disable_non_proxied_udp");
    setEngineSwitch("--proxy-server", "http://127.0.0.1:0",
                    {"--no-proxy-server", "--proxy-pac-url", "--proxy-auto-detect", "--winhttp-proxy-resolver"});
    setEngineSwitch("--proxy-bypass-list", directHostList(directHosts));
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
