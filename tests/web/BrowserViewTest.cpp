// The browser view on the real engine, offscreen, against the stand-in provider.
#include "platform/web/BrowserView.h"
#include "support/web/WebStandIn.h"
#include "support/Wait.h"

#include <QSignalSpy>
#include <QFile>
#include <QTemporaryDir>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QTest>

#include <gtest/gtest.h>

using namespace kl;

namespace {

const char* kPage = R"(<!DOCTYPE html><html><head>
<script src="https://maps.googleapis.com/maps/api/js?key=TESTKEY"></script>
<script>
window.log = [];
function AddMarker(a, b) { window.log.push(String(a) + '|' + String(b)); }
</script></head><body><a id="p" href="PERS_42">x</a><a id="f" href="FAM_7">y</a></body></html>)";

} // namespace

TEST(BrowserView, callsWaitForTheFirstLoadAndCompletionsAreCounted)
{
    test::WebStandIn::install();
    web::BrowserView view;
    view.resize(400, 300);
    view.setPageHtml(QString::fromLatin1(kPage));
    // Made before the load: the first marker waits, the second replaces the
    // first, the plain call keeps its place.
    view.runScript(QStringLiteral("AddMarker(1, 2)"), QStringLiteral("marker"));
    view.runScript(QStringLiteral("AddMarker('a', 'b')"));
    view.runScript(QStringLiteral("AddMarker(3, 4)"), QStringLiteral("marker"));
    EXPECT_EQ(view.queuedCalls(), 2);
    QSignalSpy loaded(&view, &web::BrowserView::pageLoaded);
    ASSERT_TRUE(test::waitLoaded(&view));
    EXPECT_EQ(loaded.count(), 1);
    QVariant log;
    for (int i = 0; i < 100 && view.completedCalls() < 2; ++i)
        log = test::evalScript(&view, QStringLiteral("window.log.join(',')"));
    log = test::evalScript(&view, QStringLiteral("window.log.join(',')"));
    EXPECT_EQ(log.toString(), QStringLiteral("3|4,a|b"));
    EXPECT_EQ(view.completedCalls(), 2);
    EXPECT_EQ(view.pendingCalls(), 0);

    // The provider's script came from the stand-in; its address kept the key.
    const QStringList provider = test::WebStandIn::providerRequests();
    ASSERT_FALSE(provider.isEmpty());
    EXPECT_TRUE(provider.last().contains(QStringLiteral("key=TESTKEY")));
    EXPECT_EQ(test::evalScript(&view, QStringLiteral("typeof google.maps.Map")).toString(), QStringLiteral("function"));

    // Pseudo-links go to the window, the page stays.
    QSignalSpy pers(&view, &web::BrowserView::personLinkClicked);
    QSignalSpy fam(&view, &web::BrowserView::familyLinkClicked);
    test::evalScript(&view, QStringLiteral("document.getElementById('p').click(); document.getElementById('f').click(); 1"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pers.isEmpty() && !fam.isEmpty(); }, kl::test::kWaitMs));
    ASSERT_EQ(pers.count(), 1);
    EXPECT_EQ(pers.at(0).at(0).toInt(), 42);
    ASSERT_EQ(fam.count(), 1);
    EXPECT_EQ(fam.at(0).at(0).toInt(), 7);
    EXPECT_EQ(test::evalScript(&view, QStringLiteral("typeof AddMarker")).toString(), QStringLiteral("function"));
    EXPECT_TRUE(test::WebStandIn::forbiddenRequests().isEmpty());
}

TEST(BrowserView, aViewClosedBeforeTheLoadSendsNothing)
{
    test::WebStandIn::install();
    auto* view = new web::BrowserView;
    view->setPageHtml(QString::fromLatin1(kPage));
    view->runScript(QStringLiteral("AddMarker(1, 2)"));
    EXPECT_EQ(view->completedCalls(), 0);
    delete view; // the queued call dies with it, no callback reaches freed memory
    SUCCEED();
}

namespace {

// Counts in the view's property "blankEnds" the loads of `blank` that ended,
// as the page reports them after the view's own handler heard it; the count
// so far.
int blankLoadsEnded(web::BrowserView* view, const QUrl& blank)
{
    QObject::connect(view->page(), &QWebEnginePage::loadingChanged, view, [view, blank](const QWebEngineLoadingInfo& info) {
        if (info.status() != QWebEngineLoadingInfo::LoadStartedStatus && info.url() == blank)
            view->setProperty("blankEnds", view->property("blankEnds").toInt() + 1);
    });
    return view->property("blankEnds").toInt();
}

} // namespace

// The empty page of a view handed to another window is no load: neither its
// end nor the page before counts, the calls waiting are dropped, and the next
// page loads as on a new view, also when it follows at once.
TEST(BrowserView, aBlankPageIsNoLoadOfItsOwn)
{
    test::WebStandIn::install();
    web::BrowserView view;
    view.resize(400, 300);
    view.show();
    view.setPageHtml(QStringLiteral("<html><body><p id=\"x\">first</p></body></html>"));
    ASSERT_TRUE(test::waitLoaded(&view));

    QSignalSpy loaded(&view, &web::BrowserView::pageLoaded);
    const int blankEnds = blankLoadsEnded(&view, QUrl(QStringLiteral("data:text/html;charset=utf-8,")));
    view.showBlank();
    EXPECT_FALSE(view.isLoaded());
    view.runScript(QStringLiteral("window.leftOver = 1"));
    view.showBlank();
    EXPECT_EQ(view.queuedCalls(), 0);
    // The blank ends unreported; the first page is gone.
    EXPECT_TRUE(QTest::qWaitFor([&] { return test::evalScript(&view, QStringLiteral("document.getElementById('x') === null")).toBool(); }, kl::test::kWaitMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.property("blankEnds").toInt() > blankEnds; }, kl::test::kWaitMs));
    EXPECT_FALSE(view.isLoaded());
    EXPECT_EQ(loaded.count(), 0);

    for (bool atOnce : {false, true}) {
        if (atOnce)
            view.showBlank();
        view.setPageHtml(QStringLiteral("<html><body><p id=\"y\">next</p></body></html>"));
        view.runScript(QStringLiteral("window.ran = 1"));
        ASSERT_TRUE(test::waitLoaded(&view)) << atOnce;
        EXPECT_TRUE(test::evalScript(&view, QStringLiteral("document.getElementById('y') !== null && window.ran === 1")).toBool())
            << atOnce;
        EXPECT_EQ(test::evalScript(&view, QStringLiteral("typeof window.leftOver")).toString(), QStringLiteral("undefined"));
        if (!atOnce)
            view.showBlank();
    }
    EXPECT_EQ(loaded.count(), 2);
}

namespace {

// A page of the test's own, as a local address.
QUrl writePage(const QTemporaryDir& dir, const QString& name, const QByteArray& text)
{
    QFile f(dir.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    return QUrl::fromLocalFile(dir.filePath(name));
}

} // namespace

// An empty local page given as the blank is no load either; the local page
// after it loads as usual.
TEST(BrowserView, aLocalBlankPageIsNoLoadOfItsOwn)
{
    test::WebStandIn::install();
    QTemporaryDir dir;
    auto write = [&dir](const QString& name, const QByteArray& text) { return writePage(dir, name, text); };
    const QUrl blank = write(QStringLiteral("blank.html"), "<html><body></body></html>");
    const QUrl page = write(QStringLiteral("page.html"), "<html><body><p id=\"z\">page</p></body></html>");
    web::BrowserView view;
    view.resize(400, 300);
    view.show();
    QSignalSpy loaded(&view, &web::BrowserView::pageLoaded);
    const int blankEnds = blankLoadsEnded(&view, blank);
    view.showBlank(blank);
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.url() == blank && view.property("blankEnds").toInt() > blankEnds; }, kl::test::kWaitMs));
    EXPECT_FALSE(view.isLoaded());
    EXPECT_EQ(loaded.count(), 0);
    view.loadUrl(page);
    ASSERT_TRUE(test::waitLoaded(&view));
    EXPECT_TRUE(test::evalScript(&view, QStringLiteral("document.getElementById('z') !== null")).toBool());
    EXPECT_EQ(loaded.count(), 1);
}

// A kept page goes to the pages it may follow by the engine's own load, which
// the view counts as a new load: a call made as it leaves runs in the page it
// goes to. Any other local file is still refused, and the page stays.
TEST(BrowserView, aKeptPageFollowsItsOwnPagesAsANewLoad)
{
    test::WebStandIn::install();
    QTemporaryDir dir;
    auto write = [&dir](const QString& name, const QByteArray& text) { return writePage(dir, name, text); };
    const QUrl first = write(QStringLiteral("first.html"),
                             "<html><body><a id=\"next\" href=\"next.html#far\">next</a>"
                             "<a id=\"other\" href=\"other.html\">other</a></body></html>");
    const QUrl next = write(QStringLiteral("next.html"), "<html><body><p id=\"far\">next</p></body></html>");
    const QUrl other = write(QStringLiteral("other.html"), "<html><body><p>other</p></body></html>");
    web::BrowserView view;
    view.resize(400, 300);
    view.show();
    view.browserPage()->setKeepPage(true);
    view.browserPage()->setFollowedPages({first.toLocalFile(), next.toLocalFile()});
    QSignalSpy refused(&view, &web::BrowserView::navigationRefused);
    QSignalSpy followed(&view, &web::BrowserView::pageFollowed);
    QSignalSpy loaded(&view, &web::BrowserView::pageLoaded);
    view.loadUrl(first);
    ASSERT_TRUE(test::waitLoaded(&view));

    test::evalScript(&view, QStringLiteral("document.getElementById('other').click(); 0"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return refused.count() == 1; }, kl::test::kWaitMs));
    EXPECT_EQ(refused.at(0).at(0).toUrl(), other);
    EXPECT_TRUE(view.isLoaded());
    EXPECT_EQ(followed.count(), 0);

    QObject::connect(&view, &web::BrowserView::pageFollowed, &view,
                     [&view] { view.runScript(QStringLiteral("window.ranIn = location.pathname")); });
    test::evalScript(&view, QStringLiteral("document.getElementById('next').click(); 0"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return loaded.count() == 2; }, kl::test::kWaitMs));
    ASSERT_EQ(followed.count(), 1);
    QUrl withFragment = next;
    withFragment.setFragment(QStringLiteral("far"));
    EXPECT_EQ(followed.at(0).at(0).toUrl(), withFragment);
    EXPECT_EQ(view.url(), withFragment);
    EXPECT_EQ(test::evalScript(&view, QStringLiteral("window.ranIn")).toString(), next.path());
    EXPECT_EQ(refused.count(), 1);
}
