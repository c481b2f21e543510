// The ways out of a shown page that need no request the page check sees:
// WebRTC to a TURN or STUN server, and navigations a page's script starts
// (a new window, a scripted click, an address set) that the window would hand
// to the desktop. Servers on this machine stand for the stranger's.
#include "platform/web/BrowserView.h"
#include "support/HttpTestServer.h"
#include "support/web/WebStandIn.h"

#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>

#include <gtest/gtest.h>

using namespace kl;

// A page's script asks for WebRTC connections over UDP to a TURN and a STUN
// server on this machine, with what it read as the user name, from its own
// window, a new frame and a new window; the server hears nothing, and each
// attempt ran to its end.
TEST(PageWaysOut, WebRtcReachesNoServer)
{
    test::WebStandIn::install();
    QUdpSocket udp;
    ASSERT_TRUE(udp.bind(QHostAddress::LocalHost, 0));
    QString page = QStringLiteral(R"(<!DOCTYPE html><html><body><p id="secret">SECRET-OF-A-NEIGHBOUR</p><script>
var name = document.getElementById('secret').textContent;
// From this window, a new frame's and a new window's: each asks for servers
// and ends when its gathering has ended (or at once when it has no WebRTC).
function attempt(win) {
  return new Promise(function(done) {
    try {
      var PC = win && (win.RTCPeerConnection || win.webkitRTCPeerConnection);
      if (!PC) { done('none'); return; }
      var pc = new PC({iceServers: [
        {urls: ['turn:127.0.0.1:@UDP@?transport=udp'], username: name, credential: 'x'},
        {urls: ['stun:127.0.0.1:@UDP@']}]});
      pc.onicegatheringstatechange = function() { if (pc.iceGatheringState === 'complete') done('gathered'); };
      pc.createDataChannel('out');
      pc.createOffer().then(function(o) { return pc.setLocalDescription(o); }).catch(function(e) { done('refused'); });
    } catch (e) { done('error'); }
  });
}
var frame = document.createElement('iframe');
document.body.appendChild(frame);
Promise.all([attempt(window), attempt(frame.contentWindow), attempt(window.open(''))]).then(function(r) {
  document.title = 'done:' + r.join(',');
});
</script></body></html>)");
    page.replace(QStringLiteral("@UDP@"), QString::number(udp.localPort()));
    web::BrowserView view;
    view.resize(400, 300);
    view.browserPage()->setKeepPage(true);
    view.setPageHtml(page);
    ASSERT_TRUE(test::waitLoaded(&view));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.title().startsWith(QStringLiteral("done:")); }, test::kWaitMs))
        << view.title().toStdString();
    QCoreApplication::processEvents();
    EXPECT_FALSE(udp.hasPendingDatagrams()) << view.title().toStdString();
}

// A page's script tries every way to leave without a click: a new window, a
// scripted click on a link, an address set; each reaches the window as a
// refused navigation not made by the user. A click of the user on a link is.
TEST(PageWaysOut, OnlyTheUsersClickCountsAsTheUsers)
{
    test::WebStandIn::install();
    const QString page = QStringLiteral(R"(<!DOCTYPE html><html><body style="margin:0">
<a id="link" href="https://example.org/clicked" style="display:block;width:300px;height:200px">link</a>
<a id="hidden" href="https://example.org/scripted-click"></a>
<script>
function tryAll() {
  window.open('https://example.org/window-open?SECRET');
  document.getElementById('hidden').click();
  setTimeout(function() { location.href = 'https://example.org/location?SECRET'; }, 0);
}
</script></body></html>)");
    web::BrowserView view;
    view.resize(400, 300);
    view.show();
    view.browserPage()->setKeepPage(true);
    QSignalSpy refused(&view, &web::BrowserView::navigationRefused);
    view.setPageHtml(page);
    ASSERT_TRUE(test::waitLoaded(&view));
    test::evalScript(&view, QStringLiteral("tryAll(); 1"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return refused.size() >= 3; }, test::kWaitMs)) << refused.size();
    QStringList paths;
    for (const QList<QVariant>& r : refused) {
        paths << r.at(0).toUrl().path();
        EXPECT_FALSE(r.at(1).toBool()) << r.at(0).toUrl().toString().toStdString();
    }
    paths.sort();
    EXPECT_EQ(paths, (QStringList{QStringLiteral("/location"), QStringLiteral("/scripted-click"), QStringLiteral("/window-open")}));

    // The user's click on the link.
    refused.clear();
    QWidget* input = view.focusProxy() ? view.focusProxy() : &view;
    QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(50, 50));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !refused.isEmpty(); }, test::kWaitMs));
    EXPECT_EQ(refused.first().at(0).toUrl(), QUrl(QStringLiteral("https://example.org/clicked")));
    EXPECT_TRUE(refused.first().at(1).toBool());
    // The click counted once: a navigation the script starts afterwards is not the user's.
    test::evalScript(&view, QStringLiteral("document.getElementById('hidden').click(); 1"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return refused.size() >= 2; }, test::kWaitMs));
    EXPECT_FALSE(refused.at(1).at(1).toBool());
}
