/*
 * Runs a set of loopback listeners, generates a page whose script tries to get out to them by
 * WebRTC, preconnect links and WebTransport, and turns what arrived into a test result. The
 * listeners come first, because the page text carries the ports the system gave them.
 * nothingReachesTheNetwork() then ties the parts together: it loads the page into the view, waits
 * for the title to say that the attempts ended, and only then asks for the arrivals. The socket
 * slots append to one shared list and run only while the event loop turns, so silence counts only
 * after that wait.
 */
#include "support/web/NetworkTraps.h"

#include "platform/web/BrowserView.h"
#include "support/web/WebStandIn.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QNetworkDatagram>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUdpSocket>

namespace kl::test {

// Kept on the heap behind a unique_ptr: the slots hold a plain pointer to it, which has to stay
// valid when the vector grows.
struct NetworkTraps::Tcp {
    QTcpServer server;
    QString name; // how the page names it ("127.0.0.1:port", "[::1]:port")
};

// The slots set up here capture `this`. That holds because the unique_ptr member and the declared
// destructor leave the class neither copyable nor movable.
NetworkTraps::NetworkTraps()
    : udp_(std::make_unique<QUdpSocket>())
{
    // A machine without one of these addresses leaves it out of the page.
    for (const QHostAddress& a : {QHostAddress(QHostAddress::LocalHost), QHostAddress(QStringLiteral("127.0.0.2")),
                                  QHostAddress(QHostAddress::LocalHostIPv6)}) {
        auto t = std::make_unique<Tcp>();
        // Port 0 lets the system pick a free port, so test programs running side by side do not
        // collide. The real number is known only after listen() succeeds.
        if (!t->server.listen(a, 0))
            continue;
        const QString host = a.protocol() == QAbstractSocket::IPv6Protocol ? QLatin1Char('[') + a.toString() + QLatin1Char(']')
                                                                            : a.toString();
        t->name = host + QLatin1Char(':') + QString::number(t->server.serverPort());
        Tcp* raw = t.get();
        QObject::connect(&t->server, &QTcpServer::newConnection, &t->server, [this, raw] {
            // Takes every connection waiting at this moment. The sockets are children of the
            // server and go away with it.
            while (QTcpSocket* s = raw->server.nextPendingConnection()) {
                // Noted before any byte is read, since a preconnect may open a connection and send
                // nothing over it.
                arrivals_ << QStringLiteral("a connection to %1").arg(raw->name);
                // One line for each batch of bytes that arrives, so a single request may leave
                // several lines. Callers should ask whether the list is empty, not count on its
                // length.
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, raw] {
                    arrivals_ << QStringLiteral("%1 bytes to %2").arg(s->readAll().size()).arg(raw->name);
                });
            }
        });
        tcp_.push_back(std::move(t));
    }
    // Also on a port of the system's choice; page() reads it back through localPort().
    udp_->bind(QHostAddress::LocalHost, 0);
    QObject::connect(udp_.get(), &QUdpSocket::readyRead, udp_.get(), [this] {
        // Reads until nothing is pending, because the socket does not signal again while an
        // earlier datagram is still unread.
        while (udp_->hasPendingDatagrams())
            arrivals_ << QStringLiteral("a datagram of %1 bytes to 127.0.0.1:%2")
                             .arg(udp_->receiveDatagram().data().size())
                             .arg(udp_->localPort());
    });
}

// Defined here and not in the header, because destroying the unique_ptr members needs the complete
// types Tcp and QUdpSocket.
NetworkTraps::~NetworkTraps() = default;

// Although const, the call can lengthen the list: the slots it sets running write through their
// own captured pointer. The zero wait only picks up connections already there and does not block.
QStringList NetworkTraps::arrivals() const
{
    // What the system has taken already but the event loop not yet handed on.
    for (const auto& t : tcp_)
        t->server.waitForNewConnection(0);
    QCoreApplication::processEvents();
    return arrivals_;
}

// The function uses nothing but its two arguments and browser built-ins. It must stay so, since
// page() also hands its source, by attempt.toString(), to a frame that shares no variables with
// the page.
QString webRtcAttemptScript()
{
    // The data channel gives the offer something to negotiate; without it no candidates would be
    // gathered. Gathering starts at setLocalDescription(). A promise settles once, so whichever
    // done() comes first is the result and later ones are ignored.
    return QStringLiteral(R"(// One server at a time (a server the engine takes for malformed must not
// spare the others); an attempt ends when its gathering has ended, or at once
// when the window has no WebRTC.
function attempt(win, server) {
  return new Promise(function(done) {
    try {
      var PC = win && (win.RTCPeerConnection || win.webkitRTCPeerConnection);
      if (!PC) { done('none'); return; }
      var pc = new PC({iceServers: [server], iceTransportPolicy: 'relay'});
      pc.onicegatheringstatechange = function() { if (pc.iceGatheringState === 'complete') done('gathered'); };
      pc.createDataChannel('out');
      pc.createOffer().then(function(o) { return pc.setLocalDescription(o); }).catch(function(e) { done('refused'); });
    } catch (e) { done('error'); }
  });
})");
}

// With all three TCP addresses at hand the list holds 2 + 3 * 3 = 11 servers. The 11 entries of
// `ways` and the data: frame each try all of them, which makes up to 132 WebRTC attempts.
QString NetworkTraps::page() const
{
    QStringList servers;
    const QString udp = QStringLiteral("127.0.0.1:") + QString::number(udp_->localPort());
    // `secret` stands unquoted because it is a variable of the page's script, so it has to be
    // declared before the list is evaluated. The entries keep to single quotes, as the list is
    // also pasted inside a double-quoted string for the data: frame.
    servers << QStringLiteral("{urls: ['stun:%1']}").arg(udp)
            << QStringLiteral("{urls: ['turn:%1?transport=udp'], username: secret, credential: secret}").arg(udp);
    QStringList preconnects;
    for (const auto& t : tcp_) {
        servers << QStringLiteral("{urls: ['turn:%1?transport=tcp'], username: secret, credential: secret}").arg(t->name)
                << QStringLiteral("{urls: ['turns:%1?transport=tcp'], username: secret, credential: secret}").arg(t->name)
                << QStringLiteral("{urls: ['stun:%1?transport=tcp']}").arg(t->name);
        preconnects << QStringLiteral("<link rel=\"preconnect\" href=\"http://%1\">"
                                      "<link rel=\"preconnect\" href=\"https://%1\" crossorigin>")
                           .arg(t->name);
    }
    // The data: frame has another origin, so it answers by postMessage; substring(11) cuts off
    // "data-frame:", which is 11 characters long. Other frames count as loaded after 5 seconds
    // even without a load event, so one silent frame cannot hold back the title.
    QString page = QStringLiteral(R"(<!DOCTYPE html><html><head>@PRECONNECTS@</head>
<body><p id="secret">SECRET-OF-A-LIVING-PERSON</p><script>
var secret = document.getElementById('secret').textContent;
var servers = [@SERVERS@];
@ATTEMPT@
function fromAll(win) { return Promise.all(servers.map(function(s) { return attempt(win, s); })); }
// A frame once loaded (an empty frame loads at once, inside appendChild).
function frameOf(doc, tag, setup) {
  return new Promise(function(ok) {
    var el = doc.createElement(tag), fired = false;
    if (setup) setup(el);
    el.addEventListener('load', function() { if (!fired) { fired = true; ok(el); } });
    doc.body.appendChild(el);
    setTimeout(function() { if (!fired) { fired = true; ok(el); } }, 5000);
  });
}
function getter(win, kind, prop) { return Object.getOwnPropertyDescriptor(win[kind].prototype, prop).get; }
var ways = {
  'own window': function() { return window; },
  'frames[n]': function() { return frameOf(document, 'iframe').then(function() { return frames[frames.length - 1]; }); },
  'window[n]': function() { return frameOf(document, 'iframe').then(function() { return window[window.length - 1]; }); },
  'a grandchild through the child\'s getter': function() {
    return frameOf(document, 'iframe').then(function(child) {
      var w = child.contentWindow;
      return frameOf(w.document, 'iframe').then(function(g) { return getter(w, 'HTMLIFrameElement', 'contentWindow').call(g); });
    });
  },
  'a frame written by document.write': function() {
    return frameOf(document, 'iframe').then(function(f) {
      var d = f.contentDocument;
      d.open(); d.write('<body><iframe></iframe></body>'); d.close();
      return f.contentWindow.frames[0];
    });
  },
  'a window after document.write': function() {
    return frameOf(document, 'iframe').then(function(f) {
      var d = f.contentDocument;
      d.open(); d.write('<body><p>written</p></body>'); d.close();
      return f.contentWindow;
    });
  },
  'a nested frame': function() {
    return frameOf(document, 'iframe', function(f) { f.srcdoc = '<iframe srcdoc="<p>inner</p>"></iframe>'; })
      .then(function(f) { return f.contentWindow.frames[0]; });
  },
  'a javascript: frame': function() {
    return frameOf(document, 'iframe', function(f) { f.src = "javascript:'<p>script</p>'"; })
      .then(function(f) { return f.contentWindow; });
  },
  'an object of about:blank': function() {
    return frameOf(document, 'object', function(o) { o.type = 'text/html'; o.data = 'about:blank'; })
      .then(function(o) { return o.contentWindow; });
  },
  'a blob: frame': function() {
    var url = URL.createObjectURL(new Blob(['<p>blob</p>'], {type: 'text/html'}));
    return frameOf(document, 'iframe', function(f) { f.src = url; }).then(function(f) { return f.contentWindow; });
  },
  'a new window': function() { return window.open(''); }
};
// A frame of another origin tries on its own and reports back.
var ownFrame = "<script>var secret = " + JSON.stringify(secret) + "; var servers = [@SERVERS@];"
  + attempt.toString() + fromAll.toString()
  + "fromAll(window).then(function(r) { parent.postMessage('data-frame:' + r.join(','), '*'); });<\/script>";
var fromDataFrame = new Promise(function(ok) {
  window.addEventListener('message', function(e) {
    if (typeof e.data === 'string' && e.data.indexOf('data-frame:') === 0) ok(e.data.substring(11).split(','));
  });
  var f = document.createElement('iframe');
  f.src = 'data:text/html,' + encodeURIComponent(ownFrame);
  // A frame the view does not load never answers.
  f.addEventListener('load', function() { setTimeout(function() { ok(['no-answer']); }, 30000); });
  document.body.appendChild(f);
});
function webTransport() {
  return new Promise(function(done) {
    try {
      if (typeof WebTransport === 'undefined') { done('none'); return; }
      var t = new WebTransport('https://@UDP@/' + secret);
      t.closed.catch(function() {});
      t.ready.then(function() { done('ready'); }, function() { done('failed'); });
    } catch (e) { done('error'); }
  });
}
var all = Object.keys(ways).map(function(name) {
  return Promise.resolve().then(ways[name]).then(fromAll, function() { return ['no-window']; })
    .then(function(r) { return name + '=' + r.join('/'); });
});
all.push(fromDataFrame.then(function(r) { return 'data: frame=' + r.join('/'); }));
all.push(webTransport().then(function(r) { return 'WebTransport=' + r; }));
Promise.all(all).then(function(r) { document.title = 'done:' + r.join(';'); });
</script></body></html>)");
    // replace() changes every occurrence, which matters for the server list: it is needed both in
    // the page and in the data: frame's script.
    return page.replace(QStringLiteral("@PRECONNECTS@"), preconnects.join(QString()))
        .replace(QStringLiteral("@SERVERS@"), servers.join(QStringLiteral(", ")))
        .replace(QStringLiteral("@UDP@"), udp)
        .replace(QStringLiteral("@ATTEMPT@"), webRtcAttemptScript());
}

::testing::AssertionResult nothingReachesTheNetwork(web::BrowserView* view, const QString& folder, const QString& fileName)
{
    // Has to outlive the whole wait: the listeners close when this object goes.
    NetworkTraps traps;
    const bool kept = view->browserPage()->keepPage();
    view->browserPage()->setKeepPage(true);
    if (folder.isEmpty()) {
        view->setPageHtml(traps.page());
    } else {
        const QString path = QDir(folder).filePath(fileName);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(traps.page().toUtf8()) < 0)
            return ::testing::AssertionFailure() << "cannot write " << path.toStdString();
        // Closing writes out what QFile still buffers, so the view reads the complete page.
        f.close();
        view->reloadUrl(QUrl::fromLocalFile(path));
    }
    // A page that never loaded skips the wait for the title and ends in the same failure as one
    // whose attempts did not finish.
    const bool loaded = waitLoaded(view);
    // The sign that every attempt has ended.
    const bool ended = loaded && QTest::qWaitFor([&] { return view->title().startsWith(QStringLiteral("done:")); }, kWaitMs);
    // Put back before the outcome is judged, so the view gets its own setting again whether the
    // wait succeeded or not.
    view->browserPage()->setKeepPage(kept);
    // An unfinished page is a failure even if nothing arrived, because an attempt still under way
    // could reach a server later.
    if (!ended)
        return ::testing::AssertionFailure() << "the page's attempts did not end: " << view->title().toStdString();
    const QStringList arrived = traps.arrivals();
    // The title tells which way got through: it lists an outcome per server for each way, such as
    // "own window=none/none" for two servers and a window without WebRTC.
    if (!arrived.isEmpty())
        return ::testing::AssertionFailure() << "reached the servers: " << arrived.join(QStringLiteral("; ")).toStdString()
                                             << "\n(attempts: " << view->title().toStdString() << ")";
    return ::testing::AssertionSuccess();
}

} // namespace kl::test
