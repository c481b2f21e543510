#pragma once

#include <QHash>
#include <QObject>
#include <QStringList>

#include <functional>
#include <vector>

class QWebEnginePage;
class QWebChannel;

namespace kl::web {

// What a sink answers to a call.
enum class SinkAnswer { Ok = 0, NotImplemented = 1 };

// The handler object of one element's event. It holds one argument-less
// handler or none. Dispatch id 0 (the id under which a document calls the
// object of an event property) runs the handler and answers Ok, also when
// there is none; any other id answers NotImplemented and runs nothing. A sink
// keeps no state between calls and adds no error handling of its own.
class EventSink {
public:
    explicit EventSink(std::function<void()> handler = {});
    SinkAnswer invoke(int dispatchId) const;
    bool hasHandler() const { return static_cast<bool>(handler_); }

private:
    std::function<void()> handler_;
};

// The sinks of one page, reachable from its documents as the web-channel
// object "klSinks" (`klSinks.invoke(sink, dispatchId)`). The bridge owns the
// sinks: when another document has loaded in the page, the sinks made for the
// one before are dropped (a navigation the page cancelled keeps them).
// Handlers run on the main thread; an exception that escapes one goes to the
// application's exception handler.
class SinkBridge : public QObject {
    Q_OBJECT
public:
    // The page's bridge, made and registered on the page's web channel (made
    // too when the page has none) at first use; it lives as long as the page.
    static SinkBridge* of(QWebEnginePage* page);

    // A new sink for the page's current document; its id (never reused).
    int addSink(std::function<void()> handler);
    int sinkCount() const { return static_cast<int>(sinks_.size()); }

    // Called by the document. The answer code: 0 Ok, 1 NotImplemented (also
    // for a sink that does not exist, or no longer does).
    Q_INVOKABLE int invoke(int sink, int dispatchId);
    // Called by the document's set-up script once the channel is open in it.
    Q_INVOKABLE void channelReady();

    // Runs `action` once the channel is open in the current document.
    void whenReady(std::function<void()> action);
    // The epoch of the current document (increases with every load started).
    quint64 epoch() const { return epoch_; }
    // True while sinks made in `epoch` are still kept.
    bool alive(quint64 epoch) const { return epoch >= keptFrom_; }

private:
    explicit SinkBridge(QWebEnginePage* page);
    void onLoadStarted();
    void onLoadFinished(bool ok);

    struct Kept {
        EventSink sink;
        quint64 epoch;
    };
    QWebEnginePage* page_;
    QHash<int, Kept> sinks_;
    int nextId_ = 1;
    quint64 epoch_ = 1;
    quint64 keptFrom_ = 0;
    quint64 readyEpoch_ = 0;
    std::vector<std::pair<quint64, std::function<void()>>> waiting_;
};

// Gives each element of the page body whose tag is one of `tags` ("rect",
// "circle", "image") its own sink for `event` ("onmouseup"; "mouseup" works
// too), all running `handler`: the element's event property calls
// `klSinks.invoke(<its sink>, 0)`. Call it once the document has loaded;
// `attached` (optional) is told how many elements got a sink. Tags and event
// names other than plain letters and digits are refused (nothing attached).
void attachSinks(QWebEnginePage* page, const QStringList& tags, const QString& event, std::function<void()> handler,
                 std::function<void(int attached)> attached = {});

} // namespace kl::web
