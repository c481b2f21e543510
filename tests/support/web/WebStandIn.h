#pragma once

#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QString>
#include <QStringList>
#include <QVariant>

class QWebEngineProfile;

namespace kl::web {
class BrowserView;
}

namespace kl::test {

// Pages in tests never reach the internet: the map providers' script
// addresses are redirected to a stand-in script served by the test scheme
// "klstub:", which records every call the page makes to the provider and every
// call the program makes to the page in `window.__calls` (objects with "fn"
// and "args"); any other request that leaves the machine fails the test.
// Link tests/support/web/*.cpp into the test executable directly
// (WebStandInHook.cpp defines the hook the test main runs before the
// application object).
class WebStandIn {
public:
    // Registers the stand-in's scheme and puts the stand-in on the shared
    // profile when it is made; before the application object exists.
    static void prepare();
    // Installs the handler and the request check on the shared profile (once).
    static void install();
    // The same on a profile being made (the shared profile's set-up).
    static void installOn(QWebEngineProfile* profile);
    // Provider addresses asked for since the start (with their query: the key).
    static QStringList providerRequests();
    // Local files pages asked for, as paths.
    static QStringList localRequests();
    // Requests that would have left the machine.
    static QStringList forbiddenRequests();
};

// Runs a script and waits (at most `timeoutMs`) for its result.
QVariant evalScript(web::BrowserView* view, const QString& script, int timeoutMs = kWaitMs);
// Waits until the page has loaded; false on timeout.
bool waitLoaded(web::BrowserView* view, int timeoutMs = kWaitMs);
// Waits until the page drew a frame after this call (two animation frames
// passed), so that a picture of the view shows the page.
bool waitPainted(web::BrowserView* view, int timeoutMs = kWaitMs);
// Waits until the page shows what it holds and saves a picture of the view as
// build/screenshots/<name>. `readySign` is a script that turns true once the
// page drew its content (empty: the load alone); two frames are awaited after
// it, and a picture of one colour is taken again until the page's frame
// reaches the view. Fails when the sign never comes or the picture stays of
// one colour.
::testing::AssertionResult saveScreenshotOfPage(web::BrowserView* view, const QString& name,
                                                const QString& readySign = {}, int timeoutMs = kWaitMs);
// A page whose script function tryAll() tries every way out without a click:
// a new window, a scripted click on a link and an address set, after which
// the page's title is "tried". A click at (50, 50) falls on a link to
// https://example.org/clicked. `query` ends the addresses the script tries.
QString waysOutPage(const QString& query = {});
// The recorded calls of the page, as "fn(JSON args)" texts, in order.
QStringList recordedCalls(web::BrowserView* view);

} // namespace kl::test
