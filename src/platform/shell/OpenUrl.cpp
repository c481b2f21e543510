#include "platform/shell/OpenUrl.h"

#include "platform/shell/WebLinks.h"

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
    // A phone link only as phoneLinkUrl builds it: digits and separators.
    const bool phone = url.scheme() == QStringLiteral("callto") && phoneLinkUrl(url.path()) == url;
    if (!url.isLocalFile() && !isOpenableWebLink(url) && !phone)
        return false;
    if (opener())
        return opener()(url);
    // The desktop itself: the link helpers call here, so calling them back would never end.
    return QDesktopServices::openUrl(url);
}

void setUrlOpener(std::function<bool(const QUrl&)> fn)
{
    opener() = std::move(fn);
}

} // namespace kl::shell
