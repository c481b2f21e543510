#include "platform/shell/OpenUrl.h"

#include "platform/shell/WebLinks.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>

namespace kl::shell {

namespace {
std::function<bool(const QUrl&)>& opener()
{
    static std::function<bool(const QUrl&)> fn;
    return fn;
}
// Whether the desktop names a program for the file's type. The desktop's
// opener starts in the background and fails without a word when there is
// none; where the desktop's own query is missing, a program is assumed.
bool desktopHasProgramFor(const QString& path)
{
#if defined(Q_OS_LINUX)
    const QString query = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (query.isEmpty())
        return true;
    const QString type = QMimeDatabase().mimeTypeForFile(path).name();
    QProcess p;
    p.start(query, {QStringLiteral("query"), QStringLiteral("default"), type});
    if (!p.waitForFinished(5000)) {
        p.kill();
        p.waitForFinished(1000);
        return true;
    }
    return !p.readAllStandardOutput().trimmed().isEmpty();
#else
    Q_UNUSED(path);
    return true;
#endif
}

} // namespace

bool openUrl(const QUrl& url)
{
    // A phone link only as phoneLinkUrl builds it: digits and separators.
    const bool phone = url.scheme() == QStringLiteral("callto") && phoneLinkUrl(url.path()) == url;
    if (!url.isLocalFile() && !isOpenableWebLink(url) && !phone)
        return false;
    if (opener())
        return opener()(url);
    if (url.isLocalFile() && !desktopHasProgramFor(url.toLocalFile()))
        return false;
    // The desktop itself: the link helpers call here, so calling them back would never end.
    return QDesktopServices::openUrl(url);
}

void setUrlOpener(std::function<bool(const QUrl&)> fn)
{
    opener() = std::move(fn);
}

} // namespace kl::shell
