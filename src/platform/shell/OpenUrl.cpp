#include "platform/shell/OpenUrl.h"

#include <QDesktopServices>

namespace kl::shell {

namespace {
std::function<bool(const QUrl&)>& opener()
{
    static std::function<bool(const QUrl&)> fn;
    return fn;
}
} // namespace

bool openUrl(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    if (!url.isLocalFile() && scheme != QStringLiteral("http") && scheme != QStringLiteral("https")
        && scheme != QStringLiteral("mailto"))
        return false;
    if (opener())
        return opener()(url);
    return QDesktopServices::openUrl(url);
}

void setUrlOpener(std::function<bool(const QUrl&)> fn)
{
    opener() = std::move(fn);
}

} // namespace kl::shell
