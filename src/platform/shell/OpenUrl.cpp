#include "platform/shell/OpenUrl.h"

#include "platform/shell/WebLinks.h"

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
    if (!url.isLocalFile() && !isOpenableWebLink(url))
        return false;
    if (opener())
        return opener()(url);
    return url.isLocalFile() ? openLocalFile(url.toLocalFile()) : openWebLink(url);
}

void setUrlOpener(std::function<bool(const QUrl&)> fn)
{
    opener() = std::move(fn);
}

} // namespace kl::shell
