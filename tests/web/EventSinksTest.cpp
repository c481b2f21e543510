// Element event sinks: the sink's contract, and the bridge in the real browser engine.
#include "platform/web/BrowserView.h"
#include "platform/web/EventSinks.h"
#include "platform/core/Error.h"
#include "platform/ui/Application.h"
#include "support/web/WebStandIn.h"
#include "support/Wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace kl;

namespace {

// The rect, circle and image are what the sinks test attaches to, one of each, so a full attach
// reports 3. The line and the div stay without a sink, and the link is one the page cancels.
const char* kDrawing = R"(<!DOCTYPE html><html><body>
<svg width="300" height="200" xmlns="http://www.w3.org/2000/svg">
  <rect id="r" x="10" y="10" width="50" height="40"/>
  <circle id="c" cx="100" cy="50" r="20"/>
  <image id="i" x="150" y="10" width="40" height="40"/>
  <line id="l" x1="0" y1="0" x2="10" y2="10" stroke="black"/>
</svg>
<div id="d">text</div><a id="p" href="PERS_5">person</a>
</body></html>)";

// Runs the event loop in slices of up to 20 ms until the condition holds or the time is up. The
// condition is asked once more at the end, so it must be free of side effects and still hold then.
bool waitFor(const std::function<bool()>& condition, int timeoutMs = kl::test::kWaitMs)
{
    QElapsedTimer t;
    t.start();
    while (!condition() && t.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

// Returns once the script has run, which may be before the handler has: the call comes back over
// the channel, so callers wait on their counter.
void mouseUp(web::BrowserView& view, const char* id)
{
    test::evalScript(&view, QStringLiteral("document.getElementById('%1').dispatchEvent("
                                           "new MouseEvent('mouseup', {bubbles: true})); 1")
                                .arg(QLatin1String(id)));
}

// Runs a script and then a handler call that must arrive: the channel keeps
// the order of calls, so when the marker call has arrived the script's calls
// have been answered too.
void settle(web::BrowserView& view, int& runs, const QString& script)
{
    // Read before the script starts, or a quick marker call could be counted already and the wait
    // below would run out.
    const int before = runs;
    test::evalScript(&view, script + QStringLiteral("; document.getElementById('r').dispatchEvent("
                                                    "new MouseEvent('mouseup', {bubbles: true})); 1"));
    // The marker is a mouse-up on the rect, so this needs a sink there and adds one run of its own
    // to the caller's count. A failed ASSERT leaves only this helper, not the test.
    ASSERT_TRUE(waitFor([&] { return runs > before; }));
}

} // namespace

TEST(EventSink, onlyDispatchIdZeroRunsTheHandler)
{
    int runs = 0;
    const web::EventSink sink([&] { ++runs; });
    // The runs column is a running total over one sink: 1, still 1 after the two refused ids, then
    // 2.
    struct Case {
        int dispatchId;
        web::SinkAnswer answer;
        int runs;
    } cases[] = {{0, web::SinkAnswer::Ok, 1}, {1, web::SinkAnswer::NotImplemented, 1},
                 {-1, web::SinkAnswer::NotImplemented, 1}, {0, web::SinkAnswer::Ok, 2}};
    for (const Case& c : cases) {
        EXPECT_EQ(sink.invoke(c.dispatchId), c.answer) << c.dispatchId;
        EXPECT_EQ(runs, c.runs) << c.dispatchId;
    }
    // Without a handler the answer still depends on the dispatch id alone: 0 is Ok, 7 is not
    // implemented.
    const web::EventSink none;
    EXPECT_FALSE(none.hasHandler());
    EXPECT_EQ(none.invoke(0), web::SinkAnswer::Ok);
    EXPECT_EQ(none.invoke(7), web::SinkAnswer::NotImplemented);
}

TEST(EventSinks, eachElementGetsItsOwnSinkUntilAnotherDocumentLoads)
{
    test::WebStandIn::install();
    web::BrowserView view;
    view.resize(400, 300);
    view.setPageHtml(QString::fromLatin1(kDrawing));
    ASSERT_TRUE(test::waitLoaded(&view));

    int runs = 0;
    // -1 means no report yet, which keeps it apart from a report of 0 elements.
    int attached = -1;
    web::attachSinks(view.page(), {QStringLiteral("rect"), QStringLiteral("circle"), QStringLiteral("image")},
                     QStringLiteral("onmouseup"), [&] { ++runs; }, [&](int n) { attached = n; });
    ASSERT_TRUE(waitFor([&] { return attached >= 0; }));
    EXPECT_EQ(attached, 3);
    web::SinkBridge* bridge = web::SinkBridge::of(view.page());
    EXPECT_EQ(bridge->sinkCount(), 3);

    // One run per mouse-up on each element; other elements have none.
    for (const char* id : {"r", "c", "i"}) {
        const int before = runs;
        mouseUp(view, id);
        ASSERT_TRUE(waitFor([&] { return runs == before + 1; })) << id;
    }
    mouseUp(view, "l");
    mouseUp(view, "d");
    settle(view, runs, QStringLiteral("1"));
    // Three from the loop and one from the marker; a run from the line or the div would make it
    // more.
    EXPECT_EQ(runs, 4);
    mouseUp(view, "c");
    mouseUp(view, "c");
    ASSERT_TRUE(waitFor([&] { return runs == 6; }));

    // Other dispatch ids and unknown sinks run nothing.
    settle(view, runs, QStringLiteral("klSinks.invoke(1, 1); klSinks.invoke(2, -1); klSinks.invoke(999, 0)"));
    // Six before plus the marker alone.
    EXPECT_EQ(runs, 7);
    // Called directly, the bridge answers in the same call: 1 for a refused dispatch id or an
    // unknown sink, 0 when the sink took it.
    EXPECT_EQ(bridge->invoke(1, 1), 1);
    EXPECT_EQ(bridge->invoke(1, -1), 1);
    EXPECT_EQ(bridge->invoke(999, 0), 1);
    EXPECT_EQ(runs, 7);
    EXPECT_EQ(bridge->invoke(1, 0), 0);
    EXPECT_EQ(runs, 8);

    // A pseudo-link the page cancels leaves the document and its sinks.
    test::evalScript(&view, QStringLiteral("document.getElementById('p').click(); 1"));
    // Nothing is expected to happen, so there is no condition to wait for; the loop just gives a
    // wrong reset time to show.
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(bridge->sinkCount(), 3);
    settle(view, runs, QStringLiteral("1"));

    // Another document: the sinks are gone; nothing runs any more.
    const int before = runs;
    view.setPageHtml(QString::fromLatin1(kDrawing));
    ASSERT_TRUE(test::waitLoaded(&view));
    // Waited for apart from the load, as the bridge may drop its sinks a little later than the
    // load is reported.
    ASSERT_TRUE(waitFor([&] { return bridge->sinkCount() == 0; }));
    EXPECT_EQ(bridge->invoke(1, 0), 1);
    mouseUp(view, "r");
    EXPECT_EQ(test::evalScript(&view, QStringLiteral("typeof window.klSinks")).toString(), QStringLiteral("undefined"));
    // settle() can't be used here: the new rect has no sink to answer the marker.
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(runs, before);

    // Attached again to the new document, ids go on and never repeat.
    attached = -1;
    // The event name is taken without its "on" too. Adding 10 tells this handler from the old one,
    // which added 1.
    web::attachSinks(view.page(), {QStringLiteral("circle")}, QStringLiteral("mouseup"), [&] { runs += 10; },
                     [&](int n) { attached = n; });
    ASSERT_TRUE(waitFor([&] { return attached >= 0; }));
    EXPECT_EQ(attached, 1);
    // The circle has a sink again, yet id 1 stays unknown, so a late call from the old document
    // can't reach it.
    EXPECT_EQ(bridge->invoke(1, 0), 1);
    mouseUp(view, "c");
    ASSERT_TRUE(waitFor([&] { return runs == before + 10; }));
    EXPECT_TRUE(test::WebStandIn::forbiddenRequests().isEmpty());
}

TEST(EventSinks, namesThatAreNotPlainAreRefused)
{
    web::BrowserView view;
    int attached = -1;
    web::attachSinks(view.page(), {QStringLiteral("rect'); alert(1); ('")}, QStringLiteral("onmouseup"), [] {},
                     [&](int n) { attached = n; });
    // Checked without waiting: a refusal reports 0 before attachSinks returns, and no page need be
    // loaded.
    EXPECT_EQ(attached, 0);
    attached = -1;
    web::attachSinks(view.page(), {QStringLiteral("rect")}, QStringLiteral("on mouseup"), [] {},
                     [&](int n) { attached = n; });
    EXPECT_EQ(attached, 0);
}

TEST(EventSinks, anExceptionFromAHandlerReachesTheApplicationHandler)
{
    web::BrowserView view;
    web::SinkBridge* bridge = web::SinkBridge::of(view.page());
    ASSERT_EQ(web::SinkBridge::of(view.page()), bridge);
    QStringList reported;
    ui::Application::setExceptionHandler([&](const QString& message, const QString&) { reported << message; });
    const int sink = bridge->addSink([] { throw Error(QStringLiteral("The background picture is missing")); });
    // The exception stays inside invoke, which still answers 0 because the handler was reached.
    EXPECT_EQ(bridge->invoke(sink, 0), 0);
    // The handler holds a reference to the local list, so it must be taken off before the test
    // ends.
    ui::Application::setExceptionHandler({});
    EXPECT_EQ(reported, QStringList({QStringLiteral("The background picture is missing")}));
}
