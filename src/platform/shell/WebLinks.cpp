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

QUrl dataWebLink(const QString& text)
{
    QString link = text.trimmed();
    if (link.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
        link.prepend(QStringLiteral("http://"));
    link.replace(QLatin1Char('"'), QStringLiteral("%22"));
    const QUrl url(link, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if ((scheme != QLatin1String("http") && scheme != QLatin1String("https")) || !isOpenableWebLink(url))
        return {};
    return url;
}

bool openDataLink(const QString& text)
{
    const QUrl url = dataWebLink(text);
    return !url.isEmpty() && openWebLink(url);
}

bool openLocalFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
}

} // namespace kl::shell
