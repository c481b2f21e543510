/*
 * Keeps web pages in tests off the internet and gives the tests means to drive and watch them.
 * prepare() runs before the application object and leaves a set-up function that puts a scheme
 * handler and a request interceptor on a browser profile. From then on a request for a map
 * provider is sent to a recording script, and other outside requests are blocked and reported. The
 * helpers below wait by turning the event loop themselves, since scripts, loads and drawing finish
 * asynchronously. Request lists are shared by the whole program, recorded calls belong to the page
 * that made them.
 */
#include "support/web/WebStandIn.h"

#include "support/Screenshot.h"

#include "platform/web/BrowserView.h"
#include "platform/web/WebProfile.h"

#include <QBuffer>
#include <algorithm>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonDocument>
#include <QMutex>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

#include <gtest/gtest.h>

namespace kl::test {

void WebStandIn::prepare()
{
    // Qt reads this attribute while the application object is constructed, and custom schemes have
    // to be registered before the engine starts; set later, neither would take effect.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QWebEngineUrlScheme scheme("klstub");
    // Path syntax means an address without a host, as in "klstub:provider.js".
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    // Marked secure so that a page loaded over https may run the script without it being refused
    // as mixed content.
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalAccessAllowed
                    | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
    // Every browser of the test program, also those a window starts on its
    // own, goes through the stand-in and the request check.
    kl::web::setProfileSetup([](QWebEngineProfile* profile) { kl::test::WebStandIn::installOn(profile); });
}

namespace {

// Guards the three lists below. They only grow, so a test that wants its own requests has to
// compare with what was there before it began.
QMutex gMutex;
QStringList gProvider;
QStringList gForbidden;
QStringList gLocal;

// A universal recording stub: any property is again a stub, any call or
// construction is recorded under its path. Geocoders answer with the point
// 55.75, 37.61 so that pages go on as with a real answer.
const char* kStandInScript = R"JS(
(function(){
  window.__calls = window.__calls || [];
  function rec(fn, args){ try { window.__calls.push({fn: fn, args: JSON.parse(JSON.stringify(Array.prototype.slice.call(args), function(k, v){ return typeof v === 'function' ? '[function]' : (v && v.__stub ? '[stub]' : v); }))}); } catch (e) { window.__calls.push({fn: fn, args: ['[unserialisable]']}); } }
  function resolved(v){ return { then: function(ok){ return resolved(ok ? ok(v) : v); } }; }
  function make(path){
    var target = function(){};
    var own = {};
    return new Proxy(target, {
      set: function(t, p, v){ own[p] = v; return true; },
      get: function(t, p){
        if (typeof p === 'string' && Object.prototype.hasOwnProperty.call(own, p)) return own[p];
        if (p === '__stub') return true;
        if (p === 'then') return undefined;
        if (p === 'toJSON') return function(){ return '[stub]'; };
        if (p === Symbol.toPrimitive) return function(){ return 0; };
        if (typeof p === 'symbol') return undefined;
        if (p === 'ready' && path === 'ymaps') return function(cb){ rec('ymaps.ready', []); setTimeout(cb, 0); };
        if (p === 'geocode' && path === 'ymaps') return function(q){ rec('ymaps.geocode', arguments); return resolved(make('geoResult')); };
        if (p === 'geocode') return function(req, cb){ rec(path + '.geocode', arguments); if (cb) cb([{ geometry: { location: make('location') }, formatted_address: String(req && req.address) }], 'OK'); };
        if (p === 'lat' || p === 'lng') return function(){ return p === 'lat' ? 55.75 : 37.61; };
        if (p === 'getLength') return function(){ return 0; };
        if (p === 'get' && path.endsWith('geoObjects')) return function(){ return make(path + '.get'); };
        own[p] = make(path + '.' + String(p));
        return own[p];
      },
      apply: function(t, self, args){ rec(path, args); return make(path + '()'); },
      construct: function(t, args){ rec('new ' + path, args); return make(path + '#'); }
    });
  }
  window.google = { maps: make('google.maps') };
  window.ymaps = make('ymaps');
  var hostFns = ['AddMarker','AddMarkerName','SetMapType','TrafficOn','TrafficOff','BicyclingOn','BicyclingOff','TransitOn','TransitOff','StreetViewOn','StreetViewOff','ShowMarkerAndLines','ClearMarkerAndLines','HideMarkerAndLines'];
  function wrap(){ hostFns.forEach(function(n){ var f = window[n]; if (typeof f === 'function' && !f.__wrapped) { var w = function(){ rec(n, arguments); return f.apply(this, arguments); }; w.__wrapped = true; window[n] = w; } }); }
  // Page functions are defined after this script: wrap them once the document is parsed.
  document.addEventListener('DOMContentLoaded', wrap);
  window.__wrapHostFunctions = wrap;
})();
)JS";

// Answers any klstub address with the same script; the path is not looked at.
class StandInHandler : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override
    {
        // The reply is read after this function has returned, so the buffer belongs to the job and
        // lives as long as it does.
        auto* buffer = new QBuffer(job);
        buffer->setData(QByteArray(kStandInScript));
        job->reply("text/javascript", buffer);
    }
};

// Sorts requests from harmless to forbidden, and the first match decides. An address that no
// branch recognises falls through to the end and is blocked, so a new kind of outside request
// fails until it is allowed here.
class Guard : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        const QUrl url = info.requestUrl();
        const QString scheme = url.scheme();
        if (scheme == QLatin1String("klstub") || scheme == QLatin1String("data") || scheme == QLatin1String("about")
            || scheme == QLatin1String("qrc"))
            return;
        // Files stay on the machine; the tests look at which ones a page read.
        if (scheme == QLatin1String("file")) {
            QMutexLocker lock(&gMutex);
            gLocal << url.toLocalFile();
            return;
        }
        const QString host = url.host();
        // The leading dot matters: "a.localhost" passes, "notlocalhost" does not.
        if (host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost") || host.endsWith(QLatin1String(".localhost")))
            return;
        if (host == QLatin1String("maps.googleapis.com") || host == QLatin1String("api-maps.yandex.ru")) {
            {
                QMutexLocker lock(&gMutex);
                // Stored before the redirect and in full, so tests can check the query the page
                // really sent.
                gProvider << url.toString();
            }
            info.redirect(QUrl(QStringLiteral("klstub:provider.js")));
            return;
        }
        {
            QMutexLocker lock(&gMutex);
            gForbidden << url.toString();
        }
        // ADD_FAILURE marks the test as failed but does not return, so the block below still runs
        // and the request does not go out.
        ADD_FAILURE() << "a page asked the internet for " << url.toString().toStdString();
        info.block(true);
    }
};

} // namespace

// Making the shared profile may already run the set-up function from prepare(); installOn() then
// finds its work done, and this call changes nothing.
void WebStandIn::install()
{
    installOn(web::sharedProfile());
}

void WebStandIn::installOn(QWebEngineProfile* profile)
{
    // Counts for the whole process, not for each profile: the first profile handed in gets the
    // handler and the interceptor, and later calls return at once.
    static bool done = false;
    if (done)
        return;
    done = true;
    // The profile does not take ownership by these calls, so both objects are made its children to
    // be deleted with it.
    profile->installUrlSchemeHandler("klstub", new StandInHandler(profile));
    profile->setUrlRequestInterceptor(new Guard(profile));
}

// Returns a copy taken under the lock, so the caller can go through it while pages keep asking.
QStringList WebStandIn::providerRequests()
{
    QMutexLocker lock(&gMutex);
    return gProvider;
}

QStringList WebStandIn::localRequests()
{
    QMutexLocker lock(&gMutex);
    return gLocal;
}

QStringList WebStandIn::forbiddenRequests()
{
    QMutexLocker lock(&gMutex);
    return gForbidden;
}

// Turns the engine's callback into a plain return value. On timeout the result is an invalid
// QVariant, whose toBool() is false and whose toStringList() is empty, so polling callers read it
// as "not yet".
QVariant evalScript(web::BrowserView* view, const QString& script, int timeoutMs)
{
    bool done = false;
    QVariant result;
    view->page()->runJavaScript(script, [&](const QVariant& v) {
        result = v;
        done = true;
    });
    QElapsedTimer t;
    t.start();
    // Each pass handles events for at most about 20 ms, then looks at the flag and the clock
    // again.
    while (!done && t.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return result;
}

bool waitPainted(web::BrowserView* view, int timeoutMs)
{
    // Armed again whenever the page was replaced meanwhile (a reload started
    // after the caller's wait for the load): the frames counted are the new
    // page's own.
    const QString armed = QStringLiteral(
        "if (window.__klPainted === undefined) { window.__klPainted = 0; requestAnimationFrame(function() { "
        "requestAnimationFrame(function() { window.__klPainted = 1; }); }); } window.__klPainted === 1");
    // Forgets the mark of an earlier call, which would otherwise read as 1 and end the wait before
    // anything new was drawn.
    evalScript(view, QStringLiteral("delete window.__klPainted; 1"), timeoutMs);
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        // The first run on a page sets the counter to 0, asks for the frames and gives false;
        // later runs only read it, until the second frame callback has made it 1.
        if (evalScript(view, armed, timeoutMs).toBool()) {
            // The page drew its frames; on a busy machine the view may still
            // hold the blank frame before them for a moment. A page that is of
            // one colour by design only costs this short wait.
            QElapsedTimer shown;
            shown.start();
            // Waits at most 5 seconds for a picture with content and then reports success anyway:
            // the result says that frames ran, not that the picture shows something.
            while (shown.elapsed() < 5000 && !hasContent(view->grab().toImage()))
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            return true;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return false;
}

::testing::AssertionResult saveScreenshotOfPage(web::BrowserView* view, const QString& name,
                                                const QString& readySign, int timeoutMs)
{
    // Started before the wait for the load, so that loading and the ready sign draw on the same
    // time limit.
    QElapsedTimer t;
    t.start();
    if (!waitLoaded(view, timeoutMs))
        return ::testing::AssertionFailure() << name.toStdString() << ": the page never loaded";
    if (!readySign.isEmpty()) {
        while (!evalScript(view, readySign, timeoutMs).toBool()) {
            // Looked at only after the sign was found missing, so a page that used up its time on
            // loading still gets one check.
            if (t.elapsed() >= timeoutMs)
                return ::testing::AssertionFailure() << name.toStdString() << ": the page never showed its content ("
                                                     << readySign.toStdString() << ")";
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
    }
    QImage shot;
    do {
        // Leaves at least a second for drawing: with a limit of 10000 ms and 9700 ms gone it waits
        // up to 1000 ms, not 300. If no frame comes in the first round, the picture stays a null
        // image.
        if (!waitPainted(view, std::max<int>(1000, timeoutMs - int(t.elapsed()))))
            break;
        shot = view->grab().toImage();
        if (hasContent(shot))
            break;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    } while (t.elapsed() < timeoutMs);
    // Reached even when no picture had content; the verdict on the image is left to
    // saveScreenshot().
    return saveScreenshot(shot, name);
}

// The text of `query` goes in as it is, so it brings its own "?": "?a=1" gives
// ".../window-open?a=1" and ".../location?a=1". The scripted click's address does not carry it.
// The title is set in the timer after the address, so it shows that all three ways were tried.
QString waysOutPage(const QString& query)
{
    return QStringLiteral(R"(<!DOCTYPE html><html><body style="margin:0">
<a id="link" href="https://example.org/clicked" style="display:block;width:300px;height:200px">link</a>
<a id="hidden" href="https://example.org/scripted-click"></a>
<script>
function tryAll() {
  window.open('https://example.org/window-open%1');
  document.getElementById('hidden').click();
  setTimeout(function() { location.href = 'https://example.org/location%1'; document.title = 'tried'; }, 0);
}
</script></body></html>)")
        .arg(query);
}

bool waitLoaded(web::BrowserView* view, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!view->isLoaded() && t.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asks the view once more instead of trusting the clock, so a load that finished in the last
    // pass still counts.
    return view->isLoaded();
}

QStringList recordedCalls(web::BrowserView* view)
{
    // slice(1, -1) takes the brackets off the argument list: fn "AddMarker" with args [1,"a"]
    // becomes AddMarker(1,"a"), and no arguments give AddMarker(). A page without the recording
    // script yields an empty list, as does a timeout.
    const QVariant v = evalScript(view, QStringLiteral(
        "(window.__calls || []).map(function(c){ return c.fn + '(' + JSON.stringify(c.args).slice(1, -1) + ')'; })"));
    return v.toStringList();
}

} // namespace kl::test
