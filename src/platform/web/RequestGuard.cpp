/*
 * Checks each request of a page against the rule its owner gives at that moment. File addresses
 * are judged by folder, network addresses by host, and other schemes pass. A refused request is
 * blocked at once and announced afterwards through the blocked signal.
 */
#include "platform/web/RequestGuard.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaObject>

namespace kl::web {

namespace {

bool isNetworkScheme(const QString& scheme)
{
    static const QStringList kNetwork = {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("ws"),
                                         QStringLiteral("wss"), QStringLiteral("ftp")};
    return kNetwork.contains(scheme);
}

bool startsInside(const QString& path, const QString& folder)
{
    if (folder.isEmpty() || path.isEmpty())
        return false;
    // The closing slash keeps neighbours out: "/maps" becomes "/maps/", which "/maps2/a.js" does
    // not start with.
    const QString root = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    return path.startsWith(root);
}

} // namespace

bool RequestRule::isInside(const QString& path, const QString& folder)
{
    if (folder.isEmpty() || !QDir::isAbsolutePath(path))
        return false;
    const QString cleanFolder = QDir::cleanPath(QDir(folder).absolutePath());
    if (!startsInside(QDir::cleanPath(path), cleanFolder))
        return false;
    // A link inside the folder may lead anywhere: where it ends counts.
    const QFileInfo info(path);
    // A missing file has no real path to compare, so the check of the written path decides. A
    // broken link goes on and is refused below, as its canonical path is empty.
    if (!info.exists() && !info.isSymLink())
        return true;
    const QString real = info.canonicalFilePath();
    const QString realFolder = QFileInfo(cleanFolder).canonicalFilePath();
    return !real.isEmpty() && !realFolder.isEmpty() && startsInside(real, realFolder);
}

bool RequestRule::allows(const QUrl& url) const
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("file"))
        return isInside(url.toLocalFile(), folder);
    if (!isNetworkScheme(scheme))
        return true; // the page's own data, the engine's own pages
    const QString host = url.host().toLower();
    if (host.isEmpty())
        return false;
    for (const QString& allowed : hosts) {
        const QString a = allowed.toLower();
        // The added dot limits the match to sub-domains: "example.org" admits "a.example.org" but
        // not "badexample.org".
        if (!a.isEmpty() && (host == a || host.endsWith(QLatin1Char('.') + a)))
            return true;
    }
    return false;
}

RequestGuard::RequestGuard(RuleSource rule, QObject* parent)
    : QWebEngineUrlRequestInterceptor(parent)
    , rule_(std::move(rule))
{
}

void RequestGuard::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    const QUrl url = info.requestUrl();
    // Without a rule source everything is blocked.
    if (rule_ && rule_().allows(url))
        return;
    info.block(true);
    // Queued, so receivers run after the interceptor has returned; the address is copied because
    // info is valid only during the call.
    QMetaObject::invokeMethod(this, [this, url] { Q_EMIT blocked(url); }, Qt::QueuedConnection);
}

} // namespace kl::web
