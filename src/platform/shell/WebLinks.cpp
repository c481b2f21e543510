#include "platform/shell/WebLinks.h"

#include "platform/shell/OpenUrl.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QRegularExpression>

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

QUrl dataLinkUrl(const QString& text, bool email)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    if (email) {
        static const QRegularExpression address(QStringLiteral("^[^@\\s:/\\\\]+@[^@\\s:/\\\\]+$"));
        if (!address.match(t).hasMatch())
            return {};
        const QUrl url(QStringLiteral("mailto:") + QString::fromLatin1(QUrl::toPercentEncoding(t, "@")),
                       QUrl::StrictMode);
        return isOpenableWebLink(url) ? url : QUrl();
    }
    QString link = t;
    if (link.startsWith(QStringLiteral("www."), Qt::CaseInsensitive))
        link.prepend(QStringLiteral("http://"));
    // Double quotes in an address are its data, not a delimiter.
    link.replace(QLatin1Char('"'), QStringLiteral("%22"));
    const QUrl url(link, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (scheme != QStringLiteral("http") && scheme != QStringLiteral("https"))
        return {};
    return isOpenableWebLink(url) ? url : QUrl();
}

bool openDataLink(const QString& text, bool email)
{
    const QUrl url = dataLinkUrl(text, email);
    return !url.isEmpty() && openWebLink(url);
}

QUrl phoneLinkUrl(const QString& text)
{
    const QString t = text.trimmed();
    static const QRegularExpression number(QStringLiteral("^\\+?[0-9(][0-9 ()\\-.]*$"));
    if (t.isEmpty() || t.size() > 64 || !number.match(t).hasMatch())
        return {};
    return QUrl(QStringLiteral("callto:") + QString::fromLatin1(QUrl::toPercentEncoding(t, "+()-.")), QUrl::StrictMode);
}

bool openPhoneLink(const QString& text)
{
    const QUrl url = phoneLinkUrl(text);
    // A phone number is no web link: it goes to the desktop's handler directly.
    return url.isValid() && !url.isEmpty() && openUrl(url);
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
