#include "platform/shell/WebLinks.h"

#include "platform/shell/OpenUrl.h"

#include <QDesktopServices>
#include <QFileInfo>

namespace kl::shell {

bool isOpenableWebLink(const QUrl& url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QStringLiteral("mailto"))
        return !url.path().isEmpty();
    return (scheme == QStringLiteral("http") || scheme == QStringLiteral("https")) && !url.host().isEmpty();
}

bool openWebLink(const QUrl& url)
{
    if (!isOpenableWebLink(url))
        return false;
    // Through the one opener, which tests may replace.
    return openUrl(url);
}

bool openWebLink(const QString& url)
{
    return openWebLink(QUrl(url.trimmed(), QUrl::StrictMode));
}

bool openLocalFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return false;
    // Through the one opener, which tests may replace.
    return openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
}

} // namespace kl::shell
