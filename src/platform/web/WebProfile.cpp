#include "platform/web/WebProfile.h"

#include "platform/core/Paths.h"
#include "platform/web/PageScripts.h"

#include <QCoreApplication>
#include <QDir>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

namespace kl::web {

namespace {
void (*gSetup)(QWebEngineProfile*) = nullptr;
}

void setProfileSetup(void (*setup)(QWebEngineProfile* profile))
{
    gSetup = setup;
}

QWebEngineProfile* sharedProfile()
{
    static QWebEngineProfile* profile = [] {
        const QString folder = dataDir() + QStringLiteral("CustomCache");
        QDir().mkpath(folder);
        // Owned by the application object, so it goes before the engine shuts down.
        auto* p = new QWebEngineProfile(QStringLiteral("CustomCache"), QCoreApplication::instance());
        p->setPersistentStoragePath(folder);
        p->setCachePath(folder);
        // A shown file's script may not reach addresses elsewhere. Local
        // files stay readable to local pages, as the engine loads a page's
        // own scripts and pictures only so; each page's request check
        // (BrowserPage) holds them to the page's own folder.
        QWebEngineSettings* s = p->settings();
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        // Nor shows this machine's addresses to WebRTC (whose UDP the engine's
        // start switch keeps from the network).
        s->setAttribute(QWebEngineSettings::WebRTCPublicInterfacesOnly, true);
        // No page has WebRTC at all: the start switch stops its UDP only.
        addNoWebRtcScript(p);
        if (gSetup)
            gSetup(p);
        return p;
    }();
    return profile;
}

} // namespace kl::web
