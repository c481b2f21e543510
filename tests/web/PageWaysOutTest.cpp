// The ways out of a shown page that need no request the page check sees:
// WebRTC to a TURN or STUN server, and navigations a page's script starts
// (a new window, a scripted click, an address set) that the window would hand
// to the desktop. Servers on this machine stand for the stranger's.
#include "platform/web/BrowserView.h"
#include "support/HttpTestServer.h"
#include "support/web/NetworkTraps.h"
#include "support/web/WebStandIn.h"
#include "platform/web/PageScripts.h"
#include "platform/web/WebProfile.h"

#include <QSignalSpy>
#include <QTest>
#include <QTcpServer>
#include <QUdpSocket>
#include <QWebEngineProfile>
#include <QWebEngineScriptCollection>

#include <gtest/gtest.h>

#include <algorithm>

using namespace kl;

namespace {

// A shown page of 400 x 300 that no navigation replaces, each navigation it
// is refused recorded as (address, whether the user's).
struct WaysOutView {
    explicit WaysOutView(const QString& page)
    {
        view.resize(400, 300);
        view.show();
        view.browserPage()->setKeepPage(true);
        view.setPageHtml(page);
    }
    // What takes the user's keys and clicks.
    QWidget* input() { return view.focusProxy() ? view.focusProxy() : &view; }

    web::BrowserView view;
    QSignalSpy refused{&view, &web::BrowserView::navigationRefused};
};

} // namespace

// A page's script asks for WebRTC connections to STUN and TURN servers on
// this machine over UDP, TCP and TLS, with what it read as the user name,
// from every window it can reach: its own, a new frame's (as the element
// gives it and by index), a frame of another page address, and a new
// window's. WebRTC is gone from each of them before any script ran, and no
// server hears anything.
TEST(PageWaysOut, WebRtcReachesNoServer)
{
    test::WebStandIn::install();
    QUdpSocket udp;
    ASSERT_TRUE(udp.bind(QHostAddress::LocalHost, 0));
    QTcpServer tcp, tls;
    ASSERT_TRUE(tcp.listen(QHostAddress::LocalHost, 0));
    ASSERT_TRUE(tls.listen(QHostAddress::LocalHost, 0));
    QString page = QStringLiteral(R"(<!DOCTYPE html><html><body><p id="secret">SECRET-OF-A-NEIGHBOUR</p><script>
var name = document.getElementById('secret').textContent;
var servers = [
  {urls: ['stun:127.0.0.1:@UDP@']},
  {urls: ['turn:127.0.0.1:@UDP@?transport=udp'], username: name, credential: 'x'},
  {urls: ['turn:127.0.0.1:@TCP@?transport=tcp'], username: name, credential: 'x'},
  {urls: ['turns:127.0.0.1:@TLS@?transport=tcp'], username: name, credential: 'x'},
  {urls: ['stun:127.0.0.1:@TCP@?transport=tcp']}];
@ATTEMPT@
var frame = document.createElement('iframe');
document.body.appendChild(frame);
var byIndex = frames[frames.length - 1];
var other = document.createElement('iframe');
other.srcdoc = '<p>frame</p>';
document.body.appendChild(other);
other.onload = function() {
  var wins = [window, frame.contentWindow, byIndex, other.contentWindow, window.open('')];
  var all = [];
  wins.forEach(function(w) { servers.forEach(function(s) { all.push(attempt(w, s)); }); });
  Promise.all(all).then(function(r) { document.title = 'done:' + r.join(','); });
};
</script></body></html>)");
    page.replace(QStringLiteral("@UDP@"), QString::number(udp.localPort()))
        .replace(QStringLiteral("@TCP@"), QString::number(tcp.serverPort()))
        .replace(QStringLiteral("@TLS@"), QString::number(tls.serverPort()))
        .replace(QStringLiteral("@ATTEMPT@"), test::webRtcAttemptScript());
    WaysOutView w(page);
    web::BrowserView& view = w.view;
    ASSERT_TRUE(test::waitLoaded(&view));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.title().startsWith(QStringLiteral("done:")); }, test::kWaitMs))
        << view.title().toStdString();
    QCoreApplication::processEvents();
    const QStringList results = view.title().mid(5).split(QLatin1Char(','));
    EXPECT_EQ(results.size(), 25);
    EXPECT_EQ(results.count(QStringLiteral("none")), results.size()) << view.title().toStdString();
    EXPECT_FALSE(udp.hasPendingDatagrams());
    EXPECT_FALSE(tcp.waitForNewConnection(0));
    EXPECT_FALSE(tcp.hasPendingConnections());
    EXPECT_FALSE(tls.waitForNewConnection(0));
    EXPECT_FALSE(tls.hasPendingConnections());
}

// What holds a page's connections lies below its scripts: with the script
// that takes WebRTC's names away gone, every window and frame the page gets
// has WebRTC, and still no server on a loopback address hears anything (nor
// from connections made ahead of time, nor WebTransport).
TEST(PageWaysOut, NoWindowOrFrameReachesTheNetworkEvenWithWebRtcInScripts)
{
    test::WebStandIn::install();
    QWebEngineScriptCollection& scripts = *web::sharedProfile()->scripts();
    const QList<QWebEngineScript> removal = scripts.find(QStringLiteral("kl-no-webrtc"));
    ASSERT_FALSE(removal.isEmpty());
    for (const QWebEngineScript& s : removal)
        scripts.remove(s);
    {
        web::BrowserView view;
        view.resize(400, 300);
        EXPECT_TRUE(test::nothingReachesTheNetwork(&view));
        // The page's own window had WebRTC and gathered: the attempts were real.
        EXPECT_TRUE(view.title().contains(QStringLiteral("own window=gathered"))) << view.title().toStdString();
        // A view held to the map providers' hosts, as the map pages are.
        web::BrowserView map;
        map.resize(400, 300);
        map.browserPage()->setAllowedHosts({QStringLiteral("googleapis.com")});
        EXPECT_TRUE(test::nothingReachesTheNetwork(&map));
    }
    web::addNoWebRtcScript(web::sharedProfile());
    // With the script back, every way is tried again.
    web::BrowserView view;
    view.resize(400, 300);
    EXPECT_TRUE(test::nothingReachesTheNetwork(&view));
}

// Nothing a page asks permission for is given: the request is answered, and
// with no (the camera and microphone are not even there to ask for).
TEST(PageWaysOut, PagePermissionsAreDenied)
{
    test::WebStandIn::install();
    const QString page = QStringLiteral(R"(<!DOCTYPE html><html><body><script>
function ask() {
  var media = navigator.mediaDevices && navigator.mediaDevices.getUserMedia
    ? navigator.mediaDevices.getUserMedia({audio: true}).then(function() { return 'given'; }, function() { return 'denied'; })
    : Promise.resolve('none');
  var shown = Notification.requestPermission();
  Promise.all([media, shown]).then(function(r) { document.title = 'done:' + r.join(','); });
}
</script></body></html>)");
    web::BrowserView view;
    view.resize(400, 300);
    view.setPageHtml(page, QUrl(QStringLiteral("https://kinloom.localhost/")));
    ASSERT_TRUE(test::waitLoaded(&view));
    test::evalScript(&view, QStringLiteral("ask(); 1"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.title().startsWith(QStringLiteral("done:")); }, test::kWaitMs))
        << view.title().toStdString();
    EXPECT_EQ(view.title(), QStringLiteral("done:none,denied"));
}

// A page's script tries every way to leave without a click: a new window, a
// scripted click on a link, an address set; each reaches the window as a
// refused navigation not made by the user. A click of the user on a link is.
TEST(PageWaysOut, OnlyTheUsersClickCountsAsTheUsers)
{
    test::WebStandIn::install();
    WaysOutView w(test::waysOutPage(QStringLiteral("?SECRET")));
    QSignalSpy& refused = w.refused;
    ASSERT_TRUE(test::waitLoaded(&w.view));
    test::evalScript(&w.view, QStringLiteral("tryAll(); 1"));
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
    QTest::mouseClick(w.input(), Qt::LeftButton, {}, QPoint(50, 50));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !refused.isEmpty(); }, test::kWaitMs));
    EXPECT_EQ(refused.first().at(0).toUrl(), QUrl(QStringLiteral("https://example.org/clicked")));
    EXPECT_TRUE(refused.first().at(1).toBool());
    // The click counted once: a navigation the script starts afterwards is not the user's.
    test::evalScript(&w.view, QStringLiteral("document.getElementById('hidden').click(); 1"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return refused.size() >= 2; }, test::kWaitMs));
    EXPECT_FALSE(refused.at(1).at(1).toBool());
}

// A page's script sets its address again and again, with a secret in it,
// while the user works on the page: only a click on a link reaches the
// window as the user's, with that link's own address; a key, a click on
// plain text, or a link the page's own handler turns elsewhere give the
// script's addresses nothing.
TEST(PageWaysOut, OnlyALinkTheUserClickedReachesTheOpener)
{
    test::WebStandIn::install();
    const QString page = QStringLiteral(R"(<!DOCTYPE html><html><body style="margin:0">
<a id="link" href="https://example.org/link" style="position:absolute;left:0;top:0;width:150px;height:100px">link</a>
<a id="turned" href="https://example.org/turned" style="position:absolute;left:200px;top:0;width:150px;height:100px">turned</a>
<p style="position:absolute;left:0;top:150px;width:350px;height:100px;margin:0">Plain text to click on</p>
<div style="height:3000px"></div>
<script>
var n = 0;
document.getElementById('turned').addEventListener('click', function(e) {
  e.preventDefault();
  location.href = 'https://example.org/secret?turned';
});
setInterval(function() { location.href = 'https://example.org/secret?' + (++n); }, 100);
</script></body></html>)");
    enum class Action { Space, Enter, ClickText, ClickLink, MiddleClickLink, ClickTurnedLink };
    struct Case {
        const char* name;
        Action action;
        const char* userUrl; // what reaches the window as the user's (none: nothing)
    };
    const std::vector<Case> cases = {
        {"Space to scroll", Action::Space, nullptr},
        {"Enter", Action::Enter, nullptr},
        {"a click on plain text", Action::ClickText, nullptr},
        {"a click on a link", Action::ClickLink, "https://example.org/link"},
        {"a middle click on a link", Action::MiddleClickLink, "https://example.org/link"},
        {"a click on a link the page turns elsewhere", Action::ClickTurnedLink, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WaysOutView w(page);
        QSignalSpy& refused = w.refused;
        ASSERT_TRUE(test::waitLoaded(&w.view));
        ASSERT_TRUE(test::waitPainted(&w.view));
        // The script runs: its addresses come, none of them the user's.
        ASSERT_TRUE(QTest::qWaitFor([&] { return refused.size() >= 2; }, test::kWaitMs));
        QWidget* input = w.input();
        input->setFocus();
        switch (c.action) {
        case Action::Space: QTest::keyClick(input, Qt::Key_Space); break;
        case Action::Enter: QTest::keyClick(input, Qt::Key_Return); break;
        case Action::ClickText: QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(100, 200)); break;
        case Action::ClickLink: QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(50, 50)); break;
        case Action::MiddleClickLink: QTest::mouseClick(input, Qt::MiddleButton, {}, QPoint(50, 50)); break;
        case Action::ClickTurnedLink: QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(250, 50)); break;
        }
        // The sign that the moment after the action has passed: the
        // script's next addresses came (and the link's, when it was clicked).
        const qsizetype atAction = refused.size();
        const auto userOnes = [&] {
            QStringList out;
            for (const QList<QVariant>& r : refused)
                if (r.at(1).toBool())
                    out << r.at(0).toUrl().toString();
            return out;
        };
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return refused.size() >= atAction + 5 && (!c.userUrl || !userOnes().isEmpty()); }, test::kWaitMs));
        if (c.action == Action::ClickTurnedLink) {
            ASSERT_TRUE(QTest::qWaitFor([&] {
                return std::any_of(refused.begin(), refused.end(), [](const QList<QVariant>& r) {
                    return r.at(0).toUrl().query() == QLatin1String("turned");
                });
            }, test::kWaitMs));
        }
        EXPECT_EQ(userOnes(), c.userUrl ? QStringList{QString::fromLatin1(c.userUrl)} : QStringList());
    }
}
