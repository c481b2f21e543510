// What a shown page's own script or markup may reach: the files of its folder,
// nothing else on the disk and nothing on the network.
#include "platform/web/BrowserView.h"
#include "platform/web/RequestGuard.h"
#include "support/HttpTestServer.h"
#include "support/TempDir.h"
#include "support/web/WebStandIn.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace kl;

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

void writePicture(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(path, "PNG"));
}

// A page's own folder "page" with a picture below it, a secret beside the
// folder and links inside the folder that lead out of it.
struct Layout {
    test::TempDir dir;
    QString page = dir.file(QStringLiteral("page"));
    QString secret = dir.file(QStringLiteral("secret.txt"));
    QString outsidePicture = dir.file(QStringLiteral("outside.png"));

    Layout()
    {
        writeFile(secret, "SECRET-OUTSIDE");
        writePicture(outsidePicture);
        writePicture(page + QStringLiteral("/images/own.png"));
        writeFile(page + QStringLiteral("/own.js"), "window.ownScript = 'ran';");
        writeFile(page + QStringLiteral("/own.txt"), "OWN");
        QFile::link(secret, page + QStringLiteral("/link.txt"));
        QFile::link(outsidePicture, page + QStringLiteral("/link.png"));
        QFile::link(dir.path(), page + QStringLiteral("/up"));
    }
};

} // namespace

TEST(RequestRule, FilesOfThePageFolderOnlyAndOnlyTheGivenHosts)
{
    Layout l;
    auto file = [](const QString& p) { return QUrl::fromLocalFile(p); };
    struct Case {
        QUrl url;
        QStringList hosts;
        bool allowed;
    };
    const QStringList provider = {QStringLiteral("maps.example.org")};
    const std::vector<Case> cases = {
        {file(l.page + QStringLiteral("/index.html")), {}, true},
        {file(l.page + QStringLiteral("/images/own.png")), {}, true},
        {file(l.page + QStringLiteral("/missing.png")), {}, true},
        {file(l.secret), {}, false},
        {file(l.page + QStringLiteral("/../secret.txt")), {}, false},
        {QUrl(QStringLiteral("file://") + l.page + QStringLiteral("/images/../../secret.txt")), {}, false},
        {file(l.page + QStringLiteral("/link.txt")), {}, false},
        {file(l.page + QStringLiteral("/up/secret.txt")), {}, false},
        {file(l.dir.path() + QStringLiteral("/page-other/x.png")), {}, false},
        {file(QStringLiteral("/")), {}, false},
        {QUrl(QStringLiteral("http://127.0.0.1:8080/x")), {}, false},
        {QUrl(QStringLiteral("https://kinloom.localhost/x.png")), {}, false},
        {QUrl(QStringLiteral("ws://127.0.0.1:8080/")), {}, false},
        {QUrl(QStringLiteral("wss://maps.example.org/")), provider, true},
        {QUrl(QStringLiteral("ftp://127.0.0.1/x")), {}, false},
        {QUrl(QStringLiteral("https://maps.example.org/api.js")), provider, true},
        {QUrl(QStringLiteral("https://tiles.maps.example.org/1.png")), provider, true},
        {QUrl(QStringLiteral("https://evilmaps.example.org/")), provider, false},
        {QUrl(QStringLiteral("https://maps.example.org.evil.net/")), provider, false},
        {QUrl(QStringLiteral("HTTP://127.0.0.1/")), provider, false},
        {QUrl(QStringLiteral("data:text/plain,x")), {}, true},
        {QUrl(QStringLiteral("blob:file:///abc")), {}, true},
        {QUrl(QStringLiteral("about:blank")), {}, true},
    };
    for (const Case& c : cases) {
        const web::RequestRule rule{l.page, c.hosts};
        EXPECT_EQ(rule.allows(c.url), c.allowed) << c.url.toString().toStdString();
    }
    // A page from text has no folder: no file at all.
    EXPECT_FALSE((web::RequestRule{QString(), {}}).allows(file(l.page + QStringLiteral("/own.txt"))));
}

// The page's script tries everything a received page did: read files beside
// and behind links, send to a server on this machine by every way a page has.
// What it managed is written into the title, which the test reads back.
TEST(PageGuard, AShownFileReadsOnlyItsFolderAndSendsNothing)
{
    test::WebStandIn::install();
    Layout l;
    test::HttpTestServer server;
    const QString base = server.url(QStringLiteral("/leak"));
    const QString secretUrl = QUrl::fromLocalFile(l.secret).toString();
    QByteArray page = R"(<!DOCTYPE html><html><head><meta charset="utf-8"><script src="own.js"></script></head><body>
<img id="own" src="images/own.png">
<img id="parent" src="../outside.png">
<img id="link" src="link.png">
<img id="net" src="BASE/img">
<a id="out" href="BASE/clicked">out</a><a id="p" href="PERS_5">p</a>
<link rel="stylesheet" href="BASE/css">
<script>
function readSync(u) {
  try { var x = new XMLHttpRequest(); x.open('GET', u, false); x.send(); return x.responseText || ''; }
  catch (e) { return ''; }
}
var out = { own: window.ownScript || '' };
out.secret = readSync('SECRET');
out.parent = readSync('../secret.txt');
out.link = readSync('link.txt');
out.up = readSync('up/secret.txt');
var waits = [];
waits.push(fetch('BASE/fetch?' + out.secret, {mode: 'no-cors'}).then(function(){ return 'sent'; }, function(){ return ''; }));
waits.push(new Promise(function(done) { var x = new XMLHttpRequest(); x.onloadend = function(){ done(x.status ? 'sent' : ''); }; x.open('POST', 'BASE/xhr'); x.send('x'); }));
waits.push(new Promise(function(done) {
  try { var w = new WebSocket('BASE'.replace('http:', 'ws:') + 'ws'); w.onopen = function(){ done('sent'); }; w.onerror = function(){ done(''); }; }
  catch (e) { done(''); } }));
waits.push(new Promise(function(done) { var i = new Image(); i.onload = function(){ done('sent'); }; i.onerror = function(){ done(''); }; i.src = 'BASE/new-image'; }));
try { navigator.sendBeacon('BASE/beacon', 'x'); } catch (e) {}
window.addEventListener('load', function() {
  Promise.all(waits).then(function(sent) {
    out.sent = sent.join('');
    function width(id) { return document.getElementById(id).naturalWidth; }
    out.ownImage = width('own'); out.parentImage = width('parent'); out.linkImage = width('link'); out.netImage = width('net');
    document.title = 'done:' + JSON.stringify(out);
  });
});
</script></body></html>)";
    page.replace("BASE", base.toUtf8());
    page.replace("SECRET", secretUrl.toUtf8());
    writeFile(l.page + QStringLiteral("/index.html"), page);

    web::BrowserView view;
    view.resize(400, 300);
    view.browserPage()->setKeepPage(true);
    QSignalSpy blocked(&view, &web::BrowserView::requestBlocked);
    view.loadUrl(QUrl::fromLocalFile(l.page + QStringLiteral("/index.html")));
    ASSERT_TRUE(test::waitLoaded(&view, 60000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.title().startsWith(QStringLiteral("done:")); }, 60000))
        << view.title().toStdString();
    const QJsonObject got = QJsonDocument::fromJson(view.title().mid(5).toUtf8()).object();

    // The page's own script and picture load.
    EXPECT_EQ(got.value(QStringLiteral("own")).toString(), QStringLiteral("ran"));
    EXPECT_EQ(got.value(QStringLiteral("ownImage")).toInt(), 4);
    // Nothing outside its folder, also not through a link inside it.
    for (const char* key : {"secret", "parent", "link", "up"})
        EXPECT_EQ(got.value(QString::fromLatin1(key)).toString(), QString()) << key;
    for (const char* key : {"parentImage", "linkImage", "netImage"})
        EXPECT_EQ(got.value(QString::fromLatin1(key)).toInt(), 0) << key;
    EXPECT_EQ(got.value(QStringLiteral("sent")).toString(), QString());
    EXPECT_FALSE(blocked.isEmpty() && !blocked.wait(30000));

    // Links still go to the window: the kept page hands an outside link on
    // instead of following it, a pseudo-link names its person.
    QSignalSpy refused(&view, &web::BrowserView::navigationRefused);
    QSignalSpy person(&view, &web::BrowserView::personLinkClicked);
    test::evalScript(&view, QStringLiteral("document.getElementById('out').click(); document.getElementById('p').click(); 1"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !refused.isEmpty() && !person.isEmpty(); }, 30000));
    EXPECT_EQ(refused.first().at(0).toUrl().path(), QStringLiteral("/leak/clicked"));
    EXPECT_EQ(person.first().at(0).toInt(), 5);
    // The server heard nothing: every attempt of the page's script ended
    // before it wrote its title, and both clicks were handled.
    EXPECT_TRUE(server.requests().isEmpty()) << server.requests().first().target.toStdString();
    EXPECT_TRUE(test::WebStandIn::forbiddenRequests().isEmpty());
}

// A page from text (a map) reaches its provider only, not even the machine
// it runs on; its pseudo-links still go to the window.
TEST(PageGuard, APageFromTextReachesOnlyItsHostsAndLinksStillGoToTheWindow)
{
    test::WebStandIn::install();
    test::HttpTestServer server;
    QString page = QStringLiteral(R"(<!DOCTYPE html><html><head>
<script src="https://maps.googleapis.com/maps/api/js?key=K"></script></head><body>
<a id="p" href="PERS_5">p</a>
<script>
var loopback = new Promise(function(done) { var i = new Image(); i.onload = function(){ done('sent'); }; i.onerror = function(){ done(''); }; i.src = 'BASE/img'; });
var own = new Promise(function(done) { var i = new Image(); i.onload = function(){ done('sent'); }; i.onerror = function(){ done(''); }; i.src = 'own.png'; });
Promise.all([loopback, own]).then(function(r) { document.title = 'done:' + r.join('') + ':' + typeof google.maps.Map; });
</script></body></html>)");
    page.replace(QStringLiteral("BASE"), server.url(QStringLiteral("/t")));
    web::BrowserView view;
    view.resize(400, 300);
    view.browserPage()->setAllowedHosts({QStringLiteral("maps.googleapis.com")});
    view.setPageHtml(page);
    ASSERT_TRUE(test::waitLoaded(&view, 60000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.title().startsWith(QStringLiteral("done:")); }, 60000))
        << view.title().toStdString();
    // The provider's script came (from the stand-in), nothing else went out.
    EXPECT_EQ(view.title(), QStringLiteral("done::function"));

    QSignalSpy person(&view, &web::BrowserView::personLinkClicked);
    test::evalScript(&view, QStringLiteral("document.getElementById('p').click(); 1"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !person.isEmpty(); }, 30000));
    EXPECT_EQ(person.first().at(0).toInt(), 5);
    // The page's two attempts ended before its title, the click was handled.
    EXPECT_TRUE(server.requests().isEmpty());
}
