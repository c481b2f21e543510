#include "platform/web/BrowserView.h"

#include "platform/web/PageScripts.h"
#include "platform/web/RequestGuard.h"
#include "platform/web/WebProfile.h"

#include <QChildEvent>
#include <QDir>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

namespace kl::web {

namespace {

// No page of the program needs a camera, a microphone, the screen, the
// position or anything else a page may ask for.
void denyEveryPermission(QWebEnginePage* page)
{
    QObject::connect(page, &QWebEnginePage::featurePermissionRequested, page,
                     [page](const QUrl& origin, QWebEnginePage::Feature feature) {
                         page->setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
                     });
}

QString randomToken()
{
    QString token = QStringLiteral("kl-link-");
    for (int i = 0; i < 4; ++i)
        token += QString::number(QRandomGenerator::system()->generate(), 16).rightJustified(8, QLatin1Char('0'));
    return token + QLatin1Char(':');
}

} // namespace

BrowserPage::BrowserPage(QObject* parent)
    : QWebEnginePage(sharedProfile(), parent)
    , linkToken_(randomToken())
    , guard_(new RequestGuard([this] { return RequestRule{pageFolder_, allowedHosts_}; }, this))
{
    setUrlRequestInterceptor(guard_);
    connect(guard_, &RequestGuard::blocked, this, &BrowserPage::requestBlocked);
    denyEveryPermission(this);
    // In a world of its own: the page's scripts neither see the token nor
    // change what the script uses.
    QWebEngineScript clicks;
    clicks.setName(QStringLiteral("kl-link-clicks"));
    clicks.setInjectionPoint(QWebEngineScript::DocumentCreation);
    clicks.setWorldId(QWebEngineScript::ApplicationWorld);
    clicks.setRunsOnSubFrames(true);
    clicks.setSourceCode(linkClickScript(linkToken_));
    scripts().insert(clicks);
}

namespace {

// The folder a shown file's page may load from: the file's own.
QString folderOf(const QUrl& url)
{
    if (!url.isLocalFile())
        return {};
    return QDir::cleanPath(QFileInfo(url.toLocalFile()).absolutePath());
}

} // namespace

namespace {

// How long after a click its navigation may come (the engine's own span for
// what a click allows a page), and how many refusals wait for a late click.
constexpr qint64 kUserInputMs = 5000;
constexpr size_t kRefusalsKept = 16;

bool fresh(const QElapsedTimer& t)
{
    return t.isValid() && !t.hasExpired(kUserInputMs);
}

} // namespace

void BrowserPage::setFollowedPages(const QStringList& files)
{
    followedPages_.clear();
    for (const QString& file : files)
        followedPages_.push_back(QDir::cleanPath(QFileInfo(file).absoluteFilePath()));
}

void BrowserPage::noteUserInput()
{
    userInput_.start();
}

void BrowserPage::linkClicked(const QUrl& url)
{
    // A trusted click comes only from input, and the input was a click on
    // this view: a key that activates a link counts for nothing.
    if (!fresh(userInput_) || !url.isValid())
        return;
    userInput_.invalidate();
    for (auto it = refusedLinks_.begin(); it != refusedLinks_.end(); ++it) {
        if (it->url == url && fresh(it->at)) {
            refusedLinks_.erase(it);
            Q_EMIT navigationRefused(url, true);
            return;
        }
    }
    clickedLink_ = Recent{url, {}};
    clickedLink_->at.start();
}

void BrowserPage::refuseLeaving(const QUrl& url)
{
    if (clickedLink_ && fresh(clickedLink_->at) && clickedLink_->url == url) {
        clickedLink_.reset();
        Q_EMIT navigationRefused(url, true);
        return;
    }
    // The program's own pages are no ways out: a late click on one has
    // nothing more to say.
    if (!url.isLocalFile()) {
        std::erase_if(refusedLinks_, [](const Recent& r) { return !fresh(r.at); });
        if (refusedLinks_.size() >= kRefusalsKept)
            refusedLinks_.erase(refusedLinks_.begin());
        refusedLinks_.push_back({url, {}});
        refusedLinks_.back().at.start();
    }
    Q_EMIT navigationRefused(url, false);
}

bool BrowserPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    const bool accepted = decideNavigation(url, type, isMainFrame);
    // A page the program loads (only the program's loads are "typed") brings
    // its folder; a page text keeps the folder its view gave it.
    if (accepted && isMainFrame && type == NavigationTypeTyped && url.scheme() != QLatin1String("data"))
        pageFolder_ = folderOf(url);
    return accepted;
}

bool BrowserPage::decideNavigation(const QUrl& url, NavigationType type, bool isMainFrame)
{
    if (hook_ && isMainFrame)
        return hook_(url) && QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    // The pseudo-link is the last part of the address, whatever the page's base.
    static const QRegularExpression link(QStringLiteral("(?:^|[/:])(PERS|FAM)_(\\d+)$"));
    const QRegularExpressionMatch m = link.match(url.toString(QUrl::RemoveQuery | QUrl::RemoveFragment));
    if (m.hasMatch()) {
        bool ok = false;
        const int id = m.captured(2).toInt(&ok);
        if (ok) {
            if (m.captured(1) == QLatin1String("PERS"))
                Q_EMIT personLinkClicked(id);
            else
                Q_EMIT familyLinkClicked(id);
        }
        return false;
    }
    // A link within the page shown ("#17", "#PERS_12") scrolls it.
    if (isMainFrame && url.hasFragment() && !this->url().isEmpty()
        && url.adjusted(QUrl::RemoveFragment) == this->url().adjusted(QUrl::RemoveFragment))
        return true;
    if (!isAllowedNavigation(url))
        return false;
    // Frames the page itself loads (the PDF viewer's own) are left alone.
    const bool asked = type == NavigationTypeLinkClicked || type == NavigationTypeFormSubmitted
        || (isMainFrame && type != NavigationTypeTyped && type != NavigationTypeReload);
    if (keepPage_ && asked && isMainFrame && url.isLocalFile()
        && followedPages_.contains(QDir::cleanPath(QFileInfo(url.toLocalFile()).absoluteFilePath()))) {
        Q_EMIT pageFollowed(url);
        return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    }
    if (keepPage_ && asked) {
        refuseLeaving(url);
        return false;
    }
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}

bool BrowserPage::isAllowedNavigation(const QUrl& url) const
{
    if (allowedHosts_.isEmpty())
        return true;
    const QString scheme = url.scheme().toLower();
    // The program's own page: given as text (a data address) on its base.
    if (scheme == QLatin1String("data") || url.toString() == QLatin1String("about:blank"))
        return true;
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
        return false;
    const QString host = url.host().toLower();
    if (host == QLatin1String("kinloom.localhost"))
        return true;
    for (const QString& allowed : allowedHosts_)
        if (host == allowed || host.endsWith(QLatin1Char('.') + allowed))
            return true;
    return false;
}

void BrowserPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                           int lineNumber, const QString& sourceID)
{
    if (message.startsWith(linkToken_)) {
        linkClicked(QUrl(message.mid(linkToken_.size())));
        return;
    }
    Q_EMIT consoleMessage(static_cast<int>(level), message, lineNumber, sourceID);
}

namespace {

// The page a kept page's new window would show: its first navigation goes to
// the opener's navigationRefused and the page goes away.
class RefusingPage : public QWebEnginePage {
public:
    explicit RefusingPage(BrowserPage* opener)
        : QWebEnginePage(opener->profile(), opener)
        , opener_(opener)
    {
        denyEveryPermission(this);
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override
    {
        if (opener_ && !url.isEmpty())
            opener_->refuseLeaving(url);
        deleteLater();
        return false;
    }

private:
    QPointer<BrowserPage> opener_;
};

} // namespace

QWebEnginePage* BrowserPage::createWindow(WebWindowType type)
{
    if (!keepPage_)
        return QWebEnginePage::createWindow(type);
    return new RefusingPage(this);
}

BrowserView::BrowserView(QWidget* parent)
    : QWebEngineView(parent)
    , page_(new BrowserPage(this))
{
    setPage(page_);
    connect(page_, &BrowserPage::personLinkClicked, this, &BrowserView::personLinkClicked);
    connect(page_, &BrowserPage::familyLinkClicked, this, &BrowserView::familyLinkClicked);
    connect(page_, &BrowserPage::navigationRefused, this, &BrowserView::navigationRefused);
    connect(page_, &BrowserPage::requestBlocked, this, &BrowserView::requestBlocked);
    connect(page_, &BrowserPage::pageFollowed, this, [this](const QUrl& url) {
        loaded_ = false;
        Q_EMIT pageFollowed(url);
    });
    // The end of a load as loadingChanged reports it, which names the address
    // (it follows loadFinished at once).
    connect(page_, &QWebEnginePage::loadingChanged, this, &BrowserView::onLoadingChanged);
    connect(page_, &QWebEnginePage::renderProcessTerminated, this, &BrowserView::onProcessEnded);
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        child->installEventFilter(this);
}

bool BrowserView::event(QEvent* e)
{
    // The engine's widget that takes the input is a child made when the
    // page first shows.
    if (e->type() == QEvent::ChildAdded)
        if (QObject* child = static_cast<QChildEvent*>(e)->child(); child && child->isWidgetType())
            child->installEventFilter(this);
    return QWebEngineView::event(e);
}

bool BrowserView::eventFilter(QObject* watched, QEvent* e)
{
    // The clicks that may follow a link: what the user did, which no page
    // script can make. What was clicked the page tells (BrowserPage).
    if (e->type() == QEvent::MouseButtonRelease) {
        const auto button = static_cast<QMouseEvent*>(e)->button();
        if (button == Qt::LeftButton || button == Qt::MiddleButton)
            page_->noteUserInput();
    }
    return QWebEngineView::eventFilter(watched, e);
}

void BrowserView::onProcessEnded(QWebEnginePage::RenderProcessTerminationStatus status, int exitCode)
{
    if (loaded_ || status == QWebEnginePage::NormalTerminationStatus)
        return;
    QString how;
    switch (status) {
    case QWebEnginePage::CrashedTerminationStatus: how = QStringLiteral("crashed"); break;
    case QWebEnginePage::KilledTerminationStatus: how = QStringLiteral("was killed"); break;
    default: how = QStringLiteral("ended abnormally"); break;
    }
    Q_EMIT startFailed(QStringLiteral("The browser's page process %1 (exit code %2).").arg(how).arg(exitCode));
}

void BrowserView::setPageHtml(const QString& html, const QUrl& baseUrl)
{
    loaded_ = false;
    page_->setPageFolder(folderOf(baseUrl));
    page_->setHtml(html, baseUrl);
}

void BrowserView::loadUrl(const QUrl& url)
{
    loaded_ = false;
    page_->setPageFolder(folderOf(url));
    page_->load(url);
}

void BrowserView::reloadUrl(const QUrl& url)
{
    queue_.clear();
    loadUrl(url);
}

namespace {

// Distinct from any page a window loads, "about:blank" included (which
// would count as the same document after a blank of "about:blank#...").
const QUrl& blankUrl()
{
    static const QUrl url(QStringLiteral("data:text/html;charset=utf-8,"));
    return url;
}

} // namespace

void BrowserView::showBlank(const QUrl& blank)
{
    queue_.clear();
    loaded_ = false;
    blank_ = blank.isEmpty() ? blankUrl() : blank;
    page_->setPageFolder(folderOf(blank_));
    page_->load(blank_);
}

void BrowserView::onLoadingChanged(const QWebEngineLoadingInfo& info)
{
    if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus || info.url() == blankUrl()
        || (!blank_.isEmpty() && info.url() == blank_))
        return;
    onLoadFinished(info.status() == QWebEngineLoadingInfo::LoadSucceededStatus);
}

void BrowserView::onLoadFinished(bool ok)
{
    if (!ok || loaded_)
        return;
    loaded_ = true;
    std::vector<Queued> waiting;
    waiting.swap(queue_);
    for (Queued& q : waiting)
        execute(q.script, std::move(q.done));
    Q_EMIT pageLoaded();
}

void BrowserView::runScript(const QString& script, const QString& replaceKey)
{
    if (loaded_) {
        execute(script);
        return;
    }
    if (!replaceKey.isEmpty()) {
        for (Queued& q : queue_) {
            if (q.key == replaceKey) {
                q.script = script;
                return;
            }
        }
    }
    queue_.push_back({script, replaceKey, {}});
}

void BrowserView::runScript(const QString& script, std::function<void(const QVariant&)> done)
{
    if (loaded_)
        execute(script, std::move(done));
    else
        queue_.push_back({script, QString(), std::move(done)});
}

void BrowserView::execute(const QString& script)
{
    execute(script, {});
}

void BrowserView::execute(const QString& script, std::function<void(const QVariant&)> done)
{
    ++pending_;
    QPointer<BrowserView> self(this);
    page_->runJavaScript(script, [self, done = std::move(done)](const QVariant& result) {
        if (!self)
            return;
        --self->pending_;
        ++self->completed_;
        if (done)
            done(result);
        if (self)
            Q_EMIT self->scriptCompleted(self->pending_);
    });
}

} // namespace kl::web
