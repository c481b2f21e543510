#pragma once

#include <QObject>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QVariant>

#include <functional>

class QWidget;

namespace kl::charts {

// How the chart window reaches the page of one tab: the real browser, or a
// recording page in tests.
class ChartPage : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(const QVariant&)>;
    using NavigationRule = std::function<bool(const QUrl&)>;

    explicit ChartPage(QObject* parent = nullptr) : QObject(parent) {}
    virtual QWidget* widget() = 0;
    // Loads a page file; `loaded` follows its first successful load, calls
    // made before wait for it, calls of the page before are dropped.
    virtual void loadFile(const QString& path) = 0;
    virtual bool isLoaded() const = 0;
    virtual void run(const QString& script, Done done = {}) = 0;
    virtual QSize viewSize() const = 0;
    // Where the page is scrolled to, in page pixels ((0, 0) before a load).
    virtual QPoint scrollPosition() const = 0;
    // Every navigation of the page is asked first; false cancels it.
    virtual void setNavigationRule(NavigationRule rule) = 0;

Q_SIGNALS:
    void loaded();
    // The user asked for the context menu at a screen position.
    void menuRequested(const QPoint& globalPos);
};

// The real page: a browser view without its own context menu.
ChartPage* makeBrowserChartPage(QWidget* parent);

} // namespace kl::charts
