#pragma once

#include <QElapsedTimer>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <optional>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <vector>

namespace kl::web {

class RequestGuard;

// The page of a BrowserView: pseudo-links "PERS_<id>" and "FAM_<id>" (also
// inside inline SVG) go to the window instead of being followed. What the
// page itself may load is held to the folder of the file the program showed
// (and the folders below it) and, on the network, to the allowed hosts: a
// page's script reads no other file and sends nothing anywhere else.
class BrowserPage : public QWebEnginePage {
    Q_OBJECT
public:
    explicit BrowserPage(QObject* parent = nullptr);

    // Restricts navigation (of the page and its frames) to these hosts and
    // their sub-domains, besides the program's own page; empty: no limit.
    // These hosts are also the only ones the page may load anything from.
    void setAllowedHosts(const QStringList& hosts) { allowedHosts_ = hosts; }
    // Whether a navigation to `url` stays within the allowed hosts.
    bool isAllowedNavigation(const QUrl& url) const;

    // While on, the page stays on what the program loaded: a navigation the
    // page asks for itself (a link, a form, a script, a new window) is
    // refused and reported by navigationRefused instead.
    void setKeepPage(bool keep) { keepPage_ = keep; }
    bool keepPage() const { return keepPage_; }
    // Local files the kept page may go to itself (the other pages of what the
    // program shows): such a navigation is the engine's own load of the page,
    // let through and reported by pageFollowed. Refusing it and loading the
    // file anew would overlap two loads of one address, and the engine
    // reports the end of one load only (the refused one's abort).
    void setFollowedPages(const QStringList& files);

    // A click of the user on the view (BrowserView reports them).
    void noteUserInput();
    // A navigation that would leave the page, refused: reported by
    // navigationRefused, as the user's only when it goes to the address of
    // a link the user clicked (a mouse click on the view that the page saw
    // as a trusted click on that link) and the click was not used before.
    // The engine may report the click after the navigation: the refusal is
    // then reported again, as the user's, when the click comes.
    void refuseLeaving(const QUrl& url);

    // A window's own rule for every navigation of the main frame, asked
    // before anything else: false cancels it. The pseudo-links are then the
    // hook's to handle.
    using NavigationHook = std::function<bool(const QUrl& url)>;
    void setNavigationHook(NavigationHook hook) { hook_ = std::move(hook); }

    // The folder whose files the page may load: that of the file the
    // program shows (set by every load the program makes, never by the
    // page's own navigations); empty for a page from text.
    void setPageFolder(const QString& folder) { pageFolder_ = folder; }
    const QString& pageFolder() const { return pageFolder_; }

Q_SIGNALS:
    void personLinkClicked(int persId);
    void familyLinkClicked(int famId);
    // A message the page wrote to its console (level: 0 info, 1 warning, 2 error).
    void consoleMessage(int level, const QString& message, int line, const QString& source);
    // `byUser`: the navigation went to the address of a link the user
    // clicked (see refuseLeaving); a page's script alone never gives it.
    void navigationRefused(const QUrl& url, bool byUser);
    // A request of the page that was not let through.
    void requestBlocked(const QUrl& url);
    // The kept page goes to one of the followed pages (see setFollowedPages).
    void pageFollowed(const QUrl& url);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int lineNumber,
                                  const QString& sourceID) override;
    QWebEnginePage* createWindow(WebWindowType type) override;

private:
    bool decideNavigation(const QUrl& url, NavigationType type, bool isMainFrame);
    void linkClicked(const QUrl& url);

    QStringList allowedHosts_;
    QString pageFolder_;
    bool keepPage_ = false;
    QStringList followedPages_; // clean absolute paths
    QElapsedTimer userInput_; // since the last click on the view
    // What tells the user's link clicks from the page's own console messages.
    QString linkToken_;
    struct Recent {
        QUrl url;
        QElapsedTimer at;
    };
    std::optional<Recent> clickedLink_; // a link the user clicked, not yet followed
    std::vector<Recent> refusedLinks_;  // refused as no user's, waiting for a late click
    NavigationHook hook_;
    RequestGuard* guard_;
};

// A browser in a window on the program's shared profile. A page given by
// setPageHtml counts as loaded at its first successful load only (a cancelled
// navigation still reports a failed load); script calls made before that wait
// in order and run then. Each call's completion is counted, also after the
// window went away (the callback holds the view weakly).
class BrowserView : public QWebEngineView {
    Q_OBJECT
public:
    explicit BrowserView(QWidget* parent = nullptr);

    // Loads a page from text; its relative addresses resolve against `baseUrl`.
    void setPageHtml(const QString& html, const QUrl& baseUrl = QUrl(QStringLiteral("https://kinloom.localhost/")));
    // Loads a page from an address (a local file's URL); counts as not
    // loaded until its first successful load, like setPageHtml.
    void loadUrl(const QUrl& url);
    // Loads another page: counts as not loaded until it has, and drops the
    // calls still waiting for the page before.
    void reloadUrl(const QUrl& url);
    // Shows an empty page that is no load of its own: the view counts as not
    // loaded, like a new one, calls waiting for the page before are dropped,
    // and neither its end nor pageLoaded is reported. On a new view it starts
    // the page process while the first real page is still being made; a view
    // handed to another window shows nothing of its former page. `blank`, an
    // empty page from where the next pages come (a local file for local
    // files), spares the engine a new page process and view at the next load.
    void showBlank(const QUrl& blank = {});
    // Runs a script in the page, at once when loaded, else after the load. A
    // waiting call with the same non-empty `replaceKey` is replaced (only the
    // last marker request before the load counts).
    void runScript(const QString& script, const QString& replaceKey = QString());
    // Runs a script and hands its result to `done` (not called when the view
    // went away first). Waits for the load like runScript.
    void runScript(const QString& script, std::function<void(const QVariant&)> done);

    bool isLoaded() const { return loaded_; }
    int pendingCalls() const { return pending_; }
    int completedCalls() const { return completed_; }
    int queuedCalls() const { return static_cast<int>(queue_.size()); }
    BrowserPage* browserPage() const { return page_; }

Q_SIGNALS:
    void pageLoaded();
    // After each completed call, with the calls still awaited.
    void scriptCompleted(int stillPending);
    void personLinkClicked(int persId);
    void familyLinkClicked(int famId);
    // A navigation the kept page refused (see BrowserPage::setKeepPage);
    // only one with `byUser` may leave the program.
    void navigationRefused(const QUrl& url, bool byUser);
    // A request of the page that was not let through (see BrowserPage).
    void requestBlocked(const QUrl& url);
    // The kept page goes to one of its followed pages (see
    // BrowserPage::setFollowedPages): the view counts it as a new load.
    void pageFollowed(const QUrl& url);
    // The page's process ended before its first page loaded: the browser
    // never came up. `message` says how it ended.
    void startFailed(const QString& message);

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void onLoadFinished(bool ok);
    void onLoadingChanged(const QWebEngineLoadingInfo& info);
    void onProcessEnded(QWebEnginePage::RenderProcessTerminationStatus status, int exitCode);
    void execute(const QString& script);

    void execute(const QString& script, std::function<void(const QVariant&)> done);
    struct Queued {
        QString script;
        QString key;
        std::function<void(const QVariant&)> done;
    };
    BrowserPage* page_;
    std::vector<Queued> queue_;
    bool loaded_ = false;
    QUrl blank_;
    int pending_ = 0;
    int completed_ = 0;
};

} // namespace kl::web
