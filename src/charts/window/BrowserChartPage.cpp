/*
 * Shows a chart page in a browser view and turns mouse and keyboard menu requests into one
 * menuRequested signal. The view subclass catches the request and passes a screen position to a
 * callback, which the page class turns into the signal. Loads, scripts and navigation rules go the
 * other way, from the page class to the view. The view can be destroyed before the page object, so
 * the page's calls check for it or clear it first.
 */
#include "charts/window/ChartPage.h"

#include "platform/web/BrowserView.h"

#include <QChildEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QWebEnginePage>
#include <QUrl>

namespace kl::charts {

namespace {

class ChartBrowser : public web::BrowserView {
public:
    using web::BrowserView::BrowserView;
    std::function<void(const QPoint&)> onMenu;

protected:
    // The page takes the keys in a child widget of the view, and the browser
    // reports the Menu key as a click at the view's corner: the key is taken
    // here, before the browser sees it.
    bool event(QEvent* e) override
    {
        // The widget that takes the keys is added as a child later, so the filter is installed
        // when each child widget arrives.
        if (e->type() == QEvent::ChildAdded)
            if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(e)->child()))
                child->installEventFilter(this);
        return web::BrowserView::event(e);
    }
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(e);
            if (key->key() == Qt::Key_Menu || (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier)) {
                if (onMenu)
                    onMenu(mapToGlobal(rect().center()));
                // Consuming the key press keeps the browser from also reporting it as a click at
                // the corner.
                return true;
            }
        }
        return web::BrowserView::eventFilter(watched, e);
    }
    void contextMenuEvent(QContextMenuEvent* event) override
    {
        // The Menu key opens the chart menu at the view's centre.
        const QPoint at = event->reason() == QContextMenuEvent::Keyboard ? mapToGlobal(rect().center())
                                                                         : event->globalPos();
        if (onMenu)
            onMenu(at);
        event->accept();
    }
};

class BrowserChartPage : public ChartPage {
public:
    explicit BrowserChartPage(QWidget* parent)
        : ChartPage(parent)
        , view_(new ChartBrowser(parent))
    {
        // With this policy Qt delivers the request to contextMenuEvent, where the override
        // replaces the browser's own menu.
        view_->setContextMenuPolicy(Qt::DefaultContextMenu);
        view_->onMenu = [this](const QPoint& p) { Q_EMIT menuRequested(p); };
        connect(view_, &web::BrowserView::pageLoaded, this, &ChartPage::loaded);
        // Clearing the pointer makes later calls return empty values or do nothing instead of
        // touching a deleted view.
        connect(view_, &QObject::destroyed, this, [this] { view_ = nullptr; });
    }
    QWidget* widget() override { return view_; }
    void loadFile(const QString& path) override
    {
        if (view_)
            view_->reloadUrl(QUrl::fromLocalFile(path));
    }
    bool isLoaded() const override { return view_ && view_->isLoaded(); }
    void run(const QString& script, Done done) override
    {
        // Without a view the script is dropped and `done` is not called.
        if (!view_)
            return;
        if (done)
            view_->runScript(script, std::move(done));
        else
            view_->runScript(script);
    }
    QSize viewSize() const override { return view_ ? view_->size() : QSize(); }
    QPoint scrollPosition() const override
    {
        return view_ && view_->page() ? view_->page()->scrollPosition().toPoint() : QPoint();
    }
    void setNavigationRule(NavigationRule rule) override
    {
        if (view_)
            view_->browserPage()->setNavigationHook(std::move(rule));
    }

private:
    ChartBrowser* view_;
};

} // namespace

ChartPage* makeBrowserChartPage(QWidget* parent) { return new BrowserChartPage(parent); }

} // namespace kl::charts
