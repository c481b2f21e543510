#include "charts/window/ChartPage.h"

#include "platform/web/BrowserView.h"

#include <QContextMenuEvent>
#include <QWebEnginePage>
#include <QUrl>

namespace kl::charts {

namespace {

class ChartBrowser : public web::BrowserView {
public:
    using web::BrowserView::BrowserView;
    std::function<void(const QPoint&)> onMenu;

protected:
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
        view_->setContextMenuPolicy(Qt::DefaultContextMenu);
        view_->onMenu = [this](const QPoint& p) { Q_EMIT menuRequested(p); };
        connect(view_, &web::BrowserView::pageLoaded, this, &ChartPage::loaded);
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
