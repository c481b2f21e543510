/*
 * Connects events of page elements to C++ handlers over a web channel. attachSinks checks the
 * names, waits in whenReady until the channel is open, counts the matching elements, makes one
 * sink for each and sets event properties that call SinkBridge::invoke with the sink's id. These
 * steps run as asynchronous scripts, so the document may be replaced between them. A load epoch
 * shared by the bridge's methods covers this: a started load raises it, and a successful one drops
 * the sinks and waiting actions of earlier epochs.
 */
#include "platform/web/EventSinks.h"

#include "platform/core/Error.h"
#include "platform/text/ScriptCall.h"
#include "platform/ui/Application.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QRegularExpression>
#include <QThread>
#include <QWebChannel>
#include <QWebEnginePage>

namespace kl::web {

namespace {

// setUpScript spells this name out in its JavaScript, so both must change together.
const char* kObjectName = "klSinks";
const char* kBridgeProperty = "klSinkBridge";

// The channel's script comes with Qt; it is put into a document only when the
// document does not have it yet.
QString channelScript()
{
    static const QString script = [] {
        QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        return QString::fromUtf8(file.readAll());
    }();
    return script;
}

// When klSinks is already there, the script only reports ready again: after a cancelled navigation
// the document is the same but the epoch has moved on. Without a web channel transport it does
// nothing, and the waiting actions stay queued.
QString setUpScript()
{
    return QStringLiteral("if (typeof QWebChannel === 'undefined') {\n") + channelScript()
        + QStringLiteral("\n}\n"
                         "(function () {\n"
                         "  if (window.klSinks) { window.klSinks.channelReady(); return; }\n"
                         "  if (typeof qt === 'undefined' || !qt.webChannelTransport) return;\n"
                         "  new QWebChannel(qt.webChannelTransport, function (channel) {\n"
                         "    window.klSinks = channel.objects.klSinks;\n"
                         "    window.klSinks.channelReady();\n"
                         "  });\n"
                         "})();\n");
}

// Guards what attachSinks puts into a selector and a property name: "rect" passes, while
// "rect,circle" fails at the comma and an empty name fails too.
bool plainName(const QString& name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z][A-Za-z0-9]*$"));
    return re.match(name).hasMatch();
}

} // namespace

EventSink::EventSink(std::function<void()> handler)
    : handler_(std::move(handler))
{
}

SinkAnswer EventSink::invoke(int dispatchId) const
{
    if (dispatchId != 0)
        return SinkAnswer::NotImplemented;
    // Calling an empty std::function would throw, so a sink without a handler skips the call and
    // still answers Ok.
    if (handler_)
        handler_();
    return SinkAnswer::Ok;
}

SinkBridge::SinkBridge(QWebEnginePage* page)
    : QObject(page)
    , page_(page)
{
    // A channel the page already has is reused, since setting a new one would cut off the objects
    // registered on the old one.
    QWebChannel* channel = page->webChannel();
    if (!channel) {
        channel = new QWebChannel(page);
        page->setWebChannel(channel);
    }
    channel->registerObject(QString::fromLatin1(kObjectName), this);
    connect(page, &QWebEnginePage::loadStarted, this, &SinkBridge::onLoadStarted);
    connect(page, &QWebEnginePage::loadFinished, this, &SinkBridge::onLoadFinished);
}

SinkBridge* SinkBridge::of(QWebEnginePage* page)
{
    if (!page)
        return nullptr;
    // A page without the property gives an invalid QVariant, which converts to a null pointer and
    // so leads to a new bridge.
    if (auto* existing = page->property(kBridgeProperty).value<SinkBridge*>())
        return existing;
    auto* bridge = new SinkBridge(page);
    page->setProperty(kBridgeProperty, QVariant::fromValue(bridge));
    return bridge;
}

int SinkBridge::addSink(std::function<void()> handler)
{
    const int id = nextId_++;
    // The epoch stored with the sink lets onLoadFinished tell which document it was made for.
    sinks_.insert(id, Kept{EventSink(std::move(handler)), epoch_});
    return id;
}

int SinkBridge::invoke(int sink, int dispatchId)
{
    if (QThread::currentThread() != thread()) {
        // Handlers work on windows: they run on the main thread only.
        QMetaObject::invokeMethod(this, [this, sink, dispatchId] { invoke(sink, dispatchId); }, Qt::QueuedConnection);
        // The queued call has not run yet, so this answer comes from the dispatch id alone,
        // without looking the sink up.
        return static_cast<int>(dispatchId == 0 ? SinkAnswer::Ok : SinkAnswer::NotImplemented);
    }
    const auto it = sinks_.constFind(sink);
    if (it == sinks_.constEnd())
        return static_cast<int>(SinkAnswer::NotImplemented);
    // A copy: the handler may load another document, which drops the sinks.
    const EventSink target = it->sink;
    try {
        return static_cast<int>(target.invoke(dispatchId));
    } catch (const std::exception& e) {
        // The document's event dispatch lies between the handler and the
        // event loop: the exception is reported here, as the loop would.
        ui::Application::handleException(messageOf(e), stackTraceOf(e));
    } catch (...) {
        ui::Application::handleException(QStringLiteral("Unknown exception"), currentStackTrace());
    }
    // The document gets Ok even after an exception, which has been reported by then.
    return static_cast<int>(SinkAnswer::Ok);
}

void SinkBridge::channelReady()
{
    // Set before the actions run, so that an action calling whenReady again is run at once instead
    // of being queued.
    readyEpoch_ = epoch_;
    std::vector<std::pair<quint64, std::function<void()>>> waiting;
    // The list is emptied before the loop because an action may start a load and queue more work;
    // that must not change the vector being walked.
    waiting.swap(waiting_);
    for (auto& [epoch, action] : waiting) {
        if (alive(epoch))
            action();
    }
}

void SinkBridge::whenReady(std::function<void()> action)
{
    // Equality is needed here, not alive(): after a cancelled load, epoch 1 may be alive while
    // epoch_ is 2, and the document then has to report ready once more.
    if (readyEpoch_ == epoch_) {
        action();
        return;
    }
    waiting_.emplace_back(epoch_, std::move(action));
    page_->runJavaScript(setUpScript());
}

void SinkBridge::onLoadStarted()
{
    // Nothing is dropped yet, because the load may still be cancelled and leave the old document
    // in place.
    ++epoch_;
}

void SinkBridge::onLoadFinished(bool ok)
{
    // A cancelled navigation ends without success and keeps the document.
    if (!ok)
        return;
    // If sinks were made in epoch 1 and a load raised epoch_ to 2, its success sets keptFrom_ to
    // 2: the sinks of epoch 1 go, those made since the load started stay.
    keptFrom_ = epoch_;
    for (auto it = sinks_.begin(); it != sinks_.end();) {
        if (it->epoch < keptFrom_)
            it = sinks_.erase(it);
        else
            ++it;
    }
    std::erase_if(waiting_, [this](const auto& w) { return w.first < keptFrom_; });
}

void attachSinks(QWebEnginePage* page, const QStringList& tags, const QString& event, std::function<void()> handler,
                 std::function<void(int attached)> attached)
{
    // Lets every path below report its count without testing whether the caller gave a callback.
    const auto done = [attached](int n) {
        if (attached)
            attached(n);
    };
    QString property = event;
    if (!property.startsWith(QLatin1String("on")))
        property = QStringLiteral("on") + property;
    bool valid = page && !tags.isEmpty() && plainName(property);
    for (const QString& tag : tags)
        valid = valid && plainName(tag);
    if (!valid) {
        done(0);
        return;
    }
    SinkBridge* bridge = SinkBridge::of(page);
    // Taken now, so the later steps can tell whether the document they were meant for is still the
    // one kept.
    const quint64 epoch = bridge->epoch();
    const QString selector = tags.join(QLatin1Char(','));
    QPointer<SinkBridge> guard(bridge);
    bridge->whenReady([guard, page, epoch, selector, property, handler, done] {
        const QString count = QStringLiteral("(function (s) { return document.body ? "
                                             "document.body.querySelectorAll(s).length : 0; })(%1)")
                                  .arg(text::jsonLiteral(selector));
        // The bridge is a child of the page, so an empty guard means the page must not be touched
        // either. A document replaced while the count was under way reports 0 and gets no sinks.
        page->runJavaScript(count, [guard, page, epoch, selector, property, handler, done](const QVariant& result) {
            if (!guard || !guard->alive(epoch)) {
                done(0);
                return;
            }
            const int n = std::max(0, result.toInt());
            QJsonArray ids;
            for (int i = 0; i < n; ++i)
                ids.append(guard->addSink(handler));
            // The elements are looked up again and may have changed since the count, hence the
            // smaller of both lengths: 3 ids and 2 elements attach 2. The inner function gives
            // each element its own id, as a plain var would leave them all with the last one.
            const QString assign =
                QStringLiteral("(function (ids, s, prop) {\n"
                               "  var els = document.body ? document.body.querySelectorAll(s) : [];\n"
                               "  var n = Math.min(els.length, ids.length);\n"
                               "  for (var i = 0; i < n; ++i) (function (el, id) {\n"
                               "    el[prop] = function () { if (window.klSinks) window.klSinks.invoke(id, 0); };\n"
                               "  })(els[i], ids[i]);\n"
                               "  return n;\n"
                               "})(%1, %2, %3)")
                    .arg(QString::fromUtf8(QJsonDocument(ids).toJson(QJsonDocument::Compact)),
                         text::jsonLiteral(selector), text::jsonLiteral(property));
            page->runJavaScript(assign, [done](const QVariant& r) { done(r.toInt()); });
        });
    });
}

} // namespace kl::web
