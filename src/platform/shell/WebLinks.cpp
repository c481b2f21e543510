/*
 * Decides which links and documents may go to the desktop, and hands accepted links to openUrl.
 * Text from a data field becomes a strict URL or an empty one in dataLinkUrl; openWebLink then
 * checks the scheme again and strips mail links to their address. Local files take another path:
 * openLocalFile tests only that the path exists, so a caller that needs the type judged must ask
 * isOpenableDocument first.
 */
#include "platform/shell/WebLinks.h"

#include "platform/shell/OpenUrl.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QRegularExpression>

namespace kl::shell {

QUrl mailAddressOnly(const QUrl& url)
{
    if (url.scheme().compare(QStringLiteral("mailto"), Qt::CaseInsensitive) != 0)
        return url;
    // A mail link from data may carry "?attach=", "body=", "cc=" and the like,
    // which some mail programs act on: only the address is handed on.
    QUrl out;
    out.setScheme(QStringLiteral("mailto"));
    // Read encoded and set in a mode that understands percent codes, so a "%25" in the address is
    // not encoded a second time.
    out.setPath(url.path(QUrl::FullyEncoded), QUrl::TolerantMode);
    return out;
}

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
    return openUrl(mailAddressOnly(url));
}

bool openWebLink(const QString& url)
{
    // Strict parsing turns malformed text into an invalid URL, which is refused, where the
    // tolerant mode would try to mend it.
    return openWebLink(QUrl(url.trimmed(), QUrl::StrictMode));
}

QUrl dataLinkUrl(const QString& text, bool email)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    if (email) {
        // Exactly one "@" with text on both sides, and no space, colon or slash. Text that already
        // starts with "mailto:" therefore fails, as does a list of addresses.
        static const QRegularExpression address(QStringLiteral("^[^@\\s:/\\\\]+@[^@\\s:/\\\\]+$"));
        if (!address.match(t).hasMatch())
            return {};
        // Encoding keeps "?" from starting a query: "a?cc=b@c" becomes "mailto:a%3Fcc%3Db@c". The
        // result is plain ASCII, so fromLatin1 loses nothing.
        const QUrl url(QStringLiteral("mailto:") + QString::fromLatin1(QUrl::toPercentEncoding(t, "@")),
                       QUrl::StrictMode);
        return isOpenableWebLink(url) ? url : QUrl();
    }
    QString link = t;
    // Done before parsing, because text without a scheme would be refused below.
    if (link.startsWith(QStringLiteral("www."), Qt::CaseInsensitive))
        link.prepend(QStringLiteral("http://"));
    // Double quotes in an address are its data, not a delimiter.
    link.replace(QLatin1Char('"'), QStringLiteral("%22"));
    const QUrl url(link, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // Refuses mailto as well, which isOpenableWebLink alone would let through from a web field.
    if (scheme != QStringLiteral("http") && scheme != QStringLiteral("https"))
        return {};
    return isOpenableWebLink(url) ? url : QUrl();
}

bool openDataLink(const QString& text, bool email)
{
    const QUrl url = dataLinkUrl(text, email);
    return !url.isEmpty() && openWebLink(url);
}

bool openLocalFile(const QString& path)
{
    const QFileInfo info(path);
    // A folder exists too and is passed on.
    if (!info.exists())
        return false;
    // Through the one opener, which tests may replace.
    return openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
}

namespace {

// Refusals come before the accepted types, because many scripts also count as plain text: a shell
// script inherits text/plain and would otherwise be accepted.
bool openableType(const QMimeType& type)
{
    const QString name = type.name();
    // Whatever runs something when opened.
    static const QStringList refused = {
        QStringLiteral("application/x-desktop"), QStringLiteral("application/x-sharedlib"),
        QStringLiteral("application/x-msdownload"), QStringLiteral("application/x-msi"),
        QStringLiteral("application/x-bat"), QStringLiteral("application/x-perl"), QStringLiteral("text/x-python"),
        QStringLiteral("text/x-python3"), QStringLiteral("application/x-ruby"), QStringLiteral("application/x-php"),
        QStringLiteral("application/x-java-archive"), QStringLiteral("application/java-archive"),
        QStringLiteral("application/x-ms-shortcut"), QStringLiteral("application/x-csh"), QStringLiteral("text/x-tcl"),
        QStringLiteral("application/vnd.microsoft.portable-executable"), QStringLiteral("application/x-desktop"),
        QStringLiteral("application/x-trash")};
    // The substring tests catch whole families, such as "application/x-shellscript" and
    // "application/x-executable", without listing each.
    auto runs = [&](const QString& n) {
        return refused.contains(n) || n.contains(QLatin1String("script")) || n.contains(QLatin1String("executable"));
    };
    if (runs(name))
        return false;
    // A type missing from the list is still refused when it derives from one that runs.
    for (const QString& parent : type.allAncestors())
        if (runs(parent))
            return false;
    static const QStringList documents = {
        QStringLiteral("application/pdf"),        QStringLiteral("application/rtf"),
        QStringLiteral("application/msword"),     QStringLiteral("application/vnd.ms-excel"),
        QStringLiteral("application/vnd.ms-powerpoint"), QStringLiteral("application/postscript"),
        QStringLiteral("application/epub+zip"),   QStringLiteral("application/vnd.ms-xpsdocument"),
        QStringLiteral("application/oxps"),       QStringLiteral("application/xhtml+xml")};
    // Inheritance admits text formats such as CSV without naming them; the two prefixes cover the
    // office families.
    return name.startsWith(QLatin1String("image/")) || name.startsWith(QLatin1String("audio/"))
           || name.startsWith(QLatin1String("video/")) || type.inherits(QStringLiteral("text/plain"))
           || documents.contains(name) || name.startsWith(QLatin1String("application/vnd.oasis.opendocument."))
           || name.startsWith(QLatin1String("application/vnd.openxmlformats-officedocument."));
}

} // namespace

bool isOpenableDocument(const QString& path)
{
    const QFileInfo info(path);
    // Missing paths and folders end here.
    if (!info.isFile())
        return false;
    const QMimeDatabase db;
    const QMimeType byName = db.mimeTypeForFile(info, QMimeDatabase::MatchExtension);
    const QMimeType byContent = db.mimeTypeForFile(info, QMimeDatabase::MatchContent);
    bool known = false;
    // Each verdict can refuse alone: a shell script named "photo.png" is a picture by extension
    // but a script by content, so it is refused.
    for (const QMimeType& type : {byName, byContent}) {
        // The default type means not recognised. If one check gives it, the other decides; if both
        // do, `known` stays false and the file is refused.
        if (type.isDefault())
            continue; // says nothing
        if (!openableType(type))
            return false;
        known = true;
    }
    return known;
}

} // namespace kl::shell
