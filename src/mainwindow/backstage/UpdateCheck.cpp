/*
 * Asks the maker site for its version file on a worker thread and offers the download page when
 * the version there is newer. CheckForUpdate reads all settings on the calling thread and hands
 * copies to the worker, whose answer comes back through the queued answered signal to offer. An
 * atomic flag shared with the worker cancels the request, and the thread is joined before the
 * object goes away. The same URL rule guards both the request and the page opened after a Yes.
 */
#include "mainwindow/backstage/UpdateCheck.h"

#include "common/strings/UIStrings.h"
#include "common/utils/LangCodes.h"
#include "common/utils/SystemInfo.h"
#include "platform/net/HttpClient.h"
#include "platform/settings/Registry.h"
#include "platform/shell/WebLinks.h"
#include "platform/text/Format.h"
#include "platform/ui/Dialogs.h"

#include <QHostAddress>
#include <QPointer>
#include <QRegularExpression>
#include <QUrl>

namespace kl {

namespace {
const QString kSetupKey = QStringLiteral("SOFTWARE\\KL\\fmSetup");
}

// Callers append a relative path to the result, so a query or fragment is refused: it would
// swallow that path. User info and an empty host are refused too. The slash is added before
// parsing, so the string that was checked is the one returned.
QString acceptedMakerSiteUrl(const QString& value)
{
    QString base = value.trimmed();
    if (base.isEmpty())
        return {};
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    const QUrl url(base, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment())
        return {};
    const QString scheme = url.scheme().toLower();
    if (scheme == QStringLiteral("https"))
        return base;
    if (scheme == QStringLiteral("http")) {
        const QString host = url.host().toLower();
        // A host name that is not a numeric address gives a null QHostAddress, which is not
        // loopback, so plain http to any other named host ends in the empty result.
        if (host == QStringLiteral("localhost") || QHostAddress(host).isLoopback())
            return base;
    }
    return {};
}

QString makerSiteUrl()
{
    Registry reg;
    if (!reg.openKey(kSetupKey, false))
        return {};
    return acceptedMakerSiteUrl(reg.readString(QStringLiteral("MakerSiteURL")));
}

std::optional<std::array<int, 4>> parseVersion(const QString& text)
{
    // Six digits at most keep toInt within range, so the captures need no overflow check. "5.1.2"
    // fails for want of a fourth number.
    static const QRegularExpression form(QStringLiteral("^([0-9]{1,6})\\.([0-9]{1,6})\\.([0-9]{1,6})\\.([0-9]{1,6})$"));
    const auto m = form.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    return std::array<int, 4>{m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                              m.captured(4).toInt()};
}

bool isNewerVersion(const std::array<int, 4>& offered, const std::array<int, 4>& running)
{
    return offered > running; // lexicographic: all four numbers in order
}

UpdateCheck::UpdateCheck(QWidget* window)
    : QObject(window)
    , window_(window)
    , cancel_(std::make_shared<std::atomic<bool>>(false))
{
    setObjectName(QStringLiteral("IdHTTP1"));
    // The signal is emitted on the worker thread, while offer opens a message box and must run on
    // the thread this object lives in; the queued connection makes that switch.
    connect(this, &UpdateCheck::answered, this, &UpdateCheck::offer, Qt::QueuedConnection);
}

UpdateCheck::~UpdateCheck()
{
    // The flag is set before the join so that the wait can end early. After a close request has
    // already joined the worker, joinable is false and the join is skipped.
    cancel_->store(true);
    if (worker_.joinable())
        worker_.join();
}

// Meant to run once per object: assigning a new thread to worker_ while the earlier one is still
// joinable would terminate the program.
bool UpdateCheck::CheckForUpdate()
{
    Registry reg;
    const bool hasKey = reg.openKey(kSetupKey, false);
    if (hasKey && !reg.readBool(QStringLiteral("CheckUpdate"), true))
        return false;
    const QString base = makerSiteUrl();
    if (base.isEmpty())
        return false;
    net::HttpOptions options;
    options.connectTimeoutMs = 3000;
    options.totalTimeoutMs = 5000;
    options.maxBodyBytes = 64 * 1024;
    options.followHttpsRedirects = true;
    options.headers = {QByteArrayLiteral("Accept: text/html, */*")};
    if (hasKey && reg.readBool(QStringLiteral("ProxyYes"), false)) {
        options.proxyHost = reg.readString(QStringLiteral("ProxyHost"));
        options.proxyPort = reg.readInteger(QStringLiteral("ProxyPort"), 80);
        options.proxyAuth = reg.readBool(QStringLiteral("ProxyAuth"), true);
        options.proxyUser = reg.readString(QStringLiteral("ProxyLogin"));
        options.proxyPassword = reg.readString(QStringLiteral("ProxyPass"));
    }
    const QString url = base + QStringLiteral("files/version.txt");
    auto cancel = cancel_;
    // The closure holds its own reference to the flag, so the raw pointer placed in the options
    // stays valid for the whole request.
    worker_ = std::thread([this, url, options, cancel]() mutable {
        options.cancel = cancel.get();
        const net::HttpResponse r = net::httpGet(url, options);
        if (cancel->load())
            return;
        // Queued to the window's thread; the object outlives the thread (its
        // destructor joins it).
        Q_EMIT answered(r.ok() ? r.body : QByteArray());
    });
    return true;
}

void UpdateCheck::offer(const QByteArray& body)
{
    // Set before any test, so a failed request, which arrives as an empty body, also counts as
    // finished. A cancelled one does not get here from the worker.
    finished_ = true;
    if (body.isEmpty())
        return;
    // Only the first line counts, and trimming also removes the carriage return of a CRLF file.
    const QString first = QString::fromUtf8(body).split(QLatin1Char('\n')).value(0).trimmed();
    const auto offered = parseVersion(first);
    const auto running = parseVersion(GetVersionInfoValue(QStringLiteral("FileVersion")));
    if (!offered || !running || !isNewerVersion(*offered, *running))
        return;
    const QString version = QStringLiteral("%1.%2.%3.%4")
                                .arg((*offered)[0])
                                .arg((*offered)[1])
                                .arg((*offered)[2])
                                .arg((*offered)[3]);
    if (ui::messageBox(text::Format(GetUIString(sCheckVersion), {version}), GetUIString(sConfirmation),
                       ui::Button::Yes | ui::Button::No, ui::Icon::Question, ui::Button::None, window_) !=
        ui::Button::Yes)
        return;
    const QString base = makerSiteUrl();
    if (!base.isEmpty())
        shell::openWebLink(base + GetLangCode().toLower() + QStringLiteral("/download.html"));
}

} // namespace kl
